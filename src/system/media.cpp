#include "system/media.h"

#include "addons/backup.h"
#include "addons/romdb.h"
#include "addons/slot2.h"
#include "firmware/flash.h"

LoadedRom& Media_GameCard() {
    return loadedRom;
}

BackupDevice& Media_SaveMemory() {
    return backupDevice;
}

bool Media_DatabaseSaveType(u8& saveType) {
    saveType = romDatabase.saveType;
    return romDatabase.found;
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
