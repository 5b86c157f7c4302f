/*
 * Carries the owner's settings between the settings record and the firmware image, where they sit
 * in two copies beside the wireless configuration and three access points.
 * Firmware_WriteUserSettings patches buffered areas, renews their CRCs and puts them back, and
 * Firmware_SelectUserSettingsCopy later picks a copy whose CRC holds. Touch calibration is read
 * from the flash image or from main RAM, in the layout WriteCalibration uses. The last two
 * functions turn the MAC address into text and back.
 */
#include "firmware/user_settings.h"
#include "utils/checksum.h"

#include <cstring>
#include "core/MMU.h"
#include "core/settings.h"
#include "firmware/flash.h"
#include "firmware/image.h"

namespace {

constexpr u32 COPY_SIZE = 0x100;
constexpr u32 OFF_COLOUR = 0x02;
constexpr u32 OFF_NICKNAME = 0x06;
constexpr u32 OFF_NICKNAME_LENGTH = 0x1A;
constexpr u32 OFF_MESSAGE = 0x1C;
constexpr u32 OFF_MESSAGE_LENGTH = 0x50;
constexpr u32 OFF_CALIBRATION = 0x58;
constexpr u32 OFF_LANGUAGE = 0x64;
constexpr u32 OFF_UPDATE_COUNTER = 0x70;
constexpr u32 OFF_CRC = 0x72;
constexpr u32 AP_SSID = 0x40;
constexpr u32 AP_IP = 0xC0;
constexpr u32 AP_SUBNET = 0xD0;
constexpr u32 AP_STATUS = 0xE7;
constexpr u32 AP_USER_ID = 0xF0;
constexpr u32 AP_CRC = 0xFE;
// Main-RAM copy of the chosen settings that the boot leaves for the game.
constexpr u32 RAM_USER_SETTINGS = 0x027FFC80;

bool AnyNonZero(const u8 (&bytes)[4]) {
    return bytes[0] | bytes[1] | bytes[2] | bytes[3];
}

void WriteCalibration(u8* copy, const FirmwareUserSettings& s) {
    WriteLE16(copy, OFF_CALIBRATION + 0, s.adcX1);
    WriteLE16(copy, OFF_CALIBRATION + 2, s.adcY1);
    copy[OFF_CALIBRATION + 4] = s.screenX1;
    copy[OFF_CALIBRATION + 5] = s.screenY1;
    WriteLE16(copy, OFF_CALIBRATION + 6, s.adcX2);
    WriteLE16(copy, OFF_CALIBRATION + 8, s.adcY2);
    copy[OFF_CALIBRATION + 10] = s.screenX2;
    copy[OFF_CALIBRATION + 11] = s.screenY2;
}

// The CRC covers only the first 0x70 bytes, so the update counter at 0x70 can change without
// making a copy invalid.
bool CopyValid(const u8* copy) {
    return Crc16(copy, FIRMWARE_USER_SETTINGS_SIZE) == ReadLE16(copy, OFF_CRC);
}

// ADC values keep their low 13 bits before the spans are taken: 0x0200 and 0x0E00 give a width of
// 0x0C00. A second point below the first wraps around in 16 bits.
TouchCalibration MakeCalibration(u16 adcX1, u16 adcY1, u8 scrX1, u8 scrY1, u16 adcX2, u16 adcY2, u8 scrX2,
                                 u8 scrY2) {
    TouchCalibration c{};
    c.adcX1 = adcX1 & 0x1FFF;
    c.adcY1 = adcY1 & 0x1FFF;
    c.adcX2 = adcX2 & 0x1FFF;
    c.adcY2 = adcY2 & 0x1FFF;
    c.adcWidth = (u16)(c.adcX2 - c.adcX1);
    c.adcHeight = (u16)(c.adcY2 - c.adcY1);
    c.scrX1 = scrX1;
    c.scrY1 = scrY1;
    c.scrX2 = scrX2;
    c.scrY2 = scrY2;
    c.scrWidth = (u16)(scrX2 - scrX1);
    c.scrHeight = (u16)(scrY2 - scrY1);
    return c;
}

} // namespace

// The first buffer's CRC seeds the second, which gives the CRC of both as one run of bytes.
u16 Firmware_Crc16(const u8* first, u32 firstLength, const u8* second, u32 secondLength) {
    return Crc16(second, secondLength, Crc16(first, firstLength));
}

