// The HQ and LQ kernels against outputs worked out from their case grids by hand, and their
// colour test and brightness pattern at the limits.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "filters/scalers.h"

namespace {

// Per channel (bytes 0-2) floor(sum(w_i * c_i) / total), byte 3 zero: the blends' definition.
u32 Weighted(std::initializer_list<std::pair<u32, u32>> parts) {
    u32 total = 0, out = 0;
    for (const auto& p : parts)
        total += p.second;
    for (int shift = 0; shift < 24; shift += 8) {
        u32 sum = 0;
        for (const auto& p : parts)
            sum += ((p.first >> shift) & 0xFF) * p.second;
        out |= (sum / total) << shift;
    }
    return out;
}

// A 3 x 3 neighbourhood w1..w9 (index 0 unused) run through a kernel as a picture of three rows
// of three; the block of the centre pixel, row by row.
using Kernel2 = void (*)(u32*, u32*, const u32*, const u32*, const u32*, u32);
using Kernel4 = void (*)(u32*, u32*, u32*, u32*, const u32*, const u32*, const u32*, u32);
struct Hood {
    u32 w[10];
};
std::vector<u32> Block2(Kernel2 k, const Hood& h) {
    const u32 prev[3] = {h.w[1], h.w[2], h.w[3]}, cur[3] = {h.w[4], h.w[5], h.w[6]},
              next[3] = {h.w[7], h.w[8], h.w[9]};
    u32 d0[6] = {}, d1[6] = {};
    k(d0, d1, prev, cur, next, 3);
    return {d0[2], d0[3], d1[2], d1[3]};
}
std::vector<u32> Block4(Kernel4 k, const Hood& h) {
    const u32 prev[3] = {h.w[1], h.w[2], h.w[3]}, cur[3] = {h.w[4], h.w[5], h.w[6]},
              next[3] = {h.w[7], h.w[8], h.w[9]};
    u32 d[4][12] = {};
    k(d[0], d[1], d[2], d[3], prev, cur, next, 3);
    std::vector<u32> out;
    for (auto& row : d)
        for (int c = 4; c < 8; ++c)
            out.push_back(row[c]);
    return out;
}

constexpr u32 BASE = 0xFF404040;
// The channel differences (d2, d1, d0) of bytes 2, 1, 0 added to BASE.
u32 Offset(int d2, int d1, int d0) {
    return (u32)((int)BASE + (d2 << 16) + (d1 << 8) + d0);
}

TEST(HqColorDiff, LimitsOfTheThreeDifferences) {
    const struct {
        int d2, d1, d0;
        int differ;
    } cases[] = {
        {64, 64, 64, 0}, {65, 64, 64, 1}, // luminance 192 / 193
        {28, 14, 0, 0},  {29, 14, 0, 1},  // red minus blue 28 / 29
        {0, 24, 0, 0},   {1, 25, 0, 1},   // 2 green minus red and blue 48 / 49
        {7, 7, 7, 0},                     // only the low three bits of each channel
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HqColorDiff(Offset(c.d2, c.d1, c.d0), BASE), c.differ)
            << c.d2 << "," << c.d1 << "," << c.d0;
        EXPECT_EQ(HqColorDiff(BASE, Offset(c.d2, c.d1, c.d0)), c.differ) << "swapped";
    }
    EXPECT_EQ(HqColorDiff(0x00123456, 0xFF123456), 0) << "byte 3 is never tested";
    EXPECT_EQ(HqBrightness(0xFFFFFFFF), 1984);
    EXPECT_EQ(HqBrightness(0x00070707), 0);
}

