// Passes with both processors through the recompiler against the interpreter's lock-step: the ARM7
// spinning in its own work RAM while the ARM9 runs compiled blocks as far as the pass goes, its
// spin steps made up afterwards. Offsets, time and both processors' state must be the stepped ones.
// The same programs also run through the ARM9-only runners (the ARM7 left where it is). And the
// ARM7 spinning there behind a held ARM9, moved over its spin steps at once with both engines,
// against a pass with a read watch (which steps every instruction and notes no spin). And whole
// frames with the ARM7 busy in its own work RAM or in main RAM, where it steps ahead of the ARM9's
// compiled blocks, against the interpreter's frames.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/MMU.h"
#include "core/irq.h"
#include "core/machine.h"
#include "core/memhooks.h"
#include "core/settings.h"
#include "cpu/armcpu.h"
#include "recompiler/block_tables.h"
#include "recompiler/jit.h"
#include "recompiler/runtime.h"
#include "savestate/savestate.h"
#include "system/system.h"
#include "system_fixture.h"
#include "utils/emufile.h"

using namespace systest;

namespace {

struct Result {
    RunnerOffsets r;
    u64 time;
    ArmCpu cpu9, cpu7;
    u32 idle7, idle9; // the cycles skipped while held
};

// warmUp: the recompiler's warm-up visits (0: every first entry compiles); inspect looks at the
// recompiler's tables after the pass, before they are emptied.
Result RunPass(const ImageSpec& spec, bool jit, bool advanced, u32 blockSize, s32 pass, bool alone,
               bool stepped = false, u32 warmUp = 0, const std::function<void()>& inspect = {}) {
    coreSettings.advancedTiming = advanced;
    coreSettings.jitBlockSize = blockSize;
    EXPECT_EQ(LoadImage("jitpass.nds", spec), 1);
    executeEnabled.store(1);
    rescheduleRequested.store(0);
    jitWarmUpVisits = warmUp;
    // Nothing reads this address; the watch alone makes the pass step.
    if (stepped) ReadWatchList.push_back(0x0FFFFFF0);
    Jit_Reset(jit, true);
    Result out;
    const u32 idleBefore = idleCycles[ARMCPU_ARM7], idle9Before = idleCycles[ARMCPU_ARM9];
    if (alone)
        out.r = jit ? RunArm9Only_Jit(0, pass, 0, pass) : RunArm9Only_Interp(0, pass, 0, pass);
    else
        out.r = jit ? RunCpus_Jit(0, pass, 0, 0) : RunCpus_Interp(0, pass, 0, 0);
    if (inspect) inspect();
    Jit_Reset(false, true);
    jitWarmUpVisits = 0;
    ReadWatchList.clear();
    out.time = currentTime;
    out.idle7 = idleCycles[ARMCPU_ARM7] - idleBefore;
    out.idle9 = idleCycles[ARMCPU_ARM9] - idle9Before;
    out.cpu9 = arm9Cpu;
    out.cpu7 = arm7Cpu;
    return out;
}

// Both processors' registers, status and current instruction.
template <class R> void ExpectSameCpus(const R& got, const R& want, const std::string& what) {
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(got.cpu9.R[k], want.cpu9.R[k]) << what << " ARM9 R" << k;
        EXPECT_EQ(got.cpu7.R[k], want.cpu7.R[k]) << what << " ARM7 R" << k;
    }
    EXPECT_EQ(got.cpu9.CPSR, want.cpu9.CPSR) << what;
    EXPECT_EQ(got.cpu7.CPSR, want.cpu7.CPSR) << what;
    EXPECT_EQ(got.cpu9.instruction, want.cpu9.instruction) << what;
    EXPECT_EQ(got.cpu7.instruction, want.cpu7.instruction) << what;
}

