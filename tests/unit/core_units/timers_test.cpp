#include "core/irq.h"
#include "core/timers.h"
#include "units_fixture.h"

namespace {
class TimersTest : public UnitsTest {};

TEST_F(TimersTest, PrescaledCountAndOverflowFollowTheDueTime) {
    RunUntil(1000);
    Timer_WriteReload(ARMCPU_ARM9, 0, 0xFFF0);
    Timer_WriteControl(ARMCPU_ARM9, 0, TMCNT_START | TMCNT_IRQ); // F/1
    EXPECT_EQ(timers[0][0].overflowTime, 1032u);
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
    EXPECT_EQ(timers[0][0].overflowTime, 1064u);
}

TEST_F(TimersTest, PrescalerTableSetsTicksPerPeriod) {
    struct Case {
        u16 control;
        u64 period; // ARM9 cycles for reload 0xFF00
    };
    const Case cases[] = {{0, 0x100 << 1}, {1, 0x100 << 7}, {2, 0x100 << 9}, {3, 0x100 << 11}};
    for (const Case& c : cases) {
        currentTime = 0;
        Timer_WriteReload(ARMCPU_ARM7, 2, 0xFF00);
        Timer_WriteControl(ARMCPU_ARM7, 2, TMCNT_START | c.control);
        EXPECT_EQ(timers[1][2].overflowTime, c.period) << "prescaler " << c.control;
        currentTime = c.period / 2;
        EXPECT_EQ(Timer_ReadCounter(ARMCPU_ARM7, 2), 0xFF80 - 1) << "prescaler " << c.control;
    }
}

TEST_F(TimersTest, CountUpCascadeOverflowsWithTheTimerBelow) {
    Timer_WriteReload(ARMCPU_ARM9, 1, 0x1234);
    Timer_WriteControl(ARMCPU_ARM9, 1, TMCNT_START | TMCNT_COUNT_UP | TMCNT_IRQ);
    timers[0][1].counter = 0xFFFF;
    Timer_WriteReload(ARMCPU_ARM9, 0, 0xFFFF);
    Timer_WriteControl(ARMCPU_ARM9, 0, TMCNT_START | TMCNT_IRQ);
    EXPECT_TRUE(scheduler.timers[0].enabled);
    EXPECT_FALSE(scheduler.timers[1].enabled) << "a count-up timer is never due by itself";

    RunUntil(2);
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
    currentTime = 32 * 10 + 5;
    scheduler.ExecuteDueEvents();
    EXPECT_EQ(Timer_ReadCounter(ARMCPU_ARM9, 1), 1);
    EXPECT_EQ(timers[0][0].overflowTime, 32u * 11);
    EXPECT_GT(timers[0][0].overflowTime, currentTime);
}

TEST_F(TimersTest, StaleOverflowTimeCatchesUpInOneStep) {
    Timer_WriteReload(ARMCPU_ARM7, 0, 0); // longest F/1 period: 0x20000
    Timer_WriteControl(ARMCPU_ARM7, 0, TMCNT_START);
    currentTime = 0x0123456789ABull;
    Timer_Overflow(ARMCPU_ARM7, 0);
    const u64 t = timers[1][0].overflowTime;
    EXPECT_GT(t, currentTime);
    EXPECT_LE(t - currentTime, 0x20000u);
    EXPECT_EQ(t % 0x20000u, 0u);
}

TEST_F(TimersTest, StopFreezesAndRestartReloads) {
    Timer_WriteReload(ARMCPU_ARM9, 3, 0x8000);
    Timer_WriteControl(ARMCPU_ARM9, 3, TMCNT_START);
    currentTime = 200;
    Timer_WriteControl(ARMCPU_ARM9, 3, 0);
    EXPECT_EQ(Timer_ReadCounter(ARMCPU_ARM9, 3), 0x8000 + 99);
    currentTime = 5000;
    EXPECT_EQ(Timer_ReadCounter(ARMCPU_ARM9, 3), 0x8000 + 99) << "a stopped timer keeps its count";
    EXPECT_FALSE(scheduler.timers[3].enabled);
    Timer_WriteControl(ARMCPU_ARM9, 3, TMCNT_START);
    EXPECT_EQ(Timer_ReadCounter(ARMCPU_ARM9, 3), 0x7FFF);
}

TEST_F(TimersTest, LoadedGarbageModeIsRepairedFromTheControlRegister) {
    Timer_WriteReload(ARMCPU_ARM9, 0, 0);
    Timer_WriteControl(ARMCPU_ARM9, 0, TMCNT_START | 2);
    timers[0][0].mode = 0xDEAD;
    Timers_ValidateLoaded();
    EXPECT_EQ(timers[0][0].mode, 9u);
}
} // namespace
