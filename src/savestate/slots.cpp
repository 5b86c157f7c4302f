/*
 * Saves and loads a game's numbered states, reports each outcome on screen and keeps the slot
 * table in step with the files. A load first builds a state of the running machine in memory, then
 * loads the slot, and only then writes the earlier state into a rotating backup folder. If that
 * last write fails, the state in memory is loaded again and the slot load counts as failed. Table
 * entries are always rebuilt from the file on disk, by a scan or after a successful save.
 */
#include "savestate/slots.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>
#include "host/host_interface.h"
#include "savestate/savestate.h"
#include "utils/emufile.h"
#include "utils/files.h"
#include "utils/paths.h"

SavestateSlotSettings savestateSlotSettings;
int lastSavestateSlot = 0;
SavestateSlotInfo savestateSlots[SAVESTATE_SLOT_COUNT];

namespace {
// Null until a source is set, which Savestate_LoadSlot takes as no movie.
bool (*movieActive)() = nullptr;

// The slot's entry from its file; false (entry cleared) when there is no file.
bool ReadSlotEntry(int slot) {
    // The slot is not checked here, so callers must pass 0 to 9.
    SavestateSlotInfo& e = savestateSlots[slot];
    e = SavestateSlotInfo{};
    struct stat st;
    if (stat(Savestate_SlotPath(slot).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    e.exists = 1;
    std::snprintf(e.date, sizeof e.date, "%s", Savestate_FormatFileTime(st.st_mtime).c_str());
    return true;
}

void ShowSlotMessage(bool ok, const char* okText, const char* failText, int slot) {
    if (ok)
        hostInterface->SetMessageColour(255, 255, 255);
    else
        hostInterface->SetMessageColour(255, 0, 0);
    hostInterface->ShowFormattedMessage(ok ? okText : failText, slot);
}

std::string SlotBase() {
    return pathSettings.GetPathForRom(PathSettings::StateSlots);
}

// state: the running game as it was before the slot loaded.
bool WriteBackup(EMUFILE_MEMORY& state, std::string& error) {
    // Must not be 0, since it is the divisor below; Savestate_LoadSlot makes no backup in that
    // case. A setting of -5 becomes -1 and then 200.
    int max = savestateSlotSettings.backupSavesMax;
    if (max < -1) max = -1;
    if (max == -1) max = SAVESTATE_BACKUPS_DEFAULT;
    const std::string folder = SlotBase() + " (backups)";
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "cannot create the backup folder '" + folder + "'";
        return false;
    }
    const std::string indexPath = folder + "/backup.index";
    long index = -1;
    std::vector<u8> indexText;
    if (ReadFileToVector(indexPath, indexText, 32)) {
        indexText.push_back(0);
        char* end = nullptr;
        const long n = std::strtol(reinterpret_cast<const char*>(indexText.data()), &end, 10);
        // If strtol found no number, end has not moved and index stays -1, so the rotation starts
        // at 0.
        if (end != reinterpret_cast<const char*>(indexText.data())) index = n;
    }
    // An index left from a larger limit starts over: with 57 stored and max now 10 it becomes -1,
    // and the next backup is number 0.
    if (index < -1 || index >= max) index = -1;
    index = (index + 1) % max;
    const std::string text = std::to_string(index);
    std::string why;
    const std::string backup = folder + "/" + text + ".vlt";
    // The state goes before the index, so a failed backup leaves the index alone and the next try
    // uses the same place.
    if (!WriteFileAtomic(backup, state.Data(), (size_t)state.Size(), why) ||
        !WriteFileAtomic(indexPath, text.data(), text.size(), why)) {
        error = "the backup of the running game could not be written (" + why + ")";
        return false;
    }
    std::printf("Creating backup of current state prior to loadstate as path: %s\n", backup.c_str());
    return true;
}
} // namespace

std::string Savestate_SlotPath(int slot) {
    SlotBase(); // makes the folder
    return Savestate_SlotFile(slot);
}

std::string Savestate_SlotFile(int slot) {
    const std::string folder = pathSettings.FolderOf(PathSettings::StateSlots);
    // An empty result tells the callers that there is no folder.
    return folder.empty() ? folder
                          : folder + pathSettings.GetRomNameWithoutExtension() + ".vl" + std::to_string(slot);
}

std::string Savestate_FormatFileTime(std::time_t t) {
    std::tm local{};
    char text[64] = {};
    if (localtime_r(&t, &local)) std::strftime(text, sizeof text, "%d-%b-%Y %H:%M:%S", &local);
    return text;
}

void Savestate_ScanSlots() {
    for (int slot = 0; slot < SAVESTATE_SLOT_COUNT; slot++)
        ReadSlotEntry(slot);
}

bool Savestate_SaveSlot(int slot, std::string& error) {
    lastSavestateSlot = slot;
    const std::string path = Savestate_SlotPath(slot);
    if (path.empty()) error = "the save slots have no folder: " + Path_NoUserFoldersReason();
    // An empty path skips the save, yet the failure message below still appears.
    const bool ok = !path.empty() && Savestate_SaveFile(path, error);
    ShowSlotMessage(ok, "Saved to %i slot", "Error saving %i slot", slot);
    // A slot outside the table has a file name but no entry to refresh.
    if (ok && slot >= 0 && slot < SAVESTATE_SLOT_COUNT) ReadSlotEntry(slot);
    return ok;
}

void Savestate_SetMovieActiveSource(bool (*active)()) {
    movieActive = active;
}

bool Savestate_LoadSlot(int slot, std::string& error) {
    lastSavestateSlot = slot;
    const std::string path = Savestate_SlotPath(slot);
    struct stat st;
    if (path.empty()) {
        error = "the save slots have no folder: " + Path_NoUserFoldersReason();
        ShowSlotMessage(false, "", "Error loading %i slot", slot);
        return false;
    }
    // Tested before the backup is built, so an empty slot leaves the machine untouched.
    if (stat(path.c_str(), &st) != 0) {
        error = "slot " + std::to_string(slot) + " is empty ('" + path + "' does not exist)";
        ShowSlotMessage(false, "", "Error loading %i slot", slot);
        return false;
    }
    const SavestateSlotSettings& s = savestateSlotSettings;
    const bool backup = !(s.backupSuppress || s.backupSavesMax == 0 || (movieActive && movieActive()));
    // The backup is written only once the slot has loaded: a refused slot uses up no backup place.
    EMUFILE_MEMORY before;
    bool ok = true;
    if (backup && !Savestate_SaveStream(before, -1)) {
        error = "the backup of the running game could not be built";
        ok = false;
    }
    ok = ok && Savestate_LoadFile(path, error);
    if (ok && backup && !WriteBackup(before, error)) {
        // Without its backup the load does not stand: the game goes back to where it was.
        std::string ignored;
        // Saving left the position at the end, and Savestate_LoadStream reads from wherever the
        // stream stands.
        before.Seek(0, SEEK_SET);
        Savestate_LoadStream(before, ignored);
        ok = false;
    }
    ShowSlotMessage(ok, "Loaded from %i slot", "Error loading %i slot", slot);
    return ok;
}
