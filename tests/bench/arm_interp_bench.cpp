// Interpreter speed on a CPU-bound ARM-state loop in main RAM (ALU, shifts, a load, a store and a
// taken branch per iteration), in guest instructions per host second.
#include <benchmark/benchmark.h>
#include "core/MMU.h"
#include "core/corestate.h"
#include "core/settings.h"
#include "core/vram.h"
#include "cpu/armcpu.h"
#include "cpu/step.h"
#include "recompiler/jit.h"
#include "system/system.h"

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

// Cycles one guest instruction of the loop at LOOP_ADDR costs on average, measured by single
// steps over whole iterations, so that runner benchmarks can report guest instructions.
template <int P> double CyclesPerInstruction(u32 loopLength) {
    const ArmCpu saved = CpuOf<P>();
    u64 cycles = 0;
    const u32 steps = loopLength * 64;
    for (u32 k = 0; k < steps; ++k)
        cycles += P == ARMCPU_ARM9 ? ArmCpu_StepInterp_Arm9() : ArmCpu_StepInterp_Arm7();
    CpuOf<P>() = saved;
    ArmCpu_Prefetch<P>();
    return (double)cycles / steps;
}

// Passes of 100,000 ARM9 cycles through the frame loop's runners: both processors in lock-step,
// or the ARM9 alone with the ARM7 halted. Reports guest instructions of both processors per
// second (and ARM9 cycles per second).
// With jit the passes run through the recompiler's runners (blocks of 12).
void RunLoadedPasses(benchmark::State& state, bool arm7Runs, u32 loopLength, bool jit = false) {
    arm7Cpu.haltFlags = arm7Runs ? 0 : 1;
    executeEnabled.store(1);
    const double cpi9 = CyclesPerInstruction<ARMCPU_ARM9>(loopLength);
    const double cpi7 = CyclesPerInstruction<ARMCPU_ARM7>(loopLength);
    constexpr s32 PASS = 100000;
    u64 start = 0;
    double instructions = 0;
    coreSettings.jitBlockSize = 12;
    if (jit) Jit_Reset(true, true);
    for (auto _ : state) {
        const RunnerOffsets r =
            jit ? (arm7Runs ? RunCpus_Jit(start, PASS, 0, 0) : RunArm9Only_Jit(start, PASS, 0, PASS))
                : (arm7Runs ? RunCpus_Interp(start, PASS, 0, 0) : RunArm9Only_Interp(start, PASS, 0, PASS));
        start += (u64)r.arm9;
        instructions += r.arm9 / cpi9 + (arm7Runs ? r.arm7 / 2 / cpi7 : 0);
    }
    if (jit) Jit_Reset(false, true);
    arm7Cpu.haltFlags = 0;
    state.counters["arm9_cycles_per_s"] =
        benchmark::Counter((double)state.iterations() * PASS, benchmark::Counter::kIsRate);
    state.counters["guest_ips"] = benchmark::Counter(instructions, benchmark::Counter::kIsRate);
}

void RunPasses(benchmark::State& state, bool arm7Runs, bool jit = false) {
    LoadArmLoop<ARMCPU_ARM9>(false);
    LoadArmLoop<ARMCPU_ARM7>(false);
    arm7Cpu.R[4] = 0x02002000;
    RunLoadedPasses(state, arm7Runs, LOOP_LENGTH, jit);
}
void BM_RunnerPass_BothCpus(benchmark::State& s) {
    RunPasses(s, true);
}
void BM_RunnerPass_Arm9Only(benchmark::State& s) {
    RunPasses(s, false);
}
void BM_RunnerPass_BothCpus_Jit(benchmark::State& s) {
    RunPasses(s, true, true);
}
void BM_RunnerPass_Arm9Only_Jit(benchmark::State& s) {
    RunPasses(s, false, true);
}
// The ARM9 alone with advanced timing: the recompiler's emitted code takes each fetch's cost from
// the run-time prefetch as the interpreter's step does.
void RunAdvancedPasses(benchmark::State& state, bool jit) {
    LoadArmLoop<ARMCPU_ARM9>(true);
    LoadArmLoop<ARMCPU_ARM7>(true);
    RunLoadedPasses(state, false, LOOP_LENGTH, jit);
    coreSettings.advancedTiming = false;
}
void BM_RunnerPass_Arm9Only_Advanced(benchmark::State& s) {
    RunAdvancedPasses(s, false);
}
void BM_RunnerPass_Arm9Only_Advanced_Jit(benchmark::State& s) {
    RunAdvancedPasses(s, true);
}
// Both processors in lock-step with the ARM7's copy of the loop and its data in its own work RAM,
// where programs keep the ARM7's code.
void RunPassesArm7Wram(benchmark::State& state, bool jit) {
    LoadArmLoop<ARMCPU_ARM9>(false);
    for (u32 k = 0; k < LOOP_LENGTH; ++k)
        WriteLE32(mmu.arm7Wram, k * 4, LOOP[k]);
    LoadArmLoop<ARMCPU_ARM7>(false);
    arm7Cpu.R[4] = 0x03801000;
    arm7Cpu.nextFetchAddress = 0x03800000;
    ArmCpu_Prefetch<ARMCPU_ARM7>();
    RunLoadedPasses(state, true, LOOP_LENGTH, jit);
}
void BM_RunnerPass_BothCpus_Arm7Wram(benchmark::State& s) {
    RunPassesArm7Wram(s, false);
}
void BM_RunnerPass_BothCpus_Arm7Wram_Jit(benchmark::State& s) {
    RunPassesArm7Wram(s, true);
}
BENCHMARK(BM_RunnerPass_BothCpus);
BENCHMARK(BM_RunnerPass_BothCpus_Arm7Wram);
BENCHMARK(BM_RunnerPass_BothCpus_Arm7Wram_Jit);
BENCHMARK(BM_RunnerPass_Arm9Only);
BENCHMARK(BM_RunnerPass_BothCpus_Jit);
BENCHMARK(BM_RunnerPass_Arm9Only_Jit);
BENCHMARK(BM_RunnerPass_Arm9Only_Advanced);
BENCHMARK(BM_RunnerPass_Arm9Only_Advanced_Jit);

