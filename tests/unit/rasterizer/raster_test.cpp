// The software renderer's pixels on small scenes, from the hardware's rules: the fill rule,
// depth tests, translucency, shadows, edge marking, fog and toon shading.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "gfx3d/savestate.h"
#include "utils/emufile.h"

#include "raster_fixture.h"
#include "utils/threads.h"

namespace {

constexpr u16 RED = 0x001F, GREEN = 0x03E0, BLUE = 0x7C00, WHITE = 0x7FFF;
constexpr u32 RED6 = Rgba6665(63, 0, 0, 31), GREEN6 = Rgba6665(0, 63, 0, 31);

TEST_F(RasterTest, FillRuleOfATriangleOnWholePixels) {
    Polygon(Attr(31, 1), RED, {{0, 0}, {4, 0}, {0, 4}});
    const u32* pic = Render();
    ASSERT_NE(pic, nullptr);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            // The console ends a row where the right edge falling to the left leaves it, one
            // pixel before the edge's x at the row's top: columns 0 .. 2 - y; the last row, with
            // no pixel between the edges, still shows its first one.
            const bool inside = y < 4 && x < std::max(3 - y, 1);
            EXPECT_EQ(pic[y * 256 + x], inside ? RED6 : 0u) << x << "," << y;
        }
}

TEST_F(RasterTest, LeftEdgeFallingLeftDrawsItsWholeRun) {
    // A left edge falling 2.5 pixels a row to the left, from (20, 0) to (0, 8), and a vertical
    // right edge at 40. The console draws the edge's whole run in each row: from the first pixel
    // whose centre is at or right of the edge's x at the row's foot, 20 - 2.5 (y + 1).
    Polygon(Attr(31, 1), RED, {{20, 0}, {40, 0}, {40, 8}, {0, 8}});
    const u32* pic = Render();
    for (int y = 0; y < 10; ++y) {
        const int first = (int)std::ceil(19.5 - 2.5 * (y + 1));
        for (int x = 0; x < 44; ++x) {
            const bool inside = y < 8 && x >= first && x < 40;
            ASSERT_EQ(pic[y * 256 + x], inside ? RED6 : 0u) << x << "," << y;
        }
    }
}

// The first and last pixels of each drawn row of a picture, from row 0 on.
std::vector<std::pair<int, int>> RowSpans(const u32* pic, int rows) {
    std::vector<std::pair<int, int>> spans;
    for (int y = 0; y < rows; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < 256; ++x)
            if (pic[y * 256 + x] != 0) {
                if (first < 0) first = x;
                last = x;
            }
        spans.push_back({first, last});
    }
    return spans;
}

TEST_F(RasterTest, SteepEdgesStepWithEighteenFractionBits) {
    // A left edge moving 0.8 pixels a row over 10 rows, with a vertical right edge at 20 (left
    // out): the console adds the slope cut to 18 fraction bits each row, so where the edge
    // meets a whole pixel (row 5, x = 4 rising, 16 falling) it is still short of it. Rising: the
    // pixel at the edge's x, floor(0.8 k) except row 5. Falling, from 20: the slope is 8 times
    // the cut reciprocal of 10 and the start one unit left, ceil(20 - 0.8 k) - 1 except row 5.
    const struct {
        std::initializer_list<std::pair<s32, s32>> quad;
        int first[10];
    } cases[] = {
        {{{0, 0}, {20, 0}, {20, 10}, {8, 10}}, {0, 0, 1, 2, 3, 3, 4, 5, 6, 7}},
        {{{20, 0}, {40, 0}, {40, 10}, {12, 10}}, {19, 19, 18, 17, 16, 16, 15, 14, 13, 12}},
    };
    for (const auto& c : cases) {
        Renderer3D_Switch(RENDERER3D_NONE);
        Start(0);
        Polygon(Attr(31, 1), RED, c.quad);
        const auto spans = RowSpans(Render(), 12);
        const int right = c.quad.begin()[1].first - 1;
        for (int y = 0; y < 10; ++y)
            EXPECT_EQ(spans[y], std::make_pair(c.first[y], right)) << "row " << y;
        EXPECT_EQ(spans[10].first, -1) << "the lower edge's row stays out";
    }
}

// A rising x-major edge's slope is dx times the cut reciprocal of dy as well (the quotient would
// be 128 * 2^18 / 41 = 818400): the left edge from (0, 0) to (128, 41) of a blending triangle,
// drawn whole, starts row k at (2^17 + 818304 k - 1) >> 18, in row 37 at 115 where the quotient
// gives 116 (polyrastertest's test 95).
TEST_F(RasterTest, FlatRisingEdgesStepByTheCutReciprocal) {
    SetDisp3dControl(DISP3DCNT_ALPHA_BLEND);
    Polygon(Attr(30, 1), WHITE, {{0, 0}, {200, 0}, {128, 41}});
    const auto spans = RowSpans(Render(), 41);
    constexpr s64 slope = 128 * ((1 << 18) / 41);
    static_assert(slope == 818304);
    for (int k = 0; k < 41; ++k)
        EXPECT_EQ(spans[k].first, (int)(((1 << 17) + slope * k - 1) >> 18)) << "row " << k;
    EXPECT_EQ(spans[37].first, 115);
}

