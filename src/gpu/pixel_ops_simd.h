#pragma once
// 16-pixel SSE2 forms of the compositor's pixel rules (pixel_ops.h): one templated body per output
// format, effect mode, layer kind, window test and source width. Each writes the 16 pixels and layer
// ids at the record's cursors under a pass mask and does not move the cursors.
//
// RGBA5551 results equal the table forms bit for bit. For the 32-bit formats with 16-bit sources the
// body first widens each 5-bit channel ((c << 1) | (c >> 4) to six bits, (c << 3) | (c >> 2) to eight)
// and then computes on the wide channel, while the one-pixel forms widen the 5-bit result through the
// tables (6-bit 2c + 1): the two differ by one step for some colours, as the hardware reference of the
// line buffers leaves open and as the tests pin down. CompositePixels16Ref gives the body's rule one
// pixel at a time.
#include "gpu/pixel_ops.h"

#include <emmintrin.h>

namespace pixel_simd {

VL_FORCEINLINE __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
VL_FORCEINLINE __m128i Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
VL_FORCEINLINE void Store(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// --- RGBA5551 lanes: 8 pixels, channels split into three vectors of 16-bit lanes.
struct Channels555 {
    __m128i r, g, b;
};
VL_FORCEINLINE Channels555 Split555(__m128i v) {
    const __m128i m = _mm_set1_epi16(31);
    return {_mm_and_si128(v, m), _mm_and_si128(_mm_srli_epi16(v, 5), m),
            _mm_and_si128(_mm_srli_epi16(v, 10), m)};
}
VL_FORCEINLINE __m128i Join555(const Channels555& c) {
    return _mm_or_si128(_mm_or_si128(c.r, _mm_slli_epi16(c.g, 5)), _mm_slli_epi16(c.b, 10));
}
VL_FORCEINLINE __m128i BrightUpLane(__m128i c, __m128i max, __m128i evy) {
    return _mm_add_epi16(c, _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(max, c), evy), 4));
}
VL_FORCEINLINE __m128i BrightDownLane(__m128i c, __m128i evy) {
    return _mm_sub_epi16(c, _mm_srli_epi16(_mm_mullo_epi16(c, evy), 4));
}
VL_FORCEINLINE __m128i BlendLane(__m128i a, __m128i b, __m128i eva, __m128i evb) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, eva), _mm_mullo_epi16(b, evb)), 4);
}
template <bool Up> VL_FORCEINLINE __m128i Bright555(__m128i v, __m128i evy) {
    Channels555 c = Split555(v);
    if constexpr (Up) {
        const __m128i m = _mm_set1_epi16(31);
        c = {BrightUpLane(c.r, m, evy), BrightUpLane(c.g, m, evy), BrightUpLane(c.b, m, evy)};
    } else {
        c = {BrightDownLane(c.r, evy), BrightDownLane(c.g, evy), BrightDownLane(c.b, evy)};
    }
    return Join555(c);
}
VL_FORCEINLINE __m128i Blend555(__m128i a, __m128i b, __m128i eva, __m128i evb) {
    const Channels555 x = Split555(a), y = Split555(b);
    const __m128i m = _mm_set1_epi16(31);
    return Join555({_mm_min_epi16(BlendLane(x.r, y.r, eva, evb), m),
                    _mm_min_epi16(BlendLane(x.g, y.g, eva, evb), m),
                    _mm_min_epi16(BlendLane(x.b, y.b, eva, evb), m)});
}
// Eight RGBA6665 pixels (two vectors of four) as 16-bit channel lanes.
struct Channels6665x8 {
    __m128i r, g, b, a;
};
VL_FORCEINLINE Channels6665x8 Split6665x8(__m128i p0, __m128i p1) {
    const __m128i m = _mm_set1_epi32(0x3F);
    auto ch = [&](int sh) {
        return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(p0, sh), m),
                               _mm_and_si128(_mm_srli_epi32(p1, sh), m));
    };
    return {ch(0), ch(8), ch(16), _mm_packs_epi32(_mm_srli_epi32(p0, 24), _mm_srli_epi32(p1, 24))};
}
// 3D pixels over RGBA5551: (s6 * w + 2 * t5 * (32 - w)) >> 6, w = min(alpha + 1, 32).
VL_FORCEINLINE __m128i Blend3D555(const Channels6665x8& s, __m128i t) {
    const Channels555 d = Split555(t);
    const __m128i w = _mm_min_epi16(_mm_add_epi16(s.a, _mm_set1_epi16(1)), _mm_set1_epi16(32));
    const __m128i lw = _mm_subs_epu16(_mm_set1_epi16(32), w);
    auto ch = [&](__m128i sc, __m128i dc) {
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(sc, w), _mm_mullo_epi16(_mm_add_epi16(dc, dc), lw)), 6);
    };
    return Join555({ch(s.r, d.r), ch(s.g, d.g), ch(s.b, d.b)});
}
VL_FORCEINLINE __m128i Convert6665x8To555(const Channels6665x8& s) {
    return Join555({_mm_srli_epi16(s.r, 1), _mm_srli_epi16(s.g, 1), _mm_srli_epi16(s.b, 1)});
}

