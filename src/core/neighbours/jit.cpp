/*
 * Zeroes the compile counters on reset and optionally reports the CPU mode.
 */
#include "core/neighbours/jit.h"

#include <cstdio>
#include <cstring>

u8 JitCompileCounters[4 * 1024 * 1024];

void Jit_Reset(bool enable, bool quiet) {
    std::memset(JitCompileCounters, 0, sizeof(JitCompileCounters));
    // With JIT_AVAILABLE false, even enable prints Interpreter.
    if (!quiet) std::printf("CPU mode: %s\n", (enable && JIT_AVAILABLE) ? "JIT" : "Interpreter");
}