// A Thumb loop of flag-setting ALU operations through the ARM9-only runner.
constexpr u16 THUMB_ALU_LOOP[] = {
    0x1840, // loop: ADDS R0, R0, R1
    0x4048, //       EORS R0, R1
    0x0089, //       LSLS R1, R1, #2
    0x4150, //       ADCS R0, R2
    0x1A42, //       SUBS R2, R0, R1
    0x4301, //       ORRS R1, R0
    0x4288, //       CMP  R0, R1
    0x3B01, //       SUBS R3, #1
    0xD1F6, //       BNE  loop
    0xE7F5, //       B    loop
};
void RunThumbAluPasses(benchmark::State& s, bool jit, bool advanced = false) {
    LoadArmLoop<ARMCPU_ARM9>(advanced);
    LoadArmLoop<ARMCPU_ARM7>(advanced);
    for (u32 k = 0; k < sizeof THUMB_ALU_LOOP / 2; ++k)
        WriteLE16(mmu.mainRam, 0x400 + k * 2, THUMB_ALU_LOOP[k]);
    arm9Cpu.R[1] = 0x12345;
    arm9Cpu.CPSR |= CPSR_T;
    arm9Cpu.nextFetchAddress = LOOP_ADDR + 0x400;
    ArmCpu_Prefetch<ARMCPU_ARM9>();
    RunLoadedPasses(s, false, sizeof THUMB_ALU_LOOP / 2, jit);
    coreSettings.advancedTiming = false;
}
void BM_RunnerPass_ThumbAlu(benchmark::State& s) {
    RunThumbAluPasses(s, false);
}
void BM_RunnerPass_ThumbAlu_Jit(benchmark::State& s) {
    RunThumbAluPasses(s, true);
}
// With advanced timing: each fetch timed through the instruction cache model.
void BM_RunnerPass_ThumbAlu_Advanced(benchmark::State& s) {
    RunThumbAluPasses(s, false, true);
}
BENCHMARK(BM_RunnerPass_ThumbAlu);
BENCHMARK(BM_RunnerPass_ThumbAlu_Jit);
BENCHMARK(BM_RunnerPass_ThumbAlu_Advanced);

