/*
 * Each channel is rewritten in place as c + ((max - c) * evy >> 4) or c - (c * evy >> 4), in SSE2
 * groups first and then pixel by pixel for the remainder, with the same rounding in both.
 */
#include "gpu/master_brightness.h"

#include "gpu/color_effect_tables.h"
#include "gpu/pixel_ops_simd.h"

#include <algorithm>

void ScaleLineBrightness_5551(u16* pixels, u64 count, int mode, u8 intensity) {
    if (intensity == 0 || (mode != 1 && mode != 2)) return;
    const u32 evy = std::min<u32>(intensity, 16);
    // At 16 the shift cancels the factor, so every channel lands exactly on its maximum or on 0,
    // whatever the old colour.
    if (evy == 16) {
        std::fill_n(pixels, count, mode == 1 ? u16{0xFFFF} : u16{0x8000});
        return;
    }
    using namespace pixel_simd;
    const __m128i ev = _mm_set1_epi16(static_cast<short>(evy));
    const __m128i opaque = _mm_set1_epi16(static_cast<short>(0x8000));
    u64 i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i v = Load(pixels + i);
        // With evy 8, a channel of 10 rises to 10 + (21 * 8 >> 4) = 20 or falls to 5.
        Store(pixels + i, _mm_or_si128(mode == 1 ? Bright555<true>(v, ev) : Bright555<false>(v, ev), opaque));
    }
    const u16* table = mode == 1 ? brightUpTables16[evy] : brightDownTables16[evy];
    for (; i < count; ++i)
        pixels[i] = static_cast<u16>(table[pixels[i] & 0x7FFF] | 0x8000);
}

void ScaleLineBrightness_32(u32* pixels, u64 count, int mode, u8 intensity) {
    if (intensity == 0 || (mode != 1 && mode != 2)) return;
    const u32 evy = std::min<u32>(intensity, 16);
    if (evy == 16) {
        std::fill_n(pixels, count, mode == 1 ? 0xFFFFFFFFu : 0xFF000000u);
        return;
    }
    using namespace pixel_simd;
    const __m128i ev = _mm_set1_epi16(static_cast<short>(evy));
    // Bright32 scales the alpha byte along with the colours, so this OR is what restores full
    // opacity.
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    u64 i = 0;
    for (; i + 4 <= count; i += 4)
        Store(pixels + i,
              _mm_or_si128(Bright32<PIXEL_FORMAT_RGBA8888>(Load(pixels + i), ev, mode == 1), alpha));
    for (; i < count; ++i) {
        const u32 c = pixels[i];
        pixels[i] = (mode == 1 ? BrightUpColor<PIXEL_FORMAT_RGBA8888>(c, evy)
                               : BrightDownColor<PIXEL_FORMAT_RGBA8888>(c, evy)) |
                    0xFF000000u;
    }
}
