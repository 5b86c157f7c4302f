// Booting through a firmware: BIOS-like stubs that jump to the boot code's RAM addresses, and a
// synthetic firmware whose KEY1-encrypted LZ77 streams hold two small programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "addons/cardcipher.h"
#include "core/MMU.h"
#include "core/settings.h"
#include "cpu/armcpu.h"
#include "firmware/firmware.h"
#include "support/temp_dir.h"
#include "system/system.h"
#include "unit/core_system/system_fixture.h"
#include "utils/files.h"

namespace {

constexpr u32 ARM9_RAM = 0x02700000;
constexpr u32 ARM7_RAM = 0x03800000;
constexpr u32 MARK9 = 0x02100000, MARK7 = 0x02100004;

std::vector<u8> KeyTable() {
    std::vector<u8> t(KEY1_TABLE_SIZE);
    for (size_t i = 0; i < t.size(); i++)
        t[i] = (u8)(i * 7 + (i >> 5) + 3);
    return t;
}

// ldr r0, =address; ldr r1, =value; str r1, [r0]; b .
std::vector<u8> StoreProgram(u32 address, u32 value) {
    const u32 words[] = {0xE59F0008, 0xE59F1008, 0xE5801000, 0xEAFFFFFE, address, value};
    std::vector<u8> code(sizeof(words));
    std::memcpy(code.data(), words, sizeof(words));
    return code;
}

// All literals: groups of a zero flag byte and eight bytes.
std::vector<u8> Lz77Literals(const std::vector<u8>& data) {
    std::vector<u8> s = {0x10, (u8)data.size(), (u8)(data.size() >> 8), (u8)(data.size() >> 16)};
    for (size_t i = 0; i < data.size(); i += 8) {
        s.push_back(0);
        for (size_t j = i; j < i + 8 && j < data.size(); j++)
            s.push_back(data[j]);
    }
    s.resize((s.size() + 7) & ~size_t(7), 0);
    return s;
}

std::vector<u8> Firmware(const std::vector<u8>& arm9, const std::vector<u8>& arm7) {
    std::vector<u8> img(FIRMWARE_SIZE);
    Firmware_BuildDefaultImage(img.data());
    WriteLE16(img.data(), 0x0C, 0x400 >> 2);
    WriteLE16(img.data(), 0x0E, (0x02800000 - ARM9_RAM) >> 5);
    WriteLE16(img.data(), 0x10, 0x800 >> 2);
    WriteLE16(img.data(), 0x12, (0x03810000 - ARM7_RAM) >> 2);
    WriteLE16(img.data(), 0x14, 3 << 3);
    KeyOneState key;
    EXPECT_TRUE(KeyOneCipher_InitKeycode(key, ReadLE32(img.data(), 8), 2, 12));
    for (auto [code, at] : {std::pair{&arm9, 0x400u}, std::pair{&arm7, 0x800u}}) {
        std::vector<u8> s = Lz77Literals(*code);
        for (size_t i = 0; i < s.size(); i += 8)
            KeyOneCipher_Encrypt64(key, s.data() + i);
        std::memcpy(img.data() + at, s.data(), s.size());
    }
    WriteLE16(img.data(), 0x06, Firmware_Crc16(arm9.data(), (u32)arm9.size(), arm7.data(), (u32)arm7.size()));
    return img;
}

class FirmwareBootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        systest::EnsureSystem();
        const std::string dir = ProcessTempDir() + "/fwboot";
        // BIOS stubs: "ldr pc, [pc]" at the reset vector jumps to the word at offset 8; the
        // ARM7 one carries the key table where the console's BIOS keeps it.
        std::vector<u8> bios9(BIOS_ARM9_SIZE, 0), bios7(BIOS_ARM7_SIZE, 0);
        WriteLE32(bios9.data(), 0, 0xE59FF000);
        WriteLE32(bios9.data(), 8, ARM9_RAM);
        WriteLE32(bios7.data(), 0, 0xE59FF000);
        WriteLE32(bios7.data(), 8, ARM7_RAM);
        const std::vector<u8> table = KeyTable();
        std::memcpy(bios7.data() + KEY1_TABLE_BIOS_OFFSET, table.data(), table.size());
        bios9Path = dir + "_bios9.bin";
        bios7Path = dir + "_bios7.bin";
        firmwarePath = dir + "_firmware.bin";
        ASSERT_TRUE(WriteVectorToFile(bios9Path, bios9));
        ASSERT_TRUE(WriteVectorToFile(bios7Path, bios7));
        // The cipher takes its table from the ARM7 BIOS; build the firmware with the same table.
        ASSERT_TRUE(KeyOneCipher_SetTable(table.data(), (u32)table.size()));
        ASSERT_TRUE(WriteVectorToFile(
            firmwarePath, Firmware(StoreProgram(MARK9, 0xF1A59009), StoreProgram(MARK7, 0xF1A59007))));
        KeyOneCipher_ClearTable();
    }
    void TearDown() override {
        SetDefaultSettings();
        KeyOneCipher_ClearTable();
    }
    void UseFiles(bool boot) {
        CoreSettings& s = coreSettings;
        s.useExtBios = true;
        s.arm9BiosPath = bios9Path;
        s.arm7BiosPath = bios7Path;
        s.useExtFirmware = true;
        s.firmwarePath = firmwarePath;
        s.bootFromFirmware = boot;
    }
    std::string bios9Path, bios7Path, firmwarePath;
};