TEST_F(RasterTest, FlatEdgesGiveTheirRunsByDirectionAndOnTheLastRowOfAFlatBottom) {
    // A trapezoid with flat edges 1.25 pixels a row: the left from (0, 0) to (10, 8), rising, its
    // run in a row from ceil(0.5 + 1.25 k) - 1 to ceil(0.5 + 1.25 (k + 1)) - 2; the right from
    // (40, 0) to (30, 8), falling, its run from ceil(39.5 - 1.25 (k + 1)) to ceil(39.5 - 1.25 k) - 1.
    // An opaque polygon leaves out the rising left run and the falling right run, except on the
    // last row above a flat bottom, where both runs are drawn.
    Polygon(Attr(31, 1), RED, {{0, 0}, {40, 0}, {30, 8}, {10, 8}});
    const auto spans = RowSpans(Render(), 9);
    const std::pair<int, int> expected[9] = {{1, 38}, {2, 36}, {4, 35}, {5, 34}, {6, 33},
                                             {7, 31}, {9, 30}, {9, 30}, {-1, -1}};
    for (int y = 0; y < 9; ++y)
        EXPECT_EQ(spans[y], expected[y]) << "row " << y;
}

TEST_F(RasterTest, CrossedEdgesDrawBetweenThemFromTheOtherSide) {
    // A quad whose right chain crosses to the left of its left chain (a vertical edge at 28
    // from row 0 to 32, and (28, 0) -> (12, 16) -> (44, 32)): where crossed, the row runs from
    // the falling x-major edge's run end to the pixel before the vertical edge, 27.
    Polygon(Attr(31, 1), RED, {{44, 32}, {12, 16}, {28, 0}, {28, 32}});
    const auto spans = RowSpans(Render(), 34);
    // The falling edge moves 1 pixel a row from 27.5: its run end in row k is ceil(27.5 - k) - 1.
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(spans[y], std::make_pair(27 - y, 27)) << "row " << y;
}

// Quads whose chains cross halfway down, drawn full size (translucent and blending, or opaque and
// anti-aliased): a falling diagonal (32, 0) -> (0, 32) in the right chain, which lies left of the
// left chain's vertical edge at 16 from row 16 on (a falling diagonal's pixel in row k is 31 - k),
// and its mirror, whose right chain has the vertical edge and the left chain the rising diagonal
// (pixel k). Where crossed, a blending polygon draws from the right chain's pixel, moved left
// when vertical, to the left chain's pixel; anti-aliasing turns the coverage round there, so a
// vertical edge's pixel has none (the console's pictures of polyrastertest's tests 64, 65, 69, 70).
TEST_F(RasterTest, CrossedChainsOfFullSizePolygons) {
    using Span = std::pair<int, int>;
    const struct {
        const char* what;
        u32 control, alpha;
        std::initializer_list<std::pair<s32, s32>> quad;
        Span (*row)(int);
    } cases[] = {
        {"blended, vertical left chain",
         DISP3DCNT_ALPHA_BLEND,
         30,
         {{32, 0}, {16, 0}, {16, 32}, {0, 32}},
         [](int k) {
             return k < 16 ? Span{16, 31 - k} : Span{31 - k, 16};
         }},
        {"anti-aliased, vertical left chain",
         DISP3DCNT_ANTI_ALIAS,
         31,
         {{32, 0}, {16, 0}, {16, 32}, {0, 32}},
         [](int k) {
             return k < 16 ? Span{16, 31 - k} : Span{31 - k, 15};
         }},
        {"blended, vertical right chain",
         DISP3DCNT_ALPHA_BLEND,
         30,
         {{0, 0}, {16, 0}, {16, 32}, {32, 32}},
         [](int k) {
             return k < 16 ? Span{k, 15} : Span{15, k};
         }},
        {"anti-aliased, vertical right chain",
         DISP3DCNT_ANTI_ALIAS,
         31,
         {{0, 0}, {16, 0}, {16, 32}, {32, 32}},
         [](int k) {
             return k < 16 ? Span{k, 15} : Span{16, k};
         }},
    };
    for (const auto& c : cases) {
        SetDisp3dControl(c.control);
        Polygon(Attr(c.alpha, 1), WHITE, c.quad);
        const auto spans = RowSpans(Render(), 33);
        for (int k = 0; k < 32; ++k)
            EXPECT_EQ(spans[k], c.row(k)) << c.what << ", row " << k;
        EXPECT_EQ(spans[32], Span(-1, -1)) << c.what << ", the lower row";
    }
}

// Two vertical edges on one column draw that column, not shifted left as a vertical right edge
// alone is: a blending triangle-like quad (8, 0) -> (8, 32) -> (40, 16) -> (8, 16), both chains on
// column 8 in rows 0-15 (polyrastertest's tests 66 and 67); and anti-aliased and crossed at the
// picture's left edge, where the right chain's vertical edge at 0 has no pixel further left to move
// to: its coverage-less pixel is column 0 itself (test 71).
TEST_F(RasterTest, VerticalEdgesOnOneColumnAndAtThePicturesEdge) {
    SetDisp3dControl(DISP3DCNT_ALPHA_BLEND);
    Polygon(Attr(30, 1), WHITE, {{8, 0}, {8, 32}, {40, 16}, {8, 16}});
    auto spans = RowSpans(Render(), 16);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(spans[k], std::make_pair(8, 8)) << "row " << k;
    // The mirrored quad of the test above moved 16 pixels left, cut at the picture's left edge:
    // both chains on column 0 down to row 16, then the rising diagonal's pixel k - 16 right of
    // the vertical right chain, crossed: from 1 (row 16, where the diagonal's pixel is 0, empty).
    SetDisp3dControl(DISP3DCNT_ANTI_ALIAS);
    Polygon(Attr(31, 1), WHITE, {{-16, 0}, {0, 0}, {0, 32}, {16, 32}});
    spans = RowSpans(Render(), 33);
    for (int k = 0; k < 33; ++k) {
        const auto expected = k < 16             ? std::make_pair(0, 0)
                              : k > 16 && k < 32 ? std::make_pair(1, k - 16)
                                                 : std::make_pair(-1, -1);
        EXPECT_EQ(spans[k], expected) << "cut at the edge, row " << k;
    }
}

