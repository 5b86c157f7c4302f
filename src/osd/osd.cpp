/*
 * Keeps up to four short-lived message lines and draws them, along with the HUD: counters, input
 * displays, clock and savestate strip. Messages from Osd_AddText, Osd_AddLine and the sink that
 * Osd_Init registers all end in AddLineLocked under the state's mutex, and Osd_DrawLines drops
 * them once they are too old. Hud_DrawCounters is the entry point for the HUD; it reads the flags
 * in osdDisplay and the positions in hudLayout, and draws through HudDrawTarget. Element positions
 * are stored already scaled, and their y goes through Osd_AdjustY at draw time. Message ages and
 * the strip's fade both run on clockMs, so a replaced clock affects both.
 */
#include "osd/osd.h"

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/input.h"
#include "core/machine.h"
#include "host/host_interface.h"
#include "movie/movie.h"
#include "rtc/rtc.h"
#include "savestate/slots.h"
#include "utils/calendar_time.h"

OsdDisplayFlags osdDisplay;
bool hudEditMode = false;
HudLayout hudLayout;
OsdFrontEndValues osdValues;

namespace {

s64 SystemMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
OsdClock clockMs = SystemMilliseconds;

// The slot strip: when the slot last changed, and the slot last seen.
s64 slotsChangedAt = 0;
int slotLastSeen = 0;

constexpr DrawColor WHITE{255, 255, 255, 255};

// A line that would run past the screen's right edge (a long frame-rate line in a large font)
// is drawn in a smaller font that holds it.
void DrawText(int x, int y, const char* text, DrawColor c) {
    DrawTarget& t = HudDrawTarget();
    // The font belongs to the shared draw target, so the old one is put back after a fitted line;
    // otherwise later texts would stay small.
    const DrawFont font = t.fontData();
    // The outline takes a pixel past the text's last column.
    const DrawFont fitted = Osd_FitFont(font, text, (int)(256 * Osd().scale) - x - 1);
    if (fitted != font) t.setFontData(fitted);
    t.lineColor(c);
    t.textOutlined(x, y, text);
    if (fitted != font) t.setFontData(font);
}

// Button state: (final, user) pressed.
bool Final(int b) {
    return appliedInput.buttons[b] != 0;
}
bool User(int b) {
    return intendedInput.buttons[b] != 0;
}

void AddLineLocked(OsdState& o, const std::string& text) {
    if (o.lineCount >= 4) {
        for (int i = 0; i < 3; i++) {
            o.lineTexts[i] = std::move(o.lineTexts[i + 1]);
            o.lineTimes[i] = o.lineTimes[i + 1];
            o.lineColors[i] = o.lineColors[i + 1];
        }
        o.lineCount = 3;
    }
    o.lineTexts[o.lineCount] = text.substr(0, 1023);
    o.lineColors[o.lineCount] = o.lineColor;
    // Whole seconds, the unit Osd_DrawLines compares against.
    o.lineTimes[o.lineCount] = clockMs() / 1000;
    o.lineCount++;
}

// The colour applies to this one line. Swapping lineColor and restoring it under the same lock
// keeps the colour set by Osd_SetLineColor for later lines, and no other thread using the lock
// sees the temporary one.
void OsdSink(const char* text, u8 r, u8 g, u8 b, u8) {
    OsdState& o = Osd();
    std::lock_guard<std::mutex> hold(o.lock);
    const DrawColor saved = o.lineColor;
    o.lineColor = DrawColor{r, g, b, 255};
    AddLineLocked(o, text);
    o.lineColor = saved;
}

} // namespace

