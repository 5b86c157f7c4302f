#pragma once
// The save memories a game card can carry, as the import and save-type dialogs list them.
#include "types.h"

struct SaveTypeInfo {
    const char* name;
    u8 mediaType;     // BackupMediaType
    u32 size;         // bytes
    u32 addressBytes; // SPI address bytes
};

constexpr int SAVE_TYPE_COUNT = 14;
// Row 0 "Autodetect", rows 1-13 "EEPROM 4kbit" to "FLASH 512Mbit".
extern const SaveTypeInfo saveTypes[SAVE_TYPE_COUNT];

// The largest save memory a save file holds.
constexpr u32 BACKUP_MAX_SIZE = 64 * 1024 * 1024;
