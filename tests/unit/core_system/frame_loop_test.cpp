// Frame loop, runners and counters, with both processors halted unless a test says otherwise.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/irq.h"
#include "core/memhooks.h"
#include "core/memtiming.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "cpu/armcpu.h"
#include "cpu/cpu_control.h"
#include "recompiler/jit.h"
#include "savestate/savestate.h"
#include "system_fixture.h"
#include "utils/emufile.h"

using namespace systest;

namespace {

constexpr u64 FRAME = 1120380;
constexpr u64 LINE = 4260;

// 250 rounds of straight code over three cache lines that store over their next instruction
// (adds r5 of 1 and 2 in turn: 375 when the stored word runs), with PUSH/POP, high-register MOV
// and ADD (one reading PC) and, in ARM, conditional steps and an instruction-cache flush every
// eighth round.
const std::vector<u32> THUMB_STORES = {
    0xE28F0001, 0xE12FFF10, 0x4A102400, 0x4E114B10, 0x34012703, 0x406100A1, 0x46801908, 0x46F94441,
    0x407B4449, 0x35028013, 0xB4036034, 0x6810BC03, 0x1B0908C1, 0x43214001, 0x43814361, 0x416141E1,
    0x42214181, 0x2CFA4248, 0xE7FED1E3, 0x02000026, 0x00003502, 0x02100000,
};
const std::vector<u32> ARM_STORES = {
    0xE3A0D622, 0xE3A04000, 0xE28F2018, 0xE59F305C, 0xE2844001, 0xE1B01F04, 0x02866001, 0x12877001,
    0xE2233003, 0xE5823000, 0xE2855002, 0xE3140007, 0x0E070F15, 0xE92D00F0, 0xE8BD00F0, 0xE59F0004,
    0xE28F1008, 0xE0080494, 0xE08A9498, 0xE1D200B0, 0xE54D4004, 0xE1811000, 0xE1C11004, 0xE2711000,
    0xE0A11004, 0xE35400FA, 0xBAFFFFE8, 0xEAFFFFFE, 0xE2855002,
};
// 200 rounds that write PC by data processing: a jump into a run of adds (add pc, pc, r0, lsl #2;
// r5 = 2450), a return by mov pc, lr (r7 = 0 + ... + 199) and, every odd round, movs pc, lr from
// IRQ mode into Thumb code (r8 = 100), which branches back; mov r1, pc and sub r1, r1, pc read PC
// (r9 = -4 per round). Each mode change ends a pass.
const std::vector<u32> ARM_PC_WRITES = {
    0xE3A04000, 0xE3A05000, 0xE3A07000, 0xE3A08000, 0xE3A09000, 0xE2040003, 0xE08FF100,
    0xE1A00000, 0xE2855001, 0xE2855002, 0xE2855004, 0xE2855008, 0xE1A0100F, 0xE041100F,
    0xE0899001, 0xEB00000A, 0xE3140001, 0x0A000004, 0xE321F0D2, 0xE3A000FF, 0xE16FF000,
    0xE28FE018, 0xE1B0F00E, 0xE2844001, 0xE35400C8, 0xBAFFFFEA, 0xEAFFFFFE, 0xE0877004,
    0xE1A0F00E, 0x30014640, 0x48014680, 0x46C04700, 0x0200005C,
};
// 200 rounds of Thumb conditional branches taken and not taken: forward within a line and to the
// next instruction, a loop back over 4 bytes (r7 = 600), several conditions (r1 = 302), one as the
// last halfword of a cache line (r5 = 300 + 400) and a BL whose first half ends a line (r6 = 200).
const std::vector<u32> THUMB_BRANCHES = {
    0xE28F0001, 0xE12FFF10, 0x46812001, 0x46822002, 0x24002100, 0x26002500, 0x34012700, 0xD0562C00,
    0xD3010862, 0xE000444D, 0x07A24455, 0x2303D0FF, 0x3B013701, 0x2C64D1FC, 0x3101DD00, 0xD400D647,
    0x46C03102, 0x46C046C0, 0x46C046C0, 0x46C046C0, 0x46C046C0, 0x46C046C0, 0x46C046C0, 0x46C046C0,
    0x46C046C0, 0x46C046C0, 0x46C046C0, 0x46C046C0, 0x46C046C0, 0x46C046C0, 0x46C046C0, 0xD2000862,
    0x46C03504, 0x46C046C0, 0x46C046C0, 0x46C046C0, 0x46C046C0, 0x46C046C0, 0x46C046C0, 0x46C046C0,
    0x46C046C0, 0x46C046C0, 0x46C046C0, 0x46C046C0, 0x46C046C0, 0x46C046C0, 0x46C046C0, 0xF00046C0,
    0x2CC8F803, 0xE7A8DA02, 0x47703601, 0x25FFE7FE, 0x46C0E7FD,
};
// Copies to the instruction TCM a counting loop (r5 = 1 + ... + 100) whose branch back ends a
// 32-byte block and lands inside it, and calls it.
const std::vector<u32> TCM_BLOCK_LOOP = {
    0xE28F0020, 0xE3A01401, 0xE3A0200A, 0xE4903004, 0xE4813004, 0xE2522001, 0x1AFFFFFB,
    0xE3A01401, 0xE12FFF31, 0xEAFFFFFE, 0xE3A04000, 0xE3A05000, 0xE1A00000, 0xE1A00000,
    0xE2844001, 0xE0855004, 0xE3540064, 0xBAFFFFFB, 0xE12FFF1E, 0xE1A00000,
};
// Copies a counting ARM loop (r5 = 1 + ... + 100) and a Thumb one (r6 = 100) to the instruction
// TCM and runs them there.
const std::vector<u32> TCM_LOOPS = {
    0xE28F001C, 0xE3A01401, 0xE3A0200A, 0xE4903004, 0xE4813004, 0xE2522001, 0x1AFFFFFB,
    0xE3A01401, 0xE12FFF11, 0xE3A04000, 0xE2844001, 0xE0855004, 0xE3540064, 0xBAFFFFFB,
    0xE28F0001, 0xE12FFF10, 0x00773601, 0xD1FB2E64, 0x46C0E7FE,
};

class FrameLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureSystem();
        ASSERT_EQ(LoadImage("frame.nds", spec), 1);
        executeEnabled.store(1);
    }
    static void HaltBoth() {
        arm9Cpu.haltFlags = 1;
        arm7Cpu.haltFlags = 1;
    }
    ImageSpec spec;
};

