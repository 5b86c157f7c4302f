// Start-up, the power button and the direct boot: the console comes up with the stub BIOS
// images (or BIOS files), the built-in firmware, and the game's code images copied to where
// the firmware would have put them.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "addons/backup.h"
#include "addons/cardcipher.h"
#include "addons/loaded_rom.h"
#include "addons/romdb.h"
#include "addons/slot1.h"
#include "addons/slot2.h"
#include "cheats/cheats.h"
#include "core/MMU.h"
#include "core/corestate.h"
#include "core/input.h"
#include "core/io_registers.h"
#include "core/memaccess.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "core/spi.h"
#include "cpu/armcpu.h"
#include "cpu/bios.h"
#include "cpu/cp15.h"
#include "cpu/cpu_control.h"
#include "cpu/debug_print.h"
#include "firmware/firmware.h"
#include "gfx3d/gfx3d.h"
#include "gpu/gpu.h"
#include "host/microphone.h"
#include "iomap/iomap.h"
#include "movie/movie.h"
#include "opengl/gl_renderer.h"
#include "rasterizer/soft_rasterizer.h"
#include "recompiler/jit.h"
#include "rtc/rtc.h"
#include "savestate/chunk_list.h"
#include "savestate/savestate.h"
#include "savestate/slots.h"
#include "sound/sound_output.h"
#include "sound/spu.h"
#include "system/display.h"
#include "system/media.h"
#include "system/system.h"
#include "utils/emufile.h"
#include "utils/files.h"
#include "utils/log.h"
#include "utils/paths.h"
#include "utils/version.h"
#include "wifi/wifi.h"

extern bool systemBooted;
bool resetRequestedByScript = false;

