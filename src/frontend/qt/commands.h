#pragma once
// The desktop program's commands as data: one row per command (its number, a name, the menu
// text, whether it is a check item, whether it needs a game, the hotkey whose key the menu shows,
// and the reason when it is not built yet), and the menu bar's layout over them. The window
// builds its menus, shortcut texts and enabling from these; the texts are the Japanese source
// texts, translated in the "Commands" context where they are shown.
#include <vector>
#include "types.h"

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

constexpr const char* COMMAND_TEXT_CONTEXT = "Commands";

struct CommandRow {
    int id;            // the command number the menus, hotkeys and scripts' menus use
    const char* name;  // a stable name for logs and tests
    const char* text;  // the menu text ("\t" starts a fixed shortcut text)
    bool checkable;    // a check item: its mark follows the program's state
    bool needsGame;    // greyed while no game is loaded
    int hotkey;        // the hotkey whose binding the menu shows after the text, or -1
    const char* later; // not built yet: why (the item is greyed, the reason its tip); else null
};

// Every command, the generated families (save slots, frame skips, filters) included.
const std::vector<CommandRow>& CommandTable();
// The row of id, or null.
const CommandRow* Command_Find(int id);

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