TEST(HqBlends, EachChannelRoundedDownWithByte3Cleared) {
    const u32 a = 0xFF10E0FF, b = 0x80FF0001, c = 0x12345678;
    EXPECT_EQ(HqMix31(a, b), Weighted({{a, 3}, {b, 1}}));
    EXPECT_EQ(HqMix211(a, b, c), Weighted({{a, 2}, {b, 1}, {c, 1}}));
    EXPECT_EQ(HqMix611(a, b, c), Weighted({{a, 6}, {b, 1}, {c, 1}}));
    EXPECT_EQ(HqMix521(a, b, c), Weighted({{a, 5}, {b, 2}, {c, 1}}));
    EXPECT_EQ(HqMix233(a, b, c), Weighted({{a, 2}, {b, 3}, {c, 3}}));
    EXPECT_EQ(HqMix1411(a, b, c), Weighted({{a, 14}, {b, 1}, {c, 1}}));
    EXPECT_EQ(HqMix53(a, b), Weighted({{a, 5}, {b, 3}}));
    EXPECT_EQ(HqMix11(a, b), Weighted({{a, 1}, {b, 1}}));
    EXPECT_EQ(HqMix71(a, b), Weighted({{a, 7}, {b, 1}}));
    EXPECT_EQ(HqMix211(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), 0x00FFFFFFu);
}

// Neighbours that count as equal to w5 but differ in their low bits, so each blend shows.
Hood NearlyFlat() {
    Hood h;
    for (int k = 1; k <= 9; ++k)
        h.w[k] = 0xFF808080 + (u32)k * 0x010000 + (u32)(k % 3);
    return h;
}

// Every neighbour differs from w5: the diagonal ones blue, the edge ones green.
Hood Alternating() {
    return Hood{{0, 0xFF0000FF, 0xFF00FF00, 0xFF0000FF, 0xFF00FF00, 0xFF808080, 0xFF00FF00, 0xFF0000FF,
                 0xFF00FF00, 0xFF0000FF}};
}

TEST(Hq2x, PatternsWorkedOutFromTheGrid) {
    // Pattern 0: four HqMix211 blends with the edge neighbours of each corner.
    Hood h = NearlyFlat();
    const u32* w = h.w;
    EXPECT_EQ(Block2(ScaleHq2x, h),
              (std::vector<u32>{HqMix211(w[5], w[2], w[4]), HqMix211(w[5], w[2], w[6]),
                                HqMix211(w[5], w[4], w[8]), HqMix211(w[5], w[6], w[8])}));
    // Pattern 0x0A (w2 and w4 differ from w5), with w2 and w4 alike, then unlike each other.
    h.w[2] = h.w[4] = 0xFF000000;
    EXPECT_EQ(Block2(ScaleHq2x, h), (std::vector<u32>{HqMix211(w[5], w[2], w[4]), HqMix31(w[5], w[3]),
                                                      HqMix31(w[5], w[7]), HqMix211(w[5], w[6], w[8])}));
    h.w[4] = 0xFF0000FF;
    EXPECT_EQ(Block2(ScaleHq2x, h)[0], HqMix31(w[5], w[1]));
    // Pattern 0x13 (w1, w2, w6 differ): top-left is code P, here with w2 and w6 alike.
    h = NearlyFlat();
    h.w[1] = 0xFF00FF00;
    h.w[2] = h.w[6] = 0xFF000000;
    EXPECT_EQ(Block2(ScaleHq2x, h), (std::vector<u32>{HqMix521(w[5], w[2], w[4]), HqMix233(w[5], w[2], w[6]),
                                                      HqMix211(w[5], w[4], w[8]), HqMix31(w[5], w[9])}));
    h.w[6] = 0xFF0000FF; // now w2 and w6 differ: P takes HqMix31(w5, w4), top-right HqMix31(w5, w3)
    EXPECT_EQ(Block2(ScaleHq2x, h)[0], HqMix31(w[5], w[4]));
    EXPECT_EQ(Block2(ScaleHq2x, h)[1], HqMix31(w[5], w[3]));
}

