#pragma once
// The headless runner's scripts (--lua) and overlay (--osd): the contexts of the script files,
// the callback runs around each frame, the overlay drawn after it and laid over the screenshots.
#include <string>
#include <vector>
#include "types.h"

// fixedStart: the display's clock runs from startMilliseconds with the emulated time (the same
// pictures on every run); picture: the shown screens for gui.getpixel and gui.gdscreenshot.
void ScriptRun_Configure(bool osd, bool fixedStart, s64 startMilliseconds, const u32* (*picture)());
bool ScriptRun_CheckFiles(const std::vector<std::string>& files, std::string& why);
// signalled: whether a stop signal came; a script still running then ends quietly (also an
// endless loop), as one waiting on frames does after ScriptRun_FramesOver.
void ScriptRun_Start(const std::vector<std::string>& files, bool (*signalled)());
// No frame is left to run: scripts asking for one end.
void ScriptRun_FramesOver();
void ScriptRun_StartPending();
void ScriptRun_BeginFrame();
void ScriptRun_BeforeFrame();
void ScriptRun_AfterFrame();
void ScriptRun_End();
// A script stopped with an error: the run ends (exit 8).
bool ScriptRun_Failed();
void ScriptRun_ShowMessage(const char* text);
// The overlay of the last frame laid over an RGB picture of both screens (any size).
void ScriptRun_LayOverlay(u8* rgb, u32 width, u32 height);
