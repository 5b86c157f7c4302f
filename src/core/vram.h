#pragma once
// VRAM bank mapping: the nine banks A-I, assigned by VRAMCNT_A..I to the LCDC view, the 2D
// engines' background and sprite spaces, the ARM7 or the 3D texture slots.
#include <string>
#include "types.h"

// The VRAM store holds the banks back to back as 16 KB pages; page 41 is the blank page.
constexpr u32 VRAM_PAGE_SIZE = 0x4000;
constexpr u8 VRAM_PAGE_COUNT = 41;
constexpr u8 VRAM_PAGE_BLANK = 41; // "unmapped" in every page map
constexpr u32 VRAM_BANK_COUNT = 9;

enum VramBankPurpose : u8 {
    VRAM_PURPOSE_OFF = 0,
    VRAM_PURPOSE_INVALID = 1,
    VRAM_PURPOSE_ABG = 2,
    VRAM_PURPOSE_BBG = 3,
    VRAM_PURPOSE_AOBJ = 4,
    VRAM_PURPOSE_BOBJ = 5,
    VRAM_PURPOSE_LCDC = 6,
    VRAM_PURPOSE_ARM7 = 7,
    VRAM_PURPOSE_TEX = 8,
    VRAM_PURPOSE_TEXPAL = 9,
    VRAM_PURPOSE_ABGEXTPAL = 10,
    VRAM_PURPOSE_BBGEXTPAL = 11,
    VRAM_PURPOSE_AOBJEXTPAL = 12,
    VRAM_PURPOSE_BOBJEXTPAL = 13,
};

struct VramBankState {
    u8 purpose = VRAM_PURPOSE_OFF; // VramBankPurpose
    u8 ofs = 0;                    // VRAMCNT bits 3-4
};

// First page and page count of each bank in the VRAM store.
struct VramBankPages {
    u8 first;
    u8 count;
};
inline constexpr VramBankPages VRAM_BANK_PAGES[VRAM_BANK_COUNT] = {
    {0, 8}, {8, 8}, {16, 8}, {24, 8}, {32, 4}, {36, 1}, {37, 1}, {38, 2}, {40, 1},
};

// Index of the engine spaces inside VramPageMap (16 KB entries).
constexpr u32 VRAM_MAP_ABG = 0;
constexpr u32 VRAM_MAP_BBG = 128;
constexpr u32 VRAM_MAP_AOBJ = 256;
constexpr u32 VRAM_MAP_BOBJ = 384;

// Moves on every bank change that changes a texture or texture-palette slot; the 3D renderer
// rescans its texture cache before it next draws when the value differs from the one it saw.
extern u32 textureVramGeneration;

// index 0-9 is the register's offset from VRAMCNT_A (7 is WRAMCNT).
void Vram_WriteBankControl(u32 index, u8 value);
void Vram_UnmapAll();
u8* Vram_PageAddress(u32 page);
const char* Vram_PurposeName(u8 purpose);
std::string Vram_DescribeBanks();

// Rebuilds every map and slot from the VRAMCNT bytes in the ARM9 IO array (savestate load).
void Vram_RebuildFromRegisters();

// CPU address translation into a byte offset of the VRAM store (page * 0x4000 + offset in the
// page, the physical address minus 0x06000000). False when unmapped: reads give 0, writes drop.
bool Vram_TranslateArm9(u32 addr, u32& vramOffset);
bool Vram_TranslateArm7(u32 addr, u32& vramOffset);
