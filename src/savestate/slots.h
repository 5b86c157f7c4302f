#pragma once
// The ten numbered savestates of a game (".vl0" to ".vl9" beside the game's name in the
// state-slot folder) and the rotating backup of the running machine written before a slot loads.
#include <string>
#include "types.h"

constexpr int SAVESTATE_SLOT_COUNT = 10;
constexpr int SAVESTATE_BACKUPS_DEFAULT = 200;

struct SavestateSlotSettings {
    int backupSavesMax = -1; // -1: 200 backups; 0: none; below -1 is taken as -1
    bool backupSuppress = false;
};
extern SavestateSlotSettings savestateSlotSettings;
extern int lastSavestateSlot;

std::string Savestate_SlotPath(int slot);
bool Savestate_SaveSlot(int slot, std::string& error);
// Backs the running machine up first (when backups are on and no movie is active); a backup
// that cannot be written stops the load, so nothing unsaved is lost.
bool Savestate_LoadSlot(int slot, std::string& error);
