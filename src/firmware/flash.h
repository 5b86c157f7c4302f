#pragma once
// The firmware's serial flash on the ARM7's SPI bus: 256 KB image, read / status / write-enable /
// page-write / identification commands.
#include "types.h"

constexpr u32 FIRMWARE_SIZE = 0x40000;
constexpr u32 FIRMWARE_SIZE_4MBIT = 0x80000;

struct FirmwareFlash {
    u8 command;
    u32 address;
    u8 addressBytesPending;
    u8 addressSize;
    u32 writeEnable;
    u8 image[FIRMWARE_SIZE];
    // Recorded size: a 512 KB dump records 0x80000 though only 256 KB are kept; every access
    // is bounded by the image as well.
    u32 size;
    u32 writeable;
    u32 type;
    u8 isFirmware;
};

extern FirmwareFlash firmwareFlash;

// Console start-up values (type 3, 256 KB, writeable, firmware).
void Firmware_InitChip(FirmwareFlash* chip);
// Console tear-down.
void Firmware_ReleaseChip(FirmwareFlash* chip);
// One SPI byte with the chip selected; returns the byte shifted out.
u8 Firmware_SpiCommand(FirmwareFlash* chip, u8 value);
// Chip select released: ends the command; after a page write may save the user settings.
void Firmware_SpiRelease(FirmwareFlash* chip);
