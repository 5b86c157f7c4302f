#include "utils/checksum.h"

#include <gtest/gtest.h>

TEST(Checksum, MatchesTheStandardCheckValues) {
    const u8* text = reinterpret_cast<const u8*>("123456789");
    EXPECT_EQ(Crc16(text, 9, 0x0000), 0xBB3D); // CRC-16/ARC: the wireless data
    EXPECT_EQ(Crc16(text, 9), 0x4B37);         // CRC-16/MODBUS: headers and user settings
    EXPECT_EQ(Crc32(text, 9), 0xCBF43926u);    // the Ethernet frame check sequence
    EXPECT_EQ(Crc16(text + 4, 5, Crc16(text, 4)), 0x4B37) << "a running value carried on";
}
