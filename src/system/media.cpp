/*
 * Gives front ends access to the card, save memory and firmware image, and checks the files they
 * choose before use. Much of it forwards to the ROM, slot-2 and database code; the logic of its
 * own is in choosing, copying and importing the ROM database. Those operations report failure
 * through a why text and write the database only after its contents have been checked or converted
 * in memory.
 */
#include "system/media.h"

#include "addons/backup.h"
#include "addons/romdb.h"
#include "addons/slot2.h"
#include "firmware/flash.h"
#include "system/system.h"
#include "utils/emufile.h"
#include "utils/files.h"
#include "utils/log.h"
#include "utils/paths.h"

LoadedRom& Media_GameCard() {
    return loadedRom;
}

BackupDevice& Media_SaveMemory() {
    return backupDevice;
}

// saveType is written even when the result is false, so the caller must test the result before
// using it.
bool Media_DatabaseSaveType(u8& saveType) {
    // The loaded game's own lookup; the shared record holds no game's result.
    saveType = loadedRom.dbSaveType;
    return loadedRom.dbFound;
}

u32 Media_GameCardBase() {
    return Rom_ReaderBase();
}

int Media_ValidateHeader(const u8* header) {
    return Rom_ValidateHeader(header);
}

bool Media_BinariesInsideFile(const u8* header, u64 fileSize, std::string& why) {
    return Rom_BinariesInsideFile(header, fileSize, why);
}

// The size is declared separately in the header; this stops the build if it ever differs from the
// firmware's own.
static_assert(FIRMWARE_FLASH_SIZE == FIRMWARE_SIZE, "the flash image a front end shows is the firmware's");

u8* Media_FirmwareImage() {
    return firmwareFlash.image;
}

bool Media_CheckGbaRom(const std::string& path, std::string& why) {
    return Slot2_CheckGbaRomFile(path, why);
}

bool Media_CheckCompactFlashImage(const std::string& path, std::string& why) {
    return Slot2_CheckCompactFlashImage(path, why);
}

bool Media_CheckRomDatabase(const std::string& path, std::string& why) {
    return RomDatabase::CheckFile(path, why);
}

void Media_SetSaveTypeDetection(u32 method) {
    // Any value but SAVE_DETECT_DATABASE falls back to internal detection, so the setting only
    // ever receives one of the two methods from here.
    backupSettings.autoDetectMethod =
        method == SAVE_DETECT_DATABASE ? SAVE_DETECT_DATABASE : SAVE_DETECT_INTERNAL;
}

u32 Media_SaveTypeDetection() {
    return backupSettings.autoDetectMethod;
}

const std::string& Media_RomDatabasePath() {
    return romDatabasePath;
}

void Media_SetRomDatabasePath(const std::string& path) {
    romDatabasePath = path;
}

std::string Media_DefaultRomDatabasePath() {
    const std::string folder = Path_GetUserDataFolder();
    // With no user data folder the result is empty, not a bare file name that would resolve
    // against the working directory.
    return folder.empty() ? folder : Path_Join(folder, "vexlora.vlb");
}

std::string Media_FormerRomDatabasePath() {
    return Path_Join(Path_GetProgramFolder(), "vexlora.vlb");
}

bool Media_TakeFormerRomDatabase(const std::string& from, const std::string& to, std::string& why) {
    std::vector<u8> bytes;
    // An existing file at the new place is never overwritten, and a missing source counts as
    // success, so repeated calls are harmless.
    if (Path_FileExists(to) || !Path_FileExists(from) || from == to) return true;
    if (!ReadFileToVector(from, bytes, FILE_READ_DEFAULT_MAX, &why) ||
        !RomDatabase::Check(bytes.data(), bytes.size(), why)) {
        // The reason is worded to follow a file name, so the name goes in front.
        why = "'" + from + "' " + why;
        return false;
    }
    // The folder is made only once the bytes have passed the check; a damaged database leaves
    // nothing behind.
    Path_CreateFolders(to);
    if (!WriteFileAtomic(to, bytes, why)) {
        why = "cannot write '" + to + "': " + why;
        return false;
    }
    Log_Print("The ROM database %s was copied to %s\n", from.c_str(), to.c_str());
    return true;
}

u32 Media_ImportReleaseList(const std::string& xmlPath, const std::string& dbPath, std::string& why) {
    // The file there may be a link to, or a file named like, something of the user's own.
    if (!RomDatabase::CheckReplaceable(dbPath, why)) {
        why = "Cannot write " + dbPath + ": it " + why + "; it is left as it is.";
        return 0;
    }
    RomDatabase db;
    EMUFILE_MEMORY out;
    // The conversion goes to memory, so a list that yields no records returns before dbPath is
    // touched.
    const u32 records = RomDatabase::ConvertFromXml(db, xmlPath.c_str(), out);
    if (records == 0) {
        why = db.errorText;
        return 0;
    }
    std::string writeWhy;
    if (!WriteFileAtomic(dbPath, *out.GetVector(), writeWhy)) {
        why = "Cannot write " + dbPath + ": " + writeWhy;
        return 0;
    }
    return records;
}

bool Media_GameCardStreamed() {
    // An open game without an in-memory image is one read from its file on demand.
    return loadedRom.IsOpen() && !loadedRom.image;
}

bool Media_GameCardReadFailed() {
    return loadedRom.readFailed;
}

void Media_ClearGameCardReadFailed() {
    loadedRom.readFailed = false;
}