// An ARM loop of loads and stores (word, halfword, byte, multiple) in main RAM through the
// ARM9-only runner.
constexpr u32 ARM_TRANSFER_LOOP[] = {
    0xE5945000, // loop: LDR   R5, [R4]
    0xE5845004, //       STR   R5, [R4, #4]
    0xE1D460B2, //       LDRH  R6, [R4, #2]
    0xE1C460B8, //       STRH  R6, [R4, #8]
    0xE894000F, //       LDMIA R4, {R0-R3}
    0xE887000F, //       STMIA R7, {R0-R3}
    0xE7D48009, //       LDRB  R8, [R4, R9]
    0xE5C78001, //       STRB  R8, [R7, #1]
    0xEAFFFFF6, //       B     loop
};
void RunArmTransferPasses(benchmark::State& s, bool jit) {
    LoadArmLoop<ARMCPU_ARM9>(false);
    LoadArmLoop<ARMCPU_ARM7>(false);
    for (u32 k = 0; k < sizeof ARM_TRANSFER_LOOP / 4; ++k)
        WriteLE32(mmu.mainRam, 0x800 + k * 4, ARM_TRANSFER_LOOP[k]);
    arm9Cpu.R[7] = 0x02001100;
    arm9Cpu.R[9] = 3;
    arm9Cpu.nextFetchAddress = LOOP_ADDR + 0x800;
    ArmCpu_Prefetch<ARMCPU_ARM9>();
    RunLoadedPasses(s, false, sizeof ARM_TRANSFER_LOOP / 4, jit);
}
void BM_RunnerPass_ArmTransfers(benchmark::State& s) {
    RunArmTransferPasses(s, false);
}
void BM_RunnerPass_ArmTransfers_Jit(benchmark::State& s) {
    RunArmTransferPasses(s, true);
}
BENCHMARK(BM_RunnerPass_ArmTransfers);
BENCHMARK(BM_RunnerPass_ArmTransfers_Jit);

// Unoptimised compiled C as it keeps its locals in a frame in the data TCM and walks a table in
// main RAM (words, bytes, the table's pointer loaded PC-relative), with advanced timing.
constexpr u32 ARM_FRAME_LOOP[] = {
    0xE51B3008, // loop: LDR  R3, [R11, #-8]
    0xE2833001, //       ADD  R3, R3, #1
    0xE50B3008, //       STR  R3, [R11, #-8]
    0xE59F2010, //       LDR  R2, [PC, #16]
    0xE5925000, //       LDR  R5, [R2]
    0xE7D56003, //       LDRB R6, [R5, R3]
    0xE54B6011, //       STRB R6, [R11, #-17]
    0xE2033007, //       AND  R3, R3, #7
    0xE50B3008, //       STR  R3, [R11, #-8]
    0xEAFFFFF6, //       B    loop
    0x02001000, //       the table's pointer
};
void RunArmFramePasses(benchmark::State& s, bool jit) {
    LoadArmLoop<ARMCPU_ARM9>(true);
    LoadArmLoop<ARMCPU_ARM7>(true);
    for (u32 k = 0; k < sizeof ARM_FRAME_LOOP / 4; ++k)
        WriteLE32(mmu.mainRam, 0x800 + k * 4, ARM_FRAME_LOOP[k]);
    WriteLE32(mmu.mainRam, 0x1000, 0x02001100);
    const u32 base = mmu.dtcmBase, mask = mmu.dtcmWindowMask;
    const u8 access = mmu.dtcmAccess;
    mmu.dtcmBase = 0x027C0000;
    mmu.dtcmWindowMask = 0xFFFFC000;
    mmu.dtcmAccess = TCM_READ | TCM_WRITE;
    Mmu_UpdateTcmWindows();
    arm9Cpu.R[11] = 0x027C3F00;
    arm9Cpu.nextFetchAddress = LOOP_ADDR + 0x800;
    ArmCpu_Prefetch<ARMCPU_ARM9>();
    RunLoadedPasses(s, false, sizeof ARM_FRAME_LOOP / 4 - 1, jit);
    mmu.dtcmBase = base;
    mmu.dtcmWindowMask = mask;
    mmu.dtcmAccess = access;
    Mmu_UpdateTcmWindows();
    coreSettings.advancedTiming = false;
}
void BM_RunnerPass_ArmFrame_Advanced(benchmark::State& s) {
    RunArmFramePasses(s, false);
}
void BM_RunnerPass_ArmFrame_Advanced_Jit(benchmark::State& s) {
    RunArmFramePasses(s, true);
}
BENCHMARK(BM_RunnerPass_ArmFrame_Advanced);
BENCHMARK(BM_RunnerPass_ArmFrame_Advanced_Jit);

