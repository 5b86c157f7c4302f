#pragma once
// The recompiler as the console core sees it: the reset, the compile counters and the step that
// runs compiled blocks (recompiler/dispatch.h). The interpreter stays the reference and the
// default; compiled code must leave the machine exactly as the interpreter's steps would.
#include "types.h"

// True: a recompiler backend is linked in, so the reset honours jitEnabled.
constexpr bool JIT_AVAILABLE = true;

// 4-bit compile counters, one per 16-byte code span of address bits 26-4, shared by both
// processors. A span compiled nine times is interpreted from then on, until the next reset.
extern u8 JitCompileCounters[4 * 1024 * 1024];

// Code is interpreted until its address has been entered this many times (every instruction of
// cold code enters the dispatch; inside compiled code only budget cuts do), so code that runs
// only a few times, start-up code above all, is never compiled: one compile costs what thousands of
// interpreted steps do. An entry inside a compiled block (a budget cut's) runs that block's code at
// once. Results do not depend on it; the differential tests set 0 so that every first entry compiles.
extern u32 jitWarmUpVisits;

// The block size the last reset found. The firmware boot lowers a larger setting to 12 (the
// boot code patches itself a lot); the ARM7 BIOS's write of 1 to POSTFLG at the boot's end puts
// this back (jitBlockSizeLowered says whether the boot did lower it).
extern u32 jitSavedBlockSize;
extern bool jitBlockSizeLowered;

// Frees every compiled block, empties the block tables and the compile counters, and publishes
// (enable) or withdraws the tables the memory writers clear. quiet suppresses the mode line.
void Jit_Reset(bool enable, bool quiet);