TEST_F(FrameLoopTest, HaltedFramesEndAtTheStartOfLine262) {
    HaltBoth();
    for (u64 n = 1; n <= 3; n++) {
        ExecuteCoreFrame();
        EXPECT_EQ(currentTime, n * FRAME - LINE) << "after frame " << n;
        EXPECT_EQ(lineState.vcount, 262u);
        // A halted processor ends every pass exactly at the console's time.
        EXPECT_EQ(arm9Time, currentTime);
        EXPECT_EQ(arm7Time, currentTime);
        EXPECT_EQ(frameCount, n);
        EXPECT_EQ(lagFrameCount, n);
        EXPECT_EQ(lagStreak, n);
    }
}

TEST_F(FrameLoopTest, StoppedFrameContinuesWhereItStopped) {
    HaltBoth();
    ClearExecuteEnabled();
    ExecuteCoreFrame();
    EXPECT_EQ(currentTime, 0u) << "a stopped frame must not advance time";
    EXPECT_EQ(scheduler.frameFinished, 0);
    executeEnabled.store(1);
    ExecuteCoreFrame();
    EXPECT_EQ(currentTime, FRAME - LINE);
}

TEST_F(FrameLoopTest, SleepingConsoleRunsNothingAndWakesOnArm7Interrupt) {
    HaltBoth();
    consoleSleeping = 1;
    ExecuteCoreFrame();
    EXPECT_EQ(currentTime, 0u);
    EXPECT_EQ(frameCount, 1u);
    EXPECT_EQ(lagFrameCount, 1u);
    EXPECT_EQ(consoleSleeping, 1u);

    irq.ie[ARMCPU_ARM7] = 1u << 22;
    irq.iflags[ARMCPU_ARM7] = 1u << 22;
    ExecuteCoreFrame();
    EXPECT_EQ(consoleSleeping, 0u);
    EXPECT_EQ(currentTime, 0u) << "the waking frame still runs no emulation";
    EXPECT_EQ(lagFrameCount, 2u) << "the waking frame is a lag frame";
}

TEST_F(FrameLoopTest, RunnerReturnsAtOnceWhenBothReachedTheTarget) {
    HaltBoth();
    const RunnerOffsets r = RunCpus_Interp(0, 100, 200, 300);
    EXPECT_EQ(r.arm9, 200);
    EXPECT_EQ(r.arm7, 300);
}

TEST_F(FrameLoopTest, HaltedProcessorsSkipToTheTargetAndCountIdleTime) {
    HaltBoth();
    idleCycles[0] = idleCycles[1] = 0;
    rescheduleRequested.store(0);
    const RunnerOffsets r = RunCpus_Interp(0, 4000, -100, 0);
    EXPECT_EQ(r.arm9, 4000);
    EXPECT_EQ(r.arm7, 4000);
    EXPECT_EQ(idleCycles[ARMCPU_ARM9], 4100u);
    EXPECT_EQ(idleCycles[ARMCPU_ARM7], 4000u);
    EXPECT_EQ(currentTime, 4000u);
}

// Passes with both processors halted, each behind, at or past the target, against passes with a
// read watch (which take the lock-step loop): offsets, time, idle cycles, the branch notes the
// pass's check clears and the check it leaves asked for.
TEST_F(FrameLoopTest, HaltedPassesGiveTheSteppedResult) {
    struct Out {
        RunnerOffsets r;
        u64 time;
        u32 idle9, idle7, notes, check;
    };
    const auto run = [](s32 target, s32 a9, s32 a7, bool stepped) {
        HaltBoth();
        rescheduleRequested.store(0);
        runnerCheckRequested.store(0);
        arm9Cpu.selfBranchTaken = arm7Cpu.selfBranchTaken = 1;
        currentTime = 77;
        if (stepped) ReadWatchList = {0x0FFFFFF0};
        const u32 idle9 = idleCycles[ARMCPU_ARM9], idle7 = idleCycles[ARMCPU_ARM7];
        Out o;
        o.r = RunCpus_Interp(1000, target, a9, a7);
        ReadWatchList.clear();
        o.time = currentTime;
        o.idle9 = idleCycles[ARMCPU_ARM9] - idle9;
        o.idle7 = idleCycles[ARMCPU_ARM7] - idle7;
        o.notes = arm9Cpu.selfBranchTaken | arm7Cpu.selfBranchTaken << 1;
        o.check = runnerCheckRequested.load();
        return o;
    };
    for (const s32 target : {1, 2000, 4000})
        for (const s32 a9 : {-100, 0, 37, 1999, 2000, 4100})
            for (const s32 a7 : {0, 36, 37, 2000, 4001}) {
                const Out want = run(target, a9, a7, true), got = run(target, a9, a7, false);
                const std::string what = "target " + std::to_string(target) + ", ARM9 at " +
                                         std::to_string(a9) + ", ARM7 at " + std::to_string(a7);
                EXPECT_EQ(got.r.arm9, want.r.arm9) << what;
                EXPECT_EQ(got.r.arm7, want.r.arm7) << what;
                EXPECT_EQ(got.r.arm9, std::max(a9, target)) << what;
                EXPECT_EQ(got.r.arm7, std::max(a7, target)) << what;
                EXPECT_EQ(got.time, want.time) << what;
                EXPECT_EQ(got.idle9, want.idle9) << what;
                EXPECT_EQ(got.idle7, want.idle7) << what;
                EXPECT_EQ(got.notes, want.notes) << what;
                EXPECT_EQ(got.check, want.check) << what;
            }
    arm9Cpu.selfBranchTaken = arm7Cpu.selfBranchTaken = 0;
}

// Guest code for either processor: sets DISPSTAT, IE (IME off, IF cleared), timer 0 and DMA3
// from the words after it, then halts; each wake logs VCOUNT, DISPSTAT, timer 0's count and IF
// (16 bytes, a ring of 256 at the log's address), acknowledges IF, counts in r11 and halts again.
std::vector<u32> HaltAndLog(u32 dispstat, u32 ie, u32 timer, u32 log, u32 dmaSource = 0, u32 dmaDest = 0,
                            u32 dmaControl = 0) {
    std::vector<u32> code = {
        0xE3A00301, 0xE28F905C, 0xE899047E, 0xE1C010B4, 0xE2808C02, 0xE3A07000, 0xE5887008,
        0xE5882010, 0xE3E07000, 0xE5887014, 0xE5803100, 0xE28070D4, 0xE8870070, 0xE2809C01,
        0xE3A0B000, 0xEF060000, 0xE1D010B6, 0xE1D020B4, 0xE1D930B0, 0xE5984014, 0xE5884014,
        0xE20BC0FF, 0xE08AC20C, 0xE88C001E, 0xE28BB001, 0xEAFFFFF4,
    };
    code.insert(code.end(), {dispstat, ie, timer, dmaSource, dmaDest, dmaControl, log});
    return code;
}

