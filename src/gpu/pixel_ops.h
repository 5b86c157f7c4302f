#pragma once
// The per-pixel rules of the 2D compositor: colour arithmetic (brightness up and down, alpha blend,
// 3D blend by the 3D pixel's alpha) in the three output formats, the per-pixel effect decision of the
// UnknownEffect passes, and the one-pixel write through a line record's cursors. The one-pixel forms
// look RGBA5551 results up in the colour-effect tables; the 16-pixel forms (pixel_ops_simd.h) compute.
//
// The line record type S is the engine's LineCompositeState; the forms read its settings
// (colorEffect, blendEva, blendEvb, brightnessEvy, blendTable, the brightness table rows, firstTarget,
// secondTarget, currentLayerId) and write through colorCursor16 / colorCursor32 and layerIdCursor.
#include "gpu/color_effect_tables.h"
#include "gpu/gpu.h"
#include "types.h"

// Which decision rule a layer's pixels follow in an UnknownEffect pass.
enum CompositorLayerType : int { COMPOSITOR_LAYER_BG = 0, COMPOSITOR_LAYER_OBJ = 1, COMPOSITOR_LAYER_3D = 2 };

// Effect chosen for one pixel.
enum PixelEffect : u8 {
    PIXEL_EFFECT_NONE = 0,
    PIXEL_EFFECT_BLEND = 1,
    PIXEL_EFFECT_UP = 2,
    PIXEL_EFFECT_DOWN = 3
};

constexpr u8 SPRITE_ALPHA_NONE = 0xFF;

template <OutputPixelFormat F> struct PixelFormatTraits;
template <> struct PixelFormatTraits<PIXEL_FORMAT_RGBA5551> {
    using Pixel = u16;
    static constexpr u32 MAX = 31;
    static constexpr u32 OPAQUE = 0x8000;
};
template <> struct PixelFormatTraits<PIXEL_FORMAT_RGBA6665> {
    using Pixel = u32;
    static constexpr u32 MAX = 63;
    static constexpr u32 OPAQUE = 0x1F000000u;
    static constexpr u32 BLEND3D_SHIFT = 5; // weights of the 3D blend sum to 32
};
template <> struct PixelFormatTraits<PIXEL_FORMAT_RGBA8888> {
    using Pixel = u32;
    static constexpr u32 MAX = 255;
    static constexpr u32 OPAQUE = 0xFF000000u;
    static constexpr u32 BLEND3D_SHIFT = 8; // weights sum to 256
};

constexpr u32 COLOR32_RGB_MASK = 0x00FFFFFFu;

// ---------------------------------------------------------------------------------------------
// One-colour arithmetic. Results carry no opaque bit or alpha; the writer adds it.

template <u32 M> constexpr u32 BrightUpChannel(u32 c, u32 evy) {
    return c + (((M - c) * evy) >> 4);
}
constexpr u32 BrightDownChannel(u32 c, u32 evy) {
    return c - ((c * evy) >> 4);
}
template <u32 M> constexpr u32 BlendChannel(u32 a, u32 b, u32 eva, u32 evb) {
    const u32 v = (a * eva + b * evb) >> 4;
    return v > M ? M : v;
}

// 32-bit colours (bytes red, green, blue, alpha); M 63 or 255.
template <OutputPixelFormat F> constexpr u32 BrightUpColor(u32 c, u32 evy) {
    constexpr u32 M = PixelFormatTraits<F>::MAX;
    return BrightUpChannel<M>(c & 0xFF, evy) | (BrightUpChannel<M>((c >> 8) & 0xFF, evy) << 8) |
           (BrightUpChannel<M>((c >> 16) & 0xFF, evy) << 16);
}
template <OutputPixelFormat F> constexpr u32 BrightDownColor(u32 c, u32 evy) {
    (void)F;
    return BrightDownChannel(c & 0xFF, evy) | (BrightDownChannel((c >> 8) & 0xFF, evy) << 8) |
           (BrightDownChannel((c >> 16) & 0xFF, evy) << 16);
}
template <OutputPixelFormat F> constexpr u32 BlendColorEvaEvb(u32 x, u32 y, u32 eva, u32 evb) {
    constexpr u32 M = PixelFormatTraits<F>::MAX;
    u32 r = 0;
    for (u32 s = 0; s < 24; s += 8)
        r |= BlendChannel<M>((x >> s) & 0xFF, (y >> s) & 0xFF, eva, evb) << s;
    return r;
}
// 3D pixel s (its alpha a in byte 3) over t: (s*(a+1) + t*(S-(a+1))) >> k per channel.
template <OutputPixelFormat F> constexpr u32 BlendColor3D(u32 s, u32 t) {
    constexpr u32 K = PixelFormatTraits<F>::BLEND3D_SHIFT;
    constexpr u32 S = 1u << K;
    u32 w = (s >> 24) + 1;
    if (w > S) w = S;
    u32 r = 0;
    for (u32 sh = 0; sh < 24; sh += 8)
        r |= ((((s >> sh) & 0xFF) * w + ((t >> sh) & 0xFF) * (S - w)) >> K) << sh;
    return r;
}

