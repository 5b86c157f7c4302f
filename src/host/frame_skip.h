#pragma once
// The front end's frame-skip decision, run once after every emulated frame: whether the coming
// frame is drawn or only emulated. A skipped frame is emulated in full; only the drawing work is
// left out by the core (FrameSkip_Request). Windowed and headless front ends share it; the
// frame limiter's waiting is each front end's own.
#include <string>

#include "types.h"

struct FrameSkipInputs {
    bool frameAdvancePending = false;
    bool frameAdvanceHeld = false;
    bool fastForward = false;
    bool frameLimitHold = false;
    bool aviRecording = false; // every frame is then drawn, the decisions still counted
};

class FrameSkipControl {
  public:
    bool autoFrameSkip = false;
    u32 frameSkipRate = 0;

    // Steps 1-4 of the throttle without the wait: skipCount < 0 uses frameSkipRate (with 9 as
    // the fast-forward limit), 0 or more is both the count and the limit. True when the core's
    // skip flag is to be raised for the coming frame.
    bool Decide(int skipCount, const FrameSkipInputs& in);

    // The automatic controller's update (seconds; waitStart < 0 when no wait was made). True
    // when the limiter's next wait should be one frame period shorter.
    bool UpdateController(double now, double waitStart, float framePeriodSeconds);
    // The automatic count for `rate`, moving by at most one from the last decision.
    u32 DecideAutoFrameSkip(u32 rate);
    // Restarts the elapsed-time measurement and halves the accumulator.
    void ResetAutoFrameSkip(double now);

    s32 FramesToSkip() const { return framesToSkip; }

  private:
    u32 lastSkipRate = 0;
    s32 framesToSkip = 0;
    bool skipNextFrame = false;
    u32 framesSkipped = 0;
    // Automatic controller.
    double controllerStamp = 0;
    float lastError = 0, errorIntegral = 0, skipAccumulator = 0, fraction = 0;
    u32 lastAutoSkip = 0;
};

// The ini value "Video" / "FrameSkip": "AUTO" (limit 9), "AUTO<n>" (limit n, negative gives 9), or
// a fixed count.
void FrameSkip_ParseSetting(const std::string& value, FrameSkipControl& control);
