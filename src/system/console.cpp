#include "system/console.h"

#include <mutex>

#include "addons/backup.h"
#include "addons/loaded_rom.h"
#include "addons/slot2.h"
#include "core/MMU.h"
#include "core/corestate.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "cpu/cpu_control.h"
#include "firmware/image.h"
#include "gpu/gpu.h"
#include "movie/movie.h"
#include "rtc/rtc.h"
#include "savestate/slots.h"
#include "sound/sound_output.h"
#include "sound/wav_recorder.h"
#include "system/system.h"
#include "utils/calendar_time.h"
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

std::string System_SlotPath(int slot) {
    return Savestate_SlotPath(slot);
}

std::string System_BatteryPath() {
    return backupDevice.BatteryPath();
}

std::vector<std::string> System_LostSaves() {
    std::vector<std::string> lost;
    if (backupDevice.SaveLost())
        lost.push_back(
            "the game's save could not be written" +
            (backupDevice.SaveLostPath().empty() ? "" : " to '" + backupDevice.SaveLostPath() + "'") + ": " +
            backupDevice.SaveLostReason());
    if (const Slot2SaveLost& gba = Slot2_GbaSaveLost(); !gba.why.empty())
        lost.push_back("the GBA cartridge's save could not be written to '" + gba.path + "': " + gba.why);
    return lost;
}

std::vector<FileNotFinished> System_FinishFilesHeld() {
    std::vector<FileNotFinished> lost;
    if (WavRecorder_IsRecording() && !WavRecorder_Close())
        lost.push_back({FileNotFinished::WAV, "the WAV recording could not be written"});
    if (std::string why; Movie_IsActive() && !Movie_Stop(&why))
        lost.push_back({FileNotFinished::MOVIE, "the movie could not be written: " + why});
    backupDevice.Flush(true);
    for (Slot2Device* d : slot2List)
        if (d) d->Shutdown();
    for (std::string& line : System_LostSaves())
        lost.push_back({FileNotFinished::SAVE, std::move(line)});
    return lost;
}

bool System_FirmwareFileTaken(std::string& why) {
    if (!coreSettings.useExtFirmware || (firmwareInfo && firmwareInfo->loadedFromFile)) return true;
    why = "the firmware '" + coreSettings.firmwarePath + "': it is not a usable firmware dump";
    return false;
}

const u8* System_MainRam(size_t& bytes) {
    bytes = (size_t)mmu.mainRamMask8 + 1;
    return mmu.mainRam;
}
static_assert(SYSTEM_SLOT_COUNT == SAVESTATE_SLOT_COUNT,
              "the slots the front ends offer are the savestate slots");

void System_FixClock(const CalendarTime& start) {
    Rtc_SetFixedStartTime(start.ticks);
    CalendarTime::SetFixedNow(start);
}

SystemLoad System_ReadLoad() {
    SystemLoad load;
    if (gpuCore) load.rate3D = gpuCore->render3DFps;
    CpuLoadAverage(load.arm9Percent, load.arm7Percent);
    load.passes = framePassCount;
    load.loadRingStart = (cpuLoadRingIndex & 15) == 0;
    return load;
}

std::vector<std::string> System_SlotDates() {
    Savestate_ScanSlots();
    std::vector<std::string> dates(SAVESTATE_SLOT_COUNT);
    for (int n = 0; n < SAVESTATE_SLOT_COUNT; n++)
        if (savestateSlots[n].exists) dates[n] = savestateSlots[n].date;
    return dates;
}