TEST(Hq2x, AllNeighboursDifferent) {
    // Pattern 0xFF: a corner is w5 itself where its two edge neighbours differ, else HqMix1411.
    Hood h = Alternating();
    const u32* w = h.w;
    // w2 = w4 = w6 = w8 (green): every corner blends.
    EXPECT_EQ(Block2(ScaleHq2x, h),
              (std::vector<u32>{HqMix1411(w[5], w[2], w[4]), HqMix1411(w[5], w[2], w[6]),
                                HqMix1411(w[5], w[4], w[8]), HqMix1411(w[5], w[6], w[8])}));
    h.w[2] = 0xFFFF0000; // w2 unlike w4 and w6: the top corners keep w5 with its byte 3
    EXPECT_EQ(Block2(ScaleHq2x, h)[0], 0xFF808080u);
    EXPECT_EQ(Block2(ScaleHq2x, h)[1], 0xFF808080u);
    EXPECT_EQ(Block2(ScaleHq2xS, h)[0], HqMix1411(w[5], w[2], w[4])) << "HQ2xS makes no pair tests";
}

TEST(Hq2xS, BrightnessSpreadDecidesThePattern) {
    // One step (8) in byte 0 gives a spread of 16 and limit 7: pattern 0.
    Hood h;
    for (u32& p : h.w)
        p = 0xFF808080;
    h.w[3] = 0xFF808088;
    const u32* w = h.w;
    EXPECT_EQ(Block2(ScaleHq2xS, h)[1], HqMix211(w[5], w[2], w[6]));
    // One step in byte 1: spread 24, limit 10, the changed neighbour differs (pattern 0x04):
    // top-right reads the grid at 0x01 on the mirrored neighbourhood, code B; with w5 the odd
    // one out every neighbour differs (0xFF) and the corners are HqMix1411 blends.
    h.w[3] = 0xFF808880;
    h.w[2] = 0xFF808081; // same brightness as w5, so the blends show which pixels they take
    EXPECT_EQ(Block2(ScaleHq2xS, h)[1], HqMix211(w[5], w[2], w[6]));
    for (u32& p : h.w)
        p = 0xFF808880;
    h.w[5] = 0xFF808080;
    EXPECT_EQ(Block2(ScaleHq2xS, h), std::vector<u32>(4, HqMix1411(w[5], w[2], w[4])));
}

TEST(Hq4x, PatternsWorkedOutFromTheGrids) {
    Hood h = NearlyFlat();
    const u32* w = h.w;
    const std::vector<u32> flat = {
        HqMix211(w[5], w[2], w[4]), HqMix521(w[5], w[2], w[4]), HqMix521(w[5], w[2], w[6]),
        HqMix211(w[5], w[2], w[6]), HqMix521(w[5], w[4], w[2]), HqMix611(w[5], w[2], w[4]),
        HqMix611(w[5], w[2], w[6]), HqMix521(w[5], w[6], w[2]), HqMix521(w[5], w[4], w[8]),
        HqMix611(w[5], w[4], w[8]), HqMix611(w[5], w[6], w[8]), HqMix521(w[5], w[6], w[8]),
        HqMix211(w[5], w[4], w[8]), HqMix521(w[5], w[8], w[4]), HqMix521(w[5], w[8], w[6]),
        HqMix211(w[5], w[6], w[8])};
    EXPECT_EQ(Block4(ScaleHq4x, h), flat);
    // Pattern 0x0A, top row, with w2 and w4 unlike each other, then alike.
    h.w[2] = 0xFF000000;
    h.w[4] = 0xFF0000FF;
    std::vector<u32> b = Block4(ScaleHq4x, h);
    EXPECT_EQ((std::vector<u32>{b[0], b[1], b[2], b[3]}),
              (std::vector<u32>{HqMix53(w[5], w[1]), HqMix31(w[5], w[1]), HqMix31(w[5], w[3]),
                                HqMix53(w[5], w[3])}));
    EXPECT_EQ(b[5], HqMix71(w[5], w[1]));
    h.w[4] = h.w[2];
    b = Block4(ScaleHq4x, h);
    EXPECT_EQ(b[0], HqMix11(w[2], w[4]));
    EXPECT_EQ(b[1], HqMix11(w[5], w[2]));
    EXPECT_EQ(b[5], w[5]);
}

