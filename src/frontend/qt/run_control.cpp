/*
 * Paces frames against a clock and moves the core between running, paused and single-stepped.
 * ThrottleFrame ties this together: it waits until the frame is due, feeds the automatic skip
 * controller, decides on a skip and ends a single step. Two flags describe a pause: corePaused
 * keeps CorePause and CoreUnpause from acting twice, and userPaused holds what Pause, Unpause or
 * TogglePause last settled. The core's own run flag is a third state, which goes on alone while a
 * single frame runs. InitThrottle must precede the first wait, since periods come from the clock
 * frequency it stores.
 */
#include "frontend/qt/run_control.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

// Factors in 1/256, fastest first: entry 0 is 4x, entry 7 is normal speed, entry 14 is 1/16.
// IncreaseSpeed and DecreaseSpeed rely on this descending order.
const u64 SpeedScaleTable[SPEED_STEPS] = {1024, 768, 640, 512, 448, 384, 320, 256,
                                          192,  128, 96,  64,  42,  32,  16};

namespace {
constexpr u64 NORMAL_FPS16 = 3920763; // 59.8261 frames per second in 16.16
}

u64 SteadyThrottleClock::Now() {
    return (u64)std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
void SteadyThrottleClock::SleepMs(u32 ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
void SteadyThrottleClock::SleepUntil(u64 time) {
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(time)));
}
void SteadyThrottleClock::YieldThread() {
    std::this_thread::yield();
}

void RunControl::InitThrottle() {
    timerFrequency = clock.Frequency();
    if (timerFrequency == 0) timerFrequency = 1000;
    // Shifted by 16 so that dividing by a 16.16 rate gives ticks: at 1000000000 ticks per second,
    // normal speed has a period of about 16.7 million.
    timerFrequency16 = timerFrequency << 16;
    skip.ResetAutoFrameSkip(Seconds(clock.Now()));
}

void RunControl::ResetAutoFrameSkip() {
    skip.ResetAutoFrameSkip(Seconds(clock.Now()));
}

void RunControl::SetFpsScalerIndex(int index) {
    if (index > SPEED_STEPS - 1) index = SPEED_STEPS - 1;
    if (index < 0) index = 0; // the table has no entry below 0
    fpsScalerIndex = index;
    // Both factors are fixed point; the shift removes the table's 8 bits and leaves 16.16. Entry
    // 384 gives 5881144, about 89.7 frames per second.
    targetFps16 = (SpeedScaleTable[index] * NORMAL_FPS16) >> 8;
    framePeriodSeconds = 65536.0f / (float)targetFps16;
}

double RunControl::IncreaseSpeed() {
    SetFpsScalerIndex(fpsScalerIndex > 0 ? fpsScalerIndex - 1 : 0);
    return SpeedScaleTable[fpsScalerIndex] / 256.0;
}

double RunControl::DecreaseSpeed() {
    SetFpsScalerIndex(fpsScalerIndex < SPEED_STEPS - 1 ? fpsScalerIndex + 1 : fpsScalerIndex);
    return SpeedScaleTable[fpsScalerIndex] / 256.0;
}

void RunControl::ParseFrameSkipSetting(const std::string& text) {
    FrameSkip_ParseSetting(text, skip);
}

std::string RunControl::FrameSkipSettingText() const {
    // Automatic with rate 3 gives "AUTO3", a fixed rate of 0 gives "0".
    return (skip.autoFrameSkip ? "AUTO" : "") + std::to_string(skip.frameSkipRate);
}

void RunControl::SetFrameSkip(bool automatic, u32 rate) {
    skip.autoFrameSkip = automatic;
    skip.frameSkipRate = rate;
}

void RunControl::WaitForFrameTime() {
    const u64 period = timerFrequency16 / targetFps16;
    const u64 due = lastThrottleTime + period;
    u64 now = clock.Now();
    if (now < due) {
        // Asleep until the last half millisecond, which a wake-up may overshoot; that part is
        // spun, so that frames keep their pace without a core kept busy between them.
        const u64 spin = timerFrequency / 2000;
        // The enclosing test keeps due - now from wrapping below zero, as both are unsigned.
        if (due - now > spin) clock.SleepUntil(due - spin);
        while ((now = clock.Now()) < due)
            clock.YieldThread();
    }
    // The schedule moves on by one period, not to the present time, so a frame that ends late
    // shortens the next wait and the average rate holds.
    if (now - lastThrottleTime < (timerFrequency16 * 4) / targetFps16)
        lastThrottleTime += period;
    else
        lastThrottleTime = now; // four periods or more behind: drop the backlog
}

// Ends a single step without CorePause, which would return at once while corePaused is still set
// from the pause the step began in.
void RunControl::StopAfterAdvance() {
    frameAdvancePending = false;
    core.HaltCore();
    core.SetCoreRunning(false);
    core.MuteSound(true);
}

