#pragma once
// The scaled-target half of a background layer: the horizontal mosaic of the native-x work lines,
// their stretch to one scaled row, and the composite of that row (or of a scaled VRAM line) into every
// scaled row of the line, 16 pixels at a time with a one-pixel tail.
#include "gpu/bg_pixel.h"
#include "gpu/line_expand.h"
#include "gpu/pixel_ops_simd.h"

// Widens 256 elements to one row of `width` through the scaling tables (fixed factors for 2x-4x).
template <size_t ElementSize> void WidenRowToScaled(void* dst, const void* src, u64 width) {
    switch (width) {
    case 256:
        LineExpandTemplate<LINE_HINT_NATIVE_COPY, ElementSize, false>(dst, src, width, 1);
        break;
    case 512:
        LineExpandTemplate<2, ElementSize, false>(dst, src, width, 1);
        break;
    case 768:
        LineExpandTemplate<3, ElementSize, false>(dst, src, width, 1);
        break;
    case 1024:
        LineExpandTemplate<4, ElementSize, false>(dst, src, width, 1);
        break;
    default:
        LineExpandTemplate<LINE_HINT_TABLE, ElementSize, false>(dst, src, width, 1);
        break;
    }
}

// Mosaic of bgColorLine on the first line of a vertical block (NewRow: samples are cached) or on the
// others (the cached samples are shown). Every column shows its block's sample, opacity included, as
// the native path does.
template <bool NewRow, class E, class S> void ApplyBgMosaicRow(E& engine, S& st) {
    u16* cache = engine.bgMosaicCache[st.currentLayerId];
    const auto& row = *st.bgMosaicWidthRow;
    for (u32 x = 0; x < 256; ++x) {
        if constexpr (NewRow) {
            if (row.blockStart[x])
                cache[x] = engine.bgOpacityLine[x] ? static_cast<u16>(engine.bgColorLine[x] & 0x7FFF)
                                                   : MOSAIC_TRANSPARENT;
        }
        const u16 c = cache[row.sourceColumn[x]];
        if (c == MOSAIC_TRANSPARENT) {
            engine.bgOpacityLine[x] = 0;
        } else {
            engine.bgColorLine[x] = c;
            engine.bgOpacityLine[x] = 1;
        }
    }
}
template <class E, class S> void ApplyBgMosaicNewRow(E& engine, S& st) {
    ApplyBgMosaicRow<true>(engine, st);
}
template <class E, class S> void ApplyBgMosaicRepeatRow(E& engine, S& st) {
    ApplyBgMosaicRow<false>(engine, st);
}

template <class E, class S> void StretchBgLineToScaled(E& engine, S& st) {
    WidenRowToScaled<2>(engine.scaledBgColorLine.data(), engine.bgColorLine, st.scaledWidth);
    WidenRowToScaled<1>(engine.scaledBgOpacityLine.data(), engine.bgOpacityLine, st.scaledWidth);
}
template <class E, class S> void ApplyBgMosaicAndStretch(E& engine, S& st) {
    if (st.bgMosaicHeightRow->blockStart[st.nativeLine])
        ApplyBgMosaicNewRow(engine, st);
    else
        ApplyBgMosaicRepeatRow(engine, st);
    StretchBgLineToScaled(engine, st);
}

// Points the colour and layer-id cursors at pixel p of the line's target block.
template <OutputPixelFormat F, class S> VL_FORCEINLINE void PlaceTargetCursors(S& st, u64 p) {
    if constexpr (F == PIXEL_FORMAT_RGBA5551)
        st.colorCursor16 = static_cast<u16*>(st.targetColorLine) + p;
    else
        st.colorCursor32 = static_cast<u32*>(st.targetColorLine) + p;
    st.layerIdCursor = st.targetLayerIdLine + p;
}

// Window rows of a layer at the line's width: the native rows at 256, else the widened rows.
template <class E, class S> VL_FORCEINLINE const u8* WindowLayerRow(E& engine, const S& st, u32 id) {
    return st.scaledWidth == 256 ? engine.windowLayerMask[id] : engine.scaledWindowLayerMask[id];
}
template <class E, class S> VL_FORCEINLINE const u8* WindowEffectRow(E& engine, const S& st, u32 id) {
    return st.scaledWidth == 256 ? engine.windowEffectMask[id] : engine.scaledWindowEffectMask[id];
}

