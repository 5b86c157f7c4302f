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
// The game's own cheat file into the emptied list, at each game loaded: one that is missing is
// no cheats; one refused (it holds no usable cheat) is kept as it is, and why stays for the
// front end (Cheats_GameFileFault).
void Cheats_LoadGameFile(const std::string& path);
// "the game's cheat file 'PATH': it holds no usable cheat: line ..." for the game loaded last;
// empty when its file was taken or there is none.
const std::string& Cheats_GameFileFault();
// The entries added to the list, enabled.
void Cheats_AddEnabled(const std::vector<CheatEntry>& entries);