TEST_F(FirmwareBootTest, BootsThroughTheFirmwaresOwnCode) {
    UseFiles(true);
    ASSERT_EQ(systest::LoadImage("fwboot.nds", systest::ImageSpec{}), 1);
    EXPECT_TRUE(firmwareInfo->loadedFromFile);
    EXPECT_EQ(arm9Cpu.instructionAddress, 0xFFFF0000u);
    EXPECT_EQ(arm7Cpu.instructionAddress, 0u);
    EXPECT_EQ(Mmu_Read32_Arm9(ARM9_RAM + 16), MARK9)
        << "the boot code is in RAM before the first instruction";
    for (int frame = 0; frame < 2; frame++)
        ExecuteCoreFrame();
    EXPECT_EQ(Mmu_Read32_Arm9(MARK9), 0xF1A59009u) << "the ARM9 ran the firmware's code";
    EXPECT_EQ(Mmu_Read32_Arm9(MARK7), 0xF1A59007u) << "the ARM7 ran the firmware's code";
}

TEST_F(FirmwareBootTest, DirectBootWithAFirmwareStillLoadsItsCodeAndStartsTheGame) {
    UseFiles(false);
    systest::ImageSpec spec;
    spec.arm9Code = {0xE3A00001, systest::ARM_B_SELF};
    ASSERT_EQ(systest::LoadImage("fwdirect.nds", spec), 1);
    EXPECT_EQ(arm9Cpu.instructionAddress, 0x02000000u);
    EXPECT_EQ(Mmu_Read32_Arm9(ARM9_RAM + 16), MARK9);
}

// The firmware boot runs with a block size of at most 12; the ARM7 BIOS's write of 1 to POSTFLG
// at the boot's end gives the user's setting back. Writes from outside the BIOS, of another
// value, or after a direct boot leave the setting alone.
TEST_F(FirmwareBootTest, BlockSizeLoweredForTheFirmwareBootComesBackAtPostflg) {
    struct Case {
        bool boot;
        u32 writer; // the ARM7's instruction address at the write
        u8 value;
        u32 during, after;
    };
    const Case cases[] = {{true, 0x100, 1, 12, 100},
                          {true, 0x02380000, 1, 12, 12},
                          {true, 0x100, 0, 12, 12},
                          {false, 0x100, 1, 100, 100}};
    for (const Case& c : cases) {
        UseFiles(c.boot);
        coreSettings.jitBlockSize = 100;
        testing::internal::CaptureStdout();
        ASSERT_EQ(systest::LoadImage("fwsize.nds", systest::ImageSpec{}), 1);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(coreSettings.jitBlockSize, c.during) << c.boot;
        arm7Cpu.instructionAddress = c.writer;
        Mmu_Write8_Arm7(0x04000300, c.value);
        EXPECT_EQ(coreSettings.jitBlockSize, c.after)
            << c.boot << " " << std::hex << c.writer << " " << (int)c.value;
    }
}

TEST_F(FirmwareBootTest, WithoutBothBiosFilesTheBuiltInImageIsUsed) {
    UseFiles(true);
    coreSettings.useExtBios = false;
    ASSERT_EQ(systest::LoadImage("fwnobios.nds", systest::ImageSpec{}), 1);
    EXPECT_FALSE(firmwareInfo->loadedFromFile);
    EXPECT_EQ(std::memcmp(firmwareFlash.image + 8, "MACP", 4), 0);
    EXPECT_EQ(arm9Cpu.instructionAddress, 0x02000000u) << "direct boot";
}

} // namespace
