// Boot-code loading from a synthetic firmware: KEY1-encrypted LZ77 streams built here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "addons/cardcipher.h"
#include "core/MMU.h"
#include "core/settings.h"
#include "firmware/firmware.h"
#include "support/temp_dir.h"
#include "system/system.h"
#include "utils/files.h"

namespace {

constexpr u32 ARM9_ROM = 0x200;
constexpr u32 ARM7_ROM = 0x400;
constexpr u32 ARM9_RAM = 0x02700000;
constexpr u32 ARM7_RAM = 0x03800000;
constexpr u32 PATCH9_RAM = 0x027F0000;

// "ABCD", a reference of 8 bytes 4 back (it overlaps what it produces), "xyz", then "!".
const std::vector<u8> ARM9_STREAM = {0x10, 0x10, 0x00, 0x00, 0x08, 'A', 'B',  'C',
                                     'D',  0x50, 0x03, 'x',  'y',  'z', 0x00, '!'};
const char ARM9_CODE[] = "ABCDABCDABCDxyz!";
// "ab" and a reference of 8 bytes 2 back that the size of 6 cuts short: "ababab".
const std::vector<u8> ARM7_STREAM = {0x10, 0x06, 0x00, 0x00, 0x20, 'a', 'b', 0x50, 0x01};
const char ARM7_CODE[] = "ababab";

std::vector<u8> KeyTable() {
    std::vector<u8> t(KEY1_TABLE_SIZE);
    u32 x = 0x12345678;
    for (u8& b : t) {
        x = x * 1103515245u + 12345u;
        b = (u8)(x >> 16);
    }
    return t;
}

void PutEncrypted(std::vector<u8>& img, u32 at, std::vector<u8> stream) {
    KeyOneState key;
    ASSERT_TRUE(KeyOneCipher_InitKeycode(key, ReadLE32(img.data(), 8), 2, 12));
    stream.resize((stream.size() + 7) & ~size_t(7), 0);
    for (size_t i = 0; i < stream.size(); i += 8)
        KeyOneCipher_Encrypt64(key, stream.data() + i);
    std::memcpy(img.data() + at, stream.data(), stream.size());
}

// Default image plus a boot header and its two streams.
std::vector<u8> SyntheticFirmware() {
    std::vector<u8> img(FIRMWARE_SIZE);
    Firmware_BuildDefaultImage(img.data());
    WriteLE16(img.data(), 0x0C, ARM9_ROM >> 2);
    WriteLE16(img.data(), 0x0E, (0x02800000 - ARM9_RAM) >> 5); // ARM9 RAM shift 3 + 2
    WriteLE16(img.data(), 0x10, ARM7_ROM >> 2);
    WriteLE16(img.data(), 0x12, (0x03810000 - ARM7_RAM) >> 2);
    WriteLE16(img.data(), 0x14, 3 << 3 | 1 << 12);
    img[0x18] = 0x11; // build date: cleared in the working copy
    PutEncrypted(img, ARM9_ROM, ARM9_STREAM);
    PutEncrypted(img, ARM7_ROM, ARM7_STREAM);
    WriteLE16(img.data(), 0x06,
              Firmware_Crc16(reinterpret_cast<const u8*>(ARM9_CODE), 16,
                             reinterpret_cast<const u8*>(ARM7_CODE), 6));
    return img;
}

class BootCodeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static const bool ok = [] {
            SetDefaultSettings();
            return InitSystem() == 0;
        }();
        ASSERT_TRUE(ok);
        const std::vector<u8> table = KeyTable();
        ASSERT_TRUE(KeyOneCipher_SetTable(table.data(), (u32)table.size()));
        Firmware_InitChip(&firmwareFlash);
        Firmware_NewInfo();
        for (u32 i = 0; i < 0x20; i += 4) {
            Mmu_Write32_Arm9(ARM9_RAM + i, 0);
            Mmu_Write32_Arm7(ARM7_RAM + i, 0);
            Mmu_Write32_Arm9(PATCH9_RAM + i, 0);
        }
    }
    void TearDown() override { KeyOneCipher_ClearTable(); }

    static bool Load(const std::vector<u8>& img) {
        const std::string path = ProcessTempDir() + "/bootcode.bin";
        EXPECT_TRUE(WriteVectorToFile(path, img));
        EXPECT_TRUE(Firmware_ReadFile(path.c_str()));
        testing::internal::CaptureStdout();
        const bool ok = Firmware_LoadBootCode(firmwareInfo);
        log = testing::internal::GetCapturedStdout();
        return ok;
    }
    static inline std::string log;
};

