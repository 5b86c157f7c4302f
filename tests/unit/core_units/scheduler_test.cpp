/*
 * Drives the scanline clock, the event queue and the units that queue work on it, and checks the
 * exact cycle at which things happen. Tests set up registers or call a unit directly, then move
 * the shared currentTime forward and let scheduler.ExecuteDueEvents() run what has become due.
 * RunFrame() goes to the end of a frame, RunUntil() from the fixture to a given cycle. Scheduler,
 * clock, timers and I/O memory are global, so a test that loops over cases calls SetUp() again
 * where a case needs time to start from zero.
 */
#include "core/dma.h"
#include "core/io_registers.h"
#include "core/irq.h"
#include "core/settings.h"
#include "core/timers.h"
#include "units_fixture.h"
#include "utils/emufile.h"

namespace {
class SchedulerTest : public UnitsTest {
  protected:
    // Advances event by event until the frame ends, as the frame loop does with halted
    // processors; returns the time of the frame end.
    static u64 RunFrame() {
        // The flag is cleared first, since one left from the previous frame would end the loop at
        // once.
        scheduler.frameFinished = 0;
        scheduler.ExecuteDueEvents();
        while (!scheduler.frameFinished) {
            const u64 next = scheduler.NextEventTime();
            // The clock moves by at most 4000 cycles and stops at the next due time, so no event
            // runs late and the returned time is exactly that of the event that ended the frame.
            currentTime = std::min<u64>(currentTime + 4000, next);
            scheduler.ExecuteDueEvents();
        }
        return currentTime;
    }
    // Reads the register as a program would see it, not lineState, so the copy into each
    // processor's I/O memory is tested too.
    static u16 Vcount(int cpu) { return ReadLE16(UnitIo(cpu), REG_VCOUNT); }
};

TEST_F(SchedulerTest, FirstEventStartsLineZeroAtTimeZero) {
    EXPECT_EQ(scheduler.NextEventTime(), 0u);
    scheduler.ExecuteDueEvents();
    EXPECT_EQ(Vcount(ARMCPU_ARM9), 0);
    EXPECT_EQ(Vcount(ARMCPU_ARM7), 0);
    // The second display engine's register block holds its own copy of the line number.
    EXPECT_EQ(ReadLE16(mmu.arm9Io, IO_ENGINE_B + REG_VCOUNT), 0);
    EXPECT_EQ(scheduler.NextEventTime(), 3204u) << "no line interrupt raised: the HBlank is next";
}

// Between a line's start and its HBlank an event is due only where it has work: interrupts the
// line's start raised move to IF 12 cycles in, and line 192's VBlank work starts there.
TEST_F(SchedulerTest, LineStartPhaseIsDueOnlyWithWorkToDo) {
    struct Case {
        int cpu;
        u16 dispstat;
        u32 line;
        // 12 means an event early in the line, 3204 that nothing comes before the HBlank.
        u64 due; // after the line's start
    };
    const Case cases[] = {
        {0, 0, 7, 3204},
        {0, DISPSTAT_VCOUNT_IRQ | (7u << 8), 7, 12},
        {1, DISPSTAT_VCOUNT_IRQ | (7u << 8), 7, 12},
        {0, DISPSTAT_VCOUNT_IRQ | (8u << 8), 7, 3204}, // another line's match
        {0, DISPSTAT_HBLANK_IRQ, 7, 3204},
        {0, 0, VISIBLE_LINES, 12},
        {1, DISPSTAT_VBLANK_IRQ, VISIBLE_LINES, 12},
    };
    for (const Case& c : cases) {
        SetUp();
        WriteLE16(UnitIo(c.cpu), REG_DISPSTAT, c.dispstat);
        const u64 start = (u64)c.line * LINE_CYCLES;
        RunUntil(start);
        ASSERT_EQ(lineState.vcount, c.line);
        // RunUntil() has already run the line's start, so this is the event after it.
        EXPECT_EQ(scheduler.NextEventTime() - start, c.due)
            << "cpu " << c.cpu << " dispstat " << std::hex << c.dispstat << " line " << std::dec << c.line;
    }
}

// A frame has 263 lines but is reported at the start of its last one. The first therefore takes
// 262 lines from time 0, and later ones a full 263: the second ends after 2 * 263 - 1 = 525 lines.
TEST_F(SchedulerTest, FramesEndAtTheStartOfLine262) {
    EXPECT_EQ(RunFrame(), 262u * LINE_CYCLES);
    EXPECT_EQ(Vcount(ARMCPU_ARM9), 262);
    EXPECT_EQ(RunFrame(), 2u * FRAME_CYCLES - LINE_CYCLES);
    EXPECT_EQ(RunFrame(), 3u * FRAME_CYCLES - LINE_CYCLES);
    EXPECT_EQ(ReadLE16(mmu.arm9Io, REG_DISPSTAT) & 1, 0) << "VBlank flag clears at the frame end";
}

TEST_F(SchedulerTest, LineInterruptsReachIfAtTheirPhase) {
    struct Case {
        u16 dispstat; // enable bits and compare line
        u32 irqBit;
        u64 expected;
    };
    // The compare line is nine bits wide: the high byte gives the low eight and bit 7 the top one,
    // so 2 with bit 7 set means 256 + 2 = 258.
    const Case cases[] = {
        {1u << 3, IRQ_BIT_VBLANK, 192u * LINE_CYCLES + 12},
        {1u << 4, IRQ_BIT_HBLANK, 3204},
        {(1u << 5) | (5u << 8), IRQ_BIT_VCOUNT, 5u * LINE_CYCLES + 12},
        {(1u << 5) | (2u << 8) | 0x80, IRQ_BIT_VCOUNT, 258u * LINE_CYCLES + 12}, // bit 7 is the ninth bit
    };
    for (int cpu = 0; cpu < 2; cpu++)
        for (const Case& c : cases) {
            SetUp();
            WriteLE16(UnitIo(cpu), REG_DISPSTAT, c.dispstat);
            u64 seen = 0;
            scheduler.ExecuteDueEvents();
            // The clock jumps from event to event, so seen is the precise cycle. The limit of one
            // frame makes a missing interrupt fail with 0 instead of looping forever.
            while (!seen && currentTime < FRAME_CYCLES) {
                currentTime = scheduler.NextEventTime();
                scheduler.ExecuteDueEvents();
                if (irq.iflags[cpu] & (1u << c.irqBit)) seen = currentTime;
            }
            EXPECT_EQ(seen, c.expected) << "cpu " << cpu << " dispstat " << std::hex << c.dispstat;
            // The other processor enabled nothing, so its flags must stay empty.
            EXPECT_EQ(irq.iflags[cpu ^ 1], 0u);
        }
}

TEST_F(SchedulerTest, VcountMatchFlagFollowsTheLine) {
    // No interrupt is enabled here: the match flag in bit 2 must follow the line regardless.
    WriteLE16(mmu.arm9Io, REG_DISPSTAT, 3u << 8);
    RunUntil(3u * LINE_CYCLES);
    EXPECT_NE(ReadLE16(mmu.arm9Io, REG_DISPSTAT) & 4, 0);
    RunUntil(4u * LINE_CYCLES);
    EXPECT_EQ(ReadLE16(mmu.arm9Io, REG_DISPSTAT) & 4, 0);
}

TEST_F(SchedulerTest, RepeatedLineGrowsTheFrameOnlyWhileTheArm9Runs) {
    coreSettings.gameHacks.extraVBlankLines = true;
    arm9Cpu.haltFlags = 0;
    // Two repeated lines make this first frame 262 + 2 = 264 lines long.
    EXPECT_EQ(RunFrame(), 264u * LINE_CYCLES);
    arm9Cpu.haltFlags = 1;
    const u64 start = currentTime;
    // The two line terms cancel: with the ARM9 halted the frame has its plain length of 263 lines.
    EXPECT_EQ(RunFrame() - start, FRAME_CYCLES + 2u * LINE_CYCLES - 2u * LINE_CYCLES);
    // The setting is global. A failed EXPECT does not leave the test, so this line still puts it
    // back for the tests that follow.
    coreSettings.gameHacks.extraVBlankLines = false;
}

TEST_F(SchedulerTest, SwitchedOffWirelessTickIsNeverDue) {
    // The item is forced live at cycle 5. Once cycle 12 has passed it, it must be gone, or its
    // early time would still win over the HBlank at 3204.
    scheduler.wifi.enabled = true;
    scheduler.wifi.time = 5;
    scheduler.ExecuteDueEvents();
    currentTime = 12;
    scheduler.ExecuteDueEvents();
    EXPECT_EQ(scheduler.NextEventTime(), 3204u) << "only the scanline item is pending";
}

TEST_F(SchedulerTest, NextEventTimeIsTheEarliestLiveItem) {
    RunUntil(100);
    const u64 line = scheduler.NextEventTime();
    EXPECT_EQ(line, 3204u);
    // With reload 0xFFFF a single tick of two cycles leads to the overflow, so a timer started at
    // 100 is due at 102.
    Timer_WriteReload(ARMCPU_ARM7, 3, 0xFFFF);
    Timer_WriteControl(ARMCPU_ARM7, 3, TMCNT_START);
    EXPECT_EQ(scheduler.NextEventTime(), line) << "an overflow that raises nothing is no item";
    Timer_WriteControl(ARMCPU_ARM7, 3, TMCNT_START | TMCNT_IRQ);
    EXPECT_EQ(scheduler.NextEventTime(), 102u);
    ScheduleGxFifoEvent(1);
    EXPECT_EQ(scheduler.NextEventTime(), 101u);
    // The call moves the one pending item instead of adding a second: 101 is no longer due, and
    // the timer at 102 comes first again.
    ScheduleGxFifoEvent(50);
    EXPECT_EQ(scheduler.NextEventTime(), 102u) << "a further delay counts from the pending due time";
}

TEST_F(SchedulerTest, FrameSkipDecisionReachesThreeDThenTwoD) {
    RunFrame();
    // The request is taken up at the next frame end. It holds for the 3D side for one frame, then
    // passes to the 2D side a frame later.
    FrameSkip_Request();
    RunFrame();
    EXPECT_TRUE(FrameSkip_Skip3D());
    EXPECT_FALSE(FrameSkip_Skip2D());
    RunFrame();
    EXPECT_FALSE(FrameSkip_Skip3D());
    EXPECT_TRUE(FrameSkip_Skip2D()) << "the 2D lines of the frame after next follow the decision";
    FrameSkip_Cancel(false, true);
    EXPECT_FALSE(FrameSkip_Skip2D());
}

TEST_F(SchedulerTest, FrameSkipNeverSkipsTheFirstCaptureAfterAPause) {
    // These decisions without a capture build up the pause. The capture that follows must win over
    // the pending request and set the count back to 0.
    for (int i = 0; i < 31; i++)
        FrameSkip_Decide(false, 0);
    FrameSkip_Request();
    FrameSkip_Decide(true, 0);
    EXPECT_FALSE(FrameSkip_Skip3D());
    EXPECT_EQ(frameSkip.framesWithoutCapture, 0);
}

TEST_F(SchedulerTest, TimingChunkRoundTripsAndRejectsBadInput) {
    RunUntil(12345);
    Timer_WriteReload(ARMCPU_ARM9, 2, 0x100);
    Timer_WriteControl(ARMCPU_ARM9, 2, TMCNT_START);
    ScheduleCardTransfer(ARMCPU_ARM9, 4);
    EMUFILE_MEMORY os;
    SaveInputTimingState(os);
    std::vector<u8> bytes = *os.GetVector();
    ASSERT_EQ(bytes.size(), 497u);

    const ScheduledEvent scanlineBefore = scheduler.scanline;
    const u64 cardTime = scheduler.cardTransfer.time;
    // Everything is reset before loading, so the values checked below can come only from the
    // chunk.
    SetUp();
    {
        // Loading reads the stream forward, so every attempt gets a new reader over the same
        // bytes.
        EMUFILE_MEMORY is(bytes.data(), (s32)bytes.size());
        ASSERT_TRUE(LoadInputTimingState(is, (u32)bytes.size()));
    }
    EXPECT_EQ(currentTime, 12345u);
    EXPECT_EQ(scheduler.scanline.time, scanlineBefore.time);
    EXPECT_EQ(scheduler.scanline.param, scanlineBefore.param);
    EXPECT_FALSE(scheduler.timers[2].enabled)
        << "the timers' items follow the timers (reset here), not the chunk";
    EXPECT_TRUE(scheduler.cardTransfer.enabled);
    EXPECT_EQ(scheduler.cardTransfer.time, cardTime);

    // Version 3 of the full size still carries the card item.
    bytes[0] = 3;
    scheduler.cardTransfer.enabled = false;
    {
        EMUFILE_MEMORY is(bytes.data(), (s32)bytes.size());
        ASSERT_TRUE(LoadInputTimingState(is, (u32)bytes.size()));
        EXPECT_TRUE(scheduler.cardTransfer.enabled);
    }
    bytes[0] = 5;
    {
        EMUFILE_MEMORY is(bytes.data(), (s32)bytes.size());
        EXPECT_FALSE(LoadInputTimingState(is, (u32)bytes.size()));
    }
    bytes[0] = 4;
    // A damaged phase does not reject the chunk, but it must end up within 0 to 3, the phases a
    // line has.
    WriteLE32(bytes.data(), 4 + 24 + 8, 0xFFFFFFF7); // scanline phase
    {
        EMUFILE_MEMORY is(bytes.data(), (s32)bytes.size());
        ASSERT_TRUE(LoadInputTimingState(is, (u32)bytes.size()));
        EXPECT_LE(scheduler.scanline.param, 3u);
    }
    {
        EMUFILE_MEMORY is(bytes.data(), 100);
        EXPECT_FALSE(LoadInputTimingState(is, 100));
    }
}

TEST_F(SchedulerTest, LineCounterAcceptsOnlyRealLines) {
    EXPECT_TRUE(Scanline_SetVcount(262));
    // 262 is the last line. A refused value must leave the counter as it was, which the final
    // check confirms.
    EXPECT_FALSE(Scanline_SetVcount(263));
    EXPECT_FALSE(Scanline_SetVcount(0xFFFF));
    EXPECT_EQ(lineState.vcount, 262u);
}

TEST_F(SchedulerTest, CardTransferDelayTable) {
    struct Case {
        u32 romctrl;
        u64 delay;
    };
    // The low 13 bits are a gap in card clocks, to which 8 clocks and 4 more cycles are added, all
    // doubled. A clock is 5 cycles, or 8 with bit 27 set: a gap of 10 gives 2 * (50 + 40 + 4) =
    // 188 or 2 * (80 + 64 + 4) = 296.
    const Case cases[] = {{0, 2 * (40 + 4)},
                          {10, 2 * (50 + 40 + 4)},
                          {(1u << 27) | 10, 2 * (80 + 64 + 4)},
                          {0x1FFF, 2 * (0x1FFF * 5 + 40 + 4)}};
    for (const Case& c : cases) {
        WriteLE32(mmu.arm7Io, REG_ROMCTRL, c.romctrl);
        ScheduleCardTransfer(ARMCPU_ARM7, 512);
        EXPECT_EQ(scheduler.cardTransfer.time - currentTime, c.delay) << std::hex << c.romctrl;
        EXPECT_EQ(scheduler.cardTransfer.param, 1u);
    }
}

// Events due on one cycle run in a fixed order: the line phase, then the DMA channels, then the
// timers. An HBlank DMA started by the phase at cycle 3204 copies the interrupt flags: it sees the
// HBlank flag the phase set beside it, but not the timer overflow due on the same cycle.
TEST_F(SchedulerTest, LinePhaseThenDmaThenTimersOnTheSameCycle) {
    constexpr u64 HBLANK_START = LINE_PHASE_LENGTH[0] + LINE_PHASE_LENGTH[1] + LINE_PHASE_LENGTH[2];
    WriteLE16(mmu.arm9Io, REG_DISPSTAT, DISPSTAT_HBLANK_IRQ);
    // The line's first three phases add up to 3204 cycles, so 1602 ticks of two cycles make the
    // timer overflow exactly at the HBlank. The assertion below guards this, as the test proves
    // nothing if the two differ.
    Timer_WriteReload(ARMCPU_ARM9, 0, 0x10000 - HBLANK_START / 2);
    Timer_WriteControl(ARMCPU_ARM9, 0, TMCNT_START | TMCNT_IRQ); // F/1: two cycles a tick
    ASSERT_EQ(timers[0][0].overflowTime, HBLANK_START);
    const u32 base = IoAddress(REG_DMA0SAD);
    Dma_WriteRegister(ARMCPU_ARM9, 32, base, 0x04000000 + REG_IF);
    Dma_WriteRegister(ARMCPU_ARM9, 32, base + 4, 0x02000000);
    // The control word goes last because enabling a channel latches its addresses. It asks for one
    // 32-bit word at HBlank.
    Dma_WriteRegister(ARMCPU_ARM9, 32, base + 8,
                      DMACNT_ENABLE.Mask() | DMACNT_WIDE.Mask() | DMACNT_START_MODE.Put(2) | 1);
    RunUntil(HBLANK_START);
    const u32 copied = ReadLE32(mmu.mainRam, 0);
    EXPECT_NE(copied & (1u << IRQ_BIT_HBLANK), 0u) << "the line phase ran first";
    EXPECT_EQ(copied & (1u << IRQ_BIT_TIMER0), 0u) << "the timer ran after the DMA";
    // Shows that the timer did overflow on this cycle, so the bit missing from the copy is a
    // matter of order.
    EXPECT_NE(irq.iflags[0] & (1u << IRQ_BIT_TIMER0), 0u);
}
} // namespace
