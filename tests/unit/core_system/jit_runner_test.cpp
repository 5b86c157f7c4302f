// Passes with both processors through the recompiler against the interpreter's lock-step: the ARM7
// spinning in its own work RAM while the ARM9 runs compiled blocks as far as the pass goes, its
// spin steps made up afterwards. Offsets, time and both processors' state must be the stepped ones.
// The same programs also run through the ARM9-only runners (the ARM7 left where it is). And the
// ARM7 spinning there behind a held ARM9, moved over its spin steps at once with both engines,
// against a pass with a read watch (which steps every instruction and notes no spin).
#include <gtest/gtest.h>

#include "system/system.h"
#include "core/memhooks.h"
#include "core/settings.h"
#include "cpu/armcpu.h"
#include "recompiler/jit.h"
#include "system_fixture.h"

using namespace systest;

namespace {

struct Result {
    RunnerOffsets r;
    u64 time;
    ArmCpu cpu9, cpu7;
    u32 idle7, idle9; // the cycles skipped while held
};

Result RunPass(const ImageSpec& spec, bool jit, bool advanced, u32 blockSize, s32 pass, bool alone,
               bool stepped = false) {
    coreSettings.advancedTiming = advanced;
    coreSettings.jitBlockSize = blockSize;
    EXPECT_EQ(LoadImage("jitpass.nds", spec), 1);
    executeEnabled.store(1);
    rescheduleRequested.store(0);
    jitWarmUpVisits = 0;
    // Nothing reads this address; the watch alone makes the pass step.
    if (stepped) ReadWatchList.push_back(0x0FFFFFF0);
    Jit_Reset(jit, true);
    Result out;
    const u32 idleBefore = idleCycles[ARMCPU_ARM7], idle9Before = idleCycles[ARMCPU_ARM9];
    if (alone)
        out.r = jit ? RunArm9Only_Jit(0, pass, 0, pass) : RunArm9Only_Interp(0, pass, 0, pass);
    else
        out.r = jit ? RunCpus_Jit(0, pass, 0, 0) : RunCpus_Interp(0, pass, 0, 0);
    Jit_Reset(false, true);
    ReadWatchList.clear();
    out.time = currentTime;
    out.idle7 = idleCycles[ARMCPU_ARM7] - idleBefore;
    out.idle9 = idleCycles[ARMCPU_ARM9] - idle9Before;
    out.cpu9 = arm9Cpu;
    out.cpu7 = arm7Cpu;
    return out;
}

void ExpectSame(const Result& got, const Result& want, const std::string& what) {
    EXPECT_EQ(got.r.arm9, want.r.arm9) << what;
    EXPECT_EQ(got.r.arm7, want.r.arm7) << what;
    EXPECT_EQ(got.time, want.time) << what;
    EXPECT_EQ(got.idle7, want.idle7) << what;
    EXPECT_EQ(got.idle9, want.idle9) << what;
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(got.cpu9.R[k], want.cpu9.R[k]) << what << " ARM9 R" << k;
        EXPECT_EQ(got.cpu7.R[k], want.cpu7.R[k]) << what << " ARM7 R" << k;
    }
    EXPECT_EQ(got.cpu9.CPSR, want.cpu9.CPSR) << what;
    EXPECT_EQ(got.cpu7.CPSR, want.cpu7.CPSR) << what;
    EXPECT_EQ(got.cpu9.instruction, want.cpu9.instruction) << what;
    EXPECT_EQ(got.cpu7.instruction, want.cpu7.instruction) << what;
}

