#include "host/frame_skip.h"

#include <cmath>
#include <cstdlib>

bool FrameSkipControl::Decide(int skipCount, const FrameSkipInputs& in) {
    const u32 rate = skipCount < 0 ? frameSkipRate : (u32)skipCount;
    const u32 fastForwardLimit = skipCount < 0 ? 9u : (u32)skipCount;
    if (rate != lastSkipRate) {
        lastSkipRate = rate;
        framesToSkip = 0;
    }
    bool raise = false;
    if (skipNextFrame && skipCount != 0 && !in.frameAdvancePending &&
        !(in.frameAdvanceHeld && !in.fastForward)) {
        framesToSkip--;
        skipNextFrame = framesToSkip >= 1;
        framesSkipped++;
        raise = !in.aviRecording;
    } else {
        framesSkipped = 0;
        if (framesToSkip > 0) skipNextFrame = true;
    }
    if (in.fastForward && !in.frameLimitHold) {
        if (framesSkipped < fastForwardLimit) {
            skipNextFrame = true;
            framesToSkip = 1;
        } else if (framesToSkip < 1) {
            framesToSkip += (s32)fastForwardLimit;
        }
    }
    if (autoFrameSkip && frameSkipRate != 0) {
        if (in.frameAdvancePending || in.frameAdvanceHeld) return raise;
        // The controller's update needs the front end's clock: it runs UpdateController first.
        if (framesToSkip < 1) framesToSkip += (s32)DecideAutoFrameSkip(rate);
    } else if (framesToSkip < 1) {
        framesToSkip += (s32)rate;
    }
    return raise;
}

bool FrameSkipControl::UpdateController(double now, double waitStart, float framePeriodSeconds) {
    float elapsed = (float)(now - controllerStamp);
    if (elapsed > 1.0f) elapsed = 1.0f;
    float error = (float)((waitStart >= 0 ? waitStart : now) - controllerStamp) - framePeriodSeconds;
    if (!(error <= 1.0f && error >= -1.0f)) error = 0; // also not a number
    const float derivative = error - lastError;
    lastError = error;
    errorIntegral = (error * elapsed + errorIntegral) * 0.99f;
    // A first call straight after a reset has no elapsed time to divide by.
    const float slope = elapsed > 0 ? derivative / elapsed * 0.04f : 0.0f;
    const float delta = slope + error * 40.0f + errorIntegral * 0.55f;
    skipAccumulator += delta;
    controllerStamp = now;
    return delta > 0 && skipAccumulator > 0;
}

u32 FrameSkipControl::DecideAutoFrameSkip(u32 rate) {
    s64 i = (s64)skipAccumulator; // toward zero
    fraction += skipAccumulator - (float)i;
    bool down = true;
    while (fraction >= 1) {
        if (i > (s64)lastAutoSkip) {
            down = false;
            break;
        }
        if (i >= (s64)rate) break;
        i++;
        fraction -= 1;
    }
    if (down)
        while (fraction <= -1 && i >= (s64)lastAutoSkip && i > 0) {
            i--;
            fraction += 1;
        }
    const u32 count = i < 0 ? 0u : (i > (s64)rate ? rate : (u32)i);
    if (fraction >= 4) fraction = 4;
    if (!(fraction > -4)) fraction = -4;
    if (!(skipAccumulator >= -1)) skipAccumulator = -1;
    if (skipAccumulator > (float)rate + 1) skipAccumulator = (float)rate + 1;
    lastAutoSkip = count;
    return count;
}

void FrameSkipControl::ResetAutoFrameSkip(double now) {
    controllerStamp = now;
    skipAccumulator /= 2;
}

void FrameSkip_ParseSetting(const std::string& value, FrameSkipControl& control) {
    if (value.rfind("AUTO", 0) == 0) {
        control.autoFrameSkip = true;
        const std::string rest = value.substr(4);
        const long n = rest.empty() ? 9 : std::strtol(rest.c_str(), nullptr, 10);
        control.frameSkipRate = n < 0 ? 9u : (u32)(n > 9 ? 9 : n);
        return;
    }
    control.autoFrameSkip = false;
    const long n = std::strtol(value.c_str(), nullptr, 10);
    control.frameSkipRate = n < 0 ? 0u : (u32)(n > 9 ? 9 : n);
}
