/*
 * Holds the pause flag, the auto-hold toggles and the optional hooks that stand between the
 * machine and its front end.
 */
#include "host/host_state.h"

#include "host/microphone.h"

std::atomic<bool> emulationPaused{false};
bool autoHoldToggle[HOST_BUTTON_COUNT] = {};

void Host_ClearAutoHold() {
    for (bool& t : autoHoldToggle)
        t = false;
}

static MicSampleSource micSource = nullptr;
static BreakpointCallback breakpointCallback = nullptr;
static void* breakpointUserData = nullptr;

u8 FeedMicSample(bool keyHeld) {
    return micSource ? micSource() : Mic_Feed(keyHeld);
}

// userData is handed back unchanged with each notification; a null callback turns notification
// off.
void Frontend_SetBreakpointCallback(BreakpointCallback callback, void* userData) {
    breakpointCallback = callback;
    breakpointUserData = userData;
}

void Frontend_NotifyBreakpoint(int procNum, u32 address) {
    if (breakpointCallback) breakpointCallback(procNum, address, breakpointUserData);
}
