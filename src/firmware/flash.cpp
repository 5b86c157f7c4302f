/*
 * Plays the firmware's serial flash one SPI byte at a time, with the chip record holding the state
 * between bytes. Firmware_SpiCommand takes a byte as a command while none is running, and
 * otherwise as an address or data byte of the running one, which lasts until Firmware_SpiRelease.
 * A page write needs a write-enable command first, and its release may also save the user settings
 * to their file.
 */
#include "firmware/flash.h"

#include <cstdio>
#include <cstring>
#include "core/settings.h"
#include "firmware/image.h"
#include "firmware/user_settings.h"

FirmwareFlash firmwareFlash;

namespace {

constexpr u8 CMD_NONE = 0x00;
constexpr u8 CMD_READ = 0x03;
constexpr u8 CMD_WRITE_DISABLE = 0x04;
constexpr u8 CMD_READ_STATUS = 0x05;
constexpr u8 CMD_WRITE_ENABLE = 0x06;
constexpr u8 CMD_PAGE_WRITE = 0x0A;
constexpr u8 CMD_READ_ID = 0x9F;
constexpr u8 STATUS_WRITE_ENABLED = 0x02;
constexpr u8 CHIP_ID[3] = {0x20, 0x40, 0x12};

// Bytes the chip can hold: the recorded size, never past the kept image.
u32 Limit(const FirmwareFlash* chip) {
    return chip->size < FIRMWARE_SIZE ? chip->size : FIRMWARE_SIZE;
}

} // namespace

// Clears the image too, so it must run before a firmware is put into the chip.
void Firmware_InitChip(FirmwareFlash* chip) {
    std::memset(chip, 0, sizeof(*chip));
    chip->addressSize = 3;
    chip->type = 3;
    chip->size = FIRMWARE_SIZE;
    chip->writeable = 1;
    chip->isFirmware = 1;
}

// The image bytes stay, but a size of 0 makes Limit return 0, so later reads and page writes touch
// none of them.
void Firmware_ReleaseChip(FirmwareFlash* chip) {
    chip->command = 0;
    chip->address = 0;
    chip->addressBytesPending = 0;
    chip->writeEnable = 0;
    chip->size = 0;
    chip->writeable = 0;
    chip->type = 0;
}

u8 Firmware_SpiCommand(FirmwareFlash* chip, u8 value) {
    switch (chip->command) {
    case CMD_READ:
    case CMD_PAGE_WRITE:
        if (chip->addressBytesPending > 0) {
            chip->addressBytesPending--;
            // Address bytes come highest first: 03, FE, 00 are shifted by 16, 8 and 0 and give
            // 0x3FE00. The OR relies on the address being cleared when the command began.
            chip->address |= (u32)value << (8 * chip->addressBytesPending);
            return value;
        }
        if (chip->address >= Limit(chip)) return value; // no wrap at the end of the chip
        if (chip->command == CMD_READ) return chip->image[chip->address++];
        chip->image[chip->address] = value;
        // The user ID is mirrored into the settings because Firmware_WriteUserSettings copies it
        // from such a record; the image alone would lose the new ID at the next write.
        if (chip->address >= FW_USER_ID && chip->address < FW_USER_ID + 6)
            coreSettings.firmwareUserSettings.userId[chip->address - FW_USER_ID] = value;
        chip->address++;
        return value;
    case CMD_READ_STATUS:
        return chip->writeEnable ? STATUS_WRITE_ENABLED : 0x00;
    case CMD_READ_ID:
        if (chip->address < 3) {
            const u8 id = CHIP_ID[chip->address];
            chip->address = (chip->address + 1) % 3;
            return id;
        }
        return value;
    default:
        break;
    }

    switch (value) {
    case CMD_NONE:
        return 0x00;
    case CMD_READ:
        chip->address = 0;
        chip->addressBytesPending = 3;
        chip->command = CMD_READ;
        return value;
    case CMD_WRITE_DISABLE:
        chip->writeEnable = 0;
        return value;
    case CMD_READ_STATUS:
        chip->command = CMD_READ_STATUS;
        return value;
    case CMD_WRITE_ENABLE:
        if (chip->writeable) chip->writeEnable = 1;
        return value;
    case CMD_PAGE_WRITE:
        if (!chip->writeEnable) return 0x00;
        chip->address = 0;
        chip->addressBytesPending = 3;
        chip->command = CMD_PAGE_WRITE;
        return value;
    case CMD_READ_ID:
        chip->address = 0;
        chip->command = CMD_READ_ID;
        return value;
    default:
        std::printf("Unhandled FW command: %02X\n", value);
        return value;
    }
}

void Firmware_SpiRelease(FirmwareFlash* chip) {
    // A write-enable command leaves no command running, so its release returns here and the enable
    // lasts until a page write is released.
    if (chip->command != CMD_PAGE_WRITE) {
        chip->command = CMD_NONE;
        return;
    }
    const CoreSettings& s = coreSettings;
    if (chip->isFirmware && s.useExtFirmware && s.useExtFirmwareSettings && firmwareInfo &&
        firmwareInfo->loadedFromFile && !s.firmwareSettingsPath.empty())
        Firmware_SaveConfigFile(s.firmwareSettingsPath.c_str());
    chip->writeEnable = 0;
    chip->command = CMD_NONE;
}
