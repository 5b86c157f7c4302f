/*
 * Precomputes the colour effects so that blending or changing the brightness of a pixel becomes a
 * table read. One pass fills the blend blocks, one the widening tables and one the brightness
 * rows; none reads what another wrote, so their order is free. The arrays hold zeros until the
 * build has run, so it must come before the first look-up.
 */
#include "gpu/color_effect_tables.h"

u8 blendTables[COLOR_EFFECT_FACTOR_COUNT * COLOR_EFFECT_FACTOR_COUNT * BLEND_BLOCK_SIZE];
alignas(64) u16 brightUpTables16[COLOR_EFFECT_FACTOR_COUNT][COLOR15_COUNT];
alignas(64) u16 brightDownTables16[COLOR_EFFECT_FACTOR_COUNT][COLOR15_COUNT];
alignas(64) u32 brightUpTables6665[COLOR_EFFECT_FACTOR_COUNT][COLOR15_COUNT];
alignas(64) u32 brightDownTables6665[COLOR_EFFECT_FACTOR_COUNT][COLOR15_COUNT];
alignas(64) u32 brightUpTables8888[COLOR_EFFECT_FACTOR_COUNT][COLOR15_COUNT];
alignas(64) u32 brightDownTables8888[COLOR_EFFECT_FACTOR_COUNT][COLOR15_COUNT];
alignas(64) u32 ColorTable5551To6665[COLOR15_COUNT];
alignas(64) u32 ColorTable5551To8888[COLOR15_COUNT];

namespace {
// Zero is kept apart because 2c + 1 would turn black into 1; 31 maps to 63.
u32 Widen6(u32 c) {
    return c == 0 ? 0 : 2 * c + 1;
}
u32 Widen8(u32 c) {
    return (c << 3) | (c >> 2);
}
template <u32 (*Widen)(u32)> u32 WidenColor(u32 c15) {
    return Widen(c15 & 31) | (Widen((c15 >> 5) & 31) << 8) | (Widen((c15 >> 10) & 31) << 16);
}
u32 Channels(u32 r, u32 g, u32 b) {
    return r | (g << 5) | (b << 10);
}
} // namespace

void BuildColorEffectTables() {
    for (u32 eva = 0; eva < COLOR_EFFECT_FACTOR_COUNT; ++eva)
        for (u32 evb = 0; evb < COLOR_EFFECT_FACTOR_COUNT; ++evb) {
            u8* block = blendTables + (eva * COLOR_EFFECT_FACTOR_COUNT + evb) * BLEND_BLOCK_SIZE;
            for (u32 a = 0; a < 32; ++a)
                for (u32 b = 0; b < 32; ++b) {
                    // Two channels of 31 at factors 16 and 16 give 62, hence the clamp below; 20
                    // and 10 at factors 8 and 8 give 240 >> 4 = 15.
                    const u32 v = (a * eva + b * evb) >> 4;
                    block[a * 32 + b] = static_cast<u8>(v > 31 ? 31 : v);
                }
        }
    for (u32 c = 0; c < COLOR15_COUNT; ++c) {
        ColorTable5551To6665[c] = WidenColor<Widen6>(c) | 0x1F000000u;
        ColorTable5551To8888[c] = WidenColor<Widen8>(c) | 0xFF000000u;
    }
    for (u32 evy = 0; evy < COLOR_EFFECT_FACTOR_COUNT; ++evy)
        for (u32 c = 0; c < COLOR15_COUNT; ++c) {
            const u32 r = c & 31, g = (c >> 5) & 31, b = (c >> 10) & 31;
            // Neither direction leaves 0..31, which Channels relies on because it does not mask:
            // at evy 8 a channel of 10 goes up to 10 + (168 >> 4) = 20 or down to 5.
            const u32 up = Channels(r + (((31 - r) * evy) >> 4), g + (((31 - g) * evy) >> 4),
                                    b + (((31 - b) * evy) >> 4));
            const u32 down = Channels(r - ((r * evy) >> 4), g - ((g * evy) >> 4), b - ((b * evy) >> 4));
            brightUpTables16[evy][c] = static_cast<u16>(up);
            brightDownTables16[evy][c] = static_cast<u16>(down);
            // Widening follows the 5-bit arithmetic, so the brightness steps are the same in each
            // format.
            brightUpTables6665[evy][c] = WidenColor<Widen6>(up);
            brightDownTables6665[evy][c] = WidenColor<Widen6>(down);
            brightUpTables8888[evy][c] = WidenColor<Widen8>(up);
            brightDownTables8888[evy][c] = WidenColor<Widen8>(down);
        }
}