// Pass mask of 16 pixels: source drawn (byte != 0) and, with window test, the window shows the layer.
VL_FORCEINLINE __m128i PassMask16(__m128i drawn, const u8* windowRow, bool win) {
    const __m128i zero = _mm_setzero_si128();
    __m128i pass = _mm_andnot_si128(_mm_cmpeq_epi8(drawn, zero), _mm_set1_epi8(-1));
    if (win) pass = _mm_andnot_si128(_mm_cmpeq_epi8(pixel_simd::Load(windowRow), zero), pass);
    return pass;
}

// The copy without windows of the native composite: each drawn pixel takes its colour, opaque, and
// the layer's id; groups with no pixel drawn are skipped, whole groups stored as they are.
template <class E, class S> void CopyBgNativeLine(E& engine, S& st) {
    using pixel_simd::Load, pixel_simd::Select, pixel_simd::Store;
    const __m128i id = _mm_set1_epi8(static_cast<char>(st.currentLayerId));
    const __m128i opaque = _mm_set1_epi16(static_cast<short>(0x8000));
    u16* dst = st.nativeColorLine;
    u8* ids = st.nativeLayerIdLine;
    for (u32 x = 0; x < 256; x += 16) {
        const __m128i clear = _mm_cmpeq_epi8(Load(engine.bgOpacityLine + x), _mm_setzero_si128());
        const int bits = _mm_movemask_epi8(clear);
        if (bits == 0xFFFF) continue;
        const __m128i c0 = _mm_or_si128(Load(engine.bgColorLine + x), opaque);
        const __m128i c1 = _mm_or_si128(Load(engine.bgColorLine + x + 8), opaque);
        if (bits == 0) {
            Store(ids + x, id);
            Store(dst + x, c0);
            Store(dst + x + 8, c1);
        } else {
            Store(ids + x, Select(clear, Load(ids + x), id));
            Store(dst + x, Select(_mm_unpacklo_epi8(clear, clear), Load(dst + x), c0));
            Store(dst + x + 8, Select(_mm_unpackhi_epi8(clear, clear), Load(dst + x + 8), c1));
        }
    }
}

// Composites the native-x work lines (bgColorLine, bgOpacityLine) into the native 256-pixel line, 16
// pixels at a time: the same picture as the native per-pixel step, without its per-pixel calls.
template <EffectMode Mode, bool Win, class E, class S> void CompositeBgNativeLine(E& engine, S& st) {
    if constexpr (Mode == EffectMode::Copy && !Win) {
        CopyBgNativeLine(engine, st);
        return;
    }
    const u32 id = st.currentLayerId;
    alignas(16) u8 pass[16];
    for (u32 x = 0; x < 256; x += 16) {
        const __m128i m =
            PassMask16(pixel_simd::Load(engine.bgOpacityLine + x), engine.windowLayerMask[id] + x, Win);
        const int bits = _mm_movemask_epi8(m);
        if (bits == 0) continue;
        _mm_store_si128(reinterpret_cast<__m128i*>(pass), m);
        st.colorCursor16 = st.nativeColorLine + x;
        st.layerIdCursor = st.nativeLayerIdLine + x;
        CompositePixels16<PIXEL_FORMAT_RGBA5551, Mode, COMPOSITOR_LAYER_BG, Win, false>(
            st, bits == 0xFFFF ? nullptr : pass, engine.bgColorLine + x, engine.windowEffectMask[id] + x);
    }
}

