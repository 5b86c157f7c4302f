#include "gpu/text_color_pairs.h"

#include <emmintrin.h>

#include <cstring>

void TextColorPairs::Refresh(u32 p, const u16* palette) {
    checked[p] = pass;
    const u16* entries = palette + p * 16;
    if (built[p] && std::memcmp(source[p], entries, sizeof source[p]) == 0) return;
    std::memcpy(source[p], entries, sizeof source[p]);
    built[p] = 1;
    // Low halves by the low nibble (colour 0 clear), the high nibble's colour broadcast into the high.
    const __m128i opaque = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i low0 = _mm_insert_epi16(
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source[p])), opaque), 0, 0);
    const __m128i low1 =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source[p] + 8)), opaque);
    u32* out = pairs[p];
    for (u32 hi = 0; hi < 16; ++hi, out += 16) {
        const __m128i high = _mm_set1_epi16(static_cast<short>(hi ? source[p][hi] | 0x8000 : 0));
        _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(low0, high));
        _mm_store_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(low0, high));
        _mm_store_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpacklo_epi16(low1, high));
        _mm_store_si128(reinterpret_cast<__m128i*>(out + 12), _mm_unpackhi_epi16(low1, high));
    }
}
