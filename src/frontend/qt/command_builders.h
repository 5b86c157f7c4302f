#pragma once
// The command table's builders, one per menu (and one for the hotkeys without a menu command);
// each appends its rows.
#include <vector>

#include "frontend/qt/command_window.h"
#include "frontend/qt/commands.h"
#include "frontend/qt/desktop_session.h"

void CommandRows_File(std::vector<CommandRow>& rows);
void CommandRows_View(std::vector<CommandRow>& rows);
void CommandRows_Config(std::vector<CommandRow>& rows);
void CommandRows_Tools(std::vector<CommandRow>& rows);
void CommandRows_Help(std::vector<CommandRow>& rows);
void CommandRows_Hotkeys(std::vector<CommandRow>& rows);

// Shorthands of the builders.
using C = CommandContext;
using R = CommandRow;
constexpr bool GAME = true, ANY = false;
// The mnemonic digits of the numbered families' items (slots, frame skips).
inline constexpr const char* DIGIT_TEXTS[10] = {"&0", "&1", "&2", "&3", "&4", "&5", "&6", "&7", "&8", "&9"};
