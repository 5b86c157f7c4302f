// The command table assembled: the menus' builders, the hotkeys' own rows, the contributed rows.
#include "frontend/qt/command_builders.h"
#include "frontend/qt/commands.h"

std::vector<CommandRow> CommandRows_All() {
    std::vector<CommandRow> rows;
    CommandRows_File(rows);
    CommandRows_View(rows);
    CommandRows_Config(rows);
    CommandRows_Tools(rows);
    CommandRows_Help(rows);
    CommandRows_Hotkeys(rows);
    const std::vector<CommandRow>& more = Command_Contributed();
    rows.insert(rows.end(), more.begin(), more.end());
    for (CommandRow& row : rows)
        row.checkable = row.checked != nullptr;
    return rows;
}
