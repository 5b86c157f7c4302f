// The View menu's rows: layout, swap, rotation, window size and styles, the screens' ratio and
// gap, the toolbar, the HUD's font. The HUD's switches are the scripts' side's own rows.
#include <cmath>

#include "frontend/qt/command_builders.h"
#include "frontend/qt/hotkeys.h"
#include "frontend/qt/ini_settings.h"

namespace {

// These two serve as enabled tests for rows that belong to one layout. LAYOUT_ONE_SCREEN satisfies
// neither, so with a single screen the rotation, ratio and gap rows are all disabled.
const CommandState VERTICAL = [](C& c, const R&) { return c.session.layout.layout == LAYOUT_VERTICAL; };
const CommandState HORIZONTAL = [](C& c, const R&) { return c.session.layout.layout == LAYOUT_HORIZONTAL; };
// The window style rows: the flag is the row's value.
const CommandState STYLE_SET = [](C& c, const R& r) { return (c.session.windowStyle & (u32)r.value) != 0; };

// Flips one style bit and stores its new state under key. The flag should be a single bit: with
// several, the XOR flips each one separately, but only one bool is stored for them.
void ToggleStyle(C& c, u32 flag, const IniBool& key) {
    c.window.SetWindowStyleFlags(c.session.windowStyle ^ flag);
    // Read back from the session after the call, so the setting follows the style the session now
    // holds. With flag 4, a style of 5 becomes 1, and false is stored.
    c.session.ini.Set(key, (c.session.windowStyle & flag) != 0);
}

// For styles that are changed only while the window is in its normal state. A maximized window and
// a full screen one both count as full here, but each has its own way out and its own way back.
void ToggleStyleOutOfFullscreen(C& c, u32 flag, const IniBool& key) {
    // Out of full screen for the change, and back in afterwards.
    const bool wasFull = c.window.IsFullscreenOrMaximized();
    // Both states are noted before anything is changed, since the calls below alter the window
    // they describe and the way back depends on them.
    const bool wasStyleFull = (c.session.windowStyle & STYLE_FULLSCREEN) != 0;
    if (wasFull) {
        // A window that is maximized without the full screen style is first shown normal. With the
        // style set this step is skipped, and LeaveFullscreen does the work alone.
        if (c.window.IsMaximized() && !wasStyleFull) c.window.ShowNormal();
        c.window.LeaveFullscreen();
    }
    // The style changes between leaving and returning, so the return already happens under the new
    // style.
    ToggleStyle(c, flag, key);
    // The full screen style is tested first, so a window that was maximized as well goes back to
    // full screen. One that was merely maximized takes the second branch, and a normal window
    // takes neither.
    if (wasStyleFull)
        c.window.EnterFullscreen();
    else if (wasFull)
        c.window.ShowMaximized();
}

// A setting of the layout switched, stored, and the view laid out again.
void ToggleLayoutFlag(C& c, bool& flag, const IniBool& key) {
    // The flag is a reference to the session's own layout field, so it must be flipped before
    // Relayout for the new layout to see it.
    flag = !flag;
    c.session.ini.Set(key, flag);
    c.window.Relayout();
}

// Sets the ratio from the row's value and, in the horizontal layout, adjusts the view's width
// while keeping its height. The ratio's two shares add up to 2, so the larger screen grows at the
// cost of the smaller one and the same height then needs less width.
void SetRatio(C& c, const R& r) {
    // Kept before the session is changed, because the new width is worked out from the old and the
    // new ratio together.
    const float old = c.session.layout.screenSizeRatio;
    // The value counts tenths above 1: 3 gives 1.3.
    c.session.SetScreenSizeRatio((float)(1.0 + r.value * 0.1));
    // Left unset on purpose of the call below: they are read only after ViewPixels has returned
    // true.
    double w, h;
    // The divisor is the ratio read back from the session. Going from 1.0 to 1.5, a view 768 wide
    // becomes 768 * 1.0 / 1.5 = 512 wide. In the other layouts ViewPixels is not even called, and
    // only the relayout follows.
    if (c.session.layout.layout == LAYOUT_HORIZONTAL && c.window.ViewPixels(w, h))
        c.window.SetViewSize((int)(w * old / c.session.layout.screenSizeRatio), (int)h);
    c.window.Relayout();
}

// Appends the layout, swap and rotation rows. Each group works as a choice of one: its rows share
// a run that sets the row's value and a checked that compares the same value with the session's
// layout, so at most one row of a group is ticked.
void AddScreenRows(std::vector<CommandRow>& rows) {
    const CommandRun setLayout = [](C& c, const R& r) {
        // Choosing the layout already in use does nothing, so the window is not laid out anew for
        // it.
        if ((int)c.session.layout.layout != r.value) c.window.SetScreenLayout(r.value);
    };
    const CommandState isLayout = [](C& c, const R& r) { return (int)c.session.layout.layout == r.value; };
    const CommandRun setSwap = [](C& c, const R& r) { c.window.SetScreenSwap(r.value); };
    const CommandState isSwap = [](C& c, const R& r) { return (int)c.session.layout.swap == r.value; };
    const CommandRun rotate = [](C& c, const R& r) { c.window.SetWindowRotation(r.value, true); };
    const CommandState isRotation = [](C& c, const R& r) {
        return (int)c.session.layout.rotation == r.value;
    };
    // The value is the angle in degrees, both for the call that rotates and for the tick. Hotkeys
    // are listed one by one, so they need not be consecutive, and the texts are plain numbers
    // without a translation mark.
    const struct {
        int id;
        const char* name;
        const char* text;
        int hotkey;
        int value;
    } ROTATIONS[] = {{1003, "rotate_0", "  0", HK_ROTATE_0, 0},
                     {1004, "rotate_90", " 90", HK_ROTATE_90, 90},
                     {1005, "rotate_180", "180", HK_ROTATE_180, 180},
                     {1006, "rotate_270", "270", HK_ROTATE_270, 270}};
    rows.insert(rows.end(), {
                                {.id = 40055,
                                 .name = "layout_vertical",
                                 .text = QT_TRANSLATE_NOOP("Commands", "縦並び"),
                                 .run = setLayout,
                                 .checked = isLayout,
                                 .value = LAYOUT_VERTICAL},
                                {.id = 40056,
                                 .name = "layout_horizontal",
                                 .text = QT_TRANSLATE_NOOP("Commands", "横並び"),
                                 .run = setLayout,
                                 .checked = isLayout,
                                 .value = LAYOUT_HORIZONTAL},
                                {.id = 40057,
                                 .name = "layout_one_screen",
                                 .text = QT_TRANSLATE_NOOP("Commands", "単画面"),
                                 .run = setLayout,
                                 .checked = isLayout,
                                 .value = LAYOUT_ONE_SCREEN},
                                // The swap items in menu order and the swap mode each sets.
                                {.id = 40059,
                                 .name = "swap_upper_first",
                                 .text = QT_TRANSLATE_NOOP("Commands", "上画面優先(既定)"),
                                 .run = setSwap,
                                 .checked = isSwap,
                                 .value = 0},
                                {.id = 40058,
                                 .name = "swap_lower_first",
                                 .text = QT_TRANSLATE_NOOP("Commands", "下画面優先"),
                                 .run = setSwap,
                                 .checked = isSwap,
                                 .value = 1},
                                {.id = 40060,
                                 .name = "swap_main_first",
                                 .text = QT_TRANSLATE_NOOP("Commands", "メイン画面優先"),
                                 .run = setSwap,
                                 .checked = isSwap,
                                 .value = 2},
                                {.id = 40061,
                                 .name = "swap_sub_first",
                                 .text = QT_TRANSLATE_NOOP("Commands", "サブ画面優先"),
                                 .run = setSwap,
                                 .checked = isSwap,
                                 .value = 3},
                            });
    // Rotation is offered in the vertical layout alone; in the other two these rows stay in the
    // table but are disabled.
    for (const auto& t : ROTATIONS)
        rows.push_back({.id = t.id,
                        .name = t.name,
                        .text = t.text,
                        .hotkey = t.hotkey,
                        .run = rotate,
                        .checked = isRotation,
                        .enabled = VERTICAL,
                        .value = t.value});
}

// Appends the size rows, then the window's style rows and its other switches. A style row names
// its flag twice, in run to flip it and in value for STYLE_SET to test it, and the two must match
// or the tick would show another style.
void AddWindowRows(std::vector<CommandRow>& rows) {
    // The window sizes' commands and the "Video" "Window Size" values they store.
    const struct {
        int id;
        const char* name;
        const char* text;
        // Whole factors are stored as themselves. The two half steps do not fit an integer, so
        // 65535 stands for 1.5x and 65534 for 2.5x; WindowSizeScale turns a stored value into the
        // scale.
        int value;
    } SIZES[] = {{1010, "window_size_1x", "&1x", 1}, {40006, "window_size_1_5x", "1.5x", 65535},
                 {1011, "window_size_2x", "&2x", 2}, {40054, "window_size_2_5x", "2.5x", 65534},
                 {1012, "window_size_3x", "&3x", 3}, {1013, "window_size_4x", "&4x", 4},
                 {1105, "window_size_5x", "&5x", 5}};
    // The session gets the stored form of the size and the window gets the scale made from it.
    // Passing the raw value to the window would ask for 65535 times the size where 1.5x is meant.
    const CommandRun setSize = [](C& c, const R& r) {
        c.session.SetWindowSizeFactor((u16)r.value);
        c.window.ApplyWindowSize(WindowSizeScale((u16)r.value));
    };
    // Both sides are compared as u16, the width in which the value was handed to the session, so
    // 65535 and 65534 match their rows as well.
    const CommandState isSize = [](C& c, const R& r) { return c.session.windowSizeFactor == (u16)r.value; };
    for (const auto& s : SIZES)
        rows.push_back({.id = s.id,
                        .name = s.name,
                        .text = s.text,
                        .run = setSize,
                        .checked = isSize,
                        .value = s.value});
    rows.insert(
        rows.end(),
        {
            {.id = 40008,
             .name = "always_on_top",
             .text = QT_TRANSLATE_NOOP("Commands", "常に最前面(&A)"),
             .run = [](C& c, const R&) { ToggleStyle(c, STYLE_ON_TOP, Setting::WINDOW_ALWAYS_ON_TOP); },
             .checked = STYLE_SET,
             .value = STYLE_ON_TOP},
            {.id = 40066,
             .name = "lock_size",
             .text = QT_TRANSLATE_NOOP("Commands", "サイズ固定(&L)"),
             .run = [](C& c,
                       const R&) { ToggleStyleOutOfFullscreen(c, STYLE_LOCKDOWN, Setting::WINDOW_LOCKDOWN); },
             .checked = STYLE_SET,
             .value = STYLE_LOCKDOWN},
            {.id = 40151,
             .name = "borderless_fullscreen",
             .text = QT_TRANSLATE_NOOP("Commands", "ウィンドウ型フルスクリーン"),
             .run =
                 [](C& c, const R&) {
                     ToggleStyleOutOfFullscreen(c, STYLE_BORDERLESS_FULLSCREEN,
                                                Setting::NON_EXCLUSIVE_FULLSCREEN);
                 },
             .checked = STYLE_SET,
             .value = STYLE_BORDERLESS_FULLSCREEN},
            {.id = 40150,
             .name = "menu_in_fullscreen",
             .text = QT_TRANSLATE_NOOP("Commands", "メニュー表示"),
             .run =
                 [](C& c, const R&) {
                     // The plain toggle: this style is switched without leaving full screen first.
                     ToggleStyle(c, STYLE_MENU_IN_FULLSCREEN, Setting::SHOW_MENU_IN_FULLSCREEN);
                 },
             .checked = STYLE_SET,
             .value = STYLE_MENU_IN_FULLSCREEN},
            {.id = 40152,
             .name = "hide_cursor",
             .text = QT_TRANSLATE_NOOP("Commands", "カーソル自動非表示"),
             .run =
                 [](C& c, const R&) {
                     // Only the setting changes here; no call tells the window about it.
                     c.session.ini.Set(Setting::AUTO_HIDE_CURSOR,
                                       !c.session.ini.Get(Setting::AUTO_HIDE_CURSOR));
                 },
             .checked = [](C& c, const R&) { return (bool)c.session.ini.Get(Setting::AUTO_HIDE_CURSOR); }},
            {.id = 1009,
             .name = "keep_aspect_ratio",
             .text = QT_TRANSLATE_NOOP("Commands", "アスペクト比維持(&M)"),
             .run =
                 [](C& c, const R&) {
                     // The layout's field is passed by reference, so the tick below, which reads
                     // the same field, follows at once.
                     ToggleLayoutFlag(c, c.session.layout.windowForceRatio, Setting::WINDOW_FORCE_RATIO);
                 },
             .checked = [](C& c, const R&) { return c.session.layout.windowForceRatio; }},
            {.id = 40107,
             .name = "integer_scale",
             .text = QT_TRANSLATE_NOOP("Commands", "整数倍に合わせる(&P)"),
             .run =
                 [](C& c, const R&) {
                     ToggleLayoutFlag(c, c.session.layout.windowPadToInteger, Setting::WINDOW_PAD_TO_INTEGER);
                 },
             .checked = [](C& c, const R&) { return c.session.layout.windowPadToInteger; }},
            {.id = 40069,
             .name = "show_toolbar",
             .text = QT_TRANSLATE_NOOP("Commands", "ツールバー表示(&T)"),
             .run =
                 [](C& c, const R&) {
                     // Full screen hides the toolbar for its time; the setting is the window's.
                     c.session.showToolbar = !c.session.showToolbar;
                     // The window is told less than is stored: switched on during full screen,
                     // showToolbar becomes true and is saved as true, while the toolbar itself is
                     // asked to stay hidden.
                     c.window.ShowToolbar(c.session.showToolbar &&
                                          !(c.session.windowStyle & STYLE_FULLSCREEN));
                     c.session.ini.Set(Setting::SHOW_TOOLBAR, c.session.showToolbar);
                 },
             .checked = [](C& c, const R&) { return c.session.showToolbar; }},
        });
}

// Appends the ratio rows, the vertical centring, then the gap's sizes, its drag switch and its
// colours. Ratio and centring are enabled in the horizontal layout, the gap rows in the vertical
// one.
void AddRatioAndGapRows(std::vector<CommandRow>& rows) {
    // The ratio between the screens is the horizontal layout's alone; the value is its tenths above 1.
    const char* const RATIO_NAMES[6] = {"ratio_1_0", "ratio_1_1", "ratio_1_2",
                                        "ratio_1_3", "ratio_1_4", "ratio_1_5"};
    // The second number is 2 minus the first. Texts and names are both indexed by n, so the two
    // arrays must keep the same order.
    const char* const RATIO_TEXTS[6] = {"1.0 : 1.0", "1.1 : 0.9", "1.2 : 0.8",
                                        "1.3 : 0.7", "1.4 : 0.6", "1.5 : 0.5"};
    // Compared in whole tenths, because a float cannot hold 1.3 exactly and a direct comparison
    // could fail. Rounding matters too: a product just under 13 would be cut to 12 and tick the
    // wrong row. For 1.3 the test is 13 == 10 + 3.
    const CommandState isRatio = [](C& c, const R& r) {
        return (int)std::lround(c.session.layout.screenSizeRatio * 10) == 10 + r.value;
    };
    // The ids run from 40143 to 40148, and 40149 is already the centring row's, so a seventh ratio
    // could not simply be added to the loop.
    for (int n = 0; n < 6; n++)
        rows.push_back({.id = 40143 + n,
                        .name = RATIO_NAMES[n],
                        .text = RATIO_TEXTS[n],
                        .run = SetRatio,
                        .checked = isRatio,
                        .enabled = HORIZONTAL,
                        .value = n});
    // The gap between the screens is the vertical layout's: its size and its colour.
    const CommandRun setGap = [](C& c, const R& r) { c.window.SetScreenGap(r.value); };
    // An exact match in pixels: a gap of 30, say, ticks none of the four size rows.
    const CommandState isGap = [](C& c, const R& r) { return c.session.layout.gap == r.value; };
    // The session takes the colour first, and the window is then shown the session's value rather
    // than the row's.
    const CommandRun setGapColor = [](C& c, const R& r) {
        c.session.SetGapColor((u32)r.value);
        c.window.ShowGapColor(c.session.gapColor);
    };
    // Only the low 24 bits are compared, so whatever the top byte holds does not matter:
    // 0xFF7F7F7F still ticks the grey row, whose value is 0x7F7F7F.
    const CommandState isGapColor = [](C& c, const R& r) {
        return (c.session.gapColor & 0xFFFFFF) == (u32)r.value;
    };
    rows.insert(rows.end(),
                {
                    {.id = 40149,
                     .name = "center_resized",
                     .text = QT_TRANSLATE_NOOP("Commands", "縦方向中央揃え"),
                     .run =
                         [](C& c, const R&) {
                             ToggleLayoutFlag(c, c.session.layout.verticallyCenterResized,
                                              Setting::VERTICALLY_CENTER_RESIZED);
                         },
                     .checked = [](C& c, const R&) { return c.session.layout.verticallyCenterResized; },
                     .enabled = HORIZONTAL},
                    {.id = 40000,
                     .name = "gap_none",
                     .text = QT_TRANSLATE_NOOP("Commands", "なし\t(0 px)"),
                     .run = setGap,
                     .checked = isGap,
                     .enabled = VERTICAL,
                     .value = 0},
                    {.id = 40001,
                     .name = "gap_border",
                     .text = QT_TRANSLATE_NOOP("Commands", "細枠\t(5 px)"),
                     .run = setGap,
                     .checked = isGap,
                     .enabled = VERTICAL,
                     .value = 5},
                    {.id = 40002,
                     .name = "gap_small",
                     .text = QT_TRANSLATE_NOOP("Commands", "DS(小)\t(64 px)"),
                     .run = setGap,
                     .checked = isGap,
                     .enabled = VERTICAL,
                     .value = 64},
                    {.id = 40021,
                     .name = "gap_large",
                     .text = QT_TRANSLATE_NOOP("Commands", "DS(大)\t(90 px)"),
                     .run = setGap,
                     .checked = isGap,
                     .enabled = VERTICAL,
                     .value = 90},
                    {.id = 40022,
                     .name = "gap_drag",
                     .text = QT_TRANSLATE_NOOP("Commands", "枠ドラッグで調整"),
                     .run =
                         [](C& c, const R&) {
                             // Switches only the permission to drag and stores it; the gap keeps
                             // its present size.
                             c.session.splitBorderDrag = !c.session.splitBorderDrag;
                             c.session.ini.Set(Setting::WINDOW_SPLIT_BORDER_DRAG, c.session.splitBorderDrag);
                         },
                     .checked = [](C& c, const R&) { return c.session.splitBorderDrag; },
                     // The drag needs a border to drag: not while the window fills the screen.
                     .enabled =
                         [](C& c, const R&) {
                             // Maximized and full screen are asked separately, as either can hold
                             // without the other. The layout test is written out here because a
                             // row has just one enabled function, so VERTICAL cannot be given
                             // beside this one.
                             return !(c.window.IsMaximized() || (c.session.windowStyle & STYLE_FULLSCREEN)) &&
                                    c.session.layout.layout == LAYOUT_VERTICAL;
                         }},
                    {.id = 40023,
                     .name = "gap_white",
                     .text = QT_TRANSLATE_NOOP("Commands", "白"),
                     .run = setGapColor,
                     .checked = isGapColor,
                     .enabled = VERTICAL,
                     .value = 0xFFFFFF},
                    {.id = 40024,
                     .name = "gap_grey",
                     .text = QT_TRANSLATE_NOOP("Commands", "灰"),
                     .run = setGapColor,
                     .checked = isGapColor,
                     .enabled = VERTICAL,
                     .value = 0x7F7F7F},
                    {.id = 40025,
                     .name = "gap_black",
                     .text = QT_TRANSLATE_NOOP("Commands", "黒"),
                     .run = setGapColor,
                     .checked = isGapColor,
                     .enabled = VERTICAL,
                     .value = 0},
                });
}

} // namespace

// The groups are appended one after another, and the font row comes last. That row has no checked,
// so CommandRows_All leaves it not checkable.
void CommandRows_View(std::vector<CommandRow>& rows) {
    AddScreenRows(rows);
    AddWindowRows(rows);
    AddRatioAndGapRows(rows);
    rows.push_back({.id = 40087,
                    .name = "hud_font",
                    .text = QT_TRANSLATE_NOOP("Commands", "フォント設定(&S)"),
                    .run = [](C& c, const R&) { c.window.ChooseHudFont(); }});
}
