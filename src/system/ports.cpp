/*
 * Routes each port of the record to the subsystem that calls it; removal installs an empty record,
 * so both directions share one path.
 */
#include "system/ports.h"

#include "system/display.h"
#include "system/input.h"

void ConsolePorts_Install(const ConsolePorts& ports) {
    HostInterface_Set(ports.host);
    UserMessages_Set(ports.messages);
    Display_SetFrameListener(ports.frames);
    FrameStep_SetHooks(ports.frameStep);
    Frontend_SetBreakpointCallback(ports.breakpoint, ports.breakpointData);
    ConsoleInput_SetRumbleCallback(ports.rumble);
}

void ConsolePorts_Remove() {
    ConsolePorts_Install({});
}