TEST_F(RasterTest, CrossedWireFramesDrawBothEdgesUnshifted) {
    // A wire frame whose second vertex lies right of the line from its first to its third, so
    // that its chains cross: (0, 0) -> (17, 15) -> (32, 32) and a vertical edge at 32 back up to
    // (32, 1). The console draws each crossed row's two edge pixels only: the rising x-major
    // edge's last pixel (slope 17/15 cut to 18 fraction bits, 297096, from half a pixel in) and
    // the vertical edge's own column, 32, not shifted left.
    Polygon(Attr(0, 1), RED, {{0, 0}, {17, 15}, {32, 32}, {32, 1}});
    const u32* pic = Render();
    // The top row is crossed already (the x-major edge to (32, 1) runs 0-31 in it, the other's
    // run is 0-0) and drawn whole as a full-size polygon's: from the right chain's last pixel to
    // the left chain's first, the vertex's pixel alone (polyrastertest's test 98).
    for (int x = 0; x < 40; ++x)
        ASSERT_EQ(pic[x] != 0, x == 0) << x << ",0";
    for (int y = 1; y < 15; ++y) {
        const int edge = (int)(((1 << 17) + (y + 1) * 297096 - 1) >> 18) - 1;
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(pic[y * 256 + x] != 0, x == edge || x == 32) << x << "," << y;
    }
}

// A wire frame whose chains end on different rows: (10, 10), (14, 12), (10, 10), (18, 14), all on
// one line 2 pixels a row. One chain ends on row 12 (its next edge climbs back), the other runs on
// to (18, 14): each row shows the edge's run, 10 + 2k to 11 + 2k on row 10 + k (half a pixel in,
// 2 a row), and the lower vertex's row is left out, as the console leaves it (polyrastertest's
// test 77); the lower row is drawn only where both chains end on it.
TEST_F(RasterTest, WireFrameChainsEndingApartLeaveTheLowerRowOut) {
    Polygon(Attr(0, 1), RED, {{10, 10}, {14, 12}, {10, 10}, {18, 14}});
    const u32* pic = Render();
    for (int y = 8; y < 17; ++y)
        for (int x = 8; x < 22; ++x) {
            const int k = y - 10;
            const bool drawn = k >= 0 && k < 4 && (x == 10 + 2 * k || x == 11 + 2 * k);
            ASSERT_EQ(pic[y * 256 + x] != 0, drawn) << x << "," << y;
        }
}

// Four vertices on row 20: the console draws the span of the first vertex's two edges, to the
// second and to the last vertex, with the right end's pixel left out; the third vertex is never
// reached. The first vertex need not be the leftmost, and when it is cut off at the picture's
// left edge the cut of its edge to the second vertex takes its place (its neighbours are the cut
// of the last edge, also at 0, and the second vertex), as in polyrastertest's tests 74-82.
TEST_F(RasterTest, HorizontalLinePolygonsDrawTheirFirstVertexsEdges) {
    const struct {
        std::initializer_list<std::pair<s32, s32>> line;
        int first, last;
    } cases[] = {
        {{{10, 20}, {20, 20}, {40, 20}, {30, 20}}, 10, 29},
        {{{20, 20}, {10, 20}, {40, 20}, {30, 20}}, 10, 29},
        {{{-20, 20}, {10, 20}, {30, 20}, {40, 20}}, 0, 9},
    };
    for (const auto& c : cases) {
        Polygon(Attr(31, 1), RED, c.line);
        const u32* pic = Render();
        for (int y = 18; y < 23; ++y)
            for (int x = 0; x < 50; ++x)
                ASSERT_EQ(pic[y * 256 + x] != 0, y == 20 && x >= c.first && x <= c.last)
                    << x << "," << y << " of the line from " << c.line.begin()->first;
    }
}

TEST_F(RasterTest, BlendedTranslucentPolygonsAreDrawnWhole) {
    // Two translucent triangles with different ids split a square along its diagonal. Blending,
    // they are drawn with their right edges (a vertical right edge left out) but, as the
    // console's pictures show, without the row of their lower vertices: the diagonal and the
    // first one's last pixel are drawn by both and blend twice.
    SetDisp3dControl(DISP3DCNT_ALPHA_BLEND);
    liveRenderState.clearColor = 0x001F0000; // black, alpha 31
    Polygon(Attr(16, 1), WHITE, {{10, 10}, {30, 10}, {10, 30}});
    Polygon(Attr(16, 2), WHITE, {{30, 10}, {30, 30}, {10, 30}});
    const u32* pic = Render();
    const u32 o = (63 * 17) >> 5, once = Rgba6665(o, o, o, 31);
    const u32 t = (63 * 17 + o * 15) >> 5, twice = Rgba6665(t, t, t, 31);
    // The first: rows 10-28 from 10 to 39 - y (the right edge's pixel, one before its x at the
    // row's top), row 29 its first pixel. The second: from 39 - y to 29. Row 30 neither.
    for (int y = 10; y <= 29; ++y)
        for (int x = 10; x < 30; ++x) {
            const bool both = y < 29 ? x == 39 - y : x == 10;
            ASSERT_EQ(pic[y * 256 + x], both ? twice : once) << x << "," << y;
        }
    for (int x = 10; x <= 30; ++x)
        ASSERT_EQ(pic[30 * 256 + x], Rgba6665(0, 0, 0, 31)) << "the lower row, " << x;
    EXPECT_EQ(pic[20 * 256 + 30], Rgba6665(0, 0, 0, 31)) << "the vertical right edge";
}

