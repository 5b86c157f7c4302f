// The xBRZ scaler: colour distances, the three colour modes' mixes, and whole pictures whose
// outputs follow from the corner analysis and the kernels.
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "filters/xbrz.h"
#include "filters/xbrz_color.h"

namespace {

using ScaleFn = void (*)(const u32*, u32*, s32, s32, const XbrzConfig&, s32, s32);

TEST(XbrzDistance, TableAndAlphaRules) {
    EXPECT_EQ(XbrzColorDistanceRgb(0xFF123456, 0x00123456), 1.0) << "a colour to itself, alpha ignored";
    EXPECT_NEAR(XbrzColorDistanceRgb(0xFFFFFFFF, 0xFF000000), 255.0, 255.0 * FLT_EPSILON);
    EXPECT_EQ(XbrzColorDistanceAlpha(0x00FFFFFF, 0x80123456), 128.0);
    // Texels are 0xAABBGGRR: the alpha modes weigh 0x102030 as the RGB mode weighs 0x302010.
    EXPECT_EQ(XbrzColorDistanceAlpha(0xFF102030, 0xFF405060), XbrzColorDistanceRgb(0xFF302010, 0xFF605040));
    const double d = XbrzColorDistanceRgb(0x80302010, 0x80605040);
    EXPECT_DOUBLE_EQ(XbrzColorDistanceAlpha(0x80102030, 0x80405060), 128 * d / 255);
    EXPECT_DOUBLE_EQ(XbrzColorDistanceAlphaFull(0x40102030, 0x80405060), 64 * d / 255 + 64);
    EXPECT_FALSE(XbrzEqualColor(0xFF112233, 0xFF112233, XBRZ_RGB, 1.0, 1.0)) << "1.0 is not below 1.0";
    EXPECT_TRUE(XbrzEqualColor(0xFF112233, 0xFF112233, XBRZ_ALPHA_FULL, 1.0, 30.0));
    EXPECT_FALSE(XbrzEqualColor(0xFF112233, 0xFF112233, 7, 1.0, 30.0));
    EXPECT_EQ(XbrzRotateBlend1(0xC0), 0x30);
    EXPECT_EQ(XbrzRotateBlend1(XbrzRotateBlend1(XbrzRotateBlend1(XbrzRotateBlend1(0x9D)))), 0x9D);
}

// Red 54 steps from black is 31.9 apart with red's weights but 27.4 with blue's: a texel pair
// (red in the low byte) that the alpha modes must tell apart at the tolerance of 30, and the
// same step in blue that they must take as equal.
TEST(XbrzDistance, TexelsWeighRedAsRed) {
    const u32 black = 0xFF000000, red = 0xFF000036, blue = 0xFF360000;
    EXPECT_EQ(XbrzColorDistanceAlpha(black, red), XbrzColorDistanceRgb(black, 0xFF360000));
    EXPECT_NEAR(XbrzColorDistanceAlpha(black, red), 31.88, 0.01);
    EXPECT_NEAR(XbrzColorDistanceAlpha(black, blue), 27.41, 0.01);
    for (XbrzColorMode mode : {XBRZ_ALPHA_BINARY, XBRZ_ALPHA_FULL}) {
        EXPECT_FALSE(XbrzEqualColor(black, red, mode, 1.0, 30.0)) << mode;
        EXPECT_TRUE(XbrzEqualColor(black, blue, mode, 1.0, 30.0)) << mode;
    }
    // The video filters' pixels the other way round.
    EXPECT_FALSE(XbrzEqualColor(black, 0xFF360000, XBRZ_RGB, 1.0, 30.0));
    EXPECT_TRUE(XbrzEqualColor(black, 0xFF000036, XBRZ_RGB, 1.0, 30.0));
}

TEST(XbrzMix, ThreeColourModes) {
    using Rgb = XbrzColorPolicyRgb;
    using Bin = XbrzColorPolicyBinaryAlpha;
    using Argb = XbrzColorPolicyArgb;
    const u32 white = 0xFFFFFFFF, black = 0xFF000000;
    EXPECT_EQ((Rgb::Mix<1, 2>(white, black)), 0x007F7F7Fu);
    EXPECT_EQ((Rgb::Mix<3, 4>(white, black)), 0x00BFBFBFu);
    EXPECT_EQ((Rgb::Mix<21, 100>(white, black)), 0x00353535u);
    EXPECT_EQ((Rgb::Mix<97, 100>(white, black)), 0x00F7F7F7u);
    EXPECT_EQ((Bin::Mix<1, 4>(0x01C0C0C0, 0x01404040)), 0xFF606060u);
    EXPECT_EQ((Bin::Mix<1, 4>(0x00FFFFFF, black)), black) << "a transparent front leaves the back";
    EXPECT_EQ((Bin::Mix<1, 4>(0x7F123456, 0x00FFFFFF)), 0x7F123456u) << "over transparent: the front whole";
    EXPECT_EQ((Bin::Mix<1, 4>(0x00123456, 0x00FFFFFF)), 0x00123456u);
    EXPECT_EQ((Argb::Mix<1, 4>(0x00123456, 0x00FFFFFF)), 0u);
    EXPECT_EQ((Argb::Mix<1, 4>(0xFF123456, 0x00FFFFFF)), 0x3F123456u);
    EXPECT_EQ((Argb::Mix<1, 4>(white, black)), 0xFF3F3F3Fu);
    EXPECT_EQ((Argb::Mix<1, 2>(white, 0x80000000)), 0xBFA9A9A9u) << "channels 255 x 255 / 383";
    for (u32 f : {0xFF8040C0u, 0x80FF0010u, 0x01020304u})
        for (u32 b : {0xFF000000u, 0x40FFFFFFu, 0x00808080u}) {
            EXPECT_EQ((Rgb::Mix<45, 100>(f, b)), (Rgb::Mix<9, 20>(f, b)));
            EXPECT_EQ((Bin::Mix<68, 100>(f, b)), (Bin::Mix<17, 25>(f, b)));
            EXPECT_EQ((Argb::Mix<86, 100>(f, b)), (Argb::Mix<43, 50>(f, b)));
            EXPECT_EQ((Argb::Mix<6, 100>(f, b)), (Argb::Mix<3, 50>(f, b)));
        }
}

std::vector<u32> Scale(ScaleFn fn, const std::vector<u32>& src, s32 w, s32 h, s32 f,
                       s32 endRow = 0x7FFFFFFF) {
    std::vector<u32> out((size_t)w * f * h * f, 0xDEADBEEF);
    fn(src.data(), out.data(), w, h, XbrzConfig(), 0, endRow);
    return out;
}

std::vector<u32> Replicated(const std::vector<u32>& src, s32 w, s32 h, s32 f) {
    std::vector<u32> out((size_t)w * f * h * f);
    for (s32 y = 0; y < h * f; ++y)
        for (s32 x = 0; x < w * f; ++x)
            out[(size_t)y * w * f + x] = src[(size_t)(y / f) * w + x / f];
    return out;
}

TEST(XbrzScale, PicturesWithoutEdgesToRoundAreReplicated) {
    const ScaleFn fns[] = {XbrzScaleImage_Rgb2x, XbrzScaleImage_Rgb3x, XbrzScaleImage_Rgb4x,
                           XbrzScaleImage_Rgb5x, XbrzScaleImage_Rgb6x};
    // A checkerboard's two diagonals weigh the same; a uniform picture, one column and one row
    // see two equal pixel pairs at every corner.
    std::vector<u32> checker(36), uniform(36, 0xFF336699), column(7), row(7);
    for (int i = 0; i < 36; ++i)
        checker[i] = ((i % 6) + (i / 6)) % 2 ? 0xFFFFFFFF : 0xFF000000;
    for (int i = 0; i < 7; ++i)
        column[i] = row[i] = 0xFF000000u + (u32)i * 0x231507;
    for (s32 f = 2; f <= 6; ++f) {
        const ScaleFn fn = fns[f - 2];
        EXPECT_EQ(Scale(fn, checker, 6, 6, f), Replicated(checker, 6, 6, f)) << f;
        EXPECT_EQ(Scale(fn, uniform, 6, 6, f), Replicated(uniform, 6, 6, f)) << f;
        EXPECT_EQ(Scale(fn, column, 1, 7, f), Replicated(column, 1, 7, f)) << f;
        EXPECT_EQ(Scale(fn, row, 7, 1, f), Replicated(row, 7, 1, f)) << f;
    }
    // No rows: nothing written.
    EXPECT_EQ(Scale(XbrzScaleImage_Rgb2x, uniform, 6, 6, 2, 0), std::vector<u32>(144, 0xDEADBEEF));
}

TEST(XbrzScale, SurfaceFormsScaleTheSourceSurfaceByTheirFactor) {
    using SurfaceFn = void (*)(const FilterSurface&, const FilterSurface&);
    const SurfaceFn surfaceFns[] = {ScaleXbrz2xSurface, ScaleXbrz3xSurface, ScaleXbrz4xSurface,
                                    ScaleXbrz5xSurface, ScaleXbrz6xSurface};
    const ScaleFn fns[] = {XbrzScaleImage_Rgb2x, XbrzScaleImage_Rgb3x, XbrzScaleImage_Rgb4x,
                           XbrzScaleImage_Rgb5x, XbrzScaleImage_Rgb6x};
    // A lone dark pixel (rounded corners) beside a diagonal line.
    std::vector<u32> src(7 * 5, 0xFFFFFFFF);
    src[2 * 7 + 2] = 0xFF000000;
    for (int i = 0; i < 5; ++i)
        src[i * 7 + 4 + (i > 2 ? 2 : i / 2)] = 0xFF2040C0;
    for (s32 f = 2; f <= 6; ++f) {
        std::vector<u32> dst((size_t)7 * f * 5 * f, 0xDEADBEEF);
        // The destination's own size is not looked at.
        surfaceFns[f - 2]({src.data(), 14, 7, 5}, {dst.data(), 2, 1, 1});
        EXPECT_EQ(dst, Scale(fns[f - 2], src, 7, 5, f)) << f;
    }
}

// One black pixel in white: every corner of it is a weak blend whose neighbouring corners are
// blended too, so each gets the rounded corner in white; nothing else changes.
TEST(XbrzScale, ALonePixelGetsItsFourCornersRounded) {
    std::vector<u32> src(16, 0xFFFFFFFF);
    src[1 * 4 + 1] = 0xFF000000;
    const struct {
        ScaleFn fn;
        s32 f;
        u32 alphaBlend;
    } cases[] = {
        {XbrzScaleImage_Rgb2x, 2, 0}, {XbrzScaleImage_Rgb4x, 4, 0}, {XbrzScaleImage_BinaryAlpha4x, 4, 0xFF}};
    for (const auto& c : cases) {
        const s32 f = c.f, tw = 4 * f;
        std::vector<u32> want = Replicated(src, 4, 4, f);
        const auto set = [&](s32 i, s32 j, u32 channel) {
            // Rotated cell (i, j) of each corner's frame in the black pixel's block.
            const s32 cells[4][2] = {{i, j}, {f - 1 - j, i}, {f - 1 - i, f - 1 - j}, {j, f - 1 - i}};
            for (const auto& cell : cells)
                want[(size_t)(f + cell[0]) * tw + f + cell[1]] = c.alphaBlend << 24 | channel * 0x010101;
        };
        if (f == 2) {
            set(1, 1, 53); // 255 x 21 / 100
        } else {
            set(3, 3, 173); // 255 x 68 / 100
            set(2, 3, 22);  // 255 x 9 / 100
            set(3, 2, 22);
        }
        EXPECT_EQ(Scale(c.fn, src, 4, 4, f), want) << f << "x alpha " << c.alphaBlend;
    }
}

// Bands scaled apart, on threads or one after the other, give the whole picture's result.
TEST(XbrzScale, BandsMatchTheWholePicture) {
    std::vector<u32> src(40 * 37);
    u32 seed = 12345;
    for (u32& p : src) {
        seed = seed * 1103515245 + 12345;
        p = (seed >> 16) & 1 ? 0xFF20A040 : ((seed >> 20) & 1 ? 0xFFE0E0E0 : 0x80102030);
    }
    for (XbrzColorMode mode : {XBRZ_RGB, XBRZ_ALPHA_BINARY, XBRZ_ALPHA_FULL})
        for (s32 f : {2, 3, 5}) {
            std::vector<u32> whole(src.size() * f * f), banded(whole.size()), threaded(whole.size());
            ASSERT_TRUE(XbrzScaleRows(mode, f, src.data(), whole.data(), 40, 37, XbrzConfig(), 0, 37));
            for (s32 first : {25, 11, 0})
                XbrzScaleRows(mode, f, src.data(), banded.data(), 40, 37, XbrzConfig(), first,
                              first == 25   ? 37
                              : first == 11 ? 25
                                            : 11);
            ASSERT_TRUE(
                XbrzScaleImageThreaded(mode, f, src.data(), threaded.data(), 40, 37, XbrzConfig(), 4));
            EXPECT_EQ(banded, whole) << mode << " " << f;
            EXPECT_EQ(threaded, whole) << mode << " " << f;
        }
    EXPECT_FALSE(XbrzScaleImageThreaded(XBRZ_RGB, 7, src.data(), nullptr, 40, 37, XbrzConfig()));
}

TEST(XbrzNearestNeighbor, SlicesInSourceAndTargetRows) {
    std::vector<u32> src(20);
    for (int i = 0; i < 20; ++i)
        src[i] = (u32)i + 1;
    std::vector<u32> trg(13 * 9);
    for (s32 mode : {0, 1}) {
        std::fill(trg.begin(), trg.end(), 0);
        XbrzNearestNeighborScale(src.data(), 5, 4, 20, trg.data(), 13, 9, 52, mode, mode == 1 ? -3 : 0, 99);
        for (s32 y = 0; y < 9; ++y)
            for (s32 x = 0; x < 13; ++x)
                ASSERT_EQ(trg[y * 13 + x], src[(y * 4 / 9) * 5 + x * 5 / 13])
                    << mode << ": " << x << "," << y;
    }
    std::fill(trg.begin(), trg.end(), 0);
    XbrzNearestNeighborScale(src.data(), 5, 4, 20, trg.data(), 13, 9, 52, 0, 1, 3);
    for (s32 y = 0; y < 9; ++y)
        EXPECT_EQ(trg[y * 13] != 0, y >= 3 && y <= 6) << y;
    std::fill(trg.begin(), trg.end(), 0);
    XbrzNearestNeighborScale(src.data(), 5, 4, 16, trg.data(), 13, 9, 52, 0, 0, 4);
    EXPECT_EQ(trg, std::vector<u32>(13 * 9, 0)) << "a source pitch below 4 x width";
}

} // namespace
