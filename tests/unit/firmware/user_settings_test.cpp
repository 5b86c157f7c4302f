// User settings in the image: CRC-16, the default image, the two copies, access points, MAC text.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "firmware/firmware.h"
#include "utils/checksum.h"

namespace {

std::vector<u8> DefaultImage() {
    std::vector<u8> img(FIRMWARE_SIZE);
    Firmware_BuildDefaultImage(img.data());
    return img;
}

void Seal(u8* copy, u16 counter) {
    WriteLE16(copy, 0x70, counter);
    WriteLE16(copy, 0x72, Crc16(copy, 0x70));
}

TEST(FirmwareCrc, RunsOverBothBuffersInTurn) {
    const u8* text = reinterpret_cast<const u8*>("123456789");
    EXPECT_EQ(Firmware_Crc16(text, 4, text + 4, 5), 0x4B37); // CRC-16/MODBUS of the whole text
}

TEST(FirmwareDefaultImage, HoldsHeaderWirelessDataAndTwoValidCopies) {
    const std::vector<u8> img = DefaultImage();
    EXPECT_EQ(std::memcmp(img.data() + 8, "MACP", 4), 0);
    EXPECT_EQ(ReadLE16(img.data(), 0x20) * 8u, 0x3FE00u);
    EXPECT_EQ(ReadLE16(img.data(), 0x04), 0) << "no GUI code";
    EXPECT_EQ(ReadLE16(img.data(), 0x06), 0) << "no boot code";
    EXPECT_EQ(img[0x1D], 0xFF);
    EXPECT_EQ(ReadLE16(img.data(), 0x2C), 0x138);
    EXPECT_EQ(ReadLE16(img.data(), 0x2A), Crc16(img.data() + 0x2C, 0x138, 0));
    EXPECT_EQ(img[0x162], 0x19);
    EXPECT_EQ(img[0x163], 0xFF);
    EXPECT_EQ(img[0x1FF], 0xFF);
    const u8 mac[6] = {0x00, 0x09, 0xBF, 0x12, 0x34, 0x56};
    EXPECT_EQ(std::memcmp(img.data() + 0x36, mac, 6), 0);

    const u8* a = img.data() + 0x3FE00;
    const u8* b = img.data() + 0x3FF00;
    EXPECT_EQ(ReadLE16(a, 0x00), 5);
    EXPECT_EQ(ReadLE16(a, 0x70), 0);
    EXPECT_EQ(ReadLE16(b, 0x70), 1);
    EXPECT_EQ(std::memcmp(a, b, 0x70), 0);
    EXPECT_EQ(std::memcmp(a + 0x74, b + 0x74, 0x8C), 0);
    EXPECT_EQ(ReadLE16(a, 0x1A), 7);
    EXPECT_EQ(ReadLE16(a, 0x06), 'V');
    EXPECT_EQ(ReadLE16(a, 0x50), 24);
    EXPECT_EQ(ReadLE16(a, 0x64), 0xFC00 | 1 | 3 << 4);
    EXPECT_EQ(a[0x02], 7);
    EXPECT_EQ(a[0x03], 6);
    EXPECT_EQ(a[0x04], 23);

    u8 out[0x70];
    ASSERT_EQ(Firmware_SelectUserSettingsCopy(out, img.data()), 1);
    EXPECT_EQ(std::memcmp(out, b, 0x70), 0) << "the copy with the higher counter";

    for (int i = 0; i < 3; i++) {
        const u8* ap = img.data() + 0x3FA00 + 0x100 * i;
        EXPECT_EQ(ap[0xE7], 0xFF) << "access point " << i << " unconfigured";
        EXPECT_EQ(ReadLE16(ap, 0xFE), Crc16(ap, 0xFE, 0));
    }
}

TEST(FirmwareUserSettingsCopy, SelectionFollowsCrcsAndCounters) {
    struct Case {
        bool validA, validB;
        u16 counterA, counterB;
        int expect; // 0 none, 1 A, 2 B
    } cases[] = {
        {true, true, 0, 1, 2},  {true, true, 1, 0, 1},  {true, true, 3, 3, 1},
        {true, false, 0, 9, 1}, {false, true, 9, 0, 2}, {false, false, 0, 1, 0},
    };
    for (const Case& c : cases) {
        std::vector<u8> img = DefaultImage();
        u8* a = img.data() + 0x3FE00;
        u8* b = img.data() + 0x3FF00;
        a[0x02] = 0xAA;
        b[0x02] = 0xBB;
        Seal(a, c.counterA);
        Seal(b, c.counterB);
        if (!c.validA) a[0x72] ^= 1;
        if (!c.validB) b[0x72] ^= 1;
        u8 out[0x70];
        const int got = Firmware_SelectUserSettingsCopy(out, img.data());
        EXPECT_EQ(got, c.expect ? 1 : 0) << c.validA << c.validB << c.counterA << c.counterB;
        if (got) {
            EXPECT_EQ(out[0x02], c.expect == 1 ? 0xAA : 0xBB);
        }
    }
    std::vector<u8> img = DefaultImage();
    WriteLE16(img.data(), 0x20, 0x3FE08 / 8);
    u8 out[0x70];
    EXPECT_EQ(Firmware_SelectUserSettingsCopy(out, img.data()), 0) << "copies beyond the image";
}

TEST(FirmwareUserSettings, LengthsAreClampedAndAccessPointsJudged) {
    std::vector<u8> img = DefaultImage();
    FirmwareUserSettings s;
    Firmware_DefaultUserSettings(&s);
    for (u16& c : s.nickname)
        c = 'N';
    s.nicknameLength = 15;
    s.messageLength = 200;
    s.language = 0xFD;       // only the low 3 bits count
    s.backlightLevel = 0x06; // only the low 2 bits
    s.accessPoints[0].primaryDns[0] = 8;
    s.accessPoints[1] = {{192, 168, 0, 2}, {192, 168, 0, 1}, {}, {}, 0};
    s.accessPoints[2] = {{10, 0, 0, 2}, {10, 0, 0, 1}, {}, {}, 8};
    Firmware_WriteUserSettings(img.data(), &s);

    const u8* a = img.data() + 0x3FE00;
    EXPECT_EQ(ReadLE16(a, 0x06 + 18), 'N');
    EXPECT_EQ(ReadLE16(a, 0x1A), 10) << "no 11th unit over the length field";
    EXPECT_EQ(ReadLE16(a, 0x50), 26);
    EXPECT_EQ(ReadLE16(a, 0x64), 0xFC00 | 5 | 2 << 4);
    EXPECT_EQ(ReadLE16(a, 0x72), Crc16(a, 0x70));

    const u8* ap0 = img.data() + 0x3FA00;
    const u8* ap1 = ap0 + 0x100;
    const u8* ap2 = ap1 + 0x100;
    EXPECT_EQ(ap0[0xE7], 0x00) << "a primary DNS alone configures it";
    EXPECT_EQ(std::memcmp(ap0 + 0x40, "SoftAP", 6), 0);
    EXPECT_EQ(ap0[0xC8], 8);
    EXPECT_EQ(ap1[0xE7], 0xFF) << "IP and gateway without a subnet mask do not";
    EXPECT_EQ(ap2[0xE7], 0x00);
    EXPECT_EQ(ap2[0xD0], 8);
    EXPECT_EQ(ap2[0xC0], 10);
    for (const u8* ap : {ap0, ap1, ap2})
        EXPECT_EQ(ReadLE16(ap, 0xFE), Crc16(ap, 0xFE, 0));
}

TEST(FirmwareUserSettings, AnExternalWifiLengthNeverRunsPastItsArea) {
    std::vector<u8> img = DefaultImage();
    WriteLE16(img.data(), 0x2C, 0xFFFF);
    FirmwareUserSettings s;
    Firmware_DefaultUserSettings(&s);
    Firmware_WriteUserSettings(img.data(), &s);
    EXPECT_EQ(ReadLE16(img.data(), 0x2A), Crc16(img.data() + 0x2C, 0x200 - 0x2C, 0));
}

TEST(FirmwareMacText, ParsesAndFormats) {
    struct Case {
        const char* text;
        u8 mac[6];
    } cases[] = {
        {"1234", {0, 0, 0, 0, 0x12, 0x34}},
        {"0123456789ABCDEF", {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}},
        {"0009bf12345g", {0x00, 0x09, 0xBF, 0x12, 0x34, 0x50}},
        {"", {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        FirmwareUserSettings s{};
        Firmware_ParseMacText(&s, c.text);
        EXPECT_EQ(std::memcmp(s.macAddress, c.mac, 6), 0) << c.text;
    }
    FirmwareUserSettings s{};
    Firmware_ParseMacText(&s, "0009BF123456");
    char text[13];
    Firmware_FormatMacText(&s, text);
    EXPECT_STREQ(text, "0009BF123456");
}

} // namespace
