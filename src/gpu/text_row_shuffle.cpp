#include "gpu/text_row_shuffle.h"

#include "gpu/gpu_types.h"

#include <immintrin.h>

bool HostShufflesBytes() {
    static const bool shuffles = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return shuffles;
}

namespace {

#define VL_SSSE3 __attribute__((target("ssse3"), always_inline)) inline

VL_SSSE3 __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
VL_SSSE3 void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Two tile rows' words, the first in the low half: their 16 colour numbers, texel k to byte k (each
// byte's low nibble before its high).
VL_SSSE3 __m128i TexelsOf(u32 a, u32 b) {
    const __m128i v =
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b)));
    const __m128i low = _mm_set1_epi8(0x0F);
    return _mm_unpacklo_epi8(_mm_and_si128(v, low), _mm_and_si128(_mm_srli_epi16(v, 4), low));
}

// The tables by colour number: low and high colour bytes (bit 15 set) and the layer id; colour 0
// gives the backdrop and its id over the backdrop, else 0 (not drawn).
struct ShuffleTables {
    __m128i lows, highs, ids;
};
VL_SSSE3 ShuffleTables TablesOf(const u16* palette, const TextTilesTarget& t) {
    const __m128i p0 = Load(palette), p1 = Load(palette + 8);
    const __m128i byteMask = _mm_set1_epi16(0xFF);
    const __m128i lows = _mm_packus_epi16(_mm_and_si128(p0, byteMask), _mm_and_si128(p1, byteMask));
    const __m128i highs =
        _mm_or_si128(_mm_packus_epi16(_mm_srli_epi16(p0, 8), _mm_srli_epi16(p1, 8)), _mm_set1_epi8(-128));
    const __m128i ids = _mm_set1_epi8(static_cast<char>(t.layerId));
    const u16 backdrop = t.overBackdrop ? t.backdrop : 0;
    const u8 backdropId = t.overBackdrop ? LAYER_ID_BACKDROP : 0;
    // Byte 0 of each: the colour and id of texels of colour 0.
    const __m128i first = _mm_cvtsi32_si128(0xFF);
    auto put = [&](__m128i table, u32 value) {
        return _mm_or_si128(_mm_andnot_si128(first, table), _mm_cvtsi32_si128(static_cast<int>(value)));
    };
    return {put(lows, backdrop & 0xFFu), put(highs, backdrop >> 8), put(ids, backdropId)};
}

// Over the backdrop every texel is drawn; else a texel of colour 0 leaves the line as it is.
template <bool Over> VL_SSSE3 void Put8(u16* d, __m128i c) {
    if constexpr (!Over) c = _mm_or_si128(c, _mm_andnot_si128(_mm_srai_epi16(c, 15), Load(d)));
    Store(d, c);
}

template <bool Over>
__attribute__((target("ssse3"))) void ShuffleTiles(const u16* entries, u32 tiles, const u8* rows,
                                                   const ShuffleTables& tb, u16* dst, u8* ids) {
    auto row = [&](u32 k) { return ReadLE32(rows + (entries[k] & 0x3FFu) * 32, 0); };
    const u16* const pairsEnd = entries + (tiles & ~1u);
    for (; entries != pairsEnd; entries += 2, dst += 16, ids += 16) {
        const u32 a = row(0), b = row(1);
        if (!Over && (a | b) == 0) continue;
        const __m128i texels = TexelsOf(a, b);
        const __m128i lo = _mm_shuffle_epi8(tb.lows, texels), hi = _mm_shuffle_epi8(tb.highs, texels);
        Put8<Over>(dst, _mm_unpacklo_epi8(lo, hi));
        Put8<Over>(dst + 8, _mm_unpackhi_epi8(lo, hi));
        __m128i id = _mm_shuffle_epi8(tb.ids, texels);
        if constexpr (!Over) id = _mm_or_si128(id, _mm_and_si128(_mm_cmpeq_epi8(texels, _mm_setzero_si128()), Load(ids)));
        Store(ids, id);
    }
    if (tiles & 1) { // the last of an odd count
        const u32 a = row(0);
        if (!Over && a == 0) return;
        const __m128i texels = TexelsOf(a, 0);
        Put8<Over>(dst, _mm_unpacklo_epi8(_mm_shuffle_epi8(tb.lows, texels), _mm_shuffle_epi8(tb.highs, texels)));
        __m128i id = _mm_shuffle_epi8(tb.ids, texels);
        if constexpr (!Over)
            id = _mm_or_si128(id, _mm_and_si128(_mm_cmpeq_epi8(texels, _mm_setzero_si128()),
                                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ids))));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ids), id);
    }
}

} // namespace

__attribute__((target("ssse3"))) void ShuffleTextTilesToNative(const u16* entries, u32 tiles, const u8* rows,
                                                              const u16* palette, const TextTilesTarget& target) {
    const ShuffleTables tables = TablesOf(palette, target);
    if (target.overBackdrop)
        ShuffleTiles<true>(entries, tiles, rows, tables, target.dst, target.ids);
    else
        ShuffleTiles<false>(entries, tiles, rows, tables, target.dst, target.ids);
}
