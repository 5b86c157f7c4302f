#include "frontend/qt/run_control.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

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
void SteadyThrottleClock::YieldThread() {
    std::this_thread::yield();
}

void RunControl::InitThrottle() {
    timerFrequency = clock.Frequency();
    if (timerFrequency == 0) timerFrequency = 1000;
    timerFrequency16 = timerFrequency << 16;
    controllerStamp = clock.Now();
    skipAccumulator *= 0.5f;
}

void RunControl::ResetAutoFrameSkip() {
    controllerStamp = clock.Now();
    skipAccumulator *= 0.5f;
}

void RunControl::SetFpsScalerIndex(int index) {
    if (index > SPEED_STEPS - 1) index = SPEED_STEPS - 1;
    if (index < 0) index = 0; // the table has no entry below 0
    fpsScalerIndex = index;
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
    if (text.compare(0, 4, "AUTO") == 0) {
        autoFrameSkip = true;
        const std::string rest = text.substr(4);
        if (rest.empty()) {
            frameSkipRate = 9;
        } else {
            const long n = std::strtol(rest.c_str(), nullptr, 10);
            frameSkipRate = n < 0 ? 9 : (u32)(n > 1000 ? 1000 : n);
        }
    } else {
        autoFrameSkip = false;
        const long n = std::strtol(text.c_str(), nullptr, 10);
        frameSkipRate = n < 0 ? 0 : (u32)(n > 1000 ? 1000 : n);
    }
}

std::string RunControl::FrameSkipSettingText() const {
    return (autoFrameSkip ? "AUTO" : "") + std::to_string(frameSkipRate);
}

void RunControl::SetFrameSkip(bool automatic, u32 rate) {
    autoFrameSkip = automatic;
    frameSkipRate = rate;
}

void RunControl::WaitForFrameTime() {
    const u64 period = timerFrequency16 / targetFps16;
    for (;;) {
        const u64 now = clock.Now();
        if (now - lastThrottleTime >= period) {
            if (now - lastThrottleTime < (timerFrequency16 * 4) / targetFps16)
                lastThrottleTime += period;
            else
                lastThrottleTime = now; // four periods or more behind: drop the backlog
            return;
        }
        if (timerFrequency16 >= 0x10000) {
            const u64 remainingMs = (period + lastThrottleTime - now) * 1000 / timerFrequency;
            if (remainingMs >= 10)
                clock.SleepMs((u32)(remainingMs / 2));
            else if (remainingMs >= 1)
                clock.YieldThread();
        }
        if (fastForward) return;
    }
}

void RunControl::UpdateAutoFrameSkipController() {
    const u64 now = clock.Now();
    const float freq = (float)timerFrequency;
    float elapsed = (float)(now - controllerStamp) / freq;
    if (elapsed > 1.0f) elapsed = 1.0f;
    const u64 ref = waitStart ? waitStart : now;
    float error = (float)(s64)(ref - controllerStamp) / freq - framePeriodSeconds;
    if (!(error <= 1.0f && error >= -1.0f)) error = 0; // also not a number
    const float derivative = error - lastError;
    lastError = error;
    errorIntegral = (error * elapsed + errorIntegral) * 0.99f;
    // A zero elapsed time (a clock that did not move) gives no derivative term.
    const float dTerm = elapsed > 0 ? derivative / elapsed * 0.04f : 0.0f;
    const float delta = dTerm + error * 40.0f + errorIntegral * 0.55f;
    skipAccumulator += delta;
    if (delta > 0 && skipAccumulator > 0) lastThrottleTime -= timerFrequency16 / targetFps16;
    waitStart = 0;
    controllerStamp = clock.Now();
}

