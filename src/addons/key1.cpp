// KEY1: the cipher of the card's secure area and of its encrypted boot commands.
#include <cstring>

#include "addons/cardcipher.h"
#include "addons/romheader.h"
#include "utils/log.h"

namespace {
u8 keyTable[KEY1_TABLE_SIZE];
bool keyTableKnown = false;
bool (*tableProvider)() = nullptr;

constexpr u32 SECURE_ID_DESTROYED = 0xE7FFDEFF;
constexpr char SECURE_ID_PLAIN[] = "encryObj";

u32 Bswap32(u32 v) {
    return __builtin_bswap32(v);
}

// One round's mix of the four 256-word boxes that follow the 18 round keys.
VL_FORCEINLINE u32 RoundFunction(const u32* kb, u32 z) {
    u32 x = kb[0x012 + ((z >> 24) & 0xFF)];
    x = kb[0x112 + ((z >> 16) & 0xFF)] + x;
    x = kb[0x212 + ((z >> 8) & 0xFF)] ^ x;
    return kb[0x312 + (z & 0xFF)] + x;
}

void Encrypt(const u32* kb, u32& lo, u32& hi) {
    u32 y = lo, x = hi;
    for (int i = 0; i <= 0x0F; i++) {
        const u32 z = kb[i] ^ x;
        x = y ^ RoundFunction(kb, z);
        y = z;
    }
    lo = x ^ kb[0x10];
    hi = y ^ kb[0x11];
}

void Decrypt(const u32* kb, u32& lo, u32& hi) {
    u32 y = lo, x = hi;
    for (int i = 0x11; i >= 0x02; i--) {
        const u32 z = kb[i] ^ x;
        x = y ^ RoundFunction(kb, z);
        y = z;
    }
    lo = x ^ kb[0x01];
    hi = y ^ kb[0x00];
}
} // namespace

KeyOneState secureAreaKey;

bool KeyOneCipher_SetTable(const u8* table, u32 size) {
    if (!table || size < KEY1_TABLE_SIZE) {
        keyTableKnown = false;
        return false;
    }
    std::memcpy(keyTable, table, KEY1_TABLE_SIZE);
    keyTableKnown = true;
    return true;
}

bool KeyOneCipher_SetTableFromArm7Bios(const u8* bios, u32 size) {
    if (!bios || size < KEY1_TABLE_BIOS_OFFSET + KEY1_TABLE_SIZE) {
        keyTableKnown = false;
        return false;
    }
    return KeyOneCipher_SetTable(bios + KEY1_TABLE_BIOS_OFFSET, KEY1_TABLE_SIZE);
}

void KeyOneCipher_ClearTable() {
    keyTableKnown = false;
}
bool KeyOneCipher_HasTable() {
    return keyTableKnown || (tableProvider && tableProvider());
}
void KeyOneCipher_SetTableProvider(bool (*provider)()) {
    tableProvider = provider;
}

void KeyOneCipher_ApplyKeycode(KeyOneState& st, u32 modulus) {
    if (modulus != 8 && modulus != 12) modulus = 8;
    Encrypt(st.keyBuf, st.keyCode[1], st.keyCode[2]);
    Encrypt(st.keyBuf, st.keyCode[0], st.keyCode[1]);
    const u32 words = modulus / 4;
    for (u32 i = 0; i <= 0x44 / 4; i++)
        st.keyBuf[i] ^= Bswap32(st.keyCode[i % words]);
    u32 lo = 0, hi = 0;
    for (u32 i = 0; i <= 0x1040 / 4; i += 2) {
        Encrypt(st.keyBuf, lo, hi);
        st.keyBuf[i] = hi;
        st.keyBuf[i + 1] = lo;
    }
}

bool KeyOneCipher_InitKeycode(KeyOneState& st, u32 keyId, int level, u32 modulus) {
    if (!KeyOneCipher_HasTable()) {
        std::memset(&st, 0, sizeof(st));
        return false;
    }
    std::memcpy(st.keyBuf, keyTable, KEY1_TABLE_SIZE);
    st.keyCode[0] = keyId;
    st.keyCode[1] = keyId / 2;
    st.keyCode[2] = keyId * 2;
    if (level >= 1) KeyOneCipher_ApplyKeycode(st, modulus);
    if (level >= 2) KeyOneCipher_ApplyKeycode(st, modulus);
    st.keyCode[1] *= 2;
    st.keyCode[2] /= 2;
    if (level >= 3) KeyOneCipher_ApplyKeycode(st, modulus);
    return true;
}

void KeyOneCipher_Encrypt64(const KeyOneState& st, u32& lo, u32& hi) {
    Encrypt(st.keyBuf, lo, hi);
}
void KeyOneCipher_Decrypt64(const KeyOneState& st, u32& lo, u32& hi) {
    Decrypt(st.keyBuf, lo, hi);
}

