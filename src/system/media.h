#pragma once
// The game card and the slot devices as a front end checks, shows and chooses them: the game
// card's image (LoadedRom: its header, banner and reader) and its file system (NitroFsReader),
// the firmware's flash image, the files a slot-2 device reads (a GBA cartridge ROM, a
// CompactFlash image) and the ROM database, checked before anything starts.
#include <string>

#include "addons/backup.h"
#include "addons/loaded_rom.h"
#include "addons/nitrofs.h"
#include "types.h"

LoadedRom& Media_GameCard();
// The game card's save memory (BackupDevice) and the save type the ROM database names for the
// game (false when the database does not know it).
BackupDevice& Media_SaveMemory();
bool Media_DatabaseSaveType(u8& saveType);
// Where the game's own bytes start in the card image the reader reads.
u32 Media_GameCardBase();
// 0 when a header is a game card's, else why not (as Rom_ValidateHeader); the binaries it names
// inside a file of that size.
int Media_ValidateHeader(const u8* header);
bool Media_BinariesInsideFile(const u8* header, u64 fileSize, std::string& why);
// The firmware's flash image.
constexpr u32 FIRMWARE_FLASH_SIZE = 0x40000;
u8* Media_FirmwareImage();

// False with why ("is not ...", to follow the file's name) when the file cannot serve.
bool Media_CheckGbaRom(const std::string& path, std::string& why);
bool Media_CheckCompactFlashImage(const std::string& path, std::string& why);
bool Media_CheckRomDatabase(const std::string& path, std::string& why);
