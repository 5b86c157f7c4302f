#pragma once
// Text background line renderer: 256 pixels of one map row from background coordinates (bgX, bgY),
// both wrapping at the layer's size, 16- or 256-colour tiles, flips and extended palettes. One map
// entry per tile; the VRAM pages of the map row and the character data looked up once per line.
// Members differ only in the per-pixel step (bg_pixel.h).
#include "gpu/bg_pixel.h"
#include "gpu/vram_fetch.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

// Text-map entries of a map row: background x reads column (x >> 3) & ((width - 1) >> 3), the
// right-hand 32 x 32 block 0x800 bytes on. A row half is 64 bytes on a 64-byte boundary, so each lies
// whole in one VRAM page and is looked up once.
struct TextBgMapRow {
    const u8* half[2];
    u16 columnMask;
    TextBgMapRow(u32 rowAddr, u16 widthMinus1)
        : half{VramPointer(rowAddr), VramPointer(rowAddr + 0x800)},
          columnMask(static_cast<u16>(widthMinus1 >> 3)) {}
    VL_FORCEINLINE u16 Entry(u16 x) const {
        const u32 col = (x >> 3) & columnMask;
        return ReadLE16(half[col > 31], (col & 31) * 2);
    }
};

// The 8 nibbles of a 16-colour tile row, nibble k to byte k: each byte's low nibble, then its high.
VL_FORCEINLINE u64 SpreadNibbles(u32 bits) {
    const __m128i v = _mm_cvtsi32_si128(static_cast<int>(bits));
    const __m128i low = _mm_set1_epi8(0x0F);
    const __m128i spread = _mm_unpacklo_epi8(_mm_and_si128(v, low), _mm_and_si128(_mm_srli_epi16(v, 4), low));
    return static_cast<u64>(_mm_cvtsi128_si64(spread));
}

constexpr u16 BGCNT_256_COLORS = 0x80;
constexpr u32 DISPCNT_BG_EXT_PALETTES = 1u << 30;

// The character data of a layer through its pages looked up once per line: offsets from the
// character base reach at most 64 KB (and part of a page) beyond it.
struct TextBgCharPages {
    const u8* page[5];
    u32 lead; // the base's offset within its page
    explicit TextBgCharPages(u32 base) : lead(base & 0x3FFF) {
        for (u32 j = 0; j < 5; ++j)
            page[j] = VramPointer((base & ~0x3FFFu) + j * 0x4000);
    }
    VL_FORCEINLINE const u8* At(u32 offset) const {
        const u32 o = lead + offset;
        return page[o >> 14] + (o & 0x3FFF);
    }
};

// One tile's row on the line: its texels, its palette and its horizontal flip (7 or 0).
struct TextBgTileRow {
    const u8* row;
    const u16* pal;
    u32 flip;
};

// The line's tiles in one body for both colour depths: a partial tile where bgX is not on a tile
// boundary, whole tiles, then the rest of the line. The 16-colour texel k is nibble k of the row's
// word, the 256-colour texel k byte k.
template <bool Color256, EffectMode Mode, bool Mosaic, bool Scaled, bool Win, class E, class S>
VL_FORCEINLINE void DrawTextBgTiles(E& engine, S& st, const TextBgMapRow& map, const TextBgCharPages& chars,
                                    u16 x, u32 pixelRow, const u16* palBase, bool ext) {
    constexpr u32 BITS = Color256 ? 8 : 4, MASK = (1u << BITS) - 1, TILE_BYTES = 8 * BITS;
    const u32 rowOff[2] = {pixelRow * BITS, (7 - pixelRow) * BITS};
    auto fetch = [&](u16 at) {
        const u16 entry = map.Entry(at);
        const u16* pal =
            Color256 ? (ext ? palBase + (entry >> 12) * 256 : palBase) : palBase + ((entry >> 12) << 4);
        return TextBgTileRow{chars.At((entry & 0x3FFu) * TILE_BYTES + rowOff[(entry >> 11) & 1]), pal,
                             (entry & 0x400) ? 7u : 0u};
    };
    u32 i = 0;
    auto partial = [&](u32 end) {
        const TextBgTileRow t = fetch(x);
        for (; i < end; ++i, ++x) {
            const u32 c = (x & 7) ^ t.flip;
            const u32 index = Color256 ? t.row[c] : (t.row[c >> 1] >> ((c & 1) * 4)) & 0xF;
            EmitBgPixel<Mode, Mosaic, Scaled, Win>(engine, st, i, index, t.pal[index]);
        }
    };
    const u32 head = (8 - (x & 7)) & 7;
    const u32 wholeEnd = head + ((256 - head) & ~7u);
    if (head) partial(head);
    for (; i < wholeEnd; i += 8, x = static_cast<u16>(x + 8)) {
        const TextBgTileRow t = fetch(x);
        const u64 bits = Color256 ? ReadLE64(t.row, 0) : ReadLE32(t.row, 0);
        if constexpr (Scaled) {
            PutTileRow(engine, i, Color256 ? bits : SpreadNibbles(static_cast<u32>(bits)), t.flip != 0,
                       t.pal);
        } else if (t.flip) {
            for (u32 k = 0; k < 8; ++k) {
                const u32 index = static_cast<u32>(bits >> (BITS * (7 - k))) & MASK;
                EmitBgPixel<Mode, Mosaic, Scaled, Win>(engine, st, i + k, index, t.pal[index]);
            }
        } else {
            for (u32 k = 0; k < 8; ++k) {
                const u32 index = static_cast<u32>(bits >> (BITS * k)) & MASK;
                EmitBgPixel<Mode, Mosaic, Scaled, Win>(engine, st, i + k, index, t.pal[index]);
            }
        }
    }
    if (i < 256) partial(256);
}

template <EffectMode Mode, bool Mosaic, bool Scaled, bool Win, class E, class S>
void DrawTextBgLine(E& engine, S& st, u16 bgX, u16 bgY) {
    const auto& layer = *st.currentBgLayer;
    const u16 tileRow = static_cast<u16>(((layer.height - 1) >> 3) & (bgY >> 3));
    u32 mapRow = layer.tileMapBase + (tileRow & 31) * 64;
    if (tileRow > 31) mapRow += 0x200u << ((layer.control >> 14) & 3);
    const TextBgMapRow map(mapRow, static_cast<u16>(layer.width - 1));
    const TextBgCharPages chars(layer.tileBase);
    if (!(layer.control & BGCNT_256_COLORS)) {
        DrawTextBgTiles<false, Mode, Mosaic, Scaled, Win>(engine, st, map, chars, bgX, bgY & 7u,
                                                          engine.bgPalette, false);
    } else {
        const bool ext = (ReadLE32(engine.ioRegisters, 0) & DISPCNT_BG_EXT_PALETTES) != 0;
        const u8* slot = ext && layer.extPalette ? *layer.extPalette : nullptr;
        const u16* base = !ext   ? engine.bgPalette
                          : slot ? reinterpret_cast<const u16*>(slot)
                                 : UNMAPPED_EXT_PALETTE;
        DrawTextBgTiles<true, Mode, Mosaic, Scaled, Win>(engine, st, map, chars, bgX, bgY & 7u, base, ext);
    }
}
