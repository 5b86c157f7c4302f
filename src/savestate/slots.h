#pragma once
// The ten numbered savestates of a game (".vl0" to ".vl9" beside the game's name in the
// state-slot folder) and the rotating backup of the running machine written before a slot loads.
#include <ctime>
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

// The slot table the menus show: which slots exist and when each was saved (local time).
struct SavestateSlotInfo {
    u32 exists;
    char date[40];
};
extern SavestateSlotInfo savestateSlots[SAVESTATE_SLOT_COUNT];
// Rebuilds the table from the slot files on disk.
void Savestate_ScanSlots();
// A file time in local time as "%d-%b-%Y %H:%M:%S" (e.g. "2-Jan-2024 03:04:05").
std::string Savestate_FormatFileTime(std::time_t t);

std::string Savestate_SlotPath(int slot);
// The same file, its folder not made.
std::string Savestate_SlotFile(int slot);
// Both show their outcome on screen ("Saved to %i slot" ...); a save updates the slot's entry.
bool Savestate_SaveSlot(int slot, std::string& error);
// Backs the running machine up first (when backups are on and no movie is active); a backup
// that cannot be written stops the load, so nothing unsaved is lost.
bool Savestate_LoadSlot(int slot, std::string& error);
// Set from above: whether a movie is active (a load under a movie backs nothing up).
void Savestate_SetMovieActiveSource(bool (*active)());
