// The on-screen display with a fake clock, the overlay target's clean flag and its AGG drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "osd/draw_target.h"
#include "osd/osd.h"
#include "savestate/slots.h"
#include "utils/calendar_time.h"

namespace {

s64 fakeMs = 0;
s64 FakeClock() {
    return fakeMs;
}

class OsdTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Osd_SetClock(FakeClock);
        fakeMs = 1000000;
        OsdState& o = Osd();
        o.lineCount = 0;
        o.lineColor = DrawColor{255, 255, 255, 255};
        o.oneScreen = o.swapped = false;
    }
    void TearDown() override { Osd_SetClock(nullptr); }
};

TEST_F(OsdTest, FiveLinesKeepTheNewestFourAndLinesLiveTwoToThreeSeconds) {
    for (int i = 1; i <= 5; i++)
        Osd_AddLine("line %d", i);
    OsdState& o = Osd();
    ASSERT_EQ(o.lineCount, 4);
    EXPECT_EQ(o.lineTexts[0], "line 2");
    EXPECT_EQ(o.lineTexts[3], "line 5");
    // Added at second t: drawn at t + 2, gone at t + 3.
    fakeMs += 2000;
    Osd_DrawLines();
    EXPECT_EQ(o.lineCount, 4);
    fakeMs += 1000;
    Osd_DrawLines();
    EXPECT_EQ(o.lineCount, 0);
}

TEST_F(OsdTest, LongLinesAreCutAndColoursApplyToLaterLines) {
    Osd_AddText(std::string(2000, 'x').c_str());
    Osd_SetLineColor(255, 0, 0);
    Osd_AddText("red");
    OsdState& o = Osd();
    EXPECT_EQ(o.lineTexts[0].size(), 1023u);
    EXPECT_EQ(o.lineColors[0].g, 255);
    EXPECT_EQ(o.lineColors[1].g, 0);
    EXPECT_EQ(o.lineColors[1].r, 255);
}

TEST_F(OsdTest, ClockTextAndScreenMapping) {
    const CalendarTime t(2029, 12, 9, 7, 5, 3);
    EXPECT_EQ(Hud_ClockText(t.ticks), "2029-DEC-09 Sun 07:05:03");
    OsdState& o = Osd();
    EXPECT_EQ(Osd_AdjustY(10), 10);
    o.swapped = true;
    EXPECT_EQ(Osd_AdjustY(10), 202);
    EXPECT_EQ(Osd_AdjustY(200), 8);
    o.oneScreen = true;
    EXPECT_EQ(Osd_AdjustY(200), 200);
    o.swapped = false;
    EXPECT_EQ(Osd_AdjustY(200), 8);
    o.oneScreen = false;
}

TEST_F(OsdTest, TheSlotStripFadesAfterAChange) {
    hudLayout.Reset();
    Hud_DrawSaveSlots(); // takes the current slot as seen
    fakeMs += 10000;
    EXPECT_FALSE(Hud_NeedsOverlay());
    EXPECT_EQ(hudLayout.elements[HUD_FPS].y, 5);
    EXPECT_EQ(hudLayout.elements[HUD_SAVESTATE_SLOTS].x, 8);
    EXPECT_EQ(hudLayout.elements[HUD_SAVESTATE_SLOTS].y, 160);
}

// The strip and its numbers (text and outline) fade together. At once after a change the numbers
// are opaque; 2000 ms after it the strip's alpha is 512 - 2000 / 4 = 12, and a pixel under at
// most eleven layers of it (the bar, its edge, eight outline copies and the digit, laid over one
// another) is at most 255 x (1 - (1 - 12 / 255)^11) = 105 opaque.
TEST_F(OsdTest, TheSlotNumbersFadeWithTheStrip) {
    hudLayout.Reset();
    hudEditMode = false;
    DrawTarget& t = HudDrawTarget();
    const auto* px = reinterpret_cast<const u32*>(t.layer()->Buffer().pixels);
    const auto drawnAfter = [&](s64 ms) {
        fakeMs += ms;
        t.clearSurface(DrawColor{0, 0, 0, 0});
        Hud_DrawSaveSlots();
        u32 alpha = 0;
        for (int i = 0; i < 256 * 384; i++)
            alpha = std::max(alpha, px[i] >> 24);
        return alpha;
    };
    lastSavestateSlot = (lastSavestateSlot + 1) % 10;
    Hud_DrawSaveSlots(); // records the change
    EXPECT_EQ(drawnAfter(1), 255u);
    const u32 late = drawnAfter(1999);
    EXPECT_GT(late, 0u);
    EXPECT_LE(late, 105u);
    t.clearSurface(DrawColor{0, 0, 0, 0});
}

