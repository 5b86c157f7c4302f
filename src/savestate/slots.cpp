#include "savestate/slots.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include "movie/movie.h"
#include "savestate/savestate.h"
#include "utils/files.h"
#include "utils/paths.h"

SavestateSlotSettings savestateSlotSettings;
int lastSavestateSlot = 0;

namespace {
std::string SlotBase() {
    return pathSettings.GetPathForRom(PathSettings::StateSlots);
}

bool WriteBackup(std::string& error) {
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
    {
        std::ifstream f(indexPath);
        if (f) f >> index;
    }
    if (index < -1 || index >= max) index = -1;
    index = (index + 1) % max;
    const std::string text = std::to_string(index);
    std::string why;
    const std::string backup = folder + "/" + text + ".vlt";
    if (!Savestate_SaveFile(backup, why) || !WriteFileAtomic(indexPath, text.data(), text.size(), why)) {
        error = "the backup of the running game could not be written (" + why + ")";
        return false;
    }
    std::printf("Creating backup of current state prior to loadstate as path: %s\n", backup.c_str());
    return true;
}
} // namespace

std::string Savestate_SlotPath(int slot) {
    return SlotBase() + ".vl" + std::to_string(slot);
}

bool Savestate_SaveSlot(int slot, std::string& error) {
    lastSavestateSlot = slot;
    return Savestate_SaveFile(Savestate_SlotPath(slot), error);
}

bool Savestate_LoadSlot(int slot, std::string& error) {
    lastSavestateSlot = slot;
    const std::string path = Savestate_SlotPath(slot);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = "slot " + std::to_string(slot) + " is empty ('" + path + "' does not exist)";
        return false;
    }
    const SavestateSlotSettings& s = savestateSlotSettings;
    if (!s.backupSuppress && s.backupSavesMax != 0 && !Movie_IsActive() && !WriteBackup(error)) return false;
    return Savestate_LoadFile(path, error);
}