// Without blending, and for opaque polygons without edge marking or anti-aliasing, the right edge
// stays out: rows 10-19, columns 10 to 19 + (y - 10) of a trapezoid whose right edge leans right.
// With edge marking, anti-aliasing or blending (translucent) the right edge's pixel on each row is
// drawn too. The lower edge's row (20) stays out for all of them, as on the console.
TEST_F(RasterTest, LowerAndRightEdgesByPolygonKind) {
    const struct {
        u32 control, alpha;
        bool whole;
    } cases[] = {
        {0, 31, false},
        {DISP3DCNT_ALPHA_BLEND, 31, false},
        {0, 16, false},
        {DISP3DCNT_ALPHA_BLEND, 16, true},
        {DISP3DCNT_EDGE_MARK, 31, true},
        {DISP3DCNT_ANTI_ALIAS, 31, true},
    };
    for (const auto& c : cases) {
        Renderer3D_Switch(RENDERER3D_NONE);
        Start(0);
        render3DSettings.edgeMark = false; // the size follows the register, not the option
        SetDisp3dControl(c.control);
        Polygon(Attr(c.alpha, 1), RED, {{10, 10}, {20, 10}, {30, 20}, {10, 20}});
        const u32* pic = Render();
        int wrong = 0;
        for (int y = 8; y < 24; ++y)
            for (int x = 8; x < 34; ++x) {
                const int end = y < 20 ? 20 + (y - 10) - (c.whole ? 0 : 1) : 9;
                wrong += ((pic[y * 256 + x] >> 24) != 0) != (y >= 10 && x >= 10 && x <= end);
            }
        EXPECT_EQ(wrong, 0) << "control " << std::hex << c.control << ", alpha " << std::dec << c.alpha;
    }
    render3DSettings.edgeMark = true;
}

TEST_F(RasterTest, DepthTestsAndTheEqualWindow) {
    Polygon(Attr(31, 1), RED, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, 0);
    Polygon(Attr(31, 2), GREEN, {{0, 0}, {10, 0}, {10, 20}, {0, 20}}, 0x100);    // behind: rejected
    Polygon(Attr(31, 2), GREEN, {{10, 0}, {20, 0}, {20, 10}, {10, 10}}, -0x100); // in front
    // Depth-equal test: at z 0 the stored depth is 2^23; an offset of 0x0020 in z moves the depth
    // by (0x20 / 8192) * 2^24 = 65536 > 255, so only the same depth passes.
    Polygon(Attr(31, 3, 0, 1u << 14), BLUE, {{0, 10}, {10, 10}, {10, 20}, {0, 20}}, 0);
    Polygon(Attr(31, 3, 0, 1u << 14), BLUE, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 0x20);
    const u32* pic = Render();
    EXPECT_EQ(pic[5 * 256 + 5], RED6);
    EXPECT_EQ(pic[5 * 256 + 15], GREEN6);
    EXPECT_EQ(pic[15 * 256 + 5], Rgba6665(0, 0, 63, 31));
    EXPECT_EQ(pic[15 * 256 + 15], RED6);
    EXPECT_EQ(Soft().planes.depth[5 * 256 + 5], 1u << 23);
}

TEST_F(RasterTest, TranslucentPolygonsBlendOncePerIdAndKeepDepth) {
    SetDisp3dControl(DISP3DCNT_ALPHA_BLEND);
    Polygon(Attr(31, 1), RED, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, 0);
    // Two overlapping translucent quads with the same id: the second does not blend over the first.
    Polygon(Attr(8, 5), GREEN, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, -0x100);
    Polygon(Attr(8, 5), GREEN, {{10, 0}, {30, 0}, {30, 20}, {10, 20}}, -0x100);
    const u32* pic = Render();
    const u32 blended = Rgba6665((63 * 23) >> 5, (63 * 9) >> 5, 0, 31);
    EXPECT_EQ(pic[5 * 256 + 5], blended);
    EXPECT_EQ(pic[5 * 256 + 15], blended);
    EXPECT_EQ(pic[5 * 256 + 25], blended);
    EXPECT_EQ(pic[30 * 256 + 5], RED6);
    EXPECT_EQ(Soft().planes.depth[5 * 256 + 5], 1u << 23) << "without bit 11 the depth stays";
    EXPECT_EQ(Soft().planes.translucentPolyId[5 * 256 + 5], 5);
}

TEST_F(RasterTest, ShadowVolumeDrawsWhereTheMaskFailed) {
    SetDisp3dControl(DISP3DCNT_ALPHA_BLEND);
    liveRenderState.clearColor = 0x001F0000;
    Polygon(Attr(31, 1), WHITE, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, 0);
    // Mask (id 0) behind the floor on the left half: fails the depth test there, marks the stencil.
    Polygon(Attr(16, 0, 3), 0, {{0, 0}, {20, 0}, {20, 40}, {0, 40}}, 0x400);
    // Shadow (id 7) in front over the whole floor: drawn only where the stencil is set.
    Polygon(Attr(16, 7, 3), 0, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, -0x400);
    const u32* pic = Render();
    const u32 shaded = Rgba6665((63 * 15) >> 5, (63 * 15) >> 5, (63 * 15) >> 5, 31);
    EXPECT_EQ(pic[10 * 256 + 10], shaded);
    EXPECT_EQ(pic[10 * 256 + 30], Rgba6665(63, 63, 63, 31));
    EXPECT_EQ(Soft().planes.stencil[10 * 256 + 10], 0) << "the shadow consumed the mark";
}

