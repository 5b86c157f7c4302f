/*
 * Gives the background renderers plain structs to work on, so a test can draw one line without a
 * whole GPU. The line state points to the layer, the mosaic rows and the output lines, all null
 * until the test sets them, while the engine owns the registers, palette and work lines. Layer
 * data goes into the global mmu.vram through the page map, so the map must be set before the first
 * poke.
 */
#pragma once
// A stand-alone background engine and line record with the field names of the 2D engine core, and
// helpers that lay out VRAM through the page map, for driving the background renderers directly.
#include "core/MMU.h"
#include "gpu/color_effect_tables.h"
#include "gpu/text_color_pairs.h"
#include "line_state_fixture.h"

#include <cstring>
#include <vector>

struct FixtureMosaicRow {
    u8 blockStart[256];
    u8 sourceColumn[256];
    u32 sourceColumn32[256];
    // size must not be 0. Size 3 gives source columns 0, 0, 0, 3, 3, 3 and so on, and size 1 maps
    // each column to itself.
    void Build(u32 size) {
        for (u32 i = 0; i < 256; ++i) {
            blockStart[i] = i % size == 0;
            sourceColumn[i] = static_cast<u8>(i / size * size);
            sourceColumn32[i] = i / size * size;
        }
    }
};

struct FixtureBgLayer {
    u32 id = 0;
    u16 control = 0;
    u16 width = 256, height = 256;
    s32 type = 1, subType = 1;
    u8 mosaic = 0, wrap = 0;
    u8* const* extPalette = nullptr;
    u32 vramBase = 0x06000000, bitmapBase = 0x06000000, tileMapBase = 0x06000000, tileBase = 0x06000000;
    s16 xOffset = 0, yOffset = 0;
};

struct FixtureAffine {
    s16 PA = 0x100, PB = 0, PC = 0, PD = 0x100;
    s32 X = 0, Y = 0;
};

struct FixtureEngine {
    u8 io[0x100] = {};
    // Points into this same object, as bgPalette does, so a copied engine would still read the
    // source's registers and palette.
    u8* ioRegisters = io;
    u16 palette[256] = {};
    const u16* bgPalette = palette;
    u16 bgColorLine[256] = {};
    u8 bgOpacityLine[256] = {};
    std::vector<u16> scaledBgColorLine;
    std::vector<u8> scaledBgOpacityLine;
    u16 bgMosaicCache[4][320] = {};
    TextColorPairs textColorPairs;
    u8 windowLayerMask[5][256];
    u8 windowEffectMask[5][256];
    u8* scaledWindowLayerMask[5] = {};
    u8* scaledWindowEffectMask[5] = {};
    FixtureEngine() {
        std::memset(windowLayerMask, 0xFF, sizeof windowLayerMask);
        std::memset(windowEffectMask, 0xFF, sizeof windowEffectMask);
    }
};

struct FixtureLineState : TestLineState {
    u64 nativeLine = 0;
    const FixtureMosaicRow* bgMosaicWidthRow = nullptr;
    const FixtureMosaicRow* bgMosaicHeightRow = nullptr;
    FixtureBgLayer* currentBgLayer = nullptr;
    u16* nativeColorLine = nullptr;
    u8* nativeLayerIdLine = nullptr;
    void* targetColorLine = nullptr;
    u8* targetLayerIdLine = nullptr;
    u64 nativeX = 0, scaledX = 0;
    u64 scaledWidth = 256, scaledLineCount = 1;
    u16 backdropColor16 = 0;
    u16 backdropOpaqueBit = 0;
    u8 backdropPending = 0;
};

// Engine A's background space from 0x06000000 backed by banks A-D (pages 0-31), repeated.
inline void MapEngineABackgroundToBanksAtoD() {
    for (u32 i = 0; i < 128; ++i)
        mmu.vramPageMap[i] = static_cast<u8>(i & 31);
}
inline u8* VramAt(u32 engineAddr) {
    // Pages are 16 KB: 0x06010000 is page 4, offset 0.
    return mmu.vram + mmu.vramPageMap[(engineAddr >> 14) & 0x1FF] * 0x4000 + (engineAddr & 0x3FFF);
}
inline void PokeVram8(u32 addr, u8 v) {
    *VramAt(addr) = v;
}
inline void PokeVram16(u32 addr, u16 v) {
    // Keep addr even, or the second byte could land outside the mapped page.
    std::memcpy(VramAt(addr), &v, 2);
}