// Composites one stretched row (colour, opacity) into every scaled row of the line.
template <EffectMode Mode, bool Win, OutputPixelFormat F, class E, class S>
void CompositeBgScaledLine(E& engine, S& st, const u16* colorRow, const u8* opacityRow) {
    const u32 id = st.currentLayerId;
    const u64 w = st.scaledWidth;
    const u8* winRow = WindowLayerRow(engine, st, id);
    const u8* effRow = WindowEffectRow(engine, st, id);
    alignas(16) u8 pass[16];
    for (u64 r = 0; r < st.scaledLineCount; ++r) {
        const u64 rowStart = r * w;
        u64 x = 0;
        for (; x + 16 <= w; x += 16) {
            const __m128i m = PassMask16(pixel_simd::Load(opacityRow + x), winRow + x, Win);
            const int bits = _mm_movemask_epi8(m);
            if (bits == 0) continue;
            _mm_store_si128(reinterpret_cast<__m128i*>(pass), m);
            PlaceTargetCursors<F>(st, rowStart + x);
            CompositePixels16<F, Mode, COMPOSITOR_LAYER_BG, Win, false>(st, bits == 0xFFFF ? nullptr : pass,
                                                                        colorRow + x, effRow + x);
        }
        for (; x < w; ++x) {
            if (!opacityRow[x] || (Win && !winRow[x])) continue;
            PlaceTargetCursors<F>(st, rowStart + x);
            CompositePixel<F, Mode, COMPOSITOR_LAYER_BG, false>(st, colorRow[x], !Win || effRow[x] != 0);
        }
    }
    st.scaledX = 0;
}

// Composites a line of the scaled VRAM copy (rows of scaledWidth pixels in target order, the first
// `columns` of each): 16-bit RGBA5551 pixels drawn where bit 15 is set (5551, 6665), or RGBA8888
// pixels drawn where alpha is not 0 (8888).
template <EffectMode Mode, bool Win, OutputPixelFormat F, class E, class S>
void CompositeBgScaledVramLine(E& engine, S& st, const void* vramLine, u64 columns) {
    constexpr bool SRC32 = F == PIXEL_FORMAT_RGBA8888;
    const u32 id = st.currentLayerId;
    const u64 w = st.scaledWidth;
    const u8* winRow = WindowLayerRow(engine, st, id);
    const u8* effRow = WindowEffectRow(engine, st, id);
    const u16* src16 = static_cast<const u16*>(vramLine);
    const u32* src32 = static_cast<const u32*>(vramLine);
    alignas(16) u8 pass[16];
    for (u64 r = 0; r < st.scaledLineCount; ++r) {
        const u64 rowStart = r * w;
        u64 x = 0;
        for (; x + 16 <= columns; x += 16) {
            const u64 p = rowStart + x;
            __m128i drawn;
            if constexpr (SRC32) {
                // Alpha bytes of 16 pixels, gathered into one byte each.
                __m128i a[4];
                for (int j = 0; j < 4; ++j)
                    a[j] = _mm_srli_epi32(pixel_simd::Load(src32 + p + 4 * j), 24);
                drawn = _mm_packus_epi16(_mm_packs_epi32(a[0], a[1]), _mm_packs_epi32(a[2], a[3]));
            } else {
                drawn = _mm_packs_epi16(_mm_srai_epi16(pixel_simd::Load(src16 + p), 15),
                                        _mm_srai_epi16(pixel_simd::Load(src16 + p + 8), 15));
            }
            const __m128i m = PassMask16(drawn, winRow + x, Win);
            const int bits = _mm_movemask_epi8(m);
            if (bits == 0) continue;
            _mm_store_si128(reinterpret_cast<__m128i*>(pass), m);
            PlaceTargetCursors<F>(st, p);
            const void* src =
                SRC32 ? static_cast<const void*>(src32 + p) : static_cast<const void*>(src16 + p);
            CompositePixels16<F, Mode, COMPOSITOR_LAYER_BG, Win, SRC32>(st, bits == 0xFFFF ? nullptr : pass,
                                                                        src, effRow + x);
        }
        for (; x < columns; ++x) {
            const u64 p = rowStart + x;
            const u32 s = SRC32 ? src32[p] : src16[p];
            if ((SRC32 ? (s >> 24) : (s & 0x8000)) == 0 || (Win && !winRow[x])) continue;
            PlaceTargetCursors<F>(st, p);
            CompositePixel<F, Mode, COMPOSITOR_LAYER_BG, SRC32>(st, s, !Win || effRow[x] != 0);
        }
    }
    st.scaledX = 0;
}