// Frames in which both processors are halted between wakes, against the same frames with a read
// watch (the runners' checked passes, one by one), in both engines: each wake at the same time,
// the same passes, idle time and state; and the values the line sequencer gives in the logs.
TEST_F(FrameLoopTest, HaltedStretchesWakeWhereTheRunnersPassesDo) {
    constexpr u32 LOG9 = 0x100000, LOG7 = 0x200000, SRC = 0x300000, DST = 0x310000, FRAMES = 3;
    constexpr u32 NEVER = 0, DS_VBLANK_IRQ = 0x08, DS_HBLANK_IRQ = 0x10, DS_VCOUNT_IRQ = 0x20;
    // Timer 0 at the bus clock with its interrupt, overflowing every 3000 ticks.
    constexpr u32 TIMER = 0x00C00000 | (0x10000 - 3000);
    // HBlank start, repeat, 32-bit units, one unit a line.
    constexpr u32 HBLANK_DMA = 0x96000001;
    const u32 log9 = 0x02000000 + LOG9, log7 = 0x02000000 + LOG7;
    struct Case {
        const char* name;
        std::vector<u32> arm9, arm7;
        u32 wakes9, wakes7; // 0: not checked
        u32 line9, line7;   // the VCOUNT of every wake, ~0u: not checked
        u16 stat9, stat7;   // DISPSTAT bits every wake reads
    };
    const Case cases[] = {
        {"ARM9 woken by the VCOUNT match at line 100", HaltAndLog(DS_VCOUNT_IRQ | 100 << 8, 1u << 2, 0, log9),
         HaltAndLog(0, NEVER, 0, log7), FRAMES, 0, 100, ~0u, 0x4, 0},
        {"ARM7 woken by each HBlank", HaltAndLog(0, NEVER, 0, log9),
         HaltAndLog(DS_HBLANK_IRQ, 1u << 1, 0, log7), 0, 0, ~0u, ~0u, 0, 0x2},
        {"both woken by the VBlank", HaltAndLog(DS_VBLANK_IRQ, 1u << 0, 0, log9),
         HaltAndLog(DS_VBLANK_IRQ, 1u << 0, 0, log7), FRAMES, FRAMES, 192, 192, 0x1, 0x1},
        {"ARM9 woken by timer 0", HaltAndLog(0, 1u << 3, TIMER, log9), HaltAndLog(0, NEVER, 0, log7), 0, 0,
         ~0u, ~0u, 0, 0},
        {"an HBlank DMA beside both halted",
         HaltAndLog(0, NEVER, 0, log9, 0x02000000 + SRC, 0x02000000 + DST, HBLANK_DMA),
         HaltAndLog(0, NEVER, 0, log7), 0, 0, ~0u, ~0u, 0, 0},
        {"ARM9 by each HBlank, ARM7 by the VCOUNT match at line 260",
         HaltAndLog(DS_HBLANK_IRQ, 1u << 1, 0, log9),
         HaltAndLog(DS_VCOUNT_IRQ | 0x80 | 4 << 8, 1u << 2, 0, log7), 0, FRAMES, ~0u, 260, 0x2, 0x4},
    };
    struct Out {
        std::vector<u8> ram;
        u32 r9[16], r7[16], cpsr9, cpsr7, halt9, halt7, if9, if7, idle9, idle7, passes, vcount;
        u64 time, time9, time7;
    };
    const auto run = [](const Case& c, bool jit, bool stepped) {
        ImageSpec s;
        s.arm9Code = c.arm9;
        s.arm7Code = c.arm7;
        coreSettings.jitEnabled = jit;
        EXPECT_EQ(LoadImage("halted.nds", s), 1);
        for (u32 i = 0; i < 4096; i++)
            WriteLE32(mmu.mainRam, SRC + 4 * i, 0x5EED0000u + i * 0x9E37u);
        executeEnabled.store(1);
        if (stepped) ReadWatchList = {0x0FFFFFF0};
        u32 passes = 0;
        for (u32 f = 0; f < FRAMES; f++) {
            ExecuteCoreFrame();
            passes += framePassCount;
        }
        ReadWatchList.clear();
        Out o;
        o.ram.assign(mmu.mainRam + LOG9, mmu.mainRam + LOG9 + 0x1000);
        o.ram.insert(o.ram.end(), mmu.mainRam + LOG7, mmu.mainRam + LOG7 + 0x1000);
        o.ram.insert(o.ram.end(), mmu.mainRam + DST, mmu.mainRam + DST + 0x1000);
        std::copy(arm9Cpu.R, arm9Cpu.R + 16, o.r9);
        std::copy(arm7Cpu.R, arm7Cpu.R + 16, o.r7);
        o.cpsr9 = arm9Cpu.CPSR;
        o.cpsr7 = arm7Cpu.CPSR;
        o.halt9 = arm9Cpu.haltFlags;
        o.halt7 = arm7Cpu.haltFlags;
        o.if9 = irq.iflags[ARMCPU_ARM9];
        o.if7 = irq.iflags[ARMCPU_ARM7];
        o.idle9 = idleCycles[ARMCPU_ARM9];
        o.idle7 = idleCycles[ARMCPU_ARM7];
        o.passes = passes;
        o.vcount = lineState.vcount;
        o.time = currentTime;
        o.time9 = arm9Time;
        o.time7 = arm7Time;
        coreSettings.jitEnabled = false;
        Jit_Reset(false, true);
        return o;
    };
    // Every wake in the ring (the newest 256) reads the expected line and DISPSTAT bits.
    const auto checkLog = [](const Out& o, u32 at, u32 wakes, u32 line, u16 stat, const std::string& what) {
        for (u32 k = 0; k < std::min(wakes, 256u); k++) {
            const u32 vcount = ReadLE32(o.ram.data(), at + 16 * k),
                      dispstat = ReadLE32(o.ram.data(), at + 16 * k + 4);
            if (line != ~0u) {
                EXPECT_EQ(vcount, line) << what << ", wake " << k;
            }
            EXPECT_EQ(dispstat & stat, stat) << what << ", wake " << k;
        }
    };
    for (const Case& c : cases)
        for (const bool jit : {false, true}) {
            const std::string what = std::string(c.name) + (jit ? ", recompiler" : ", interpreter");
            const Out want = run(c, jit, true), got = run(c, jit, false);
            EXPECT_EQ(got.ram, want.ram) << what;
            EXPECT_TRUE(std::equal(got.r9, got.r9 + 16, want.r9)) << what;
            EXPECT_TRUE(std::equal(got.r7, got.r7 + 16, want.r7)) << what;
            EXPECT_EQ(got.cpsr9, want.cpsr9) << what;
            EXPECT_EQ(got.cpsr7, want.cpsr7) << what;
            EXPECT_EQ(got.halt9, want.halt9) << what;
            EXPECT_EQ(got.halt7, want.halt7) << what;
            EXPECT_EQ(got.if9, want.if9) << what;
            EXPECT_EQ(got.if7, want.if7) << what;
            EXPECT_EQ(got.idle9, want.idle9) << what;
            EXPECT_EQ(got.idle7, want.idle7) << what;
            EXPECT_EQ(got.passes, want.passes) << what;
            EXPECT_EQ(got.vcount, want.vcount) << what;
            EXPECT_EQ(got.time, want.time) << what;
            EXPECT_EQ(got.time9, want.time9) << what;
            EXPECT_EQ(got.time7, want.time7) << what;
            // r11 counts the wakes.
            const u32 wakes9 = got.r9[11], wakes7 = got.r7[11];
            if (c.wakes9) {
                EXPECT_EQ(wakes9, c.wakes9) << what;
            }
            if (c.wakes7) {
                EXPECT_EQ(wakes7, c.wakes7) << what;
            }
            checkLog(got, 0, wakes9, c.line9, c.stat9, what + ", ARM9");
            checkLog(got, 0x1000, wakes7, c.line7, c.stat7, what + ", ARM7");
        }
    // Each wake by a line's interrupt comes once a line; the DMA copies a word at each visible
    // line's HBlank and no more.
    const Out hblank = run(cases[1], false, false);
    EXPECT_EQ(hblank.r7[11], FRAMES * 263 - 1) << "the first frame starts at line 0, the others at line 262";
    const Out dma = run(cases[4], false, false);
    for (u32 i = 0; i < 1024; i++)
        EXPECT_EQ(ReadLE32(dma.ram.data(), 0x2000 + 4 * i), i < FRAMES * 192 ? 0x5EED0000u + i * 0x9E37u : 0u)
            << "DMA destination word " << i;
}

