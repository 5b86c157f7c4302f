/*
 * Does no cheat work: only Clear has an effect, resetting changedMemory and keeping filePath.
 */
#include "core/neighbours/cheats.h"

CheatList* cheatList = nullptr;
CheatSearch* cheatSearch = nullptr;

void CheatList::Apply(int) {}
void CheatList::Clear() {
    changedMemory = false;
}
bool CheatList::Load() {
    return false;
}

void ActionReplay_Execute(const u32*, u32, int) {}