// --- 32-bit lanes: 4 pixels, unpacked to two vectors of 16-bit channel lanes.
template <OutputPixelFormat F> VL_FORCEINLINE __m128i Bright32(__m128i v, __m128i evy, bool up) {
    const __m128i z = _mm_setzero_si128();
    const __m128i max = _mm_set1_epi16(static_cast<short>(PixelFormatTraits<F>::MAX));
    __m128i lo = _mm_unpacklo_epi8(v, z), hi = _mm_unpackhi_epi8(v, z);
    if (up) {
        lo = BrightUpLane(lo, max, evy);
        hi = BrightUpLane(hi, max, evy);
    } else {
        lo = BrightDownLane(lo, evy);
        hi = BrightDownLane(hi, evy);
    }
    return _mm_packus_epi16(lo, hi);
}
// Factor lanes per pixel: evaLo/evaHi cover pixels 0-1 and 2-3 of the vector.
template <OutputPixelFormat F>
VL_FORCEINLINE __m128i Blend32(__m128i s, __m128i t, __m128i evaLo, __m128i evaHi, __m128i evbLo,
                               __m128i evbHi) {
    const __m128i z = _mm_setzero_si128();
    const __m128i lo = BlendLane(_mm_unpacklo_epi8(s, z), _mm_unpacklo_epi8(t, z), evaLo, evbLo);
    const __m128i hi = BlendLane(_mm_unpackhi_epi8(s, z), _mm_unpackhi_epi8(t, z), evaHi, evbHi);
    __m128i r = _mm_packus_epi16(lo, hi);
    if constexpr (F == PIXEL_FORMAT_RGBA6665) r = _mm_min_epu8(r, _mm_set1_epi8(63));
    return r;
}
template <OutputPixelFormat F> VL_FORCEINLINE __m128i Blend3D32(__m128i s, __m128i t) {
    constexpr int K = PixelFormatTraits<F>::BLEND3D_SHIFT;
    const __m128i z = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(1 << K);
    auto half = [&](__m128i sc, __m128i tc) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sc, 0xFF), 0xFF);
        const __m128i w = _mm_min_epi16(_mm_add_epi16(a, _mm_set1_epi16(1)), full);
        const __m128i lw = _mm_subs_epu16(full, w);
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sc, w), _mm_mullo_epi16(tc, lw)), K);
    };
    return _mm_packus_epi16(half(_mm_unpacklo_epi8(s, z), _mm_unpacklo_epi8(t, z)),
                            half(_mm_unpackhi_epi8(s, z), _mm_unpackhi_epi8(t, z)));
}
// Eight RGBA5551 pixels widened to two vectors of four 32-bit pixels, alpha byte 0.
template <OutputPixelFormat F> VL_FORCEINLINE void Widen555To32(__m128i v, __m128i& p0, __m128i& p1) {
    Channels555 c = Split555(v);
    if constexpr (F == PIXEL_FORMAT_RGBA6665) {
        c = {_mm_or_si128(_mm_slli_epi16(c.r, 1), _mm_srli_epi16(c.r, 4)),
             _mm_or_si128(_mm_slli_epi16(c.g, 1), _mm_srli_epi16(c.g, 4)),
             _mm_or_si128(_mm_slli_epi16(c.b, 1), _mm_srli_epi16(c.b, 4))};
    } else {
        c = {_mm_or_si128(_mm_slli_epi16(c.r, 3), _mm_srli_epi16(c.r, 2)),
             _mm_or_si128(_mm_slli_epi16(c.g, 3), _mm_srli_epi16(c.g, 2)),
             _mm_or_si128(_mm_slli_epi16(c.b, 3), _mm_srli_epi16(c.b, 2))};
    }
    const __m128i lo = _mm_or_si128(c.r, _mm_slli_epi16(c.g, 8));
    p0 = _mm_unpacklo_epi16(lo, c.b);
    p1 = _mm_unpackhi_epi16(lo, c.b);
}
// Byte mask of 16 pixels -> the 32-bit lanes of pixels 4j..4j+3.
VL_FORCEINLINE void WidenMask32(__m128i m, __m128i out[4]) {
    const __m128i lo = _mm_unpacklo_epi8(m, m), hi = _mm_unpackhi_epi8(m, m);
    out[0] = _mm_unpacklo_epi16(lo, lo);
    out[1] = _mm_unpackhi_epi16(lo, lo);
    out[2] = _mm_unpacklo_epi16(hi, hi);
    out[3] = _mm_unpackhi_epi16(hi, hi);
}
// Byte factors of 16 pixels -> 16-bit channel lanes: out[2j], out[2j+1] for pixels 4j..4j+1, 4j+2..4j+3.
VL_FORCEINLINE void WidenFactor32(__m128i f, __m128i out[8]) {
    const __m128i z = _mm_setzero_si128();
    const __m128i f16[2] = {_mm_unpacklo_epi8(f, z), _mm_unpackhi_epi8(f, z)};
    for (int h = 0; h < 2; ++h) {
        const __m128i a = _mm_unpacklo_epi16(f16[h], f16[h]), b = _mm_unpackhi_epi16(f16[h], f16[h]);
        out[4 * h + 0] = _mm_unpacklo_epi32(a, a);
        out[4 * h + 1] = _mm_unpackhi_epi32(a, a);
        out[4 * h + 2] = _mm_unpacklo_epi32(b, b);
        out[4 * h + 3] = _mm_unpackhi_epi32(b, b);
    }
}

