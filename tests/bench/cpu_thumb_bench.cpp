// Interpreter speed on a Thumb-heavy guest loop: ALU, shifts, loads, stores and a taken branch.
// Reported as guest instructions per host second (items/s).
#include <benchmark/benchmark.h>
#include <cstring>
#include "core/MMU.h"
#include "core/memtiming.h"
#include "core/settings.h"
#include "cpu/armcpu.h"
#include "cpu/cp15.h"
#include "cpu/step.h"

namespace {

constexpr u32 CODE = 0x02000000;
constexpr u32 DATA = 0x02100000;

// R4 = DATA; loop: ADD R0,#1; LSL R1,R0,#2; EOR R2,R1; LDR R3,[R4]; ADD R3,R3,R2; STR R3,[R4,#4];
// LDRH R6,[R4,#2]; SUB R5,#1; BNE loop (R5 starts at 0, so it never reaches zero in practice).
constexpr u16 LOOP[] = {0x3001, 0x0081, 0x404A, 0x6823, 0x189B, 0x6063, 0x8866, 0x3D01, 0xD1F6};

template <int P> void SetUpLoop(bool advancedTiming) {
    std::memset(mmu.mainRam, 0, 0x200000);
    for (u32 i = 0; i < sizeof LOOP / 2; i++)
        WriteLE16(mmu.mainRam, 2 * i, LOOP[i]);
    coreSettings.advancedTiming = advancedTiming;
    MemTiming_Reset();
    Cp15_Reset();
    ArmCpu_Init(&arm9Cpu, ARMCPU_ARM9);
    ArmCpu_Init(&arm7Cpu, ARMCPU_ARM7);
    ArmCpu& cpu = CpuOf<P>();
    cpu.R[4] = DATA;
    cpu.CPSR |= CPSR_T;
    cpu.nextFetchAddress = CODE;
    ArmCpu_Prefetch<P>();
}

template <int P> void BM_ThumbLoop(benchmark::State& state) {
    SetUpLoop<P>(state.range(0) != 0);
    constexpr int BATCH = 1000;
    u64 cycles = 0;
    for (auto _ : state) {
        for (int i = 0; i < BATCH; i++)
            cycles += P == ARMCPU_ARM9 ? ArmCpu_StepInterp_Arm9() : ArmCpu_StepInterp_Arm7();
    }
    benchmark::DoNotOptimize(cycles);
    state.SetItemsProcessed(state.iterations() * BATCH);
    coreSettings.advancedTiming = true;
}

BENCHMARK(BM_ThumbLoop<ARMCPU_ARM9>)->Arg(0)->Arg(1)->ArgName("advancedTiming");
BENCHMARK(BM_ThumbLoop<ARMCPU_ARM7>)->Arg(0)->Arg(1)->ArgName("advancedTiming");

} // namespace
