#pragma once
// The desktop program's commands as data: one row per command (its number, a name, the menu
// text, the hotkey whose key the menu shows, whether it needs a game, its handler, how its tick
// and its enabling are read, and the reason when it is not built yet), and the menu bar's layout
// over them. The window builds its menus, shortcut texts, ticks and enabling from the rows, and
// every menu click, hotkey and script command runs through the row's handler. The texts are the
// Japanese source texts, translated in the "Commands" context where they are shown.
//
// The rows come from one builder per menu (commands_*.cpp) and from the modules that own what a
// command opens (a tool window, the HUD), which contribute their rows from their own files.
// Hotkeys without a menu command are rows of their own, with no text and no menu place.
#include <initializer_list>
#include <vector>

#include "types.h"

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

constexpr const char* COMMAND_TEXT_CONTEXT = "Commands";
constexpr int NO_HOTKEY = -1;
// The numbers of the hotkeys' own rows: this plus the hotkey (far above the menus' numbers).
constexpr int HOTKEY_COMMAND_BASE = 90000;

struct CommandContext;
struct CommandRow;
// A handler gets the session and window, and its row (a family of rows shares one handler and
// tells its members apart by the row's value).
using CommandRun = void (*)(CommandContext& c, const CommandRow& row);
// A tick or an enabling read from the program's state.
using CommandState = bool (*)(CommandContext& c, const CommandRow& row);

struct CommandRow {
    int id = 0;                 // the command number the menus, hotkeys and scripts' menus use
    const char* name = nullptr; // a stable name for logs and tests
    // The menu text ("\t" starts a fixed shortcut text); null for a hotkey's own row (no menu).
    const char* text = nullptr;
    bool needsGame = false;         // greyed while no game is loaded
    int hotkey = NO_HOTKEY;         // the hotkey whose binding the menu shows (and which runs it)
    CommandRun run = nullptr;       // what the command does; null only while later says why
    CommandState checked = nullptr; // a check item: whether it is ticked; null for a plain item
    CommandState enabled = nullptr; // usable now (beyond needsGame); null: always
    const char* later = nullptr;    // not built yet: why (the item is greyed, the reason its tip)
    int value = 0;                  // the member of a family: a slot, a size, a mode, a button
    // A hotkey's own row: what its release does (null: nothing); its press runs at each
    // repeat too, and the handler tells the first press by the context.
    CommandRun release = nullptr;
    void (*open)() = nullptr; // a tool window's opener, which run calls
    bool checkable = false;   // a check item (set from checked, or for a not-built one from its row)
};

// Every command, the generated families (save slots, frame skips, filters) and the contributed
// rows included.
const std::vector<CommandRow>& CommandTable();
// The rows as the builders make them (the table is made of them once).
std::vector<CommandRow> CommandRows_All();
// The row of id, or null.
const CommandRow* Command_Find(int id);
// The row whose hotkey is hotkey, or null.
const CommandRow* Command_FindByHotkey(int hotkey);
// Usable now: built, a game loaded when it needs one, and its own enabling.
bool Command_Usable(const CommandRow& row, CommandContext& c);
// A menu click or a script's menu command: the row's handler when it is usable, then the menus
// refreshed; false when id has no row.
bool Command_Run(CommandContext& c, int id);
// A hotkey pressed (justPressed false at a repeat) or released: a menu command's hotkey runs it
// once per press as the menu would; a hotkey's own row runs at each repeat and at its release.
void Command_HotkeyPress(CommandContext& c, int hotkey, bool justPressed);
void Command_HotkeyRelease(CommandContext& c, int hotkey);

// Rows a module adds from its own file, registered before the program starts:
//   static const CommandContribution rows({{.id = 109, .name = "memory_viewer", ...}});
inline std::vector<CommandRow>& Command_Contributed() {
    static std::vector<CommandRow> rows;
    return rows;
}
struct CommandContribution {
    CommandContribution(std::initializer_list<CommandRow> rows) {
        Command_Contributed().insert(Command_Contributed().end(), rows);
    }
};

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
