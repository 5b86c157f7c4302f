#pragma once
// The game card's two ciphers: KEY1 (Blowfish-like, keyed from a table of the ARM7 BIOS and the
// game code) for commands and the secure area, and KEY2 (two 39-bit shift registers) for the
// card bus.
#include "types.h"

struct RomHeader;

constexpr u32 KEY1_TABLE_SIZE = 0x1048;      // 4168 bytes
constexpr u32 KEY1_TABLE_BIOS_OFFSET = 0x30; // where the table sits in the ARM7 BIOS

struct KeyOneState {
    u32 keyBuf[KEY1_TABLE_SIZE / 4];
    u32 keyCode[3];
};

// The table is data of the console's ARM7 BIOS: it is only ever taken from the user's BIOS image.
// Returns false (and keeps no table) when the image is shorter than the table's end.
bool KeyOneCipher_SetTableFromArm7Bios(const u8* bios, u32 size);
bool KeyOneCipher_SetTable(const u8* table, u32 size);
void KeyOneCipher_ClearTable();
bool KeyOneCipher_HasTable();
// Asked for the table when none was set: the console installs one that reads the ARM7 BIOS
// loaded at reset, so a user's BIOS file is used without further wiring.
void KeyOneCipher_SetTableProvider(bool (*provider)());

// Copies the table and applies the key code of keyId for levels 1..level (modulus 8 or 12).
// False when no table is known; the state is then cleared.
bool KeyOneCipher_InitKeycode(KeyOneState& state, u32 keyId, int level, u32 modulus);
void KeyOneCipher_ApplyKeycode(KeyOneState& state, u32 modulus);
// One 64-bit block in place: word 0 at block+0, word 1 at block+4 (little-endian).
void KeyOneCipher_Encrypt64(const KeyOneState& state, u8* block);
void KeyOneCipher_Decrypt64(const KeyOneState& state, u8* block);
void KeyOneCipher_Encrypt64(const KeyOneState& state, u32& lo, u32& hi);
void KeyOneCipher_Decrypt64(const KeyOneState& state, u32& lo, u32& hi);

// The secure-area cipher of the cartridge: one global KEY1 state keyed by the game code.
extern KeyOneState secureAreaKey;
// Keys secureAreaKey with the game code at level 2, modulus 8. False without the table.
bool SecureAreaCipher_InitKeycode(u32 gameCode);
// One more key-code application (the caller first doubles keyCode[1] and halves keyCode[2]).
void SecureAreaCipher_ApplyKeycode();
void SecureAreaCipher_Encrypt64(u32* hi, u32* lo);
void SecureAreaCipher_Decrypt64(u32* hi, u32* lo);

// Decrypts the first 2 KB of a 0x4000-byte secure area in place when it is encrypted.
// -1: the image is not a valid cartridge (the ID does not decrypt, or it is encrypted and no
// KEY1 table is known); 1: decrypted; 0: nothing changed (already decrypted or no secure area).
int SecureAreaTool_DecryptRom(const RomHeader& header, u8* secureArea);
// The reverse: encrypts a decrypted secure area ("encryObj" ID); 1 done, 0 unchanged, -1 no table.
int SecureAreaTool_EncryptRom(const RomHeader& header, u8* secureArea);

// KEY2: per processor, the two 39-bit registers of the card bus.
struct KeyTwoState {
    u64 x;
    u64 y;
};
constexpr u64 KEY2_POWERON_SEED0 = 0x58C56DE0E8ull;
constexpr u64 KEY2_POWERON_SEED1 = 0x5C879B9B05ull;
extern KeyTwoState keyTwo[2];

void KeyTwoCipher_SetSeeds(int procNum, u64 seed0, u64 seed1);
// Reloads the state of procNum from its card seed registers (REG_CARD_SEED0_L on).
void KeyTwoCipher_ResetSeeds(int procNum);
// Reloads both processors with the power-on seeds.
void KeyTwoCipher_PowerOn();
// Steps the registers over one byte and returns it enciphered (the cipher is its own inverse).
u8 KeyTwoCipher_Apply(int procNum, u8 value);