namespace {

constexpr u32 MAX_CODE_SIZE = 0x3BFE00;
constexpr int SPU_CORE_DEFAULT = 0;
constexpr int SPU_BUFFER_SAMPLES = 740;

struct BiosWord {
    u32 offset;
    u32 word;
};

// Exception vectors and a minimal IRQ dispatcher that calls the game's handler.
constexpr BiosWord ARM7_STUB_BIOS[] = {
    {0x00, 0xEAFFFFFE}, {0x04, 0xEAFFFFFE}, {0x08, 0xEAFFFFFE}, {0x0C, 0xEAFFFFFE}, {0x10, 0xEAFFFFFE},
    {0x18, 0xEA000000}, {0x1C, 0xEAFFFFFE}, {0x20, 0xE92D500F}, {0x24, 0xE3A00301}, {0x28, 0xE28FE000},
    {0x2C, 0xE510F004}, {0x30, 0xE8BD500F}, {0x34, 0xE25EF004},
};
constexpr BiosWord ARM9_STUB_BIOS[] = {
    {0x00, 0xEAFFFFFE},  {0x04, 0xEA000004},  {0x08, 0xEA00009C},  {0x0C, 0xEAFFFFFE},  {0x10, 0xEA000001},
    {0x18, 0xEA000095},  {0x1C, 0xEA00009D},  {0x274, 0xE92D500F}, {0x278, 0xEE190F11}, {0x27C, 0xE1A00620},
    {0x280, 0xE1A00600}, {0x284, 0xE2800C40}, {0x288, 0xE28FE000}, {0x28C, 0xE510F004}, {0x290, 0xE8BD500F},
    {0x294, 0xE25EF004}, {0x298, 0xE10FD000}, {0x29C, 0xE38DD0C0}, {0x2A0, 0xE12FF00D}, {0x2A4, 0xE59FD028},
    {0x2A8, 0xE28DD001}, {0x2AC, 0xE92D5000}, {0x2B0, 0xE14FE000}, {0x2B4, 0xEE11CF10}, {0x2B8, 0xE92D5000},
    {0x2BC, 0xE3CCC001}, {0x2C0, 0xEE01CF10}, {0x2C4, 0xE3CDC001}, {0x2C8, 0xE59CC010}, {0x2CC, 0xE35C0000},
    {0x2D0, 0x112FFF3C}, {0x2D4, 0x027FFD9C},
};

void WriteArm7StubBios() {
    for (const BiosWord& w : ARM7_STUB_BIOS)
        WriteLE32(mmu.arm7Bios, w.offset, w.word);
}

void WriteArm9StubBios() {
    for (const BiosWord& w : ARM9_STUB_BIOS)
        WriteLE32(mmu.arm9Bios, w.offset, w.word);
    // The logo and its checksum, as the firmware leaves them for games that check.
    std::memcpy(mmu.arm9Bios + 0x20, loadedRom.HeaderBytes() + 0xC0, 0x15E - 0xC0);
}

// Reads a BIOS file of exactly `expect` bytes; false (and nothing kept) otherwise.
bool ReadBiosFile(const char* path, u8* dst, u32 expect, std::string& why) {
    u64 size = 0;
    FILE* f = OpenRegularFile(path, expect, why, &size);
    if (!f) return false;
    std::vector<u8> buf(expect);
    const size_t got = size == expect ? std::fread(buf.data(), 1, expect, f) : 0;
    std::fclose(f);
    if (got != expect) {
        char text[64];
        std::snprintf(text, sizeof(text), "is %llu bytes, not %u", (unsigned long long)size, expect);
        why = text;
        return false;
    }
    std::memcpy(dst, buf.data(), expect);
    return true;
}

void LoadBios(ArmCpu& cpu, int procNum) {
    const bool arm7 = procNum == ARMCPU_ARM7;
    u8* mem = arm7 ? mmu.arm7Bios : mmu.arm9Bios;
    std::memset(mem, 0, arm7 ? sizeof(mmu.arm7Bios) : sizeof(mmu.arm9Bios));
    cpu.biosLoaded = 0;
    if (coreSettings.useExtBios) {
        const std::string& path = arm7 ? coreSettings.arm7BiosPath : coreSettings.arm9BiosPath;
        std::string why;
        cpu.biosLoaded = ReadBiosFile(path.c_str(), mem, arm7 ? BIOS_ARM7_SIZE : BIOS_ARM9_SIZE, why);
        if (!cpu.biosLoaded)
            Log_Print("%s BIOS: the file %s %s; the built-in BIOS is used instead\n", arm7 ? "ARM7" : "ARM9",
                      path.c_str(), why.c_str());
    }
    if (cpu.biosLoaded && coreSettings.swiFromBios) {
        cpu.swiTable = nullptr;
        if (coreSettings.patchSwi3) WriteLE16(mem, arm7 ? 0x2F08 : 0x07CC, 0x4770);
    } else {
        cpu.swiTable = SwiTable[procNum];
    }
    if (cpu.biosLoaded)
        VL_LOG(arm7 ? "ARM7 BIOS load: %s.\n" : "ARM9 BIOS load: %s.\n", "OK");
    else if (arm7)
        WriteArm7StubBios();
    else
        WriteArm9StubBios();
}

// A code image must fit in main RAM or work RAM; anything else is not a bootable image.
bool CodeImageFits(u32 ramAddress, u32 size) {
    if (size > MAX_CODE_SIZE) return false;
    const u64 start = ramAddress, end = (u64)ramAddress + size;
    const bool inMainRam = start >= 0x02000000 && end <= 0x03000000;
    const bool inWram = start >= 0x03000000 && end <= 0x04000000;
    return inMainRam || inWram;
}

template <int P> void CopyCodeImage(u32 romOffset, u32 ramAddress, u32 size, const u8* decryptedSecureArea) {
    for (u32 i = 0; i < size; i += 4) {
        const u64 src = (u64)romOffset + i;
        u32 word;
        if (decryptedSecureArea && src >= 0x4000 && src + 4 <= 0x8000)
            word = ReadLE32(decryptedSecureArea, (u32)src - 0x4000);
        else
            word = src > 0xFFFFFFFFull ? 0xFFFFFFFF : ReadRomWordPadded((u32)src);
        MemAccess_Write32<P, MEM_ACCESS_DATA>(ramAddress + i, word);
    }
}

void SetDirectBootStacks() {
    ArmCpu& a7 = arm7Cpu;
    a7.R[13] = 0x0380FF00;
    a7.R13_usr = 0x0380FF00;
    a7.R13_svc = 0x0380FFDC;
    a7.R13_irq = 0x0380FFB0;
    ArmCpu& a9 = arm9Cpu;
    a9.R[13] = 0x00803EC0;
    a9.R13_usr = 0x00803EC0;
    a9.R13_svc = 0x00803FC0;
    a9.R13_abt = 0x00803EC0;
    a9.R13_irq = 0x00803FA0;
}

void ApplyDisplaySwap() {
    if (!gpuCore) return;
    const int upper = spi.power.displaySwap ? 0 : 1;
    gpuCore->screens[0].AttachEngine(upper);
    gpuCore->screens[1].AttachEngine(upper ^ 1);
}

} // namespace

