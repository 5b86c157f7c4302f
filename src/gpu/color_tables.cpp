/*
 * Builds look-up tables for widening and swapping colour channels and for mosaic blocks, and
 * converts runs of pixels between 16-bit, 24-bit and 32-bit layouts. The two opaque converters
 * read tables that BuildColorEffectTables fills, not BuildColorTables, so that build must have run
 * before them. The other converters compute from the pixel alone and need no set-up.
 */
#include "gpu/color_tables.h"

#include "gpu/engine2d.h"

#include <algorithm>
#include <emmintrin.h>
#include <utility>

u32 ColorTable555To6665[32768];
u32 ColorTable555To8888[32768];
u32 ColorTable5551To6665SwapRB[32768];
u32 ColorTable5551To8888SwapRB[32768];
u16 ColorTable5551SwapRB[65536];

MosaicRow MosaicLookupTable[16];

namespace {
constexpr u32 Widen6(u32 c) {
    return c == 0 ? 0 : 2 * c + 1;
}
constexpr u32 Widen8(u32 c) {
    return (c << 3) | (c >> 2);
}
// Each channel is masked to five bits, so bit 15 of a full 16-bit pixel has no effect here; alpha
// comes only from the argument.
template <u32 (*W)(u32)> u32 Pack(u32 c, u32 alpha, bool swap) {
    u32 r = W(c & 0x1F), g = W((c >> 5) & 0x1F), b = W((c >> 10) & 0x1F);
    if (swap) std::swap(r, b);
    return r | (g << 8) | (b << 16) | (alpha << 24);
}
} // namespace

void BuildColorTables() {
    for (u32 c = 0; c < 32768; ++c) {
        ColorTable555To6665[c] = Pack<Widen6>(c, 0, false);
        ColorTable555To8888[c] = Pack<Widen8>(c, 0, false);
        ColorTable5551To6665SwapRB[c] = Pack<Widen6>(c, 0x1F, true);
        ColorTable5551To8888SwapRB[c] = Pack<Widen8>(c, 0xFF, true);
    }
    // The mask 0x83E0 holds bit 15 and green in place while the outer fields trade places: 0x801F
    // becomes 0xFC00.
    for (u32 c = 0; c < 65536; ++c)
        ColorTable5551SwapRB[c] = static_cast<u16>((c & 0x83E0) | ((c & 0x1F) << 10) | ((c >> 10) & 0x1F));
}

void BuildMosaicLookupTable() {
    // Block size s uses row s - 1, and starting at 1 keeps the division defined. At size 3, column
    // 7 reads column 6 and is no block start. Source columns never exceed 255, so they fit the u8
    // form.
    for (u32 s = 1; s <= 16; ++s) {
        MosaicRow& row = MosaicLookupTable[s - 1];
        for (u32 i = 0; i < 256; ++i) {
            row.blockStart[i] = i % s == 0;
            row.sourceColumn[i] = static_cast<u8>((i / s) * s);
            row.sourceColumn32[i] = (i / s) * s;
        }
    }
}

void ConvertColor5551To8888(const u16* src, u32* dst, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        const u32 c = src[i];
        // Colour is kept even where bit 15 is clear: 0x001F gives 0x000000FF, and 0x801F gives
        // 0xFF0000FF.
        dst[i] = (Pack<Widen8>(c, 0, false)) | ((c & 0x8000) ? 0xFF000000u : 0);
    }
}

void ConvertColor5551To8888Opaque(const u16* src, u32* dst, u32 count) {
    for (u32 i = 0; i < count; ++i)
        dst[i] = ColorTable5551To8888[src[i] & 0x7FFF];
}

void ConvertColor5551To6665Opaque(const u16* src, u32* dst, u32 count) {
    for (u32 i = 0; i < count; ++i)
        dst[i] = ColorTable5551To6665[src[i] & 0x7FFF];
}

