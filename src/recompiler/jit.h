#pragma once
// The recompiler as the console core sees it: the reset, the compile counters and the step that
// runs compiled blocks (recompiler/dispatch.h). The interpreter stays the reference and the
// default; compiled code must leave the machine exactly as the interpreter's steps would.
// The design (blocks, the budget and its tests, links, flags, invalidation) and the invariants a
// change must keep: docs/recompiler.md.
#include "core/settings.h"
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
// A count halves for each span of this many ARM9 cycles (about seven frames) it has run, so
// that it reaches the warm-up's visits only from a burst of them or at a steady rate of over
// half as many a span: code that runs a few times a frame, or only now and then, stays
// interpreted, where a compile (about a million host instructions) would not be paid back by the
// steps it saves. 0: counts never halve.
extern u64 jitWarmUpCycles;
// The span of the ARM7's code where it runs alone beside a held ARM9 (its interrupt handlers,
// run a few times a frame each, which the ARM9's span would never let warm up).
extern u64 jitWarmUpCycles7;

// Blocks are compiled through AsmJit's register allocator only where the recompiler's own
// assignment of host registers cannot take them; true sends every block through it (the tests
// compare both ways).
extern bool jitAllocatorOnly;
// Blocks compiled, and of them through the allocator, since start-up.
extern u64 jitBlocksCompiled, jitBlocksAllocated;

// The block size the last reset found. The firmware boot lowers a larger setting to 12 (the
// boot code patches itself a lot); the ARM7 BIOS's write of 1 to POSTFLG at the boot's end puts
// this back (jitBlockSizeLowered says whether the boot did lower it).
extern u32 jitSavedBlockSize;
extern bool jitBlockSizeLowered;

// The block size as the recompiler reads the setting (1-100).
inline u32 Jit_BlockSize() {
    const u32 size = coreSettings.jitBlockSize;
    return size < 1 ? 1 : size > 100 ? 100 : size;
}

// The most guest instructions one compiled block holds. A block size under the default 12 is
// kept as it stands (small blocks narrow a recompiler fault down); from 12 up a block goes on
// past the block size, up to JIT_UNIT_MIN instructions, through code the interpreter has run
// before it was compiled (Jit_HasRun), and within the block size ends before an instruction the
// interpreter has never run (Jit_HasEverRun). Every instruction outside a straight run tests the
// budget and the runners' check after it, so the length of a block changes no result, and each
// boundary between two blocks costs the tests, a link and the next block's prolog.
constexpr u32 JIT_UNIT_MIN = 40;
inline u32 Jit_UnitLimit() {
    const u32 size = Jit_BlockSize();
    return size < 12 ? size : size < JIT_UNIT_MIN ? JIT_UNIT_MIN : size;
}

// Frees every compiled block, empties the block tables and the compile counters, and publishes
// (enable) or withdraws the tables the memory writers clear. quiet suppresses the mode line.
void Jit_Reset(bool enable, bool quiet);