bool Bios_CheckFile(const char* path, int procNum, std::string& why) {
    static u8 scratch[BIOS_ARM7_SIZE];
    return ReadBiosFile(path, scratch, procNum == ARMCPU_ARM7 ? BIOS_ARM7_SIZE : BIOS_ARM9_SIZE, why);
}

bool BootWithoutFirmware() {
    const LoadedRom& rom = loadedRom;
    const RomHeader& h = rom.header;
    directBootDone = 1;

    if (!CodeImageFits(h.arm9RamAddress, h.arm9Size) || !CodeImageFits(h.arm7RamAddress, h.arm7Size)) {
        Log_Print("Specified file is not a valid rom\n");
        return false;
    }

    static u8 secureCopy[ROM_SECURE_AREA_SIZE];
    const u8* decrypted = nullptr;
    if (h.secureAreaCrc != 0 && !rom.isDsGba) {
        std::memcpy(secureCopy, rom.secureArea, sizeof(secureCopy));
        const int r = SecureAreaTool_DecryptRom(h, secureCopy);
        if (r == -1) {
            Log_Print("Specified file is not a valid rom\n");
            return false;
        }
        if (r == 1) decrypted = secureCopy;
    }

    CopyCodeImage<ARMCPU_ARM9>(h.arm9RomOffset, h.arm9RamAddress, h.arm9Size, decrypted);
    CopyCodeImage<ARMCPU_ARM7>(h.arm7RomOffset, h.arm7RamAddress, h.arm7Size, decrypted);

    u8 userSettings[FIRMWARE_USER_SETTINGS_SIZE];
    if (Firmware_SelectUserSettingsCopy(userSettings, firmwareFlash.image))
        for (u32 i = 0; i < sizeof(userSettings); i++)
            MemAccess_Write8<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x027FFC80 + i, userSettings[i]);

    for (u32 i = 0; i < 0x170; i += 4)
        MemAccess_Write32<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x027FFE00 + i, ReadRomWordPadded(i));

    ArmCpu_Reset(&arm7Cpu, h.arm7EntryAddress);
    ArmCpu_Reset(&arm9Cpu, h.arm9EntryAddress);

    mmu.arm9Io[REG_POSTFLG] = 1;
    mmu.arm7Io[REG_POSTFLG] = 1;

    MemAccess_Write8<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x02FFFC40, 1);
    MemAccess_Write32<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x027FF800, rom.chipId);
    MemAccess_Write32<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x027FF804, rom.chipId);
    MemAccess_Write32<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x027FFC00, rom.chipId);
    MemAccess_Write16<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x027FF808, h.headerCrc);

    SetDirectBootStacks();

    // argv for homebrew: "fat:/<rom name>" and the argument block that points at it.
    const std::string arg = "fat:/" + pathSettings.GetRomName();
    for (u32 i = 0; i <= arg.size(); i++)
        MemAccess_Write8<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x027E0000 + i, i < arg.size() ? (u8)arg[i] : 0);
    MemAccess_Write32<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x02FFFE70, 0x5F617267);
    MemAccess_Write32<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x02FFFE74, 0x027E0000);
    MemAccess_Write32<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x02FFFE78, (u32)arg.size() + 1);

    if (slot1Device) {
        slot1Device->PostBoot(ARMCPU_ARM9);
        slot1Device->PostBoot(ARMCPU_ARM7);
    }
    return true;
}

// Converts the release list into "<list>.vlb" beside it; the program then ends.
static int ImportReleaseList(const std::string& listPath) {
    std::string why;
    const u32 records = Media_ImportReleaseList(listPath, listPath + ".vlb", why);
    if (records > 0) {
        Log_Print("Trovix database was successfully imported\n(%u records)\n", records);
        return INIT_DATABASE_IMPORTED;
    }
    // A failure and its reason are errors: standard error, as the runner's other refusals.
    std::fprintf(stderr, "Trovix database was not successfully imported.\n");
    if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
    return INIT_DATABASE_IMPORT_FAILED;
}