TEST_F(RasterTest, AlphaTestAndWireframeAlphaZero) {
    SetDisp3dControl(DISP3DCNT_ALPHA_TEST | DISP3DCNT_ALPHA_BLEND);
    liveRenderState.alphaTestRef = 10;
    Polygon(Attr(9, 1), RED, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    Polygon(Attr(10, 2), RED, {{10, 0}, {20, 0}, {20, 10}, {10, 10}});
    Polygon(Attr(0, 3), RED, {{20, 0}, {30, 0}, {30, 10}, {20, 10}});
    const u32* pic = Render();
    EXPECT_EQ(pic[5 * 256 + 5], 0u) << "alpha below the reference";
    EXPECT_EQ(pic[5 * 256 + 15], Rgba6665(63, 0, 0, 10));
    EXPECT_EQ(pic[5 * 256 + 25], 0u);
}

TEST_F(RasterTest, WireFramesDrawTheirEdgesAtAlpha31) {
    // Alpha 0 draws a polygon's edges only, at alpha 31, and at full size: the lower row and
    // the right edge's pixel too, a vertical right edge still left out. A square 10-30 x 10-20:
    // rows 10 and 20 from 10 to 29, columns 10 and 29 between. A triangle with a vertical left
    // edge at 40 and a right edge falling one pixel a row from (40, 10) to (60, 30): column 40
    // and the right edge's pixel 40 + (y - 10) on rows 10-29, row 30 from 40 to 60.
    Polygon(Attr(0, 1), RED, {{10, 10}, {30, 10}, {30, 20}, {10, 20}});
    Polygon(Attr(0, 2), RED, {{40, 10}, {60, 30}, {40, 30}});
    const u32* pic = Render();
    for (int y = 0; y < 34; ++y)
        for (int x = 0; x < 66; ++x) {
            const bool square =
                (y == 10 || y == 20) ? x >= 10 && x <= 29 : y > 10 && y < 20 && (x == 10 || x == 29);
            const bool triangle =
                y == 30 ? x >= 40 && x <= 60 : y >= 10 && y < 30 && (x == 40 || x == 30 + y);
            ASSERT_EQ(pic[y * 256 + x], square || triangle ? RED6 : 0u) << x << "," << y;
        }
    // At 2x the square's lines are two pixels wide: each native pixel two by two.
    Renderer3D_Switch(RENDERER3D_NONE);
    Start(0);
    ASSERT_EQ(currentRenderer3D->ResizeTargets(512, 384), 0u);
    Polygon(Attr(0, 1), RED, {{10, 10}, {30, 10}, {30, 20}, {10, 20}});
    pic = Render();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 66; ++x) {
            const int nx = x / 2, ny = y / 2;
            const bool square =
                (ny == 10 || ny == 20) ? nx >= 10 && nx <= 29 : ny > 10 && ny < 20 && (nx == 10 || nx == 29);
            ASSERT_EQ(pic[y * 512 + x], square ? RED6 : 0u) << "2x " << x << "," << y;
        }
}

TEST_F(RasterTest, EdgeMarkingOutlinesOpaquePolygons) {
    render3DSettings.edgeMark = true;
    SetDisp3dControl(DISP3DCNT_EDGE_MARK);
    liveRenderState.clearColor = 63u << 24; // clear polygon id 63
    liveRenderState.edgeColors[1] = 0x03E0; // ids 8-15: green
    Polygon(Attr(31, 8), RED, {{10, 10}, {20, 10}, {20, 20}, {10, 20}});
    const u32* pic = Render();
    // With edge marking the square is drawn in rows 10-19, columns 10-19 (its vertical right
    // edge, column 20, and its lower row 20 out, as on the console). Its own pixels next to the
    // farther rear plane (another id) take its id's edge colour; the rear plane stays clear.
    for (const auto& [x, y] : {std::pair{15, 10}, {10, 15}, {19, 15}, {15, 19}, {10, 10}, {19, 19}})
        EXPECT_EQ(pic[y * 256 + x], Rgba6665(0, 63, 0, 31)) << x << "," << y;
    for (const auto& [x, y] : {std::pair{15, 9}, {9, 15}, {20, 15}, {15, 20}})
        EXPECT_EQ(pic[y * 256 + x], 0u) << x << "," << y;
    for (const auto& [x, y] : {std::pair{15, 15}, {11, 11}, {18, 18}})
        EXPECT_EQ(pic[y * 256 + x], RED6) << x << "," << y;
}