void Firmware_WriteUserSettings(u8* image, const FirmwareUserSettings* s) {
    if (!image) return;
    u8 copyA[COPY_SIZE], copyB[COPY_SIZE];
    u8 wifi[FW_WIFI_CONFIG_END - FW_WIFI_CONFIG];
    u8 ap[3][FW_ACCESS_POINT_SIZE];
    // Bytes that no field below sets keep the image's values. Both new copies grow from the old
    // copy A; what copy B held is dropped.
    std::memcpy(copyA, image + FW_USER_SETTINGS_A, COPY_SIZE);
    std::memcpy(wifi, image + FW_WIFI_CONFIG, sizeof(wifi));
    std::memcpy(ap, image + FW_ACCESS_POINT_0, sizeof(ap));

    image[0x1D] = s->consoleType;

    copyA[OFF_COLOUR] = s->favouriteColour;
    copyA[OFF_COLOUR + 1] = s->birthdayMonth;
    copyA[OFF_COLOUR + 2] = s->birthdayDay;
    const u32 nickLength =
        s->nicknameLength > FIRMWARE_NICKNAME_MAX ? FIRMWARE_NICKNAME_MAX : s->nicknameLength;
    const u32 messageLength =
        s->messageLength > FIRMWARE_MESSAGE_MAX ? FIRMWARE_MESSAGE_MAX : s->messageLength;
    // Cleared in full so that a shorter name leaves no tail of the old one. Ten characters fill
    // 0x06 to 0x19 with no terminator, so readers need the length at 0x1A.
    std::memset(copyA + OFF_NICKNAME, 0, 2 * FIRMWARE_NICKNAME_MAX);
    for (u32 i = 0; i < nickLength; i++)
        WriteLE16(copyA, OFF_NICKNAME + 2 * i, s->nickname[i]);
    WriteLE16(copyA, OFF_NICKNAME_LENGTH, (u16)nickLength);
    std::memset(copyA + OFF_MESSAGE, 0, 2 * FIRMWARE_MESSAGE_MAX);
    for (u32 i = 0; i < messageLength; i++)
        WriteLE16(copyA, OFF_MESSAGE + 2 * i, s->message[i]);
    WriteLE16(copyA, OFF_MESSAGE_LENGTH, (u16)messageLength);
    WriteCalibration(copyA, *s);
    // The mask 0x37 replaces bits 0-2 (language) and 4-5 (backlight) and keeps the rest: 0xFC09
    // with language 2 and backlight 3 becomes 0xFC3A.
    const u16 flags = ReadLE16(copyA, OFF_LANGUAGE);
    WriteLE16(copyA, OFF_LANGUAGE,
              (u16)((flags & ~0x0037u) | (s->language & 7) | (u16)((s->backlightLevel & 3) << 4)));

    std::memcpy(copyB, copyA, COPY_SIZE);
    // Counters 0 and 1 mark copy B as the newer, both for Firmware_SelectUserSettingsCopy and for
    // Firmware_SaveConfigFile.
    WriteLE16(copyA, OFF_UPDATE_COUNTER, 0);
    WriteLE16(copyB, OFF_UPDATE_COUNTER, 1);
    WriteLE16(copyA, OFF_CRC, Crc16(copyA, FIRMWARE_USER_SETTINGS_SIZE));
    WriteLE16(copyB, OFF_CRC, Crc16(copyB, FIRMWARE_USER_SETTINGS_SIZE));

    // The covered length comes from the image: an external dump may hold anything there.
    std::memcpy(wifi + (FW_MAC_ADDRESS - FW_WIFI_CONFIG), s->macAddress, 6);
    u32 wifiLength = ReadLE16(wifi, 2);
    // The CRC starts at the length field, two bytes in, so at most 468 of the 470 buffered bytes
    // can be covered.
    if (wifiLength > sizeof(wifi) - 2) wifiLength = sizeof(wifi) - 2;
    WriteLE16(wifi, 0, Crc16(wifi + 2, wifiLength, 0));

    // Must come before the loop, as the CRC of the first access point covers the ID.
    std::memcpy(ap[0] + AP_USER_ID, s->userId, 6);
    for (int i = 0; i < 3; i++) {
        const FirmwareAccessPoint& p = s->accessPoints[i];
        // An address counts only together with a gateway and a mask, while a single DNS server is
        // enough by itself.
        const bool configured = (AnyNonZero(p.ipAddress) && AnyNonZero(p.gateway) && p.subnetMask != 0) ||
                                AnyNonZero(p.primaryDns) || AnyNonZero(p.secondaryDns);
        if (configured) {
            std::memcpy(ap[i] + AP_IP + 0, p.ipAddress, 4);
            std::memcpy(ap[i] + AP_IP + 4, p.gateway, 4);
            std::memcpy(ap[i] + AP_IP + 8, p.primaryDns, 4);
            std::memcpy(ap[i] + AP_IP + 12, p.secondaryDns, 4);
            ap[i][AP_SUBNET] = p.subnetMask;
            std::memcpy(ap[i] + AP_SSID, "SoftAP", 6);
            ap[i][AP_STATUS] = 0x00;
        } else {
            ap[i][AP_STATUS] = 0xFF;
        }
        // Needed in both cases, since the status byte changes in each. This CRC starts from 0 and
        // covers the 0xFE bytes before it.
        WriteLE16(ap[i], AP_CRC, Crc16(ap[i], AP_CRC, 0));
    }

    std::memcpy(image + FW_USER_SETTINGS_A, copyA, COPY_SIZE);
    std::memcpy(image + FW_USER_SETTINGS_B, copyB, COPY_SIZE);
    std::memcpy(image + FW_WIFI_CONFIG, wifi, sizeof(wifi));
    std::memcpy(image + FW_ACCESS_POINT_0, ap, sizeof(ap));
}