// RGBA5551 forms.
inline u16 BlendColor5551(u32 a, u32 b, const u8* blendBlock) {
    return static_cast<u16>(blendBlock[(a & 31) * 32 + (b & 31)] |
                            (blendBlock[((a >> 5) & 31) * 32 + ((b >> 5) & 31)] << 5) |
                            (blendBlock[((a >> 10) & 31) * 32 + ((b >> 10) & 31)] << 10));
}
// 3D pixel in RGBA6665 over an RGBA5551 colour: the lower channel doubled to six bits, >> 6.
inline u16 BlendColor3D_5551(u32 s6665, u32 t5551) {
    u32 w = (s6665 >> 24) + 1;
    if (w > 32) w = 32;
    const u32 lw = 32 - w;
    const u32 r = (((s6665)&0x3F) * w + 2 * (t5551 & 31) * lw) >> 6;
    const u32 g = (((s6665 >> 8) & 0x3F) * w + 2 * ((t5551 >> 5) & 31) * lw) >> 6;
    const u32 b = (((s6665 >> 16) & 0x3F) * w + 2 * ((t5551 >> 10) & 31) * lw) >> 6;
    return static_cast<u16>(r | (g << 5) | (b << 10));
}
// RGBA6665 -> RGBA5551: each channel >> 1, bit 15 when the alpha byte is not 0.
constexpr u16 ConvertColor6665To5551(u32 c) {
    return static_cast<u16>(((c >> 1) & 0x1F) | ((c >> 4) & 0x3E0) | ((c >> 7) & 0x7C00) |
                            ((c >> 24) != 0 ? 0x8000 : 0));
}

// ---------------------------------------------------------------------------------------------
// Per-pixel decision of UnknownEffect.

struct PixelEffectChoice {
    PixelEffect effect;
    u8 eva, evb; // blend factors (sprites with their own alpha differ from the line's)
};

// d: layer id already on the line; windowEffect: the window lets effects through here (set in passes
// without window test); spriteAlpha/spriteMode: the sprite pixel's weight (0xFF none) and OBJ mode.
template <CompositorLayerType K, class S>
VL_FORCEINLINE PixelEffectChoice SelectPixelEffect(const S& st, u32 d, bool windowEffect,
                                                   u8 spriteAlpha = 0xFF, u8 spriteMode = 0) {
    const u32 s = static_cast<u32>(st.currentLayerId);
    const bool blendPossible = d != s && d < 6 && st.secondTarget[d] != 0;
    const bool effectAllowed = windowEffect && st.firstTarget[s] != 0;
    PixelEffectChoice c{PIXEL_EFFECT_NONE, st.blendEva, st.blendEvb};
    if constexpr (K == COMPOSITOR_LAYER_3D) {
        if (blendPossible) {
            c.effect = PIXEL_EFFECT_BLEND;
            return c;
        }
    } else if constexpr (K == COMPOSITOR_LAYER_OBJ) {
        if (blendPossible && (spriteMode == 1 || spriteMode == 3)) {
            c.effect = PIXEL_EFFECT_BLEND;
            if (spriteAlpha != SPRITE_ALPHA_NONE) {
                c.eva = spriteAlpha;
                c.evb = static_cast<u8>(16 - spriteAlpha);
            }
            return c;
        }
    }
    if (!effectAllowed) return c;
    switch (st.colorEffect) {
    case 1:
        if (K != COMPOSITOR_LAYER_3D && blendPossible) c.effect = PIXEL_EFFECT_BLEND;
        break;
    case 2:
        c.effect = PIXEL_EFFECT_UP;
        break;
    case 3:
        c.effect = PIXEL_EFFECT_DOWN;
        break;
    default:
        break;
    }
    return c;
}