// The defaults are given in unscaled pixels of two stacked 256x192 screens and multiplied once,
// here. At scale 2 the frame-rate line gets y 10 and width 332. The graphical input's y of 328
// lies in the lower half.
void HudLayout::Reset() {
    const double s = Osd().scale;
    auto el = [s](double x, double y, double w, double h) {
        return HudElement{(s32)(x * s), (s32)(y * s), (s32)(w * s), (s32)(h * s), 0, 0, 0};
    };
    elements[HUD_SAVESTATE_SLOTS] = el(8, 160, 240, 24);
    elements[HUD_FPS] = el(0, 5, 166, 10);
    elements[HUD_FRAME_COUNTER] = el(0, 25, 60, 10);
    elements[HUD_INPUT] = el(0, 45, 220, 10);
    elements[HUD_GRAPHICAL_INPUT] = el(8, 328, 102, 50);
    elements[HUD_LAG_COUNTER] = el(0, 65, 30, 10);
    elements[HUD_MICROPHONE] = el(0, 85, 20, 10);
    elements[HUD_RTC] = el(0, 105, 220, 10);
    // This entry lies beyond the indexes that the loops up to HUD_ELEMENT_COUNT visit, so it is
    // neither drawn nor dragged.
    elements[HUD_ELEMENT_COUNT] = HudElement{-666, -666, 0, 0, 0, 0, 0};
    fps = fps3d = loopCount = 0;
    cpuLoad[0] = cpuLoad[1] = 0;
    clockText[0] = 0;
    grabbed = false;
}

// Null brings back the system clock, so clockMs can be called without a check.
void Osd_SetClock(OsdClock milliseconds) {
    clockMs = milliseconds ? milliseconds : SystemMilliseconds;
}

// A function-local static is built on the first call, so the state is ready even when another
// file's static initialiser asks for it.
OsdState& Osd() {
    static OsdState state;
    return state;
}

// Later calls return at once, so a repeated init doesn't throw away positions loaded or dragged
// since the first.
void Osd_Init() {
    static bool done = false;
    if (done) return;
    done = true;
    Osd_InitDrawTargets();
    hudLayout.Reset();
    HostInterface_SetOsdLineSink(OsdSink);
}

// Null is stored as an empty line, which still takes one of the four places.
void Osd_AddText(const char* text) {
    OsdState& o = Osd();
    std::lock_guard<std::mutex> hold(o.lock);
    AddLineLocked(o, text ? text : "");
}

void Osd_AddLine(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    // Longer output is cut to 1023 characters and still terminated.
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    Osd_AddText(line);
}

void Osd_SetLineColor(u8 r, u8 g, u8 b) {
    OsdState& o = Osd();
    std::lock_guard<std::mutex> hold(o.lock);
    o.lineColor = DrawColor{r, g, b, 255};
}

// Age isn't checked here: expired lines are removed by Osd_DrawLines alone, so this can stay true
// for old lines until the next draw.
bool Osd_HasLines() {
    OsdState& o = Osd();
    std::lock_guard<std::mutex> hold(o.lock);
    return o.lineCount > 0;
}

void Osd_DrawLines() {
    OsdState& o = Osd();
    std::lock_guard<std::mutex> hold(o.lock);
    if (o.lineCount == 0) return;
    const s64 now = clockMs() / 1000;
    for (int i = 0; i < o.lineCount;) {
        // A line stamped in second 10 is kept through second 12 and removed in second 13, so it
        // lasts between two and three seconds. After a removal i stays put, because the next line
        // has slid into its place.
        if (o.lineTimes[i] + 2 < now) {
            for (int k = i; k + 1 < o.lineCount; k++) {
                o.lineTexts[k] = std::move(o.lineTexts[k + 1]);
                o.lineTimes[k] = o.lineTimes[k + 1];
                o.lineColors[k] = o.lineColors[k + 1];
            }
            o.lineCount--;
        } else {
            i++;
        }
    }
    for (int i = 0; i < o.lineCount; i++)
        DrawText(o.lineX, o.lineY + 16 * i, o.lineTexts[i].c_str(), o.lineColors[i]);
}

// Maps a y in the two-screen layout to where it is drawn. At scale 1 a half is 192 high: swapped
// screens turn 5 into 197 and 200 into 8. With one screen both halves fold onto the same one, so
// 200 becomes 8, or 200 again if swapped.
int Osd_AdjustY(int y) {
    const OsdState& o = Osd();
    const int h = (int)(192 * o.scale);
    if (o.oneScreen) return (y < h ? y : y - h) + (o.swapped ? h : 0);
    if (o.swapped) return y < h ? y + h : y - h;
    return y;
}

