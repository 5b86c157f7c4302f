/*
 * Turns the VRAM bank registers into lookup tables: page maps for the engine spaces, the LCDC view
 * and the ARM7's view, and direct addresses for texture and palette slots. Vram_WriteBankControl
 * discards all of them and rebuilds from the stored registers, because banks can overlap and
 * removing one may uncover another. Its order matters: snapshot, unmap, store the register, apply
 * the banks, compare and mirror. The translate functions only read the maps. The blank page stands
 * for unmapped memory, so an unmapped slot still points at readable memory.
 */
#include "core/vram.h"
#include <cstring>
#include "core/MMU.h"
#include "core/io_registers.h"
#include "core/jitclear.h"

u32 textureVramGeneration = 0;

namespace {
constexpr u32 BANK_A = 0, BANK_B = 1, BANK_C = 2, BANK_D = 3, BANK_E = 4, BANK_F = 5, BANK_G = 6, BANK_H = 7,
              BANK_I = 8;
// The VRAMCNT register of each bank (WRAMCNT sits between G and H).
constexpr u32 BANK_REGISTER[VRAM_BANK_COUNT] = {REG_VRAMCNT_A, REG_VRAMCNT_B, REG_VRAMCNT_C,
                                                REG_VRAMCNT_D, REG_VRAMCNT_E, REG_VRAMCNT_F,
                                                REG_VRAMCNT_G, REG_VRAMCNT_H, REG_VRAMCNT_I};

u8* BlankPage() {
    return Vram_PageAddress(VRAM_PAGE_BLANK);
}
u8* BankBase(u32 bank) {
    return Vram_PageAddress(VRAM_BANK_PAGES[bank].first);
}

// Points count consecutive map entries at the bank's pages, overwriting earlier claims. The mask
// keeps the index within the 512 entries of the four engine spaces.
void MapPages(u32 entry, u32 bank, u32 count) {
    const u8 first = VRAM_BANK_PAGES[bank].first;
    for (u32 k = 0; k < count; ++k)
        mmu.vramPageMap[(entry + k) & 0x1FF] = (u8)(first + k);
}

void MapLcdc(u32 bank) {
    const VramBankPages& b = VRAM_BANK_PAGES[bank];
    for (u32 k = 0; k < b.count; ++k)
        mmu.lcdcPageMap[b.first + k] = (u8)(b.first + k);
}

void SetState(u32 bank, u8 purpose, u8 ofs) {
    mmu.vramBanks[bank].purpose = purpose;
    mmu.vramBanks[bank].ofs = ofs;
}

// Adds one bank to freshly cleared tables. It never removes a mapping, so it relies on
// Vram_UnmapAll having run before the first bank.
void ApplyBank(u32 bank, u8 cnt) {
    if (!(cnt & VRAMCNT_ENABLE)) return;
    // These banks have a two-bit mode field, the others three bits: 0x84 selects mode 0 (LCDC) on
    // bank A but mode 4 on bank C.
    const bool twoBitMst = bank == BANK_A || bank == BANK_B || bank == BANK_H || bank == BANK_I;
    const u32 mst = cnt & (twoBitMst ? 3 : 7);
    const u8 ofs = (cnt & VRAMCNT_OFFSET_MASK) >> VRAMCNT_OFFSET_SHIFT;
    u8* base = BankBase(bank);
    if (mst == 0) {
        MapLcdc(bank);
        SetState(bank, VRAM_PURPOSE_LCDC, ofs);
        return;
    }
    switch (bank) {
    case BANK_A:
    case BANK_B:
        if (mst == 1) {
            // Each offset step is eight 16 KB pages, or 128 KB: offset 3 fills entries 24 to 31 of
            // the space.
            MapPages(VRAM_MAP_ABG + ofs * 8, bank, 8);
            SetState(bank, VRAM_PURPOSE_ABG, ofs);
        } else if (mst == 2) {
            // The object space has 16 entries before it repeats, so offsets 2 and 3 map no pages,
            // though the purpose is still recorded.
            if (ofs < 2) MapPages(VRAM_MAP_AOBJ + ofs * 8, bank, 8);
            SetState(bank, VRAM_PURPOSE_AOBJ, ofs);
        } else {
            mmu.textureSlots[ofs] = base;
            SetState(bank, VRAM_PURPOSE_TEX, ofs);
        }
        break;
    case BANK_C:
    case BANK_D:
        if (mst == 1) {
            MapPages(VRAM_MAP_ABG + ofs * 8, bank, 8);
            SetState(bank, VRAM_PURPOSE_ABG, ofs);
        } else if (mst == 2) {
            // The status bit is set for every offset, but only offsets 0 and 1 have a window in
            // the ARM7's map.
            mmu.arm7Io[REG_VRAMSTAT] |= bank == BANK_C ? VRAMSTAT_C_ARM7 : VRAMSTAT_D_ARM7;
            if (ofs < 2) mmu.arm7VramMap[ofs] = VRAM_BANK_PAGES[bank].first;
            SetState(bank, VRAM_PURPOSE_ARM7, ofs);
        } else if (mst == 3) {
            mmu.textureSlots[ofs] = base;
            SetState(bank, VRAM_PURPOSE_TEX, ofs);
        } else if (mst == 4) {
            if (bank == BANK_C) {
                MapPages(VRAM_MAP_BBG, bank, 8);
                SetState(bank, VRAM_PURPOSE_BBG, ofs);
            } else {
                MapPages(VRAM_MAP_BOBJ, bank, 8);
                SetState(bank, VRAM_PURPOSE_BOBJ, ofs);
            }
        } else {
            SetState(bank, VRAM_PURPOSE_INVALID, 0);
        }
        break;
    case BANK_E:
        if (mst == 1) {
            MapPages(VRAM_MAP_ABG, bank, 4);
            SetState(bank, VRAM_PURPOSE_ABG, ofs);
        } else if (mst == 2) {
            MapPages(VRAM_MAP_AOBJ, bank, 4);
            SetState(bank, VRAM_PURPOSE_AOBJ, ofs);
        } else if (mst == 3) {
            for (u32 k = 0; k < 4; ++k)
                mmu.texPaletteSlots[k] = base + k * 0x4000;
            SetState(bank, VRAM_PURPOSE_TEXPAL, ofs);
        } else if (mst == 4) {
            // Extended palette slots are 8 KB apart, so the four slots take up only the first 32
            // KB of the bank.
            for (u32 k = 0; k < 4; ++k)
                mmu.bgExtPaletteSlots[0][k] = base + k * 0x2000;
            SetState(bank, VRAM_PURPOSE_ABGEXTPAL, ofs);
        } else {
            SetState(bank, VRAM_PURPOSE_INVALID, 0);
        }
        break;
    case BANK_F:
    case BANK_G: {
        // The low offset bit moves by one 16 KB page and the high bit by four. Offset 3 gives v =
        // 5; in the engine maps the page then appears at entries 5 and 7, the second being its
        // repeat two pages on.
        static constexpr u32 V[4] = {0, 1, 4, 5};
        const u32 v = V[ofs];
        if (mst == 1) {
            MapPages(VRAM_MAP_ABG + v, bank, 1);
            MapPages(VRAM_MAP_ABG + v + 2, bank, 1);
            SetState(bank, VRAM_PURPOSE_ABG, ofs);
        } else if (mst == 2) {
            MapPages(VRAM_MAP_AOBJ + v, bank, 1);
            MapPages(VRAM_MAP_AOBJ + v + 2, bank, 1);
            SetState(bank, VRAM_PURPOSE_AOBJ, ofs);
        } else if (mst == 3) {
            mmu.texPaletteSlots[v] = base;
            SetState(bank, VRAM_PURPOSE_TEXPAL, ofs);
        } else if (mst == 4) {
            if (ofs < 2) {
                // The single 16 KB page serves two neighbouring 8 KB slots: offset 0 fills slots 0
                // and 1, offset 1 fills slots 2 and 3.
                mmu.bgExtPaletteSlots[0][2 * ofs] = base;
                mmu.bgExtPaletteSlots[0][2 * ofs + 1] = base + 0x2000;
                SetState(bank, VRAM_PURPOSE_ABGEXTPAL, ofs);
            } else {
                SetState(bank, VRAM_PURPOSE_INVALID, ofs);
            }
        } else if (mst == 5) {
            mmu.objExtPaletteSlots[0][0] = base;
            mmu.objExtPaletteSlots[0][1] = base + 0x2000;
            SetState(bank, VRAM_PURPOSE_AOBJEXTPAL, ofs);
        } else {
            SetState(bank, VRAM_PURPOSE_INVALID, 0);
        }
        break;
    }
    case BANK_H:
        if (mst == 1) {
            // The two pages appear at entries 0-1 and again at 4-5, leaving 2-3 and 6-7 to bank I,
            // so both banks can share the space without overlapping.
            MapPages(VRAM_MAP_BBG, bank, 2);
            MapPages(VRAM_MAP_BBG + 4, bank, 2);
            SetState(bank, VRAM_PURPOSE_BBG, ofs);
        } else if (mst == 2) {
            for (u32 k = 0; k < 4; ++k)
                mmu.bgExtPaletteSlots[1][k] = base + k * 0x2000;
            SetState(bank, VRAM_PURPOSE_BBGEXTPAL, ofs);
        } else {
            SetState(bank, VRAM_PURPOSE_INVALID, 0);
        }
        break;
    case BANK_I:
        if (mst == 1) {
            for (u32 e : {2u, 3u, 6u, 7u})
                MapPages(VRAM_MAP_BBG + e, bank, 1);
            SetState(bank, VRAM_PURPOSE_BBG, ofs);
        } else if (mst == 2) {
            MapPages(VRAM_MAP_BOBJ, bank, 1);
            MapPages(VRAM_MAP_BOBJ + 1, bank, 1);
            SetState(bank, VRAM_PURPOSE_BOBJ, ofs);
        } else {
            mmu.objExtPaletteSlots[1][0] = base;
            mmu.objExtPaletteSlots[1][1] = base + 0x2000;
            SetState(bank, VRAM_PURPOSE_BOBJEXTPAL, ofs);
        }
        break;
    }
}

// Each engine space repeats its first size pages up to its 2 MB (128 entries).
void MirrorEngineMaps() {
    static constexpr struct {
        u32 first, size;
    } SPACES[4] = {{VRAM_MAP_ABG, 32}, {VRAM_MAP_BBG, 8}, {VRAM_MAP_AOBJ, 16}, {VRAM_MAP_BOBJ, 8}};
    // The mask works because every size is a power of two: entry 40 of the first space copies
    // entry 40 & 31 = 8.
    for (const auto& s : SPACES)
        for (u32 i = s.size; i < 128; ++i)
            mmu.vramPageMap[s.first + i] = mmu.vramPageMap[s.first + (i & (s.size - 1))];
}
} // namespace