namespace {
// A reset under a state load is no reset a movie records.
void ResetUnderStateLoad() {
    const bool resetPending = movieResetPending;
    ResetSystem();
    movieResetPending = resetPending;
}

// The default database is optional: none there is the usual case, and one that fails
// the check is left out with a warning instead of keeping every game from running.
std::string DefaultRomDatabase() {
    const std::string path = Media_DefaultRomDatabasePath();
    std::string why;
    if (access(path.c_str(), F_OK) != 0 || RomDatabase::CheckFile(path, why)) return path;
    std::fprintf(stderr, "warning: the ROM database '%s' %s; games run without it\n", path.c_str(),
                 why.c_str());
    return {};
}
} // namespace

namespace {
// The units the system makes at start-up; gpuCore, wifiLinkManager, cheatList and cheatSearch
// are the views the rest of the machine reads (tests set their own).
struct OwnedUnits {
    std::unique_ptr<GpuCore> gpu;
    std::unique_ptr<WifiLinkManager> wifiLinks;
    std::unique_ptr<CheatList> cheats;
    std::unique_ptr<CheatSearch> cheatSearch;
} owned;
} // namespace

int InitSystem() {
    std::memset(cpuLoadRing, 0, sizeof(cpuLoadRing));
    cpuLoadRingIndex = 0;
    IoMap_Install();
    Mmu_Init();
    Slot1_CreateDevices();
    Slot2_CreateDevices();
    Rom_InstallSlot2AccessCheck();
    VL_LOG("Microphone successfully inited.\n");
    Log_Print("%s (revision %s, %s)\n", Version_GetVersionString(), Version_GetRevisionString(),
              Version_GetCompilerString());

    Machine_SetStopStep([] {
        if (wifiLinkManager) wifiLinkManager->StopLinks();
        if (gpuCore) gpuCore->FinishFrame();
    });
    Machine_SetCheatRunner(System_ApplyCheats);
    SoftRasterizer_Install();
    OpenGL_Install();
    Movie_SetResetStep(ResetSystem);
    Rtc_SetMovieClockSource(Movie_IsActive);
    Input_SetCoarseTouchSource(Movie_IsRecordingOrPlaying);
    Savestate_SetMovieChunk(Movie_WriteStateChunk, Movie_ReadStateChunk);
    Savestate_SetLoadSteps({ResetUnderStateLoad, Movie_BeginStateLoad, Movie_EndStateLoad});
    Savestate_SetMovieActiveSource(Movie_IsActive);

    DebugPrint_SetCounterSources([] { return (int)lineState.vcount; }, [] { return (int)frameCount; });

    romDatabasePath =
        coreSettings.romDatabaseFile.empty() ? DefaultRomDatabase() : coreSettings.romDatabaseFile;
    if (!coreSettings.trovixImportPath.empty()) return ImportReleaseList(coreSettings.trovixImportPath);

    ArmCpu_Init(&arm9Cpu, ARMCPU_ARM9);
    ArmCpu_Init(&arm7Cpu, ARMCPU_ARM7);
    for (ArmCpu* cpu : {&arm9Cpu, &arm7Cpu}) {
        ArmCpu_SetOwnMemoryInterface(cpu, Mmu_MemoryInterface((int)cpu->procNum));
        ArmCpu_ResetMemoryInterfaceToOwn(cpu);
    }

    if (gpuCore) gpuCore->Destroy();
    owned.gpu = std::make_unique<GpuCore>();
    gpuCore = owned.gpu.get();
    Display_AttachFrameListener();

    if (Spu_Init(SPU_CORE_DEFAULT, SPU_BUFFER_SAMPLES) != 0) return INIT_FAILED;
    Firmware_InitChip(&firmwareFlash);

    owned.wifiLinks = std::make_unique<WifiLinkManager>();
    wifiLinkManager = owned.wifiLinks.get();

    owned.cheats = std::make_unique<CheatList>();
    cheatList = owned.cheats.get();
    owned.cheatSearch = std::make_unique<CheatSearch>();
    cheatSearch = owned.cheatSearch.get();
    return 0;
}

