/*
 * Builds a firmware flash image in memory and serves it over a byte-wise command protocol. The
 * default image is a blanked flash with two checksummed copies of the user settings; reading them
 * back picks the newer valid copy, and touch calibration is derived from that. Firmware_SpiCommand
 * keeps its position in the chip between calls, so bytes must arrive in order and
 * Firmware_SaveConfigFile must end one command before another can start.
 */
#include "core/neighbours/firmware.h"

#include <cstdio>
#include <cstring>

static FirmwareState defaultFirmwareState;
FirmwareState* firmwareState = &defaultFirmwareState;
FirmwareChip firmwareChip;

// Works low bit first. A size of 0 returns start, so a block can be summed in pieces by passing
// one result as the next start.
u16 Firmware_Crc16(u16 start, const u8* data, u32 size) {
    u32 crc = start;
    for (u32 i = 0; i < size; i++) {
        crc ^= data[i];
        for (int b = 0; b < 8; b++)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return (u16)crc;
}

bool Firmware_ReadFile(FirmwareState* fw, const char* path) {
    // Reading a firmware dump is the firmware subsystem's job; without it no file is used.
    (void)fw;
    (void)path;
    return false;
}

void Firmware_DefaultUserSettings(FirmwareUserSettings* s) {
    u8* b = s->bytes;
    std::memset(b, 0, FIRMWARE_USER_SETTINGS_SIZE);
    WriteLE16(b, 0x00, 5); // version
    b[0x02] = 0;           // favourite colour
    b[0x03] = 1;           // birthday month
    b[0x04] = 1;           // birthday day
    static const char nick[] = "VexLora";
    // sizeof counts the terminator, so 7 characters fill 0x06-0x13 as 16-bit units and the length
    // stored at 0x1A is 7.
    for (u32 i = 0; i < sizeof(nick) - 1; i++)
        WriteLE16(b, 0x06 + i * 2, (u16)nick[i]);
    WriteLE16(b, 0x1A, sizeof(nick) - 1);
    // Calibration: ADC (0x2DF,0x32C) at pixel (0x20,0x20), (0xD3B,0xCE7) at (0xE0,0xA0).
    WriteLE16(b, 0x58, 0x02DF);
    WriteLE16(b, 0x5A, 0x032C);
    b[0x5C] = 0x20;
    b[0x5D] = 0x20;
    WriteLE16(b, 0x5E, 0x0D3B);
    WriteLE16(b, 0x60, 0x0CE7);
    b[0x62] = 0xE0;
    b[0x63] = 0xA0;
    WriteLE16(b, 0x64, 0xFC01); // English, settings okay
    std::memset(b + 0x6C, 0xFF, 4);
}

void Firmware_WriteUserSettings(u8* image, const FirmwareUserSettings* s) {
    const u32 base = firmwareState ? firmwareState->userSettingsOffset : 0x3FE00;
    for (u32 copy = 0; copy < 2; copy++) {
        const u32 off = (base + copy * 0x100) & (FIRMWARE_SIZE - 1);
        if (off + 0x100 > FIRMWARE_SIZE) continue;
        u8* area = image + off;
        std::memset(area, 0xFF, 0x100);
        std::memcpy(area, s->bytes, FIRMWARE_USER_SETTINGS_SIZE);
        WriteLE16(area, 0x70, (u16)copy); // update counter
        // The checksum covers only the first 0x70 bytes, so the counter at 0x70 may differ between
        // the copies without affecting it.
        WriteLE16(area, 0x72, Firmware_Crc16(0xFFFF, area, FIRMWARE_USER_SETTINGS_SIZE));
    }
}

int Firmware_SelectUserSettingsCopy(u8* out112, const u8* image) {
    const u32 base = firmwareState ? firmwareState->userSettingsOffset : 0x3FE00;
    if (base + 0x200 > FIRMWARE_SIZE) return 0;
    const u8* a0 = image + base;
    const u8* a1 = image + base + 0x100;
    const bool ok0 = Firmware_Crc16(0xFFFF, a0, 0x70) == ReadLE16(a0, 0x72);
    const bool ok1 = Firmware_Crc16(0xFFFF, a1, 0x70) == ReadLE16(a1, 0x72);
    const u8* pick = nullptr;
    // With both valid, copy 1 wins only if its counter is one ahead modulo 128: 0 and 1, as
    // freshly written, pick copy 1, and so do 0x7F and 0; equal counters pick copy 0.
    if (ok0 && ok1)
        pick = (((ReadLE16(a0, 0x70) + 1) & 0x7F) == (ReadLE16(a1, 0x70) & 0x7F)) ? a1 : a0;
    else if (ok0)
        pick = a0;
    else if (ok1)
        pick = a1;
    // On failure out112 is left untouched, so the caller must supply its own settings.
    if (!pick) return 0;
    std::memcpy(out112, pick, FIRMWARE_USER_SETTINGS_SIZE);
    return 1;
}

void Firmware_BuildDefaultImage(u8* image) {
    std::memset(image, 0, FIRMWARE_SIZE);
    // The division gives 0x7FC0, which fits the 16-bit field where 0x3FE00 would not.
    WriteLE16(image, 0x20, 0x3FE00 / 8); // user-settings offset, in units of 8 bytes
    image[0x1D] = 0xFF;                  // console type: original model
    FirmwareUserSettings s;
    Firmware_DefaultUserSettings(&s);
    Firmware_WriteUserSettings(image, &s);
}

void Firmware_MakeConfigPath(std::string& out, const char* firmwarePath) {
    out = firmwarePath ? firmwarePath : "";
    const size_t dot = out.find_last_of('.');
    const size_t slash = out.find_last_of("/\\");
    // Only a dot after the last separator starts an extension: "a/fw.bin" becomes "a/fw.dfc",
    // while "v1.2/fw" keeps its directory and becomes "v1.2/fw.dfc".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) out.resize(dot);
    out += ".dfc";
}

void Firmware_LoadConfigFile(u8* image, const char* path) {
    (void)image;
    (void)path;
}

void Firmware_LoadBootCode(FirmwareState* fw) {
    (void)fw;
}

TouchCalibration Firmware_SetupTouchCalibration(FirmwareState*) {
    u8 s[FIRMWARE_USER_SETTINGS_SIZE];
    // An image still all zero lands here too: a checksum started at 0xFFFF never reaches 0 over
    // zero bytes, so neither copy matches.
    if (!Firmware_SelectUserSettingsCopy(s, firmwareChip.image)) {
        FirmwareUserSettings d;
        Firmware_DefaultUserSettings(&d);
        std::memcpy(s, d.bytes, sizeof(s));
    }
    TouchCalibration c{};
    c.adcX1 = ReadLE16(s, 0x58) & 0xFFF;
    c.adcY1 = ReadLE16(s, 0x5A) & 0xFFF;
    c.scrX1 = s[0x5C];
    c.scrY1 = s[0x5D];
    // The second point is stored as a distance from the first. The defaults give 0xD3B - 0x2DF =
    // 0xA5C ADC steps across 0xE0 - 0x20 = 0xC0 pixels.
    c.adcWidth = (u16)((ReadLE16(s, 0x5E) & 0xFFF) - c.adcX1);
    c.adcHeight = (u16)((ReadLE16(s, 0x60) & 0xFFF) - c.adcY1);
    c.scrWidth = (u16)(s[0x62] - c.scrX1);
    c.scrHeight = (u16)(s[0x63] - c.scrY1);
    return c;
}

u16 Firmware_SpiCommand(FirmwareChip* chip, u8 value) {
    // Zero means no command is under way, so the next byte is taken as the command and the address
    // state starts afresh.
    if (chip->command == 0) {
        chip->command = value;
        chip->addressBytes = 0;
        chip->address = 0;
        return 0;
    }
    switch (chip->command) {
    case 0x03: // READ: three address bytes, then data
    case 0x0B: // FAST READ: three address bytes, a dummy byte, then data
        if (chip->addressBytes < 3) {
            chip->address = (chip->address << 8) | value;
            chip->addressBytes++;
            return 0;
        }
        if (chip->command == 0x0B && chip->addressBytes == 3) {
            chip->addressBytes++;
            return 0;
        }
        {
            // The mask wraps a sequential read from 0x3FFFF to 0 and ignores address bits beyond
            // the flash size.
            const u8 v = chip->image[chip->address & (FIRMWARE_SIZE - 1)];
            chip->address++;
            return v;
        }
    case 0x05: // READ STATUS
        return chip->status;
    case 0x9F: { // READ ID: manufacturer, type, capacity
        static const u8 id[3] = {0x20, 0x40, 0x12};
        // This command takes no address, so addressBytes serves as the index of the reply byte.
        const u8 v = chip->addressBytes < 3 ? id[chip->addressBytes] : 0xFF;
        chip->addressBytes++;
        return v;
    }
    default:
        return 0xFF;
    }
}

void Firmware_SaveConfigFile(FirmwareChip* chip) {
    // Chip-select release ends the command; with no settings file nothing is written.
    chip->command = 0;
    chip->addressBytes = 0;
}
