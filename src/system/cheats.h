#pragma once
// The running game's cheats as a front end edits them: its list (CheatList, CheatEntry), the
// RAM search behind the search dialog (CheatSearch) and the R4 cheat databases (CheatDatabase)
// a list is filled from. The list and the search exist from InitSystem on.
#include <string>
#include <vector>

#include "cheats/cheat_database.h"
#include "cheats/cheats.h"

CheatList* Cheats_List();
CheatSearch* Cheats_Search();
// The list read from a cheat file, which it is saved to from then on; false with why.
bool Cheats_LoadFile(const std::string& path, std::string& why);
// The entries added to the list, enabled.
void Cheats_AddEnabled(const std::vector<CheatEntry>& entries);
