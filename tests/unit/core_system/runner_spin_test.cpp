// The ARM7 spinning on a branch to itself in its own work RAM while the ARM9 is held or ahead: the
// runners move it over its spin steps up to the ARM9 at once. A pass with a read watch (which
// steps every instruction and notes no spin) is the reference: offsets, time, idle cycles and both
// processors' state must be its own, with both engines.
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
    u32 idle9;
};

Result RunPass(const ImageSpec& spec, bool jit, bool stepped, bool advanced, s32 pass) {
    coreSettings.advancedTiming = advanced;
    coreSettings.jitBlockSize = 12;
    EXPECT_EQ(LoadImage("spinpass.nds", spec), 1);
    executeEnabled.store(1);
    rescheduleRequested.store(0);
    jitWarmUpVisits = 0;
    // Nothing reads this address; the watch alone makes the pass step.
    if (stepped) ReadWatchList.push_back(0x0FFFFFF0);
    Jit_Reset(jit, true);
    Result out;
    const u32 idleBefore = idleCycles[ARMCPU_ARM9];
    out.r = jit ? RunCpus_Jit(0, pass, 0, 0) : RunCpus_Interp(0, pass, 0, 0);
    Jit_Reset(false, true);
    ReadWatchList.clear();
    out.time = currentTime;
    out.idle9 = idleCycles[ARMCPU_ARM9] - idleBefore;
    out.cpu9 = arm9Cpu;
    out.cpu7 = arm7Cpu;
    return out;
}

TEST(RunnerSpin, ArmSevenSpinningBehindTheArmNineGivesTheSteppedResult) {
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
                    const Result want = RunPass(spec, false, true, advanced, pass);
                    const Result got = RunPass(spec, jit, false, advanced, pass);
                    const std::string what = std::string(c.name) + (jit ? ", recompiler" : ", interpreter") +
                                             (advanced ? ", advanced" : ", basic") + ", pass " +
                                             std::to_string(pass);
                    EXPECT_EQ(want.cpu7.instructionAddress >> 23, 0x07u) << what << ": the ARM7 spins there";
                    EXPECT_NE(want.cpu9.haltFlags & 1, 0u) << what << ": the ARM9 waits";
                    EXPECT_EQ(got.r.arm9, want.r.arm9) << what;
                    EXPECT_EQ(got.r.arm7, want.r.arm7) << what;
                    EXPECT_EQ(got.time, want.time) << what;
                    EXPECT_EQ(got.idle9, want.idle9) << what;
                    for (int k = 0; k < 16; ++k) {
                        EXPECT_EQ(got.cpu9.R[k], want.cpu9.R[k]) << what << " ARM9 R" << k;
                        EXPECT_EQ(got.cpu7.R[k], want.cpu7.R[k]) << what << " ARM7 R" << k;
                    }
                    EXPECT_EQ(got.cpu7.CPSR, want.cpu7.CPSR) << what;
                    EXPECT_EQ(got.cpu7.instruction, want.cpu7.instruction) << what;
                }
    coreSettings.advancedTiming = true;
}

} // namespace
