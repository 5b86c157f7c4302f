#pragma once
// The recompiler as the console core sees it. Until the recompiler is built the console
// always runs the interpreter: no block is ever compiled, the block table stays empty and
// the reset only clears the compile counters.
#include "types.h"

// True once a recompiler backend is linked in; the reset keeps jitEnabled off otherwise.
constexpr bool JIT_AVAILABLE = false;

// 4-bit compile counters, one per 16-byte code span, shared by both processors.
extern u8 JitCompileCounters[4 * 1024 * 1024];

void Jit_Reset(bool enable, bool quiet);
// Clearing compiled-block entries on memory writes goes through core/jitclear.h.
