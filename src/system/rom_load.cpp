// Loading a game: the image opened, checked and looked up in the ROM database, the card handed
// to slot 1, its cheats read, then the console reset.
#include "core/io_registers.h"
#include "system/system.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "addons/backup.h"
#include "addons/dldi/dldi.h"
#include "addons/loaded_rom.h"
#include "addons/romdb.h"
#include "addons/slot1.h"
#include "addons/slot2.h"
#include "cheats/cheats.h"
#include "core/MMU.h"
#include "core/corestate.h"
#include "core/settings.h"
#include "movie/movie.h"
#include "system/cheats.h"
#include "utils/log.h"
#include "utils/paths.h"

// Empty means no database: the lookup is skipped and the game counts as not found.
std::string romDatabasePath;

extern bool systemBooted;

namespace {
// On false the reason is in romLoadError, so LoadRom rejects without adding a text of its own.
bool BinariesInsideFile(const LoadedRom& rom) {
    return Rom_BinariesInsideFile(rom.HeaderBytes(), rom.size, romLoadError);
}
} // namespace

// Clears the last result first, because loadedRom and the selected save type outlive a game: a
// game the database lacks would otherwise keep the previous one's match and save type. Needs
// rom.crc32 computed already.
static void LookUpDatabase() {
    LoadedRom& rom = loadedRom;
    rom.dbFound = rom.dbBySerial = rom.dbByCrc = false;
    rom.dbSaveType = ROMDB_SAVE_UNKNOWN;
    backupSettings.selectedType = backupSettings.chosenType;
    RomDatabase db;
    db.path = romDatabasePath;
    if (!romDatabasePath.empty() && db.Lookup(rom.header.gameCode, rom.crc32)) {
        rom.dbFound = true;
        rom.dbBySerial = db.matchedBySerial;
        rom.dbByCrc = db.matchedByCrc;
        std::memcpy(rom.dbSerial, db.serial, sizeof(rom.dbSerial));
        rom.dbSaveType = db.saveType;
        rom.dbCrc = db.crc;
    }
    if (rom.dbFound) {
        Log_Print("Found in game database by %s:\n", rom.dbBySerial && rom.dbByCrc ? "Serial/CRC"
                                                     : rom.dbBySerial              ? "Serial"
                                                                                   : "CRC");
        Log_Print("\t* ROM serial:\t\t%s\n", rom.dbSerial);
        const u8 t = rom.dbSaveType;
        // Database save types sit one below their index in saveTypes: 2 names saveTypes[3]. The
        // sum is an int, so 0xFF gives 256 and does not wrap round to entry 0.
        const char* name = t == 0xFF   ? "Unknown"
                           : t == 0xFE ? "None"
                                       : (t + 1 < SAVE_TYPE_COUNT ? saveTypes[t + 1].name : "Unknown");
        Log_Print("\t* ROM save type:\t%s", name);
        // Only detection method 1 lets the database replace the chosen type restored above.
        if (backupSettings.autoDetectMethod == 1 && t + 1 < SAVE_TYPE_COUNT)
            backupSettings.selectedType = t + 1u;
        Log_Print("\n\t* ROM crc:\t\t%08X\n", rom.dbCrc);
    }
    Log_Print("\n");
}

// Slot-2 devices answer only the processor that owns the slot, at a slow enough access time.
static bool Slot2_CheckAccess(int procNum, int minTime, int phi) {
    const u16 exmem9 = ReadLE16(mmu.arm9Io, REG_EXMEMCNT);
    if (procNum == ARMCPU_ARM9 && (exmem9 & EXMEMCNT_SLOT2_ARM7)) return false;
    if (procNum == ARMCPU_ARM7 && !(exmem9 & EXMEMCNT_SLOT2_ARM7)) return false;
    // Ownership comes from the ARM9's register for both processors, but the timing bits from each
    // one's own.
    const u16 own = procNum == ARMCPU_ARM7 ? ReadLE16(mmu.arm7Io, REG_EXMEMSTAT) : exmem9;
    // Indexed by the register's low two bits: with a minTime of 10, settings 0 (10) and 3 (18)
    // pass, 1 (8) and 2 (6) fail.
    static constexpr int ACCESS_TIME[4] = {10, 8, 6, 18};
    if (procNum == ARMCPU_ARM9 || procNum == ARMCPU_ARM7) {
        if (ACCESS_TIME[own & 3] < minTime) return false;
        // A phi of -1 accepts every setting of bits 5 and 6.
        if (phi != -1 && ((own >> 5) & 3) != phi) return false;
    }
    return true;
}

void Rom_InstallSlot2AccessCheck() {
    Slot2_SetAccessCheck(Slot2_CheckAccess);
}

