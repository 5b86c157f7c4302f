/*
 * Checks how timers count, overflow, cascade and stop without being stepped tick by tick. A
 * running timer keeps the time of its next overflow, and its count is worked out from that and
 * currentTime when read. Tests therefore set the clock directly, or use RunUntil() when due
 * overflows must run on the way. The second fixture compares a timer the scheduler runs with an
 * equal one it leaves alone, which must be brought up to date without anyone noticing.
 */
#include <string>

#include "core/MMU.h"
#include "core/irq.h"
#include "core/timers.h"
#include "units_fixture.h"

namespace {
class TimersTest : public UnitsTest {};

TEST_F(TimersTest, PrescaledCountAndOverflowFollowTheDueTime) {
    RunUntil(1000);
    // 0xFFF0 leaves 16 ticks of two cycles, so the overflow falls at 1000 + 32 = 1032.
    Timer_WriteReload(ARMCPU_ARM9, 0, 0xFFF0);
    Timer_WriteControl(ARMCPU_ARM9, 0, TMCNT_START | TMCNT_IRQ); // F/1
    EXPECT_EQ(timers[0][0].overflowTime, 1032u);
    // A read gives one less than reload plus elapsed ticks: 0xFFEF at the start, and at 1010, five
    // ticks on, 0xFFF0 + 5 - 1 = 0xFFF4.
    EXPECT_EQ(Timer_ReadCounter(ARMCPU_ARM9, 0), 0xFFEF);
    currentTime = 1010;
    EXPECT_EQ(Timer_ReadCounter(ARMCPU_ARM9, 0), 0xFFF4);
    EXPECT_EQ(scheduler.NextEventTime(), 1032u);

    currentTime = 1031;
    scheduler.ExecuteDueEvents();
    EXPECT_EQ(irq.iflags[0] & (1u << IRQ_BIT_TIMER0), 0u);
    currentTime = 1032;
    scheduler.ExecuteDueEvents();
    EXPECT_NE(irq.iflags[0] & (1u << IRQ_BIT_TIMER0), 0u);
    // The next period counts from the due time, 1032 + 32, so no drift builds up.
    EXPECT_EQ(timers[0][0].overflowTime, 1064u);
}

TEST_F(TimersTest, PrescalerTableSetsTicksPerPeriod) {
    struct Case {
        u16 control;
        u64 period; // ARM9 cycles for reload 0xFF00
    };
    // Each shift turns ticks into cycles: prescaler 1 gives 256 << 7 = 32768 cycles for the 256
    // ticks left by reload 0xFF00.
    const Case cases[] = {{0, 0x100 << 1}, {1, 0x100 << 7}, {2, 0x100 << 9}, {3, 0x100 << 11}};
    for (const Case& c : cases) {
        // Starting from 0 makes the due time equal to the period.
        currentTime = 0;
        Timer_WriteReload(ARMCPU_ARM7, 2, 0xFF00);
        Timer_WriteControl(ARMCPU_ARM7, 2, TMCNT_START | c.control);
        EXPECT_EQ(timers[1][2].overflowTime, c.period) << "prescaler " << c.control;
        currentTime = c.period / 2;
        // Half a period is 0x80 ticks, whatever the prescaler.
        EXPECT_EQ(Timer_ReadCounter(ARMCPU_ARM7, 2), 0xFF80 - 1) << "prescaler " << c.control;
    }
}

TEST_F(TimersTest, CountUpCascadeOverflowsWithTheTimerBelow) {
    Timer_WriteReload(ARMCPU_ARM9, 1, 0x1234);
    Timer_WriteControl(ARMCPU_ARM9, 1, TMCNT_START | TMCNT_COUNT_UP | TMCNT_IRQ);
    // The counter is set after the start, because starting loads the reload value over it. One
    // step from timer 0 now makes timer 1 overflow as well.
    timers[0][1].counter = 0xFFFF;
    Timer_WriteReload(ARMCPU_ARM9, 0, 0xFFFF);
    Timer_WriteControl(ARMCPU_ARM9, 0, TMCNT_START | TMCNT_IRQ);
    EXPECT_TRUE(scheduler.timers[0].enabled);
    EXPECT_FALSE(scheduler.timers[1].enabled) << "a count-up timer is never due by itself";

    RunUntil(2);
    // Bits 3 and 4 are the interrupts of timers 0 and 1. Both must be set on the same cycle.
    EXPECT_EQ(irq.iflags[0] & 0x18u, 0x18u) << "both timers raise their interrupt";
    EXPECT_EQ(Timer_ReadCounter(ARMCPU_ARM9, 1), 0x1234);
    RunUntil(4);
    EXPECT_EQ(Timer_ReadCounter(ARMCPU_ARM9, 1), 0x1235) << "a count-up read returns the stored counter";
}

TEST_F(TimersTest, MissedPeriodsGiveOneInterruptAndOneCascadeStep) {
    Timer_WriteReload(ARMCPU_ARM9, 1, 0);
    Timer_WriteControl(ARMCPU_ARM9, 1, TMCNT_START | TMCNT_COUNT_UP);
    Timer_WriteReload(ARMCPU_ARM9, 0, 0xFFF0); // period 32
    Timer_WriteControl(ARMCPU_ARM9, 0, TMCNT_START | TMCNT_IRQ);
    // At cycle 325 ten periods have passed in one jump. They count as a single overflow, and the
    // due time goes to the first multiple of 32 after now, 352.
    currentTime = 32 * 10 + 5;
    scheduler.ExecuteDueEvents();
    EXPECT_EQ(Timer_ReadCounter(ARMCPU_ARM9, 1), 1);
    EXPECT_EQ(timers[0][0].overflowTime, 32u * 11);
    EXPECT_GT(timers[0][0].overflowTime, currentTime);
}

TEST_F(TimersTest, StaleOverflowTimeCatchesUpInOneStep) {
    Timer_WriteReload(ARMCPU_ARM7, 0, 0); // longest F/1 period: 0x20000
    Timer_WriteControl(ARMCPU_ARM7, 0, TMCNT_START);
    // About 9.5 million periods lie behind this time, so catching up has to be calculated rather
    // than looped.
    currentTime = 0x0123456789ABull;
    Timer_Overflow(ARMCPU_ARM7, 0);
    const u64 t = timers[1][0].overflowTime;
    EXPECT_GT(t, currentTime);
    EXPECT_LE(t - currentTime, 0x20000u);
    // The timer started at 0, so a due time that kept its phase is a multiple of the period.
    EXPECT_EQ(t % 0x20000u, 0u);
}

TEST_F(TimersTest, StopFreezesAndRestartReloads) {
    Timer_WriteReload(ARMCPU_ARM9, 3, 0x8000);
    Timer_WriteControl(ARMCPU_ARM9, 3, TMCNT_START);
    currentTime = 200;
    Timer_WriteControl(ARMCPU_ARM9, 3, 0);
    // 200 cycles are 100 ticks, read back as one less. Stopping has to store this count, because
    // it can no longer be worked out from the clock.
    EXPECT_EQ(Timer_ReadCounter(ARMCPU_ARM9, 3), 0x8000 + 99);
    currentTime = 5000;
    EXPECT_EQ(Timer_ReadCounter(ARMCPU_ARM9, 3), 0x8000 + 99) << "a stopped timer keeps its count";
    EXPECT_FALSE(scheduler.timers[3].enabled);
    Timer_WriteControl(ARMCPU_ARM9, 3, TMCNT_START);
    // A restart begins again from the reload value, not from the frozen count.
    EXPECT_EQ(Timer_ReadCounter(ARMCPU_ARM9, 3), 0x7FFF);
}

TEST_F(TimersTest, LoadedGarbageModeIsRepairedFromTheControlRegister) {
    Timer_WriteReload(ARMCPU_ARM9, 0, 0);
    Timer_WriteControl(ARMCPU_ARM9, 0, TMCNT_START | 2);
    // The mode is the shift used for the count, so a bad loaded value would spoil every later
    // calculation. The control register still holds prescaler 2, which gives back 9.
    timers[0][0].mode = 0xDEAD;
    Timers_ValidateLoaded();
    EXPECT_EQ(timers[0][0].mode, 9u);
}
} // namespace