TEST_F(FrameLoopTest, BothProcessorsStepInOneIterationOnATie) {
    // stepOnce stops emulation after a step; on a tie the ARM7 still steps in the same pass.
    struct Case {
        s32 arm7Offset;
        bool arm7Steps;
    };
    for (const Case c : {Case{0, true}, Case{2, false}}) {
        ASSERT_EQ(LoadImage("tie.nds",
                            ImageSpec{true, {ARM_NOP, ARM_NOP, ARM_B_SELF}, {ARM_NOP, ARM_NOP, ARM_B_SELF}}),
                  1);
        executeEnabled.store(1);
        rescheduleRequested.store(0);
        const u32 pc9 = arm9Cpu.instructionAddress, pc7 = arm7Cpu.instructionAddress;
        arm9Cpu.stepOnce = arm7Cpu.stepOnce = 1;
        RunCpus_Interp(0, 4000, 0, c.arm7Offset);
        EXPECT_EQ(arm9Cpu.instructionAddress, pc9 + 4);
        EXPECT_EQ(arm7Cpu.instructionAddress, c.arm7Steps ? pc7 + 4 : pc7) << "ARM7 offset " << c.arm7Offset;
        EXPECT_EQ(executeEnabled.load(), 0);
        arm9Cpu.stepOnce = arm7Cpu.stepOnce = 0;
    }
}

