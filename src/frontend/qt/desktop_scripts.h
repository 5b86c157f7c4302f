#pragma once
// The Lua host and the on-screen display in the desktop program's window: the script windows and
// the scripts' menus, the HUD menu's display switches and its layout editor. The callbacks
// around each frame and the overlay they draw are the session's.
#include <functional>

#include "types.h"

class DesktopSession;
class IniFile;
class MainWindow;
class ScreenView;
struct DisplayLayout;

// What the scripts' side of the window works with: the settings, the window and its view, the
// layout the mouse is read in, the session whose scripts stop at the quit, and the runner of
// the menu commands.
struct ScriptsWindowSide {
    IniFile& ini;
    MainWindow* window;
    ScreenView* view;
    const DisplayLayout& layout;
    DesktopSession& session;
    std::function<void(int id)> runCommand;
};

void DesktopScripts_Start(const ScriptsWindowSide& side);
// A command of the scripts' own menus; false for other commands. (The HUD's switches and its
// layout editor are rows of the command table, contributed by this side.)
bool DesktopScripts_Command(int id);
// A press, drag (down) or release of the mouse at view pixels: true when the HUD layout editor
// takes it (the game then gets no touch).
bool DesktopScripts_HudMouse(int x, int y, bool down);
void DesktopScripts_Shutdown();