// ---------------------------------------------------------------------------------------------
// One-pixel write at the record's cursors: reads the destination id, writes currentLayerId, then the
// colour of the pass's mode (UnknownEffect: by the decision) with the format's opaque bit or alpha.
// Src32 sources are 3D pixels: RGBA6665 for the 5551 and 6665 formats, RGBA8888 for 8888.

template <OutputPixelFormat F, EffectMode Mode, CompositorLayerType K, bool Src32, class S>
VL_FORCEINLINE void CompositePixel(S& st, u32 src, bool windowEffect = true, u8 spriteAlpha = 0xFF,
                                   u8 spriteMode = 0) {
    using T = PixelFormatTraits<F>;
    const u32 d = *st.layerIdCursor;
    PixelEffect effect = Mode == EffectMode::BrightUp     ? PIXEL_EFFECT_UP
                         : Mode == EffectMode::BrightDown ? PIXEL_EFFECT_DOWN
                                                          : PIXEL_EFFECT_NONE;
    u8 eva = st.blendEva, evb = st.blendEvb;
    if constexpr (Mode == EffectMode::UnknownEffect) {
        const PixelEffectChoice c = SelectPixelEffect<K>(st, d, windowEffect, spriteAlpha, spriteMode);
        effect = c.effect;
        eva = c.eva;
        evb = c.evb;
    }
    *st.layerIdCursor = static_cast<u8>(st.currentLayerId);

    if constexpr (F == PIXEL_FORMAT_RGBA5551) {
        const u32 c = Src32 ? (ConvertColor6665To5551(src) & 0x7FFF) : (src & 0x7FFF);
        u32 out = c;
        switch (effect) {
        case PIXEL_EFFECT_UP:
            out = st.brightUpTable16[c];
            break;
        case PIXEL_EFFECT_DOWN:
            out = st.brightDownTable16[c];
            break;
        case PIXEL_EFFECT_BLEND:
            out = (Src32 && K == COMPOSITOR_LAYER_3D)
                      ? BlendColor3D_5551(src, *st.colorCursor16)
                      : BlendColor5551(c, *st.colorCursor16, BlendTableBlock(eva, evb));
            break;
        default:
            break;
        }
        *st.colorCursor16 = static_cast<u16>(out | T::OPAQUE);
    } else {
        constexpr bool IS6665 = F == PIXEL_FORMAT_RGBA6665;
        u32 out;
        if constexpr (Src32) {
            switch (effect) {
            case PIXEL_EFFECT_UP:
                out = BrightUpColor<F>(src, st.brightnessEvy);
                break;
            case PIXEL_EFFECT_DOWN:
                out = BrightDownColor<F>(src, st.brightnessEvy);
                break;
            case PIXEL_EFFECT_BLEND:
                out = K == COMPOSITOR_LAYER_3D ? BlendColor3D<F>(src, *st.colorCursor32)
                                               : BlendColorEvaEvb<F>(src, *st.colorCursor32, eva, evb);
                break;
            default:
                out = src;
                break;
            }
        } else {
            const u32 c = src & 0x7FFF;
            switch (effect) {
            case PIXEL_EFFECT_UP:
                out = IS6665 ? st.brightUpTable6665[c] : st.brightUpTable8888[c];
                break;
            case PIXEL_EFFECT_DOWN:
                out = IS6665 ? st.brightDownTable6665[c] : st.brightDownTable8888[c];
                break;
            case PIXEL_EFFECT_BLEND:
                out = BlendColorEvaEvb<F>(IS6665 ? ColorTable5551To6665[c] : ColorTable5551To8888[c],
                                          *st.colorCursor32, eva, evb);
                break;
            default:
                out = IS6665 ? ColorTable5551To6665[c] : ColorTable5551To8888[c];
                break;
            }
        }
        *st.colorCursor32 = (out & COLOR32_RGB_MASK) | T::OPAQUE;
    }
}