// With edge marking an opaque polygon's edge pixels (each row's edge pixels, its top and bottom
// rows whole) are drawn over another polygon's edge pixels whatever their depths, the earlier
// depth kept; edge pixels there only by edge marking's enlargement (a rising x-major left run)
// are not. A near white square at 10-19 x 10-19 (edges: rows 10, 19, columns 10, 19) and a far
// red one at 15-29 x 15-24 (rows 15, 24, columns 15, 29): the red one shows where its edges
// cross the white one's, at (15, 19) and (19, 15), and nowhere else inside it.
TEST_F(RasterTest, EdgeMarkingDrawsEdgesOverEdges) {
    render3DSettings.edgeMark = true;
    SetDisp3dControl(DISP3DCNT_EDGE_MARK);
    liveRenderState.clearColor = 63u << 24;
    Polygon(Attr(31, 1), WHITE, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 0);
    Polygon(Attr(31, 1), RED, {{15, 15}, {30, 15}, {30, 25}, {15, 25}}, 0x100);
    const u32* pic = Render();
    const u32 WHITE6 = Rgba6665(63, 63, 63, 31);
    // Inside the white square's marked border, and where the red one covers its border.
    for (int y = 11; y < 20; ++y)
        for (int x = 11; x < 20; ++x) {
            if ((x == 19 && y < 15) || (y == 19 && x < 15)) continue;
            const bool red = (x == 15 && y == 19) || (x == 19 && y == 15);
            ASSERT_EQ(pic[y * 256 + x], red ? RED6 : WHITE6) << x << "," << y;
        }
    EXPECT_EQ(pic[19 * 256 + 16], WHITE6) << "the white edge under the red interior";
    EXPECT_EQ(pic[16 * 256 + 20], RED6) << "beside the white square";
    EXPECT_EQ(Soft().planes.depth[19 * 256 + 15], 1u << 23) << "the white square's depth stays";
    // A far triangle (0, 9), (20, 9), (20, 13), its left edge rising 5 pixels a row (row 11: the
    // run 10-14, drawn only by the enlargement), its vertical right edge's pixel at 19, over the
    // bottom row 11 of a near white square 10-29 x 0-11, and a far green one from row 12 on below
    // both (drawn last, as the lowest): only the right edge's pixel crosses the bottom row.
    Polygon(Attr(31, 1), WHITE, {{10, 0}, {30, 0}, {30, 12}, {10, 12}}, 0);
    Polygon(Attr(31, 1), RED, {{0, 9}, {20, 9}, {20, 13}}, 0x100);
    Polygon(Attr(31, 1), GREEN, {{0, 12}, {40, 12}, {40, 20}, {0, 20}}, 0x200);
    pic = Render();
    for (int x = 11; x < 29; ++x)
        EXPECT_EQ(pic[11 * 256 + x], x == 19 ? RED6 : WHITE6) << x << ",11";
    // At 2x the same native pixels, two by two.
    Renderer3D_Switch(RENDERER3D_NONE);
    Start(0);
    ASSERT_EQ(currentRenderer3D->ResizeTargets(512, 384), 0u);
    render3DSettings.edgeMark = true;
    SetDisp3dControl(DISP3DCNT_EDGE_MARK);
    liveRenderState.clearColor = 63u << 24;
    Polygon(Attr(31, 1), WHITE, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 0);
    Polygon(Attr(31, 1), RED, {{15, 15}, {30, 15}, {30, 25}, {15, 25}}, 0x100);
    pic = Render();
    for (int y = 22; y < 40; ++y)
        for (int x = 22; x < 40; ++x) {
            const int nx = x / 2, ny = y / 2;
            if ((nx == 19 && ny < 15) || (ny == 19 && nx < 15)) continue;
            const bool red = (nx == 15 && ny == 19) || (nx == 19 && ny == 15);
            ASSERT_EQ(pic[y * 512 + x], red ? RED6 : WHITE6) << "2x " << x << "," << y;
        }
    ASSERT_EQ(currentRenderer3D->ResizeTargets(256, 192), 0u);
    // Without edge marking the far polygons never show over the near ones.
    SetDisp3dControl(0);
    Polygon(Attr(31, 1), WHITE, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 0);
    Polygon(Attr(31, 1), RED, {{15, 15}, {30, 15}, {30, 25}, {15, 25}}, 0x100);
    pic = Render();
    EXPECT_EQ(pic[19 * 256 + 15], WHITE6);
    EXPECT_EQ(pic[15 * 256 + 19], WHITE6);
}

// A frame without edge marking leaves the edge plane alone (no clear, no writes); a frame that
// turns edge marking on again draws as a fresh renderer does, whatever the frames between left.
TEST_F(RasterTest, EdgeMarkingTurnedOnAgainAfterFramesWithoutIt) {
    render3DSettings.edgeMark = true;
    liveRenderState.clearColor = 63u << 24;
    const auto squares = [&] {
        Polygon(Attr(31, 1), WHITE, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 0);
        Polygon(Attr(31, 1), RED, {{15, 15}, {30, 15}, {30, 25}, {15, 25}}, 0x100);
    };
    SetDisp3dControl(DISP3DCNT_EDGE_MARK);
    squares();
    const u32* pic = Render();
    const std::vector<u32> marked(pic, pic + 256 * 192);
    const u8* plane = Soft().planes.isEdge;
    const std::vector<u8> flags(plane, plane + 256 * 192);
    ASSERT_NE(std::count(flags.begin(), flags.end(), 1), 0);

    // Unmarked frames over the same pixels, a square whose edges lie elsewhere among them.
    SetDisp3dControl(0);
    for (int frame = 0; frame < 2; ++frame) {
        Polygon(Attr(31, 1), GREEN, {{5, 5}, {40, 5}, {40, 40}, {5, 40}}, 0);
        Render();
    }
    EXPECT_TRUE(std::equal(flags.begin(), flags.end(), Soft().planes.isEdge))
        << "a frame without edge marking wrote the edge plane";

    SetDisp3dControl(DISP3DCNT_EDGE_MARK);
    squares();
    const u32* again = Render();
    for (int p = 0; p < 256 * 192; ++p)
        ASSERT_EQ(again[p], marked[p]) << "pixel " << p % 256 << "," << p / 256;
}

