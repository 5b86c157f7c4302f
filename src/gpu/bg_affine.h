#pragma once
// Rotated and scaled background pixel loops: 256 pixels from the line's reference point (X, Y),
// stepping (PA, PC) per pixel, coordinates wrapping at the layer size or clipped, then the texel
// fetch of the background kind. A clipped line runs over the one span where it meets the layer, with
// no test per pixel. Untransformed rows (PA = 1.0, PC = 0) go into the work lines a VRAM page at a
// time (bitmaps) or a tile at a time (tiled kinds). The loop never changes X or Y; the line wrapper
// advances them. Into the work lines every one of the 256 colour numbers is written (0 where clipped).
#include "gpu/bg_pixel.h"
#include "gpu/pixel_ops_simd.h"
#include "gpu/vram_fetch.h"

#include <algorithm>
#include <cstring>

enum class AffineFetch { AffineTiled, ExtTiledExtPal, ExtTiled, Bitmap256, BitmapDirect };

// Integer part of a 20.8 reference value held in 28 bits (bits 28-31 ignored).
VL_FORCEINLINE s32 AffineIntegerCoord(s32 v) {
    return static_cast<s32>(static_cast<u32>(v) << 4) >> 12;
}

// The pixels [lo, hi) of a line that a clipped layer shows: hi <= lo when none.
struct AffineSpan {
    s32 lo, hi;
};

// Floor of a / d for d > 0.
constexpr s64 FloorDiv(s64 a, s64 d) {
    return a >= 0 ? a / d : -((-a + d - 1) / d);
}

