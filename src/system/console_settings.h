#pragma once
// The console's settings as a front end reads and sets them, between frames: the core's
// (CoreSettings: processors, timing, BIOS and firmware files, the 2D engines and their layers,
// cheats off, stylus pressure, the sound channels muted), the firmware's user settings and their
// MAC address text, and the 3D renderers' (Render3DSettings, GLRenderSettings).
#include "core/settings.h"
#include "firmware/user_settings.h"
#include "gfx3d/render_settings.h"
#include "opengl/gl_settings.h"

CoreSettings& ConsoleSettings_Core();
Render3DSettings& ConsoleSettings_3D();
GLRenderSettings& ConsoleSettings_OpenGL();
// The recompiler turned on or off, or restarted for a new block size (quiet: no message).
void ConsoleSettings_ResetRecompiler(bool enabled, bool quiet);