bool ResetSystem() {
    LoadedRom& rom = loadedRom;
    if (!rom.hasPaths) return false;
    Movie_RestoreSettings();
    if (!rom.IsOpen())
        return LoadRom(rom.fileName.c_str(), rom.physicalName.empty() ? nullptr : rom.physicalName.c_str(),
                       rom.logicalName.empty() ? nullptr : rom.logicalName.c_str()) == 1;

    SelectGameHacks(coreSettings.gameHacks);

    if (Movie_IsActive()) {
        if (!resetRequestedByScript) movieResetPending = true;
    } else {
        frameCount = 0;
        lagStreak = 0;
        lagFlag = 0;
        lagFrameCount = 0;
    }

    Input_Reset();
    Mic_Reset();
    consoleSleeping = 0;
    cpuStallMask = 0;
    directBootDone = 0;
    Paddle_SetValue(0);
    lineState.lineRepeatCount = 0;
    consoleState.reservedWord = 0;
    spi.power.lcdEnable = spi.power.engineAEnable = spi.power.renderEnable = 1;
    spi.power.geometryEnable = spi.power.engineBEnable = spi.power.displaySwap = 1;
    spi.power.speakerEnable = 1;
    spi.power.wirelessEnable = 0;
    consoleState.consoleType = coreSettings.consoleType;
    consoleState.debugConsole = coreSettings.debugConsole;
    consoleState.ensataEmulation = coreSettings.ensataEmulation;
    consoleState.ensataHandshake = 0;
    consoleState.ensataIpcLatch = 0;
    currentTime = arm9Time = arm7Time = 0;
    idleCycles[0] = idleCycles[1] = 0;

    ResetMmu();
    Mmu_SetMainRamSize(coreSettings.consoleType, coreSettings.debugConsole);
    Gfx3D_Reset();

    Runners_Reset();
    Jit_Reset(coreSettings.jitEnabled, false);
    Cp15_Reset();

    LoadBios(arm7Cpu, ARMCPU_ARM7);
    LoadBios(arm9Cpu, ARMCPU_ARM9);

    // Firmware: a fresh description each reset; the user's dump when it loads, else the
    // built-in image.
    FirmwareInfo* fwInfo = Firmware_NewInfo();
    const bool fileRead = coreSettings.useExtFirmware && arm7Cpu.biosLoaded && arm9Cpu.biosLoaded &&
                          Firmware_ReadFile(coreSettings.firmwarePath.c_str());
    bool bootThroughFirmware = false;
    if (fileRead && coreSettings.bootFromFirmware) {
        Firmware_LoadBootCode(fwInfo);
        bootThroughFirmware = true;
    } else {
        MemAccess_Write8<ARMCPU_ARM9, MEM_ACCESS_DATA>(IoAddress(REG_WRAMCNT), 3);
        if (fileRead)
            Firmware_LoadBootCode(fwInfo);
        else
            Firmware_BuildDefaultImage(firmwareFlash.image);
    }
    if (coreSettings.useExtFirmwareSettings && fileRead) {
        coreSettings.firmwareSettingsPath = Firmware_MakeConfigPath(coreSettings.firmwarePath.c_str());
        Firmware_LoadConfigFile(firmwareFlash.image, coreSettings.firmwareSettingsPath.c_str());
    } else {
        Firmware_WriteUserSettings(firmwareFlash.image, &coreSettings.firmwareUserSettings);
    }

    bool booted;
    if (bootThroughFirmware) {
        if (coreSettings.jitBlockSize > 12) {
            coreSettings.jitBlockSize = 12;
            jitBlockSizeLowered = true;
        }
        ArmCpu_Reset(&arm7Cpu, 0);
        ArmCpu_Reset(&arm9Cpu, 0xFFFF0000);
        booted = true;
    } else {
        booted = BootWithoutFirmware();
    }

    Input_SetCalibration(Firmware_SetupTouchCalibration());

    if (gpuCore) gpuCore->Reset();
    ApplyDisplaySwap();
    if (wifiLinkManager) {
        Wifi_ResetState(wifiLinkManager);
        wifiLinkManager->StartLinks();
    }

    Spu_Shutdown();
    Spu_Reset(booted && !bootThroughFirmware);

    scheduler.Reset();

    EmulationStopInfo info;
    FillStopRegisters(info);
    emulationStopInfo = info;

    systemBooted = booted;
    if (!booted) ClearExecuteEnabled();
    return booted;
}

void ShutdownSystem() {
    if (wifiLinkManager) wifiLinkManager->StopLinks();
    if (gpuCore) gpuCore->FinishFrame();
    CloseRomImage();
    Spu_Shutdown();
    if (gpuCore) {
        gpuCore->Destroy();
        gpuCore = nullptr;
    }
    owned.gpu.reset();
    ReleaseMmu();
    // A save written in the last second before exit is still only in memory.
    backupDevice.Close();
    wifiLinkManager = nullptr;
    owned.wifiLinks.reset();
    cheatList = nullptr;
    owned.cheats.reset();
    cheatSearch = nullptr;
    owned.cheatSearch.reset();
    systemBooted = false;
}
