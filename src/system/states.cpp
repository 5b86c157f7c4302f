/*
 * Loads and saves state files, holding the emulation lock until the savestate call has returned
 * its result and filled in why.
 */
#include "system/states.h"

#include <mutex>

#include "savestate/savestate.h"
#include "utils/threads.h"

bool System_LoadStateFile(const std::string& path, std::string& why) {
    std::lock_guard<EmulationLock> hold(emulationLock);
    return Savestate_LoadFile(path, why);
}

bool System_SaveStateFile(const std::string& path, std::string& why) {
    std::lock_guard<EmulationLock> hold(emulationLock);
    return Savestate_SaveFile(path, why);
}
