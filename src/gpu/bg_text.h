#pragma once
// Text background line renderer: 256 pixels of one map row from background coordinates (bgX, bgY),
// both wrapping at the layer's size, 16- or 256-colour tiles, flips and extended palettes. One map
// entry per tile; the map row and the VRAM pages of the character data looked up once per line.
// Members differ only in the per-pixel step (bg_pixel.h); a native line without effect, windows or
// mosaic has a body of its own that draws a tile row at a time straight into the line.
#include "gpu/bg_pixel.h"
#include "gpu/layer_hooks.h"
#include "gpu/pixel_ops_simd.h"
#include "gpu/text_row_shuffle.h"
#include "gpu/vram_fetch.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

// Text-map entries of a map row: background x reads column (x >> 3) & ((width - 1) >> 3), the
// right-hand 32 x 32 block 0x800 bytes on. A row half is 64 bytes on a 64-byte boundary, so each lies
// whole in one VRAM page; the row is copied once a line, the right-hand half after the left.
struct TextBgMapRow {
    // Room for the row's start again after its end (RepeatStart).
    alignas(16) u16 entries[96];
    u16 columnMask;
    TextBgMapRow(u32 rowAddr, u16 widthMinus1) : columnMask(static_cast<u16>(widthMinus1 >> 3)) {
        std::memcpy(entries, VramPointer(rowAddr), 64);
        if (columnMask > 31) std::memcpy(entries + 32, VramPointer(rowAddr + 0x800), 64);
    }
    // The entries from any column on for a line's 32 tiles without the wrap: the row's first 32
    // entries again after its end.
    void RepeatStart() { std::memcpy(entries + columnMask + 1, entries, 64); }
};

// The 8 nibbles of a 16-colour tile row, nibble k to byte k: each byte's low nibble, then its high
// (the upper 8 bytes zero).
VL_FORCEINLINE __m128i SpreadNibbles128(u32 bits) {
    const __m128i v = _mm_cvtsi32_si128(static_cast<int>(bits));
    const __m128i low = _mm_set1_epi8(0x0F);
    return _mm_unpacklo_epi8(_mm_and_si128(v, low), _mm_and_si128(_mm_srli_epi16(v, 4), low));
}
VL_FORCEINLINE u64 SpreadNibbles(u32 bits) {
    return static_cast<u64>(_mm_cvtsi128_si64(SpreadNibbles128(bits)));
}

constexpr u16 BGCNT_256_COLORS = 0x80;
constexpr u32 DISPCNT_BG_EXT_PALETTES = 1u << 30;

// The character data of a layer through its pages looked up once per line: offsets from the
// character base reach at most 64 KB (and part of a page) beyond it. Where the pages the layer's tiles
// reach lie in a row in the VRAM store (a bank mapped in order), `flat` points at the base and the
// offsets need no page look-up.
struct TextBgCharPages {
    const u8* page[5];
    const u8* flat = nullptr;
    u32 lead; // the base's offset within its page
    TextBgCharPages(u32 base, u32 reach) : lead(base & 0x3FFF) {
        const u32 last = (lead + reach - 1) >> 14; // the pages the offsets reach
        page[0] = VramPointer(base & ~0x3FFFu);
        bool inOrder = true;
        for (u32 j = 1; j <= last; ++j) {
            page[j] = VramPointer((base & ~0x3FFFu) + j * 0x4000);
            inOrder = inOrder && page[j] == page[0] + j * 0x4000;
        }
        if (inOrder) flat = page[0] + lead;
    }
    template <bool Flat> VL_FORCEINLINE const u8* At(u32 offset) const {
        if constexpr (Flat) return flat + offset;
        const u32 o = lead + offset;
        return page[o >> 14] + (o & 0x3FFF);
    }
};

// One tile's row on the line: its texels, its palette, its horizontal flip (7 or 0) and its map entry.
struct TextBgTileRow {
    const u8* row;
    const u16* pal;
    u32 flip;
    u16 entry;
};