// Decision masks of one 16-pixel group (bytes 0x00/0xFF).
struct EffectMasks {
    __m128i blend, bright, forced;
};
template <CompositorLayerType K, bool Win, class S>
VL_FORCEINLINE EffectMasks DecideEffects16(const S& st, __m128i oldIds, const u8* windowEffect,
                                           const u8* spriteMode) {
    const u32 srcId = static_cast<u32>(st.currentLayerId);
    const __m128i zero = _mm_setzero_si128();
    __m128i stb = zero;
    for (int k = 0; k < 6; ++k)
        if (st.secondTarget[k])
            stb = _mm_or_si128(stb, _mm_cmpeq_epi8(oldIds, _mm_set1_epi8(static_cast<char>(k))));
    stb = _mm_andnot_si128(_mm_cmpeq_epi8(oldIds, _mm_set1_epi8(static_cast<char>(srcId))), stb);
    __m128i allowed = st.firstTarget[srcId] ? _mm_set1_epi8(-1) : zero;
    if constexpr (Win) allowed = _mm_andnot_si128(_mm_cmpeq_epi8(Load(windowEffect), zero), allowed);
    __m128i forced = zero;
    if constexpr (K == COMPOSITOR_LAYER_3D) forced = stb;
    if constexpr (K == COMPOSITOR_LAYER_OBJ) {
        const __m128i mode = Load(spriteMode);
        forced = _mm_and_si128(stb, _mm_or_si128(_mm_cmpeq_epi8(mode, _mm_set1_epi8(1)),
                                                 _mm_cmpeq_epi8(mode, _mm_set1_epi8(3))));
    }
    EffectMasks m{forced, zero, forced};
    if (st.colorEffect == 1 && K != COMPOSITOR_LAYER_3D)
        m.blend = _mm_or_si128(forced, _mm_and_si128(allowed, stb));
    else if (st.colorEffect == 2 || st.colorEffect == 3)
        m.bright = _mm_andnot_si128(forced, allowed);
    return m;
}

} // namespace pixel_simd

