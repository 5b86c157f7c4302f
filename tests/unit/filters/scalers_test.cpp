// The 2xSaI, EPX, nearest, scanline and bilinear scalers and the deposterize filter on small
// pictures whose outputs follow from their rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filters/deposterize.h"
#include "filters/scalers.h"

namespace {

struct Picture {
    s32 w, h;
    std::vector<u32> px;
    Picture(s32 width, s32 height, u32 fill = 0) : w(width), h(height), px((size_t)width * height, fill) {}
    u32& at(s32 x, s32 y) { return px[(size_t)y * w + x]; }
    FilterSurface Surface() { return {px.data(), 2 * w, w, h, nullptr}; }
};

constexpr u32 P = 0xFF102030, Q = 0xFF405060;

// Columns 0-1 P, 2-3 Q: the pixel left of the edge is (1, 1).
Picture VerticalEdge() {
    Picture p(4, 4);
    for (s32 y = 0; y < 4; ++y)
        for (s32 x = 0; x < 4; ++x)
            p.at(x, y) = x < 2 ? P : Q;
    return p;
}

using SaiFn = void (*)(const u32*, u32, u32*, u32, s32, s32);

TEST(Sai, VerticalEdgeBetweenFlatAreas) {
    EXPECT_EQ(SaiMix(P, Q), 0x00283848u);
    EXPECT_EQ(SaiMix(P, P), P) << "equal pixels keep their top byte";
    EXPECT_EQ(SaiQuadMix(P, Q, P, Q), 0x00283848u);
    const u32 m = 0x00283848;
    const struct {
        const char* name;
        SaiFn fn;
        u32 tl, tr, bl, br;
    } cases[] = {
        {"2xSaI", Scale2xSaI, P, m, P, 0x00283848},
        {"Super2xSaI", ScaleSuper2xSaI, P, m, P, m},
        {"SuperEagle", ScaleSuperEagle, 0x00162636, 0x003A4A5A, 0x00162636, 0x003A4A5A},
    };
    for (const auto& c : cases) {
        Picture src = VerticalEdge(), dst(8, 8);
        c.fn(src.px.data(), 16, dst.px.data(), 32, 4, 4);
        EXPECT_EQ(dst.at(2, 2), c.tl) << c.name;
        EXPECT_EQ(dst.at(3, 2), c.tr) << c.name;
        EXPECT_EQ(dst.at(2, 3), c.bl) << c.name;
        EXPECT_EQ(dst.at(3, 3), c.br) << c.name;
        EXPECT_EQ(dst.at(0, 0), P) << c.name << ": inside a flat area the colour stays, top byte too";
        EXPECT_EQ(dst.at(7, 7), Q) << c.name;
    }
}

TEST(Sai, VotesOfTheDiagonalCase) {
    EXPECT_EQ(SaiVote(1, 2, 2, 2), 1);
    EXPECT_EQ(SaiVote(1, 2, 1, 1), -1);
    EXPECT_EQ(SaiVote(1, 2, 1, 2), 0);
    // A = D, B = C, A != B in a 4 x 4 neighbourhood of A at (1, 1); G = E = B votes for A in
    // 2xSaI, the other pairs mixed.
    const u32 A = 0xFF0000FF, B = 0xFF00FF00;
    Picture src(4, 4, 0xFF777777);
    src.at(1, 1) = A, src.at(2, 2) = A, src.at(2, 1) = B, src.at(1, 2) = B;
    src.at(0, 1) = B, src.at(1, 0) = B; // G and E
    Picture dst(8, 8);
    Scale2xSaI(src.px.data(), 16, dst.px.data(), 32, 4, 4);
    EXPECT_EQ(dst.at(3, 3), A);
    // With every voted pair mixed, SuperEagle keeps A, C, C, A and Super2xSaI mixes TR and BR.
    src.at(0, 1) = 0xFF111111, src.at(1, 0) = 0xFF222222;
    ScaleSuperEagle(src.px.data(), 16, dst.px.data(), 32, 4, 4);
    EXPECT_EQ((std::vector<u32>{dst.at(2, 2), dst.at(3, 2), dst.at(2, 3), dst.at(3, 3)}),
              (std::vector<u32>{A, B, B, A}));
    ScaleSuper2xSaI(src.px.data(), 16, dst.px.data(), 32, 4, 4);
    EXPECT_EQ(dst.at(3, 2), SaiMix(A, B));
    EXPECT_EQ(dst.at(3, 3), SaiMix(A, B));
}

// Channel fields of the two 16-bit formats, low bit and width, red first.
struct Format16 {
    u32 format;
    int shift[3], bits[3];
};
constexpr Format16 RGB565 = {565, {11, 5, 0}, {5, 6, 5}}, RGB555 = {555, {10, 5, 0}, {5, 5, 5}};

u16 Pack16(const Format16& f, const int ch[3]) {
    u32 v = 0;
    for (int i = 0; i < 3; ++i)
        v |= (u32)ch[i] << f.shift[i];
    return (u16)v;
}
// Per channel floor(sum(weight x channel) / total).
u16 Weighted16(const Format16& f, std::initializer_list<std::pair<u16, int>> parts) {
    int total = 0, out[3] = {};
    for (const auto& p : parts)
        total += p.second;
    for (int i = 0; i < 3; ++i) {
        int sum = 0;
        for (const auto& p : parts)
            sum += (int)((p.first >> f.shift[i]) & ((1u << f.bits[i]) - 1)) * p.second;
        out[i] = sum / total;
    }
    return Pack16(f, out);
}

struct Masks16Guard {
    ~Masks16Guard() { // the start-up values: the 32-bit column with the RGB565 field masks
        SaiInitMasks(565, 16);
        SaiInitMasks(0, 32);
    }
};

using Sai16Fn = void (*)(const u16*, u32, u16*, u32, s32, s32);

TEST(Sai16, VerticalEdgeInBothFormats) {
    Masks16Guard guard;
    for (const Format16& f : {RGB565, RGB555}) {
        ASSERT_EQ(SaiInitMasks(f.format, 16), 1);
        const int pc[3] = {4, 8, 12}, qc[3] = {9, 21, 6};
        const u16 p = Pack16(f, pc), q = Pack16(f, qc);
        const u16 m = Weighted16(f, {{p, 1}, {q, 1}});
        const struct {
            const char* name;
            Sai16Fn fn;
            u16 tl, tr, bl, br;
        } cases[] = {
            {"2xSaI", Scale2xSaI16, p, m, p, Weighted16(f, {{p, 2}, {q, 2}})},
            {"Super2xSaI", ScaleSuper2xSaI16, p, m, p, m},
            {"SuperEagle", ScaleSuperEagle16, Weighted16(f, {{p, 3}, {m, 1}}),
             Weighted16(f, {{q, 3}, {m, 1}}), Weighted16(f, {{p, 3}, {m, 1}}),
             Weighted16(f, {{q, 3}, {m, 1}})},
        };
        for (const auto& c : cases) {
            std::vector<u16> src(16), dst(64, 0xBEEF);
            for (int i = 0; i < 16; ++i)
                src[i] = i % 4 < 2 ? p : q;
            c.fn(src.data(), 8, dst.data(), 16, 4, 4);
            const std::string what = std::string(c.name) + " " + std::to_string(f.format);
            EXPECT_EQ((std::vector<u16>{dst[2 * 8 + 2], dst[2 * 8 + 3], dst[3 * 8 + 2], dst[3 * 8 + 3]}),
                      (std::vector<u16>{c.tl, c.tr, c.bl, c.br}))
                << what;
            EXPECT_EQ(dst[0], p) << what;
            EXPECT_EQ(dst[63], q) << what;
        }
    }
    // Depth 24 is no format: nothing changes.
    const u32 before = SaiColorMask;
    EXPECT_EQ(SaiInitMasks(565, 24), 0);
    EXPECT_EQ(SaiInitMasks(444, 16), 0);
    EXPECT_EQ(SaiColorMask, before);
    // The 32-bit scalers keep their own masks whatever the 16-bit ones are.
    EXPECT_EQ(SaiMix(P, Q), 0x00283848u);
}

TEST(Sai16, ToSizeInterpolatesBetweenSourcePixels) {
    Masks16Guard guard;
    SaiInitMasks(565, 16);
    const Format16& f = RGB565;
    // 9 x 7 to 20 x 13: twelve rows (steps of 6/12 of a row) of twenty pixels (steps of 8/19).
    std::vector<u16> src(9 * 7, 0x1234), dst(20 * 14, 0xBEEF);
    Scale2xSaIToSize(src.data(), 18, dst.data(), 40, 20, 13, 9, 7);
    for (size_t i = 0; i < dst.size(); ++i)
        ASSERT_EQ(dst[i], i < 12 * 20 ? 0x1234 : 0xBEEF) << i;
    std::fill(dst.begin(), dst.end(), 0xBEEF);
    Scale2xSaIToSize(src.data(), 18, dst.data(), 40, 20, 13, 9, 1);
    EXPECT_EQ(dst, std::vector<u16>(20 * 14, 0xBEEF)) << "one source row";
    // Four different pixels: the four-way blend at the quarter steps of a 3 x 3 output.
    const int ac[3] = {31, 0, 0}, bc[3] = {0, 63, 0}, cc[3] = {0, 0, 31}, dc[3] = {10, 20, 30};
    const u16 a = Pack16(f, ac), b = Pack16(f, bc), c = Pack16(f, cc), d = Pack16(f, dc);
    const u16 quad[4] = {a, b, c, d};
    u16 out[9];
    std::fill(std::begin(out), std::end(out), 0xBEEF);
    Scale2xSaIToSize(quad, 4, out, 6, 3, 3, 2, 2);
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(out[1], Weighted16(f, {{a, 16}, {b, 16}}));
    EXPECT_EQ(out[3], Weighted16(f, {{a, 16}, {c, 16}}));
    EXPECT_EQ(out[4], Weighted16(f, {{a, 8}, {b, 8}, {c, 8}, {d, 8}}));
    EXPECT_EQ(out[2], 0xBEEF) << "the last column lies on the source's edge";
    EXPECT_EQ(out[6], 0xBEEF);
    EXPECT_EQ(SaiBlend16(a, a, 0xFFFF), a);
    EXPECT_EQ(SaiBlend16(a, b, 8u << 11), Weighted16(f, {{a, 24}, {b, 8}}));
}

TEST(Sai, SurfaceFormsForwardTheirPitches) {
    Picture src = VerticalEdge(), viaSurface(8, 8), direct(8, 8);
    ScaleSuperEagleSurface(src.Surface(), viaSurface.Surface());
    ScaleSuperEagle(src.px.data(), 16, direct.px.data(), 32, 4, 4);
    EXPECT_EQ(viaSurface.px, direct.px);
    Scale2xSaISurface(src.Surface(), viaSurface.Surface());
    Scale2xSaI(src.px.data(), 16, direct.px.data(), 32, 4, 4);
    EXPECT_EQ(viaSurface.px, direct.px);
    ScaleSuper2xSaISurface(src.Surface(), viaSurface.Surface());
    ScaleSuper2xSaI(src.px.data(), 16, direct.px.data(), 32, 4, 4);
    EXPECT_EQ(viaSurface.px, direct.px);
}

// A one-pixel picture is every neighbour of itself: each scaler fills its block with the colour
// (a blend clears the top byte, a copy keeps it).
TEST(Scalers, AOnePixelPictureReplicates) {
    constexpr u32 C = 0xAB336699;
    using SurfaceFn = void (*)(const FilterSurface&, const FilterSurface&);
    const struct {
        const char* name;
        SurfaceFn fn;
        int scale;
    } surfaceCases[] = {
        {"2xSaI", Scale2xSaISurface, 2},
        {"Super2xSaI", ScaleSuper2xSaISurface, 2},
        {"SuperEagle", ScaleSuperEagleSurface, 2},
        {"Nearest 2X", ScaleNearest2x, 2},
        {"EPX", ScaleEpx, 2},
        {"EPX+", ScaleEpxPlus, 2},
        {"HQ2x", ScaleHq2xSurfaces, 2},
        {"HQ2xS", ScaleHq2xSSurfaces, 2},
        {"LQ2x", ScaleLq2xSurfaces, 2},
        {"LQ2xS", ScaleLq2xSSurfaces, 2},
        {"HQ4x", ScaleHq4xSurfaces, 4},
        {"HQ4xS", ScaleHq4xSSurfaces, 4},
    };
    for (const auto& c : surfaceCases) {
        Picture src(1, 1, C), dst(c.scale, c.scale, 0xDEADBEEF);
        c.fn(src.Surface(), dst.Surface());
        for (u32 p : dst.px)
            EXPECT_EQ(p & 0xFFFFFF, C & 0xFFFFFF) << c.name;
    }
    Picture src(1, 1, C), dst(2, 2, 0xDEADBEEF);
    ScaleBilinear(src.px.data(), 4, dst.px.data(), 8, 1, 1);
    for (u32 p : dst.px)
        EXPECT_EQ(p & 0xFFFFFF, C & 0xFFFFFF) << "bilinear";
    Masks16Guard guard;
    SaiInitMasks(555, 16);
    for (Sai16Fn fn : {Scale2xSaI16, ScaleSuper2xSaI16, ScaleSuperEagle16}) {
        const u16 one = 0x1234;
        u16 out[4] = {};
        fn(&one, 2, out, 4, 1, 1);
        for (u16 p : out)
            EXPECT_EQ(p, one);
    }
}

TEST(Epx, RulesOfTheTwoTimesScalers) {
    // EPX+: u = l = blue, r = d = c (black): TL averages u and l, BR averages r and d (top byte
    // cleared although r = d = c), TR and BL keep c.
    Picture src(3, 3, 0xFF000000);
    src.at(1, 0) = src.at(0, 1) = 0xFF0000FF;
    Picture dst(6, 6);
    ScaleEpxPlus(src.Surface(), dst.Surface());
    EXPECT_EQ(dst.at(2, 2), 0x000000FFu);
    EXPECT_EQ(dst.at(3, 2), 0xFF000000u);
    EXPECT_EQ(dst.at(2, 3), 0xFF000000u);
    EXPECT_EQ(dst.at(3, 3), 0x00000000u);
    EXPECT_EQ(EpxColorDistance(0xFF0000FF, 0xFF000000), 510u);
    // EPX: left = up takes the top-left; equal left and right neighbours copy c everywhere.
    ScaleEpx(src.Surface(), dst.Surface());
    EXPECT_EQ(dst.at(2, 2), 0xFF0000FFu);
    EXPECT_EQ(dst.at(3, 3), 0xFF000000u);
    src.at(2, 1) = 0xFF0000FF;
    ScaleEpx(src.Surface(), dst.Surface());
    EXPECT_EQ(dst.at(2, 2), 0xFF000000u);
    // Nearest 2X replicates.
    ScaleNearest2x(src.Surface(), dst.Surface());
    for (s32 y = 0; y < 6; ++y)
        for (s32 x = 0; x < 6; ++x)
            ASSERT_EQ(dst.at(x, y), src.at(x / 2, y / 2));
}

TEST(Epx, OneAndAHalfTimesBlocks) {
    Picture src(4, 4);
    for (s32 i = 0; i < 16; ++i)
        src.px[i] = 0xFF000000u + (u32)i * 0x010203;
    Picture dst(6, 6);
    ScaleNearest1_5x(src.Surface(), dst.Surface());
    const u32 P0 = src.at(2, 2), P1 = src.at(3, 2), P2 = src.at(2, 3), P3 = src.at(3, 3);
    EXPECT_EQ((std::vector<u32>{dst.at(3, 3), dst.at(4, 3), dst.at(5, 3), dst.at(3, 4), dst.at(4, 4),
                                dst.at(5, 4), dst.at(3, 5), dst.at(4, 5), dst.at(5, 5)}),
              (std::vector<u32>{P0, P1, P1, P2, P3, P3, P2, P3, P3}));
    // Nearest+ on the last block column and row pair: every condition of the clamped neighbours
    // fails, so the third column is P1, P3, P3 and the third row P2, P3, P3.
    ScaleNearestPlus1_5x(src.Surface(), dst.Surface());
    EXPECT_EQ((std::vector<u32>{dst.at(5, 3), dst.at(5, 4), dst.at(5, 5), dst.at(3, 5), dst.at(4, 5)}),
              (std::vector<u32>{P1, P3, P3, P2, P3}));
    // Flat areas stay flat under every 1.5x scaler.
    for (auto fn : {ScaleEpx1_5x, ScaleEpxPlus1_5x, ScaleNearestPlus1_5x}) {
        Picture flat(4, 4, 0xFF445566), out(6, 6);
        fn(flat.Surface(), out.Surface());
        EXPECT_EQ(out.px, std::vector<u32>(36, 0xFF445566u));
    }
}

TEST(Scanline, FadesEachPixelOfTheBlock) {
    for (s32 width : {256, 4}) {
        Picture src(width, 2, 0xFFFFFFFF), dst(2 * width, 4);
        ScaleScanline(src.Surface(), dst.Surface(), 0, 2, 2, 4);
        // 255 x 14 / 16 = 223, 255 x 12 / 16 = 191; the top byte only on the native width.
        const u32 top = width == 256 ? 0xFF000000u : 0;
        EXPECT_EQ(dst.at(0, 0), top | 0xFFFFFFu) << width;
        EXPECT_EQ(dst.at(1, 0), top | 0xDFDFDFu) << width;
        EXPECT_EQ(dst.at(0, 1), top | 0xDFDFDFu) << width;
        EXPECT_EQ(dst.at(1, 1), top | 0xBFBFBFu) << width;
    }
    Picture src(4, 1, 0xFF123456), dst(8, 2);
    ScaleScanline(src.Surface(), dst.Surface(), 0, 0, 16, 16);
    EXPECT_EQ(dst.at(1, 0), 0x00123456u);
    EXPECT_EQ(dst.at(1, 1), 0x00000000u);
}

TEST(Bilinear, AveragesWithTheRightAndLowerNeighbours) {
    Picture src(2, 1);
    src.at(0, 0) = 0xFF000000, src.at(1, 0) = 0xFF0000FF;
    Picture dst(4, 2);
    ScaleBilinear(src.px.data(), 8, dst.px.data(), 16, 2, 1);
    EXPECT_EQ(dst.at(0, 0), 0x00000000u);
    EXPECT_EQ(dst.at(1, 0), 0x0000007Fu);
    EXPECT_EQ(dst.at(3, 0), 0x000000FFu) << "the last column averages with itself";
    EXPECT_EQ(dst.at(1, 1), dst.at(1, 0)) << "the last row averages with itself";
    ScaleBilinearPlus(src.px.data(), 8, dst.px.data(), 16, 2, 1);
    EXPECT_EQ(dst.at(0, 0), 0x0000001Fu) << "(5 x 0 + 255 + 0) / 8";
}

u32 Gray(u32 v, u32 a = 0xFF) {
    return a << 24 | v << 16 | v << 8 | v;
}

std::vector<u32> Deposterize(Picture& src) {
    Picture out(src.w, src.h), work(src.w, src.h);
    FilterSurface d = out.Surface();
    d.workBuffer = work.px.data();
    DeposterizeTexture(src.Surface(), d);
    return out.px;
}

TEST(Deposterize, PullsCloseNeighboursOnly) {
    Picture flat(4, 4, Gray(0x80));
    EXPECT_EQ(Deposterize(flat), flat.px);
    // One orthogonal neighbour 20 higher: one pass raises the texel by (42 x 20) >> 9 = 1.
    Picture one(3, 3, Gray(100));
    one.at(2, 1) = Gray(120);
    std::vector<u32> pass(9);
    DeposterizePass(one.px.data(), pass.data(), 3, 3);
    EXPECT_EQ(pass[4], Gray(101));
    // A difference of 23 pulls, 24 does not.
    for (u32 diff : {23u, 24u}) {
        Picture p(3, 3, Gray(100));
        for (s32 x = 0; x < 3; ++x)
            p.at(x, 0) = Gray(100 + diff);
        DeposterizePass(p.px.data(), pass.data(), 3, 3);
        EXPECT_EQ(pass[4] != Gray(100), diff == 23) << diff;
    }
    // Transparent texels stay and never pull; alpha is smoothed like a colour.
    Picture t(3, 3, Gray(100));
    t.at(1, 1) = Gray(110, 0);
    DeposterizePass(t.px.data(), pass.data(), 3, 3);
    EXPECT_EQ(pass, t.px) << "the transparent centre neither changes nor pulls";
    t.at(1, 1) = Gray(100, 0xF0);
    DeposterizePass(t.px.data(), pass.data(), 3, 3);
    EXPECT_EQ(pass[4], Gray(100, 0xF5)) << "alpha (104 x 240 + 42 x 4 x 495 + 9 x 4 x 495) >> 9";
}

// The pass as its rules read, texel by texel, against the filter on a noisy picture.
TEST(Deposterize, NoisyPictureFollowsTheRules) {
    Picture src(13, 7);
    u32 seed = 7;
    for (u32& p : src.px) {
        seed = seed * 1103515245 + 12345;
        p = ((seed >> 8) & 0x3F3F3F3F) + 0x60606060;
        if ((seed >> 28) == 0) p &= 0x00FFFFFF;
    }
    std::vector<u32> got(src.px.size());
    DeposterizePass(src.px.data(), got.data(), src.w, src.h);
    for (s32 y = 0; y < src.h; ++y)
        for (s32 x = 0; x < src.w; ++x) {
            const u32 c = src.at(x, y);
            u32 want = c;
            if (c >> 24) {
                const auto n = [&](s32 dx, s32 dy) {
                    const s32 nx = x + dx, ny = y + dy;
                    return nx < 0 || ny < 0 || nx >= src.w || ny >= src.h ? c : src.at(nx, ny);
                };
                const u32 orth[4] = {n(1, 0), n(0, 1), n(-1, 0), n(0, -1)};
                const u32 diag[4] = {n(1, 1), n(-1, 1), n(-1, -1), n(1, -1)};
                want = 0;
                for (int sh = 0; sh < 32; sh += 8) {
                    const int cc = (int)((c >> sh) & 0xFF);
                    const auto pair = [&](u32 v) {
                        const int nn = (int)((v >> sh) & 0xFF);
                        return (v >> 24) != 0 && std::abs(cc - nn) <= 23 ? cc + nn : 2 * cc;
                    };
                    int o = 0, d = 0;
                    for (int i = 0; i < 4; ++i)
                        o += pair(orth[i]), d += pair(diag[i]);
                    want |= (u32)((104 * cc + 42 * o + 9 * d) >> 9) << sh;
                }
            }
            EXPECT_EQ(got[(size_t)y * src.w + x], want) << x << "," << y;
        }
}

} // namespace