TEST(Hq4x, AllNeighboursDifferent) {
    Hood h = Alternating();
    const u32* w = h.w;
    for (bool sVariant : {false, true}) {
        // Every edge neighbour alike: the corners are HqMix211 blends, the other twelve w5.
        const std::vector<u32> b = Block4(sVariant ? ScaleHq4xS : ScaleHq4x, h);
        for (int i = 0; i < 16; ++i) {
            const bool corner = i == 0 || i == 3 || i == 12 || i == 15;
            EXPECT_EQ(b[i], corner ? HqMix211(w[5], w[2], w[4]) : w[5]) << i << (sVariant ? " S" : "");
        }
    }
    h.w[2] = 0xFFFF0000;
    EXPECT_EQ(Block4(ScaleHq4x, h)[0], w[5]) << "w2 unlike w4";
    EXPECT_EQ(Block4(ScaleHq4xS, h)[0], HqMix211(w[5], w[2], w[4])) << "no pair tests";
}

TEST(Hq4x, RepeatedNeighbourhoodsGiveTheBlocksOfAFirstMeeting) {
    // A picture of three colours repeats its neighbourhoods; every interior pixel's block must be
    // the one its neighbourhood gives on a thread that has seen nothing before.
    constexpr s32 W = 16, H = 12;
    const u32 colours[3] = {0xFF000000, 0xFFFFFFFF, 0x80204080};
    std::vector<u32> src(W * H);
    u32 seed = 7;
    for (u32& p : src) {
        seed = seed * 1103515245 + 12345;
        p = colours[(seed >> 16) % 3];
    }
    for (auto kernel : {ScaleHq4x, ScaleHq4xS}) {
        std::vector<u32> dst((size_t)W * H * 16);
        const FilterSurface s{src.data(), 2 * W, W, H}, d{dst.data(), 8 * W, 4 * W, 4 * H};
        for (int pass = 0; pass < 2; ++pass) // the second pass finds every neighbourhood seen
            (kernel == ScaleHq4x ? ScaleHq4xSurfaces : ScaleHq4xSSurfaces)(s, d);
        for (s32 y = 1; y + 1 < H; ++y)
            for (s32 x = 1; x + 1 < W; ++x) {
                Hood h;
                for (int k = 1; k <= 9; ++k)
                    h.w[k] = src[(size_t)(y + (k - 1) / 3 - 1) * W + x + (k - 1) % 3 - 1];
                std::vector<u32> fresh;
                std::thread([&] { fresh = Block4(kernel, h); }).join();
                for (int i = 0; i < 16; ++i)
                    ASSERT_EQ(dst[(size_t)(4 * y + i / 4) * 4 * W + 4 * x + i % 4], fresh[i])
                        << x << "," << y << " output " << i;
            }
    }
}

TEST(HqKernels, PitchedWalkersCountTheirPitchesAsGiven) {
    // A picture with four spare pixels after each source row and eight after each destination row.
    constexpr s32 W = 5, H = 4, SPARE = 4;
    std::vector<u32> src((size_t)(W + SPARE) * H, 0x12345678);
    u32 seed = 3;
    for (s32 y = 0; y < H; ++y)
        for (s32 x = 0; x < W; ++x) {
            seed = seed * 1103515245 + 12345;
            src[(size_t)y * (W + SPARE) + x] = 0xFF000000 | (seed >> 8);
        }
    using Pitched = void (*)(const u32*, s32, u32*, s32, s32, s32);
    using Surfaces = void (*)(const FilterSurface&, const FilterSurface&);
    // Source pitch: 0 pixels, 1 bytes; destination pitch: 1 bytes, 2 16-bit units.
    const struct {
        const char* name;
        Pitched pitched;
        Surfaces surfaces;
        s32 scale, srcUnit, dstUnit;
    } cases[] = {
        {"HQ2x", ScaleHq2xPitched, ScaleHq2xSurfaces, 2, 0, 2},
        {"HQ2xS", ScaleHq2xSPitched, ScaleHq2xSSurfaces, 2, 0, 2},
        {"HQ4x", ScaleHq4xPitched, ScaleHq4xSurfaces, 4, 0, 1},
        {"HQ4xS", ScaleHq4xSPitched, ScaleHq4xSSurfaces, 4, 0, 1},
        {"LQ2x", ScaleLq2xPitched, ScaleLq2xSurfaces, 2, 1, 1},
        {"LQ2xS", ScaleLq2xSPitched, ScaleLq2xSSurfaces, 2, 1, 1},
    };
    for (const auto& c : cases) {
        const s32 dstRow = W * c.scale + 8;
        std::vector<u32> expected((size_t)dstRow * H * c.scale, 0xDEADBEEF), got = expected;
        c.surfaces({src.data(), 2 * (W + SPARE), W, H}, {expected.data(), 2 * dstRow, 0, 0});
        c.pitched(src.data(), c.srcUnit == 0 ? W + SPARE : 4 * (W + SPARE), got.data(),
                  c.dstUnit == 1 ? 4 * dstRow : 2 * dstRow, W, H);
        EXPECT_EQ(got, expected) << c.name;
        EXPECT_EQ(got[(size_t)dstRow - 1], 0xDEADBEEF) << c.name << ": nothing beyond the rows";
        EXPECT_NE(got[0], 0xDEADBEEF) << c.name;
    }
}