void KeyOneCipher_Encrypt64(const KeyOneState& st, u8* block) {
    u32 lo = ReadLE32(block, 0), hi = ReadLE32(block, 4);
    Encrypt(st.keyBuf, lo, hi);
    WriteLE32(block, 0, lo);
    WriteLE32(block, 4, hi);
}

void KeyOneCipher_Decrypt64(const KeyOneState& st, u8* block) {
    u32 lo = ReadLE32(block, 0), hi = ReadLE32(block, 4);
    Decrypt(st.keyBuf, lo, hi);
    WriteLE32(block, 0, lo);
    WriteLE32(block, 4, hi);
}

bool SecureAreaCipher_InitKeycode(u32 gameCode) {
    if (!KeyOneCipher_InitKeycode(secureAreaKey, gameCode, 2, 8)) return false;
    // InitKeycode already doubled/halved for a later level; the caller of ApplyKeycode does
    // that itself, so undo it here.
    secureAreaKey.keyCode[1] /= 2;
    secureAreaKey.keyCode[2] *= 2;
    return true;
}

void SecureAreaCipher_ApplyKeycode() {
    KeyOneCipher_ApplyKeycode(secureAreaKey, 8);
}
void SecureAreaCipher_Encrypt64(u32* hi, u32* lo) {
    Encrypt(secureAreaKey.keyBuf, *lo, *hi);
}
void SecureAreaCipher_Decrypt64(u32* hi, u32* lo) {
    Decrypt(secureAreaKey.keyBuf, *lo, *hi);
}

int SecureAreaTool_DecryptRom(const RomHeader& header, u8* secureArea) {
    if (header.arm9RomOffset < 0x4000 || header.arm9RomOffset >= 0x8000) return 0; // no secure area
    if (ReadLE32(secureArea, 0) == SECURE_ID_DESTROYED && ReadLE32(secureArea, 4) == SECURE_ID_DESTROYED)
        return 0; // already decrypted
    if (std::memcmp(secureArea, SECURE_ID_PLAIN, 8) == 0) {
        // Decrypted image that still carries the plain ID: destroy it as the boot code would.
        WriteLE32(secureArea, 0, SECURE_ID_DESTROYED);
        WriteLE32(secureArea, 4, SECURE_ID_DESTROYED);
        return 1;
    }
    bool allZero = true;
    for (u32 i = 0; i < 0x800 && allZero; i++)
        allZero = secureArea[i] == 0;
    if (allZero) return 0; // development layout: no encrypted part

    const u32 gameCode = ReadLE32(header.gameCode, 0);
    KeyOneState st;
    if (!KeyOneCipher_InitKeycode(st, gameCode, 2, 8)) {
        Log_Print("The secure area is encrypted and no ARM7 BIOS image with its key table is loaded.\n");
        return -1;
    }
    u8 work[0x800];
    std::memcpy(work, secureArea, sizeof(work));
    KeyOneCipher_Decrypt64(st, work);
    KeyOneCipher_InitKeycode(st, gameCode, 3, 8);
    for (u32 i = 0; i < 0x800; i += 8)
        KeyOneCipher_Decrypt64(st, work + i);
    if (std::memcmp(work, SECURE_ID_PLAIN, 8) != 0) return -1;
    WriteLE32(work, 0, SECURE_ID_DESTROYED);
    WriteLE32(work, 4, SECURE_ID_DESTROYED);
    std::memcpy(secureArea, work, sizeof(work));
    return 1;
}

int SecureAreaTool_EncryptRom(const RomHeader& header, u8* secureArea) {
    if (header.arm9RomOffset < 0x4000 || header.arm9RomOffset >= 0x8000) return 0;
    const bool destroyed =
        ReadLE32(secureArea, 0) == SECURE_ID_DESTROYED && ReadLE32(secureArea, 4) == SECURE_ID_DESTROYED;
    if (!destroyed && std::memcmp(secureArea, SECURE_ID_PLAIN, 8) != 0) return 0;
    const u32 gameCode = ReadLE32(header.gameCode, 0);
    KeyOneState st;
    if (!KeyOneCipher_InitKeycode(st, gameCode, 3, 8)) return -1;
    std::memcpy(secureArea, SECURE_ID_PLAIN, 8);
    for (u32 i = 0; i < 0x800; i += 8)
        KeyOneCipher_Encrypt64(st, secureArea + i);
    KeyOneCipher_InitKeycode(st, gameCode, 2, 8);
    KeyOneCipher_Encrypt64(st, secureArea);
    return 1;
}