// Homebrew run from a flash card gets that card's DLDI driver patched into its image.
static void Rom_ApplyDldiPatch() {
    LoadedRom& rom = loadedRom;
    if (!rom.isHomebrew || !rom.image) return;
    // The slot-1 card is tested first, so with both devices selected the image is patched once,
    // for slot 1.
    if (slot1DeviceType == NDS_SLOT1_R4)
        Dldi_AutoPatch(rom.image, rom.size, 1);
    else if (slot2DeviceType == NDS_SLOT2_CFLASH)
        Dldi_AutoPatch(rom.image, rom.size, 0);
}

// Returns 1 when the game is loaded and the console reset, otherwise a value below 1. A null
// fileName returns before anything is changed; every later failure goes through reject.
int LoadRom(const char* fileName, const char* physicalName, const char* logicalName) {
    if (!fileName) return -1;
    LoadedRom& rom = loadedRom;

    // What a rejected image must give back: the paths of the game that was loaded before.
    const std::string prevFile = rom.fileName, prevPhysical = rom.physicalName, prevLogical = rom.logicalName;
    const bool prevHasPaths = rom.hasPaths;
    const std::string prevRomPath = pathSettings.GetRomPath();
    // Restores only names and paths. The image is closed and the system marked as not booted, so
    // the earlier game does not run on after a rejected load.
    auto reject = [&](int result) {
        CloseRomImage();
        systemBooted = false;
        rom.fileName = prevFile;
        rom.physicalName = prevPhysical;
        rom.logicalName = prevLogical;
        rom.hasPaths = prevHasPaths;
        pathSettings.SetRomPath(prevRomPath);
        return result;
    };

    // Cleared here so that an empty text after a failed reset means that no reason was given
    // during this load.
    romLoadError.clear();
    rom.fileName = fileName;
    rom.physicalName = physicalName ? physicalName : "";
    rom.logicalName = logicalName ? logicalName : "";
    rom.hasPaths = true;

    const int r = OpenRomImage(fileName, physicalName, logicalName);
    // OpenRomImage's own result is passed on, so the caller can tell its failures apart.
    if (r < 1) return reject(r);

    if (cheatSearch) cheatSearch->Close();
    Movie_Stop();

    const u8* h = rom.HeaderBytes();
    // The header is checked before the serial, chip ID and card source are built from it.
    if (Rom_ValidateHeader(h) != 0) {
        romLoadError = "has an invalid game card header";
        return reject(-1);
    }
    if (!BinariesInsideFile(rom)) return reject(-1);

    rom.serial = Rom_BuildSerial(h, rom.isDsiEnhanced);
    std::memcpy(rom.internalName, rom.header.gameTitle, 12);
    // The title fills all 12 bytes without a guaranteed terminator, and it is printed as a string
    // below.
    rom.internalName[12] = 0;
    // Must come before the database lookup, which matches by this CRC, and before the DLDI patch,
    // which may change the image.
    Rom_ComputeCrc();
    rom.chipId = Rom_ChipId(rom.header.cardSize, rom.isHomebrew);

    VL_LOG("\nROM game code: %c%c%c%c\n", rom.header.gameCode[0], rom.header.gameCode[1],
           rom.header.gameCode[2], rom.header.gameCode[3]);
    VL_LOG("ROM crc: %08X\n", rom.crc32);
    VL_LOG("ROM serial: %s\n", rom.serial.c_str());
    VL_LOG("ROM chipID: %08X\n", rom.chipId);
    VL_LOG("ROM internal name: %s\n", rom.internalName);
    if (rom.isDsiEnhanced) VL_LOG("ROM DSi Enhanced\n");
    VL_LOG("ROM developer: %s\n",
           (rom.header.makerCode == 0 && rom.isHomebrew) ? "Homebrew" : Rom_MakerName(rom.header.makerCode));

    LookUpDatabase();

    Slot1CardSource source;
    source.readWord = ReadRomWordPadded;
    source.header = rom.HeaderBytes();
    source.size = rom.size;
    source.chipId = rom.chipId;
    source.isHomebrew = rom.isHomebrew;
    // A null or empty physicalName falls back to fileName.
    source.romPath = (physicalName && *physicalName) ? physicalName : fileName;
    Slot1_SetCardSource(source);

    Rom_ApplyDldiPatch();

    // Uses the path settings for the new game, so it has to follow the opening of the image.
    Cheats_LoadGameFile(pathSettings.GetPathForRom(PathSettings::Cheats, CHEAT_FILE_EXTENSION));

    // The reset comes last: the card source, the patched image and the cheats are in place by
    // then. A reason already in romLoadError is kept over the general one.
    if (!ResetSystem()) {
        if (romLoadError.empty()) romLoadError = "cannot be booted";
        return reject(-1);
    }
    // A freshly loaded game runs; pausing is the front end's decision.
    executeEnabled.store(1, std::memory_order_relaxed);
    return 1;
}