void RunControl::ThrottleFrame(bool allowWait, int skipCount) {
    // The wait first; the skip decision for the coming frame does not depend on it, but the
    // automatic controller measures it.
    bool waited = false;
    const bool fastForwardSkips = fastForward && !frameLimitHold; // never waits
    // A real wait needs both fastForward and frameLimitHold off. With both on, the block only
    // stamps waitStart, and the controller sees a wait of almost no length; with just one on, it
    // is passed over.
    if (!fastForwardSkips && frameLimit && (!frameLimitHold || fastForward) && allowWait) {
        waitStart = clock.Now();
        waited = true;
        if (!fastForward) WaitForFrameTime();
    }
    const bool automatic = skip.autoFrameSkip && skip.frameSkipRate != 0;
    if (automatic && !frameAdvancePending && !frameAdvanceHeld) {
        // A start time of -1.0 tells the controller that this frame had no wait.
        if (skip.UpdateController(Seconds(clock.Now()), waited ? Seconds(waitStart) : -1.0,
                                  framePeriodSeconds))
            lastThrottleTime -= timerFrequency16 / targetFps16; // the next wait one frame shorter
        waitStart = 0;
    }
    FrameSkipInputs in;
    in.frameAdvancePending = frameAdvancePending;
    in.frameAdvanceHeld = frameAdvanceHeld;
    in.fastForward = fastForward;
    in.frameLimitHold = frameLimitHold;
    in.aviRecording = core.AviRecording();
    // Decided before StopAfterAdvance clears frameAdvancePending, which is one of the inputs.
    if (skip.Decide(skipCount, in)) core.RequestFrameSkip();

    if (frameAdvancePending && allowWait) StopAfterAdvance();

    // The core runs although the user paused it. Unpause comes first because it clears corePaused;
    // otherwise the CorePause inside Pause would return without halting anything.
    if (core.CoreRunning() && userPaused && !frameAdvancePending) {
        Unpause();
        Pause();
    }
    core.RunPendingCallback();
}

bool RunControl::CorePause(bool withMessage) {
    if (corePaused) return false;
    core.HaltCore();
    core.SetCoreRunning(false);
    corePaused = true;
    core.MuteSound(true);
    if (withMessage) core.Log("Emulation paused\n");
    core.PauseStateChanged();
    return true;
}

void RunControl::CoreUnpause(bool withMessage) {
    if (!romLoaded || !corePaused) return;
    corePaused = false;
    // Cleared on every resume, so a later WindowRestored cannot undo a pause it did not cause.
    pausedByMinimize = false;
    core.SetCoreRunning(true);
    core.MuteSound(false);
    if (withMessage) core.Log("Emulation unpaused\n");
    core.PauseStateChanged();
}

void RunControl::Pause() {
    pausedByFocusLoss = false;
    const bool running = core.CoreRunning();
    // A stepped frame is still running: corePaused is lifted quietly so that CorePause below
    // really halts the core.
    if (running && userPaused) {
        CoreUnpause(false);
        userPaused = false;
    } else if (!running && userPaused) {
        return;
    }
    CorePause(true);
    userPaused = true;
}

void RunControl::Unpause() {
    pausedByFocusLoss = false;
    if (userPaused && skip.autoFrameSkip && skip.frameSkipRate != 0) ResetAutoFrameSkip();
    const bool running = core.CoreRunning();
    if (running && !userPaused) return;
    // Stopped, but not by the user: a silent CorePause makes sure corePaused is set, since
    // CoreUnpause does nothing without it.
    if (!running && !userPaused) {
        CorePause(false);
        userPaused = true;
    }
    CoreUnpause(true);
    userPaused = false;
}

void RunControl::TogglePause(bool withMessage) {
    pausedByFocusLoss = false;
    if (!userPaused) {
        CorePause(withMessage);
        userPaused = true;
        return;
    }
    if (skip.autoFrameSkip && skip.frameSkipRate != 0) ResetAutoFrameSkip();
    if (!romLoaded) {
        userPaused = false;
        return;
    }
    if (corePaused) CoreUnpause(withMessage);
    userPaused = false;
}

// The first press pauses a running game or steps a paused one by a frame. Another press without a
// release between them, as key repeat sends, finds the key disarmed and lets the game run until
// the release pauses it again.
void RunControl::FrameAdvanceKey(bool pressed) {
    frameAdvanceHeld = false;
    if (!romLoaded) return;
    if (!pressed) {
        frameAdvanceArmed = true;
        frameAdvancePending = false;
        Pause();
        return;
    }
    if (frameAdvanceArmed) {
        frameAdvanceArmed = false;
        if (userPaused) {
            // One frame runs; the throttle stops the core after it.
            core.SetCoreRunning(true);
            frameAdvancePending = true;
        } else {
            Pause();
        }
        // Withdraws a skip already requested, so that the frame stepped to is drawn.
        core.CancelFrameSkip();
        return;
    }
    Unpause();
    frameAdvancePending = false;
    frameAdvanceHeld = true;
}

void RunControl::WindowMinimized() {
    // A game already paused is left unmarked, so restoring the window does not start it.
    if (corePaused) return;
    pausedByMinimize = true;
    CorePause(true);
}

void RunControl::WindowRestored() {
    if (pausedByMinimize) CoreUnpause(true);
}

void RunControl::RequestQuit() {
    quitRequested = true;
    core.HaltCore();
    core.SetCoreRunning(false);
}
