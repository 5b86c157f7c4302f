#pragma once
// What the console core needs of the program around it: the emulation lock, the paused
// state, the microphone feed, the per-button turbo and auto-hold state and the breakpoint
// notification. A front end (the headless runner, a windowed one) installs its own
// microphone feed and breakpoint callback; with none installed the microphone is silent
// (0x80) and a breakpoint only pauses.
#include <atomic>
#include <mutex>
#include "types.h"

constexpr int INPUT_BUTTON_COUNT = 14;

// Held around every ExecuteCoreFrame and by every other thread that touches the machine.
extern std::mutex EmulationLock;
// The front end's paused state; a breakpoint hit sets it.
extern std::atomic<bool> emulationPaused;

// Per-button turbo phase counters (0-3, saved in savestates) and auto-hold toggles.
extern u32 turboPhase[INPUT_BUTTON_COUNT];
extern bool autoHoldToggle[INPUT_BUTTON_COUNT];

// Next 8-bit unsigned microphone sample (128 = silence).
using MicSampleSource = u8 (*)();
void Frontend_SetMicSampleSource(MicSampleSource source);
u8 FeedMicSample();

// Called on the emulation thread when a processor reaches one of its breakpoints.
using BreakpointCallback = void (*)(int procNum, u32 address, void* userData);
void Frontend_SetBreakpointCallback(BreakpointCallback callback, void* userData);
void Frontend_NotifyBreakpoint(int procNum, u32 address);