TEST(DrawTargetTest, CleanFlagWipesOnceAfterDrawing) {
    std::vector<u32> px(64 * 32, 0);
    DrawTargetRgba32 t(px.data(), 64, 32, 64 * 4);
    EXPECT_TRUE(t.Clean());
    t.fillColor(DrawColor{255, 0, 0, 255});
    EXPECT_TRUE(t.Clean()) << "setting a colour draws nothing";
    t.clearSurface(DrawColor{255, 0, 0, 255});
    EXPECT_TRUE(t.Clean());
    t.clearIfDirty();
    EXPECT_EQ(px[0], 0xFFFF0000u) << "a clean target is not wiped";
    t.line(0, 0.5, 10, 0.5);
    EXPECT_FALSE(t.Clean());
    t.clearIfDirty();
    for (u32 p : px)
        ASSERT_EQ(p, 0u);
    EXPECT_TRUE(t.Clean());
    t.linearGradientFill(0, 0, 10, 0, DrawColor{}, DrawColor{}, 1.0);
    EXPECT_FALSE(t.Clean()) << "a gradient setter counts as drawing";
}

TEST(DrawTargetTest, AxisAlignedShapesCoverWholePixels) {
    std::vector<u32> px(64 * 32, 0);
    DrawTargetRgba32 t(px.data(), 64, 32, 64 * 4);
    t.noLine();
    t.fillColor(DrawColor{0, 0, 255, 255});
    t.rectangle(2, 3, 6, 5);
    // The pixels whose squares lie inside [2, 6) x [3, 5), opaque blue (bytes B, G, R, A).
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 64; x++) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
            ASSERT_EQ(px[(size_t)y * 64 + x], inside ? 0xFF0000FFu : 0u) << x << "," << y;
        }
    // A one-pixel line along the centres of row 10 covers that row only, in the line colour.
    std::fill(px.begin(), px.end(), 0);
    t.lineColor(DrawColor{0, 255, 0, 255});
    t.lineWidth(1.0);
    t.line(0, 10.5, 20, 10.5);
    EXPECT_EQ(px[10 * 64 + 5], 0xFF00FF00u);
    EXPECT_EQ(px[9 * 64 + 5], 0u);
    EXPECT_EQ(px[11 * 64 + 5], 0u);
    // Half covered: the rectangle's edge at x = 2.5 gives half the colour.
    std::fill(px.begin(), px.end(), 0);
    t.noLine();
    t.fillColor(DrawColor{255, 255, 255, 255});
    t.rectangle(2.5, 0, 8, 4);
    const u32 half = px[1 * 64 + 2];
    EXPECT_GT(half >> 24, 100u);
    EXPECT_LT(half >> 24, 160u);
}

// The frame-rate line at its longest, paused, in the overlay's default font is wider than the
// screen: it is drawn in the tallest font that holds it, so nothing of it reaches the screen's
// last column, and the overlay keeps its own font for what follows.
TEST_F(OsdTest, TheFrameRateLineFitsTheScreenWidth) {
    const char* const LINE = "Fps:60/60 (100%/100%) (paused)";
    const DrawFont big = Osd_FindFont("verdana18_bold");
    ASSERT_GT(Osd_TextWidth(big, LINE), 255);
    const DrawFont fitted = Osd_FitFont(big, LINE, 255);
    ASSERT_NE(fitted, big);
    EXPECT_LE(Osd_TextWidth(fitted, LINE), 255);
    EXPECT_LE(fitted[0], big[0]);
    for (const char* name : osdFontNames) {
        const DrawFont f = Osd_FindFont(name);
        if (f[0] > fitted[0] && f[0] <= big[0]) {
            EXPECT_GT(Osd_TextWidth(f, LINE), 255) << name << " is taller and fits";
        }
    }
    EXPECT_EQ(Osd_FitFont(big, "Fps:60/60", 255), big) << "a line that fits keeps its font";
    EXPECT_EQ(Osd_TextWidth(big, "A\x01"
                                 "B"),
              Osd_TextWidth(big, "AB"))
        << "characters the font lacks take no room";

    DrawTarget& t = HudDrawTarget();
    t.setFont("verdana18_bold");
    hudLayout.Reset();
    const OsdDisplayFlags savedFlags = osdDisplay;
    osdDisplay = OsdDisplayFlags{};
    osdDisplay.fps = true;
    hudLayout.fps = hudLayout.fps3d = 60;
    hudLayout.cpuLoad[0] = hudLayout.cpuLoad[1] = 100;
    osdValues.paused = true;
    t.clearSurface(DrawColor{0, 0, 0, 0});
    Hud_DrawCounters();
    const auto* px = reinterpret_cast<const u32*>(t.layer()->Buffer().pixels);
    int right = -1;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 256; x++)
            if (px[y * 256 + x] >> 24) right = std::max(right, x);
    EXPECT_GT(right, 200) << "the line is drawn";
    EXPECT_LT(right, 255) << "the line ends before the screen's edge";
    EXPECT_EQ(t.fontData(), big);
    t.clearSurface(DrawColor{0, 0, 0, 0});
    osdDisplay = savedFlags;
    osdValues.paused = false;
    hudLayout.Reset();
}

