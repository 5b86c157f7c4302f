/*
 * Holds the state shared between the core and its front end, and forwards microphone and
 * breakpoint requests to whichever callbacks are installed.
 */
#include "core/neighbours/frontend.h"

std::mutex EmulationLock;
std::atomic<bool> emulationPaused{false};
u32 turboPhase[INPUT_BUTTON_COUNT] = {};
bool autoHoldToggle[INPUT_BUTTON_COUNT] = {};

static MicSampleSource micSource = nullptr;
static BreakpointCallback breakpointCallback = nullptr;
// Passed back unchanged on each notification and never freed here, so it must stay valid while the
// callback is installed.
static void* breakpointUserData = nullptr;

void Frontend_SetMicSampleSource(MicSampleSource source) {
    micSource = source;
}
u8 FeedMicSample() {
    return micSource ? micSource() : 0x80;
}

void Frontend_SetBreakpointCallback(BreakpointCallback callback, void* userData) {
    breakpointCallback = callback;
    breakpointUserData = userData;
}

void Frontend_NotifyBreakpoint(int procNum, u32 address) {
    if (breakpointCallback) breakpointCallback(procNum, address, breakpointUserData);
}
