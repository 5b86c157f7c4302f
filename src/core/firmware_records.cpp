/*
 * Fills a caller-supplied settings record with fixed default values.
 */
#include "core/firmware_records.h"

#include <cstring>

void Firmware_DefaultUserSettings(FirmwareUserSettings* s) {
    // Zeroing first leaves userId, the access point addresses and the unused tail of both texts at
    // zero without setting them below.
    std::memset(s, 0, sizeof(*s));
    s->consoleType = 0xFF;
    s->favouriteColour = 7;
    s->birthdayMonth = 6;
    s->birthdayDay = 23;
    static const char NICK[] = "VexLora";
    static const char MESSAGE[] = "VexLora makes you happy!";
    for (u32 i = 0; i < sizeof(NICK) - 1; i++)
        s->nickname[i] = (u8)NICK[i];
    // Lengths count 16-bit characters without a terminator: 7 of 11 slots here, 24 of 27 for the
    // message.
    s->nicknameLength = sizeof(NICK) - 1;
    for (u32 i = 0; i < sizeof(MESSAGE) - 1; i++)
        s->message[i] = (u8)MESSAGE[i];
    s->messageLength = sizeof(MESSAGE) - 1;
    s->language = 1;
    s->backlightLevel = 3;
    s->adcX1 = 0x200;
    s->adcY1 = 0x200;
    s->screenX1 = 0x21;
    s->screenY1 = 0x21;
    s->adcX2 = 0xE00;
    s->adcY2 = 0x800;
    s->screenX2 = 0xE1;
    s->screenY2 = 0x81;
    static const u8 MAC[6] = {0x00, 0x09, 0xBF, 0x12, 0x34, 0x56};
    std::memcpy(s->macAddress, MAC, 6);
    for (FirmwareAccessPoint& ap : s->accessPoints)
        ap.subnetMask = 24;
}