u8* Vram_PageAddress(u32 page) {
    return mmu.vram + page * VRAM_PAGE_SIZE;
}

void Vram_UnmapAll() {
    std::memset(mmu.vramPageMap, VRAM_PAGE_BLANK, sizeof mmu.vramPageMap);
    std::memset(mmu.lcdcPageMap, VRAM_PAGE_BLANK, sizeof mmu.lcdcPageMap);
    mmu.arm7VramMap[0] = mmu.arm7VramMap[1] = VRAM_PAGE_BLANK;
    for (auto& b : mmu.vramBanks)
        b = {};
    u8* blank = BlankPage();
    for (auto& e : mmu.bgExtPaletteSlots)
        for (auto& p : e)
            p = blank;
    for (auto& e : mmu.objExtPaletteSlots)
        for (auto& p : e)
            p = blank;
    for (auto& p : mmu.texPaletteSlots)
        p = blank;
    for (auto& p : mmu.textureSlots)
        p = blank;
}

void Vram_WriteBankControl(u32 index, u8 value) {
    // Register 7 controls the shared WRAM and affects no VRAM map, so nothing is rebuilt.
    if (index == 7) {
        mmu.wramCnt = value & 3;
        return;
    }
    if (index > 9) return;
    // Holds the six texture palette slots, then from index 6 the four texture slots, as they were
    // before the rebuild.
    u8* before[10];
    std::memcpy(before, mmu.texPaletteSlots, sizeof mmu.texPaletteSlots);
    // Kept so that a change confined to the engine spaces, such as a new background offset, does
    // not invoke the vramRemapped callback.
    u8 codeMaps[sizeof mmu.lcdcPageMap + sizeof mmu.arm7VramMap];
    std::memcpy(codeMaps, mmu.lcdcPageMap, sizeof mmu.lcdcPageMap);
    std::memcpy(codeMaps + sizeof mmu.lcdcPageMap, mmu.arm7VramMap, sizeof mmu.arm7VramMap);
    std::memcpy(before + 6, mmu.textureSlots, sizeof mmu.textureSlots);

    Vram_UnmapAll();
    mmu.displayMemoryWritten = 1;
    // ApplyBank only sets bits here, so without the clear a bank taken back from the ARM7 would
    // still be reported as its own.
    mmu.arm7Io[REG_VRAMSTAT] = 0;
    mmu.arm9Io[REG_VRAMCNT_A + index] = value;

    for (int bank = VRAM_BANK_COUNT - 1; bank >= 0; --bank)
        ApplyBank(bank, mmu.arm9Io[BANK_REGISTER[bank]]);

    // Slot addresses are compared, not contents: the generation moves when a slot points
    // elsewhere, and rewriting a register with the same value leaves it alone.
    if (std::memcmp(before, mmu.texPaletteSlots, sizeof mmu.texPaletteSlots) != 0 ||
        std::memcmp(before + 6, mmu.textureSlots, sizeof mmu.textureSlots) != 0) {
        textureVramGeneration += 1;
    }
    // Must follow the last ApplyBank, as it copies finished entries into the repeats.
    MirrorEngineMaps();
    // Code runs from VRAM through the LCDC view and the ARM7's view only.
    if (jitBlocks.vramRemapped != nullptr &&
        (std::memcmp(codeMaps, mmu.lcdcPageMap, sizeof mmu.lcdcPageMap) != 0 ||
         std::memcmp(codeMaps + sizeof mmu.lcdcPageMap, mmu.arm7VramMap, sizeof mmu.arm7VramMap) != 0))
        jitBlocks.vramRemapped();
}