TEST_F(BootCodeTest, DecryptsUnpacksChecksAndCopiesBothStreams) {
    ASSERT_TRUE(Load(SyntheticFirmware())) << log;
    for (u32 i = 0; i < 16; i += 4)
        EXPECT_EQ(Mmu_Read32_Arm9(ARM9_RAM + i), ReadLE32(ARM9_CODE, i)) << i;
    EXPECT_EQ(Mmu_Read32_Arm7(ARM7_RAM), ReadLE32(ARM7_CODE, 0));
    EXPECT_EQ(Mmu_Read32_Arm7(ARM7_RAM + 4), 0u) << "only whole words of a 6-byte code are copied";
    EXPECT_EQ(firmwareFlash.image[0x18], 0x00) << "the working copy with its cleared date replaced the image";
    EXPECT_EQ(firmwareFlash.image[0x1F], 0xFF);
    EXPECT_NE(log.find("ARM9 boot code RAM address: 0x02700000"), std::string::npos) << log;
    EXPECT_NE(log.find("ARM9 unpacked size:         0x00000010 (16) bytes"), std::string::npos);
    EXPECT_NE(log.find("size firmware 131072"), std::string::npos);
}

TEST_F(BootCodeTest, BrokenFirmwaresAreRefusedAndLeaveTheImage) {
    struct Case {
        const char* name;
        void (*spoil)(std::vector<u8>&);
        const char* message;
    } cases[] = {
        {"crc", [](std::vector<u8>& f) { f[0x06] ^= 1; }, "doesn't match the value in the firmware header"},
        {"reference before the start",
         [](std::vector<u8>& f) {
             PutEncrypted(f, ARM9_ROM, {0x10, 0x10, 0x00, 0x00, 0x40, 'A', 0x50, 0x05});
         },
         "ARM9 boot code could not be unpacked"},
        {"stream past the image",
         [](std::vector<u8>& f) {
             WriteLE16(f.data(), 0x10, 0xFFFE);
             WriteLE16(f.data(), 0x14,
                       (u16)(ReadLE16(f.data(), 0x14) | 2 << 6)); // ARM7 ROM offset 0xFFFE << 4
         },
         "ARM7 boot code could not be unpacked"},
        {"stream running off the end",
         [](std::vector<u8>& f) {
             WriteLE16(f.data(), 0x0C, (FIRMWARE_SIZE - 8) >> 2);
             std::vector<u8> s = {0x10, 0x00, 0x01, 0x00, 0x00, 1, 2, 3};
             PutEncrypted(f, FIRMWARE_SIZE - 8, s);
         },
         "ARM9 boot code could not be unpacked"},
    };
    for (const Case& c : cases) {
        std::vector<u8> f = SyntheticFirmware();
        c.spoil(f);
        EXPECT_FALSE(Load(f)) << c.name;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.name << ": " << log;
        EXPECT_EQ(firmwareFlash.image[0x18], 0x11) << c.name << ": the image keeps its bytes";
        EXPECT_EQ(Mmu_Read32_Arm9(ARM9_RAM), 0u) << c.name;
    }
}

TEST_F(BootCodeTest, WithoutTheKeyTableNothingIsDecrypted) {
    const std::vector<u8> f = SyntheticFirmware();
    KeyOneCipher_ClearTable();
    EXPECT_FALSE(Load(f));
    EXPECT_NE(log.find("no KEY1 key table"), std::string::npos) << log;
}

TEST_F(BootCodeTest, PatchedFirmwareLoadsItsSecondPlainHeader) {
    struct Case {
        u8 mark;
        u32 headerAt;
    } cases[] = {{1, 0x3FC80}, {5, 0x3F680}};
    for (const Case& c : cases) {
        std::vector<u8> f = SyntheticFirmware();
        f[0x17C] = c.mark;
        u8* h = f.data() + c.headerAt;
        std::memset(h, 0, 42);
        WriteLE16(h, 0x0C, 0x1000 >> 2);
        WriteLE16(h, 0x0E, (0x02800000 - PATCH9_RAM) >> 2);
        WriteLE16(h, 0x10, 0x1100 >> 2);
        WriteLE16(h, 0x12, (0x03810000 - (ARM7_RAM + 0x10)) >> 2);
        const u8 plain9[] = {0x10, 0x04, 0x00, 0x00, 0x00, 'P', 'A', 'T', '9'};
        const u8 plain7[] = {0x10, 0x04, 0x00, 0x00, 0x00, 'P', 'A', 'T', '7'};
        std::memcpy(f.data() + 0x1000, plain9, sizeof(plain9));
        std::memcpy(f.data() + 0x1100, plain7, sizeof(plain7));
        ASSERT_TRUE(Load(f)) << log;
        EXPECT_EQ(Mmu_Read32_Arm9(PATCH9_RAM), ReadLE32("PAT9", 0)) << (int)c.mark;
        EXPECT_EQ(Mmu_Read32_Arm7(ARM7_RAM + 0x10), ReadLE32("PAT7", 0)) << (int)c.mark;
        EXPECT_EQ(std::memcmp(firmwareInfo->header, h, 42), 0);
        EXPECT_NE(log.find("Flashme:"), std::string::npos);
    }
}

TEST(FirmwareUnpack, ZeroSizeGivesNothing) {
    const u8 img[8] = {0x10, 0x00, 0x00, 0x00, 0, 0, 0, 0};
    std::unique_ptr<u8[]> out;
    EXPECT_EQ(Firmware_Decompress(img, sizeof(img), 0, out), 0u);
    EXPECT_FALSE(out);
}

} // namespace
