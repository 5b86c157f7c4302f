#pragma once
// The core settings record: defaults from SetDefaultSettings, then the front end's ini
// file and command line over them, read by the core at every reset.
#include <memory>
#include <string>
#include <vector>
#include "core/firmware_records.h"
#include "types.h"

// A small per-game memory patch run after every frame.
class GamePatch {
  public:
    virtual ~GamePatch() = default;
    virtual void apply() = 0;
};

struct GameHacks {
    bool enabled = true;
    bool extraVBlankLines = false; // line 261 may repeat up to twice while the ARM9 is busy
    bool jitterTouch = false;      // touch controller flips bit 4 every 25th position read
    // Owned by the record and its copies alike (a front end's copy of the settings holds the
    // loaded game's patches too; only the console's own record runs them).
    std::vector<std::shared_ptr<GamePatch>> patches;
};

enum ConsoleType : u32 {
    CONSOLE_TYPE_FAT = 0xFF,
    CONSOLE_TYPE_LITE = 0x20,
    CONSOLE_TYPE_IQUE = 0x43,
    CONSOLE_TYPE_DSI = 0xFE,
};

struct CoreSettings {
    bool useExtBios = false;
    std::string arm9BiosPath;
    std::string arm7BiosPath;
    bool swiFromBios = false;
    bool patchSwi3 = false;
    bool useExtFirmware = false;
    std::string firmwarePath;
    bool useExtFirmwareSettings = false;
    std::string firmwareSettingsPath;
    bool bootFromFirmware = false;
    FirmwareUserSettings firmwareUserSettings;
    int rtcHourOffset = 0; // hours added to the host clock (0-167)
    u32 consoleType = CONSOLE_TYPE_FAT;
    bool debugConsole = false;
    bool ensataEmulation = false;
    bool cheatsDisabled = false;
    u32 processorCount = 1;
    bool rigorousTiming = false;
    u32 stylusPressure = 50;
    GameHacks gameHacks;
    bool advancedTiming = true;
    bool jitEnabled = false;
    u32 jitBlockSize = 12;
    std::string trovixImportPath;
    std::string romDatabaseFile; // empty: "vexlora.vlb" in the program folder
    bool preloadRom = false;

    // 2D layer switches, five per engine (BG0-BG3, OBJ), and the engines' own switches ("Display"
    // "MainGpu" / "SubGpu"); taken at each frame start. A switched-off engine leaves its screen black.
    bool layerEnabled[2][5] = {{true, true, true, true, true}, {true, true, true, true, true}};
    bool engine2DEnabled[2] = {true, true};
    // Sound unit options read by the sound subsystem.
    int spuInterpolationMode = 2;
    int spuSyncMode = 1;
    int spuSyncMethod = 0;
    bool spuAdvancedCapture = true;
    bool spuChannelMuted[16] = {};
    bool spuCaptureMutedChannels = false; // muted channels still reach the capture units
};

extern CoreSettings coreSettings;

void SetDefaultSettings();
u32 HostProcessorCount();
void CoreSettings_ResetUserSettings();
