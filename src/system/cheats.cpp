#include "system/cheats.h"

CheatList* Cheats_List() {
    return cheatList;
}

CheatSearch* Cheats_Search() {
    return cheatSearch;
}

bool Cheats_LoadFile(const std::string& path, std::string& why) {
    if (!cheatList) {
        why = "the console has not started";
        return false;
    }
    cheatList->SetFilePath(path);
    return cheatList->Load(&why);
}

namespace {
std::string gameFileFault;
}

void Cheats_LoadGameFile(const std::string& path) {
    gameFileFault.clear();
    if (!cheatList) return;
    cheatList->Clear();
    cheatList->SetFilePath(path);
    if (std::string why; !cheatList->Load(&why) && cheatList->Refused())
        gameFileFault = "the game's cheat file '" + path + "': " + why;
}

const std::string& Cheats_GameFileFault() {
    return gameFileFault;
}

void Cheats_AddEnabled(const std::vector<CheatEntry>& entries) {
    if (!cheatList) return;
    for (CheatEntry e : entries) {
        e.enabled = 1;
        cheatList->Entries().push_back(std::move(e));
    }
}
