#pragma once
// The ports from the console to the program around it, in one record: a front end fills it in one
// place and hands it over before the console starts (InitSystem), and takes it back at its end. A
// port left empty keeps the console's own default (the base host object, messages on standard
// output, no listener, no hooks). What the console asks of its host: pauses, messages, the
// scripts' frames and the on-screen display (host); information, questions and errors
// (messages); the finished frames (frames, given to the display whenever it is made); the frame
// step's hooks; a breakpoint reached (on the emulation thread); the rumble pak's motor.
#include "gpu/frame_listener.h"
#include "host/host_interface.h"
#include "host/host_state.h"
#include "system/frame_step.h"

struct ConsolePorts {
    HostInterface* host = nullptr;
    const UserMessageCallbacks* messages = nullptr;
    GpuFrameListener* frames = nullptr;
    FrameStepHooks frameStep;
    BreakpointCallback breakpoint = nullptr;
    void* breakpointData = nullptr;
    void (*rumble)(bool on) = nullptr;
};

void ConsolePorts_Install(const ConsolePorts& ports);
// Every port back to the console's default.
void ConsolePorts_Remove();
