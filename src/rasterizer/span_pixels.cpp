// The vector span loop: the depth test, the perspective divisions (four divisions of doubles per
// instruction in place of a reciprocal and a correction step per quotient), texturing and
// modulation for eight pixels at once; the pixels that pass are then written one by one.
#include "rasterizer/span_pixels.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define VL_AVX2 __attribute__((target("avx2"), always_inline)) inline

namespace {
constexpr long long MAGIC_BITS = 0x4338000000000000; // 1.5 x 2^52
constexpr double MAGIC = 6755399441055744.0;

// Integers below 2^51 in size to doubles and back, exactly: added to 1.5 x 2^52 they fill the
// mantissa alone.
VL_AVX2 __m256d ToDouble(__m256i v) {
    return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_add_epi64(v, _mm256_set1_epi64x(MAGIC_BITS))),
                         _mm256_set1_pd(MAGIC));
}
VL_AVX2 __m256i ToInt(__m256d whole) {
    return _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(whole, _mm256_set1_pd(MAGIC))),
                            _mm256_set1_epi64x(MAGIC_BITS));
}
// The low 32 bits of two vectors of four 64-bit lanes, in order.
VL_AVX2 __m256i Low32(__m256i lo, __m256i hi) {
    const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i a = _mm256_permutevar8x32_epi32(lo, even), b = _mm256_permutevar8x32_epi32(hi, even);
    return _mm256_permute2x128_si256(a, b, 0x20);
}
VL_AVX2 __m256i Join(__m128i lo, __m128i hi) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}
VL_AVX2 __m256d Truncate(__m256d v) {
    return _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}
// Truncated and clamped to [0, top]: the same as clamping the truncated value.
VL_AVX2 __m128i Clamped(__m256d q, double top) {
    return _mm256_cvttpd_epi32(_mm256_max_pd(_mm256_min_pd(q, _mm256_set1_pd(top)), _mm256_setzero_pd()));
}
// ((x + 1) * (y + 1) - 1) / 64 per lane, for x and y in 0..63.
VL_AVX2 __m256i Modulate(__m256i x, __m256i y) {
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i product = _mm256_mullo_epi16(_mm256_add_epi32(x, one), _mm256_add_epi32(y, one));
    return _mm256_srli_epi32(_mm256_sub_epi32(product, one), 6);
}

// One attribute's values at pixels 0..3 and 4..7 of a chunk.
struct Lanes {
    __m256i lo, hi;
};
struct Stepper {
    __m256i offsetLo, offsetHi;
    s64 step;
};
VL_AVX2 Stepper MakeStepper(s64 d) {
    const u64 s = (u64)d;
    return {
        _mm256_setr_epi64x(0, (long long)s, (long long)(2 * s), (long long)(3 * s)),
        _mm256_setr_epi64x((long long)(4 * s), (long long)(5 * s), (long long)(6 * s), (long long)(7 * s)),
        d};
}
VL_AVX2 Lanes At(const Stepper& st, s64 first) {
    const __m256i v = _mm256_set1_epi64x((long long)first);
    return {_mm256_add_epi64(v, st.offsetLo), _mm256_add_epi64(v, st.offsetHi)};
}

// A colour's quotients by 1/w for eight pixels, clamped to 0..63.
VL_AVX2 __m256i ColorOf(const Stepper& st, s64 first, __m256d wLo, __m256d wHi) {
    const Lanes c = At(st, first);
    return Join(Clamped(_mm256_div_pd(ToDouble(c.lo), wLo), 63.0),
                Clamped(_mm256_div_pd(ToDouble(c.hi), wHi), 63.0));
}
// The value at pixel i of an attribute with the span's wrapping steps.
VL_FORCEINLINE s64 ValueAt(const s64* a, const s64* d, int k, s64 i) {
    return (s64)((u64)a[k] + (u64)d[k] * (u64)i);
}

// Per 8-bit mask of a chunk's pixels, their bytes in a word of eight.
constexpr std::array<u64, 256> BYTE_MASKS = [] {
    std::array<u64, 256> t{};
    for (u32 m = 0; m < 256; ++m)
        for (u32 j = 0; j < 8; ++j)
            if (m & (1u << j)) t[m] |= (u64)0xFF << (8 * j);
    return t;
}();
// `value` into the masked bytes of eight.
VL_FORCEINLINE void PutBytes(u8* plane, u8 value, u64 mask) {
    u64 old;
    std::memcpy(&old, plane, 8);
    old = (old & ~mask) | ((u64)value * 0x0101010101010101ull & mask);
    std::memcpy(plane, &old, 8);
}

// One texture coordinate of eight pixels, wrapped or clamped as the scalar loop does it.
VL_AVX2 __m256i Coordinate(__m256d qLo, __m256d qHi, u32 size, bool repeat, bool flip) {
    if (!repeat) return Join(Clamped(qLo, (double)size - 1.0), Clamped(qHi, (double)size - 1.0));
    // Masks below 2^31: the low 32 bits of the quotient are enough.
    const __m256i low = Low32(ToInt(Truncate(qLo)), ToInt(Truncate(qHi)));
    if (!flip) return _mm256_and_si256(low, _mm256_set1_epi32((int)(size - 1)));
    const __m256i m = _mm256_and_si256(low, _mm256_set1_epi32((int)(2 * size - 1)));
    const __m256i mirrored = _mm256_sub_epi32(_mm256_set1_epi32((int)(2 * size - 1)), m);
    return _mm256_blendv_epi8(m, mirrored, _mm256_cmpgt_epi32(m, _mm256_set1_epi32((int)(size - 1))));
}