// An ARM loop of multiplies (each kind, a halfword one) and a status read, ARM9 alone.
constexpr u32 ARM_MULTIPLY_LOOP[] = {
    0xE0020190, // loop: MUL    R2, R0, R1
    0xE0223190, //       MLA    R2, R0, R1, R3
    0xE0854190, //       UMULL  R4, R5, R0, R1
    0xE0E54190, //       SMLAL  R4, R5, R0, R1
    0xE1020180, //       SMLABB R2, R0, R1, R0
    0xE10F6000, //       MRS    R6, CPSR
    0xE2811001, //       ADD    R1, R1, #1
    0xEAFFFFF7, //       B      loop
};
void RunArmMultiplyPasses(benchmark::State& s, bool jit) {
    LoadArmLoop<ARMCPU_ARM9>(false);
    LoadArmLoop<ARMCPU_ARM7>(false);
    for (u32 k = 0; k < sizeof ARM_MULTIPLY_LOOP / 4; ++k)
        WriteLE32(mmu.mainRam, 0x400 + k * 4, ARM_MULTIPLY_LOOP[k]);
    arm9Cpu.R[0] = 0x12345;
    arm9Cpu.R[1] = 0x7F;
    arm9Cpu.nextFetchAddress = LOOP_ADDR + 0x400;
    ArmCpu_Prefetch<ARMCPU_ARM9>();
    RunLoadedPasses(s, false, sizeof ARM_MULTIPLY_LOOP / 4, jit);
}
void BM_RunnerPass_ArmMultiply(benchmark::State& s) {
    RunArmMultiplyPasses(s, false);
}
void BM_RunnerPass_ArmMultiply_Jit(benchmark::State& s) {
    RunArmMultiplyPasses(s, true);
}
BENCHMARK(BM_RunnerPass_ArmMultiply);
BENCHMARK(BM_RunnerPass_ArmMultiply_Jit);

// A Thumb loop of loads, stores and stack transfers in main RAM through the ARM9-only runner.
constexpr u16 THUMB_MEMORY_LOOP[] = {
    0xB50F, // loop: PUSH {R0-R3, LR}
    0x6820, //       LDR  R0, [R4, #0]
    0x6060, //       STR  R0, [R4, #4]
    0x8921, //       LDRH R1, [R4, #8]
    0x7321, //       STRB R1, [R4, #12]
    0x9A01, //       LDR  R2, [SP, #4]
    0xBC0F, //       POP  {R0-R3}
    0xB001, //       ADD  SP, #4
    0x5963, //       LDR  R3, [R4, R5]
    0x3E01, //       SUBS R6, #1
    0xD1F4, //       BNE  loop
    0xE7F3, //       B    loop
};
void RunThumbMemoryPasses(benchmark::State& s, bool jit, bool advanced = false) {
    LoadArmLoop<ARMCPU_ARM9>(advanced);
    LoadArmLoop<ARMCPU_ARM7>(advanced);
    for (u32 k = 0; k < sizeof THUMB_MEMORY_LOOP / 2; ++k)
        WriteLE16(mmu.mainRam, 0x400 + k * 2, THUMB_MEMORY_LOOP[k]);
    arm9Cpu.R[4] = 0x02002000;
    arm9Cpu.R[5] = 16;
    arm9Cpu.R[13] = 0x02003000;
    arm9Cpu.CPSR |= CPSR_T;
    arm9Cpu.nextFetchAddress = LOOP_ADDR + 0x400;
    ArmCpu_Prefetch<ARMCPU_ARM9>();
    RunLoadedPasses(s, false, sizeof THUMB_MEMORY_LOOP / 2, jit);
    coreSettings.advancedTiming = false;
}
void BM_RunnerPass_ThumbMemory(benchmark::State& s) {
    RunThumbMemoryPasses(s, false);
}
void BM_RunnerPass_ThumbMemory_Jit(benchmark::State& s) {
    RunThumbMemoryPasses(s, true);
}
void BM_RunnerPass_ThumbMemory_Advanced(benchmark::State& s) {
    RunThumbMemoryPasses(s, false, true);
}
BENCHMARK(BM_RunnerPass_ThumbMemory);
BENCHMARK(BM_RunnerPass_ThumbMemory_Jit);
BENCHMARK(BM_RunnerPass_ThumbMemory_Advanced);