TEST(Lq2x, ExactEqualityAndTheReferencePixel) {
    Hood flat;
    for (u32& p : flat.w)
        p = 0xAB123456;
    EXPECT_EQ(Block2(ScaleLq2x, flat), std::vector<u32>(4, 0xAB123456u)) << "copies keep byte 3";
    // All neighbours different from w5 and from each other: pattern 0xFF, c = w5, no blend.
    Hood h;
    for (int k = 1; k <= 9; ++k)
        h.w[k] = 0xFF000000 + (u32)k * 0x111111;
    EXPECT_EQ(Block2(ScaleLq2x, h), std::vector<u32>(4, h.w[5]));
    // Pattern 0x0A with w2 = w4: top-left HqMix211(w1, w2, w4), w1 being w5's value.
    for (u32& p : h.w)
        p = 0xFF204060;
    h.w[2] = h.w[4] = 0xFF0000FF;
    EXPECT_EQ(Block2(ScaleLq2x, h),
              (std::vector<u32>{HqMix211(h.w[1], h.w[2], h.w[4]), 0xFF204060, 0xFF204060, 0xFF204060}));
}

TEST(Lq2xS, LowContrastTakesTheFirstNeighbour) {
    Hood h;
    for (u32& p : h.w)
        p = 0xFF838383;
    h.w[5] = 0xFF808080;
    h.w[1] = 0xFF818181;
    EXPECT_EQ(Block2(ScaleLq2xS, h), std::vector<u32>(4, 0xFF818181u)) << "pattern 0, c = w1";
    EXPECT_EQ(Block2(ScaleLq2x, h), std::vector<u32>(4, 0x00808080u)) << "every neighbour differs exactly";
    // Strong contrast: pattern 0xFF, each corner HqMix1411 of w5 with its edge neighbours.
    for (u32& p : h.w)
        p = 0xFFFFFFFF;
    h.w[5] = 0xFF000000;
    EXPECT_EQ(Block2(ScaleLq2xS, h), std::vector<u32>(4, HqMix1411(0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF)));
}

TEST(HqKernels, RowEndsAndWidths) {
    // Width 1: the pixel is its own left and right neighbour; width 0 writes nothing.
    const u32 prev[1] = {0xFF000000}, cur[1] = {0xFFFFFFFF}, next[1] = {0xFF000000};
    u32 d0[2] = {1, 1}, d1[2] = {1, 1};
    ScaleHq2x(d0, d1, prev, cur, next, 0);
    EXPECT_EQ(d0[0], 1u);
    ScaleHq2x(d0, d1, prev, cur, next, 1);
    // Pattern: w1-w3 and w7-w9 differ (0xE7); top-left reads grid [E][7] = 4: HqMix31(w5, w4 = w5).
    EXPECT_EQ(d0[0], HqMix31(cur[0], cur[0]));
    EXPECT_EQ(d1[1], HqMix31(cur[0], cur[0]));
}

} // namespace
