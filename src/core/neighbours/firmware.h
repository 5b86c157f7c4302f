#pragma once
// The SPI firmware flash and its user settings as the console core sees them. Until the
// firmware subsystem is built the console has no firmware file: the built-in image is a
// blank flash holding two valid user-settings copies, and the chip answers the read,
// status and identification commands from it. Booting through a firmware never happens.
#include <string>
#include "types.h"

constexpr u32 FIRMWARE_SIZE = 0x40000;
constexpr u32 FIRMWARE_USER_SETTINGS_SIZE = 0x70;

// The 112-byte user-settings block as stored in the flash and copied to 0x027FFC80.
struct FirmwareUserSettings {
    u8 bytes[FIRMWARE_USER_SETTINGS_SIZE] = {};
};

struct FirmwareState {
    bool fileRead = false;
    u32 userSettingsOffset = 0x3FE00;
};

// Touch-screen calibration derived from the user settings.
struct TouchCalibration {
    u16 adcX1, adcY1, adcWidth, adcHeight;
    u8 scrX1, scrY1;
    u16 scrWidth, scrHeight;
};

// The flash chip on the SPI bus.
struct FirmwareChip {
    u8 image[FIRMWARE_SIZE] = {};
    u8 command = 0;
    u32 addressBytes = 0;
    u32 address = 0;
    u8 status = 0;
};

extern FirmwareState* firmwareState;
extern FirmwareChip firmwareChip;

bool Firmware_ReadFile(FirmwareState* fw, const char* path);
void Firmware_BuildDefaultImage(u8* image);
void Firmware_DefaultUserSettings(FirmwareUserSettings* settings);
void Firmware_WriteUserSettings(u8* image, const FirmwareUserSettings* settings);
int Firmware_SelectUserSettingsCopy(u8* out112, const u8* image);
void Firmware_MakeConfigPath(std::string& out, const char* firmwarePath);
void Firmware_LoadConfigFile(u8* image, const char* path);
void Firmware_LoadBootCode(FirmwareState* fw);
TouchCalibration Firmware_SetupTouchCalibration(FirmwareState* fw);
u16 Firmware_SpiCommand(FirmwareChip* chip, u8 value);
void Firmware_SaveConfigFile(FirmwareChip* chip);

// CRC-16 of the firmware's user-settings and wifi blocks (reflected 0xA001).
u16 Firmware_Crc16(u16 start, const u8* data, u32 size);