namespace {
// Timer 0 raises its interrupt, so the scheduler runs each of its overflows; timer 2 does nothing
// at an overflow, so nothing runs it and its due time lags until read. Started alike, the two
// must show the same count and due time at every step.
class LaggingTimerTest : public TimersTest {
  protected:
    static void StartBoth(u16 reload) {
        for (int n : {0, 2}) {
            Timer_WriteReload(ARMCPU_ARM9, n, reload);
            Timer_WriteControl(ARMCPU_ARM9, n, TMCNT_START | (n == 0 ? TMCNT_IRQ : 0));
        }
    }
    static void ExpectAlike(const char* step) {
        // Counts are compared before Timers_CatchUp(), so the read itself must cope with an
        // overdue timer 2. The due times can be compared only after it.
        EXPECT_EQ(Timer_ReadCounter(ARMCPU_ARM9, 2), Timer_ReadCounter(ARMCPU_ARM9, 0)) << step;
        Timers_CatchUp();
        EXPECT_EQ(timers[0][2].overflowTime, timers[0][0].overflowTime) << step;
        EXPECT_GT(timers[0][2].overflowTime, currentTime) << step;
    }
};

TEST_F(LaggingTimerTest, AnOverflowThatDoesNothingIsNotScheduledYetCountsAlike) {
    StartBoth(0xFFF0); // period 32
    EXPECT_TRUE(scheduler.timers[0].enabled);
    EXPECT_FALSE(scheduler.timers[2].enabled);
    struct Step {
        u64 time;
        int reload; // written to both timers at time (before they are compared), or -1
    };
    // The steps fall before, on and just after an overflow, then several periods on. A reload
    // written in mid-period counts from the next overflow: 0xFF00 written at 233 applies from 256,
    // with periods of 512 cycles.
    const Step steps[] = {{10, -1},
                          {32, -1},
                          {33, -1},
                          {32 * 7 + 5, -1},
                          {32 * 7 + 9, 0xFF00},
                          {32 * 7 + 9 + 512 * 3, -1},
                          {5000, 0xFFFE},
                          {5003, -1},
                          {9999, -1}};
    for (const Step& s : steps) {
        RunUntil(s.time);
        if (s.reload >= 0) {
            Timer_WriteReload(ARMCPU_ARM9, 0, (u16)s.reload);
            Timer_WriteReload(ARMCPU_ARM9, 2, (u16)s.reload);
        }
        const std::string at = "at " + std::to_string(s.time);
        ExpectAlike(at.c_str());
    }
}

TEST_F(LaggingTimerTest, ACountUpTimerAboveArmsTheLaggingOneAtItsNextOverflow) {
    StartBoth(0xFFF0);
    // At cycle 163 timer 2 has passed five overflows that nothing ran. Timer 3 needs a single step
    // to overflow, so counting even one of them would raise its interrupt too early.
    RunUntil(32 * 5 + 3);
    Timer_WriteReload(ARMCPU_ARM9, 3, 0xFFFF);
    Timer_WriteControl(ARMCPU_ARM9, 3, TMCNT_START | TMCNT_COUNT_UP | TMCNT_IRQ);
    EXPECT_TRUE(scheduler.timers[2].enabled) << "its overflows now count timer 3 up";
    EXPECT_EQ(timers[0][2].overflowTime, 32u * 6);
    EXPECT_EQ(irq.iflags[0] & (1u << (IRQ_BIT_TIMER0 + 3)), 0u) << "the missed overflows counted nothing";
    RunUntil(32 * 6);
    EXPECT_NE(irq.iflags[0] & (1u << (IRQ_BIT_TIMER0 + 3)), 0u) << "the next one does";
}

TEST_F(LaggingTimerTest, AnInterruptSwitchedOnByAByteWriteArmsTheTimer) {
    StartBoth(0xFFF0);
    RunUntil(32 * 3 + 1);
    // The start bit was already set, so the write must not restart the timer: it stays due at 128,
    // where a restart at 97 would give 129.
    Mmu_Write8_Arm9(0x04000000 + REG_TM0CNT_H + TIMER_STRIDE * 2, TMCNT_START | TMCNT_IRQ);
    EXPECT_TRUE(scheduler.timers[2].enabled);
    EXPECT_EQ(timers[0][2].overflowTime, 32u * 4);
    RunUntil(32 * 4);
    EXPECT_NE(irq.iflags[0] & (1u << (IRQ_BIT_TIMER0 + 2)), 0u);
}
} // namespace