// The recompiler's native paths against the interpreter, ARM9 alone: the saturating arithmetic,
// returns (LDM with R15 and LDR PC after a BL), single and block stores to VRAM, palette and OAM.
constexpr u32 ARM_SATURATING_LOOP[] = {
    0xE1012050, // loop: QADD  R2, R0, R1
    0xE1213052, //       QSUB  R3, R2, R1
    0xE1414050, //       QDADD R4, R0, R1
    0xE1605054, //       QDSUB R5, R4, R0
    0xE2811001, //       ADD   R1, R1, #1
    0xEAFFFFF9, //       B     loop
};
constexpr u32 ARM_RETURN_LOOP[] = {
    0xE1A00000, // loop: NOP (MOV R0, R0)
    0xEB000001, //       BL    f1
    0xEB000003, //       BL    f2
    0xEAFFFFFB, //       B     loop
    0xE92D4010, // f1:   STMFD SP!, {R4, LR}
    0xE2800001, //       ADD   R0, R0, #1
    0xE8BD8010, //       LDMFD SP!, {R4, PC}
    0xE52DE004, // f2:   STR   LR, [SP, #-4]!
    0xE2811001, //       ADD   R1, R1, #1
    0xE49DF004, //       LDR   PC, [SP], #4
};
constexpr u32 ARM_DEVICE_LOOP[] = {
    0xE5880000, // loop: STR   R0, [R8]       LCDC VRAM
    0xE1C800B2, //       STRH  R0, [R8, #2]
    0xE5890000, //       STR   R0, [R9]       palette
    0xE1C900B2, //       STRH  R0, [R9, #2]
    0xE58A0000, //       STR   R0, [R10]      OAM
    0xE1CA00B2, //       STRH  R0, [R10, #2]
    0xE5C90004, //       STRB  R0, [R9, #4]   (ignored)
    0xE5981000, //       LDR   R1, [R8]
    0xE2800001, //       ADD   R0, R0, #1
    0xEAFFFFF5, //       B     loop
};
constexpr u32 ARM_DEVICE_BLOCK_LOOP[] = {
    0xE89B00FF, // loop: LDMIA R11, {R0-R7}   main RAM
    0xE88800FF, //       STMIA R8, {R0-R7}    LCDC VRAM
    0xE889000F, //       STMIA R9, {R0-R3}    palette
    0xE88A000F, //       STMIA R10, {R0-R3}   OAM
    0xE2800001, //       ADD   R0, R0, #1
    0xEAFFFFF9, //       B     loop
};
template <size_t N> void RunArm9Loop(benchmark::State& s, const u32 (&loop)[N], u32 at, bool jit) {
    LoadArmLoop<ARMCPU_ARM9>(false);
    LoadArmLoop<ARMCPU_ARM7>(false);
    for (u32 k = 0; k < N; ++k)
        WriteLE32(mmu.mainRam, at + k * 4, loop[k]);
    Vram_WriteBankControl(0, 0x80); // bank A in the LCDC view
    arm9Cpu.R[0] = 0x7FFFFF00;
    arm9Cpu.R[1] = 0x40;
    arm9Cpu.R[8] = 0x06800000;
    arm9Cpu.R[9] = 0x05000000;
    arm9Cpu.R[10] = 0x07000000;
    arm9Cpu.R[11] = 0x02001000;
    arm9Cpu.R[13] = 0x02003000;
    arm9Cpu.nextFetchAddress = LOOP_ADDR + at;
    ArmCpu_Prefetch<ARMCPU_ARM9>();
    RunLoadedPasses(s, false, N, jit);
}
void BM_RunnerPass_ArmSaturating(benchmark::State& s) {
    RunArm9Loop(s, ARM_SATURATING_LOOP, 0xC00, false);
}
void BM_RunnerPass_ArmSaturating_Jit(benchmark::State& s) {
    RunArm9Loop(s, ARM_SATURATING_LOOP, 0xC00, true);
}
void BM_RunnerPass_ArmReturns(benchmark::State& s) {
    RunArm9Loop(s, ARM_RETURN_LOOP, 0xE00, false);
}
void BM_RunnerPass_ArmReturns_Jit(benchmark::State& s) {
    RunArm9Loop(s, ARM_RETURN_LOOP, 0xE00, true);
}
void BM_RunnerPass_ArmDeviceStores(benchmark::State& s) {
    RunArm9Loop(s, ARM_DEVICE_LOOP, 0x1400, false);
}
void BM_RunnerPass_ArmDeviceStores_Jit(benchmark::State& s) {
    RunArm9Loop(s, ARM_DEVICE_LOOP, 0x1400, true);
}
void BM_RunnerPass_ArmDeviceBlocks(benchmark::State& s) {
    RunArm9Loop(s, ARM_DEVICE_BLOCK_LOOP, 0x1600, false);
}
void BM_RunnerPass_ArmDeviceBlocks_Jit(benchmark::State& s) {
    RunArm9Loop(s, ARM_DEVICE_BLOCK_LOOP, 0x1600, true);
}
BENCHMARK(BM_RunnerPass_ArmSaturating);
BENCHMARK(BM_RunnerPass_ArmSaturating_Jit);
BENCHMARK(BM_RunnerPass_ArmReturns);
BENCHMARK(BM_RunnerPass_ArmReturns_Jit);
BENCHMARK(BM_RunnerPass_ArmDeviceStores);
BENCHMARK(BM_RunnerPass_ArmDeviceStores_Jit);
BENCHMARK(BM_RunnerPass_ArmDeviceBlocks);
BENCHMARK(BM_RunnerPass_ArmDeviceBlocks_Jit);

} // namespace
