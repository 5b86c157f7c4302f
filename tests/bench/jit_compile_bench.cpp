// The recompiler's compile cost: a block of typical ARM or Thumb code (register operations,
// loads and stores, a conditional instruction or branch) compiled from an empty table, in
// the time per guest instruction compiled and blocks per second.
#include <benchmark/benchmark.h>
#include "core/MMU.h"
#include "core/corestate.h"
#include "core/settings.h"
#include "cpu/armcpu.h"
#include "cpu/step.h"
#include "recompiler/dispatch.h"
#include "recompiler/jit.h"

namespace {

constexpr u32 CODE = 0x02000000;
constexpr u32 ARM_MIX[] = {
    0xE0800001, // ADD  R0, R0, R1
    0xE0222180, // EOR  R2, R2, R0, LSL #3
    0xE0811312, // ADD  R1, R1, R2, LSL R3
    0xE5840000, // STR  R0, [R4]
    0xE5945004, // LDR  R5, [R4, #4]
    0xE2533001, // SUBS R3, R3, #1
    0x03A03020, // MOVEQ R3, #32
    0xE1A06005, // MOV  R6, R5
};
constexpr u16 THUMB_MIX[] = {
    0x1840, // ADDS R0, R0, R1
    0x4048, // EORS R0, R1
    0x6020, // STR  R0, [R4]
    0x6865, // LDR  R5, [R4, #4]
    0x0089, // LSLS R1, R1, #2
    0x3B01, // SUBS R3, #1
    0xD000, // BEQ  over the next
    0x4301, // ORRS R1, R0
};

// Compiles one block of size instructions at CODE per iteration, each from an empty table (the
// dispatch that compiles runs its first instruction only).
void RunCompiles(benchmark::State& state, bool thumb, bool advanced, u32 size) {
    for (u32 k = 0; k < 100; ++k) {
        if (thumb)
            WriteLE16(mmu.mainRam, k * 2, THUMB_MIX[k % 8]);
        else
            WriteLE32(mmu.mainRam, k * 4, ARM_MIX[k % 8]);
    }
    WriteLE32(mmu.mainRam, 0x400, 0);
    mmu.mainRamMask8 = 0x3FFFFF;
    mmu.mainRamMask16 = 0x3FFFFE;
    mmu.mainRamMask32 = 0x3FFFFC;
    coreSettings.advancedTiming = advanced;
    coreSettings.jitBlockSize = size;
    const u32 warmUp = jitWarmUpVisits;
    jitWarmUpVisits = 0;
    ArmCpu& cpu = arm9Cpu;
    for (auto _ : state) {
        state.PauseTiming();
        Jit_Reset(true, true);
        cpu = ArmCpu{};
        cpu.procNum = ARMCPU_ARM9;
        cpu.CPSR = MODE_SYS | (thumb ? (u32)CPSR_T : 0u);
        cpu.R[3] = 32;
        cpu.R[4] = 0x02001000;
        cpu.nextFetchAddress = CODE;
        ArmCpu_Prefetch<ARMCPU_ARM9>();
        jitWindow.budget = 1;
        jitWindow.timeBase = currentTime;
        state.ResumeTiming();
        benchmark::DoNotOptimize(advanced ? Jit_Step<ARMCPU_ARM9, step_detail::STEP_FAST_ADVANCED>()
                                          : Jit_Step<ARMCPU_ARM9, step_detail::STEP_FAST_BASIC>());
    }
    Jit_Reset(false, true);
    jitWarmUpVisits = warmUp;
    coreSettings.advancedTiming = false;
    coreSettings.jitBlockSize = 12;
    state.counters["blocks_per_s"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    // Seconds per instruction, printed with its prefix (18.1us).
    state.counters["time_per_instruction"] = benchmark::Counter(
        (double)state.iterations() * size, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_JitCompile_Arm4(benchmark::State& s) {
    RunCompiles(s, false, true, 4);
}
void BM_JitCompile_Thumb4(benchmark::State& s) {
    RunCompiles(s, true, true, 4);
}
void BM_JitCompile_Arm12(benchmark::State& s) {
    RunCompiles(s, false, true, 12);
}
void BM_JitCompile_Thumb12(benchmark::State& s) {
    RunCompiles(s, true, true, 12);
}
void BM_JitCompile_Arm24(benchmark::State& s) {
    RunCompiles(s, false, true, 24);
}
void BM_JitCompile_Thumb24(benchmark::State& s) {
    RunCompiles(s, true, true, 24);
}
void BM_JitCompile_Arm100(benchmark::State& s) {
    RunCompiles(s, false, true, 100);
}
void BM_JitCompile_Thumb100(benchmark::State& s) {
    RunCompiles(s, true, true, 100);
}
BENCHMARK(BM_JitCompile_Arm4);
BENCHMARK(BM_JitCompile_Thumb4);
BENCHMARK(BM_JitCompile_Arm12);
BENCHMARK(BM_JitCompile_Thumb12);
BENCHMARK(BM_JitCompile_Arm24);
BENCHMARK(BM_JitCompile_Thumb24);
BENCHMARK(BM_JitCompile_Arm100);
BENCHMARK(BM_JitCompile_Thumb100);

} // namespace
