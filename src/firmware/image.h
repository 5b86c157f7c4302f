#pragma once
// The loaded firmware: the default image, the user's external dump and its description.
#include <string>
#include "types.h"

constexpr u32 FIRMWARE_HEADER_SIZE = 42;

struct FirmwareInfo {
    u8 header[FIRMWARE_HEADER_SIZE] = {};
    std::string path;
    bool loadedFromFile = false;
    u32 userSettingsOffset = 0x3FE00;
};

// The description of the firmware of the last reset (a fresh record at every reset).
extern FirmwareInfo* firmwareInfo;
FirmwareInfo* Firmware_NewInfo();

// Loads a user's dump into the flash and the current info. False (with a message saying why)
// when the file is missing, mis-sized, not a firmware or unusable.
bool Firmware_ReadFile(const char* path);
void Firmware_BuildDefaultImage(u8* image);
