#pragma once
// The desktop program's commands as data: one row per command (its number, a name, the menu
// text, the hotkey whose key the menu shows, whether it needs a game, its handler, how its tick
// and its enabling are read, and the reason when it is not built yet), and the menu bar's layout
// over them. The window builds its menus, shortcut texts, ticks and enabling from the rows, and
// every menu click, hotkey and script command runs through the row's handler. The texts are the
// Japanese source texts, translated in the "Commands" context where they are shown.
#include <vector>
#include "types.h"

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

constexpr const char* COMMAND_TEXT_CONTEXT = "Commands";
constexpr int NO_HOTKEY = -1;

class Desktop;
// A handler gets the program and the command's own number (a family of rows shares one).
using CommandRun = void (*)(Desktop& d, int id);
// A tick or an enabling read from the program's state.
using CommandState = bool (*)(Desktop& d, int id);

struct CommandRow {
    int id;           // the command number the menus, hotkeys and scripts' menus use
    const char* name; // a stable name for logs and tests
    const char* text; // the menu text ("\t" starts a fixed shortcut text)
    bool needsGame;   // greyed while no game is loaded
    int hotkey; // the hotkey whose binding the menu shows after the text (and which runs it), or NO_HOTKEY
    CommandRun run;         // what the command does; null only while later says why
    CommandState checked;   // a check item: whether it is ticked; null for a plain item
    CommandState enabled;   // usable now (beyond needsGame); null: always
    const char* later;      // not built yet: why (the item is greyed, the reason its tip); else null
    bool checkable = false; // a check item (set from checked, or for a not-built one from its row)
};

// Every command, the generated families (save slots, frame skips, filters) included.
const std::vector<CommandRow>& CommandTable();
// The row of id, or null.
const CommandRow* Command_Find(int id);
// The row whose hotkey is hotkey, or null.
const CommandRow* Command_FindByHotkey(int hotkey);
// Usable now: built, a game loaded when it needs one, and its own enabling.
bool Command_Usable(const CommandRow& row, Desktop& d, bool romLoaded);

enum class MenuNodeKind : u8 {
    MENU, // a menu (in the bar, or a submenu of the menu open): text
    END,  // closes the menu open
    ITEM, // the command id
    SEPARATOR,
    RECENT_ROMS, // the recent-games submenu, filled at run time
    LANGUAGE,    // the language submenu
    SCRIPTS,     // the open script windows and recent scripts follow the menu's fixed items
};
struct MenuNode {
    MenuNodeKind kind;
    int id;           // ITEM
    const char* text; // MENU
};
// The menu bar from the left, each menu's items from the top.
const std::vector<MenuNode>& MenuLayout();
