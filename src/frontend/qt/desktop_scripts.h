#pragma once
// The Lua host and the on-screen display in the desktop program's window: the script windows and
// the scripts' menus, the HUD menu's display switches and its layout editor. The callbacks
// around each frame and the overlay they draw are the session's.
#include "types.h"

class IniFile;

void DesktopScripts_Start(IniFile& ini);
// A HUD menu command (display switches, the layout editor); false for other commands.
bool DesktopScripts_Command(int id);
// A press, drag (down) or release of the mouse at view pixels: true when the HUD layout editor
// takes it (the game then gets no touch).
bool DesktopScripts_HudMouse(int x, int y, bool down);
void DesktopScripts_Shutdown();
