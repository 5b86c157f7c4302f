#include <cstring>

#include "addons/cardcipher.h"
#include "addons/romheader.h"
#include "testutil.h"

namespace {
// Test data standing in for the BIOS table: the cipher's properties hold for any table.
class CipherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::vector<u8> table = PatternBytes(KEY1_TABLE_SIZE, 99);
        std::vector<u8> bios(0x4000, 0);
        std::memcpy(bios.data() + KEY1_TABLE_BIOS_OFFSET, table.data(), table.size());
        ASSERT_TRUE(KeyOneCipher_SetTableFromArm7Bios(bios.data(), static_cast<u32>(bios.size())));
    }
    void TearDown() override { KeyOneCipher_ClearTable(); }
};

RomHeader HeaderWithSecureArea() {
    std::vector<u8> raw(0x200, 0);
    std::memcpy(raw.data() + 0x0C, "ABCE", 4);
    WriteLE32(raw.data(), 0x20, 0x4000);
    return RomHeader_FromBytes(raw.data());
}
} // namespace

TEST(KeyTwo, PowerOnStreamMatchesTheCardsFirstDummyBytes) {
    // After the high-Z byte the card's first dummy bytes are C5h, 3Ah, 81h.
    KeyTwoCipher_PowerOn();
    u8 stream[4];
    for (u8& b : stream)
        b = KeyTwoCipher_Apply(0, 0x00);
    EXPECT_EQ(stream[1], 0xC5);
    EXPECT_EQ(stream[2], 0x3A);
    EXPECT_EQ(stream[3], 0x81);
    // The cipher is its own inverse from the same seeds, per processor.
    KeyTwoCipher_SetSeeds(1, 0x123456789Aull, KEY2_POWERON_SEED1);
    const u8 enc = KeyTwoCipher_Apply(1, 0x5A);
    KeyTwoCipher_SetSeeds(1, 0x123456789Aull, KEY2_POWERON_SEED1);
    EXPECT_EQ(KeyTwoCipher_Apply(1, enc), 0x5A);
}

TEST(KeyOne, NothingWorksWithoutTheBiosTable) {
    KeyOneCipher_ClearTable();
    KeyOneState st;
    EXPECT_FALSE(KeyOneCipher_InitKeycode(st, 0x45434241, 2, 8));
    EXPECT_FALSE(SecureAreaCipher_InitKeycode(0x45434241));
    std::vector<u8> bios(0x100);
    EXPECT_FALSE(KeyOneCipher_SetTableFromArm7Bios(bios.data(), static_cast<u32>(bios.size())));
    EXPECT_FALSE(KeyOneCipher_HasTable());
    // An encrypted secure area cannot be decrypted: the image is refused, not booted as garbage.
    std::vector<u8> secure = PatternBytes(0x4000, 5);
    EXPECT_EQ(SecureAreaTool_DecryptRom(HeaderWithSecureArea(), secure.data()), -1);
}

TEST_F(CipherTest, DecryptUndoesEncryptForEveryLevelAndModulus) {
    for (int level : {1, 2, 3})
        for (u32 modulus : {8u, 12u}) {
            KeyOneState st;
            ASSERT_TRUE(KeyOneCipher_InitKeycode(st, 0x50434D41, level, modulus));
            u8 block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
            KeyOneCipher_Encrypt64(st, block);
            EXPECT_NE(ReadLE32(block, 0), 0x04030201u);
            KeyOneCipher_Decrypt64(st, block);
            EXPECT_EQ(ReadLE64(block, 0), 0x0807060504030201ull) << level << " " << modulus;
        }
    // Key ids and levels give different keys.
    KeyOneState a, b;
    KeyOneCipher_InitKeycode(a, 1, 2, 8);
    KeyOneCipher_InitKeycode(b, 2, 2, 8);
    EXPECT_NE(0, std::memcmp(a.keyBuf, b.keyBuf, sizeof(a.keyBuf)));
}

TEST_F(CipherTest, SecureAreaCipherStepsMatchTheLevelThreeKey) {
    // Keying at level 2, doubling/halving, one more application gives the level-3 key.
    ASSERT_TRUE(SecureAreaCipher_InitKeycode(0x45434241));
    secureAreaKey.keyCode[1] *= 2;
    secureAreaKey.keyCode[2] /= 2;
    SecureAreaCipher_ApplyKeycode();
    KeyOneState level3;
    KeyOneCipher_InitKeycode(level3, 0x45434241, 3, 8);
    EXPECT_EQ(0, std::memcmp(secureAreaKey.keyBuf, level3.keyBuf, sizeof(level3.keyBuf)));
    u32 hi = 0x11223344, lo = 0x55667788;
    SecureAreaCipher_Encrypt64(&hi, &lo);
    SecureAreaCipher_Decrypt64(&hi, &lo);
    EXPECT_EQ(hi, 0x11223344u);
    EXPECT_EQ(lo, 0x55667788u);
}

TEST_F(CipherTest, SecureAreaRoundTripThroughEncryptAndDecrypt) {
    const RomHeader h = HeaderWithSecureArea();
    std::vector<u8> plain = PatternBytes(0x4000, 8);
    WriteLE32(plain.data(), 0, 0xE7FFDEFF);
    WriteLE32(plain.data(), 4, 0xE7FFDEFF);
    std::vector<u8> secure = plain;
    EXPECT_EQ(SecureAreaTool_DecryptRom(h, secure.data()), 0); // already decrypted
    ASSERT_EQ(SecureAreaTool_EncryptRom(h, secure.data()), 1);
    EXPECT_NE(secure, plain);
    EXPECT_EQ(0,
              std::memcmp(secure.data() + 0x800, plain.data() + 0x800, 0x3800)); // only 2 KB are enciphered
    EXPECT_EQ(SecureAreaTool_DecryptRom(h, secure.data()), 1);
    EXPECT_EQ(secure, plain);
    // Garbage that does not decrypt to the ID is not a valid image; no secure area is no change.
    std::vector<u8> garbage = PatternBytes(0x4000, 77);
    EXPECT_EQ(SecureAreaTool_DecryptRom(h, garbage.data()), -1);
    std::vector<u8> raw(0x200, 0);
    WriteLE32(raw.data(), 0x20, 0x8000);
    EXPECT_EQ(SecureAreaTool_DecryptRom(RomHeader_FromBytes(raw.data()), garbage.data()), 0);
}
