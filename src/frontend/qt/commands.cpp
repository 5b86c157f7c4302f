/*
 * Finds and runs commands from one table built on first use. Menu clicks and scripts come in by
 * id, hotkeys by hotkey number; both look the row up through an index made once and run its
 * handler only while Command_Usable agrees. Releases skip that check.
 */
#include "frontend/qt/commands.h"

#include <unordered_map>

#include "frontend/qt/command_window.h"
#include "frontend/qt/desktop_session.h"

namespace {

// Row index by a key of the row (its id, its hotkey).
template <int CommandRow::*KEY> const CommandRow* FindBy(int key) {
    static const std::unordered_map<int, size_t> index = [] {
        std::unordered_map<int, size_t> m;
        const std::vector<CommandRow>& rows = CommandTable();
        // emplace keeps the first row for a repeated key, and rows keyed NO_HOTKEY stay out.
        for (size_t i = 0; i < rows.size(); i++)
            if (rows[i].*KEY != NO_HOTKEY) m.emplace(rows[i].*KEY, i);
        return m;
    }();
    const auto it = index.find(key);
    return it == index.end() ? nullptr : &CommandTable()[it->second];
}

} // namespace

const std::vector<CommandRow>& CommandTable() {
    static const std::vector<CommandRow> rows = CommandRows_All();
    return rows;
}

const CommandRow* Command_Find(int id) {
    return FindBy<&CommandRow::id>(id);
}

const CommandRow* Command_FindByHotkey(int hotkey) {
    return FindBy<&CommandRow::hotkey>(hotkey);
}

bool Command_Usable(const CommandRow& row, CommandContext& c) {
    if (!row.run || row.later) return false;
    if (row.needsGame && !c.session.romLoaded) return false;
    return !row.enabled || row.enabled(c, row);
}

bool Command_Run(CommandContext& c, int id) {
    const CommandRow* row = Command_Find(id);
    if (!row) return false;
    // A hotkey or a script reaches a command as the menu does: not while it is greyed.
    if (Command_Usable(*row, c)) row->run(c, *row);
    c.window.UpdateMenuState();
    return true;
}

void Command_HotkeyPress(CommandContext& c, int hotkey, bool justPressed) {
    const CommandRow* row = Command_FindByHotkey(hotkey);
    if (!row) return;
    // A row with menu text goes through Command_Run, so it fires once per press and refreshes the
    // menus; a row without text runs at each repeat, with no refresh from here.
    if (row->text) {
        if (justPressed) Command_Run(c, row->id);
        return;
    }
    CommandContext press{c.session, c.window, justPressed};
    if (Command_Usable(*row, press)) row->run(press, *row);
}

void Command_HotkeyRelease(CommandContext& c, int hotkey) {
    const CommandRow* row = Command_FindByHotkey(hotkey);
    if (row && row->release) row->release(c, *row);
}
