#include "system/console.h"

#include <mutex>

#include "addons/loaded_rom.h"
#include "core/corestate.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "cpu/cpu_control.h"
#include "gpu/gpu.h"
#include "movie/movie.h"
#include "savestate/slots.h"
#include "sound/sound_output.h"
#include "system/system.h"
#include "utils/threads.h"
#include "wifi/link_manager.h"

bool System_LoadGame(const std::string& path, const std::string& physical, const std::string& logical,
                     std::string& why) {
    int r;
    {
        std::lock_guard<EmulationLock> hold(emulationLock);
        // From an archive the game is named by its member, not by the extracted copy.
        r = !physical.empty() ? LoadRom(physical.c_str(), physical.c_str(), logical.c_str())
                              : LoadRom(path.c_str());
    }
    if (r >= 1) return true;
    why = romLoadError.empty() ? "is not a valid game image" : romLoadError;
    return false;
}

void System_CloseGame() {
    std::lock_guard<EmulationLock> hold(emulationLock);
    if (Movie_IsActive()) Movie_Stop();
    CloseRomImage();
}

void System_Halt() {
    EmulationStopInfo info;
    FillStopRegisters(info);
    info.reason = STOP_REASON_NONE;
    emulationStopInfo = info;
    if (wifiLinkManager) wifiLinkManager->StopLinks();
    if (gpuCore) gpuCore->FinishFrame();
}

void System_SetRunning(bool running) {
    if (running)
        executeEnabled.store(1, std::memory_order_relaxed);
    else
        ClearExecuteEnabled();
}

bool System_Running() {
    return executeEnabled.load(std::memory_order_relaxed) != 0;
}

void System_MuteSound(bool mute) {
    Spu_SetMuted(mute);
}

void System_RequestFrameSkip() {
    FrameSkip_Request();
}

void System_CancelFrameSkip() {
    FrameSkip_Cancel(false, false);
}

bool System_SaveSlot(int slot, std::string& why) {
    std::lock_guard<EmulationLock> hold(emulationLock);
    return Savestate_SaveSlot(slot, why);
}

bool System_LoadSlot(int slot, std::string& why) {
    std::lock_guard<EmulationLock> hold(emulationLock);
    return Savestate_LoadSlot(slot, why);
}
