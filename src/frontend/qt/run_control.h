#pragma once
// The desktop program's run state: the frame throttle with its frame skip, the two levels of
// pausing and the frame-advance key. Free of Qt and of the core, so that a fake clock and a
// fake core drive it in the tests; the program supplies the real ones.
#include <string>
#include "host/frame_skip.h"
#include "types.h"

// The time base: ticks of Frequency() per second.
class ThrottleClock {
  public:
    virtual ~ThrottleClock() = default;
    virtual u64 Now() = 0;
    virtual u64 Frequency() = 0;
    virtual void SleepMs(u32 ms) = 0;
    // Sleeps until Now() reaches time (or a little later: the system's timer decides).
    virtual void SleepUntil(u64 time) = 0;
    virtual void YieldThread() = 0;
};

// What the run state asks of the console and the window.
class RunCorePort {
  public:
    virtual ~RunCorePort() = default;
    // Records where both processors stand, stops the wireless links and finishes the frame.
    virtual void HaltCore() = 0;
    virtual void SetCoreRunning(bool running) = 0; // the core's run flag
    virtual bool CoreRunning() = 0;
    virtual void MuteSound(bool mute) = 0;
    virtual void RequestFrameSkip() = 0; // the coming frame without its drawing work
    virtual void CancelFrameSkip() = 0;
    virtual bool AviRecording() = 0;
    virtual void Log(const char* line) = 0;
    virtual void PauseStateChanged() = 0; // title and pause button
    virtual void RunPendingCallback() {}
};

class SteadyThrottleClock final : public ThrottleClock {
  public:
    u64 Now() override;
    u64 Frequency() override { return 1000000000ull; }
    void SleepMs(u32 ms) override;
    void SleepUntil(u64 time) override;
    void YieldThread() override;
};

constexpr int SPEED_STEPS = 15;
constexpr int SPEED_NORMAL_INDEX = 7;
extern const u64 SpeedScaleTable[SPEED_STEPS];

class RunControl {
  public:
    RunControl(ThrottleClock& clock, RunCorePort& core) : clock(clock), core(core) {}

    // Throttle.
    void InitThrottle();
    void ResetAutoFrameSkip();
    void ThrottleFrame(bool allowWait, int skipCount);
    void SetFpsScalerIndex(int index);
    int GetFpsScalerIndex() const { return fpsScalerIndex; }
    // The new factor (entry / 256), also when the index stays at its bound.
    double IncreaseSpeed();
    double DecreaseSpeed();
    u64 TargetFps16() const { return targetFps16; }
    u64 FramePeriodTicks() const { return timerFrequency16 / targetFps16; }
    // "AUTO", "AUTO<n>" or "<n>" of the ini key "FrameSkip".
    void ParseFrameSkipSetting(const std::string& text);
    std::string FrameSkipSettingText() const;
    void SetFrameSkip(bool automatic, u32 rate);

    // Pause levels.
    bool CorePause(bool withMessage);
    void CoreUnpause(bool withMessage);
    void Pause();
    void Unpause();
    // withMessage false: without the log lines (the console window's Pause key).
    void TogglePause(bool withMessage = true);
    void FrameAdvanceKey(bool pressed);
    // Quitting: stops the core as CorePause does, without the pause bookkeeping.
    void RequestQuit();
    // The window minimised pauses a running game; restored, only that pause is undone.
    void WindowMinimized();
    void WindowRestored();
    void IdlePass() { corePaused = true; }
    bool CoreRunningFlag() { return core.CoreRunning(); }
    void RomOpened(bool loaded) { romLoaded = loaded; }

    bool frameLimit = true;
    bool frameLimitHold = false;
    bool fastForward = false;
    FrameSkipControl skip; // the skip decision and the automatic controller

    bool corePaused = true;
    bool userPaused = false;
    bool romLoaded = false;
    bool pausedByFocusLoss = false;
    bool pausedByMinimize = false;
    bool frameAdvancePending = false;
    bool frameAdvanceArmed = true;
    bool frameAdvanceHeld = false;
    bool quitRequested = false;

    s32 FramesToSkip() const { return skip.FramesToSkip(); }

  private:
    void WaitForFrameTime();
    double Seconds(u64 ticks) const { return (double)ticks / (double)timerFrequency; }
    void StopAfterAdvance();

    ThrottleClock& clock;
    RunCorePort& core;

    u64 timerFrequency = 1000;
    u64 timerFrequency16 = 65536000;
    int fpsScalerIndex = SPEED_NORMAL_INDEX;
    u64 targetFps16 = 3920763;
    float framePeriodSeconds = 65536.0f / 3920763.0f;

    u64 lastThrottleTime = 0;
    u64 waitStart = 0;
};