// Pixels i in [0, 256) whose 20.8 coordinate v + i * step lies in [0, limit), v the 28-bit value
// sign-extended. A line moves at most 255 x 2^15 < 2^23, so its 28-bit value, wrapping at +-2^27,
// never wraps while in or near a layer (below 2^18): the span of the straight line is the span.
VL_FORCEINLINE constexpr AffineSpan InsideSpan(s64 v, s64 step, s64 limit) {
    s64 lo = 0, hi = 256;
    if (step == 0) {
        if (v < 0 || v >= limit) hi = 0;
    } else if (step > 0) {
        lo = std::max(lo, -FloorDiv(v, step));         // v + i * step >= 0
        hi = std::min(hi, -FloorDiv(v - limit, step)); // v + i * step < limit
    } else {
        lo = std::max(lo, FloorDiv(v - limit, -step) + 1); // v + i * step < limit
        hi = std::min(hi, FloorDiv(v, -step) + 1);         // v + i * step >= 0
    }
    lo = std::min<s64>(lo, 256);
    return {static_cast<s32>(lo), static_cast<s32>(std::max(lo, hi))};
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

// n texels of an untransformed bitmap row from src (one VRAM page) into the work lines at i. A
// 256-colour texel is its colour number; a direct colour's number is its bit 15.
template <AffineFetch K, class E>
VL_FORCEINLINE void PutBitmapRun(E& engine, u32 i, const u8* src, u32 n, const u16* palette) {
    u8* numbers = engine.bgOpacityLine + i;
    u16* colors = engine.bgColorLine + i;
    if constexpr (K == AffineFetch::Bitmap256) {
        std::memcpy(numbers, src, n);
        for (u32 k = 0; k < n; ++k)
            colors[k] = palette[src[k]];
    } else {
        u32 k = 0;
        for (; k + 16 <= n; k += 16) {
            const __m128i a = pixel_simd::Load(src + 2 * k), b = pixel_simd::Load(src + 2 * k + 16);
            pixel_simd::Store(colors + k, a);
            pixel_simd::Store(colors + k + 8, b);
            pixel_simd::Store(numbers + k, _mm_packus_epi16(_mm_srli_epi16(a, 15), _mm_srli_epi16(b, 15)));
        }
        for (; k < n; ++k) {
            const u16 c = ReadLE16(src, 2 * k);
            colors[k] = c;
            numbers[k] = static_cast<u8>(c >> 15);
        }
    }
}

// Pixels [first, end) of the untransformed row ty of a bitmap, from column tx, in runs that end at the
// row's end (wrapping) or at a VRAM page: put(i, src, n) for each run of n texels at src. With wrap
// and width 0 the column is never masked.
template <AffineFetch K, bool Wrap, class Put>
VL_FORCEINLINE void ForEachBitmapRun(u32 first, u32 end, s32 tx, s32 ty, u32 w, u32 mapBase, Put&& put) {
    constexpr u32 BYTES = K == AffineFetch::BitmapDirect ? 2 : 1;
    for (u32 i = first; i < end;) {
        u32 n = end - i;
        if constexpr (Wrap) {
            if (w != 0) n = std::min(n, w - static_cast<u32>(tx));
        }
        const u32 addr = (mapBase + BYTES * (static_cast<u32>(ty) * w + static_cast<u32>(tx))) & ~(BYTES - 1);
        n = std::min(n, (VRAM_PAGE_SIZE - (addr & (VRAM_PAGE_SIZE - 1))) / BYTES);
        put(i, VramPointer(addr), n);
        i += n;
        tx = static_cast<s32>(static_cast<u32>(tx) + n);
        if constexpr (Wrap) tx = static_cast<s32>(static_cast<u32>(tx) & (w - 1));
    }
}

template <AffineFetch K, bool Wrap, class E>
void PutBitmapRow(E& engine, u32 first, u32 end, s32 tx, s32 ty, u32 w, u32 mapBase, const u16* palette) {
    ForEachBitmapRun<K, Wrap>(first, end, tx, ty, w, mapBase, [&](u32 i, const u8* src, u32 n) {
        PutBitmapRun<K>(engine, i, src, n, palette);
    });
}

// The pixels [lo, hi) an untransformed row shows, from texel (tx, ty): the whole line wrapping, or
// where a clipped row lies on the layer. tx0, ty0: the integer parts of the reference point.
struct StraightRow {
    s32 lo, hi, tx, ty;
};
template <bool Wrap> VL_FORCEINLINE StraightRow StraightRowSpan(s32 tx0, s32 ty0, u32 w, u32 h) {
    if constexpr (Wrap) {
        return {0, 256, static_cast<s32>(static_cast<u32>(tx0) & (w - 1)),
                static_cast<s32>(static_cast<u32>(ty0) & (h - 1))};
    } else {
        const s32 lo = std::clamp(-tx0, 0, 256);
        const s32 hi =
            ty0 >= 0 && ty0 < static_cast<s32>(h) ? std::clamp(static_cast<s32>(w) - tx0, lo, 256) : lo;
        return {lo, hi, tx0 + lo, ty0};
    }
}

// Sixteen direct colours a, b into the native line at dst / ids; p holds their bit 15 in each byte's
// bit 7 (packed with signed saturation). Drawn colours are already opaque. Over the backdrop (the
// line not filled yet) the others take the backdrop's colour and id, else they leave the line.
template <bool Over>
VL_FORCEINLINE void PutDirect16(__m128i a, __m128i b, __m128i p, u16* dst, u8* ids, __m128i id,
                                __m128i backdrop, __m128i backdropId) {
    using pixel_simd::Load, pixel_simd::Select, pixel_simd::Store;
    const int bits = _mm_movemask_epi8(p);
    if (bits == 0xFFFF) {
        Store(dst, a);
        Store(dst + 8, b);
        Store(ids, id);
        return;
    }
    if (!Over && bits == 0) return;
    const __m128i drawn = _mm_cmplt_epi8(p, _mm_setzero_si128());
    const __m128i lo = _mm_unpacklo_epi8(drawn, drawn), hi = _mm_unpackhi_epi8(drawn, drawn);
    Store(dst, Select(lo, a, Over ? backdrop : Load(dst)));
    Store(dst + 8, Select(hi, b, Over ? backdrop : Load(dst + 8)));
    Store(ids, Select(drawn, id, Over ? backdropId : Load(ids)));
}

// n direct colours from src into the native line at dst / ids, for a layer drawn without colour
// effect, windows or mosaic: a colour with bit 15 is drawn as it is (already opaque) with the layer's
// id, one without is transparent (over the backdrop: the backdrop's colour and id). 32 colours a
// step, stored whole where all are drawn (most of an opaque picture).
template <bool Over>
VL_FORCEINLINE void CopyDirectRunToNative(const u8* src, u32 n, u16* dst, u8* ids, u8 layerId, u16 backdrop) {
    using pixel_simd::Load, pixel_simd::Store;
    const __m128i id = _mm_set1_epi8(static_cast<char>(layerId));
    const __m128i bd = _mm_set1_epi16(static_cast<short>(backdrop));
    const __m128i bdId = _mm_set1_epi8(static_cast<char>(LAYER_ID_BACKDROP));
    const u8* const end32 = src + 2 * (n & ~31u);
    for (; src != end32; src += 64, dst += 32, ids += 32) {
        const __m128i a0 = Load(src), a1 = Load(src + 16), a2 = Load(src + 32), a3 = Load(src + 48);
        const __m128i p0 = _mm_packs_epi16(a0, a1), p1 = _mm_packs_epi16(a2, a3);
        if (_mm_movemask_epi8(_mm_and_si128(p0, p1)) == 0xFFFF) {
            Store(dst, a0);
            Store(dst + 8, a1);
            Store(dst + 16, a2);
            Store(dst + 24, a3);
            Store(ids, id);
            Store(ids + 16, id);
            continue;
        }
        PutDirect16<Over>(a0, a1, p0, dst, ids, id, bd, bdId);
        PutDirect16<Over>(a2, a3, p1, dst + 16, ids + 16, id, bd, bdId);
    }
    if (n & 16) {
        const __m128i a = Load(src), b = Load(src + 16);
        PutDirect16<Over>(a, b, _mm_packs_epi16(a, b), dst, ids, id, bd, bdId);
        src += 32;
        dst += 16;
        ids += 16;
    }
    for (u32 k = 0; k < (n & 15u); ++k) {
        const u16 c = ReadLE16(src, 2 * k);
        if (c & 0x8000) {
            dst[k] = c;
            ids[k] = layerId;
        } else if (Over) {
            dst[k] = backdrop;
            ids[k] = LAYER_ID_BACKDROP;
        }
    }
}

// The native line's pixels [from, to) as the backdrop.
template <class S> VL_FORCEINLINE void FillBackdropSpan(S& st, u32 from, u32 to) {
    std::fill(st.nativeColorLine + from, st.nativeColorLine + to,
              static_cast<u16>(st.backdropColor16 | st.backdropOpaqueBit));
    std::fill(st.nativeLayerIdLine + from, st.nativeLayerIdLine + to, LAYER_ID_BACKDROP);
}

template <bool Wrap, bool Over, class S, class P>
VL_FORCEINLINE void CopyDirectBitmapRowAs(S& st, const P& params, u32 mapBase) {
    const auto& layer = *st.currentBgLayer;
    const u32 w = layer.width, h = layer.height;
    const StraightRow r =
        StraightRowSpan<Wrap>(AffineIntegerCoord(params.X), AffineIntegerCoord(params.Y), w, h);
    u16* dst = st.nativeColorLine;
    u8* ids = st.nativeLayerIdLine;
    const u8 id = static_cast<u8>(st.currentLayerId);
    const u16 bd = static_cast<u16>(st.backdropColor16 | st.backdropOpaqueBit);
    if constexpr (Over) {
        FillBackdropSpan(st, 0, static_cast<u32>(r.lo));
        FillBackdropSpan(st, static_cast<u32>(r.hi), 256);
    }
    ForEachBitmapRun<AffineFetch::BitmapDirect, Wrap>(
        static_cast<u32>(r.lo), static_cast<u32>(r.hi), r.tx, r.ty, w,
        mapBase, [&](u32 i, const u8* src, u32 n) __attribute__((always_inline)) {
            CopyDirectRunToNative<Over>(src, n, dst + i, ids + i, id, bd);
        });
}

// An untransformed direct-colour bitmap line (PA = 1.0, PC = 0) into the native line in one pass:
// the picture of the work lines and the native copy (RenderAffineBgPixels, then CopyBgNativeLine).
// Where the line holds no backdrop yet (backdropPending), it draws the backdrop where the layer shows
// nothing, as if the line had been filled first.
// S: the line record (currentBgLayer, currentLayerId, nativeColorLine, nativeLayerIdLine,
// backdropColor16, backdropOpaqueBit, backdropPending).
template <bool Wrap, class S, class P> void CopyDirectBitmapRowToNative(S& st, const P& params, u32 mapBase) {
    if (st.backdropPending) {
        st.backdropPending = 0;
        CopyDirectBitmapRowAs<Wrap, true>(st, params, mapBase);
    } else {
        CopyDirectBitmapRowAs<Wrap, false>(st, params, mapBase);
    }
}

// Pixels [first, end) of the untransformed row ty of a tiled layer, from column tx, into the work
// lines: one map entry and one 8-byte tile row a whole tile, single texels where the run starts or
// ends inside a tile. Tiles never straddle the wrap (the width is a multiple of 8) nor a VRAM page
// (the character base is).
template <AffineFetch K, bool Wrap, class E>
void PutTiledRow(E& engine, u32 first, u32 end, s32 tx, s32 ty, u32 w, u32 mapBase, u32 tileBase,
                 const u16* palette) {
    constexpr bool EXT = K != AffineFetch::AffineTiled;
    const u32 mapRow = mapBase + (EXT ? 2 : 1) * static_cast<u32>((ty >> 3) * static_cast<s32>(w >> 3));
    const u32 pixelRow = static_cast<u32>(ty & 7);
    u32 i = first;
    auto single = [&](u32 stop) {
        for (; i < stop; ++i) {
            u32 index;
            u16 color;
            FetchAffineTexel<K>(tx, ty, w, mapBase, tileBase, palette, index, color);
            engine.bgOpacityLine[i] = static_cast<u8>(index);
            engine.bgColorLine[i] = color;
            ++tx;
            if constexpr (Wrap) tx = static_cast<s32>(static_cast<u32>(tx) & (w - 1));
        }
    };
    single(std::min(end, first + ((8 - static_cast<u32>(tx & 7)) & 7)));
    for (; i + 8 <= end; i += 8) {
        const u32 cell = static_cast<u32>(tx >> 3);
        if constexpr (EXT) {
            const u16 entry = VramRead16(mapRow + 2 * cell);
            const u32 row = (entry & 0x800) ? 7 - pixelRow : pixelRow;
            const u64 bits = ReadLE64(VramPointer(tileBase + (entry & 0x3FFu) * 64 + row * 8), 0);
            PutTileRow(engine, i, bits, (entry & 0x400) != 0,
                       K == AffineFetch::ExtTiledExtPal ? palette + (entry >> 12) * 256 : palette);
        } else {
            const u32 tile = VramRead8(mapRow + cell);
            PutTileRow(engine, i, ReadLE64(VramPointer(tileBase + tile * 64 + pixelRow * 8), 0), false,
                       palette);
        }
        tx += 8;
        if constexpr (Wrap) tx = static_cast<s32>(static_cast<u32>(tx) & (w - 1));
    }
    single(end);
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

    // Pixels [first, end) of an untransformed row from column tx.
    auto untransformed = [&](u32 first, u32 end, s32 tx, s32 ty) {
        if constexpr (Scaled && (K == AffineFetch::Bitmap256 || K == AffineFetch::BitmapDirect)) {
            PutBitmapRow<K, Wrap>(engine, first, end, tx, ty, w, mapBase, palette);
            return;
        }
        if constexpr (Scaled && K != AffineFetch::Bitmap256 && K != AffineFetch::BitmapDirect) {
            if (w != 0 && (w & 7) == 0 && (tileBase & 7) == 0) {
                PutTiledRow<K, Wrap>(engine, first, end, tx, ty, w, mapBase, tileBase, palette);
                return;
            }
        }
        for (u32 i = first; i < end; ++i) {
            FetchAffineTexel<K>(tx, ty, w, mapBase, tileBase, palette, index, color);
            EmitBgPixel<Mode, Mosaic, Scaled, Win>(engine, st, i, index, color);
            ++tx;
            if constexpr (Wrap) tx = static_cast<s32>(static_cast<u32>(tx) & (w - 1));
        }
    };
    const bool straight = pa == 0x100 && pc == 0;
    if constexpr (!Wrap) {
        // Clipped: the line meets the layer in one span, and the pixel loop runs over it alone.
        const s64 ax = static_cast<s64>(static_cast<s32>(static_cast<u32>(x) << 4) >> 4);
        const s64 ay = static_cast<s64>(static_cast<s32>(static_cast<u32>(y) << 4) >> 4);
        s32 lo, hi;
        if (straight) {
            const StraightRow r = StraightRowSpan<false>(tx0, ty0, w, h);
            lo = r.lo;
            hi = r.hi;
        } else {
            const AffineSpan sx = InsideSpan(ax, pa, s64{256} * w), sy = InsideSpan(ay, pc, s64{256} * h);
            lo = std::max(sx.lo, sy.lo);
            hi = std::max(lo, std::min(sx.hi, sy.hi));
        }
        if constexpr (Scaled) {
            if (lo > 0) std::memset(engine.bgOpacityLine, 0, static_cast<size_t>(lo));
            if (hi < 256) std::memset(engine.bgOpacityLine + hi, 0, static_cast<size_t>(256 - hi));
        }
        if (straight) {
            if (lo < hi) untransformed(static_cast<u32>(lo), static_cast<u32>(hi), tx0 + lo, ty0);
            return;
        }
        s32 vx = static_cast<s32>(ax + s64{lo} * pa), vy = static_cast<s32>(ay + s64{lo} * pc);
        for (s32 i = lo; i < hi; ++i, vx += pa, vy += pc) {
            FetchAffineTexel<K>(vx >> 8, vy >> 8, w, mapBase, tileBase, palette, index, color);
            EmitBgPixel<Mode, Mosaic, Scaled, Win>(engine, st, static_cast<u32>(i), index, color);
        }
    } else {
        if (straight) {
            const StraightRow r = StraightRowSpan<true>(tx0, ty0, w, h);
            untransformed(0, 256, r.tx, r.ty);
            return;
        }
        for (u32 i = 0; i < 256; ++i, x = static_cast<s32>(static_cast<u32>(x) + static_cast<u32>(pa)),
                 y = static_cast<s32>(static_cast<u32>(y) + static_cast<u32>(pc))) {
            const s32 tx = static_cast<s32>(static_cast<u32>(AffineIntegerCoord(x)) & (w - 1));
            const s32 ty = static_cast<s32>(static_cast<u32>(AffineIntegerCoord(y)) & (h - 1));
            FetchAffineTexel<K>(tx, ty, w, mapBase, tileBase, palette, index, color);
            EmitBgPixel<Mode, Mosaic, Scaled, Win>(engine, st, i, index, color);
        }
    }
}