// What a line of a text layer reads: its map row, its character pages and its palette base (256-colour
// tiles with extended palettes index the slot's 16 palettes).
struct TextBgLineSource {
    TextBgMapRow map;
    TextBgCharPages chars;
    const u16* palBase;
    bool color256;
    bool ext;
};
template <class E, class S>
VL_FORCEINLINE TextBgLineSource TextBgLineSourceOf(E& engine, const S& st, u16 bgY) {
    const auto& layer = *st.currentBgLayer;
    const u16 tileRow = static_cast<u16>(((layer.height - 1) >> 3) & (bgY >> 3));
    u32 mapRow = layer.tileMapBase + (tileRow & 31) * 64;
    if (tileRow > 31) mapRow += 0x200u << ((layer.control >> 14) & 3);
    const bool color256 = (layer.control & BGCNT_256_COLORS) != 0;
    const bool ext = color256 && (ReadLE32(engine.ioRegisters, 0) & DISPCNT_BG_EXT_PALETTES) != 0;
    const u8* slot = ext && layer.extPalette ? *layer.extPalette : nullptr;
    const u16* base = !ext   ? engine.bgPalette
                      : slot ? reinterpret_cast<const u16*>(slot)
                             : UNMAPPED_EXT_PALETTE;
    return {TextBgMapRow(mapRow, static_cast<u16>(layer.width - 1)),
            TextBgCharPages(layer.tileBase, color256 ? 0x10000 : 0x8000), base, color256, ext};
}

// The tile of map column `column` (wrapping at the layer's width) on pixel row pixelRow of its tile
// row: rowOff holds that row's offset within a tile and the vertically flipped row's.
template <bool Color256, bool Flat>
VL_FORCEINLINE TextBgTileRow FetchTextTileRow(const TextBgLineSource& src, u32 column, const u32* rowOff) {
    constexpr u32 TILE_BYTES = Color256 ? 64 : 32;
    const u16 entry = src.map.entries[column & src.map.columnMask];
    const u16* pal = Color256 ? (src.ext ? src.palBase + (entry >> 12) * 256 : src.palBase)
                              : src.palBase + ((entry >> 12) << 4);
    return TextBgTileRow{src.chars.At<Flat>((entry & 0x3FFu) * TILE_BYTES + rowOff[(entry >> 11) & 1]), pal,
                         (entry & 0x400) ? 7u : 0u, entry};
}

// The colour number of texel c (flip applied) of a tile row.
template <bool Color256> VL_FORCEINLINE u32 TextTexel(const u8* row, u32 c) {
    return Color256 ? row[c] : (row[c >> 1] >> ((c & 1) * 4)) & 0xF;
}

