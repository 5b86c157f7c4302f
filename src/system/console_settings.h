#pragma once
// The console's settings as a front end reads and changes them: the core's (CoreSettings:
// processors, timing, BIOS and firmware files, the 2D engines and their layers, cheats off, stylus
// pressure, the sound channels muted), the firmware's user settings in it, and the 3D renderers'
// (Render3DSettings, GLRenderSettings). A front end reads a copy and hands back a changed one;
// a change takes effect between frames: at once outside a frame step, and from inside one (a
// script's frame function that runs the window's messages, a dialog opened from there) at the
// step's end, so no field changes while a frame reads it. Until then the reads give the change.
#include "core/settings.h"
#include "firmware/user_settings.h"
#include "gfx3d/render_settings.h"
#include "opengl/gl_settings.h"

CoreSettings ConsoleSettings_Core();
Render3DSettings ConsoleSettings_3D();
GLRenderSettings ConsoleSettings_OpenGL();
// The loaded game's hacks (its patches and quirks, chosen at its load) stay as they are: only
// whether hacks are enabled comes from the front end.
void ConsoleSettings_ApplyCore(const CoreSettings& s);
void ConsoleSettings_Apply3D(const Render3DSettings& s);
void ConsoleSettings_ApplyOpenGL(const GLRenderSettings& s);
// The recompiler turned on or off, or restarted for a new block size (quiet: no message).
void ConsoleSettings_ResetRecompiler(bool enabled, bool quiet);