TEST(DrawTargetTest, OutlinedTextColoursAndUnknownFonts) {
    std::vector<u32> px(64 * 32, 0);
    DrawTargetRgba32 t(px.data(), 64, 32, 64 * 4);
    t.setFont("gse5x7");
    t.lineColor(DrawColor{100, 50, 41, 255});
    t.textOutlined(10, 10, "I");
    // Sum 191: the outline is the inverse colour (155, 205, 214).
    bool inverse = false, own = false;
    for (u32 p : px) {
        inverse = inverse || p == 0xFF9BCDD6u;
        own = own || p == 0xFF643229u;
    }
    EXPECT_TRUE(inverse);
    EXPECT_TRUE(own);
    EXPECT_EQ(t.getLineColor().r, 100) << "the line colour comes back";
    std::fill(px.begin(), px.end(), 0);
    t.lineColor(DrawColor{100, 50, 42, 255});
    t.textOutlined(10, 10, "I");
    bool black = false;
    for (u32 p : px)
        black = black || p == 0xFF000000u;
    EXPECT_TRUE(black) << "sum 192 outlines in black";
    std::fill(px.begin(), px.end(), 0);
    t.setFont("no such font");
    t.text(10, 10, "I");
    for (u32 p : px)
        ASSERT_EQ(p, 0u);
    t.setFont("verdana18");
    t.text(10, 10, "I\r\n\x01\xFF");
    int drawn = 0;
    for (u32 p : px)
        drawn += p != 0;
    EXPECT_GT(drawn, 0) << "characters outside the font are left out, the rest drawn";
    // A target without a buffer draws nothing and stays usable.
    DrawTargetRgb16 none(nullptr, 256, 384, 1024);
    none.rectangle(0, 0, 10, 10);
    none.text(0, 0, "x");
    none.clearIfDirty();
    EXPECT_TRUE(none.Clean());
}

} // namespace

namespace {

std::map<std::string, int>& Store() {
    static std::map<std::string, int> values;
    return values;
}
const HudSettingsStore MAP_STORE = {[](const char* section, const char* key, int def) {
                                        const auto it = Store().find(std::string(section) + "/" + key);
                                        return it == Store().end() ? def : it->second;
                                    },
                                    [](const char* section, const char* key, int value) {
                                        Store()[std::string(section) + "/" + key] = value;
                                    }};

TEST_F(OsdTest, LayoutLoadsSavesAndDragsWithinTheHudSpace) {
    Store().clear();
    Hud_LoadLayout(&MAP_STORE);
    EXPECT_EQ(hudLayout.elements[HUD_FPS].x, 0);
    EXPECT_EQ(hudLayout.elements[HUD_FPS].y, 5);
    Store()["HudEdit/FpsDisplay.y"] = 300;
    Hud_LoadLayout(&MAP_STORE);
    EXPECT_EQ(hudLayout.elements[HUD_FPS].y, 300);
    Hud_SaveLayout(&MAP_STORE);
    EXPECT_EQ(Store().size(), 32u);
    EXPECT_EQ(Store()["HudEdit/SavestateSlots.xsize"], 240);

    // Pressing where the slot strip (8,160 240x24) and nothing else lies takes the strip.
    Hud_LoadLayout(nullptr);
    Hud_EditByMouse(20, 170);
    EXPECT_TRUE(hudLayout.grabbed);
    EXPECT_EQ(hudLayout.elements[HUD_SAVESTATE_SLOTS].clicked, 1);
    Hud_EditByMouse(-500, -500);
    EXPECT_EQ(hudLayout.elements[HUD_SAVESTATE_SLOTS].x, 0);
    EXPECT_EQ(hudLayout.elements[HUD_SAVESTATE_SLOTS].y, 0);
    Hud_EditByMouse(5000, 5000);
    EXPECT_EQ(hudLayout.elements[HUD_SAVESTATE_SLOTS].x, 245);
    EXPECT_EQ(hudLayout.elements[HUD_SAVESTATE_SLOTS].y, 368);
    EXPECT_EQ(hudLayout.elements[HUD_FPS].clicked, 0) << "one element is held at a time";
    Hud_ClearClicked();
    EXPECT_FALSE(hudLayout.grabbed);
    // Overlapping elements: the lower index wins (the strip moved onto the frame rate at 0,5).
    hudLayout.elements[HUD_SAVESTATE_SLOTS].x = 0;
    hudLayout.elements[HUD_SAVESTATE_SLOTS].y = 0;
    Hud_EditByMouse(2, 6);
    EXPECT_EQ(hudLayout.elements[HUD_SAVESTATE_SLOTS].clicked, 1);
    EXPECT_EQ(hudLayout.elements[HUD_FPS].clicked, 0);
    Hud_ClearClicked();
    Hud_LoadLayout(nullptr);
}

} // namespace
