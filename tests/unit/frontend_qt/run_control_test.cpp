// The throttle, the frame skip and the pause levels with a fake clock and a fake core.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/qt/run_control.h"

namespace {

class FakeClock final : public ThrottleClock {
  public:
    // Reading the clock takes a microsecond, so a spin on the last sub-millisecond ends.
    u64 Now() override { return now++; }
    u64 Frequency() override { return 1000000; } // microseconds
    void SleepMs(u32 ms) override { now += (u64)ms * 1000; }
    void SleepUntil(u64 time) override {
        sleeps++;
        if (time > now) now = time;
    }
    void YieldThread() override {
        yields++;
        now += 100;
    }
    u64 now = 5000000;
    int sleeps = 0, yields = 0;
};

class FakeCore final : public RunCorePort {
  public:
    void HaltCore() override { halts++; }
    void SetCoreRunning(bool r) override { running = r; }
    bool CoreRunning() override { return running; }
    void MuteSound(bool m) override { muted = m; }
    void RequestFrameSkip() override { skipRequested = true; }
    void CancelFrameSkip() override { skipRequested = false; }
    bool AviRecording() override { return avi; }
    void Log(const char* line) override { log.push_back(line); }
    void PauseStateChanged() override {}
    bool running = false, muted = false, skipRequested = false, avi = false;
    int halts = 0;
    std::vector<std::string> log;
};

struct Rig {
    FakeClock clock;
    FakeCore core;
    RunControl run{clock, core};
    Rig() {
        run.InitThrottle();
        run.RomOpened(true);
    }
    // One emulated frame of `cost` microseconds, then the throttle; true when the frame after it
    // is to be skipped.
    bool Frame(u64 cost = 0, int skipCount = -1) {
        core.skipRequested = false;
        clock.now += cost;
        run.ThrottleFrame(true, skipCount);
        return core.skipRequested;
    }
    int CountSkips(int frames, int skipCount = -1) {
        int n = 0;
        for (int i = 0; i < frames; i++)
            n += Frame(0, skipCount);
        return n;
    }
};

TEST(Throttle, PeriodFollowsTheSpeedTable) {
    // Ticks per frame = frequency << 16 / ((entry * 3920763) >> 8), for every step.
    for (int index = 0; index < SPEED_STEPS; index++) {
        Rig r;
        r.run.SetFpsScalerIndex(index);
        const u64 fps16 = (SpeedScaleTable[index] * 3920763ull) >> 8;
        EXPECT_EQ(r.run.FramePeriodTicks(), (1000000ull << 16) / fps16) << index;
    }
    Rig r;
    r.run.SetFpsScalerIndex(SPEED_NORMAL_INDEX);
    EXPECT_NEAR((double)r.run.FramePeriodTicks(), 1000000.0 / 59.8261, 1.0);
    const u64 normal = r.run.FramePeriodTicks();
    r.run.SetFpsScalerIndex(0);
    EXPECT_NEAR((double)r.run.FramePeriodTicks(), normal / 4.0, 1.0);
    r.run.SetFpsScalerIndex(99); // clamped to the slowest step
    EXPECT_EQ(r.run.GetFpsScalerIndex(), 14);
}

TEST(Throttle, SpeedStepsStopAtTheirBounds) {
    Rig r;
    r.run.SetFpsScalerIndex(0);
    EXPECT_EQ(r.run.IncreaseSpeed(), 4.0);
    EXPECT_EQ(r.run.GetFpsScalerIndex(), 0);
    r.run.SetFpsScalerIndex(14);
    EXPECT_EQ(r.run.DecreaseSpeed(), 0.0625);
    EXPECT_EQ(r.run.GetFpsScalerIndex(), 14);
    r.run.SetFpsScalerIndex(7);
    EXPECT_EQ(r.run.IncreaseSpeed(), 1.25);
}

TEST(Throttle, LimiterPacesFramesAndDropsABacklog) {
    Rig r;
    r.run.SetFrameSkip(false, 0);
    const u64 period = r.run.FramePeriodTicks();
    r.Frame(); // the first wait ends at once and takes the current time as its reference
    const u64 start = r.clock.now;
    for (int i = 0; i < 10; i++)
        r.Frame();
    EXPECT_GE(r.clock.now - start, 10 * period);
    EXPECT_LT(r.clock.now - start, 10 * period + period / 4);
    // A stall of five periods: the next frame starts again from now instead of racing.
    r.clock.now += 5 * period;
    const u64 afterStall = r.clock.now;
    r.Frame();
    EXPECT_LT(r.clock.now - afterStall, 50u);
    r.Frame();
    EXPECT_GE(r.clock.now - afterStall, period);
}

// Between frames the limiter sleeps: one sleep to the last half millisecond, then at most that
// half millisecond of yields (100 us each here), whatever the frame cost.
TEST(Throttle, TheWaitIsOneSleepAndAShortSpin) {
    for (u64 cost : {0ull, 5000ull, 16000ull}) {
        Rig r;
        r.run.SetFrameSkip(false, 0);
        r.Frame();
        r.clock.sleeps = r.clock.yields = 0;
        for (int i = 0; i < 10; i++)
            r.Frame(cost);
        EXPECT_EQ(r.clock.sleeps, 10) << cost;
        EXPECT_LE(r.clock.yields, 10 * 6) << cost;
    }
}

TEST(Throttle, HoldAndFastForwardDoNotWait) {
    Rig r;
    r.run.SetFrameSkip(false, 0);
    r.Frame();
    const u64 t = r.clock.now;
    r.run.frameLimitHold = true;
    for (int i = 0; i < 5; i++)
        r.Frame();
    EXPECT_LT(r.clock.now - t, 50u);
    r.run.frameLimitHold = false;
    r.run.fastForward = true;
    for (int i = 0; i < 5; i++)
        r.Frame();
    EXPECT_LT(r.clock.now - t, 100u);
}

TEST(FrameSkip, FixedCountSkipsNOfNPlusOne) {
    for (u32 n : {1u, 2u, 3u, 5u}) {
        Rig r;
        r.run.SetFrameSkip(false, n);
        r.Frame();
        r.Frame(); // the first two calls after a change never skip
        EXPECT_EQ(r.CountSkips((int)(n + 1) * 12), (int)n * 12) << n;
    }
}

TEST(FrameSkip, FastForwardSkipsNineOfTenOrWhatTheScriptAsks) {
    struct Case {
        int skipCount;
        int expected; // of 100 calls
    } cases[] = {{-1, 90}, {0, 0}, {4, 80}};
    for (const Case& c : cases) {
        Rig r;
        r.run.fastForward = true;
        r.Frame(0, c.skipCount);
        r.Frame(0, c.skipCount);
        EXPECT_EQ(r.CountSkips(100, c.skipCount), c.expected) << c.skipCount;
    }
}

TEST(FrameSkip, AviRecordingDrawsEveryFrame) {
    Rig r;
    r.core.avi = true;
    r.run.SetFrameSkip(false, 3);
    EXPECT_EQ(r.CountSkips(40), 0);
    r.run.fastForward = true;
    EXPECT_EQ(r.CountSkips(40), 0);
}

TEST(FrameSkip, HoldWithFastForwardSkipsNothingFromFastForward) {
    Rig r;
    r.run.frameLimitHold = true;
    r.run.fastForward = true;
    r.run.SetFrameSkip(false, 0);
    EXPECT_EQ(r.CountSkips(50), 0);
}

TEST(FrameSkip, AutomaticCountRisesWhenTheHostFallsBehind) {
    Rig r;
    r.run.SetFrameSkip(true, 4);
    const u64 period = r.run.FramePeriodTicks();
    // A host that keeps up skips nothing.
    EXPECT_EQ(r.CountSkips(120), 0);
    // Frames that cost twice their time: the controller starts skipping, at most the limit.
    int skipped = 0;
    for (int i = 0; i < 300; i++)
        skipped += r.Frame(2 * period);
    EXPECT_GT(skipped, 60);
    EXPECT_LE(r.run.FramesToSkip(), 4);
}

TEST(FrameSkip, IniValues) {
    struct Case {
        const char* text;
        bool automatic;
        u32 rate;
        const char* written;
    } cases[] = {{"AUTO", true, 9, "AUTO9"},   {"AUTO0", true, 0, "AUTO0"}, {"AUTO3", true, 3, "AUTO3"},
                 {"AUTO-1", true, 9, "AUTO9"}, {"5", false, 5, "5"},        {"junk", false, 0, "0"}};
    for (const Case& c : cases) {
        Rig r;
        r.run.ParseFrameSkipSetting(c.text);
        EXPECT_EQ(r.run.skip.autoFrameSkip, c.automatic) << c.text;
        EXPECT_EQ(r.run.skip.frameSkipRate, c.rate) << c.text;
        EXPECT_EQ(r.run.FrameSkipSettingText(), c.written) << c.text;
    }
}

// Runs the loop's passes while the core runs, as the program does; returns the frames run.
int RunWhileRunning(Rig& r, int limit = 50) {
    int frames = 0;
    while (r.core.running && frames < limit) {
        frames++;
        r.run.ThrottleFrame(true, -1);
    }
    if (!r.core.running) r.run.IdlePass();
    return frames;
}

TEST(Pause, FrameAdvanceRunsOneDrawnFrameAndPausesAgain) {
    Rig r;
    r.run.SetFrameSkip(false, 2);
    r.run.CoreUnpause(false);
    r.run.Pause();
    ASSERT_FALSE(r.core.running);
    ASSERT_TRUE(r.run.userPaused);
    // The key starts armed: the first press advances.
    r.core.skipRequested = true;
    r.run.FrameAdvanceKey(true);
    EXPECT_FALSE(r.core.skipRequested); // the advanced frame is drawn
    EXPECT_EQ(RunWhileRunning(r), 1);
    r.run.FrameAdvanceKey(false);
    EXPECT_EQ(RunWhileRunning(r), 0);
    // A second press and release advances one more.
    r.run.FrameAdvanceKey(true);
    EXPECT_EQ(RunWhileRunning(r), 1);
    r.run.FrameAdvanceKey(false);
    EXPECT_TRUE(r.run.userPaused);
}

TEST(Pause, FrameAdvanceWhileRunningPausesAndHoldingRunsOn) {
    Rig r;
    r.run.CoreUnpause(false);
    r.run.FrameAdvanceKey(true); // fresh press while running: pause
    EXPECT_TRUE(r.run.userPaused);
    EXPECT_FALSE(r.core.running);
    r.run.FrameAdvanceKey(true); // auto-repeat: runs continuously
    EXPECT_EQ(RunWhileRunning(r, 30), 30);
    r.run.FrameAdvanceKey(false);
    EXPECT_EQ(RunWhileRunning(r), 0);
    EXPECT_TRUE(r.run.userPaused);
}

TEST(Pause, LevelsLogOnceAndNeedAGame) {
    Rig r;
    r.run.CoreUnpause(true);
    r.run.Pause();
    r.run.Pause();
    int paused = 0;
    for (const std::string& l : r.core.log)
        paused += l == "Emulation paused\n";
    EXPECT_EQ(paused, 1);
    EXPECT_FALSE(r.run.CorePause(true));
    EXPECT_TRUE(r.core.muted);

    Rig none;
    none.run.RomOpened(false);
    none.run.Unpause();
    EXPECT_FALSE(none.run.userPaused);
    EXPECT_FALSE(none.core.running);
}

TEST(Pause, TheToggleWithoutItsLinesPausesAndResumesAsTheLoggedOne) {
    // The console window's Pause key: the same pause, its button and menu agreeing, no log line.
    for (const bool withMessage : {true, false}) {
        Rig r;
        r.run.CoreUnpause(true);
        r.core.log.clear();
        r.run.TogglePause(withMessage);
        EXPECT_TRUE(r.run.userPaused);
        EXPECT_FALSE(r.core.running);
        r.run.TogglePause(withMessage);
        EXPECT_FALSE(r.run.userPaused);
        EXPECT_TRUE(r.core.running);
        const std::vector<std::string> lines = {"Emulation paused\n", "Emulation unpaused\n"};
        EXPECT_EQ(r.core.log, withMessage ? lines : std::vector<std::string>());
    }
}

TEST(Pause, ACommandBracketWhilePausedLetsOneFrameRun) {
    // Stopping a recording while paused: CorePause finds the core paused, CoreUnpause restarts
    // it, one frame runs and the throttle's consistency step pauses again.
    Rig r;
    r.run.CoreUnpause(false);
    r.run.Pause();
    r.core.log.clear();
    const bool paused = r.run.CorePause(true);
    EXPECT_FALSE(paused);
    r.run.CoreUnpause(true);
    EXPECT_EQ(RunWhileRunning(r), 1);
    EXPECT_TRUE(r.run.userPaused);
    EXPECT_FALSE(r.core.running);
    EXPECT_EQ(r.core.log.back(), "Emulation paused\n");
}

TEST(Pause, MinimisingPausesOnlyARunningGame) {
    struct Case {
        const char* name;
        bool userPausedFirst;
        bool runningAfterRestore;
    } cases[] = {
        {"running: paused while minimised, resumed after", false, true},
        {"paused by the user: stays paused", true, false},
    };
    for (const Case& c : cases) {
        Rig r;
        r.run.CoreUnpause(false);
        if (c.userPausedFirst) r.run.Pause();
        r.run.WindowMinimized();
        EXPECT_FALSE(r.core.running) << c.name;
        r.run.WindowMinimized(); // a second minimise message changes nothing
        r.run.WindowRestored();
        EXPECT_EQ(r.core.running, c.runningAfterRestore) << c.name;
        EXPECT_EQ(r.run.userPaused, c.userPausedFirst) << c.name;
        // A pause of the user's after the restore outlives the next minimise and restore.
        r.run.Pause();
        r.run.WindowMinimized();
        r.run.WindowRestored();
        EXPECT_FALSE(r.core.running) << c.name;
    }
}

TEST(Pause, QuitStopsTheCoreWithoutPauseBookkeeping) {
    Rig r;
    r.run.CoreUnpause(false);
    r.run.RequestQuit();
    EXPECT_TRUE(r.run.quitRequested);
    EXPECT_FALSE(r.core.running);
    EXPECT_FALSE(r.run.corePaused);
    EXPECT_FALSE(r.core.muted);
}

} // namespace
