// Screen rectangles of every layout and the mapping of view points back to touch coordinates.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/qt/screen_layout.h"

namespace {

ScreenRects Rects(const DisplayLayout& d, s32 w, s32 h) {
    ScreenRects r;
    ComputeScreenRects(d, {0, 0, w, h}, r);
    return r;
}

TEST(ScreenRects, VerticalLayoutSharesItsEdgeAndHoldsTheGap) {
    DisplayLayout d;
    // An odd fitted height with no gap: the upper screen takes the odd pixel, no seam.
    ScreenRects r = Rects(d, 256, 385);
    EXPECT_EQ(r.dest1, (LayoutRect{0, 0, 256, 192}));
    EXPECT_EQ(r.dest2, (LayoutRect{0, 192, 256, 384}));
    r = Rects(d, 257, 385); // fitted 256 x 384 (proportion kept), centred
    EXPECT_EQ(r.dest1.bottom, r.dest2.top);

    d.gap = 64;
    r = Rects(d, 256, 448);
    EXPECT_EQ(r.dest1, (LayoutRect{0, 0, 256, 192}));
    EXPECT_EQ(r.gap, (LayoutRect{0, 192, 256, 256}));
    EXPECT_EQ(r.dest2, (LayoutRect{0, 256, 256, 448}));
    r = Rects(d, 1000, 448); // wider than the picture: centred horizontally
    EXPECT_EQ(r.dest1.left, (1000 - 256) / 2);
}

TEST(ScreenRects, StretchPadAndOtherLayouts) {
    DisplayLayout d;
    d.windowForceRatio = false;
    ScreenRects r = Rects(d, 300, 100);
    EXPECT_EQ(r.dest1.Width(), 300);
    EXPECT_EQ(r.dest1.Height() + r.dest2.Height(), 100);

    d.windowPadToInteger = true;
    r = Rects(d, 200, 300); // below 1x: fitted as it stands, in proportion
    EXPECT_EQ(r.dest1.Width(), 200);
    EXPECT_EQ(r.dest1.Height() + r.dest2.Height(), 300);
    r = Rects(d, 128, 400); // half the width: half size, centred
    EXPECT_EQ(r.dest1, (LayoutRect{0, 104, 128, 200}));
    r = Rects(d, 600, 800); // scale 2
    EXPECT_EQ(r.dest1.Width(), 512);

    DisplayLayout h;
    h.layout = LAYOUT_HORIZONTAL;
    r = Rects(h, 512, 192);
    EXPECT_EQ(r.dest1, (LayoutRect{0, 0, 256, 192}));
    EXPECT_EQ(r.dest2, (LayoutRect{256, 0, 512, 192}));
    h.screenSizeRatio = 1.5f;
    r = Rects(h, 341, 192);
    EXPECT_NEAR(r.dest2.Width() * 3.0, r.dest1.Width(), 3.0);     // a third of the first's size
    EXPECT_NEAR((r.dest2.top + r.dest2.bottom) / 2.0, 96.0, 1.5); // centred beside it

    DisplayLayout one;
    one.layout = LAYOUT_ONE_SCREEN;
    r = Rects(one, 512, 384);
    EXPECT_EQ(r.dest1, (LayoutRect{0, 0, 512, 384}));
    EXPECT_TRUE(r.dest2.IsZero());
    EXPECT_EQ(ComputeDisplayRectForTouch(one, r), r.dest1);
}

TEST(TouchMapping, CasesOfTheVerticalLayout) {
    struct Case {
        s32 gap;
        u32 rotation;
        s32 x, y;   // view point (1x picture at the view's origin)
        s32 tx, ty; // touch point
    } cases[] = {
        {0, 0, 10, 300, 10, 108}, // 10 right of, 300 below the picture's corner
        {64, 0, 5, 200, 5, -1},   // upper half of the gap: the upper screen's last line
        {64, 0, 5, 240, 5, 0},    // lower half: the touch screen's first line
        {64, 0, 5, 300, 5, 44},
        {0, 90, 0, 10, 10, 191},    // rotated 90: the picture's left edge is the bottom edge
        {0, 180, 245, 83, 10, 108}, // turned over: the same touch point from the other corner
        {0, 270, 300, 245, 10, 108},
    };
    for (const Case& c : cases) {
        DisplayLayout d;
        d.gap = c.gap;
        d.rotation = c.rotation;
        const bool side = c.rotation == 90 || c.rotation == 270;
        const ScreenRects r = side ? Rects(d, 384 + c.gap, 256) : Rects(d, 256, 384 + c.gap);
        s32 x = c.x, y = c.y;
        ScreenToTouch(d, r, x, y);
        TransformTouchPoint(d, false, x, y, 1);
        EXPECT_EQ(x, c.tx) << c.rotation << " " << c.x << "," << c.y;
        EXPECT_EQ(y, c.ty) << c.rotation << " " << c.x << "," << c.y;
    }
    DisplayLayout d;
    ScreenRects empty;
    s32 x = 5, y = 5;
    ScreenToTouch(d, empty, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(TouchMapping, HorizontalLayoutAtRatioOne) {
    DisplayLayout d;
    d.layout = LAYOUT_HORIZONTAL;
    const ScreenRects r = Rects(d, 512, 192);
    for (s32 vx : {256, 300, 511}) {
        s32 x = vx, y = 50;
        ScreenToTouch(d, r, x, y);
        TransformTouchPoint(d, false, x, y, 1);
        EXPECT_EQ(x, vx - 256);
        EXPECT_EQ(y, 50);
    }
}

// Where the view draws a point of a screen: the screen's picture turned clockwise by the
// rotation into its rectangle.
void ScreenPointToView(const LayoutRect& d, u32 rotation, float sx, float sy, float& vx, float& vy) {
    const float w = (float)d.Width(), h = (float)d.Height();
    switch (rotation) {
    case 90:
        vx = d.right - sy * w / 192.0f, vy = d.top + sx * h / 256.0f;
        break;
    case 180:
        vx = d.right - sx * w / 256.0f, vy = d.bottom - sy * h / 192.0f;
        break;
    case 270:
        vx = d.left + sy * w / 192.0f, vy = d.bottom - sx * h / 256.0f;
        break;
    default:
        vx = d.left + sx * w / 256.0f, vy = d.top + sy * h / 192.0f;
        break;
    }
}

TEST(TouchMapping, EveryLayoutRotationAndSwapMapsBackWhatTheViewDraws) {
    // A point drawn on the lower screen, clicked, comes back as that touch point: for every
    // layout, rotation, gap, swap mode, size ratio and engine placement, at 1x and 2x.
    const u32 rotations[] = {0, 90, 180, 270};
    const float ratios[] = {1.0f, 1.3f, 1.5f};
    const float points[][2] = {{20.5f, 15.5f}, {128.5f, 96.5f}, {240.5f, 180.5f}};
    int checked = 0;
    for (u32 layout = 0; layout < 3; layout++)
        for (u32 rotation : rotations)
            for (s32 gap : {0, 64})
                for (u32 swap = 0; swap < 4; swap++)
                    for (bool mainOnUpper : {true, false})
                        for (float ratio : ratios)
                            for (int scale : {1, 2}) {
                                if (layout != LAYOUT_VERTICAL && (rotation != 0 || gap != 0)) continue;
                                if (layout != LAYOUT_HORIZONTAL && ratio != 1.0f) continue;
                                DisplayLayout d;
                                d.layout = layout;
                                d.rotation = rotation;
                                d.gap = gap;
                                d.swap = swap;
                                d.screenSizeRatio = ratio;
                                s32 bw, bh;
                                BaseSizeForLayout(d, bw, bh);
                                const ScreenRects r = Rects(d, bw * scale, bh * scale);
                                const int first = FirstDrawnScreen(d, mainOnUpper);
                                if (layout == LAYOUT_ONE_SCREEN && first != 1)
                                    continue; // touch screen hidden
                                const LayoutRect& lower = first == 1 ? r.dest1 : r.dest2;
                                for (const auto& p : points) {
                                    float vx, vy;
                                    ScreenPointToView(lower, layout == LAYOUT_VERTICAL ? rotation : 0, p[0],
                                                      p[1], vx, vy);
                                    s32 x = (s32)vx, y = (s32)vy;
                                    ScreenToTouch(d, r, x, y);
                                    TransformTouchPoint(d, !mainOnUpper, x, y, 1);
                                    // The smaller screen of an unequal pair loses up to two of its own pixels
                                    // to the integer steps, and its drawn height differs from the mapping's
                                    // by up to 3 % (both round the fitted size their own way).
                                    const float tol =
                                        ratio == 1.0f
                                            ? 1.5f
                                            : 1.0f + 2.0f * 256.0f / (float)lower.Width() + 0.03f * p[1];
                                    EXPECT_NEAR(x, p[0], tol)
                                        << layout << " " << rotation << " gap " << gap << " swap " << swap
                                        << " main up " << mainOnUpper << " ratio " << ratio << " x" << scale;
                                    EXPECT_NEAR(y, p[1], tol)
                                        << layout << " " << rotation << " gap " << gap << " swap " << swap
                                        << " main up " << mainOnUpper << " ratio " << ratio << " x" << scale;
                                    checked++;
                                }
                            }
    EXPECT_GT(checked, 300);
}

// Which clicks touch: the one-screen layout showing the upper screen takes none; showing the
// lower one, the click's point; in the two-screen layout a click on the upper screen touches the
// top row unless the settings drop it, and a click beside the lower screen its edge.
TEST(TouchMapping, AClickTouchesOnlyWhereTheTouchScreenIs) {
    struct Case {
        const char* what;
        u32 layout, swap;
        bool killTop, killOff;
        s32 vx, vy; // view point at 1x
        bool touches;
        s32 tx, ty;
    } cases[] = {
        {"one screen, upper shown, its top row", LAYOUT_ONE_SCREEN, 0, false, false, 40, 0, false, 0, 0},
        {"one screen, upper shown, its middle", LAYOUT_ONE_SCREEN, 0, false, false, 40, 100, false, 0, 0},
        {"one screen, lower shown (swapped)", LAYOUT_ONE_SCREEN, 1, false, false, 40, 30, true, 40, 30},
        {"vertical, the lower screen", LAYOUT_VERTICAL, 0, false, false, 40, 192 + 30, true, 40, 30},
        {"vertical, the upper screen: its top row", LAYOUT_VERTICAL, 0, false, false, 40, 100, true, 40, 0},
        {"vertical, the upper screen dropped", LAYOUT_VERTICAL, 0, true, false, 40, 100, false, 0, 0},
        {"vertical, the upper screen dropped as off", LAYOUT_VERTICAL, 0, false, true, 40, 100, false, 0, 0},
    };
    for (const Case& c : cases) {
        DisplayLayout d;
        d.layout = c.layout;
        d.swap = c.swap;
        s32 bw, bh;
        BaseSizeForLayout(d, bw, bh);
        const ScreenRects r = Rects(d, bw, bh);
        s32 x = c.vx, y = c.vy;
        const bool touches = ViewPointToTouch(d, r, true, c.killTop, c.killOff, x, y);
        EXPECT_EQ(touches, c.touches) << c.what;
        if (touches && c.touches) {
            EXPECT_EQ(x, c.tx) << c.what;
            EXPECT_EQ(y, c.ty) << c.what;
        }
    }
}

TEST(WindowSize, BaseAndScaledSizes) {
    struct Case {
        u32 layout, rotation;
        s32 gap;
        float ratio, factor;
        s32 w, h;
    } cases[] = {
        {0, 0, 0, 1.0f, 1.0f, 256, 384}, {0, 90, 64, 1.0f, 2.0f, 896, 512}, {0, 0, 0, 1.0f, 1.5f, 384, 576},
        {1, 0, 0, 1.0f, 1.0f, 512, 192}, {1, 0, 0, 1.5f, 1.0f, 341, 192},   {2, 0, 0, 1.0f, 2.0f, 512, 384},
    };
    for (const Case& c : cases) {
        DisplayLayout d;
        d.layout = c.layout;
        d.rotation = c.rotation;
        d.gap = c.gap;
        d.screenSizeRatio = c.ratio;
        s32 w, h;
        ScaledClientSize(d, c.factor, w, h);
        EXPECT_EQ(w, c.w) << c.layout << " " << c.rotation << " " << c.factor;
        EXPECT_EQ(h, c.h) << c.layout << " " << c.rotation << " " << c.factor;
    }
}

// The split-border drag: the screens keep their size and the gap takes the rest of the dragged
// length, in 1x pixels across the screens' width; the drawn result holds exactly that gap.
TEST(WindowSize, SplitBorderDragTurnsTheExtraLengthIntoTheGap) {
    struct Case {
        const char* name;
        u32 rotation;
        s32 w, h;       // view before the drag
        s32 newW, newH; // after
        s32 gap;
    };
    const Case cases[] = {
        {"1x, 100 px lower", 0, 256, 384, 256, 484, 100},
        {"2x, 100 px lower: 50 at 1x", 0, 512, 768, 512, 868, 50},
        {"3x, 1 px: less than a 1x pixel", 0, 768, 1152, 768, 1153, 0},
        {"shorter than the screens: no gap", 0, 256, 384, 256, 300, 0},
        {"far longer: the settings' limit", 0, 256, 384, 256, 2000, 500},
        {"turned: the right edge", 90, 384, 256, 484, 256, 100},
        {"turned 270 at 2x", 270, 768, 512, 868, 512, 50},
    };
    for (const Case& c : cases) {
        DisplayLayout d;
        d.rotation = c.rotation;
        const s32 gap = GapForDraggedSize(d, Rects(d, c.w, c.h), c.newW, c.newH);
        EXPECT_EQ(gap, c.gap) << c.name;
        if (c.gap == 0 || c.gap == 500 || (c.w != 256 && c.w != 384)) continue;
        // At 1x the new rectangles leave the gap between screens of the old size.
        d.gap = gap;
        const ScreenRects r = Rects(d, c.newW, c.newH);
        const bool side = c.rotation == 90 || c.rotation == 270;
        EXPECT_EQ(side ? r.dest2.left - r.dest1.right : r.dest2.top - r.dest1.bottom, c.gap) << c.name;
        EXPECT_EQ(side ? r.dest1.Width() : r.dest1.Height(), 192) << c.name;
    }
}

TEST(WindowSize, BorderDragKeepsTheRatioOrTheMinimum) {
    // The vertical layout at 1x (256 x 384) in a window that adds 10 x 60 around it.
    constexpr s32 W = 256, H = 384, DX = 10, DY = 60;
    struct Case {
        const char* name;
        int edge;
        u32 flags;
        LayoutRect proposed, expected;
    };
    const Case cases[] = {
        {"free, bottom above the minimum", 6, 0, {100, 100, 366, 300}, {100, 100, 366, 544}},
        {"free, right left of the minimum", 2, 0, {100, 100, 200, 600}, {100, 100, 366, 600}},
        {"free, left: the right edge stays", 1, 0, {300, 100, 400, 600}, {134, 100, 400, 600}},
        {"free, a corner is taken as it is", 8, 0, {0, -50, 50, 50}, {0, -50, 50, 50}},
        {"ratio, right sets the height", 2, 3, {0, 0, 522, 500}, {0, 0, 522, 828}},
        {"ratio, bottom sets the width", 6, 3, {0, 0, 100, 828}, {0, 0, 522, 828}},
        {"ratio, top: the bottom stays", 3, 3, {0, 192, 100, 828}, {0, 192, 394, 828}},
        {"ratio, left sets the height", 1, 3, {100, 0, 622, 400}, {100, 0, 622, 828}},
        {"ratio, corner wider than high", 8, 3, {0, 0, 522, 400}, {0, 0, 522, 828}},
        {"ratio, corner higher than wide", 8, 3, {0, 0, 266, 828}, {0, 0, 522, 828}},
        {"ratio, top-left corner keeps bottom-right", 4, 3, {200, 100, 622, 928}, {100, 100, 622, 928}},
        {"ratio, top dragged off the screen comes back", 3, 3, {0, -300, 100, 528}, {0, 0, 522, 828}},
        {"gap drag: bottom only keeps the minimum", 6, 1, {0, 0, 522, 900}, {0, 0, 522, 900}},
        {"gap drag: bottom below the minimum", 6, 1, {0, 0, 522, 300}, {0, 0, 522, 444}},
        {"gap drag: right still keeps the ratio", 2, 1, {0, 0, 522, 300}, {0, 0, 522, 828}},
        {"maximise fits the smaller scale", 8, 4, {0, 0, 1034, 828}, {0, 0, 522, 828}},
    };
    for (const Case& c : cases) {
        LayoutRect r = c.proposed;
        ComputeWindowSizeForLayout(c.edge, r, c.flags, W, H, DX, DY, 0);
        EXPECT_EQ(r, c.expected) << c.name;
    }

    // Every layout and rotation: a drag to twice the width (or height) gives the 2x window.
    struct Layout {
        u32 layout, rotation;
        s32 gap;
    };
    const Layout layouts[] = {{LAYOUT_VERTICAL, 0, 0},   {LAYOUT_VERTICAL, 0, 64},
                              {LAYOUT_VERTICAL, 90, 0},  {LAYOUT_VERTICAL, 270, 32},
                              {LAYOUT_VERTICAL, 180, 0}, {LAYOUT_HORIZONTAL, 0, 0},
                              {LAYOUT_ONE_SCREEN, 0, 0}};
    for (const Layout& l : layouts) {
        DisplayLayout d;
        d.layout = l.layout, d.rotation = l.rotation, d.gap = l.gap;
        s32 bw, bh, w2, h2;
        BaseSizeForLayout(d, bw, bh);
        ScaledClientSize(d, 2.0f, w2, h2);
        LayoutRect byWidth{0, 0, DX + w2, DY + 10};
        ComputeWindowSizeForLayout(2, byWidth, 3, bw, bh, DX, DY, 0);
        EXPECT_EQ(byWidth, (LayoutRect{0, 0, DX + w2, DY + h2})) << l.layout << " " << l.rotation;
        LayoutRect byHeight{0, 0, DX + 10, DY + h2};
        ComputeWindowSizeForLayout(6, byHeight, 3, bw, bh, DX, DY, 0);
        EXPECT_EQ(byHeight, (LayoutRect{0, 0, DX + w2, DY + h2})) << l.layout << " " << l.rotation;
    }

    EXPECT_EQ(DraggedEdge(true, false, true, false), 4);
    EXPECT_EQ(DraggedEdge(false, true, false, true), 8);
    EXPECT_EQ(DraggedEdge(false, false, false, true), 6);
}

} // namespace
