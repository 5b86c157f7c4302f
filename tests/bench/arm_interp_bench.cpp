// Interpreter speed on a CPU-bound ARM-state loop in main RAM (ALU, shifts, a load, a store and a
// taken branch per iteration), in guest instructions per host second.
#include <benchmark/benchmark.h>
#include "core/MMU.h"
#include "core/NDSSystem.h"
#include "core/corestate.h"
#include "core/settings.h"
#include "cpu/armcpu.h"
#include "cpu/step.h"

namespace {

constexpr u32 LOOP_ADDR = 0x02000000;
constexpr u32 LOOP[] = {
    0xE0800001, // loop: ADD  R0, R0, R1
    0xE0222180, //       EOR  R2, R2, R0, LSL #3
    0xE0811312, //       ADD  R1, R1, R2, LSL R3
    0xE5840000, //       STR  R0, [R4]
    0xE5945000, //       LDR  R5, [R4]
    0xE2533001, //       SUBS R3, R3, #1
    0x03A03020, //       MOVEQ R3, #32
    0xEAFFFFF7, //       B    loop
};
constexpr u32 LOOP_LENGTH = sizeof(LOOP) / sizeof(LOOP[0]);

template <int P> void LoadArmLoop(bool advancedTiming) {
    for (u32 k = 0; k < LOOP_LENGTH; ++k)
        WriteLE32(mmu.mainRam, k * 4, LOOP[k]);
    mmu.mainRamMask8 = 0x3FFFFF;
    mmu.mainRamMask16 = 0x3FFFFE;
    mmu.mainRamMask32 = 0x3FFFFC;
    coreSettings.advancedTiming = advancedTiming;
    ArmCpu& cpu = CpuOf<P>();
    cpu = ArmCpu{};
    cpu.procNum = P;
    cpu.CPSR = MODE_SYS;
    cpu.R[3] = 32;
    cpu.R[4] = 0x02001000;
    cpu.nextFetchAddress = LOOP_ADDR;
    ArmCpu_Prefetch<P>();
}

template <int P> void RunArmLoop(benchmark::State& state, bool advancedTiming) {
    LoadArmLoop<P>(advancedTiming);
    constexpr int BATCH = 4096;
    u64 cycles = 0;
    for (auto _ : state) {
        for (int k = 0; k < BATCH; ++k)
            cycles += P == ARMCPU_ARM9 ? ArmCpu_StepInterp_Arm9() : ArmCpu_StepInterp_Arm7();
    }
    benchmark::DoNotOptimize(cycles);
    state.counters["guest_ips"] =
        benchmark::Counter((double)state.iterations() * BATCH, benchmark::Counter::kIsRate);
}

void BM_ArmLoop_Arm9(benchmark::State& s) {
    RunArmLoop<ARMCPU_ARM9>(s, false);
}
void BM_ArmLoop_Arm7(benchmark::State& s) {
    RunArmLoop<ARMCPU_ARM7>(s, false);
}
void BM_ArmLoop_Arm9_AdvancedTiming(benchmark::State& s) {
    RunArmLoop<ARMCPU_ARM9>(s, true);
}
BENCHMARK(BM_ArmLoop_Arm9);
BENCHMARK(BM_ArmLoop_Arm7);
BENCHMARK(BM_ArmLoop_Arm9_AdvancedTiming);

// The same loop through the frame loop's runners, one pass of 100,000 ARM9 cycles each: both
// processors in lock-step, or the ARM9 alone with the ARM7 halted. Counts ARM9 cycles, which is
// ARM9 instructions plus the extra cycles of the branch.
void RunPasses(benchmark::State& state, bool arm7Runs) {
    LoadArmLoop<ARMCPU_ARM9>(false);
    LoadArmLoop<ARMCPU_ARM7>(false);
    arm7Cpu.R[4] = 0x02002000;
    arm7Cpu.haltFlags = arm7Runs ? 0 : 1;
    executeEnabled.store(1);
    constexpr s32 PASS = 100000;
    u64 start = 0;
    for (auto _ : state) {
        const RunnerOffsets r =
            arm7Runs ? RunCpus_Interp(start, PASS, 0, 0) : RunArm9Only_Interp(start, PASS, 0, PASS);
        start += (u64)r.arm9;
    }
    arm7Cpu.haltFlags = 0;
    state.counters["arm9_cycles_per_s"] =
        benchmark::Counter((double)state.iterations() * PASS, benchmark::Counter::kIsRate);
}
void BM_RunnerPass_BothCpus(benchmark::State& s) {
    RunPasses(s, true);
}
void BM_RunnerPass_Arm9Only(benchmark::State& s) {
    RunPasses(s, false);
}
BENCHMARK(BM_RunnerPass_BothCpus);
BENCHMARK(BM_RunnerPass_Arm9Only);

} // namespace