template <bool FRONT, bool TEX>
__attribute__((target("avx2"))) void VectorSpan(const PixelTarget& target, const SpanTexture& tex, u32 alpha6,
                                                u32 alphaRef, u64 p, const s64* a, const s64* d, s64 count) {
    const PixelTarget out = target;
    const Stepper w = MakeStepper(d[0]), z = MakeStepper(d[1]), u = MakeStepper(d[2]), v = MakeStepper(d[3]),
                  r = MakeStepper(d[4]), g = MakeStepper(d[5]), b = MakeStepper(d[6]);
    const __m256d scale = _mm256_set1_pd((double)tex.scale);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i sign = _mm256_set1_epi32((int)0x80000000u);
    const __m256i low6 = _mm256_set1_epi32(63), low5 = _mm256_set1_epi32(31);
    const __m256i polygonAlpha = _mm256_set1_epi32((int)alpha6);
    // a != 0 && a >= alphaRef
    const __m256i alphaFloor = _mm256_set1_epi32((int)(alphaRef > 1 ? alphaRef : 1) - 1);
    const __m128i shift = _mm_cvtsi32_si128((int)tex.shift);
    alignas(32) u32 frags[8], depths[8];
    for (s64 i = 0; i < count; i += 8, p += 8) {
        const s64 n = count - i < 8 ? count - i : 8;
        const __m256i inSpan = _mm256_cmpgt_epi32(_mm256_set1_epi32((int)n), lane);

        // Depth: z / 2^19 rounded towards zero, its low 32 bits without the lowest.
        const Lanes zl = At(z, ValueAt(a, d, 1, i));
        const __m256i bias = _mm256_set1_epi64x(0x7FFFF);
        const __m256i zLo = _mm256_srli_epi64(
            _mm256_add_epi64(zl.lo,
                             _mm256_and_si256(_mm256_cmpgt_epi64(_mm256_setzero_si256(), zl.lo), bias)),
            19);
        const __m256i zHi = _mm256_srli_epi64(
            _mm256_add_epi64(zl.hi,
                             _mm256_and_si256(_mm256_cmpgt_epi64(_mm256_setzero_si256(), zl.hi), bias)),
            19);
        __m256i depth = _mm256_andnot_si256(_mm256_set1_epi32(1), Low32(zLo, zHi));
        const __m256i stored =
            n == 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out.depth + p))
                   : _mm256_maskload_epi32(reinterpret_cast<const int*>(out.depth + p), inSpan);
        const __m256i less =
            _mm256_cmpgt_epi32(_mm256_xor_si256(stored, sign), _mm256_xor_si256(depth, sign));
        u32 pass = (u32)_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(less, inSpan)));
        if constexpr (FRONT) {
            // A front face also wins a tie over an opaque back face.
            u32 ties = (u32)_mm256_movemask_ps(
                _mm256_castsi256_ps(_mm256_and_si256(_mm256_cmpeq_epi32(stored, depth), inSpan)));
            for (; ties; ties &= ties - 1) {
                const u32 j = (u32)__builtin_ctz(ties);
                if (out.facing[p + j] == 2 && (out.color[p + j] >> 24) == 31) pass |= 1u << j;
            }
        }
        if (out.overEdges) {
            // Edge marking's edges drawn over flagged edges, with the earlier depth.
            const u32 inSpanLanes = (1u << n) - 1;
            u32 candidates =
                inSpanLanes & ~pass & out.EdgeLanes(p) & PixelTarget::LanesIn(p, out.overFirst, out.overLast);
            u32 over = 0;
            for (; candidates; candidates &= candidates - 1) {
                const u32 j = (u32)__builtin_ctz(candidates);
                if (out.edge[p + j]) over |= 1u << j;
            }
            if (over) {
                const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
                const __m256i lanes =
                    _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32((int)over), bit), bit);
                depth = _mm256_blendv_epi8(depth, stored, lanes);
                pass |= over;
            }
        }
        if (!pass) continue;

        // Perspective-correct colour and texture coordinates.
        const Lanes wl = At(w, ValueAt(a, d, 0, i));
        const __m256d wLo = ToDouble(wl.lo), wHi = ToDouble(wl.hi);
        const __m256i vr = ColorOf(r, ValueAt(a, d, 4, i), wLo, wHi);
        const __m256i vg = ColorOf(g, ValueAt(a, d, 5, i), wLo, wHi);
        const __m256i vb = ColorOf(b, ValueAt(a, d, 6, i), wLo, wHi);
        __m256i texel = _mm256_set1_epi32(0x1F3F3F3F);
        if constexpr (TEX) {
            const Lanes ul = At(u, ValueAt(a, d, 2, i)), vl = At(v, ValueAt(a, d, 3, i));
            const __m256d sLo = _mm256_div_pd(_mm256_mul_pd(ToDouble(ul.lo), scale), wLo);
            const __m256d sHi = _mm256_div_pd(_mm256_mul_pd(ToDouble(ul.hi), scale), wHi);
            const __m256d tLo = _mm256_div_pd(_mm256_mul_pd(ToDouble(vl.lo), scale), wLo);
            const __m256d tHi = _mm256_div_pd(_mm256_mul_pd(ToDouble(vl.hi), scale), wHi);
            const __m256i s = Coordinate(sLo, sHi, tex.width, tex.repeatS, tex.flipS);
            const __m256i t = Coordinate(tLo, tHi, tex.height, tex.repeatT, tex.flipT);
            const __m256i index = _mm256_add_epi32(s, _mm256_sll_epi32(t, shift));
            texel = _mm256_i32gather_epi32(reinterpret_cast<const int*>(tex.texels), index, 4);
        }

        // Modulation; the texel's alpha widened to six bits (0 stays 0).
        const __m256i ta = _mm256_and_si256(_mm256_srli_epi32(texel, 24), low5);
        const __m256i ta6 =
            _mm256_andnot_si256(_mm256_cmpeq_epi32(ta, _mm256_setzero_si256()),
                                _mm256_add_epi32(_mm256_add_epi32(ta, ta), _mm256_set1_epi32(1)));
        const __m256i fr = Modulate(_mm256_and_si256(texel, low6), vr);
        const __m256i fg = Modulate(_mm256_and_si256(_mm256_srli_epi32(texel, 8), low6), vg);
        const __m256i fb = Modulate(_mm256_and_si256(_mm256_srli_epi32(texel, 16), low6), vb);
        const __m256i fa = _mm256_srli_epi32(Modulate(ta6, polygonAlpha), 1);
        const __m256i frag =
            _mm256_or_si256(_mm256_or_si256(fr, _mm256_slli_epi32(fg, 8)),
                            _mm256_or_si256(_mm256_slli_epi32(fb, 16), _mm256_slli_epi32(fa, 24)));
        pass &= (u32)_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(fa, alphaFloor)));
        if (n == 8) {
            // The opaque pixels of a whole chunk at once: all eight lie in the span, so the
            // rest are stored back as they were by the only thread that draws them.
            const u32 opaque =
                pass & (u32)_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(fa, low5)));
            if (opaque) {
                const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
                const __m256i lanes =
                    _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32((int)opaque), bit), bit);
                __m256i* const color = reinterpret_cast<__m256i*>(out.color + p);
                _mm256_storeu_si256(color, _mm256_blendv_epi8(_mm256_loadu_si256(color), frag, lanes));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.depth + p),
                                    _mm256_blendv_epi8(stored, depth, lanes));
                const u64 bytes = BYTE_MASKS[opaque];
                PutBytes(out.opaqueId + p, out.id, bytes);
                PutBytes(out.translucentPoly + p, out.translucentValue, bytes);
                PutBytes(out.fogged + p, (u8)out.fog, bytes);
                PutBytes(out.facing + p, FRONT ? 1 : 2, bytes);
                if (out.edgePlane) {
                    const u32 edgeLanes = out.EdgeLanes(p);
                    PutBytes(out.edge + p, 1, BYTE_MASKS[opaque & edgeLanes]);
                    PutBytes(out.edge + p, 0, BYTE_MASKS[opaque & ~edgeLanes]);
                }
                pass &= ~opaque;
            }
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(frags), frag);
        _mm256_store_si256(reinterpret_cast<__m256i*>(depths), depth);
        for (; pass; pass &= pass - 1) {
            const u32 j = (u32)__builtin_ctz(pass);
            out.Write<FRONT>(p + j, frags[j], depths[j]);
        }
    }
}
} // namespace

bool VectorSpansAvailable() {
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return available;
}

template <bool FRONT, bool TEX>
void DrawVectorSpan(const PixelTarget& target, const SpanTexture& tex, u32 alpha6, u32 alphaRef, u64 p,
                    const s64* a, const s64* d, s64 count) {
    VectorSpan<FRONT, TEX>(target, tex, alpha6, alphaRef, p, a, d, count);
}
#else
bool VectorSpansAvailable() {
    return false;
}
template <bool FRONT, bool TEX>
void DrawVectorSpan(const PixelTarget&, const SpanTexture&, u32, u32, u64, const s64*, const s64*, s64) {}
#endif

template void DrawVectorSpan<false, false>(const PixelTarget&, const SpanTexture&, u32, u32, u64, const s64*,
                                           const s64*, s64);
template void DrawVectorSpan<false, true>(const PixelTarget&, const SpanTexture&, u32, u32, u64, const s64*,
                                          const s64*, s64);
template void DrawVectorSpan<true, false>(const PixelTarget&, const SpanTexture&, u32, u32, u64, const s64*,
                                          const s64*, s64);
template void DrawVectorSpan<true, true>(const PixelTarget&, const SpanTexture&, u32, u32, u64, const s64*,
                                         const s64*, s64);
