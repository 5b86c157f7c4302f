#include "gpu/text_row_shuffle.h"

#include "gpu/gpu_types.h"

#include <immintrin.h>

ByteShuffle HostByteShuffle() {
    static const ByteShuffle width = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2")    ? ByteShuffle::BY_32
               : __builtin_cpu_supports("ssse3") ? ByteShuffle::BY_16
                                                 : ByteShuffle::NONE;
    }();
    return width;
}

namespace {

VL_FORCEINLINE __m128i Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
VL_FORCEINLINE void Store(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// Two tile rows' words, the first in the low half: their 16 colour numbers, texel k to byte k (each
// byte's low nibble before its high).
VL_FORCEINLINE __m128i TexelsOf(u32 a, u32 b) {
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
VL_FORCEINLINE ShuffleTables TablesOf(const u16* palette, const TextTilesTarget& t) {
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
template <bool Over> VL_FORCEINLINE void Put8(u16* d, __m128i c) {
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
        if constexpr (!Over)
            id = _mm_or_si128(id, _mm_and_si128(_mm_cmpeq_epi8(texels, _mm_setzero_si128()), Load(ids)));
        Store(ids, id);
    }
    if (tiles & 1) { // the last of an odd count
        const u32 a = row(0);
        if (!Over && a == 0) return;
        const __m128i texels = TexelsOf(a, 0);
        Put8<Over>(dst,
                   _mm_unpacklo_epi8(_mm_shuffle_epi8(tb.lows, texels), _mm_shuffle_epi8(tb.highs, texels)));
        __m128i id = _mm_shuffle_epi8(tb.ids, texels);
        if constexpr (!Over)
            id = _mm_or_si128(id, _mm_and_si128(_mm_cmpeq_epi8(texels, _mm_setzero_si128()),
                                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ids))));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ids), id);
    }
}

#define VL_AVX2 __attribute__((target("avx2"), always_inline)) inline

VL_AVX2 __m256i Load32(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}
VL_AVX2 void Store32(void* p, __m256i v) {
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}

template <bool Over> VL_AVX2 void Put16(u16* d, __m256i c) {
    if constexpr (!Over) c = _mm256_or_si256(c, _mm256_andnot_si256(_mm256_srai_epi16(c, 15), Load32(d)));
    Store32(d, c);
}

// Four tiles a step: tiles k and k + 1 in the low lane, k + 2 and k + 3 in the high; the rest two
// and one at a time.
template <bool Over>
__attribute__((target("avx2"))) void ShuffleTiles32(const u16* entries, u32 tiles, const u8* rows,
                                                    const ShuffleTables& tb, u16* dst, u8* ids) {
    const __m256i lows = _mm256_broadcastsi128_si256(tb.lows), highs = _mm256_broadcastsi128_si256(tb.highs);
    const __m256i idTable = _mm256_broadcastsi128_si256(tb.ids);
    const __m256i low = _mm256_set1_epi8(0x0F);
    auto row = [&](u32 k) { return static_cast<int>(ReadLE32(rows + (entries[k] & 0x3FFu) * 32, 0)); };
    const u16* const quadsEnd = entries + (tiles & ~3u);
    for (; entries != quadsEnd; entries += 4, dst += 32, ids += 32) {
        const int a = row(0), b = row(1), c = row(2), d = row(3);
        if (!Over && (a | b | c | d) == 0) continue;
        const __m128i ab = _mm_unpacklo_epi32(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b));
        const __m128i cd = _mm_unpacklo_epi32(_mm_cvtsi32_si128(c), _mm_cvtsi32_si128(d));
        const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(ab), cd, 1);
        const __m256i texels =
            _mm256_unpacklo_epi8(_mm256_and_si256(v, low), _mm256_and_si256(_mm256_srli_epi16(v, 4), low));
        const __m256i lo = _mm256_shuffle_epi8(lows, texels), hi = _mm256_shuffle_epi8(highs, texels);
        const __m256i first = _mm256_unpacklo_epi8(lo, hi), second = _mm256_unpackhi_epi8(lo, hi);
        Put16<Over>(dst, _mm256_permute2x128_si256(first, second, 0x20));
        Put16<Over>(dst + 16, _mm256_permute2x128_si256(first, second, 0x31));
        __m256i id = _mm256_shuffle_epi8(idTable, texels);
        if constexpr (!Over)
            id = _mm256_or_si256(
                id, _mm256_and_si256(_mm256_cmpeq_epi8(texels, _mm256_setzero_si256()), Load32(ids)));
        Store32(ids, id);
    }
    ShuffleTiles<Over>(entries, tiles & 3, rows, tb, dst, ids);
}

void ShuffleTextTiles(ByteShuffle width, const u16* entries, u32 tiles, const u8* rows,
                      const ShuffleTables& tb, const TextTilesTarget& t, u32 at) {
    if (width == ByteShuffle::BY_32)
        (t.overBackdrop ? ShuffleTiles32<true> : ShuffleTiles32<false>)(entries, tiles, rows, tb, t.dst + at,
                                                                        t.ids + at);
    else
        (t.overBackdrop ? ShuffleTiles<true> : ShuffleTiles<false>)(entries, tiles, rows, tb, t.dst + at,
                                                                    t.ids + at);
}

// Texels from .. from + count - 1 of a tile row (`bits`) to pixels at .. at + count - 1.
void PutTexels(u32 bits, u32 from, u32 count, const u16* palette, const TextTilesTarget& t, u32 at) {
    for (u32 k = 0; k < count; ++k) {
        const u32 index = (bits >> (4 * (from + k))) & 15;
        if (index) {
            t.dst[at + k] = static_cast<u16>(palette[index] | 0x8000);
            t.ids[at + k] = t.layerId;
        } else if (t.overBackdrop) {
            t.dst[at + k] = t.backdrop;
            t.ids[at + k] = LAYER_ID_BACKDROP;
        }
    }
}

} // namespace

void ShuffleTextLineToNative(ByteShuffle width, const u16* entries, u32 first, const u8* rows,
                             const u16* palette, const TextTilesTarget& target) {
    const ShuffleTables tables = TablesOf(palette, target);
    if (first == 0) {
        ShuffleTextTiles(width, entries, 32, rows, tables, target, 0);
        return;
    }
    auto row = [&](u32 k) { return ReadLE32(rows + (entries[k] & 0x3FFu) * 32, 0); };
    const u32 head = 8 - first;
    PutTexels(row(0), first, head, palette, target, 0);
    ShuffleTextTiles(width, entries + 1, 31, rows, tables, target, head);
    PutTexels(row(32), 0, first, palette, target, head + 248);
}