TEST_F(RasterTest, EdgeMarkingAtTheFrameBorderUsesTheRearPlane) {
    render3DSettings.edgeMark = true;
    SetDisp3dControl(DISP3DCNT_EDGE_MARK | DISP3DCNT_ANTI_ALIAS);
    liveRenderState.clearColor = 63u << 24;
    liveRenderState.edgeColors[0] = 0x001F; // ids 0-7: red, alpha 16 with anti-aliasing
    Polygon(Attr(31, 3), WHITE, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const u32* pic = Render();
    // Column 0 has no left neighbour: nearer than the rear plane and of another id, so marked
    // with its own group's colour, blended at alpha 16: (63 x 15 + c x 17) >> 5.
    EXPECT_EQ(pic[5 * 256 + 0], Rgba6665(63, (63 * 15) >> 5, (63 * 15) >> 5, 31));
    EXPECT_EQ(pic[5 * 256 + 5], Rgba6665(63, 63, 63, 31));
}

TEST_F(RasterTest, FogBlendsByDepthThroughTheTable) {
    render3DSettings.fog = true;
    SetDisp3dControl(DISP3DCNT_FOG);
    liveRenderState.fogColor = 0x7FFF | 31u << 16;
    for (int i = 0; i < 32; ++i)
        liveRenderState.fogTable[i] = 64;
    liveRenderState.fogOffset = 0;
    Polygon(Attr(31, 1, 0, 1u << 15), RED, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    Polygon(Attr(31, 2), RED, {{10, 0}, {20, 0}, {20, 10}, {10, 10}});
    const u32* pic = Render();
    EXPECT_EQ(pic[5 * 256 + 5], Rgba6665(63, (63 * 64) >> 7, (63 * 64) >> 7, 31));
    EXPECT_EQ(pic[5 * 256 + 15], RED6) << "no fog bit";
}

TEST_F(RasterTest, ToonAndHighlightShading) {
    liveRenderState.toonTable[31] = 0x001F; // vertex red 63 >> 1 = 31
    Polygon(Attr(31, 1, 2), WHITE, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const u32* pic = Render();
    EXPECT_EQ(pic[5 * 256 + 5], RED6) << "toon: the table colour modulated by white";
    Gfx3D_Reset();
    Cmd(0x60, 0xFFFF0000);
    SetDisp3dControl(DISP3DCNT_HIGHLIGHT);
    liveRenderState.toonTable[0] = 0x0010;                                 // red 16 -> 6-bit 33
    Polygon(Attr(31, 1, 2), 0x7FE0, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}); // vertex red 0
    pic = Render();
    EXPECT_EQ(pic[5 * 256 + 5], Rgba6665(33, 0, 0, 31)) << "highlight: modulate by vertex red, add the table";
}

TEST(FogTable, DensityEntries) {
    testing::internal::CaptureStdout();
    const auto r = std::make_unique<SoftRasterizer>();
    testing::internal::GetCapturedStdout();
    Gfx3DRenderState st;
    u8 table[32];
    for (int i = 0; i < 32; ++i)
        table[i] = (u8)(i * 4);
    table[31] = 127;
    r->renderState = &st;
    st.fogShift = 10;
    st.fogOffset = 100;
    r->BuildFogDensityTable(table);
    EXPECT_EQ(r->fogDensityTable[101], 0);
    EXPECT_EQ(r->fogDensityTable[101 + 5], 20);
    EXPECT_EQ(r->fogDensityTable[101 + 31], 128) << "127 means fully fogged";
    st.fogShift = 11;
    r->BuildFogDensityTable(table);
    EXPECT_EQ(r->fogDensityTable[100], 0);
    EXPECT_EQ(r->fogDensityTable[101], 128);
    st.fogShift = 0;
    st.fogOffset = 0x7FFF;
    r->BuildFogDensityTable(table);
    EXPECT_EQ(r->fogDensityTable[32767], 0) << "start limited to the table end";
}

// The same busy scene with any number of workers gives the same picture, drawn by every worker
// (forced) or, as the scene is small, on the calling thread.
TEST_F(RasterTest, IdenticalPicturesForEveryWorkerCount) {
    // Sixty triangles over each other, a third translucent, with edge marking and fog.
    auto DrawBusyScene = [] {
        render3DSettings.edgeMark = render3DSettings.fog = true;
        SetDisp3dControl(DISP3DCNT_ALPHA_BLEND | DISP3DCNT_EDGE_MARK | DISP3DCNT_FOG);
        liveRenderState.fogColor = 0x1234 | 20u << 16;
        for (int i = 0; i < 32; ++i)
            liveRenderState.fogTable[i] = (u8)(i * 3);
        for (int i = 0; i < 60; ++i) {
            const s32 x = (i * 37) % 220, y = (i * 53) % 160, s = 10 + i % 30;
            Polygon(Attr(i % 3 ? 31 : 12, (u32)(i % 60), 0, 1u << 15), (u16)(i * 977),
                    {{x, y}, {x + s, y + 3}, {x + s / 2, y + s}}, (s16)((i * 91) % 2000 - 1000));
        }
    };
    std::map<u32, std::vector<u32>> pictures;
    for (u32 run : {0u, 2u, 5u, 32u, 1002u, 1005u}) {
        const u32 workers = run % 1000;
        Renderer3D_Switch(RENDERER3D_NONE);
        Start(workers);
        if (run < 1000) Soft().workPerBand = 0;
        DrawBusyScene();
        const u32* pic = Render();
        ASSERT_NE(pic, nullptr);
        if (workers >= 2) {
            EXPECT_EQ(Soft().activeBands, run < 1000 ? Soft().ThreadCount() : 1u) << run;
        }
        pictures[run].assign(pic, pic + 256 * 192);
    }
    for (const auto& [run, pic] : pictures)
        EXPECT_EQ(pic, pictures[0]) << run % 1000 << " workers"
                                    << (run >= 1000 ? ", on the calling thread" : "");
    // At 2x the native copy (what display capture reads) is the 1x picture, drawn by the
    // workers after their own bands or, without workers, on the calling thread; the 2x picture,
    // split into more bands than at 1x, is the same for every worker count.
    std::vector<u32> scaled;
    for (u32 workers : {0u, 2u, 5u}) {
        Renderer3D_Switch(RENDERER3D_NONE);
        Start(workers);
        ASSERT_EQ(currentRenderer3D->ResizeTargets(512, 384), 0u);
        ASSERT_NE(Soft().NativeTwin(), nullptr);
        Soft().workPerBand = Soft().NativeTwin()->workPerBand = 0;
        DrawBusyScene();
        const u32* pic = Render();
        ASSERT_NE(pic, nullptr);
        if (workers == 0) scaled.assign(pic, pic + 512 * 384);
        EXPECT_EQ(std::vector<u32>(pic, pic + 512 * 384), scaled) << workers << " workers, the 2x picture";
        if (workers) {
            EXPECT_EQ(Soft().NativeTwin()->activeBands, Soft().ThreadCount());
        }
        const u32* native = Soft().GetNativeReadBuffer32();
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(std::vector<u32>(native, native + 256 * 192), pictures[0]) << workers << " workers at 2x";
    }
}

// Bands whose workers refuse the hand-over are drawn by the calling thread; with edge marking all
// bands meet at a barrier before post-processing, which two refused bands must not block.
TEST_F(RasterTest, RefusedBandsMeetTheOthersAtTheBarrier) {
    // At 2x the native copy's bands and barrier too: the calling thread takes the refused
    // workers' part of both.
    for (u32 scale : {1u, 2u}) {
        std::vector<u32> pictures[2], native[2];
        for (int refuse = 0; refuse < 2; ++refuse) {
            Renderer3D_Switch(RENDERER3D_NONE);
            Start(4);
            render3DSettings.edgeMark = true;
            SetDisp3dControl(DISP3DCNT_EDGE_MARK);
            ASSERT_EQ(Soft().ThreadCount(), 4u);
            ASSERT_EQ(currentRenderer3D->ResizeTargets(256 * scale, 192 * scale), 0u);
            Soft().workPerBand = 0; // every band on its worker, small as the scene is
            if (Soft().NativeTwin()) Soft().NativeTwin()->workPerBand = 0;
            if (refuse) {
                Soft().workers[1]->Shutdown(); // a stopped worker refuses its band
                Soft().workers[3]->Shutdown();
            }
            Polygon(Attr(31, 1), RED, {{10, 10}, {200, 20}, {60, 180}});
            Polygon(Attr(31, 2), GREEN, {{100, 30}, {250, 150}, {20, 170}});
            const u32* pic = Render();
            ASSERT_NE(pic, nullptr);
            pictures[refuse].assign(pic, pic + 256 * 192 * scale * scale);
            const u32* n = Soft().GetNativeReadBuffer32();
            ASSERT_NE(n, nullptr);
            native[refuse].assign(n, n + 256 * 192);
        }
        EXPECT_EQ(pictures[1], pictures[0]) << scale << "x";
        EXPECT_EQ(native[1], native[0]) << scale << "x";
    }
}

// A loaded savestate shows its saved 3D frame before anything is drawn again.
TEST_F(RasterTest, SavestateRestoresTheLastFrame) {
    Polygon(Attr(31, 1), RED, {{0, 0}, {40, 0}, {40, 30}, {0, 30}});
    const u32* pic = Render();
    ASSERT_NE(pic, nullptr);
    const std::vector<u32> before(pic, pic + 256 * 192);
    std::vector<u8> bytes;
    EMUFILE_MEMORY os(&bytes);
    Gfx3D_PrepareStateSave();
    Gfx3D_SaveStateTable(os);
    const u32 size = (u32)os.Size();
    Gfx3D_SaveLists(os);
    Gfx3D_Reset();
    EMUFILE_MEMORY is(bytes.data(), (s32)bytes.size());
    ASSERT_TRUE(Gfx3D_LoadStateTable(is, size));
    ASSERT_TRUE(Gfx3D_LoadState(is, (u32)(bytes.size() - size)));
    Gfx3D_ApplyLoadedState();
    const u32* after = currentRenderer3D->GetReadBuffer32();
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after));
}

// With the main 2D engine switched off by the user, or the rendering engine powered off, the
// frame is skipped and the picture left cleared.
TEST_F(RasterTest, SkippedFramesClearThePicture) {
    for (int which = 0; which < 2; ++which) {
        Polygon(Attr(31, 1), RED, {{0, 0}, {40, 0}, {40, 30}, {0, 30}});
        ASSERT_EQ(Render()[10 * 256 + 10], RED6);
        if (which == 0)
            coreSettings.engine2DEnabled[0] = false;
        else
            spi.power.renderEnable = 0;
        Polygon(Attr(31, 1), RED, {{0, 0}, {40, 0}, {40, 30}, {0, 30}});
        const u32* pic = Render();
        coreSettings.engine2DEnabled[0] = true;
        spi.power.renderEnable = 1;
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic[10 * 256 + 10], 0u) << which;
    }
}

} // namespace