// Composites 16 pixels at the cursors. passMask: 16 bytes 0x00/0xFF, or null when every pixel passes
// (the unmasked form). src: 16 RGBA5551 colours, or 16 32-bit 3D pixels (Src32). windowEffect: 16
// bytes, non-zero where the windows allow effects (Win only). spriteAlpha/spriteMode: 16 bytes each
// (sprite layers only).
template <OutputPixelFormat F, EffectMode Mode, CompositorLayerType K, bool Win, bool Src32, class S>
VL_FORCEINLINE void CompositePixels16(S& st, const u8* passMask, const void* src,
                                      const u8* windowEffect = nullptr, const u8* spriteAlpha = nullptr,
                                      const u8* spriteMode = nullptr) {
    using namespace pixel_simd;
    const __m128i zero = _mm_setzero_si128();
    const __m128i pass = passMask ? Load(passMask) : _mm_set1_epi8(-1);
    const __m128i srcId = _mm_set1_epi8(static_cast<char>(st.currentLayerId));
    const __m128i evy = _mm_set1_epi16(st.brightnessEvy);
    const __m128i oldIds = Load(st.layerIdCursor);

    EffectMasks em{zero, zero, zero};
    bool anyBlend = false, anyBright = Mode == EffectMode::BrightUp || Mode == EffectMode::BrightDown;
    const bool brightUp =
        Mode == EffectMode::BrightUp || (Mode == EffectMode::UnknownEffect && st.colorEffect == 2);
    if constexpr (Mode == EffectMode::UnknownEffect) {
        em = DecideEffects16<K, Win>(st, oldIds, windowEffect, spriteMode);
        em.blend = _mm_and_si128(em.blend, pass);
        em.bright = _mm_and_si128(em.bright, pass);
        anyBlend = _mm_movemask_epi8(em.blend) != 0;
        anyBright = _mm_movemask_epi8(em.bright) != 0;
    } else {
        em.bright = _mm_set1_epi8(-1);
    }
    // Per-pixel blend factors: the line's, or a sprite pixel's own alpha where it forces the blend.
    __m128i evaB = _mm_set1_epi8(static_cast<char>(st.blendEva)),
            evbB = _mm_set1_epi8(static_cast<char>(st.blendEvb));
    if constexpr (K == COMPOSITOR_LAYER_OBJ && Mode == EffectMode::UnknownEffect) {
        if (anyBlend) {
            const __m128i alpha = Load(spriteAlpha);
            const __m128i own = _mm_andnot_si128(_mm_cmpeq_epi8(alpha, _mm_set1_epi8(-1)), em.forced);
            evaB = Select(own, alpha, evaB);
            evbB = Select(own, _mm_sub_epi8(_mm_set1_epi8(16), alpha), evbB);
        }
    }

    Store(st.layerIdCursor, Select(pass, srcId, oldIds));

    if constexpr (F == PIXEL_FORMAT_RGBA5551) {
        u16* dst = st.colorCursor16;
        const __m128i opaque = _mm_set1_epi16(static_cast<short>(0x8000));
        for (int h = 0; h < 2; ++h) {
            const __m128i old = Load(dst + 8 * h);
            __m128i s;
            Channels6665x8 s6{};
            if constexpr (Src32) {
                const u32* p = static_cast<const u32*>(src) + 8 * h;
                s6 = Split6665x8(Load(p), Load(p + 4));
                s = Convert6665x8To555(s6);
            } else {
                s = _mm_and_si128(Load(static_cast<const u16*>(src) + 8 * h), _mm_set1_epi16(0x7FFF));
            }
            const __m128i m16 = h == 0 ? _mm_unpacklo_epi8(pass, pass) : _mm_unpackhi_epi8(pass, pass);
            __m128i out = s;
            if (anyBright) {
                const __m128i b = brightUp ? Bright555<true>(s, evy) : Bright555<false>(s, evy);
                const __m128i bm = h == 0 ? _mm_unpacklo_epi8(em.bright, em.bright)
                                          : _mm_unpackhi_epi8(em.bright, em.bright);
                out = Select(bm, b, out);
            }
            if (anyBlend) {
                __m128i b;
                if constexpr (Src32 && K == COMPOSITOR_LAYER_3D) {
                    b = Blend3D555(s6, old);
                } else {
                    const __m128i ea = h == 0 ? _mm_unpacklo_epi8(evaB, zero) : _mm_unpackhi_epi8(evaB, zero);
                    const __m128i eb = h == 0 ? _mm_unpacklo_epi8(evbB, zero) : _mm_unpackhi_epi8(evbB, zero);
                    b = Blend555(s, old, ea, eb);
                }
                const __m128i bm =
                    h == 0 ? _mm_unpacklo_epi8(em.blend, em.blend) : _mm_unpackhi_epi8(em.blend, em.blend);
                out = Select(bm, b, out);
            }
            out = _mm_or_si128(out, opaque);
            Store(dst + 8 * h, passMask ? Select(m16, out, old) : out);
        }
    } else {
        u32* dst = st.colorCursor32;
        __m128i s[4];
        if constexpr (Src32) {
            for (int j = 0; j < 4; ++j)
                s[j] = Load(static_cast<const u32*>(src) + 4 * j);
        } else {
            const u16* p = static_cast<const u16*>(src);
            Widen555To32<F>(Load(p), s[0], s[1]);
            Widen555To32<F>(Load(p + 8), s[2], s[3]);
        }
        __m128i pm[4], brm[4], blm[4], ea[8], eb[8];
        WidenMask32(pass, pm);
        WidenMask32(em.bright, brm);
        WidenMask32(em.blend, blm);
        if (anyBlend) {
            WidenFactor32(evaB, ea);
            WidenFactor32(evbB, eb);
        }
        const __m128i rgb = _mm_set1_epi32(static_cast<int>(COLOR32_RGB_MASK));
        const __m128i alpha = _mm_set1_epi32(static_cast<int>(PixelFormatTraits<F>::OPAQUE));
        for (int j = 0; j < 4; ++j) {
            const __m128i old = Load(dst + 4 * j);
            __m128i out = s[j];
            if (anyBright) out = Select(brm[j], Bright32<F>(s[j], evy, brightUp), out);
            if (anyBlend) {
                __m128i b;
                if constexpr (Src32 && K == COMPOSITOR_LAYER_3D)
                    b = Blend3D32<F>(s[j], old);
                else
                    b = Blend32<F>(s[j], old, ea[2 * j], ea[2 * j + 1], eb[2 * j], eb[2 * j + 1]);
                out = Select(blm[j], b, out);
            }
            out = _mm_or_si128(_mm_and_si128(out, rgb), alpha);
            Store(dst + 4 * j, passMask ? Select(pm[j], out, old) : out);
        }
    }
}
