#pragma once
// Rotated and scaled background pixel loops: 256 pixels from the line's reference point (X, Y),
// stepping (PA, PC) per pixel, coordinates wrapping at the layer size or clipped, then the texel
// fetch of the background kind. A fast path serves PA = 1.0, PC = 0 (untransformed rows). The loop
// never changes X or Y; the line wrapper advances them.
#include "gpu/bg_pixel.h"
#include "gpu/vram_fetch.h"

enum class AffineFetch { AffineTiled, ExtTiledExtPal, ExtTiled, Bitmap256, BitmapDirect };

// Integer part of a 20.8 reference value held in 28 bits (bits 28-31 ignored).
VL_FORCEINLINE s32 AffineIntegerCoord(s32 v) {
    return static_cast<s32>(static_cast<u32>(v) << 4) >> 12;
}

// One texel at (tx, ty) of a layer W pixels wide: its colour number (bit 15 for a direct colour) and
// colour. tx >> 3 and ty >> 3 are arithmetic; W >> 3 is the map cells per row.
template <AffineFetch K>
VL_FORCEINLINE void FetchAffineTexel(s32 tx, s32 ty, u32 w, u32 mapBase, u32 tileBase, const u16* palette,
                                     u32& index, u16& color) {
    if constexpr (K == AffineFetch::AffineTiled) {
        const u32 tile =
            VramRead8(mapBase + static_cast<u32>((ty >> 3) * static_cast<s32>(w >> 3) + (tx >> 3)));
        index = VramRead8(tileBase + tile * 64 + static_cast<u32>((ty & 7) * 8 + (tx & 7)));
        color = palette[index];
    } else if constexpr (K == AffineFetch::ExtTiledExtPal || K == AffineFetch::ExtTiled) {
        const u16 entry =
            VramRead16(mapBase + 2 * static_cast<u32>((ty >> 3) * static_cast<s32>(w >> 3) + (tx >> 3)));
        const u32 col = (entry & 0x400) ? 7 - (tx & 7) : (tx & 7);
        const u32 row = (entry & 0x800) ? 7 - (ty & 7) : (ty & 7);
        index = VramRead8(tileBase + (entry & 0x3FFu) * 64 + row * 8 + col);
        color = K == AffineFetch::ExtTiledExtPal ? palette[(entry >> 12) * 256 + index] : palette[index];
    } else if constexpr (K == AffineFetch::Bitmap256) {
        index = VramRead8(mapBase + static_cast<u32>(ty) * w + static_cast<u32>(tx));
        color = palette[index];
    } else {
        color = VramRead16(mapBase + 2 * (static_cast<u32>(ty) * w + static_cast<u32>(tx)));
        index = color >> 15;
    }
}

// P is the AffineBgParams register block (PA, PB, PC, PD, X, Y).
template <AffineFetch K, bool Wrap, EffectMode Mode, bool Mosaic, bool Scaled, bool Win, class E, class S,
          class P>
void RenderAffineBgPixels(E& engine, S& st, const P& params, u32 mapBase, u32 tileBase, const u16* palette) {
    const auto& layer = *st.currentBgLayer;
    const u32 w = layer.width, h = layer.height;
    const s32 pa = params.PA, pc = params.PC;
    s32 x = params.X, y = params.Y;
    const s32 tx0 = AffineIntegerCoord(x), ty0 = AffineIntegerCoord(y);
    u32 index;
    u16 color;

    bool fast = pa == 0x100 && pc == 0;
    if constexpr (!Wrap)
        fast = fast && tx0 >= 0 && tx0 + 256 <= static_cast<s32>(w) && ty0 >= 0 && ty0 < static_cast<s32>(h);
    if (fast) {
        const s32 ty = Wrap ? static_cast<s32>(static_cast<u32>(ty0) & (h - 1)) : ty0;
        s32 tx = Wrap ? static_cast<s32>(static_cast<u32>(tx0) & (w - 1)) : tx0;
        for (u32 i = 0; i < 256; ++i) {
            FetchAffineTexel<K>(tx, ty, w, mapBase, tileBase, palette, index, color);
            EmitBgPixel<Mode, Mosaic, Scaled, Win>(engine, st, i, index, color);
            ++tx;
            if constexpr (Wrap) tx = static_cast<s32>(static_cast<u32>(tx) & (w - 1));
        }
        return;
    }
    for (u32 i = 0; i < 256; ++i, x = static_cast<s32>(static_cast<u32>(x) + static_cast<u32>(pa)),
             y = static_cast<s32>(static_cast<u32>(y) + static_cast<u32>(pc))) {
        s32 tx = AffineIntegerCoord(x), ty = AffineIntegerCoord(y);
        if constexpr (Wrap) {
            tx = static_cast<s32>(static_cast<u32>(tx) & (w - 1));
            ty = static_cast<s32>(static_cast<u32>(ty) & (h - 1));
        } else {
            if (tx < 0 || tx >= static_cast<s32>(w) || ty < 0 || ty >= static_cast<s32>(h)) continue;
        }
        FetchAffineTexel<K>(tx, ty, w, mapBase, tileBase, palette, index, color);
        EmitBgPixel<Mode, Mosaic, Scaled, Win>(engine, st, i, index, color);
    }
}