// The line's tiles in one body for both colour depths: a partial tile where bgX is not on a tile
// boundary, whole tiles, then the rest of the line. The 16-colour texel k is nibble k of the row's
// word, the 256-colour texel k byte k.
template <bool Color256, bool Flat, EffectMode Mode, bool Mosaic, bool Scaled, bool Win, class E, class S>
VL_FORCEINLINE void DrawTextBgTiles(E& engine, S& st, const TextBgLineSource& src, u16 x, u32 pixelRow) {
    constexpr u32 BITS = Color256 ? 8 : 4, MASK = (1u << BITS) - 1;
    const u32 rowOff[2] = {pixelRow * BITS, (7 - pixelRow) * BITS};
    u32 i = 0;
    auto partial = [&](u32 end) {
        const TextBgTileRow t = FetchTextTileRow<Color256, Flat>(src, x >> 3, rowOff);
        for (; i < end; ++i, ++x) {
            const u32 index = TextTexel<Color256>(t.row, (x & 7) ^ t.flip);
            EmitBgPixel<Mode, Mosaic, Scaled, Win>(engine, st, i, index, t.pal[index]);
        }
    };
    const u32 head = (8 - (x & 7)) & 7;
    const u32 wholeEnd = head + ((256 - head) & ~7u);
    if (head) partial(head);
    for (u32 column = x >> 3; i < wholeEnd; i += 8, x = static_cast<u16>(x + 8), ++column) {
        const TextBgTileRow t = FetchTextTileRow<Color256, Flat>(src, column, rowOff);
        const u64 bits = Color256 ? ReadLE64(t.row, 0) : ReadLE32(t.row, 0);
        if constexpr (Scaled) {
            if (bits == 0) { // eight texels of colour 0
                std::memset(engine.bgOpacityLine + i, 0, 8);
                pixel_simd::Store(engine.bgColorLine + i, _mm_set1_epi16(static_cast<short>(t.pal[0])));
                continue;
            }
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
    const TextBgLineSource src = TextBgLineSourceOf(engine, st, bgY);
    const u32 row = bgY & 7u;
    if (!src.color256) {
        if (src.chars.flat)
            DrawTextBgTiles<false, true, Mode, Mosaic, Scaled, Win>(engine, st, src, bgX, row);
        else
            DrawTextBgTiles<false, false, Mode, Mosaic, Scaled, Win>(engine, st, src, bgX, row);
    } else if (src.chars.flat) {
        DrawTextBgTiles<true, true, Mode, Mosaic, Scaled, Win>(engine, st, src, bgX, row);
    } else {
        DrawTextBgTiles<true, false, Mode, Mosaic, Scaled, Win>(engine, st, src, bgX, row);
    }
}

// The low 8 bytes of v in reverse order.
VL_FORCEINLINE __m128i ReverseBytes8(__m128i v) {
    const __m128i t = _mm_shufflelo_epi16(v, 0x1B);
    return _mm_or_si128(_mm_srli_epi16(t, 8), _mm_slli_epi16(t, 8));
}

// A whole tile row into the native line at dst / ids: the low 8 bytes of indices hold the colour
// numbers (byte k for the texel drawn at k); each texel not 0 takes its colour, opaque, and the
// layer's id, the others leave the line as it is. The numbers come out two at a time.
VL_FORCEINLINE void CopyTileRowToNative(__m128i indices, const u16* pal, u16* dst, u8* ids, __m128i id) {
    using pixel_simd::Load, pixel_simd::Select, pixel_simd::Store;
    u32 w = static_cast<u32>(_mm_extract_epi16(indices, 0));
    __m128i c = _mm_cvtsi32_si128(pal[w & 0xFF]);
    c = _mm_insert_epi16(c, pal[w >> 8], 1);
    w = static_cast<u32>(_mm_extract_epi16(indices, 1));
    c = _mm_insert_epi16(c, pal[w & 0xFF], 2);
    c = _mm_insert_epi16(c, pal[w >> 8], 3);
    w = static_cast<u32>(_mm_extract_epi16(indices, 2));
    c = _mm_insert_epi16(c, pal[w & 0xFF], 4);
    c = _mm_insert_epi16(c, pal[w >> 8], 5);
    w = static_cast<u32>(_mm_extract_epi16(indices, 3));
    c = _mm_insert_epi16(c, pal[w & 0xFF], 6);
    c = _mm_insert_epi16(c, pal[w >> 8], 7);
    c = _mm_or_si128(c, _mm_set1_epi16(static_cast<short>(0x8000)));
    const __m128i clear = _mm_cmpeq_epi8(indices, _mm_setzero_si128());
    if ((_mm_movemask_epi8(clear) & 0xFF) == 0) {
        Store(dst, c);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ids), id);
    } else {
        Store(dst, Select(_mm_unpacklo_epi8(clear, clear), Load(dst), c));
        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ids));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ids), Select(clear, old, id));
    }
}

// Eight colours of a tile row into the native line at dst / ids where their bit 15 is set (a
// transparent texel's is 0), with the layer's id.
VL_FORCEINLINE void StoreDrawnRowToNative(__m128i c, u16* dst, u8* ids, __m128i id) {
    using pixel_simd::Load, pixel_simd::Select, pixel_simd::Store;
    const __m128i drawn = _mm_srai_epi16(c, 15);
    const __m128i drawn8 = _mm_packs_epi16(drawn, _mm_set1_epi8(-1));
    if (_mm_movemask_epi8(drawn8) == 0xFFFF) {
        Store(dst, c);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ids), id);
    } else {
        Store(dst, Select(drawn, c, Load(dst)));
        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ids));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ids), Select(drawn8, id, old));
    }
}