TEST(JitRunner, ArmSevenSpinningInItsWorkRamGivesTheLockStepResult) {
    EnsureSystem();
    // Counting with a conditional step every fourth round and a store to main RAM.
    const std::vector<u32> countAndStore = {
        0xE3A01621, // mov r1, #0x02100000
        0xE2800001, // add r0, r0, #1
        0xE3100003, // tst r0, #3
        0x02822005, // addeq r2, r2, #5
        0xE5810000, // str r0, [r1]
        0xE2833003, // add r3, r3, #3
        0xEAFFFFF9, // b .-20 (the add)
    };
    // Thumb: additions with a conditional branch over one of them, then back.
    const std::vector<u32> thumbLoop = {
        0xE28F0001, // add r0, pc, #1
        0xE12FFF10, // bx r0
        0x08483101, // adds r1, #1; lsrs r0, r1, #1
        0x3202D300, // bcc .+4; adds r2, #2
        0xE7FB3303, // adds r3, #3; b .-10 (the first adds)
    };
    // Keys polled in a loop of the ARM9 (skipped in whole iterations while the ARM7 spins).
    const std::vector<u32> pollKeys = {0xE3A01301, 0xE2811E13, 0xE1D100B0, 0xE3500902, 0x1AFFFFFC};
    // Geometry commands written until the FIFO is full, which stalls both processors.
    const std::vector<u32> fillGxFifo = {
        0xE3A01301, // mov r1, #0x04000000
        0xE2811B01, // add r1, r1, #0x400
        0xE3A00015, // mov r0, #0x15 (MTX_IDENTITY)
        0xE1800400, // orr r0, r0, r0, lsl #8
        0xE1800800, // orr r0, r0, r0, lsl #16
        0xE2822001, // add r2, r2, #1
        0xE5810000, // str r0, [r1]
        0xEAFFFFFC, // b .-8 (the add)
    };
    const std::vector<u32> arm7Thumb = {0xE28F0001, 0xE12FFF10, 0xE7FEE7FE}; // to Thumb, spin
    struct Case {
        const char* name;
        std::vector<u32> arm9, arm7;
    };
    const Case cases[] = {
        {"ARM loop with a store", countAndStore, {ARM_NOP, ARM_B_SELF}},
        {"Thumb loop, ARM7 spins in Thumb", thumbLoop, arm7Thumb},
        {"ARM9 polls KEYINPUT", pollKeys, {ARM_B_SELF}},
        {"ARM9 fills the geometry FIFO", fillGxFifo, {ARM_B_SELF}},
    };
    for (const Case& c : cases)
        for (bool advanced : {false, true})
            for (u32 size : {1u, 12u, 100u})
                for (s32 pass : {1000, 9999, 300000})
                    for (bool alone : {false, true}) {
                        ImageSpec spec{true, c.arm9, c.arm7};
                        spec.arm7Ram = 0x03800000;
                        const Result want = RunPass(spec, false, advanced, size, pass, alone);
                        const Result got = RunPass(spec, true, advanced, size, pass, alone);
                        const std::string what = std::string(c.name) + (advanced ? ", advanced" : ", basic") +
                                                 ", size " + std::to_string(size) + ", pass " +
                                                 std::to_string(pass) + (alone ? ", ARM9 alone" : "");
                        if (!alone) {
                            EXPECT_EQ(want.cpu7.instructionAddress >> 23, 0x07u)
                                << what << ": the ARM7 spins in its work RAM";
                        }
                        ExpectSame(got, want, what);
                    }
    coreSettings.advancedTiming = true;
    coreSettings.jitBlockSize = 12;
}

TEST(JitRunner, ArmSevenSpinningBehindAHeldArmNineGivesTheSteppedResult) {
    EnsureSystem();
    // Waits for an interrupt that never comes (the ARM9 held, skipped in jumps).
    const std::vector<u32> halt = {0xE3A00000, 0xEE070F90, ARM_B_SELF}; // mov r0, #0; wait; b .
    // A few additions, then the wait.
    const std::vector<u32> countThenHalt = {
        0xE3A00000, // mov r0, #0
        0xE2811001, // add r1, r1, #1
        0xE3510040, // cmp r1, #64
        0x1AFFFFFC, // bne .-8 (the add)
        0xEE070F90, // wait for interrupt
        ARM_B_SELF,
    };
    const std::vector<u32> arm7Thumb = {0xE28F0001, 0xE12FFF10, 0xE7FEE7FE}; // to Thumb, spin
    struct Case {
        const char* name;
        std::vector<u32> arm9, arm7;
    };
    const Case cases[] = {
        {"ARM9 held, ARM7 spins in ARM", halt, {ARM_NOP, ARM_B_SELF}},
        {"ARM9 held, ARM7 spins in Thumb", halt, arm7Thumb},
        {"ARM9 counts, then held", countThenHalt, {ARM_B_SELF}},
    };
    for (const Case& c : cases)
        for (bool jit : {false, true})
            for (bool advanced : {false, true})
                for (s32 pass : {999, 10000, 123457}) {
                    ImageSpec spec{true, c.arm9, c.arm7};
                    spec.arm7Ram = 0x03800000;
                    const Result want = RunPass(spec, false, advanced, 12, pass, false, true);
                    const Result got = RunPass(spec, jit, advanced, 12, pass, false);
                    const std::string what = std::string(c.name) + (jit ? ", recompiler" : ", interpreter") +
                                             (advanced ? ", advanced" : ", basic") + ", pass " +
                                             std::to_string(pass);
                    EXPECT_EQ(want.cpu7.instructionAddress >> 23, 0x07u) << what << ": the ARM7 spins there";
                    EXPECT_NE(want.cpu9.haltFlags & 1, 0u) << what << ": the ARM9 waits";
                    ExpectSame(got, want, what);
                }
    coreSettings.advancedTiming = true;
    coreSettings.jitBlockSize = 12;
}

} // namespace
