// Scanline and bilinear scalers: channel arithmetic instead of pattern decisions.
#include "filters/clamped_image.h"
#include "filters/frame_filter.h"
#include "filters/scalers.h"

namespace {

// Each of blue, green and red times factor / 16 (toward zero); the top byte from keep.
VL_FORCEINLINE u32 Fade(u32 p, u32 factor, u32 keep) {
    const u32 rb = (((p & 0xFF00FF) * factor) >> 4) & 0xFF00FF;
    const u32 g = (((p & 0x00FF00) * factor) >> 4) & 0x00FF00;
    return (keep & 0xFF000000) | rb | g;
}

// One body for both forms: KEEP_SOURCE_ALPHA writes the source pixel's top byte, otherwise the
// destination's stays.
template <bool KEEP_SOURCE_ALPHA>
void Scanline(const FilterSurface& src, const FilterSurface& dst, const u32 (&f)[4]) {
    ForEach2x2Block(src, dst, [&](u32 p, u32* top, u32* bottom) {
        u32* c[4] = {top, top + 1, bottom, bottom + 1};
        for (int i = 0; i < 4; ++i)
            *c[i] = Fade(p, f[i], KEEP_SOURCE_ALPHA ? p : *c[i]);
    });
}

u32 Factor(s32 intensity) {
    // The command line keeps intensities within 0-16; anything else fades fully or not at all.
    return (u32)(16 - (intensity < 0 ? 0 : intensity > 16 ? 16 : intensity));
}

struct Rgb {
    u32 r, g, b;
};
VL_FORCEINLINE Rgb Split(u32 p) {
    return {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
}
VL_FORCEINLINE u32 Join(u32 r, u32 g, u32 b) {
    return (r << 16) | (g << 8) | b;
}

template <bool PLUS>
void Bilinear(const u32* src, u32 srcRowBytes, u32* dst, u32 dstRowBytes, s32 width, s32 height) {
    const s64 sp = srcRowBytes / 4, dp = dstRowBytes / 4;
    for (s32 y = 0; y < height; ++y) {
        const u32* cur = src + (s64)y * sp;
        const u32* next = y + 1 < height ? cur + sp : cur;
        u32* d0 = dst + (s64)(2 * y) * dp;
        u32* d1 = d0 + dp;
        for (s32 x = 0; x < width; ++x) {
            const s32 x1 = x + 1 < width ? x + 1 : x; // the last pixel stands in for its right neighbour
            const Rgb P = Split(cur[x]), R = Split(cur[x1]), L = Split(next[x]), Q = Split(next[x1]);
            if (PLUS)
                d0[2 * x] =
                    Join((5 * P.r + R.r + L.r) >> 3, (5 * P.g + R.g + L.g) >> 3, (5 * P.b + R.b + L.b) >> 3);
            else
                d0[2 * x] = Join(P.r, P.g, P.b);
            d0[2 * x + 1] = Join((P.r + R.r) >> 1, (P.g + R.g) >> 1, (P.b + R.b) >> 1);
            d1[2 * x] = Join((P.r + L.r) >> 1, (P.g + L.g) >> 1, (P.b + L.b) >> 1);
            d1[2 * x + 1] = Join((P.r + R.r + L.r + Q.r) >> 2, (P.g + R.g + L.g + Q.g) >> 2,
                                 (P.b + R.b + L.b + Q.b) >> 2);
        }
    }
}

} // namespace

void ScaleScanline(const FilterSurface& src, const FilterSurface& dst, s32 topLeft, s32 topRight,
                   s32 bottomLeft, s32 bottomRight) {
    const u32 f[4] = {Factor(topLeft), Factor(topRight), Factor(bottomLeft), Factor(bottomRight)};
    if (src.width == 256)
        Scanline<true>(src, dst, f);
    else
        Scanline<false>(src, dst, f);
}

void ScaleScanline(const FilterSurface& src, const FilterSurface& dst) {
    const ScanlineIntensities& s = scanlineIntensities;
    ScaleScanline(src, dst, s.topLeft, s.topRight, s.bottomLeft, s.bottomRight);
}

void ScaleBilinear(const u32* src, u32 srcRowBytes, u32* dst, u32 dstRowBytes, s32 width, s32 height) {
    Bilinear<false>(src, srcRowBytes, dst, dstRowBytes, width, height);
}

void ScaleBilinearPlus(const u32* src, u32 srcRowBytes, u32* dst, u32 dstRowBytes, s32 width, s32 height) {
    Bilinear<true>(src, srcRowBytes, dst, dstRowBytes, width, height);
}