void Vram_RebuildFromRegisters() {
    // Re-applying any bank register rebuilds every map from all ten bytes.
    Vram_WriteBankControl(0, mmu.arm9Io[REG_VRAMCNT_A]);
}

const char* Vram_PurposeName(u8 purpose) {
    static const char* const NAMES[14] = {"OFF",       "INVALID",   "ABG",        "BBG",       "AOBJ",
                                          "BOBJ",      "LCDC",      "ARM7",       "TEX",       "TEXPAL",
                                          "ABGEXTPAL", "BBGEXTPAL", "AOBJEXTPAL", "BOBJEXTPAL"};
    // The names are indexed by purpose value, so a new purpose needs its name at the matching
    // index and a higher bound.
    return purpose < 14 ? NAMES[purpose] : "UNHANDLED CASE";
}

std::string Vram_DescribeBanks() {
    std::string out;
    for (u32 b = 0; b < VRAM_BANK_COUNT; ++b) {
        out += (char)('A' + b);
        out += ": ";
        out += std::to_string(mmu.vramBanks[b].ofs);
        out += ' ';
        out += Vram_PurposeName(mmu.vramBanks[b].purpose);
        out += '\n';
    }
    return out;
}

// Returns false for unmapped memory and leaves vramOffset untouched. Below 0x06800000 the engine
// maps decide, above it the LCDC map: 0x06420000 looks up engine entry 0x108.
bool Vram_TranslateArm9(u32 addr, u32& vramOffset) {
    addr &= 0x0FFFFFFF;
    // The LCDC view ends after 41 pages; beyond that only bit 19 is kept, so 0x068A4000 becomes
    // 0x06880000.
    if (addr >= 0x068A4000) addr = 0x06800000 + (addr & 0x80000);
    const u8 page =
        addr < 0x06800000 ? mmu.vramPageMap[(addr >> 14) & 0x1FF] : mmu.lcdcPageMap[(addr >> 14) & 0x3F];
    if (page == VRAM_PAGE_BLANK) return false;
    vramOffset = page * VRAM_PAGE_SIZE + (addr & 0x3FFF);
    return true;
}

bool Vram_TranslateArm7(u32 addr, u32& vramOffset) {
    // Bit 17 picks one of two 128 KB windows. One page number per window is enough because a
    // bank's eight pages are consecutive, so the 17-bit offset can run across them.
    const u8 page = mmu.arm7VramMap[(addr >> 17) & 1];
    if (page == VRAM_PAGE_BLANK) return false;
    vramOffset = page * VRAM_PAGE_SIZE + (addr & 0x1FFFF);
    return true;
}