u32 RunControl::DecideAutoFrameSkip(u32 rate) {
    s32 i = (s32)skipAccumulator;
    fraction += skipAccumulator - (float)i;
    bool down = true;
    while (fraction >= 1.0f) {
        if (i > (s32)lastAutoSkip) {
            down = false;
            break;
        }
        if (i >= (s32)rate) break;
        i++;
        fraction -= 1.0f;
    }
    if (down)
        while (fraction <= -1.0f && i >= (s32)lastAutoSkip && i > 0) {
            i--;
            fraction += 1.0f;
        }
    const u32 count = i < 0 ? 0 : ((u32)i > rate ? rate : (u32)i);
    if (fraction >= 4.0f) fraction = 4.0f;
    if (!(fraction > -4.0f)) fraction = -4.0f;
    if (!(skipAccumulator >= -1.0f)) skipAccumulator = -1.0f;
    if (skipAccumulator > (float)rate + 1.0f) skipAccumulator = (float)rate + 1.0f;
    lastAutoSkip = count;
    return count;
}

void RunControl::StopAfterAdvance() {
    frameAdvancePending = false;
    core.HaltCore();
    core.SetCoreRunning(false);
    core.MuteSound(true);
}

void RunControl::ThrottleFrame(bool allowWait, int skipCount) {
    const u32 rate = skipCount < 0 ? frameSkipRate : (u32)skipCount;
    const s32 ffLimit = skipCount < 0 ? 9 : skipCount;
    if (rate != lastSkipRate) {
        lastSkipRate = rate;
        framesToSkip = 0;
    }

    if (skipNextFrame && skipCount != 0 && !frameAdvancePending && !(frameAdvanceHeld && !fastForward)) {
        framesToSkip--;
        skipNextFrame = framesToSkip >= 1;
        framesSkipped++;
        if (!core.AviRecording()) core.RequestFrameSkip();
    } else {
        framesSkipped = 0;
        if (framesToSkip > 0) skipNextFrame = true;
    }

    if (fastForward && !frameLimitHold) {
        if (framesSkipped < ffLimit) {
            skipNextFrame = true;
            framesToSkip = 1;
        } else if (framesToSkip < 1) {
            framesToSkip += ffLimit;
        }
    } else if (frameLimit && (!frameLimitHold || fastForward) && allowWait) {
        waitStart = clock.Now();
        if (!fastForward) WaitForFrameTime();
    }

    bool toConsistency = false;
    if (autoFrameSkip && frameSkipRate != 0) {
        if (frameAdvancePending) {
            // straight to the frame-advance end
        } else if (frameAdvanceHeld) {
            toConsistency = true;
        } else {
            UpdateAutoFrameSkipController();
            if (framesToSkip < 1) framesToSkip += (s32)DecideAutoFrameSkip(rate);
        }
    } else if (framesToSkip < 1) {
        framesToSkip += (s32)rate;
    }

    if (!toConsistency && frameAdvancePending && allowWait) StopAfterAdvance();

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
    pausedByMinimize = false;
    core.SetCoreRunning(true);
    core.MuteSound(false);
    if (withMessage) core.Log("Emulation unpaused\n");
    core.PauseStateChanged();
}

void RunControl::Pause() {
    pausedByFocusLoss = false;
    const bool running = core.CoreRunning();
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
    if (userPaused && autoFrameSkip && frameSkipRate != 0) ResetAutoFrameSkip();
    const bool running = core.CoreRunning();
    if (running && !userPaused) return;
    if (!running && !userPaused) {
        CorePause(false);
        userPaused = true;
    }
    CoreUnpause(true);
    userPaused = false;
}

void RunControl::TogglePause() {
    pausedByFocusLoss = false;
    if (!userPaused) {
        CorePause(true);
        userPaused = true;
        return;
    }
    if (autoFrameSkip && frameSkipRate != 0) ResetAutoFrameSkip();
    if (!romLoaded) {
        userPaused = false;
        return;
    }
    if (corePaused) CoreUnpause(true);
    userPaused = false;
}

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
        core.CancelFrameSkip();
        return;
    }
    Unpause();
    frameAdvancePending = false;
    frameAdvanceHeld = true;
}

void RunControl::RequestQuit() {
    quitRequested = true;
    core.HaltCore();
    core.SetCoreRunning(false);
}
