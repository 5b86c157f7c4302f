// The SPI flash's command set as the ARM7 drives it byte by byte.
#include <gtest/gtest.h>

#include <vector>

#include "core/settings.h"
#include "firmware/firmware.h"

namespace {

class FlashTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetDefaultSettings();
        Firmware_InitChip(&firmwareFlash);
        Firmware_BuildDefaultImage(firmwareFlash.image);
        Firmware_NewInfo();
    }
    // One chip-select cycle: the bytes sent and the replies.
    static std::vector<u8> Transfer(std::initializer_list<u8> bytes) {
        std::vector<u8> replies;
        for (u8 b : bytes)
            replies.push_back(Firmware_SpiCommand(&firmwareFlash, b));
        Firmware_SpiRelease(&firmwareFlash);
        return replies;
    }
    static u8 Status() { return Transfer({0x05, 0x00})[1]; }
};

TEST_F(FlashTest, ReadReturnsImageBytesAndEchoesPastTheEnd) {
    for (u32 i = 0; i < 4; i++)
        firmwareFlash.image[0x3FE00 + i] = (u8)(0xA0 + i);
    EXPECT_EQ(Transfer({0x03, 0x03, 0xFE, 0x00, 0x11, 0x22, 0x33, 0x44}),
              (std::vector<u8>{0x03, 0x03, 0xFE, 0x00, 0xA0, 0xA1, 0xA2, 0xA3}));

    firmwareFlash.image[0x3FFFF] = 0x5A;
    EXPECT_EQ(Transfer({0x03, 0x03, 0xFF, 0xFF, 0x00, 0x77, 0x88}),
              (std::vector<u8>{0x03, 0x03, 0xFF, 0xFF, 0x5A, 0x77, 0x88}))
        << "no wrap at the end of the chip";
}

TEST_F(FlashTest, IdentificationRepeatsItsThreeBytes) {
    EXPECT_EQ(Transfer({0x9F, 0, 0, 0, 0, 0}), (std::vector<u8>{0x9F, 0x20, 0x40, 0x12, 0x20, 0x40}));
}

TEST_F(FlashTest, WriteEnableLatchGuardsPageWrites) {
    EXPECT_EQ(Status(), 0x00);
    Transfer({0x06});
    EXPECT_EQ(Status(), 0x02);
    Transfer({0x03, 0, 0, 0, 0});
    EXPECT_EQ(Status(), 0x02) << "a read leaves the latch set";
    Transfer({0x04});
    EXPECT_EQ(Status(), 0x00);

    // Without the latch the page write is refused and its address bytes are new commands:
    // 0x03 starts a read.
    firmwareFlash.image[0x000001] = 0x99;
    const std::vector<u8> r = Transfer({0x0A, 0x03, 0x00, 0x00, 0x01, 0x00});
    EXPECT_EQ(r[0], 0x00);
    EXPECT_EQ(r[5], 0x99);
}

TEST_F(FlashTest, PageWriteStoresBytesAndTheUserIdAndClearsTheLatchOnRelease) {
    Transfer({0x06});
    Transfer({0x0A, 0x03, 0xFA, 0xF0, 0x11, 0x22});
    EXPECT_EQ(firmwareFlash.image[0x3FAF0], 0x11);
    EXPECT_EQ(firmwareFlash.image[0x3FAF1], 0x22);
    EXPECT_EQ(coreSettings.firmwareUserSettings.userId[0], 0x11);
    EXPECT_EQ(coreSettings.firmwareUserSettings.userId[1], 0x22);
    EXPECT_EQ(Status(), 0x00) << "the release after a page write clears the latch";
    EXPECT_EQ(firmwareFlash.command, 0);
}

TEST_F(FlashTest, A4MbitDumpIsBoundedByTheKeptImage) {
    firmwareFlash.size = FIRMWARE_SIZE_4MBIT;
    Transfer({0x06});
    Transfer({0x0A, 0x04, 0x00, 0x00, 0xEE});
    const std::vector<u8> r = Transfer({0x03, 0x04, 0x00, 0x00, 0x42});
    EXPECT_EQ(r[4], 0x42) << "a read past the 256 KB image echoes";
}

TEST_F(FlashTest, UnknownCommandIsEchoedAndTheChipStaysIdle) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Transfer({0xAB})[0], 0xAB);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Unhandled FW command: AB"), std::string::npos);
    EXPECT_EQ(firmwareFlash.command, 0);
}

} // namespace
