#pragma once
// One frame of the console with what is done around it, in the one order every front end and
// every script frame function follows: the host's input, a playing movie's record, the scripts'
// before-frame functions, the input into the key registers (once), a recording movie's record,
// the core frame and the sound step, the recorders, the scripts' after-frame functions, the
// finished picture, and a call another thread queued for the emulation thread.
// What lies above this layer (the host's devices, the scripts, the display, the recorders)
// comes in as hooks the front end sets; a hook not set is skipped.
#include <functional>

struct FrameStepHooks {
    // Stages the host's input of the frame and commits it (Input_Commit).
    std::function<void()> pollInput;
    // The scripts' before-frame functions: their joypad and stylus sets change the pending input.
    std::function<void()> beforeFrame;
    // Right after the core frame and its sound step, outside the emulation lock: the recorders.
    std::function<void()> recorders;
    // The scripts' after-frame functions and the overlay they and the display draw.
    std::function<void()> afterFrame;
    // The finished picture (with the overlay) to the display.
    std::function<void()> publish;
};

void FrameStep_SetHooks(FrameStepHooks hooks);
// One frame step on the emulation thread.
void FrameStep_Run();
// True while the step runs the core frame; the scripts' frame functions may not step then.
bool FrameStep_InsideFrame();
// True from a step's start to its end, its hooks included (the scripts' frame functions): what
// must land between frames waits for the step's queued calls.
bool FrameStep_InsideStep();
// A call for the emulation thread, run at the end of the next frame step; from any thread.
void FrameStep_Queue(std::function<void()> call);
