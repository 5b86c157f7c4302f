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

namespace {
// KEY1 written out again from the published pseudo-code (encrypt_64bit, apply_keycode,
// init_keycode), word for word, to check the cipher against something other than itself.
struct ReferenceKeyOne {
    u32 buf[KEY1_TABLE_SIZE / 4];
    u32 code[3];

    void Encrypt(u32* p) const {
        u32 y = p[0], x = p[1];
        for (u32 i = 0; i <= 0x0F; i++)
            Round(i, x, y);
        p[0] = x ^ buf[0x40 / 4];
        p[1] = y ^ buf[0x44 / 4];
    }
    void Decrypt(u32* p) const {
        u32 y = p[0], x = p[1];
        for (u32 i = 0x11; i >= 0x02; i--)
            Round(i, x, y);
        p[0] = x ^ buf[0x04 / 4];
        p[1] = y ^ buf[0x00 / 4];
    }
    void Round(u32 i, u32& x, u32& y) const {
        const u32 z = buf[i] ^ x;
        x = buf[(0x048 + ((z >> 24) & 0xFF) * 4) / 4];
        x = buf[(0x448 + ((z >> 16) & 0xFF) * 4) / 4] + x;
        x = buf[(0x848 + ((z >> 8) & 0xFF) * 4) / 4] ^ x;
        x = buf[(0xC48 + ((z >> 0) & 0xFF) * 4) / 4] + x;
        x = y ^ x;
        y = z;
    }
    void ApplyKeycode(u32 modulo) {
        Encrypt(code + 1);
        Encrypt(code + 0);
        u32 scratch[2] = {0, 0};
        for (u32 i = 0; i <= 0x44; i += 4)
            buf[i / 4] ^= __builtin_bswap32(code[(i % modulo) / 4]);
        for (u32 i = 0; i <= 0x1040; i += 8) {
            Encrypt(scratch);
            buf[i / 4 + 0] = scratch[1];
            buf[i / 4 + 1] = scratch[0];
        }
    }
    void InitKeycode(const u8* table, u32 idcode, int level, u32 modulo) {
        std::memcpy(buf, table, sizeof(buf));
        code[0] = idcode;
        code[1] = idcode / 2;
        code[2] = idcode * 2;
        if (level >= 1) ApplyKeycode(modulo);
        if (level >= 2) ApplyKeycode(modulo);
        code[1] = code[1] * 2;
        code[2] = code[2] / 2;
        if (level >= 3) ApplyKeycode(modulo);
    }
};
} // namespace

TEST(KeyOne, MatchesThePublishedAlgorithm) {
    // A table made here (xorshift), never a BIOS file: the algorithm is the same for any table.
    std::vector<u8> table(KEY1_TABLE_SIZE);
    u32 s = 0x9E3779B9;
    for (u8& b : table) {
        s ^= s << 13, s ^= s >> 17, s ^= s << 5;
        b = (u8)s;
    }
    ASSERT_TRUE(KeyOneCipher_SetTable(table.data(), (u32)table.size()));
    struct Case {
        u32 idcode;
        int level;
        u32 modulo;
    } cases[] = {{0x45434241, 1, 8},  {0x45434241, 2, 8},  {0x45434241, 3, 8}, {0x5043414D, 1, 12},
                 {0x5043414D, 2, 12}, {0xFFFFFFFF, 3, 12}, {0, 2, 8}};
    for (const Case& c : cases) {
        KeyOneState st;
        ASSERT_TRUE(KeyOneCipher_InitKeycode(st, c.idcode, c.level, c.modulo));
        ReferenceKeyOne ref;
        ref.InitKeycode(table.data(), c.idcode, c.level, c.modulo);
        EXPECT_EQ(0, std::memcmp(st.keyBuf, ref.buf, sizeof(ref.buf)))
            << std::hex << c.idcode << " level " << c.level << " modulo " << c.modulo;
        EXPECT_EQ(0, std::memcmp(st.keyCode, ref.code, sizeof(ref.code))) << std::hex << c.idcode;
        for (const u64 block : {0x0000000000000000ull, 0x0123456789ABCDEFull, 0xFFFFFFFF00000001ull}) {
            u32 lo = (u32)block, hi = (u32)(block >> 32);
            u32 expect[2] = {lo, hi};
            KeyOneCipher_Encrypt64(st, lo, hi);
            ref.Encrypt(expect);
            EXPECT_EQ(lo, expect[0]) << std::hex << c.idcode << " block " << block;
            EXPECT_EQ(hi, expect[1]) << std::hex << c.idcode << " block " << block;
            KeyOneCipher_Decrypt64(st, lo, hi);
            ref.Decrypt(expect);
            EXPECT_EQ(lo, expect[0]) << std::hex << c.idcode << " block " << block;
            EXPECT_EQ(hi, expect[1]) << std::hex << c.idcode << " block " << block;
        }
    }
    KeyOneCipher_ClearTable();
}
