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

// How the save memory's type is found when a game loads: by the game's own use of it, or from
// the ROM database's entry when the database knows the game (else by its use). Takes effect at
// the next load.
enum : u32 { SAVE_DETECT_INTERNAL = 0, SAVE_DETECT_DATABASE = 1 };
void Media_SetSaveTypeDetection(u32 method);
u32 Media_SaveTypeDetection();

// The ROM database the next load looks games up in ("" none).
const std::string& Media_RomDatabasePath();
void Media_SetRomDatabasePath(const std::string& path);
// The database a run reads when it names none, and where the desktop's import writes:
// $XDG_DATA_HOME/vexlora/vexlora.vlb (an installed program's own folder cannot be written).
std::string Media_DefaultRomDatabasePath();
// Where older versions kept it, beside the program.
std::string Media_FormerRomDatabasePath();
// A database in the former place (from) and none in the default one (to) yet: it is copied there
// once (the folder made), so later starts read the new place only. true when nothing was to be
// done or the copy was made; false with why (a damaged database, a failed write), from kept.
bool Media_TakeFormerRomDatabase(const std::string& from, const std::string& to, std::string& why);
// Converts the release list at xmlPath into the database file dbPath and returns the games
// written; 0 with why when the list is not usable, when a file at dbPath is not a database
// (checked by its signature, through a link too) or the file cannot be written. The file is
// written whole under a temporary name and then renamed, so a failure leaves the old one intact.
u32 Media_ImportReleaseList(const std::string& xmlPath, const std::string& dbPath, std::string& why);

// Whether the game's image was read from its file as the game ran (not held in memory), and
// whether such a read came up short since the game was opened (the file was cut short, or its
// disk went away): the game then reads 0xFF bytes where its data should be.
bool Media_GameCardStreamed();
bool Media_GameCardReadFailed();
void Media_ClearGameCardReadFailed();
