// The xBRZ colour distances: the RGB one from a table of 2^24 floats (a Euclidean distance in
// YCbCr space with the BT.2020 luma weights on 8-bit channel differences), the alpha ones from it.
#include <cmath>
#include <cstdlib>
#include <memory>

#include "filters/xbrz.h"

namespace {

// Built on the first distance asked for, from any thread; read-only afterwards.
const float* DistanceTable() {
    // A function-local static is initialised once even when several threads arrive together; the
    // others wait until the table is filled.
    static const std::unique_ptr<float[]> table = [] {
        std::unique_ptr<float[]> t(new float[1u << 24]);
        constexpr double K_B = 0.0593, K_R = 0.2627, K_G = 1 - K_B - K_R;
        constexpr double SCALE_B = 0.2825125340358388, SCALE_R = 0.4598874316977486;
        for (u32 i = 0; i < (1u << 24); ++i) {
            // Undoes HalfDiff: an index byte stands for the odd difference 2 x byte - 255. Equal
            // channels give byte 127, read as -1, which is why a colour against itself comes out
            // as 1 and not 0.
            const double dr = 2.0 * ((i >> 16) & 0xFF) - 255, dg = 2.0 * ((i >> 8) & 0xFF) - 255,
                         db = 2.0 * (i & 0xFF) - 255;
            const double y = K_R * dr + K_G * dg + K_B * db;
            // The scales are the squares of 0.5 / (1 - K_B) and 0.5 / (1 - K_R). Black against
            // white has no colour part and gives 255.
            t[i] = (float)std::sqrt(y * y + (db - y) * (db - y) * SCALE_B + (dr - y) * (dr - y) * SCALE_R);
        }
        return t;
    }();
    return table.get();
}

// Adding 255 first keeps the sum in 0 to 510, so the half fits an index byte. Even differences
// round down: 10 becomes 132, read back as 9, and -10 becomes 122, read back as -11, so swapping a
// and b can shift a distance slightly.
VL_FORCEINLINE u32 HalfDiff(u32 a, u32 b, int shift) {
    return (u32)(((int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF) + 255) / 2);
}

} // namespace

double XbrzColorDistanceRgb(u32 a, u32 b) {
    const float* t = DistanceTable();
    return t[(HalfDiff(a, b, 16) << 16) | (HalfDiff(a, b, 8) << 8) | HalfDiff(a, b, 0)];
}

double XbrzColorDistanceAlpha(u32 a, u32 b) {
    const u32 aa = a >> 24, ab = b >> 24;
    // Two transparent texels are at distance 0 whatever colours they hold.
    if (aa == 0) return ab;
    if (ab == 0) return aa;
    // Texels hold red in the low byte: the table's red index (bits 16-23) takes their bits 0-7.
    const double d =
        DistanceTable()[(HalfDiff(a, b, 0) << 16) | (HalfDiff(a, b, 8) << 8) | HalfDiff(a, b, 16)];
    constexpr double INV_255 = 1.0 / 255;
    if (aa == ab) return aa == 255 ? d : aa * d * INV_255;
    // Same colour with alphas 255 and 128: 128 x 1 / 255 + 127, about 127.5.
    return (aa < ab ? aa : ab) * d * INV_255 + std::abs((int)aa - (int)ab);
}

double XbrzColorDistanceAlphaFull(u32 a, u32 b) {
    return XbrzColorDistanceAlpha(a, b);
}

// An unknown mode makes no two colours equal.
bool XbrzEqualColor(u32 a, u32 b, u32 mode, double, double tolerance) {
    if (mode == XBRZ_RGB) return XbrzColorDistanceRgb(a, b) < tolerance;
    if (mode == XBRZ_ALPHA_BINARY || mode == XBRZ_ALPHA_FULL)
        return XbrzColorDistanceAlphaFull(a, b) < tolerance;
    return false;
}

void XbrzNearestNeighborScale(const u32* src, s32 srcWidth, s32 srcHeight, s32 srcPitch, u32* trg,
                              s32 trgWidth, s32 trgHeight, s32 trgPitch, s32 sliceMode, s32 firstRow,
                              s32 lastRow) {
    if (srcPitch < 4 * srcWidth || trgPitch < 4 * trgWidth) return;
    if (firstRow < 0) firstRow = 0;
    const auto srcRow = [&](s64 y) {
        return reinterpret_cast<const u32*>(reinterpret_cast<const u8*>(src) + y * srcPitch);
    };
    const auto trgRow = [&](s64 y) {
        return reinterpret_cast<u32*>(reinterpret_cast<u8*>(trg) + y * trgPitch);
    };
    if (sliceMode == 0) {
        if (lastRow > srcHeight) lastRow = srcHeight;
        if (firstRow >= lastRow || trgWidth <= 0 || trgHeight <= 0) return;
        const auto ceilDiv = [](s64 n, s64 d) { return (n + d - 1) / d; };
        for (s32 y = firstRow; y < lastRow; ++y) {
            // The rounded-up bounds invert the rounded-down division of mode 1, so both modes pick
            // the same source pixels. Going from 3 rows to 2, source rows 0 and 1 get target rows
            // 0 and 1, and row 2 gets the empty range [2, 2).
            const s64 y0 = ceilDiv((s64)trgHeight * y, srcHeight),
                      y1 = ceilDiv((s64)trgHeight * (y + 1), srcHeight);
            if (y0 >= y1) continue;
            const u32* s = srcRow(y);
            for (s32 x = 0; x < srcWidth; ++x) {
                const s64 x0 = ceilDiv((s64)trgWidth * x, srcWidth),
                          x1 = ceilDiv((s64)trgWidth * (x + 1), srcWidth);
                for (s64 ty = y0; ty < y1; ++ty)
                    for (s64 tx = x0; tx < x1; ++tx)
                        trgRow(ty)[tx] = s[x];
            }
        }
    } else if (sliceMode == 1) {
        if (lastRow > trgHeight) lastRow = trgHeight;
        if (firstRow >= lastRow || srcHeight <= 0 || srcWidth <= 0) return;
        for (s32 y = firstRow; y < lastRow; ++y) {
            const u32* s = srcRow((s64)srcHeight * y / trgHeight);
            u32* t = trgRow(y);
            for (s32 x = 0; x < trgWidth; ++x)
                t[x] = s[(s64)srcWidth * x / trgWidth];
        }
    }
}
