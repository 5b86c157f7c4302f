#pragma once
// The Lua host and the on-screen display in the desktop program: the callbacks around each frame,
// the overlay they draw (handed to the display with the frame's page, so that the display never
// reads the overlay while it is drawn), and the HUD menu's display switches.
#include "types.h"

class IniFile;

void DesktopScripts_Start(IniFile& ini);
// Between the host input's copy into the pending input and the frame.
void DesktopScripts_BeforeFrame();
// After the frame: the scripts' callbacks and the display's lines and counters; the overlay's
// 256 x 384 pixels (0xAARRGGBB) when it shows something, else null.
const u32* DesktopScripts_AfterFrame(int fps);
// A HUD menu command (display switches, the layout editor); false for other commands.
bool DesktopScripts_Command(int id);
// A press, drag (down) or release of the mouse at view pixels: true when the HUD layout editor
// takes it (the game then gets no touch).
bool DesktopScripts_HudMouse(int x, int y, bool down);
// Asks every script to stop (the program is quitting); they stop when they next get control.
void DesktopScripts_StopForQuit();
void DesktopScripts_Shutdown();
