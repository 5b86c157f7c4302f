#pragma once
// The owner's settings (nickname, message, colour, birthday, language, touch calibration, access
// points) as the core settings hold them, and their places in the firmware image.
#include <string>
#include "core/firmware_records.h"
#include "types.h"

constexpr u32 FIRMWARE_USER_SETTINGS_SIZE = 0x70; // the part of a copy the CRC covers
constexpr u32 FIRMWARE_NICKNAME_MAX = 10;
constexpr u32 FIRMWARE_MESSAGE_MAX = 26;
constexpr u32 FIRMWARE_CONFIG_FILE_SIZE = 1524;

// Image offsets of the areas below.
constexpr u32 FW_USER_SETTINGS_A = 0x3FE00;
constexpr u32 FW_USER_SETTINGS_B = 0x3FF00;
constexpr u32 FW_ACCESS_POINT_0 = 0x3FA00;
constexpr u32 FW_ACCESS_POINT_SIZE = 0x100;
constexpr u32 FW_WIFI_CONFIG = 0x02A; // CRC at 0x2A, length at 0x2C, data from 0x2C
constexpr u32 FW_WIFI_CONFIG_END = 0x200;
constexpr u32 FW_MAC_ADDRESS = 0x036;
constexpr u32 FW_USER_ID = FW_ACCESS_POINT_0 + 0xF0;

// Initial value 0xFFFF over both buffers in turn (the boot code's check).
u16 Firmware_Crc16(const u8* first, u32 firstLength, const u8* second, u32 secondLength);

// Writes the record into the user-settings, wireless-configuration and access-point areas with
// their CRCs. Nothing when image is null.
void Firmware_WriteUserSettings(u8* image, const FirmwareUserSettings* settings);
// The first 0x70 bytes of the valid (and newer) copy at the header's offset; 0 when none is valid.
int Firmware_SelectUserSettingsCopy(u8* out, const u8* image);

// <user config folder>/<firmware file name without extension>.vlf
std::string Firmware_MakeConfigPath(const char* firmwarePath);
// Writes the settings file from the flash image (after making both copies equal to the newer
// one). False when the file could not be written; an existing file is then kept as it was.
bool Firmware_SaveConfigFile(const char* path);
bool Firmware_LoadConfigFile(u8* image, const char* path);

TouchCalibration Firmware_SetupTouchCalibration();
void Firmware_ParseMacText(FirmwareUserSettings* settings, const char* text);
void Firmware_FormatMacText(const FirmwareUserSettings* settings, char* text13);
