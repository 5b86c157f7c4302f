#pragma once
// The scripts' menu entries (emu.addmenu) in the main window's menu bar: drawn from the Lua host's
// menu model whenever the model changes, a click running the entry's handler, and the scripts'
// menu-start functions run when a menu of the bar opens. All of it on the main thread, which is
// the emulation thread: the handlers run between frames, in the one Lua state of their script.
#include <functional>

class MainWindow;
class QAction;

// The window's own menus join the model (a script may add to them) and the model's changes are
// drawn from now on; a click on an entry runs runCommand with its command id.
void ScriptMenus_Install(MainWindow* window, std::function<void(int id)> runCommand);
void ScriptMenus_Uninstall();
// A script menu command (58200-58399): runs its handler; false for any other id.
bool ScriptMenus_Command(int id);
// True for an action that shows a script's entry (the window's own menu rebuilds keep it).
bool ScriptMenus_Owns(const QAction* action);