// A halt entered in the middle of a pass takes effect at once: the instruction after it never runs
// in that pass, and the processor's time skips to the target as idle time.
TEST_F(FrameLoopTest, HaltInsideAPassStopsTheProcessorAtOnce) {
    constexpr u32 MOV_R0_0 = 0xE3A00000, MOV_R0_1 = 0xE3A00001;
    const std::vector<u32> wfi = {MOV_R0_0, 0xEE070F90 /* mcr p15,0,r0,c7,c0,4 */, MOV_R0_1, ARM_B_SELF};
    const std::vector<u32> swiHalt = {MOV_R0_0, 0xEF060000 /* swi 0x06 */, MOV_R0_1, ARM_B_SELF};
    const std::vector<u32> haltCnt = {MOV_R0_0,   0xE3A01301, 0xE2811C03, 0xE3A02080,
                                      0xE5C12001, MOV_R0_1,   ARM_B_SELF}; // HALTCNT = 0x80
    const std::vector<u32> spin = {MOV_R0_0, ARM_B_SELF};
    struct Case {
        const char* name;
        std::vector<u32> arm9, arm7;
        bool bothRun;
        bool wholePass = true; // false: the halt also asks for a reschedule, which ends the pass
    };
    const Case cases[] = {
        {"ARM9 wait for interrupt, ARM9 alone", wfi, spin, false},
        {"ARM9 wait for interrupt", wfi, spin, true},
        {"ARM9 BIOS Halt", swiHalt, spin, true},
        {"ARM7 BIOS Halt", spin, swiHalt, true},
        {"ARM7 HALTCNT", spin, haltCnt, true, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(LoadImage("halt.nds", ImageSpec{true, c.arm9, c.arm7}), 1) << c.name;
        executeEnabled.store(1);
        rescheduleRequested.store(0);
        const RunnerOffsets r =
            c.bothRun ? RunCpus_Interp(0, 40000, 0, 0) : RunArm9Only_Interp(0, 40000, 0, 40000);
        EXPECT_EQ(arm9Cpu.R[0], 0u) << c.name;
        if (c.bothRun) {
            EXPECT_EQ(arm7Cpu.R[0], 0u) << c.name;
        }
        if (c.wholePass) {
            EXPECT_EQ(r.arm9, 40000) << c.name;
            EXPECT_EQ(r.arm7, 40000) << c.name;
        }
        EXPECT_NE((arm9Cpu.haltFlags | arm7Cpu.haltFlags) & 1, 0u) << c.name;
    }
}

// Instruction fetches are reads of the access path: a read watch on code stops the run when the
// watched instruction is fetched, whichever processor fetches it.
TEST_F(FrameLoopTest, ReadWatchOnCodeStopsTheRun) {
    for (const u32 watched : {0x02000008u, 0x02380008u}) {
        ASSERT_EQ(LoadImage("watch.nds", ImageSpec{true,
                                                   {ARM_NOP, ARM_NOP, ARM_NOP, ARM_B_SELF},
                                                   {ARM_NOP, ARM_NOP, ARM_NOP, ARM_B_SELF}}),
                  1);
        executeEnabled.store(1);
        ReadWatchList = {watched};
        ExecuteCoreFrame();
        ReadWatchList.clear();
        EXPECT_EQ(executeEnabled.load(), 0) << std::hex << watched;
        EXPECT_LT(currentTime, FRAME - LINE) << std::hex << watched;
        const ArmCpu& cpu = watched < 0x02380000 ? arm9Cpu : arm7Cpu;
        EXPECT_EQ(cpu.instructionAddress, watched) << std::hex << watched;
    }
}

// A processor spinning on a branch to itself, and the ARM9 polling memory in a short loop, are
// not stepped one instruction at a time in a pass without hooks, and the ARM9 alone runs each
// instruction set in its own loop; the result must be exactly that of stepping, which a pass
// with a read watch on an unused address still does. Programs: the
// ARM9 counts, spins or polls, the ARM7 spins or counts; one ARM9 program writes over the ARM7's
// branch after a while, which ends the spin; one ARM7 program ends the ARM9's polling.
TEST_F(FrameLoopTest, SpinningAndPollingLoopsGiveTheSteppedResult) {
    constexpr u32 COUNT_LOOP[] = {0xE2800001 /* add r0,r0,#1 */, 0xEAFFFFFD /* b .-4 */};
    const std::vector<u32> count(std::begin(COUNT_LOOP), std::end(COUNT_LOOP));
    const std::vector<u32> thumbSpin = {0xE28F0001 /* add r0,pc,#1 */, 0xE12FFF10 /* bx r0 */, 0xE7FEE7FE};
    const std::vector<u32> overwrite = {
        0xE3A0178E, // mov r1, #0x02380000 (the ARM7's code)
        0xE3A02C01, // mov r2, #0x100
        0xE2522001, // subs r2, r2, #1
        0x1AFFFFFD, // bne .-8
        0xE59F3004, // ldr r3, [pc, #4]
        0xE5813000, // str r3, [r1]
        ARM_B_SELF,
        0xE3A05007, // the word stored: mov r5, #7
    };
    const std::vector<u32> pollKeys = {
        0xE3A01301, // mov r1, #0x04000000
        0xE2811E13, // add r1, r1, #0x130
        0xE1D100B0, // ldrh r0, [r1]
        0xE3500902, // cmp r0, #0x8000 (never equal)
        0x1AFFFFFC, // bne .-8
    };
    const std::vector<u32> thumbPoll = {
        0xE28F0001, // add r0, pc, #1
        0xE12FFF10, // bx r0
        0x68084901, // ldr r1, [pc, #4]; ldr r0, [r1]
        0xD0FC2800, // cmp r0, #0; beq .-4
        0x02100000, // the flag's address
    };
    const std::vector<u32> pollFlag = {
        0xE3A01621, // mov r1, #0x02100000
        0xE5910000, // ldr r0, [r1]
        0xE3500000, // cmp r0, #0
        0x0AFFFFFC, // beq .-8
        0xE3A05009, // mov r5, #9
        ARM_B_SELF,
    };
    const std::vector<u32> halt7 = {0xE3A01301, 0xE2811C03, 0xE3A02080, 0xE5C12001,
                                    ARM_B_SELF}; // HALTCNT = 0x80
    const std::vector<u32> setFlag = {
        0xE3A01621, // mov r1, #0x02100000
        0xE3A02C01, // mov r2, #0x100
        0xE2522001, // subs r2, r2, #1
        0x1AFFFFFD, // bne .-8
        0xE5811000, // str r1, [r1]
        ARM_B_SELF,
    };
    const std::vector<u32> interwork = {
        0xE28F2009, // add r2, pc, #9 (the Thumb code, T bit set)
        0xE2800001, // add r0, r0, #1
        0xE12FFF32, // blx r2
        0xEAFFFFFC, // b .-12
        0x47703101, // adds r1, #1; bx lr
    };
    struct Case {
        const char* name;
        std::vector<u32> arm9, arm7;
        bool bothRun;
    };
    const Case cases[] = {
        {"ARM9 alone runs Thumb code storing over itself", THUMB_STORES, {ARM_B_SELF}, false},
        {"ARM9 alone runs loops copied to the instruction TCM", TCM_LOOPS, {ARM_B_SELF}, false},
        {"ARM9 alone runs a loop in one block of the instruction TCM", TCM_BLOCK_LOOP, {ARM_B_SELF}, false},
        {"ARM9 alone runs Thumb branches", THUMB_BRANCHES, {ARM_B_SELF}, false},
        {"ARM9 alone runs ARM code storing over itself", ARM_STORES, {ARM_B_SELF}, false},
        {"ARM9 alone runs ARM code writing PC by data processing", ARM_PC_WRITES, {ARM_B_SELF}, false},
        {"ARM9 spins alone", {ARM_NOP, ARM_B_SELF}, {ARM_B_SELF}, false},
        {"ARM9 alone calls Thumb code and returns", interwork, {ARM_B_SELF}, false},
        {"ARM9 spins in Thumb alone", thumbSpin, {ARM_B_SELF}, false},
        {"ARM7 spins, ARM9 counts", count, {ARM_NOP, ARM_B_SELF}, true},
        {"ARM9 spins, ARM7 counts", {ARM_B_SELF}, count, true},
        {"ARM7 spins in Thumb", count, thumbSpin, true},
        {"both spin", {ARM_B_SELF}, {ARM_B_SELF}, true},
        {"ARM9 writes over the ARM7's spin", overwrite, {ARM_B_SELF, ARM_B_SELF}, true},
        {"ARM9 polls KEYINPUT alone", pollKeys, {ARM_B_SELF}, false},
        {"ARM9 polls KEYINPUT, ARM7 spins", pollKeys, {ARM_B_SELF}, true},
        {"ARM9 polls RAM in Thumb alone", thumbPoll, {ARM_B_SELF}, false},
        {"ARM9 polls RAM in Thumb, ARM7 halted", thumbPoll, halt7, true},
        {"ARM9 polls RAM the counting ARM7 writes", pollFlag, setFlag, true},
    };
    struct Result {
        RunnerOffsets r;
        u64 time;
        ArmCpu cpu9, cpu7;
    };
    for (const bool advanced : {false, true}) {
        for (const Case& c : cases) {
            Result got[2];
            for (int stepped = 0; stepped < 2; ++stepped) {
                // Set before the load, which builds the timing state for the mode.
                coreSettings.advancedTiming = advanced;
                ASSERT_EQ(LoadImage("spin.nds", ImageSpec{true, c.arm9, c.arm7}), 1) << c.name;
                executeEnabled.store(1);
                rescheduleRequested.store(0);
                if (stepped) ReadWatchList = {0x0FFFFFF0};
                got[stepped].r =
                    c.bothRun ? RunCpus_Interp(0, 300000, 0, 0) : RunArm9Only_Interp(0, 300000, 0, 300000);
                // A mode change ends the ARM9's pass, as in a frame; the next pass goes on from there.
                for (int pass = 0; !c.bothRun && rescheduleRequested.load() && pass < 1000; ++pass) {
                    rescheduleRequested.store(0);
                    got[stepped].r = RunArm9Only_Interp(0, 300000, got[stepped].r.arm9, 300000);
                }
                ReadWatchList.clear();
                got[stepped].time = currentTime;
                got[stepped].cpu9 = arm9Cpu;
                got[stepped].cpu7 = arm7Cpu;
            }
            const std::string what = std::string(c.name) + (advanced ? ", advanced timing" : "");
            EXPECT_EQ(got[0].r.arm9, got[1].r.arm9) << what;
            EXPECT_EQ(got[0].r.arm7, got[1].r.arm7) << what;
            EXPECT_EQ(got[0].time, got[1].time) << what;
            for (int k = 0; k < 16; ++k) {
                EXPECT_EQ(got[0].cpu9.R[k], got[1].cpu9.R[k]) << what << " ARM9 R" << k;
                EXPECT_EQ(got[0].cpu7.R[k], got[1].cpu7.R[k]) << what << " ARM7 R" << k;
            }
            EXPECT_EQ(got[0].cpu9.instruction, got[1].cpu9.instruction) << what;
            EXPECT_EQ(got[0].cpu7.instruction, got[1].cpu7.instruction) << what;
            EXPECT_EQ(got[0].cpu9.CPSR, got[1].cpu9.CPSR) << what;
            EXPECT_EQ(got[0].cpu7.CPSR, got[1].cpu7.CPSR) << what;
            if (c.arm9 == overwrite) {
                EXPECT_EQ(got[0].cpu7.R[5], 7u) << "the overwritten branch ran as the stored instruction";
            }
            if (c.arm9 == THUMB_STORES || c.arm9 == ARM_STORES) {
                EXPECT_EQ(got[0].cpu9.R[4], 250u) << what << ": all rounds ran";
                EXPECT_EQ(got[0].cpu9.R[5], 375u) << what << ": the stored words ran";
            }
            if (c.arm9 == ARM_PC_WRITES) {
                EXPECT_EQ(got[0].cpu9.R[4], 200u) << what << ": all rounds ran";
                EXPECT_EQ(got[0].cpu9.R[5], 2450u) << what;
                EXPECT_EQ(got[0].cpu9.R[7], 19900u) << what;
                EXPECT_EQ(got[0].cpu9.R[8], 100u) << what;
                EXPECT_EQ(got[0].cpu9.R[9], (u32)-800) << what;
            }
            if (c.arm9 == THUMB_BRANCHES) {
                EXPECT_EQ(got[0].cpu9.R[4], 200u) << what << ": all rounds ran";
                EXPECT_EQ(got[0].cpu9.R[5], 700u) << what;
                EXPECT_EQ(got[0].cpu9.R[1], 302u) << what;
                EXPECT_EQ(got[0].cpu9.R[6], 200u) << what;
                EXPECT_EQ(got[0].cpu9.R[7], 600u) << what;
            }
            if (c.arm9 == TCM_BLOCK_LOOP) {
                EXPECT_EQ(got[0].cpu9.R[4], 100u) << what;
                EXPECT_EQ(got[0].cpu9.R[5], 5050u) << what;
            }
            if (c.arm9 == TCM_LOOPS) {
                EXPECT_EQ(got[0].cpu9.R[5], 5050u) << what;
                EXPECT_EQ(got[0].cpu9.R[6], 100u) << what;
            }
            if (c.arm9 == pollFlag) {
                EXPECT_EQ(got[0].cpu9.R[5], 9u) << "the ARM9 saw the ARM7's write";
            }
        }
    }
    coreSettings.advancedTiming = true;
}

// Passes of the ARM9 alone that end every few cycles, inside the straight runs and between them,
// end where the stepped passes end, with the same registers, pipeline fields and time.
TEST_F(FrameLoopTest, FastPassesEndWhereSteppedOnesEnd) {
    const std::vector<u32>* programs[] = {&THUMB_STORES,  &ARM_STORES,     &TCM_LOOPS,
                                          &ARM_PC_WRITES, &THUMB_BRANCHES, &TCM_BLOCK_LOOP};
    for (const bool advanced : {false, true}) {
        for (int p = 0; p < 6; ++p) {
            for (s32 target = 1; target < 2000; target += 41) {
                ArmCpu cpu[2];
                RunnerOffsets r[2];
                u64 time[2];
                u32 lastFetch[2];
                for (int stepped = 0; stepped < 2; ++stepped) {
                    coreSettings.advancedTiming = advanced;
                    ASSERT_EQ(LoadImage("run.nds", ImageSpec{true, *programs[p], {ARM_B_SELF}}), 1);
                    executeEnabled.store(1);
                    rescheduleRequested.store(0);
                    if (stepped) ReadWatchList = {0x0FFFFFF0};
                    // Two passes: the second starts where the first left the code.
                    r[stepped] = RunArm9Only_Interp(0, target, 0, target);
                    r[stepped] = RunArm9Only_Interp(0, 2 * target, r[stepped].arm9, 2 * target);
                    ReadWatchList.clear();
                    cpu[stepped] = arm9Cpu;
                    time[stepped] = currentTime;
                    lastFetch[stepped] = memTiming.lastFetchAddress9;
                }
                const std::string what = "program " + std::to_string(p) + ", target " +
                                         std::to_string(target) + (advanced ? ", advanced timing" : "");
                ASSERT_EQ(r[0].arm9, r[1].arm9) << what;
                ASSERT_EQ(time[0], time[1]) << what;
                for (int k = 0; k < 16; ++k)
                    ASSERT_EQ(cpu[0].R[k], cpu[1].R[k]) << what << " R" << k;
                ASSERT_EQ(cpu[0].CPSR, cpu[1].CPSR) << what;
                ASSERT_EQ(cpu[0].instructionAddress, cpu[1].instructionAddress) << what;
                ASSERT_EQ(cpu[0].nextFetchAddress, cpu[1].nextFetchAddress) << what;
                ASSERT_EQ(cpu[0].instruction, cpu[1].instruction) << what;
                ASSERT_EQ(lastFetch[0], lastFetch[1]) << what;
            }
        }
    }
    coreSettings.advancedTiming = true;
}

// The debug-message branch (mov r12, r12; b over; .hword 0x6464, 0; text) prints its text with the
// registers filled in, in a fast pass as in a stepped one, of the ARM9 alone or both processors; a
// branch over the marker without the mov before it prints nothing.
TEST_F(FrameLoopTest, DebugMessageBranchPrintsInFastAndSteppedPasses) {
    const std::vector<u32> program = {
        0xE3A01000,                                     // mov r1, #0
        0xE281002A,                                     // add r0, r1, #0x2A
        0xE1A0C00C,                                     // mov r12, r12
        0xEA000003,                                     // b over the message
        0x00006464, 0x253D3072, 0x3B253072, 0x00000000, // "r0=%r0%;"
        0xEA000002,                                     // b over a marker without the mov
        0x00006464, 0x6576656E, 0x00000072,             // "never"
        0xE2811001,                                     // add r1, r1, #1
        0xE3510003,                                     // cmp r1, #3
        0xBAFFFFF1,                                     // blt to the add
        ARM_B_SELF,
    };
    for (const bool both : {false, true})
        for (const bool advanced : {false, true})
            for (int stepped = 0; stepped < 2; ++stepped) {
                coreSettings.advancedTiming = advanced;
                ASSERT_EQ(LoadImage("msg.nds", ImageSpec{true, program, {ARM_B_SELF}}), 1);
                executeEnabled.store(1);
                rescheduleRequested.store(0);
                if (stepped) ReadWatchList = {0x0FFFFFF0};
                testing::internal::CaptureStdout();
                both ? RunCpus_Interp(0, 20000, 0, 0) : RunArm9Only_Interp(0, 20000, 0, 20000);
                const std::string out = testing::internal::GetCapturedStdout();
                ReadWatchList.clear();
                EXPECT_EQ(out, "r0=0000002A;r0=0000002B;r0=0000002C;")
                    << (stepped ? "stepped" : "fast") << (both ? ", both processors" : "")
                    << (advanced ? ", advanced timing" : "");
            }
    coreSettings.advancedTiming = true;
}

TEST_F(FrameLoopTest, BreakpointStopsBeforeTheInstructionAndNotifies) {
    ASSERT_EQ(LoadImage("bp.nds", ImageSpec{true, {ARM_NOP, ARM_NOP, ARM_B_SELF}, {ARM_B_SELF}}), 1);
    executeEnabled.store(1);
    std::vector<u32> bps = {0x02000004};
    arm9Cpu.breakpoints = &bps;
    ExecuteCoreFrame();
    arm9Cpu.breakpoints = nullptr;
    EXPECT_EQ(arm9Cpu.instructionAddress, 0x02000004u);
    EXPECT_EQ(executeEnabled.load(), 0);
    EXPECT_LT(currentTime, FRAME - LINE);
}

TEST_F(FrameLoopTest, LagFramesDependOnArm9KeyinputReads) {
    // add r1,r1,#0x130 after mov r1,#0x04000000; loop: ldrh r0,[r1]; b loop
    const std::vector<u32> readKeys = {0xE3A01301, 0xE2811E13, 0xE1D100B0, 0xEAFFFFFD};
    struct Case {
        const char* name;
        std::vector<u32> arm9, arm7;
        bool lag;
    };
    const Case cases[] = {
        {"ARM9 reads KEYINPUT", readKeys, {ARM_B_SELF}, false},
        {"only the ARM7 reads KEYINPUT", {ARM_B_SELF}, readKeys, true},
        {"nobody reads KEYINPUT", {ARM_B_SELF}, {ARM_B_SELF}, true},
    };
    for (const Case& c : cases) {
        ImageSpec s;
        s.arm9Code = c.arm9;
        s.arm7Code = c.arm7;
        ASSERT_EQ(LoadImage("lag.nds", s), 1);
        executeEnabled.store(1);
        ExecuteCoreFrame();
        ExecuteCoreFrame();
        EXPECT_EQ(frameCount, 2u) << c.name;
        EXPECT_EQ(lagFrameCount, c.lag ? 2u : 0u) << c.name;
        EXPECT_EQ(lagStreak, c.lag ? 2u : 0u) << c.name;
    }
}

TEST_F(FrameLoopTest, PendingEnabledInterruptWakesHaltedCpuEvenWithImeOff) {
    HaltBoth();
    arm9Cpu.CPSR &= ~CPSR_I;
    const u32 mode = arm9Cpu.CPSR & CPSR_MODE_MASK;
    irq.ie[ARMCPU_ARM9] = 1;
    irq.iflags[ARMCPU_ARM9] = 1;
    irq.ime[ARMCPU_ARM9] = 0;
    CheckPendingIrqs();
    EXPECT_EQ(arm9Cpu.haltFlags & 3, 0u);
    EXPECT_EQ(arm9Cpu.CPSR & CPSR_MODE_MASK, mode) << "IME off: no exception";
    irq.ime[ARMCPU_ARM9] = 1;
    CheckPendingIrqs();
    EXPECT_EQ(arm9Cpu.CPSR & CPSR_MODE_MASK, (u32)MODE_IRQ);
    EXPECT_EQ(arm7Cpu.haltFlags & 1, 1u) << "the ARM7 has nothing pending";
}

// A guest that calls the copy and checksum services in a loop gets through no more work per
// emulated frame than the console could: at least a cycle or two per unit, so host work per
// frame stays bounded (an image whose header runs as such a loop once hung the runner).
TEST_F(FrameLoopTest, BiosCopyLoopsDoBoundedWorkPerFrame) {
    struct Case {
        const char* name;
        u32 service;
        u32 unitsPerCall; // of r2 = 0x1000
    };
    const Case cases[] = {{"CpuSet", 0x0B, 0x1000}, {"CpuFastSet", 0x0C, 0x1000}, {"GetCRC16", 0x0E, 0x800}};
    for (const Case& c : cases) {
        for (const int cpu : {ARMCPU_ARM9, ARMCPU_ARM7}) {
            // mov r4,#0; loop: mov r0,#0x02000000; add r1,r0,#0x100000; mov r2,#0x1000; swi; add r4,#1; b
            // loop
            const std::vector<u32> loop = {
                0xE3A04000, 0xE3A00402, 0xE2801601, 0xE3A02A01, 0xEF000000 | (c.service << 16),
                0xE2844001, 0xEAFFFFF9};
            ImageSpec s;
            (cpu == ARMCPU_ARM9 ? s.arm9Code : s.arm7Code) = loop;
            ASSERT_EQ(LoadImage("bios_loop.nds", s), 1);
            executeEnabled.store(1);
            constexpr u32 FRAMES = 2;
            for (u32 f = 0; f < FRAMES; f++)
                ExecuteCoreFrame();
            const u64 calls = (cpu == ARMCPU_ARM9 ? arm9Cpu : arm7Cpu).R[4];
            const u64 cyclesPerFrame = cpu == ARMCPU_ARM9 ? FRAME : FRAME / 2;
            EXPECT_GT(calls, 0u) << c.name << " on ARM" << (cpu == ARMCPU_ARM9 ? 9 : 7);
            EXPECT_LE(calls * c.unitsPerCall, FRAMES * cyclesPerFrame / 2)
                << c.name << " on ARM" << (cpu == ARMCPU_ARM9 ? 9 : 7);
        }
    }
}

// WaitByLoop with the largest count on either processor: the wait saturates at about 2^30 of
// its cycles (a thousand frames and more) and the processor waits it out, its clock ahead of the
// system clock, never wrapping back to a short wait.
TEST_F(FrameLoopTest, LongestBiosWaitLastsManyFrames) {
    // mvn r0, #0; swi 0x03; mov r1, #1; b .
    const std::vector<u32> wait = {0xE3E00000, 0xEF030000, 0xE3A01001, ARM_B_SELF};
    for (const int cpu : {ARMCPU_ARM9, ARMCPU_ARM7}) {
        ImageSpec s;
        (cpu == ARMCPU_ARM9 ? s.arm9Code : s.arm7Code) = wait;
        ASSERT_EQ(LoadImage("bios_wait.nds", s), 1);
        executeEnabled.store(1);
        for (int f = 0; f < 3; f++)
            ExecuteCoreFrame();
        const ArmCpu& c = cpu == ARMCPU_ARM9 ? arm9Cpu : arm7Cpu;
        const u64 clock = cpu == ARMCPU_ARM9 ? arm9Time : arm7Time;
        EXPECT_EQ(c.R[1], 0u) << "ARM" << (cpu == ARMCPU_ARM9 ? 9 : 7) << " still waits";
        EXPECT_GT(clock, currentTime + 500 * FRAME) << "ARM" << (cpu == ARMCPU_ARM9 ? 9 : 7);
    }
}

// A BIOS service of a megabyte runs across frames: the processor steps nothing else and takes no
// interrupt meanwhile, and a state saved while it is under way resumes it to the same end.
TEST_F(FrameLoopTest, LongBiosServicesRunAcrossFramesAndResumeFromAState) {
    // r0 = 0x02200000, r1 = 0x02300000; swi 0x14 (RLUnCompWram); mov r5, #1; b .
    spec.arm9Code = {0xE3A00402, 0xE2800602, 0xE3A01402, 0xE2811603, 0xEF140000, 0xE3A05001, ARM_B_SELF};
    ASSERT_EQ(LoadImage("bios_long.nds", spec), 1);
    executeEnabled.store(1);
    arm7Cpu.haltFlags = 1;
    // 1 MiB of runs of 130 bytes each: two cycles a byte, about two frames.
    constexpr u32 SRC = 0x200000, DST = 0x300000, LENGTH = 0x100000;
    WriteLE32(mmu.mainRam, SRC, 0x30 | (LENGTH << 8));
    for (u32 t = 0; t * 130 < LENGTH; t++) {
        mmu.mainRam[SRC + 4 + 2 * t] = 0xFF;
        mmu.mainRam[SRC + 5 + 2 * t] = (u8)(1 + t % 255);
    }
    const auto outputCorrect = [&] {
        for (u32 i = 0; i < LENGTH; i++)
            if (mmu.mainRam[DST + i] != (u8)(1 + (i / 130) % 255)) return false;
        return true;
    };
    ExecuteCoreFrame();
    ASSERT_NE(arm9Cpu.biosProgress.kind, 0u) << "under way after a frame";
    EXPECT_EQ(arm9Cpu.R[5], 0u) << "nothing after the SWI ran";
    EXPECT_EQ(mmu.mainRam[DST], 1);
    EXPECT_EQ(mmu.mainRam[DST + LENGTH - 1], 0) << "the end is not written yet";

    // An enabled, pending interrupt waits for the service's end.
    irq.ie[ARMCPU_ARM9] = irq.iflags[ARMCPU_ARM9] = irq.ime[ARMCPU_ARM9] = 1;
    arm9Cpu.CPSR &= ~CPSR_I;
    CheckPendingIrqs();
    EXPECT_NE(arm9Cpu.CPSR & CPSR_MODE_MASK, (u32)MODE_IRQ);
    irq.ie[ARMCPU_ARM9] = irq.iflags[ARMCPU_ARM9] = irq.ime[ARMCPU_ARM9] = 0;

    std::vector<u8> state;
    {
        EMUFILE_MEMORY ms(&state);
        ASSERT_TRUE(Savestate_SaveStream(ms, 0));
    }
    const auto runToEnd = [&] {
        u32 frames = 0;
        while (arm9Cpu.R[5] == 0 && frames < 10) {
            ExecuteCoreFrame();
            frames++;
        }
        return frames;
    };
    const u32 frames = runToEnd();
    ASSERT_EQ(arm9Cpu.R[5], 1u);
    EXPECT_EQ(arm9Cpu.biosProgress.kind, 0u);
    EXPECT_TRUE(outputCorrect());
    const u64 doneAt = arm9Time;

    std::memset(mmu.mainRam + DST, 0, LENGTH);
    std::string error;
    EMUFILE_MEMORY in(state.data(), (s32)state.size());
    ASSERT_TRUE(Savestate_LoadStream(in, error)) << error;
    ASSERT_NE(arm9Cpu.biosProgress.kind, 0u) << "the state holds the service under way";
    EXPECT_EQ(runToEnd(), frames);
    EXPECT_TRUE(outputCorrect()) << "resumed from the state";
    EXPECT_EQ(arm9Time, doneAt);

    // A record no service could have left is refused: an unknown service, a block index past the
    // flag byte's eight (the fourth word of the run-length service's state).
    const auto fieldData = [&](const char* tag) {
        const auto at = std::search(state.begin(), state.end(), tag, tag + 4);
        EXPECT_NE(at, state.end()) << tag;
        return (size_t)(at - state.begin()) + 12;
    };
    const struct {
        const char* name;
        size_t at;
        u32 value;
    } damaged[] = {{"unknown service", fieldData("9BSK"), 99}, {"block index 9", fieldData("9BSW") + 12, 9}};
    for (const auto& d : damaged) {
        std::vector<u8> bad = state;
        WriteLE32(bad.data(), (u32)d.at, d.value);
        EMUFILE_MEMORY b(bad.data(), (s32)bad.size());
        EXPECT_FALSE(Savestate_LoadStream(b, error)) << d.name;
        EXPECT_NE(error.find("ARM9 processor"), std::string::npos) << d.name << ": " << error;
    }
}

TEST(CpuLoad, AverageOfSixteenSamples) {
    struct Case {
        u32 sample;
        u32 percent;
    };
    for (const Case c : {Case{1120380, 99}, Case{560190, 49}, Case{0, 0}}) {
        for (u32& s : cpuLoadRing[0])
            s = c.sample;
        for (u32& s : cpuLoadRing[1])
            s = c.sample;
        u32 a9 = 1234, a7 = 1234;
        CpuLoadAverage(a9, a7);
        EXPECT_EQ(a9, c.percent) << c.sample;
        EXPECT_EQ(a7, c.percent) << c.sample;
    }
}

} // namespace
