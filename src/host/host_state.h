#pragma once
// What the machine asks of the program around it beyond the host interface: the paused state,
// the microphone feed, the per-button auto-hold toggles and the breakpoint notification. A front
// end (the headless runner, a windowed one) installs its own microphone feed and breakpoint
// callback; with none installed the microphone is silent (0x80) and a breakpoint only pauses.
#include <atomic>
#include "types.h"

constexpr int HOST_BUTTON_COUNT = 14;

// The front end's paused state; a breakpoint hit sets it.
extern std::atomic<bool> emulationPaused;

// Per-button auto-hold toggles of the front end; a movie start clears them.
extern bool autoHoldToggle[HOST_BUTTON_COUNT];
void Host_ClearAutoHold();

// The next byte of the microphone channel: from the installed source, else from the
// microphone unit (host/microphone.h).
using MicSampleSource = u8 (*)();
u8 FeedMicSample(bool keyHeld); // keyHeld: the microphone key of the applied input

// Called on the emulation thread when a processor reaches one of its breakpoints.
using BreakpointCallback = void (*)(int procNum, u32 address, void* userData);
void Frontend_SetBreakpointCallback(BreakpointCallback callback, void* userData);
void Frontend_NotifyBreakpoint(int procNum, u32 address);
