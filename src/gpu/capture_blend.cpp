/*
 * Mixes two pixel sources into one line, first in steps of eight 16-bit or four 32-bit pixels,
 * then singly for what is left. Each line function starts its one-pixel loop at the count its
 * kernel returns, so a kernel must have written exactly the pixels below that index. A source that
 * does not count adds nothing to the sum, and the other one keeps its own factor rather than being
 * raised to full weight.
 */
#include "gpu/capture_blend.h"

#include "gpu/pixel_ops_simd.h"

#include <algorithm>

u16 BlendCapturePixel16(u16 a, u16 b, u32 eva, u32 evb) {
    // A zero factor drops the source whatever its low 15 bits hold: with both factors 8, 0x801F
    // and 0x001F give (31 * 8 + 0) >> 4 = 15 in the lowest channel, so 0x800F.
    const u32 ea = (a & 0x8000) ? eva : 0, eb = (b & 0x8000) ? evb : 0;
    u32 r = 0;
    for (u32 s = 0; s < 15; s += 5)
        r |= BlendChannel<31>((a >> s) & 31, (b >> s) & 31, ea, eb) << s;
    return static_cast<u16>(r | ((a | b) & 0x8000));
}

u32 BlendCaptureLine16Simd_5551(const u16* a, const u16* b, u16* dst, u32 eva, u32 evb, u32 count) {
    using namespace pixel_simd;
    const __m128i ea = _mm_set1_epi16(eva), eb = _mm_set1_epi16(evb);
    const __m128i bit15 = _mm_set1_epi16(static_cast<short>(0x8000));
    // Rounds down to whole steps: a count of 20 gives 16 and leaves four pixels to the caller, and
    // below eight nothing is written here.
    const u32 n = count & ~7u;
    for (u32 i = 0; i < n; i += 8) {
        const __m128i va = Load(a + i), vb = Load(b + i);
        // A source without bit 15 counts as black.
        const __m128i ma = _mm_srai_epi16(va, 15), mb = _mm_srai_epi16(vb, 15);
        // The arithmetic shift has spread bit 15 over the whole pixel, so each mask is 0xFFFF or
        // 0.
        const __m128i out = Blend555(_mm_and_si128(va, ma), _mm_and_si128(vb, mb), ea, eb);
        Store(dst + i, _mm_or_si128(out, _mm_and_si128(_mm_or_si128(va, vb), bit15)));
    }
    return n;
}

u32 BlendCaptureLine16Simd_6665(const u16* a, const u16* b, u16* dst, u32 eva, u32 evb, u32 count) {
    // These pixels are 16-bit as well, so the same kernel serves.
    return BlendCaptureLine16Simd_5551(a, b, dst, eva, evb, count);
}

void BlendCaptureLine16_5551(const u16* a, const u16* b, u16* dst, u32 eva, u32 evb, u32 count) {
    for (u32 i = BlendCaptureLine16Simd_5551(a, b, dst, eva, evb, count); i < count; ++i)
        dst[i] = BlendCapturePixel16(a[i], b[i], eva, evb);
}

void BlendCaptureLine16_6665(const u16* a, const u16* b, u16* dst, u32 eva, u32 evb, u32 count) {
    for (u32 i = BlendCaptureLine16Simd_6665(a, b, dst, eva, evb, count); i < count; ++i)
        dst[i] = BlendCapturePixel16(a[i], b[i], eva, evb);
}

namespace {
template <u32 M, u32 ALPHA> u32 BlendCapturePixel32(u32 a, u32 b, u32 eva, u32 evb) {
    u32 sum[3] = {0, 0, 0};
    u32 alpha = 0;
    if (a >> 24) {
        alpha = ALPHA;
        for (u32 c = 0; c < 3; ++c)
            sum[c] = ((a >> (8 * c)) & 0xFF) * eva;
    }
    if (b >> 24) {
        alpha = ALPHA;
        for (u32 c = 0; c < 3; ++c)
            sum[c] += ((b >> (8 * c)) & 0xFF) * evb;
    }
    u32 r = alpha << 24;
    // The clamp follows the shift: 200 and 100, both at factor 16, give 4800 >> 4 = 300, stored as
    // 255 when M is 255.
    for (u32 c = 0; c < 3; ++c)
        r |= std::min<u32>(M, sum[c] >> 4) << (8 * c);
    return r;
}
} // namespace

u32 BlendCapturePixel32_8888(u32 a, u32 b, u32 eva, u32 evb) {
    return BlendCapturePixel32<255, 0xFF>(a, b, eva, evb);
}
u32 BlendCapturePixel32_6665(u32 a, u32 b, u32 eva, u32 evb) {
    return BlendCapturePixel32<63, 0x1F>(a, b, eva, evb);
}

u32 BlendCaptureLine32Simd_8888(const u32* a, const u32* b, u32* dst, u32 eva, u32 evb, u32 count) {
    using namespace pixel_simd;
    const __m128i ea = _mm_set1_epi16(eva), eb = _mm_set1_epi16(evb);
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const u32 n = count & ~3u;
    for (u32 i = 0; i < n; i += 4) {
        __m128i va = Load(a + i), vb = Load(b + i);
        // The comparison is all ones where the alpha byte is 0, and andnot then clears that whole
        // pixel, so leftover colour cannot enter the blend.
        va = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(va, alphaMask), zero), va);
        vb = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(vb, alphaMask), zero), vb);
        const __m128i out = Blend32<PIXEL_FORMAT_RGBA8888>(va, vb, ea, ea, eb, eb);
        Store(dst + i, Select(alphaMask, _mm_or_si128(va, vb), out));
    }
    return n;
}

void BlendCaptureLine32_8888(const u32* a, const u32* b, u32* dst, u32 eva, u32 evb, u32 count) {
    for (u32 i = BlendCaptureLine32Simd_8888(a, b, dst, eva, evb, count); i < count; ++i)
        dst[i] = BlendCapturePixel32_8888(a[i], b[i], eva, evb);
}