// Four pixels a step in SSE2, the same word rules in the tail.
void ConvertColor6665To8888(u32* pixels, u32 count) {
    // The masks keep shifted bits from spilling into the neighbouring byte. Repeating a channel's
    // top bits at the bottom maps full scale to full scale: 0x20 becomes 0x80 | 0x02 = 0x82, and
    // 0x3F becomes 0xFF.
    const __m128i rgbMask = _mm_set1_epi32(0x003F3F3F), lowMask = _mm_set1_epi32(0x00030303);
    const __m128i alphaMask = _mm_set1_epi32(0x1F);
    u32 i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(pixels + i);
        const __m128i p = _mm_loadu_si128(at);
        const __m128i rgb = _mm_and_si128(p, rgbMask);
        const __m128i a = _mm_and_si128(_mm_srli_epi32(p, 24), alphaMask);
        const __m128i a8 = _mm_slli_epi32(_mm_or_si128(_mm_slli_epi32(a, 3), _mm_srli_epi32(a, 2)), 24);
        const __m128i c8 =
            _mm_or_si128(_mm_slli_epi32(rgb, 2), _mm_and_si128(_mm_srli_epi32(rgb, 4), lowMask));
        _mm_storeu_si128(at, _mm_or_si128(c8, a8));
    }
    for (; i < count; ++i) {
        const u32 p = pixels[i];
        const u32 rgb = p & 0x003F3F3Fu;
        const u32 a = (p >> 24) & 0x1F;
        pixels[i] = (rgb << 2) | ((rgb >> 4) & 0x00030303u) | (((a << 3) | (a >> 2)) << 24);
    }
}

void ConvertColor8888To6665(u32* pixels, u32 count) {
    const __m128i rgbMask = _mm_set1_epi32(0x003F3F3F);
    u32 i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(pixels + i);
        const __m128i p = _mm_loadu_si128(at);
        const __m128i rgb = _mm_and_si128(_mm_srli_epi32(p, 2), rgbMask);
        // Shifting right by 27 leaves just the top five alpha bits, so no mask is needed: 0xFF
        // becomes 0x1F, and an alpha below 8 becomes 0.
        _mm_storeu_si128(at, _mm_or_si128(rgb, _mm_slli_epi32(_mm_srli_epi32(p, 27), 24)));
    }
    for (; i < count; ++i) {
        const u32 p = pixels[i];
        pixels[i] = ((p >> 2) & 0x003F3F3Fu) | ((p >> 27) << 24);
    }
}

void ConvertColor6665To5551(const u32* src, u16* dst, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        const u32 p = src[i];
        // Dropping each channel's lowest bit undoes 2c + 1, so a colour widened from five bits
        // comes back unchanged. An alpha of 1 is enough to set bit 15.
        dst[i] = static_cast<u16>(((p >> 1) & 0x1F) | (((p >> 9) & 0x1F) << 5) | (((p >> 17) & 0x1F) << 10) |
                                  ((p >> 24) ? 0x8000 : 0));
    }
}

void ConvertColor8888To5551(const u32* src, u16* dst, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        const u32 p = src[i];
        // Taking the top five bits of each byte likewise undoes (c << 3) | (c >> 2).
        dst[i] = static_cast<u16>(((p >> 3) & 0x1F) | (((p >> 11) & 0x1F) << 5) | (((p >> 19) & 0x1F) << 10) |
                                  ((p >> 24) ? 0x8000 : 0));
    }
}

// The destination needs room for 3 * count bytes; bit 15 of the source is lost.
void ConvertColor5551To888(const u16* src, u8* dst, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        const u32 p = Pack<Widen8>(src[i], 0, false);
        dst[3 * i + 0] = static_cast<u8>(p);
        dst[3 * i + 1] = static_cast<u8>(p >> 8);
        dst[3 * i + 2] = static_cast<u8>(p >> 16);
    }
}

void FillLine16(u16* dst, u16 value, u64 count) {
    std::fill_n(dst, count, value);
}

void FillLine32(u32* dst, u32 value, u64 count) {
    std::fill_n(dst, count, value);
}