// Eight colours of a tile row into the native line at dst / ids as StoreDrawnRowToNative does, for
// colours that are 0 where not drawn (the colour pairs'): no test, as most text rows are partly drawn.
VL_FORCEINLINE void MergeDrawnRowToNative(__m128i c, u16* dst, u8* ids, __m128i id) {
    using pixel_simd::Load, pixel_simd::Select, pixel_simd::Store;
    const __m128i drawn = _mm_srai_epi16(c, 15);
    Store(dst, _mm_or_si128(c, _mm_andnot_si128(drawn, Load(dst))));
    const __m128i drawn8 = _mm_packs_epi16(drawn, drawn);
    const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ids));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(ids), Select(drawn8, id, old));
}

// The eight colours of a 16-colour tile row from its four bytes through the palette's colour pairs,
// in drawing order (a flipped row's bytes backwards, each pair's texels swapped).
VL_FORCEINLINE __m128i TileRowColorsFromPairs(const u8* row, const u32* pairs, bool flip) {
    auto two = [&](u32 a, u32 b) {
        return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(pairs[row[a]])),
                                  _mm_cvtsi32_si128(static_cast<int>(pairs[row[b]])));
    };
    if (!flip) return _mm_unpacklo_epi64(two(0, 1), two(2, 3));
    const __m128i c = _mm_unpacklo_epi64(two(3, 2), two(1, 0));
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xB1), 0xB1);
}

// The map row's entries all name one palette and no flip (what a screen of text usually is).
VL_FORCEINLINE bool PlainTextMapRow(const TextBgMapRow& map) {
    using pixel_simd::Load;
    const __m128i keep = _mm_set1_epi16(static_cast<short>(0xFC00));
    const __m128i first = _mm_set1_epi16(static_cast<short>(map.entries[0] & 0xF000));
    __m128i differ = _mm_setzero_si128();
    const u32 vectors = map.columnMask > 31 ? 8 : 4;
    for (u32 k = 0; k < vectors; ++k)
        differ = _mm_or_si128(differ, _mm_xor_si128(_mm_and_si128(Load(map.entries + 8 * k), keep), first));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(differ, _mm_setzero_si128())) == 0xFFFF;
}

// A text line without colour effect, windows or mosaic straight into the native line (the picture of
// the work lines and the native copy): tile rows of eight transparent texels are passed over whole;
// 16-colour rows take their colours two texels a look-up from the engine's colour pairs. `plain`: the
// map row names one palette and no flip (16 colours, pages in order).
template <bool Color256, bool Flat, class E, class S>
VL_FORCEINLINE void CopyTextBgTilesToNative(E& engine, S& st, TextBgLineSource& src, u16 x, u32 pixelRow,
                                            bool plain) {
    constexpr u32 BITS = Color256 ? 8 : 4;
    const u32 rowOff[2] = {pixelRow * BITS, (7 - pixelRow) * BITS};
    u16* const dst = st.nativeColorLine;
    u8* const ids = st.nativeLayerIdLine;
    const u8 layerId = static_cast<u8>(st.currentLayerId);
    const __m128i id = _mm_set1_epi8(static_cast<char>(layerId));
    if (st.backdropPending) {
        st.backdropPending = 0;
        FillNativeLine(dst, ids, static_cast<u16>(st.backdropColor16 | st.backdropOpaqueBit));
    }
    u32 i = 0;
    auto partial = [&](u32 end) {
        const TextBgTileRow t = FetchTextTileRow<Color256, Flat>(src, x >> 3, rowOff);
        for (; i < end; ++i, ++x) {
            const u32 index = TextTexel<Color256>(t.row, (x & 7) ^ t.flip);
            if (index) {
                dst[i] = static_cast<u16>(t.pal[index] | 0x8000);
                ids[i] = layerId;
            }
        }
    };
    const u32 head = (8 - (x & 7)) & 7;
    const u32 wholeEnd = head + ((256 - head) & ~7u);
    if (head) partial(head);
    TextColorPairs& pairCache = engine.textColorPairs;
    if constexpr (!Color256) pairCache.BeginPass();
    u32 lastPalette = 16; // the palette of `pairs`, none yet
    const u32* pairs = nullptr;
    if constexpr (!Color256 && Flat) {
        if (plain) {
            src.map.RepeatStart();
            // One palette, no flips: a tile's row is at a fixed offset from its number.
            const u32 p = static_cast<u32>(src.map.entries[0]) >> 12;
            if (pairCache.checked[p] != pairCache.pass) pairCache.Refresh(p, src.palBase);
            pairs = pairCache.pairs[p];
            const u8* rows = src.chars.flat + rowOff[0];
            // One base register for the rows (the compiler would add its two parts per tile).
            asm("" : "+r"(rows));
            const u32 tiles = (wholeEnd - i) >> 3;
            const u16* const entries = src.map.entries + ((x >> 3) & src.map.columnMask);
            u16* const tileDst = dst + i;
            u8* const tileIds = ids + i;
            for (u32 k = 0; k < tiles; ++k) {
                const u8* row = rows + (entries[k] & 0x3FFu) * 32;
                if (ReadLE32(row, 0) == 0) continue;
                MergeDrawnRowToNative(TileRowColorsFromPairs(row, pairs, false), tileDst + 8 * k,
                                      tileIds + 8 * k, id);
            }
            i = wholeEnd;
            x = static_cast<u16>(x + 8 * tiles);
        }
    }
    for (u32 column = x >> 3; i < wholeEnd; i += 8, x = static_cast<u16>(x + 8), ++column) {
        const TextBgTileRow t = FetchTextTileRow<Color256, Flat>(src, column, rowOff);
        if constexpr (Color256) {
            const u64 bits = ReadLE64(t.row, 0);
            if (bits == 0) continue;
            __m128i indices = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t.row));
            if (t.flip) indices = ReverseBytes8(indices);
            CopyTileRowToNative(indices, t.pal, dst + i, ids + i, id);
        } else {
            if (ReadLE32(t.row, 0) == 0) continue;
            const u32 p = static_cast<u32>(t.entry) >> 12;
            if (p != lastPalette) {
                if (pairCache.checked[p] != pairCache.pass) pairCache.Refresh(p, src.palBase);
                pairs = pairCache.pairs[p];
                lastPalette = p;
            }
            StoreDrawnRowToNative(TileRowColorsFromPairs(t.row, pairs, (t.entry & 0x400) != 0), dst + i,
                                  ids + i, id);
        }
    }
    if (i < 256) partial(256);
}

