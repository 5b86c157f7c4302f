#pragma once
// Frames of the machine with a virtual SDL pad's button held or released, through the desktop
// program's input path.
#include <SDL.h>

#include "core/input.h"
#include "frontend/qt/host_input.h"
#include "system/system.h"

inline void RunFramesWithPad(HostInput& in, SDL_Joystick* j, bool pressed, int frames, int button = 0) {
    SDL_JoystickSetVirtualButton(j, button, pressed ? 1 : 0);
    for (int f = 0; f < frames; f++) {
        in.PollJoysticks();
        u8 b[14];
        in.ProcessHostInput(true, b);
        HostInput_SendToCore(b, false, 0, 0);
        Input_Apply();
        ExecuteCoreFrame();
    }
}
