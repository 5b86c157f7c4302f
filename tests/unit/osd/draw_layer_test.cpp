// The drawing layer and the draw targets over it: clipping, transforms, paths, gradient tables,
// blend modes, text and images, checked against pixels and values that follow from their rules.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "osd/draw_target.h"

namespace {

// A 32-bit surface of B, G, R, A bytes.
struct Surface32 {
    int w, h;
    std::vector<u32> px;
    Surface32(int width, int height, u32 fill = 0) : w(width), h(height), px((size_t)width * height, fill) {}
    u32& At(int x, int y) { return px[(size_t)y * w + x]; }
    // 0xAARRGGBB as the bytes B, G, R, A read on this little-endian host.
    static u32 Bgra(DrawColor c) { return (u32)c.a << 24 | (u32)c.r << 16 | (u32)c.g << 8 | c.b; }
};

DrawColor Mix(DrawColor a, DrawColor b, int ik) {
    const auto ch = [ik](int p, int q) { return (u8)(p + (((q - p) * ik) >> 8)); };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}

TEST(DrawLayer, ClipBoxesFollowTheViewportOnly) {
    DrawLayer layer;
    EXPECT_EQ(layer.RendererClipBox().x2, -1) << "no buffer yet: the empty box of a 0 x 0 surface";
    Surface32 s(16, 16);
    layer.Attach(s.px.data(), 16, 16, 64);
    const struct {
        double x1, y1, x2, y2;
        DrawIntRect renderer, rasterizer;
    } cases[] = {
        {5, 5, 5, 5, {5, 5, 5, 5}, {5, 5, 6, 6}},
        {20, 20, 30, 30, {1, 1, 0, 0}, {1, 1, 1, 1}},          // wholly outside: lets nothing through
        {9.7, 12.2, -3.5, 2.9, {0, 2, 9, 12}, {0, 2, 10, 13}}, // truncated, ordered, intersected
    };
    for (const auto& c : cases) {
        layer.SetClipRect(c.x1, c.y1, c.x2, c.y2);
        const DrawIntRect r = layer.RendererClipBox(), q = layer.RasterizerClipBox();
        EXPECT_EQ((std::vector<int>{r.x1, r.y1, r.x2, r.y2}),
                  (std::vector<int>{c.renderer.x1, c.renderer.y1, c.renderer.x2, c.renderer.y2}))
            << c.x1;
        EXPECT_EQ((std::vector<int>{q.x1, q.y1, q.x2, q.y2}),
                  (std::vector<int>{c.rasterizer.x1, c.rasterizer.y1, c.rasterizer.x2, c.rasterizer.y2}))
            << c.x1;
    }
    // Exactly pixel (5, 5) passes a clip of (5, 5)-(5, 5).
    layer.SetClipRect(5, 5, 5, 5);
    layer.NoLine();
    layer.SetFillColor({255, 0, 0, 255});
    layer.Rectangle(0, 0, 16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(s.At(x, y), x == 5 && y == 5 ? 0xFFFF0000u : 0u) << x << "," << y;
    // The user matrix does not move the clip; the viewport does, also at the next Attach.
    layer.Scale(2);
    layer.SetClipRect(0, 0, 10, 10);
    EXPECT_EQ(layer.RendererClipBox().x2, 10);
    layer.SetViewport(0, 0, 1, 1, 0, 0, 0.5, 0.5, 0, false);
    layer.Attach(s.px.data(), 16, 16, 64);
    EXPECT_EQ(layer.RendererClipBox().x2, 8) << "(0, 0)-(16, 16) through the viewport";
    EXPECT_TRUE(layer.IsInsideClip(3, 3)) << "the effective transform is the identity after Attach";
    EXPECT_FALSE(layer.IsInsideClip(9, 3));
}

TEST(DrawLayer, TransformsComposeUserThenViewport) {
    DrawLayer layer;
    Surface32 s(8, 8);
    layer.Attach(s.px.data(), 8, 8, 32);
    layer.Translate(10, 0);
    layer.Scale(2); // acts first: (1, 1) -> (2, 2) -> (12, 2)
    double x = 1, y = 1;
    layer.ToScreen(x, y);
    EXPECT_DOUBLE_EQ(x, 12);
    EXPECT_DOUBLE_EQ(y, 2);
    layer.ToWorld(x, y);
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_DOUBLE_EQ(y, 1);
    EXPECT_NEAR(layer.ToScreenLength(3), std::sqrt(2.0 * 36) * 0.7071068, 1e-12);
    EXPECT_NEAR(layer.ToWorldLength(6), std::sqrt(2.0 * 9) * 0.7071068, 1e-12);
    x = 1.1, y = 1.1; // screen (12.2, 2.2) snaps to (12.5, 2.5), world (1.25, 1.25)
    layer.ToScreenSnapped(x, y);
    EXPECT_DOUBLE_EQ(x, 1.25);
    EXPECT_DOUBLE_EQ(y, 1.25);
    EXPECT_NEAR(layer.ApproximationScale(), 2 * layer.ToScreenLength(1), 1e-6);
    // SetTransform lasts until the next update; ResetTransform keeps the approximation scale.
    layer.SetTransform(DrawAffine{5, 0, 0, 5, 0, 0});
    EXPECT_DOUBLE_EQ(layer.GetTransform().sx, 5);
    layer.Rotate(0);
    EXPECT_DOUBLE_EQ(layer.GetTransform().sx, 2);
    const double scale = layer.ApproximationScale();
    layer.ResetTransform();
    EXPECT_DOUBLE_EQ(layer.GetTransform().sx, 1);
    EXPECT_DOUBLE_EQ(layer.ApproximationScale(), scale);
    // Writes through TransformData count at the next update.
    layer.TransformData()[4] = 100;
    layer.Translate(0, 0);
    EXPECT_DOUBLE_EQ(layer.GetTransform().tx, 100);
    // Viewports: align 0 (and codes outside 1-9) stretch; align 5 meets, centred.
    const struct {
        int align;
        bool slice;
        double wx2, wy2, px, py, ex, ey;
    } viewports[] = {
        {0, false, 100, 50, 100, 50, 200, 200}, {10, false, 100, 50, 100, 50, 200, 200},
        {5, false, 200, 100, 0, 0, 0, 50},      {5, false, 200, 100, 200, 100, 200, 150},
        {1, false, 200, 100, 0, 0, 0, 0},       {5, true, 200, 100, 100, 50, 100, 100},
    };
    for (const auto& v : viewports) {
        DrawLayer l;
        l.SetViewport(0, 0, v.wx2, v.wy2, 0, 0, 200, 200, v.align, v.slice);
        double px = v.px, py = v.py;
        l.ToScreen(px, py);
        EXPECT_NEAR(px, v.ex, 1e-9) << v.align << " " << v.px;
        EXPECT_NEAR(py, v.ey, 1e-9) << v.align << " " << v.py;
    }
}

TEST(DrawLayer, PathCommandsAndTheCoordinatesOfTheirCloses) {
    DrawLayer layer;
    const auto vertex = [&](u32 i) {
        double x, y;
        const u32 cmd = layer.PathVertex(i, x, y);
        return std::vector<double>{(double)cmd, x, y};
    };
    layer.MoveTo(10, 10);
    layer.LineTo(20, 10);
    layer.ClosePath();
    layer.MoveBy(5, 5);
    EXPECT_EQ(vertex(2), (std::vector<double>{79, 10, 10})) << "the close carries the sub-path start";
    EXPECT_EQ(vertex(3), (std::vector<double>{1, 15, 15}));
    layer.ClosePath(); // the last command is a move, a vertex: closes again
    layer.ClosePath(); // now it is a close: nothing
    EXPECT_EQ(layer.PathVertexCount(), 5u);
    layer.Rectangle(0, 0, 4, 4);
    layer.MoveBy(5, 5);
    EXPECT_EQ(vertex(layer.PathVertexCount() - 1), (std::vector<double>{1, 5, 5}))
        << "a shape closes at (0, 0)";
    layer.BeginPath();
    layer.HorizontalLineTo(7); // empty path: y 0
    layer.VerticalLineBy(3);   // after a vertex: relative
    layer.LineBy(1, 1);
    EXPECT_EQ(vertex(0), (std::vector<double>{2, 7, 0}));
    EXPECT_EQ(vertex(1), (std::vector<double>{2, 7, 3}));
    EXPECT_EQ(vertex(2), (std::vector<double>{2, 8, 4}));
    // A smooth quadratic reflects the previous control point about the last point.
    layer.BeginPath();
    layer.MoveTo(0, 0);
    layer.QuadraticCurveTo(2, 4, 4, 0);
    layer.QuadraticCurveTo(8, 0);
    EXPECT_EQ(vertex(3), (std::vector<double>{3, 6, -4}));
    layer.Star(0, 0, 1, 2, 0, 0);
    EXPECT_EQ(layer.PathVertexCount(), 0u) << "no rays, no vertex";
    // A star's rays: r2 at the start angle and every two steps after, r1 between.
    layer.Star(0, 0, 1, 2, 0, 2);
    EXPECT_EQ(layer.PathVertexCount(), 5u);
    const std::vector<double> v1 = vertex(1), v2 = vertex(2);
    EXPECT_NEAR(v1[1], 0, 1e-12);
    EXPECT_NEAR(v1[2], 1, 1e-12) << "r1 at 90 degrees";
    EXPECT_NEAR(v2[1], -2, 1e-12) << "r2 at 180 degrees";
}

TEST(DrawLayer, GradientTablesOfTheThreeForms) {
    DrawLayer layer;
    const DrawColor c1{10, 20, 30, 255}, c2{200, 100, 0, 55}, c3{0, 255, 0, 255};
    layer.LinearGradientFill(0, 0, 10, 0, c1, c2, 1.0);
    EXPECT_EQ(layer.GradientEntry(true, 0), c1);
    EXPECT_EQ(layer.GradientEntry(true, 255), c2);
    for (int i = 1; i < 255; ++i)
        ASSERT_EQ(layer.GradientEntry(true, i), Mix(c1, c2, (int)std::trunc((i - 1) / 254.0 * 256 + 0.5)))
            << i;
    EXPECT_EQ(layer.FillColor(), (DrawColor{0, 0, 0, 255})) << "the solid colour gives way";
    layer.LinearGradientStroke(0, 0, 10, 0, c1, c2, 1.0);
    EXPECT_EQ(layer.GradientEntry(false, 0), c1);
    EXPECT_EQ(layer.GradientEntry(false, 255), Mix(c1, c2, 255)) << "the stroke's ramp never reaches c2";
    layer.LinearGradientFill(0, 0, 10, 0, c1, c2, 0.0);
    EXPECT_EQ(layer.GradientEntry(true, 128), c1);
    EXPECT_EQ(layer.GradientEntry(true, 129), c2);
    // Profiles beyond 0-1 put the ramp's ends outside the table: only its 256 entries are written
    // (the sanitizer build watches), a steep ramp through the middle.
    layer.LinearGradientFill(0, 0, 10, 0, c1, c2, 1e300);
    layer.LinearGradientFill(0, 0, 10, 0, c1, c2, std::nan(""));
    EXPECT_EQ(layer.GradientEntry(true, 0), c1) << "not a number: profile 0";
    layer.LinearGradientFill(0, 0, 10, 0, c1, c2, -5.0);
    EXPECT_EQ(layer.GradientEntry(true, 128), c1) << "a negative profile: the ramp of one entry";
    layer.RadialGradientFill(0, 0, 5, c1, c2, c3);
    EXPECT_EQ(layer.GradientEntry(true, 127), c2);
    EXPECT_EQ(layer.GradientEntry(true, 128), c2);
    EXPECT_EQ(layer.GradientEntry(true, 255), c3) << "mix(c2, c3, trunc(127 x 256 / 127 + 0.5)) is c3";
    EXPECT_EQ(layer.GradientEntry(true, 64), Mix(c1, c2, (int)std::trunc(64 * 2.015748031496063 + 0.5)));
}

TEST(DrawLayer, RadialGradientsStayRoundInScreenSpace) {
    Surface32 s(64, 64);
    DrawLayer layer;
    layer.Attach(s.px.data(), 64, 64, 256);
    layer.Scale(2, 1);
    // Screen radius: sqrt(2^2 + 1^2) x 0.7071068 x 10, about 15.8, around (32, 32).
    layer.RadialGradientFill(16, 32, 10, {255, 0, 0, 255}, {0, 0, 255, 255}, 1.0);
    layer.NoLine();
    layer.ResetTransform();
    layer.Rectangle(0, 0, 64, 64);
    for (int d : {3, 8, 12}) {
        EXPECT_EQ(s.At(32 + d, 32), s.At(32, 32 + d)) << d;
        EXPECT_EQ(s.At(32 - d - 1, 32), s.At(32, 32 - d - 1)) << d;
    }
    EXPECT_EQ(s.At(32 + 17, 32), 0xFF0000FFu) << "beyond the radius: the last entry";
    EXPECT_NE(s.At(32 + 14, 32), 0xFF0000FFu);
}

TEST(DrawLayer, WhatDrawsNothing) {
    Surface32 s(16, 16);
    DrawLayer layer;
    layer.Attach(s.px.data(), 16, 16, 64);
    layer.SetLineWidth(0);
    layer.Line(0, 5.5, 16, 5.5);
    layer.SetLineWidth(2);
    layer.NoLine();
    layer.Line(0, 5.5, 16, 5.5);
    layer.DrawPath(7);
    for (u32 p : s.px)
        ASSERT_EQ(p, 0u);
    // Without a fill only the outline: the interior stays.
    layer.SetLineColor({0, 255, 0, 255});
    layer.SetLineWidth(1);
    layer.NoFill();
    layer.Rectangle(2.5, 2.5, 12.5, 12.5);
    EXPECT_EQ(s.At(2, 7), 0xFF00FF00u);
    EXPECT_EQ(s.At(7, 7), 0u);
    // A layer without a buffer draws, clears and writes text without touching memory.
    DrawLayer none;
    none.Attach(nullptr, 256, 384, 1024);
    none.Rectangle(0, 0, 10, 10);
    none.Text(0, 10, "x");
    none.ClearSurface({1, 2, 3, 4});
}

// A shape reaching far outside (to 1e300) costs what its part inside the surface costs (its
// edges' crossings of the clip box once overflowed into cells billions of pixels long), and a band
// draws the pixels of the same band cut near the surface; a path with a point that is not a
// finite number draws nothing (an arc through one once never ended); a stroke wider than
// anything draws its round caps over the whole surface.
TEST(DrawLayer, FarAndNonFinitePointsAndHugeWidths) {
    constexpr double K = 1e300, NaN = std::numeric_limits<double>::quiet_NaN(),
                     INF = std::numeric_limits<double>::infinity();
    DrawLayer layer;
    const auto draw = [&layer](auto&& shape) {
        Surface32 s(16, 16);
        layer.Attach(s.px.data(), 16, 16, 64);
        layer.SetFillColor({255, 0, 0, 255});
        layer.SetLineColor({0, 255, 0, 255});
        shape(layer);
        return s.px;
    };
    EXPECT_EQ(draw([](DrawLayer& l) { l.NoLine(), l.Rectangle(-K, 4.5, K, 9.5); }),
              draw([](DrawLayer& l) { l.NoLine(), l.Rectangle(-20, 4.5, 40, 9.5); }));
    // The layer keeps its cells' blocks for the next shape: what they grew to is the most any
    // of these shapes took.
    const size_t before = mallinfo2().uordblks;
    const struct {
        const char* what;
        void (*shape)(DrawLayer&);
    } far[] = {
        {"half plane", [](DrawLayer& l) { l.Triangle(-K, -K, K, K, K, -K); }},
        {"steep half plane", [](DrawLayer& l) { l.Triangle(-K, -2 * K, K, 2 * K, -K, 2 * K); }},
        {"star", [](DrawLayer& l) { l.Star(8, 8, 1, K, 0, 1024); }},
        {"far star", [](DrawLayer& l) { l.Star(K, -K, K, K / 3, 1, 1024); }},
        {"wide star", [](DrawLayer& l) { l.SetLineWidth(1e9), l.Star(8, 8, 1000, 1, 0, 1024); }},
        {"widest star", [](DrawLayer& l) { l.SetLineWidth(1e300), l.Star(8, 8, 1e300, 1, 0, 1024); }},
        {"line", [](DrawLayer& l) { l.Line(K, 3, -K, 4); }},
    };
    for (const auto& c : far)
        draw(c.shape);
    EXPECT_LT(mallinfo2().uordblks - before, 8u << 20);

    const struct {
        const char* what;
        void (*shape)(DrawLayer&);
    } nothing[] = {
        {"triangle", [](DrawLayer& l) { l.Triangle(NaN, 1, 10, 10, 1, 10); }},
        {"rectangle", [](DrawLayer& l) { l.Rectangle(1, 1, INF, 10); }},
        {"line", [](DrawLayer& l) { l.Line(1, 1, 10, -INF); }},
        {"arc centre", [](DrawLayer& l) { l.Arc(INF, 8, 4, 4, 0, 3); }},
        {"arc start", [](DrawLayer& l) { l.Arc(8, 8, 4, 4, NaN, 3); }},
        {"ellipse", [](DrawLayer& l) { l.Ellipse(8, 8, NaN, 4); }},
        {"star", [](DrawLayer& l) { l.Star(8, 8, 2, 6, INF, 5); }},
        {"curve", [](DrawLayer& l) { l.Curve(1, 1, NaN, 5, 10, 10); }},
        {"rounded rectangle", [](DrawLayer& l) { l.RoundedRect(1, 1, 10, NaN, 2); }},
        {"width", [](DrawLayer& l) { l.NoFill(), l.SetLineWidth(INF), l.Line(1, 1, 10, 10); }},
    };
    for (const auto& c : nothing)
        EXPECT_EQ(draw(c.shape), std::vector<u32>(16 * 16, 0)) << c.what;

    for (const double width : {1e9, 1e300}) {
        const std::vector<u32> px = draw([width](DrawLayer& l) {
            l.SetLineWidth(width);
            l.Line(7.5, 7.5, 8.5, 7.5);
        });
        EXPECT_EQ(std::count(px.begin(), px.end(), 0xFF00FF00u), 16 * 16) << width;
    }
}

TEST(DrawLayer, ClearingIgnoresBlendingAndKeepsToTheClipBox) {
    Surface32 s(8, 8);
    DrawLayer layer;
    layer.Attach(s.px.data(), 8, 8, 32);
    layer.SetGlobalAlpha(0.1);
    layer.SetClipRect(2, 2, 4, 3);
    layer.ClearSurface({255, 0, 0, 10});
    for (u32 p : s.px)
        ASSERT_EQ(p, 0x0AFF0000u);
    layer.ClearClipRect({0, 0, 255, 255});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(s.At(x, y), x >= 2 && x <= 4 && y >= 2 && y <= 3 ? 0xFF0000FFu : 0x0AFF0000u)
                << x << "," << y;
    // The 16-bit word: red in bits 0-4, bit 15 set.
    std::vector<u16> w(4 * 3, 0);
    DrawLayer16 layer16;
    layer16.Attach(w.data(), 4, 3, 8);
    layer16.ClearSurface({255, 0, 0, 0});
    for (u16 p : w)
        ASSERT_EQ(p, 0x801F);
    layer16.ClearSurface({0, 0, 255, 255});
    EXPECT_EQ(w[5], 0xFC00);
}

TEST(DrawLayer, BottomUpBuffersStartAtTheLastRow) {
    Surface32 s(4, 4);
    DrawLayer layer;
    layer.Attach(s.px.data(), 4, 4, -16);
    layer.NoLine();
    layer.SetFillColor({0, 0, 255, 255});
    layer.Rectangle(0, 0, 4, 1);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(s.At(x, 3), 0xFF0000FFu);
        EXPECT_EQ(s.At(x, 0), 0u);
    }
}

// Opaque whole-pixel fills through each compositing operation, worked out on 0-1 values.
TEST(DrawLayer, BlendModesComposeTheFill) {
    const struct {
        int mode;
        DrawColor src, dst, out;
    } cases[] = {
        {0, {10, 20, 30, 255}, {100, 50, 5, 255}, {0, 0, 0, 0}},             // clear
        {1, {10, 20, 30, 255}, {100, 50, 5, 255}, {10, 20, 30, 255}},        // source
        {2, {10, 20, 30, 255}, {100, 50, 5, 255}, {100, 50, 5, 255}},        // destination
        {11, {10, 20, 30, 255}, {100, 50, 5, 255}, {0, 0, 0, 0}},            // xor of two opaque
        {13, {10, 10, 10, 255}, {100, 50, 5, 255}, {90, 40, 0, 255}},        // minus
        {26, {255, 255, 255, 255}, {10, 20, 30, 255}, {245, 235, 225, 255}}, // invert
        {27, {255, 0, 255, 255}, {10, 20, 30, 255}, {245, 0, 225, 255}},     // invert-rgb
        {28, {10, 20, 30, 255}, {100, 50, 5, 255}, {10, 20, 30, 255}},       // plain alpha
    };
    for (const auto& c : cases) {
        Surface32 s(4, 4, Surface32::Bgra(c.dst));
        DrawLayer layer;
        layer.Attach(s.px.data(), 4, 4, 16);
        layer.SetBlendMode(c.mode);
        layer.NoLine();
        layer.SetFillColor(c.src);
        layer.Rectangle(1, 1, 3, 3);
        EXPECT_EQ(s.At(1, 1), Surface32::Bgra(c.out)) << "mode " << c.mode;
        EXPECT_EQ(s.At(0, 0), Surface32::Bgra(c.dst)) << "mode " << c.mode << ": outside the shape";
    }
    // Global alpha halves the coverage: entry 255 of the coverage table is 128.
    Surface32 s(4, 4);
    DrawLayer layer;
    layer.Attach(s.px.data(), 4, 4, 16);
    layer.SetGlobalAlpha(0.5);
    layer.NoLine();
    layer.SetFillColor({255, 0, 0, 255});
    layer.Rectangle(0, 0, 4, 4);
    EXPECT_NEAR((int)(s.At(1, 1) >> 16 & 0xFF), 128, 1);
    EXPECT_NEAR((int)(s.At(1, 1) >> 24), 128, 1);
}

TEST(DrawLayer, TextPlacesGlyphsByPositionOnly) {
    const DrawFont font = Osd_FindFont("gse8x16");
    ASSERT_NE(font, nullptr);
    const int h = font[0], b = font[1];
    const auto draw = [&](auto setup, double x, double y) {
        Surface32 s(64, 48);
        DrawLayer layer;
        layer.Attach(s.px.data(), 64, 48, 256);
        layer.SetFont(font);
        layer.SetLineColor({255, 255, 0, 255});
        setup(layer);
        layer.Text(x, y, "Hi");
        return s.px;
    };
    const std::vector<u32> plain = draw([](DrawLayer&) {}, 10, 20);
    int lit = 0;
    for (int i = 0; i < 64 * 48; ++i)
        if (plain[(size_t)i]) {
            ++lit;
            ASSERT_EQ(plain[(size_t)i], 0xFFFFFF00u);
            const int row = i / 64;
            ASSERT_GE(row, 20 + b - h);
            ASSERT_LE(row, 20 + b - 1);
        }
    EXPECT_GT(lit, 10);
    // Scale and rotation move the start only; global alpha does not reach text.
    EXPECT_EQ(draw([](DrawLayer& l) { l.Scale(2); }, 5, 10), plain);
    EXPECT_EQ(draw([](DrawLayer& l) { l.SetGlobalAlpha(0.2); }, 10, 20), plain);
    EXPECT_EQ(draw([](DrawLayer& l) { l.RotateAbout(1.0, 10, 20); }, 10, 20), plain);
}

TEST(DrawLayer, ImagesStretchByNearestPixelThroughThePath) {
    // A 2 x 2 image: red, green / blue, transparent.
    u32 image[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00000000};
    const DrawBuffer img{reinterpret_cast<u8*>(image), reinterpret_cast<u8*>(image), 2, 2, 8};
    Surface32 s(8, 8, 0xFF808080);
    DrawLayer layer;
    layer.Attach(s.px.data(), 8, 8, 32);
    layer.DrawImageInRect(img, 0, 0, 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(s.At(x, y),
                      y < 4 ? (x < 4 ? 0xFFFF0000u : 0xFF00FF00u) : (x < 4 ? 0xFF0000FFu : 0xFF808080u))
                << x << "," << y;
    // The same onto a 16-bit surface: the image is read as B, G, R, A.
    std::vector<u16> w(4 * 4, 0x8000);
    DrawLayer16 layer16;
    layer16.Attach(w.data(), 4, 4, 8);
    layer16.DrawImageInRect(img, 0, 0, 4, 4);
    EXPECT_EQ(w[0], 0x801F);
    EXPECT_EQ(w[3], 0x83E0);
    EXPECT_EQ(w[12], 0xFC00);
    EXPECT_EQ(w[15], 0x8000);
}

// The overlay's presentation (the path and the parallelogram one whole-pixel rectangle, whole
// enlargement factors) gives the pixels of the general image path, which a global alpha of a
// hair above 1 (the same coverage table) takes.
TEST(DrawLayer, PresentingTheOverlayByWholeFactorsMatchesTheGeneralPath) {
    constexpr u32 W = 24, H = 16;
    std::vector<u32> overlay(W * H);
    u32 seed = 5;
    for (u32& p : overlay) {
        seed = seed * 1103515245 + 12345;
        const u32 alpha = (seed >> 24) % 3 == 0 ? 0 : (seed >> 24) % 3 == 1 ? 255 : (seed >> 16) & 0xFF;
        // Premultiplied: no channel above the alpha.
        const u32 c = (seed >> 4) & 0xFF;
        const u32 ch = alpha ? c * alpha / 255 : 0;
        p = alpha << 24 | ch << 16 | (ch / 2) << 8 | (ch / 3);
    }
    const DrawBuffer image{reinterpret_cast<u8*>(overlay.data()), reinterpret_cast<u8*>(overlay.data()), W, H,
                           (s32)W * 4};
    const struct {
        u32 kx, ky;
        bool clipped;
    } cases[] = {{1, 1, false}, {2, 2, false}, {3, 3, false}, {2, 3, false}, {4, 4, true}};
    for (const auto& c : cases) {
        const u32 fw = W * c.kx + 3, fh = H * c.ky + 2; // the frame a little larger: the path decides
        const auto present = [&](double alpha) {
            std::vector<u32> frame((size_t)fw * fh);
            for (size_t i = 0; i < frame.size(); ++i)
                frame[i] = 0xFF000000u | (u32)(i * 2654435761u >> 8);
            DrawLayer layer;
            layer.Attach(frame.data(), fw, fh, (s32)fw * 4);
            layer.SetGlobalAlpha(alpha);
            if (c.clipped) layer.SetClipRect(5, 7, 60, 40);
            const double x0 = 1, y0 = 2, x1 = x0 + W * c.kx, y1 = y0 + H * c.ky;
            layer.BeginPath();
            layer.MoveTo(x0, y0);
            layer.LineTo(x1, y0);
            layer.LineTo(x1, y1);
            layer.LineTo(x0, y1);
            layer.ClosePath();
            const double p[6] = {x0, y0, x1, y0, x1, y1};
            layer.RenderImage(image, W, H, p);
            return frame;
        };
        const std::vector<u32> direct = present(1.0), general = present(1.0 + 1e-9);
        int differing = 0;
        for (size_t i = 0; i < direct.size(); ++i)
            differing += direct[i] != general[i];
        EXPECT_EQ(differing, 0) << c.kx << "x" << c.ky;
        EXPECT_NE(direct, present(0.5)) << "the image is drawn at all";
    }
}

TEST(DrawTarget, CleanFlagAndAttachForms) {
    Surface32 s(16, 16, 0x12345678);
    DrawTargetRgba32 t(s.px.data(), 16, 16, 64);
    t.clearIfDirty();
    EXPECT_EQ(s.At(3, 3), 0x12345678u) << "a new target is clean";
    t.fillColor(1, 2, 3, 4);
    t.setTransform(DrawAffine{2, 0, 0, 2, 0, 0});
    t.setViewport(0, 0, 1, 1, 0, 0, 1, 1, 0, false);
    EXPECT_TRUE(t.Clean()) << "state alone";
    t.radialGradientStroke(1, 1, 1);
    EXPECT_FALSE(t.Clean()) << "the gradient setters count as drawing";
    t.clearIfDirty();
    EXPECT_EQ(s.At(3, 3), 0u);
    t.layer();
    EXPECT_FALSE(t.Clean()) << "handing out the pixels";
    // attach keeps a viewport; attachAndReset returns it to the identity.
    t.setViewport(0, 0, 1, 1, 0, 0, 2, 2, 0, false);
    t.attach(s.px.data(), 16, 16, 64);
    EXPECT_DOUBLE_EQ(t.getTransform().sx, 1) << "the effective transform after an attach";
    t.translate(0, 0);
    EXPECT_DOUBLE_EQ(t.getTransform().sx, 2);
    t.attachAndReset(s.px.data(), 16, 16, 64);
    t.translate(0, 0);
    EXPECT_DOUBLE_EQ(t.getTransform().sx, 1);
    EXPECT_EQ(t.degreesToRadians(180), 3.141592653589793);
    EXPECT_EQ(t.radiansToDegrees(t.pi()), 180);
    // A 16-bit target wipes to 0x8000; the text form moves y by height - 2 x baseline.
    std::vector<u16> w(32 * 40, 0);
    DrawTargetRgb16 t16(w.data(), 32, 40, 64);
    t16.setFont("verdana18_bold");
    t16.lineColor(255, 255, 255, 255);
    t16.text(2, 10, "I");
    int top = 99, bottom = -1;
    for (int i = 0; i < 32 * 40; ++i)
        if (w[(size_t)i]) top = std::min(top, i / 32), bottom = std::max(bottom, i / 32);
    EXPECT_GE(top, 10 - 4);
    EXPECT_LE(bottom, 10 + 13);
    EXPECT_GT(bottom, top);
    t16.clearIfDirty();
    for (u16 p : w)
        ASSERT_EQ(p, 0x8000);
    // The screen targets have no pixels: drawing returns, the wipe still sets the flag.
    DrawTargetRgba32 screen(nullptr, 256, 384, 1024);
    screen.line(0, 0, 100, 100);
    screen.textOutlined(0, 0, "x");
    screen.clearIfDirty();
    EXPECT_TRUE(screen.Clean());
}

} // namespace