// Expects the layout's y and adjusts it here, unlike DrawText, which takes the final y. A y that
// has already been adjusted would be moved twice.
void Osd_DrawTextAt(int x, int y, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, 1023, format, args);
    va_end(args);
    DrawText((u16)x, (u16)Osd_AdjustY((u16)y), text, WHITE);
}

// A tick is 100 ns, so 10000000 make a second. A remainder of 452960000000 within the day gives 12
// hours, 34 minutes and 56 seconds. Day 0 is a Monday, hence the + 1 into a table that starts with
// Sunday.
std::string Hud_ClockText(s64 ticks) {
    static constexpr const char* MONTHS[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    static constexpr const char* DAYS[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const CalendarTime t(ticks);
    const s64 days = ticks / CalendarTime::TICKS_PER_DAY;
    const int month = t.Month();
    char text[64];
    std::snprintf(text, sizeof(text), "%04d-%3s-%02d %s %02d:%02d:%02d", t.Year(),
                  month >= 1 && month <= 12 ? MONTHS[month - 1] : "???", t.Day(), DAYS[(days + 1) % 7],
                  (int)((ticks % 864000000000) / 36000000000), (int)((ticks % 36000000000) / 600000000),
                  (int)((ticks % 600000000) / 10000000));
    // The usual text is exactly 24 characters: 11 for the date, 3 for the weekday, 8 for the time
    // and 2 spaces. Anything longer is cut there.
    text[24] = 0;
    return text;
}

// LETTERS and BUTTONS are paired by index and must change together. Each button has a fixed column
// 11 pixels wide, so a letter doesn't shift when others are released; the touch position starts
// after the 14 columns, at 14 * 11 = 154.
void Hud_DrawInputDisplay() {
    static constexpr char LETTERS[] = "<^>vABXYLRSsgf";
    static constexpr int BUTTONS[14] = {BUTTON_LEFT,  BUTTON_UP,     BUTTON_RIGHT, BUTTON_DOWN, BUTTON_A,
                                        BUTTON_B,     BUTTON_X,      BUTTON_Y,     BUTTON_L,    BUTTON_R,
                                        BUTTON_START, BUTTON_SELECT, BUTTON_DEBUG, BUTTON_LID};
    const HudElement& e = hudLayout.elements[HUD_INPUT];
    const int y = Osd_AdjustY(e.y);
    for (int i = 0; i < 14; i++) {
        const bool f = Final(BUTTONS[i]), u = User(BUTTONS[i]);
        if (!f && !u) continue;
        // White means applied and intended agree, red is applied only, green is intended only.
        const DrawColor c = f && u ? WHITE : f ? DrawColor{255, 48, 48, 255} : DrawColor{0, 192, 0, 255};
        const char letter[2] = {LETTERS[i], 0};
        DrawText(e.x + 11 * i, y, letter, c);
    }
    const bool console = touchState.touchActive != 0, user = intendedInput.touchDown;
    // Raw touch units are sixteenths of a pixel, so 1610 shows as 100. Agreement is judged on
    // whole pixels, the same numbers that are printed.
    const int cx = touchState.rawX / 16, cy = touchState.rawY / 16;
    const int ux = intendedInput.touchX / 16, uy = intendedInput.touchY / 16;
    char text[32];
    const int tx = e.x + 154;
    if (console && user && cx == ux && cy == uy) {
        std::snprintf(text, sizeof(text), "%d,%d", cx, cy);
        DrawText(tx, y, text, WHITE);
        return;
    }
    if (console) {
        std::snprintf(text, sizeof(text), "%d,%d", cx, cy);
        // When both positions exist but differ, red moves up 8 pixels and green down 8 so they
        // don't overlap; a lone one stays on the line.
        DrawText(tx, user ? y - 8 : y, text, DrawColor{255, 48, 48, 255});
    }
    if (user) {
        std::snprintf(text, sizeof(text), "%d,%d", ux, uy);
        DrawText(tx, console ? y + 8 : y, text, DrawColor{0, 192, 0, 255});
    }
}

void Hud_DrawTouchCrosshair() {
    DrawTarget& t = HudDrawTarget();
    const double s = Osd().scale;
    t.lineWidth(s);
    const int s256 = (int)(256 * s), s192 = (int)(192 * s);
    // The touch screen is taken as the lower half, hence ty + s192 for the horizontal line. The
    // arms are long enough to span the full width and both screens from any touch point. Dividing
    // before scaling snaps to whole pixels: raw 1610 at scale 2 gives 200.
    auto cross = [&](u16 px, u16 py, DrawColor c) {
        const int tx = (int)(std::floor(px / 16) * s), ty = (int)(std::floor(py / 16) * s);
        t.lineColor(c);
        t.line(tx - s256, ty + s192, tx + s256, ty + s192);
        t.line(tx, ty - s256, tx, ty + 2 * s192);
    };
    if (intendedInput.touchDown) cross(intendedInput.touchX, intendedInput.touchY, DrawColor{0, 255, 0, 128});
    if (touchState.touchActive) cross(touchState.rawX, touchState.rawY, DrawColor{255, 0, 0, 128});
}

void Hud_DrawGraphicalInput(int x, int y) {
    DrawTarget& t = HudDrawTarget();
    const double s = Osd().scale;
    const double X = std::floor(x) + 0.5, Y = std::floor(Osd_AdjustY(y)) + 0.5;
    // Everything in the picture is placed in fractions of W and H, with the panel 2.5 of each. At
    // scale 1 that is 101.25 by 48.75, which fits the default 102 by 50 element.
    const double W = 41 * s - 0.5, H = 20 * s - 0.5;
    t.lineColor(DrawColor{128, 128, 128, 255});
    t.linearGradientFill(X, Y, X + 2.5 * W, Y + 2.5 * H, DrawColor{222, 222, 222, 128}, WHITE, 1.0);
    t.roundedRect(X, Y, std::floor(X + 2.5 * W) + 0.5, std::floor(Y + 2.5 * H) + 0.5, 1.0);
    t.linearGradientFill(X + 0.625 * W, Y + 0.25 * H, X + 1.8625 * W, Y + 2.1125 * H,
                         DrawColor{128, 128, 128, 128}, WHITE, 1.0);
    t.roundedRect(X + 0.625 * W, Y + 0.25 * H, X + 1.8625 * W, Y + 2.1125 * H, 1.0);
    const int iX = (int)X, iY = (int)Y, iW = (int)W, iH = (int)H;
    struct Round {
        double fx, fy, r;
        int button;
    };
    const Round rounds[6] = {{0.89, 0.45, s, BUTTON_B},          {0.89, 0.22, s, BUTTON_X},
                             {0.83, 0.34, s, BUTTON_Y},          {0.95, 0.34, s, BUTTON_A},
                             {0.82, 0.716, s / 2, BUTTON_START}, {0.82, 0.842, s / 2, BUTTON_SELECT}};
    for (const Round& r : rounds) {
        const bool f = Final(r.button), u = User(r.button);
        // Black for pressed in both, red for applied only, green for intended only, white for
        // released.
        t.fillColor(f && u ? DrawColor{0, 0, 0, 255}
                    : f    ? DrawColor{255, 0, 0, 255}
                    : u    ? DrawColor{0, 255, 0, 255}
                           : WHITE);
        t.lineWidth(r.r);
        t.ellipse(iW * r.fx * 2.5 + iX, iH * r.fy * 2.5 + iY, 2.5 * r.r, 2.5 * r.r);
    }
    t.fillColor(DrawColor{255, 255, 255, 200});
    // The twelve corners of the directional pad's cross, listed in order around its outline;
    // polygon needs them in that order.
    static constexpr double PAD[12][2] = {{0.125, 0.825}, {0.225, 0.825}, {0.225, 0.6},   {0.35, 0.6},
                                          {0.35, 0.825},  {0.45, 0.825},  {0.45, 1.075},  {0.35, 1.075},
                                          {0.35, 1.29},   {0.225, 1.29},  {0.225, 1.075}, {0.125, 1.075}};
    double points[24];
    for (int i = 0; i < 12; i++) {
        points[2 * i] = X + PAD[i][0] * W;
        points[2 * i + 1] = Y + PAD[i][1] * H;
    }
    t.polygon(points, 12);
    t.noLine();
    struct Bar {
        double x1, y1, x2, y2;
        u8 a1, a2;
        int button;
    };
    // a1 and a2 are the alphas at the gradient's two ends. On the pad the strong end is the outer
    // one, so the highlight fades towards the far side of the centre.
    const Bar bars[7] = {
        {0.125, 0.825, 0.35, 1.075, 255, 0, BUTTON_LEFT}, {0.225, 0.825, 0.45, 1.075, 0, 255, BUTTON_RIGHT},
        {0.225, 0.6, 0.35, 1.075, 255, 0, BUTTON_UP},     {0.225, 0.825, 0.35, 1.29, 0, 255, BUTTON_DOWN},
        {0, 0, 0.375, 0.175, 255, 200, BUTTON_L},         {2.125, 0, 2.5, 0.175, 200, 255, BUTTON_R},
        {1, 2.4, 1.5, 2.5, 200, 200, BUTTON_LID}};
    for (const Bar& b : bars) {
        const bool f = Final(b.button), u = User(b.button);
        if (!f && !u) continue;
        // Pressed in both leaves c and d at 0, which gives black as for the round buttons.
        const u8 c = f && !u ? 255 : 0, d = u && !f ? 255 : 0;
        const double x1 = X + b.x1 * W, y1 = Y + b.y1 * H;
        const double x2 = (int)(X + b.x2 * W), y2 = (int)(Y + b.y2 * H);
        t.linearGradientFill(x1, y1, x2, y2, DrawColor{c, d, 0, b.a1}, DrawColor{c, d, 0, b.a2}, 1.0);
        t.roundedRect(x1, y1, x2, y2, 1.0);
    }
    // The inner rectangle drawn above, inset by one pixel: 1.2375 is 1.8625 - 0.625, and 1.8625 is
    // 2.1125 - 0.25. Changing that rectangle means changing these too. A raw x of 2048 is pixel
    // 128 of 256 and lands halfway across w.
    const double E = X + 0.625 * W + 1, F = Y + 0.25 * H + 1, w = 1.2375 * W - 2, h = 1.8625 * H - 2;
    auto map = [&](u16 px, u16 py, double& mx, double& my) {
        mx = px * s / 16 * w / (int)(256 * s) + E;
        my = py * s / 16 * h / (int)(192 * s) + F;
    };
    const bool console = touchState.touchActive != 0, user = intendedInput.touchDown;
    double cx, cy, ux, uy;
    map(touchState.rawX, touchState.rawY, cx, cy);
    map(intendedInput.touchX, intendedInput.touchY, ux, uy);
    if (console && !user) {
        t.fillColor(DrawColor{255, 0, 0, 255});
        t.ellipse(cx, cy, 0.925 * s, 0.925 * s);
    } else if (console && user && cx == ux && cy == uy) {
        t.fillColor(DrawColor{0, 0, 0, 255});
        t.ellipse(cx, cy, 0.925 * s, 0.925 * s);
    } else {
        // The larger translucent dot leaves a dark rim around the green one. Red comes last, so it
        // covers green where they overlap.
        if (user) {
            t.fillColor(DrawColor{0, 0, 0, 128});
            t.ellipse(ux, uy, 1.25 * s, 1.25 * s);
            t.fillColor(DrawColor{0, 255, 0, 255});
            t.ellipse(ux, uy, 0.925 * s, 0.925 * s);
        }
        if (console) {
            t.fillColor(DrawColor{255, 0, 0, 255});
            t.ellipse(cx, cy, 0.925 * s, 0.925 * s);
        }
    }
}

void Hud_DrawSaveSlots() {
    DrawTarget& t = HudDrawTarget();
    const double s = Osd().scale;
    const s64 now = clockMs();
    const HudElement& e = hudLayout.elements[HUD_SAVESTATE_SLOTS];
    const int x = e.x, y = Osd_AdjustY(e.y);
    int alpha = 255;
    if (!hudEditMode) {
        const s64 d = (now - slotsChangedAt) / 4;
        // Full alpha holds until d passes 257, then falls by one per 4 ms: at 1200 ms d is 300 and
        // alpha 212, and at 2048 ms it reaches 0.
        alpha = d < 512 ? (int)std::min<s64>(512 - d, 255) : 0;
    }
    if (alpha > 0) {
        const u8 a = (u8)alpha;
        t.lineWidth(s);
        t.lineColor(DrawColor{0, 0, 0, a});
        t.fillColor(DrawColor{255, 255, 255, a});
        int h = 0;
        for (int i = 0; i < 10; i++) {
            const bool current = i == lastSavestateSlot;
            // The current slot's box grows by 5 scaled pixels at both top and bottom.
            const int v = current ? (int)(5 * s) : 0;
            t.linearGradientFill(x + h, y - v, x + h + 22 * s, y + 40 * s + v,
                                 DrawColor{100, (u8)(current ? 255 : 200), 255, a},
                                 DrawColor{255, 255, 255, 0}, 1.0);
            t.rectangle(x + h, y - v, x + h + 22 * s, y + 20 * s + v);
            char number[10];
            std::snprintf(number, sizeof(number), "%d", i);
            // Black numbers in the strip's alpha: they fade with it.
            t.textOutlined(x + h + 5 * s, y + 4 * s, number);
            h = (int)(24 * s + h);
        }
    }
    // The change is noted after drawing, so the strip appears from the next call on. This must run
    // even while the strip is hidden, since it is what restarts the fade.
    if (lastSavestateSlot != slotLastSeen) slotsChangedAt = now;
    slotLastSeen = lastSavestateSlot;
}

// Uses the same limit as the fade in Hud_DrawSaveSlots, where d below 512 means an alpha of at
// least 1; the two must stay in step.
bool Hud_NeedsOverlay() {
    return hudEditMode || (clockMs() - slotsChangedAt) / 4 < 512;
}

// Edit boxes go first so the elements are drawn over them. The slot strip is called whatever the
// display flags say, because that call also watches for slot changes.
void Hud_DrawCounters() {
    const HudElement* el = hudLayout.elements;
    if (hudEditMode) Hud_DrawEditBoxes();
    if (osdDisplay.input) {
        Hud_DrawInputDisplay();
        Hud_DrawTouchCrosshair();
    }
    if (osdDisplay.fps)
        Osd_DrawTextAt(el[HUD_FPS].x, el[HUD_FPS].y, "Fps:%02d/%02d (%02d%%/%02d%%)%s", hudLayout.fps,
                       hudLayout.fps3d, hudLayout.cpuLoad[0], hudLayout.cpuLoad[1],
                       osdValues.paused ? " (paused)" : "");
    if (osdDisplay.frameCounter) {
        const HudElement& e = el[HUD_FRAME_COUNTER];
        const unsigned records = (unsigned)currentMovie.records.size();
        switch (movieMode) {
        case MOVIEMODE_RECORD:
            Osd_DrawTextAt(e.x, e.y, "%u", frameCount);
            break;
        case MOVIEMODE_PLAY:
            Osd_DrawTextAt(e.x, e.y, "%u/%u", frameCount, records);
            break;
        case MOVIEMODE_FINISHED:
            Osd_DrawTextAt(e.x, e.y, "%u/%u (finished)", frameCount, records);
            break;
        default:
            Osd_DrawTextAt(e.x, e.y, "%u (no movie)", frameCount);
            break;
        }
    }
    if (osdDisplay.lagCounter)
        Osd_DrawTextAt(el[HUD_LAG_COUNTER].x, el[HUD_LAG_COUNTER].y, "%u", lagFrameCount);
    if (osdDisplay.graphicalInput)
        Hud_DrawGraphicalInput(el[HUD_GRAPHICAL_INPUT].x, el[HUD_GRAPHICAL_INPUT].y);
    if (osdDisplay.microphone)
        Osd_DrawTextAt(el[HUD_MICROPHONE].x, el[HUD_MICROPHONE].y, "%03d [%07d]", osdValues.micLastSample,
                       hudLayout.loopCount);
    if (osdDisplay.rtc) {
        const std::string text = Hud_ClockText(Rtc_GetTimeTicks().ticks);
        // The text is kept in hudLayout and passed through "%s", so it is never read as a format.
        std::snprintf(hudLayout.clockText, sizeof(hudLayout.clockText), "%s", text.c_str());
        Osd_DrawTextAt(el[HUD_RTC].x, el[HUD_RTC].y, "%s", hudLayout.clockText);
    }
    Hud_DrawSaveSlots();
}
