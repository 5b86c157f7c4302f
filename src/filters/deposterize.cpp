// The texture deposterize filter.
#include "filters/deposterize.h"

namespace {

// A neighbour within 23 of the texel in a channel pulls it; a far or transparent one counts as
// the texel itself, so a texel with no close neighbours keeps its value exactly (weights 512).
VL_FORCEINLINE u32 Pair(u32 cc, u32 n, int shift) {
    const u32 nn = (n >> shift) & 0xFF;
    if ((n >> 24) == 0) return 2 * cc;
    const int diff = (int)cc - (int)nn;
    return (diff <= 23 && diff >= -23) ? cc + nn : 2 * cc;
}

VL_FORCEINLINE u32 Smooth(u32 c, const u32 (&orth)[4], const u32 (&diag)[4]) {
    if ((c >> 24) == 0) return c;
    u32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const u32 cc = (c >> shift) & 0xFF;
        u32 o = 0, d = 0;
        for (int i = 0; i < 4; ++i) {
            o += Pair(cc, orth[i], shift);
            d += Pair(cc, diag[i], shift);
        }
        out |= ((104 * cc + 42 * o + 9 * d) >> 9) << shift;
    }
    return out;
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