int Firmware_SelectUserSettingsCopy(u8* out, const u8* image) {
    // The header stores the offset divided by 8: 0x7FC0 gives 0x3FE00. That is also the highest
    // base at which two copies of 0x100 bytes still end inside the image.
    const u32 base = 8u * ReadLE16(image, 0x20);
    if (base > FW_USER_SETTINGS_A) return 0;
    const u8* a = image + base;
    const u8* b = a + COPY_SIZE;
    const bool okA = CopyValid(a), okB = CopyValid(b);
    const u8* pick = nullptr;
    // Equal counters pick the first copy.
    if (okA && okB)
        pick = ReadLE16(a, OFF_UPDATE_COUNTER) < ReadLE16(b, OFF_UPDATE_COUNTER) ? b : a;
    else if (okA)
        pick = a;
    else if (okB)
        pick = b;
    if (!pick) return 0;
    std::memcpy(out, pick, FIRMWARE_USER_SETTINGS_SIZE);
    return 1;
}

// With an external firmware in use, the values come from the flash image at its recorded offset.
// Otherwise they come from the settings copy in main RAM, which must already be in place.
TouchCalibration Firmware_SetupTouchCalibration() {
    if (firmwareInfo && firmwareInfo->loadedFromFile && coreSettings.useExtFirmware &&
        firmwareInfo->userSettingsOffset <= FW_USER_SETTINGS_A) {
        const u8* c = firmwareFlash.image + firmwareInfo->userSettingsOffset + OFF_CALIBRATION;
        return MakeCalibration(ReadLE16(c, 0), ReadLE16(c, 2), c[4], c[5], ReadLE16(c, 6), ReadLE16(c, 8),
                               c[10], c[11]);
    }
    const u32 r = RAM_USER_SETTINGS + OFF_CALIBRATION;
    return MakeCalibration(Mmu_Read16_Arm9(r + 0), Mmu_Read16_Arm9(r + 2), Mmu_Read8_Arm9(r + 4),
                           Mmu_Read8_Arm9(r + 5), Mmu_Read16_Arm9(r + 6), Mmu_Read16_Arm9(r + 8),
                           Mmu_Read8_Arm9(r + 10), Mmu_Read8_Arm9(r + 11));
}

// Text shorter than 12 digits is aligned to the right: "1A2" gives 00 00 00 00 01 A2. Characters
// past the twelfth are ignored. One that is no hex digit counts as 0 and still takes up a place,
// so separators are not skipped.
void Firmware_ParseMacText(FirmwareUserSettings* s, const char* text) {
    std::memset(s->macAddress, 0, 6);
    if (!text) return;
    const size_t n = std::strlen(text);
    const size_t used = n > 12 ? 12 : n;
    const size_t first = 12 - used;
    for (size_t i = 0; i < used; i++) {
        const char ch = text[i];
        u8 nibble = 0;
        if (ch >= '0' && ch <= '9')
            nibble = (u8)(ch - '0');
        else if (ch >= 'A' && ch <= 'F')
            nibble = (u8)(ch - 'A' + 10);
        else if (ch >= 'a' && ch <= 'f')
            nibble = (u8)(ch - 'a' + 10);
        const size_t p = first + i;
        // Even places are high nibbles. Adding works because the address was cleared above.
        s->macAddress[p / 2] = (u8)(s->macAddress[p / 2] + nibble * ((p % 2 == 0) ? 16 : 1));
    }
}

// Writes 12 digits and a zero, so the buffer must hold 13 characters.
void Firmware_FormatMacText(const FirmwareUserSettings* s, char* text13) {
    static const char HEX[] = "0123456789ABCDEF";
    for (int i = 0; i < 6; i++) {
        text13[2 * i] = HEX[s->macAddress[i] >> 4];
        text13[2 * i + 1] = HEX[s->macAddress[i] & 15];
    }
    text13[12] = 0;
}
