// The texture deposterize filter.
#include "filters/deposterize.h"

#include <emmintrin.h>

namespace {

// The four channels of a texel as 16-bit lanes.
VL_FORCEINLINE __m128i Lanes(u32 p) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)p), _mm_setzero_si128());
}

// cc + nn per channel for a neighbour within 23 of the texel, else 2 cc; a transparent
// neighbour counts as far in every channel.
VL_FORCEINLINE __m128i Pair(__m128i cc, u32 n) {
    const __m128i nn = Lanes(n);
    const __m128i d = _mm_sub_epi16(cc, nn);
    const __m128i absd = _mm_max_epi16(d, _mm_sub_epi16(_mm_setzero_si128(), d));
    const __m128i far = _mm_or_si128(_mm_cmpgt_epi16(absd, _mm_set1_epi16(23)),
                                     _mm_set1_epi16((short)((n >> 24) == 0 ? -1 : 0)));
    return _mm_add_epi16(cc, _mm_or_si128(_mm_and_si128(far, cc), _mm_andnot_si128(far, nn)));
}

// (104 cc + 42 x the orthogonal pairs + 9 x the diagonal ones) >> 9 per channel: the weights
// total 512, so a texel with no close neighbours keeps its value exactly.
VL_FORCEINLINE u32 Smooth(u32 c, const u32 (&orth)[4], const u32 (&diag)[4]) {
    if ((c >> 24) == 0) return c;
    const __m128i cc = Lanes(c);
    __m128i o = Pair(cc, orth[0]), d = Pair(cc, diag[0]);
    for (int i = 1; i < 4; ++i) {
        o = _mm_add_epi16(o, Pair(cc, orth[i]));
        d = _mm_add_epi16(d, Pair(cc, diag[i]));
    }
    const __m128i od = _mm_madd_epi16(_mm_unpacklo_epi16(o, d), _mm_setr_epi16(42, 9, 42, 9, 42, 9, 42, 9));
    const __m128i cw = _mm_madd_epi16(_mm_unpacklo_epi16(cc, _mm_setzero_si128()), _mm_set1_epi32(104));
    const __m128i sum = _mm_srli_epi32(_mm_add_epi32(od, cw), 9);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sum, sum), _mm_setzero_si128());
    return (u32)_mm_cvtsi128_si32(bytes);
}

// One row; above and below may be the row itself (outside the texture the texel stands in).
template <bool TOP, bool BOTTOM>
void PassRow(const u32* above, const u32* row, const u32* below, u32* out, s32 width) {
    for (s32 x = 0; x < width; ++x) {
        const u32 c = row[x];
        const bool left = x > 0, right = x + 1 < width;
        const u32 r = right ? row[x + 1] : c, l = left ? row[x - 1] : c;
        const u32 d = BOTTOM ? c : below[x], u = TOP ? c : above[x];
        const u32 dr = BOTTOM || !right ? c : below[x + 1], dl = BOTTOM || !left ? c : below[x - 1];
        const u32 ul = TOP || !left ? c : above[x - 1], ur = TOP || !right ? c : above[x + 1];
        const u32 orth[4] = {r, d, l, u}, diag[4] = {dr, dl, ul, ur};
        out[x] = Smooth(c, orth, diag);
    }
}

} // namespace

void DeposterizePass(const u32* in, u32* out, s32 width, s32 height) {
    if (width <= 0 || height <= 0) return;
    if (height == 1) {
        PassRow<true, true>(in, in, in, out, width);
        return;
    }
    PassRow<true, false>(in, in, in + width, out, width);
    for (s32 y = 1; y + 1 < height; ++y) {
        const u32* row = in + (s64)y * width;
        PassRow<false, false>(row - width, row, row + width, out + (s64)y * width, width);
    }
    const u32* last = in + (s64)(height - 1) * width;
    PassRow<false, true>(last - width, last, last, out + (s64)(height - 1) * width, width);
}

void DeposterizeTexture(const FilterSurface& src, const FilterSurface& dst) {
    if (!src.pixels || !dst.pixels || !dst.workBuffer) return;
    DeposterizePass(src.pixels, dst.workBuffer, src.width, src.height);
    DeposterizePass(dst.workBuffer, dst.pixels, src.width, src.height);
}