void ExpectSame(const Result& got, const Result& want, const std::string& what) {
    EXPECT_EQ(got.r.arm9, want.r.arm9) << what;
    EXPECT_EQ(got.r.arm7, want.r.arm7) << what;
    EXPECT_EQ(got.time, want.time) << what;
    EXPECT_EQ(got.idle7, want.idle7) << what;
    EXPECT_EQ(got.idle9, want.idle9) << what;
    ExpectSameCpus(got, want, what);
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

// The ARM9 alone with the recompiler, in code the warm-up has not reached: the interpreter's
// straight runs step it, each instruction's visit counted as the dispatch counts every cold step,
// and a run stops where the warm-up is reached, whose block runs the rest. A loop run 40 times
// leaves 40 visits at each of its instructions, one of 200 rounds the warm-up's 64 and a block
// at its start, the code before them one. Against the interpreter's pass, also cut short inside
// the loops (its last cycles too few for a block).
TEST(JitRunner, ColdArmNineCodeCountsEveryStepUntilTheWarmUp) {
    EnsureSystem();
    const std::vector<u32> arm = {
        0xE3A00000, // mov r0, #0
        0xE3A01000, // mov r1, #0
        0xE2811001, // add r1, r1, #1 (0x08)
        0xE0822001, // add r2, r2, r1
        0xE3510028, // cmp r1, #40
        0x1AFFFFFB, // bne 0x08
        0xE2833001, // add r3, r3, #1 (0x18)
        0xE35300C8, // cmp r3, #200
        0x1AFFFFFC, // bne 0x18
        ARM_B_SELF,
    };
    const std::vector<u32> thumb = {
        0xE28F0001, // add r0, pc, #1
        0xE12FFF10, // bx r0
        0x22002100, // movs r1, #0; movs r2, #0
        0x18523101, // adds r1, #1 (0x0C); adds r2, r2, r1
        0xD1FB2928, // cmp r1, #40; bne 0x0C
        0x2BC83301, // adds r3, #1 (0x14); cmp r3, #200
        0xE7FED1FC, // bne 0x14; b .
    };
    // Instructions from..to (a step of size bytes) and the visits each has.
    struct Visits {
        u32 from, to, visits;
    };
    struct Case {
        const char* name;
        std::vector<u32> code;
        u32 size, loop; // the instruction size, the second loop's start
        std::vector<Visits> visits;
    };
    const Case cases[] = {
        {"ARM", arm, 4, 0x18, {{0x00, 0x04, 1}, {0x08, 0x14, 40}, {0x18, 0x20, 64}}},
        {"Thumb", thumb, 2, 0x14, {{0x08, 0x0A, 1}, {0x0C, 0x12, 40}, {0x14, 0x18, 64}}},
    };
    constexpr u32 BASE = 0x02000000;
    for (const Case& c : cases)
        for (bool advanced : {false, true})
            for (s32 pass : {301, 777, 2500, 100000}) {
                const ImageSpec spec{true, c.code, {ARM_B_SELF}};
                const std::string what = std::string(c.name) + (advanced ? ", advanced" : ", basic") +
                                         ", pass " + std::to_string(pass);
                std::vector<u32> got, want; // the visits at each instruction listed
                bool compiled = false;
                const auto inspect = [&] {
                    for (const Visits& v : c.visits)
                        for (u32 at = v.from; at <= v.to; at += c.size) {
                            got.push_back(jitVisitCounts[((BASE + at) >> 1) & 0x7FFFFF].visits);
                            want.push_back(v.visits);
                        }
                    compiled = *Jit_SlotOf<ARMCPU_ARM9>(BASE + c.loop) != nullptr;
                };
                const Result stepped = RunPass(spec, false, advanced, 12, pass, true);
                const Result cold = RunPass(spec, true, advanced, 12, pass, true, false, 64, inspect);
                ExpectSame(cold, stepped, what);
                if (pass < 100000) continue;
                EXPECT_EQ(stepped.cpu9.R[3], 200u) << what << ": both loops ran";
                EXPECT_EQ(got, want) << what << ": the visits";
                EXPECT_TRUE(compiled) << what << ": a block at the second loop";
            }
    coreSettings.advancedTiming = true;
}

// Waits for an interrupt that never comes (the ARM9 held, skipped in jumps).
const std::vector<u32> ARM9_HALT = {0xE3A00000, 0xEE070F90, ARM_B_SELF}; // mov r0, #0; wait; b .
// A few additions, then the wait.
const std::vector<u32> ARM9_COUNT_THEN_HALT = {
    0xE3A00000, // mov r0, #0
    0xE2811001, // add r1, r1, #1
    0xE3510040, // cmp r1, #64
    0x1AFFFFFC, // bne .-8 (the add)
    0xEE070F90, // wait for interrupt
    ARM_B_SELF,
};

TEST(JitRunner, ArmSevenSpinningBehindAHeldArmNineGivesTheSteppedResult) {
    EnsureSystem();
    const std::vector<u32>& halt = ARM9_HALT;
    const std::vector<u32>& countThenHalt = ARM9_COUNT_THEN_HALT;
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

// The ARM9 held at or past the pass's target while the ARM7 still steps: the ARM7's steps
// alone (counting, then halting by HALTCNT or the BIOS, or spinning in ARM or Thumb), with either
// engine, against a pass with a read watch, which steps both in lock-step.
TEST(JitRunner, ArmSevenAloneBesideAHeldArmNineGivesTheSteppedResult) {
    EnsureSystem();
    const std::vector<u32>& halt = ARM9_HALT;
    const std::vector<u32>& countThenHalt = ARM9_COUNT_THEN_HALT;
    // Counts r2 down from count, then ends as given.
    const auto countThen = [](u32 count, std::vector<u32> end) {
        std::vector<u32> code = {
            0xE3A02000 | count, // mov r2, #count (an 8-bit immediate with its rotation)
            0xE2522001,         // subs r2, r2, #1
            0x1AFFFFFD,         // bne .-4 (the subs)
            0xE2811001,         // add r1, r1, #1
        };
        code.insert(code.end(), end.begin(), end.end());
        return code;
    };
    const std::vector<u32> forever = {0xE2800001, 0xEAFFFFFD};            // add r0, r0, #1; b .-4
    const std::vector<u32> haltCnt = {0xE3A03301, 0xE2833C03, 0xE3A04080, // HALTCNT = 0x80
                                      0xE5C34001, 0xE2800001, ARM_B_SELF};
    const std::vector<u32> swiHalt = {0xEF060000, 0xE2800001, ARM_B_SELF}; // swi 0x06
    const std::vector<u32> thumbSpin = {0xE28F0001, 0xE12FFF10, 0xE7FEE7FE};
    const std::vector<u32> armSpin = {ARM_B_SELF};
    struct Case {
        std::string name;
        std::vector<u32> arm9, arm7;
    };
    std::vector<Case> cases;
    // The counts' immediates: 16, 200 and 0x3F rotated left by 4 (1008).
    for (const auto& [count, n] :
         {std::pair<u32, const char*>{0x010u, "16"}, {0x0C8u, "200"}, {0xE3Fu, "1008"}}) {
        const std::string counts = std::string("counts ") + n;
        cases.push_back({counts + ", then HALTCNT", halt, countThen(count, haltCnt)});
        cases.push_back({counts + ", then BIOS Halt", halt, countThen(count, swiHalt)});
        cases.push_back({counts + ", then spins in Thumb", halt, countThen(count, thumbSpin)});
        cases.push_back({counts + ", then spins", halt, countThen(count, armSpin)});
    }
    cases.push_back({"counts", halt, forever});
    cases.push_back({"counts, ARM9 counts first", countThenHalt, forever});
    cases.push_back(
        {"counts 200, then HALTCNT, ARM9 counts first", countThenHalt, countThen(0x0C8u, haltCnt)});
    for (const Case& c : cases)
        for (bool jit : {false, true})
            for (bool advanced : {false, true})
                for (s32 pass : {700, 3999, 4000, 12345}) {
                    const ImageSpec spec{true, c.arm9, c.arm7};
                    const Result want = RunPass(spec, false, advanced, 12, pass, false, true);
                    const Result got = RunPass(spec, jit, advanced, 12, pass, false);
                    const std::string what = "ARM7 " + c.name + (jit ? ", recompiler" : ", interpreter") +
                                             (advanced ? ", advanced" : ", basic") + ", pass " +
                                             std::to_string(pass);
                    EXPECT_NE(want.cpu9.haltFlags & 1, 0u) << what << ": the ARM9 waits";
                    ExpectSame(got, want, what);
                    EXPECT_EQ(got.cpu7.haltFlags, want.cpu7.haltFlags) << what;
                }
    coreSettings.advancedTiming = true;
    coreSettings.jitBlockSize = 12;
}

// The machine after some frames of the frame loop with either engine.
struct FrameResult {
    u64 time, time9, time7;
    ArmCpu cpu9, cpu7;
    u32 iflags7, iflags9;
    std::vector<u8> wram7, mainRam;
    std::vector<u8> mainRam9, mainRam7; // the ARM9's code and data at 0x02000000, the ARM7's from 0x02380000
    u64 aheadSteps, aheadMainSteps;     // the ARM7's steps taken ahead, those over main RAM
};

FrameResult RunFrames(const ImageSpec& spec, bool jit, bool advanced, u32 blockSize, u32 frames) {
    coreSettings.advancedTiming = advanced;
    coreSettings.jitBlockSize = blockSize;
    coreSettings.jitEnabled = jit;
    EXPECT_EQ(LoadImage("jitframes.nds", spec), 1);
    executeEnabled.store(1);
    const RunnerAheadCounts before = Runners_AheadCounts();
    for (u32 k = 0; k < frames; ++k)
        ExecuteCoreFrame();
    FrameResult out{currentTime,
                    arm9Time,
                    arm7Time,
                    arm9Cpu,
                    arm7Cpu,
                    irq.iflags[ARMCPU_ARM7],
                    irq.iflags[ARMCPU_ARM9],
                    {},
                    {},
                    {},
                    {},
                    Runners_AheadCounts().steps - before.steps,
                    Runners_AheadCounts().mainSteps - before.mainSteps};
    out.wram7.assign(mmu.arm7Wram, mmu.arm7Wram + sizeof mmu.arm7Wram);
    out.mainRam.assign(mmu.mainRam + 0x100000, mmu.mainRam + 0x101000);
    out.mainRam9.assign(mmu.mainRam, mmu.mainRam + 0x1000);
    out.mainRam7.assign(mmu.mainRam + 0x380000, mmu.mainRam + 0x3A0000);
    coreSettings.jitEnabled = false;
    Jit_Reset(false, true);
    return out;
}

// An ARM9 that writes the word at `at` now and then (every 256 rounds of a count, bits 8-11 of
// the count), and an ARM7 that waits on one bit of it (mask: bit 9 as it reads it) to be set,
// counts, waits for it to clear, counts: loops that repeat themselves while they wait, which the
// steps ahead take many rounds at a time.
std::vector<u32> RareWriter(u32 at) {
    return {0xE59F4010, 0xE2800001, 0xE31000FF, 0x02001C0F, 0x05841000, 0xEAFFFFFA, at};
}
std::vector<u32> Waiter(u32 at, u32 mask) {
    const u32 tst = mask == 0x200 ? 0xE3110C02 : 0xE3110002;
    return {0xE59F4020, 0xE5941000, tst,        0x0AFFFFFC, 0xE2888001, 0xE5941000,
            tst,        0x1AFFFFFC, 0xE2899001, 0xEAFFFFF6, at};
}
std::vector<u32> WaiterThumb(u32 at, u32 mask) {
    return {mask == 0x200 ? 0xE3A05C02 : 0xE3A05002,
            0xE28F0001,
            0xE12FFF10,
            0x68214C04,
            0xD0FC4229,
            0x68213601,
            0xD1FC4229,
            0x46C0E7F7,
            at};
}

TEST(JitRunner, ArmSevenAheadOfCompiledArmNineGivesTheLockStepFrames) {
    EnsureSystem();
    // ARM9 programs in main RAM: one that touches nothing of the ARM7's, and ones that write
    // what the ARM7 reads or ask the runners for something: IPCSYNC, the IPC FIFO, CPSR writes
    // (each a reschedule), the divider (a reschedule and an event of its own), IPCSYNC interrupt
    // requests to the ARM7, the geometry FIFO filled (a stall of both), a wait for an interrupt.
    const std::vector<u32> plain = {0xE3A04402, 0xE2844601, 0xE2800001, 0xE0211180, 0xE5841000,
                                    0xE5942000, 0xE310000F, 0x02833001, 0xEAFFFFF8};
    const std::vector<u32> writeSync = {0xE3A05301, 0xE2855D06, 0xE2800001, 0xE200100F, 0xE1A01401,
                                        0xE5851000, 0xE2822003, 0xE0833002, 0xEAFFFFF8};
    const std::vector<u32> sendFifo = {0xE3A05301, 0xE2855D06, 0xE3A01902, 0xE3811008, 0xE5851004,
                                       0xE2800001, 0xE3100003, 0x05850008, 0xE2822003, 0xEAFFFFFA};
    const std::vector<u32> writeCpsr = {0xE2800001, 0xE10F1000, 0xE121F001,
                                        0xE0822000, 0xE2833001, 0xEAFFFFF9};
    const std::vector<u32> divide = {0xE3A05301, 0xE2855D0A, 0xE2800007, 0xE5850010, 0xE3A01003,
                                     0xE5851018, 0xE2822001, 0xE2822001, 0xE5953020, 0xEAFFFFF7};
    const std::vector<u32> syncIrq = {0xE3A05301, 0xE2855D06, 0xE2800001, 0xE310003F, 0x13A01000,
                                      0x03A01A02, 0xE5851000, 0xE2822001, 0xEAFFFFF8};
    const std::vector<u32> fillGxFifo = {0xE3A01301, 0xE2811B01, 0xE3A00015, 0xE1800400,
                                         0xE1800800, 0xE2822001, 0xE5810000, 0xEAFFFFFC};
    const std::vector<u32> countThenHalt = {0xE3A00000, 0xE2811001, 0xE3510040,
                                            0x1AFFFFFC, 0xEE070F90, ARM_B_SELF};
    // ARM7 programs in its work RAM: stores and loads there (register and immediate offsets, a
    // byte), the same in Thumb, IPCSYNC and IPCFIFOCNT polled, and an IPCSYNC interrupt handler
    // that counts in R8 over a loop of stores.
    const std::vector<u32> busy = {0xE3A0450E, 0xE2844A01, 0xE2800001, 0xE7840100, 0xE20000FF, 0xE5941000,
                                   0xE0822001, 0xE3100007, 0x02833001, 0xE5443004, 0xEAFFFFF6};
    const std::vector<u32> busyThumb = {0xE28F0001, 0xE12FFF10, 0x05242438, 0x60603001,
                                        0x18526861, 0xD30008C3, 0x81233305, 0x46C0E7F6};
    const std::vector<u32> poll = {0xE3A0450E, 0xE2844A01, 0xE3A05301, 0xE2855D06, 0xE5951000, 0xE5956004,
                                   0xE0822001, 0xE0833006, 0xE2800001, 0xE5840000, 0xEAFFFFF8};
    const std::vector<u32> irqCount = {0xE3A0450E, 0xE2844A01, 0xE3A05301, 0xE28F1034, 0xE3A0650E, 0xE2866CFF,
                                       0xE58610FC, 0xE3A01901, 0xE5851180, 0xE3A01801, 0xE5851210, 0xE3A01001,
                                       0xE5851208, 0xE321F01F, 0xE2800001, 0xE5840000, 0xE0822000, 0xEAFFFFFB,
                                       0xE3A00301, 0xE3A01801, 0xE5801214, 0xE2888001, 0xE12FFF1E};
    struct Case {
        const char* name;
        std::vector<u32> arm9, arm7;
    };
    const Case cases[] = {
        {"apart", plain, busy},
        {"apart, ARM7 in Thumb", plain, busyThumb},
        {"IPCSYNC written, polled", writeSync, poll},
        {"IPC FIFO sent, IPCFIFOCNT polled", sendFifo, poll},
        {"CPSR writes", writeCpsr, busy},
        {"divisions", divide, busyThumb},
        {"IPCSYNC interrupts", syncIrq, irqCount},
        {"geometry FIFO stall", fillGxFifo, busy},
        {"ARM9 waits", countThenHalt, busy},
        {"ARM7 waits on a main-RAM word the ARM9 writes now and then", RareWriter(0x02100000),
         Waiter(0x02100000, 0x200)},
        {"the same in Thumb", RareWriter(0x02100000), WaiterThumb(0x02100000, 0x200)},
        {"ARM7 waits on IPCSYNC", RareWriter(0x04000180), Waiter(0x04000180, 0x2)},
        {"the same in Thumb", RareWriter(0x04000180), WaiterThumb(0x04000180, 0x2)},
    };
    // The ARM9's code compiled after the usual warm-up, and never (a warm-up it does not reach):
    // beside the steps ahead it then steps as the interpreter, several steps at a time.
    const u32 warmUpVisits = jitWarmUpVisits;
    for (const Case& c : cases)
        for (bool advanced : {false, true})
            for (u32 size : {1u, 12u, 100u}) {
                ImageSpec spec{true, c.arm9, c.arm7};
                spec.arm7Ram = 0x03800000;
                const FrameResult want = RunFrames(spec, false, advanced, size, 2);
                for (bool cold : {false, true}) {
                    jitWarmUpVisits = cold ? 0x10000 : warmUpVisits;
                    const FrameResult got = RunFrames(spec, true, advanced, size, 2);
                    jitWarmUpVisits = warmUpVisits;
                    const std::string what = std::string(c.name) + (advanced ? ", advanced" : ", basic") +
                                             ", size " + std::to_string(size) + (cold ? ", cold" : "");
                    EXPECT_EQ(want.cpu7.instructionAddress >> 23, 0x07u)
                        << what << ": the ARM7 runs in its work RAM";
                    EXPECT_EQ(got.time, want.time) << what;
                    EXPECT_EQ(got.time9, want.time9) << what;
                    EXPECT_EQ(got.time7, want.time7) << what;
                    ExpectSameCpus(got, want, what);
                    EXPECT_EQ(got.cpu7.R13_irq, want.cpu7.R13_irq) << what;
                    EXPECT_EQ(got.iflags7, want.iflags7) << what;
                    EXPECT_EQ(got.iflags9, want.iflags9) << what;
                    EXPECT_TRUE(got.wram7 == want.wram7) << what << ": the ARM7's work RAM";
                    EXPECT_TRUE(got.mainRam == want.mainRam) << what << ": main RAM";
                }
            }
    coreSettings.advancedTiming = true;
    coreSettings.jitBlockSize = 12;
}

// The same with the ARM7 in main RAM (0x02380000), where it steps ahead only while the ARM9 and
// the DMA keep off the 256-byte chunks its steps read and write: both processors' words in one
// place, each writing what the other reads (single words and block transfers), a chunk of code
// shared with data, a DMA copy into what the ARM7 reads, the same words through mirrors, the
// ARM7 rewriting an instruction the ARM9 runs, more chunks than a window marks, and the byte,
// halfword, conditional and Thumb transfers the runners take from their class.
TEST(JitRunner, ArmSevenAheadInMainRamGivesTheLockStepFrames) {
    EnsureSystem();
    // ARM9: the benchmark's loop (its data at 0x02100000); a counter stored at an address (r4 from
    // the pool); loads of a word and four words at an address, summed.
    const std::vector<u32> a9Bench = {0xE3A04621, 0xE3A03020, 0xE0800001, 0xE0222180, 0xE0811312,
                                      0xE5840000, 0xE5945000, 0xE2533001, 0x03A03020, 0xEAFFFFF7};
    const auto a9Write = [](u32 at) {
        return std::vector<u32>{0xE59F400C, 0xE2800001, 0xE5840000, 0xE0822000, 0xEAFFFFFB, at};
    };
    const auto a9Read = [](u32 at) {
        return std::vector<u32>{0xE59F4014, 0xE5941000, 0xE0822001, 0xE89401E0,
                                0xE0833008, 0xE02992E3, 0xEAFFFFF9, at};
    };
    // A counter stored at 0x02100000 and copied to 0x02381200 by an immediate DMA each round.
    const std::vector<u32> a9Dma = {0xE3A04621, 0xE59F5024, 0xE59F6024, 0xE59F7024, 0xE2800001,
                                    0xE5840000, 0xE5854000, 0xE5856004, 0xE5857008, 0xE2822001,
                                    0xE0822000, 0xEAFFFFF7, 0x040000D4, 0x02381200, 0x84000004};
    // A call of a routine at 0x02000200 (mov r8, #1; bx lr) whose first word the ARM7 rewrites.
    std::vector<u32> a9Calls = {0xE2800001, 0xEB00007D, 0xE0822008, 0xE02333E2, 0xEAFFFFFA};
    a9Calls.resize(0x80, ARM_NOP);
    a9Calls.push_back(0xE3A08001);
    a9Calls.push_back(0xE12FFF1E);
    // ARM7: the benchmark's loop (its data at 0x02381000); loads of a word at an address mixed into
    // a word stored at 0x02381000; four words and one stored at an address; in Thumb, loads of
    // 0x02100000 and a push and pop on a stack at 0x02381800; the routine's word rewritten.
    const std::vector<u32> a7Bench = {0xE59F401C, 0xE0800001, 0xE0222180, 0xE0811312, 0xE5840000,
                                      0xE5945000, 0xE2533001, 0x03A03020, 0xEAFFFFF7, 0x02381000};
    const auto a7Read = [](u32 at) {
        return std::vector<u32>{0xE59F4014, 0xE59F6014, 0xE5941000, 0xE0822001, 0xE02331E2,
                                0xE5863000, 0xEAFFFFFA, at,         0x02381000};
    };
    const auto a7Write = [](u32 at) {
        return std::vector<u32>{0xE59F4014, 0xE2800001, 0xE0801100, 0xE884000F,
                                0xE5841000, 0xE0222001, 0xEAFFFFF9, at};
    };
    const std::vector<u32> a7Thumb = {0xE59FD014, 0xE28F0001, 0xE12FFF10, 0x68214C04, 0xB4061852,
                                      0x195BBC28, 0x0000E7F9, 0x02381800, 0x02100000};
    // Stores over 128 chunks at 0x02390000 and loads over 128 at 0x02398000, one each a round (more
    // than a window marks); bytes,
    // a halfword and conditional transfers at 0x02100000; in Thumb, SP-relative and immediate
    // offsets (a stack at 0x02381800, words at 0x02100000) and a store skipped by a branch.
    const std::vector<u32> a7Chunks = {0xE59F4028, 0xE2847902, 0xE3A05000, 0xE2800001, 0xE0846005,
                                       0xE5860000, 0xE0876005, 0xE5961004, 0xE0822001, 0xE2855C01,
                                       0xE2055C7F, 0xEAFFFFF6, 0x02390000};
    const std::vector<u32> a7Bytes = {0xE3A04621, 0xE5D41001, 0xE2800001, 0xE3100003, 0x05C40102,
                                      0x15942000, 0xE0833002, 0xE1C41FB4, 0xE0233381, 0xEAFFFFF6};
    const std::vector<u32> a7ThumbOffsets = {0xE59FD020, 0xE3A07621, 0xE28F0001, 0xE12FFF10,
                                             0x90013001, 0x18529902, 0x893B7178, 0x088318D2,
                                             0x9203D200, 0x46C0E7F4, 0x02381800};
    // Main-RAM loads and a store between a timer read (outside what steps ahead may read), a wait
    // through the BIOS every sixteenth round and a switch to system mode and back.
    const std::vector<u32> a7Mixed = {0xE3A04621, 0xE3A05301, 0xE5941000, 0xE0822001, 0xE5953100, 0xE0866003,
                                      0xE3120010, 0x03A00008, 0x0F030000, 0xE10F7000, 0xE387801F, 0xE121F008,
                                      0xE2899001, 0xE121F007, 0xE5842100, 0xEAFFFFF1};
    const std::vector<u32> a7Patches = {0xE59F4020, 0xE59F5020, 0xE59F6020, 0xE5845000, 0xE2800001,
                                        0xE2800001, 0xE5846000, 0xE2811003, 0xE0811000, 0xEAFFFFF8,
                                        0x02000200, 0xE3A08001, 0xE3A08002};
    struct Case {
        const char* name;
        std::vector<u32> arm9, arm7;
        u64 ahead; // the fewest steps ahead over main RAM the twenty-four runs take together
    };
    const Case cases[] = {
        {"apart", a9Bench, a7Bench, 100000},
        {"ARM9 writes a word the ARM7 reads", a9Write(0x02100000), a7Read(0x02100000), 1000},
        {"ARM7 writes words the ARM9 reads", a9Read(0x02100100), a7Write(0x02100100), 1000},
        {"ARM9 writes in the ARM7's code chunk", a9Write(0x023800F0), a7Read(0x023800F0), 1000},
        {"ARM7 writes in the ARM9's code chunk", a9Read(0x020000F0), a7Write(0x020000F0), 1000},
        {"DMA copies into what the ARM7 reads", a9Dma, a7Read(0x02381200), 1000},
        {"ARM9 writes through a mirror", a9Write(0x02500000), a7Read(0x12100000), 1000},
        {"ARM7 writes through a mirror", a9Read(0x12100100), a7Write(0x02500100), 1000},
        {"ARM7 in Thumb", a9Write(0x02100000), a7Thumb, 1000},
        {"ARM7 rewrites an ARM9 instruction", a9Calls, a7Patches, 1000},
        {"ARM7 stores over many chunks, ARM9 reads one", a9Read(0x02394000), a7Chunks, 1000},
        {"ARM7 loads over many chunks, ARM9 writes one", a9Write(0x0239C004), a7Chunks, 1000},
        {"ARM7 byte, halfword and conditional transfers", a9Write(0x02100000), a7Bytes, 1000},
        {"ARM7 bytes read by the ARM9", a9Read(0x02100100), a7Bytes, 1000},
        {"ARM7 in Thumb, SP and immediate offsets", a9Write(0x02100008), a7ThumbOffsets, 1000},
        {"ARM9 writes the ARM7's Thumb stack", a9Write(0x02381808), a7ThumbOffsets, 1000},
        {"ARM7 reads a timer, waits and switches modes", a9Write(0x02100000), a7Mixed, 1000},
        {"the same, ARM9 reads its store", a9Read(0x02100100), a7Mixed, 1000},
        {"ARM7 waits on a word the ARM9 writes now and then", RareWriter(0x02100000),
         Waiter(0x02100000, 0x200), 1000},
        {"the same in Thumb", RareWriter(0x02100000), WaiterThumb(0x02100000, 0x200), 1000},
    };
    const u32 warmUpVisits = jitWarmUpVisits;
    for (const Case& c : cases) {
        u64 ahead = 0;
        // Blocks compiled at once, or after the usual visits (the ARM9 interpreted meanwhile).
        for (u32 warmUp : {0u, 64u})
            for (bool advanced : {false, true})
                for (u32 size : {1u, 12u, 100u}) {
                    jitWarmUpVisits = warmUp;
                    const ImageSpec spec{true, c.arm9, c.arm7};
                    const FrameResult want = RunFrames(spec, false, advanced, size, 2);
                    const FrameResult got = RunFrames(spec, true, advanced, size, 2);
                    const std::string what = std::string(c.name) + (advanced ? ", advanced" : ", basic") +
                                             ", size " + std::to_string(size) + ", warm-up " +
                                             std::to_string(warmUp);
                    EXPECT_EQ(want.cpu7.instructionAddress >> 20, 0x023u)
                        << what << ": the ARM7 runs in main RAM";
                    ahead += got.aheadMainSteps;
                    EXPECT_EQ(got.time, want.time) << what;
                    EXPECT_EQ(got.time9, want.time9) << what;
                    EXPECT_EQ(got.time7, want.time7) << what;
                    ExpectSameCpus(got, want, what);
                    EXPECT_EQ(got.iflags7, want.iflags7) << what;
                    EXPECT_EQ(got.iflags9, want.iflags9) << what;
                    EXPECT_TRUE(got.mainRam == want.mainRam) << what << ": main RAM at 0x02100000";
                    EXPECT_TRUE(got.mainRam9 == want.mainRam9) << what << ": main RAM at 0x02000000";
                    EXPECT_TRUE(got.mainRam7 == want.mainRam7) << what << ": main RAM from 0x02380000";
                }
        EXPECT_GE(ahead, c.ahead) << c.name << ": steps ahead over main RAM";
    }
    jitWarmUpVisits = warmUpVisits;
    coreSettings.advancedTiming = true;
    coreSettings.jitBlockSize = 12;
}

// The ARM7 steps ahead to give the ARM9 room for its compiled blocks: beside an ARM9 whose code
// is never compiled (a warm-up it never reaches) a pass ahead is tried again only after many
// passes, beside compiled code in every pass; both give the interpreter's frames.
TEST(JitRunner, ArmSevenGoesAheadWhereTheArmNineRunsCompiledCode) {
    EnsureSystem();
    // The benchmark's loops, the ARM9's data at 0x02100000, the ARM7's at 0x02381000.
    const std::vector<u32> arm9 = {0xE3A04621, 0xE3A03020, 0xE0800001, 0xE0222180, 0xE0811312,
                                   0xE5840000, 0xE5945000, 0xE2533001, 0x03A03020, 0xEAFFFFF7};
    const std::vector<u32> arm7 = {0xE59F401C, 0xE0800001, 0xE0222180, 0xE0811312, 0xE5840000,
                                   0xE5945000, 0xE2533001, 0x03A03020, 0xEAFFFFF7, 0x02381000};
    const u32 warmUpVisits = jitWarmUpVisits;
    u64 ahead[2] = {};
    for (u32 cold : {0u, 1u})
        for (bool advanced : {false, true}) {
            jitWarmUpVisits = cold ? 0x10000 : 0; // past what a count reaches, or at once
            const ImageSpec spec{true, arm9, arm7};
            const FrameResult want = RunFrames(spec, false, advanced, 12, 4);
            const FrameResult got = RunFrames(spec, true, advanced, 12, 4);
            const std::string what =
                std::string(cold ? "cold" : "compiled") + (advanced ? ", advanced" : ", basic");
            ahead[cold] += got.aheadSteps;
            EXPECT_EQ(got.time, want.time) << what;
            EXPECT_EQ(got.time9, want.time9) << what;
            EXPECT_EQ(got.time7, want.time7) << what;
            ExpectSameCpus(got, want, what);
            EXPECT_TRUE(got.mainRam == want.mainRam) << what << ": main RAM at 0x02100000";
            EXPECT_TRUE(got.mainRam7 == want.mainRam7) << what << ": main RAM from 0x02380000";
        }
    EXPECT_GT(ahead[0], 100000u) << "steps ahead beside compiled code";
    EXPECT_LT(ahead[1] * 16, ahead[0]) << "steps ahead beside code never compiled";
    jitWarmUpVisits = warmUpVisits;
    coreSettings.advancedTiming = true;
    coreSettings.jitBlockSize = 12;
}

// The ARM7's interrupt handlers beside a halted ARM9, as a console program runs them: two timers
// interrupt an ARM7 that waits (through the BIOS or HALTCNT) or counts, so the passes it runs
// alone in are of every length, many under the recompiler's 64-cycle compile room. The
// handler divides in two loops (its straight code entered once a run, its loops every round),
// then ends plainly, rewrites a later instruction of its own body each run, or goes on in Thumb.
// With the recompiler from the first entry and with the usual warm-up, against the interpreter:
// the frames, then a savestate taken halfway and loaded again.
TEST(JitRunner, ArmSevenInterruptHandlersBesideAHaltedArmNineGiveTheInterpretersFrames) {
    EnsureSystem();
    // Timers 0 and 1 every 20,000 and 1,999 cycles, their interrupts on; then the wait (two
    // words, halt) and a count down from 768 that timer 1's interrupts cut where a pass ends.
    // The handler acknowledges the timers' flags, divides a growing count by a growing divisor
    // and stores the quotient, timer 1's count and the count down's register mixed, at
    // 0x03804000 + (R11 & 0xFF) * 4.
    const auto program = [](std::vector<u32> halt, std::vector<u32> tail) {
        std::vector<u32> code = {
            0xE3A04301, 0xE28F1050, 0xE3A0650E, 0xE2866CFF, 0xE58610FC, // IRQ vector = handler
            0xE59F1038, 0xE5841100, 0xE59F1034, 0xE5841104,             // TM0CNT, TM1CNT
            0xE3A01018, 0xE5841210, 0xE3A01001, 0xE5841208, 0xE321F01F, // IE, IME, IRQs on
        };
        code.insert(code.end(), halt.begin(), halt.end());
        code.insert(code.end(), {0xE3A05C03, 0xE2555001, 0x1AFFFFFD, 0xE2800001, 0xEAFFFFF8, // count down
                                 0x00C0B1E0, 0x00C0F831});
        code.insert(code.end(), {
                                    0xE3A0C301, 0xE59C1214, 0xE58C1214, // IF acknowledged
                                    0xE2899A12, 0xE28AA007, 0xE1A00009, 0xE1A0100A, 0xE3A03001, 0xE3510000,
                                    0xA1A01081, 0xA1A03083, 0xAAFFFFFB, // divisor up
                                    0xE3A0C000, 0xE3530000, 0x0A000005, 0xE1510000, 0x90610000, 0x908CC003,
                                    0xE1A010A1, 0xE1A030A3, 0xEAFFFFF7,             // subtracted
                                    0xE3A00301, 0xE2800C01, 0xE1D000B4, 0xE02CC800, // TM1 count
                                    0xE02CC405, 0xE3A0250E, 0xE2822901, 0xE20B10FF, 0xE782C101, 0xE28BB001,
                                });
        code.insert(code.end(), tail.begin(), tail.end());
        return code;
    };
    const std::vector<u32> biosHalt = {0xEF060000, ARM_NOP};   // swi 0x06
    const std::vector<u32> haltCnt = {0xE3A01080, 0xE5C41301}; // HALTCNT = 0x80
    const std::vector<u32> plainEnd = {0xE12FFF1E};            // bx lr
    const std::vector<u32> patchEnd = {
        0xE59F1018, 0xE31B0001, 0x12811001, // the word at "patched": add r8, #1 or #2 by R11
        0xE58F1004, ARM_NOP,    ARM_NOP,    // stored two instructions ahead of it
        0xE2888001, 0xE12FFF1E, 0xE2888001, // patched: add r8, r8, #1; bx lr
    };
    const std::vector<u32> thumbEnd = {
        0xE28F1001, 0xE12FFF11,             // to Thumb
        0x183F2028, 0x405700FA, 0xD1FA3801, // 40 rounds of adds, lsls, eors
        0x46C04770,                         // bx lr
    };
    // The division's loop, compiled once it has run.
    constexpr u32 LOOP = 0x03800000 + 0x24 * 4;
    struct Case {
        const char* name;
        std::vector<u32> arm7;
    };
    const Case cases[] = {
        {"BIOS Halt, plain end", program(biosHalt, plainEnd)},
        {"HALTCNT, plain end", program(haltCnt, plainEnd)},
        {"BIOS Halt, the handler patches its body", program(biosHalt, patchEnd)},
        {"HALTCNT, the handler goes on in Thumb", program(haltCnt, thumbEnd)},
    };
    struct Run {
        FrameResult frames;
        bool compiled; // a block at the loop when the frames ended
    };
    const auto run = [&](const std::vector<u32>& arm7, bool jit, bool advanced, u32 frames, bool reload) {
        coreSettings.advancedTiming = advanced;
        coreSettings.jitEnabled = jit;
        ImageSpec spec{true, ARM9_HALT, arm7};
        spec.arm7Ram = 0x03800000;
        EXPECT_EQ(LoadImage("jitirq.nds", spec), 1);
        executeEnabled.store(1);
        for (u32 k = 0; k < frames / 2; ++k)
            ExecuteCoreFrame();
        std::vector<u8> state;
        EMUFILE_MEMORY out(&state);
        EXPECT_TRUE(Savestate_SaveStream(out, 0));
        for (u32 k = frames / 2; k < frames; ++k)
            ExecuteCoreFrame();
        if (reload) {
            std::string error;
            EMUFILE_MEMORY in(state.data(), (s32)state.size());
            EXPECT_TRUE(Savestate_LoadStream(in, error)) << error;
            for (u32 k = frames / 2; k < frames; ++k)
                ExecuteCoreFrame();
        }
        void** slot = Jit_SlotOf<ARMCPU_ARM7>(LOOP);
        Run r{};
        r.frames.time = currentTime;
        r.frames.time7 = arm7Time;
        r.frames.cpu9 = arm9Cpu;
        r.frames.cpu7 = arm7Cpu;
        r.frames.iflags7 = irq.iflags[ARMCPU_ARM7];
        r.compiled = jit && slot != nullptr && *slot != nullptr;
        r.frames.wram7.assign(mmu.arm7Wram, mmu.arm7Wram + sizeof mmu.arm7Wram);
        coreSettings.jitEnabled = false;
        Jit_Reset(false, true);
        return r;
    };
    const u32 warmUpVisits = jitWarmUpVisits;
    for (const Case& c : cases)
        for (u32 warmUp : {0u, 64u})
            for (bool advanced : {false, true}) {
                jitWarmUpVisits = warmUp;
                const Run want = run(c.arm7, false, advanced, 4, false);
                for (bool reload : {false, true}) {
                    const Run got = run(c.arm7, true, advanced, 4, reload);
                    const std::string what = std::string(c.name) + (advanced ? ", advanced" : ", basic") +
                                             ", warm-up " + std::to_string(warmUp) +
                                             (reload ? ", savestate loaded" : "");
                    EXPECT_TRUE(got.compiled) << what << ": the division's loop is compiled";
                    EXPECT_NE(want.frames.cpu9.haltFlags & 1, 0u) << what << ": the ARM9 waits";
                    EXPECT_GT(want.frames.cpu7.R[11], 200u) << what << ": the handler runs";
                    EXPECT_EQ(got.frames.time, want.frames.time) << what;
                    EXPECT_EQ(got.frames.time7, want.frames.time7) << what;
                    ExpectSameCpus(got.frames, want.frames, what);
                    EXPECT_EQ(got.frames.cpu7.R13_irq, want.frames.cpu7.R13_irq) << what;
                    EXPECT_EQ(got.frames.cpu7.haltFlags, want.frames.cpu7.haltFlags) << what;
                    EXPECT_EQ(got.frames.iflags7, want.frames.iflags7) << what;
                    EXPECT_TRUE(got.frames.wram7 == want.frames.wram7) << what << ": the ARM7's work RAM";
                }
            }
    jitWarmUpVisits = warmUpVisits;
    coreSettings.advancedTiming = true;
}

} // namespace
