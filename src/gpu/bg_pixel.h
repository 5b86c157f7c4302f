#pragma once
// The output step of one background pixel. Native target: mosaic through the layer's colour cache,
// transparency, window test, then the pass's colour rule into the 256-pixel RGBA5551 line. Scaled
// target: the colour number and colour go to the engine's native-x work lines (bgOpacityLine,
// bgColorLine) for the later mosaic, stretch and scaled composite.
//
// E is the Engine2D (bgMosaicCache, windowLayerMask, windowEffectMask, bgColorLine, bgOpacityLine),
// S its LineCompositeState (nativeLine, currentLayerId, bgMosaicWidthRow/HeightRow, the native lines
// and the cursors).
#include "gpu/line_expand.h"
#include "gpu/pixel_ops.h"

#include <cstring>

// An extended palette slot with no VRAM mapped reads as zeros, as unmapped VRAM does (16 palettes).
inline constexpr u16 UNMAPPED_EXT_PALETTE[16 * 256] = {};

constexpr u16 MOSAIC_TRANSPARENT = 0xFFFF;

template <EffectMode Mode, bool Mosaic, bool Win, class E, class S>
VL_FORCEINLINE void BgPixelNative(E& engine, S& st, u32 x, bool opaque, u16 color) {
    const u32 id = st.currentLayerId;
    if constexpr (Mosaic) {
        u16 v;
        if (st.bgMosaicHeightRow->blockStart[st.nativeLine] && st.bgMosaicWidthRow->blockStart[x]) {
            v = opaque ? static_cast<u16>(color & 0x7FFF) : MOSAIC_TRANSPARENT;
            engine.bgMosaicCache[id][x] = v;
        } else {
            v = engine.bgMosaicCache[id][st.bgMosaicWidthRow->sourceColumn[x]];
        }
        if (v == MOSAIC_TRANSPARENT) return;
        color = v;
    } else {
        if (!opaque) return;
    }
    if constexpr (Win) {
        if (!engine.windowLayerMask[id][x]) return;
    }
    st.nativeX = x;
    st.scaledX = ScaledPixelIndexTable[x];
    st.colorCursor16 = st.nativeColorLine + x;
    st.layerIdCursor = st.nativeLayerIdLine + x;
    if constexpr (Mode == EffectMode::UnknownEffect) {
        const bool effect = !Win || engine.windowEffectMask[id][x] != 0;
        CompositePixel<PIXEL_FORMAT_RGBA5551, Mode, COMPOSITOR_LAYER_BG, false>(st, color, effect);
    } else {
        CompositePixel<PIXEL_FORMAT_RGBA5551, Mode, COMPOSITOR_LAYER_BG, false>(st, color);
    }
}

// Emits pixel x of a background line by target. index: colour number (0 transparent; for a direct
// colour bit 15); color: the palette entry or direct colour as stored.
template <EffectMode Mode, bool Mosaic, bool Scaled, bool Win, class E, class S>
VL_FORCEINLINE void EmitBgPixel(E& engine, S& st, u32 x, u32 index, u16 color) {
    if constexpr (Scaled) {
        engine.bgOpacityLine[x] = static_cast<u8>(index);
        engine.bgColorLine[x] = color;
    } else {
        BgPixelNative<Mode, Mosaic, Win>(engine, st, x, index != 0, color);
    }
}

// A whole tile row into the work lines at i: colour numbers (byte k for texel k, reversed when
// flipped) as one 8-byte store, then each colour looked up by the number read back, a load, a look-up
// and a store per texel. (The 16-bit stores alias none of the loop's other reads.)
template <class E> VL_FORCEINLINE void PutTileRow(E& engine, u32 i, u64 indices, bool flip, const u16* pal) {
    if (flip) indices = __builtin_bswap64(indices);
    std::memcpy(engine.bgOpacityLine + i, &indices, 8);
    const u8* numbers = engine.bgOpacityLine + i;
    u16* colors = engine.bgColorLine + i;
#pragma GCC unroll 8
    for (u32 k = 0; k < 8; ++k)
        colors[k] = pal[numbers[k]];
}
