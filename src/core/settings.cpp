/*
 * Holds the one global settings record and fills it with defaults while static objects are
 * constructed. The initialiser at the end must stay below coreSettings, since objects of one
 * source file are built in order of definition and the strings must exist before they are
 * assigned. SetDefaultSettings also empties paths and patches, so a later call drops earlier
 * values of the fields it sets.
 */
#include "core/settings.h"

#include <cstdio>
#include <thread>

CoreSettings coreSettings;

u32 HostProcessorCount() {
    // The standard library returns 0 when the count is unknown; 1 keeps processorCount usable as a
    // divisor or thread count.
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1u : (u32)n;
}

void CoreSettings_ResetUserSettings() {
    Firmware_DefaultUserSettings(&coreSettings.firmwareUserSettings);
}

void SetDefaultSettings() {
    CoreSettings& s = coreSettings;
    // Drops only this record's references; a patch lives on while a copied settings record still
    // shares it.
    s.gameHacks.patches.clear();
    s.gameHacks.enabled = true;
    s.gameHacks.extraVBlankLines = false;
    s.gameHacks.jitterTouch = false;
    s.useExtBios = false;
    s.arm9BiosPath = "biosnds9.bin";
    s.arm7BiosPath = "biosnds7.bin";
    s.swiFromBios = false;
    s.patchSwi3 = false;
    s.useExtFirmware = false;
    s.firmwarePath = "firmware.bin";
    s.useExtFirmwareSettings = false;
    s.firmwareSettingsPath.clear();
    s.bootFromFirmware = false;
    CoreSettings_ResetUserSettings();
    s.rtcHourOffset = 0;
    s.consoleType = CONSOLE_TYPE_FAT;
    s.debugConsole = false;
    s.ensataEmulation = false;
    s.cheatsDisabled = false;
    s.processorCount = HostProcessorCount();
    s.rigorousTiming = false;
    s.stylusPressure = 50;
    s.advancedTiming = true;
    s.jitEnabled = false;
    s.jitBlockSize = 12;
    s.trovixImportPath.clear();
    s.romDatabaseFile.clear();
    s.preloadRom = false;
    for (auto& engine : s.layerEnabled)
        for (bool& layer : engine)
            layer = true;
    s.engine2DEnabled[0] = s.engine2DEnabled[1] = true;
    s.spuInterpolationMode = 2;
    s.spuSyncMode = 1;
    s.spuSyncMethod = 0;
    s.spuAdvancedCapture = true;
    for (bool& m : s.spuChannelMuted)
        m = false;
    s.spuCaptureMutedChannels = false;
}

// Defaults are in place before any front end code runs.
static const bool settingsInitialised = (SetDefaultSettings(), true);