// A 16-colour map row of one palette and no flip (pages in order) by byte shuffles: it draws a
// backdrop not yet in the line (backdropPending) itself where it shows nothing.
template <class S>
VL_FORCEINLINE void ShuffleTextBgLineToNative(ByteShuffle width, S& st, TextBgLineSource& src, u16 x,
                                              u32 pixelRow) {
    src.map.RepeatStart();
    const TextTilesTarget target{st.nativeColorLine, st.nativeLayerIdLine, static_cast<u8>(st.currentLayerId),
                                 st.backdropPending != 0,
                                 static_cast<u16>(st.backdropColor16 | st.backdropOpaqueBit)};
    st.backdropPending = 0;
    ShuffleTextLineToNative(width, src.map.entries + ((x >> 3) & src.map.columnMask), x & 7u,
                            src.chars.flat + pixelRow * 4,
                            src.palBase + 16 * (static_cast<u32>(src.map.entries[0]) >> 12), target);
}

// The line's renderer by colour depth, the character pages' order and the map row: a 16-colour row
// of one palette and no flip by byte shuffles where the host has them.
template <class E, class S> void CopyTextBgLineToNative(E& engine, S& st, u16 bgX, u16 bgY) {
    TextBgLineSource src = TextBgLineSourceOf(engine, st, bgY);
    const u32 row = bgY & 7u;
    if (!src.color256) {
        if (src.chars.flat) {
            const bool plain = PlainTextMapRow(src.map);
            const ByteShuffle width = engine.textColorPairs.shuffle;
            if (plain && width != ByteShuffle::NONE)
                ShuffleTextBgLineToNative(width, st, src, bgX, row);
            else
                CopyTextBgTilesToNative<false, true>(engine, st, src, bgX, row, plain);
        } else {
            CopyTextBgTilesToNative<false, false>(engine, st, src, bgX, row, false);
        }
    } else if (src.chars.flat) {
        CopyTextBgTilesToNative<true, true>(engine, st, src, bgX, row, false);
    } else {
        CopyTextBgTilesToNative<true, false>(engine, st, src, bgX, row, false);
    }
}
