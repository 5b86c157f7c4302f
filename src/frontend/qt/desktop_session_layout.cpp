// The session's layout state: how the screens are laid out, rotated, swapped and spaced, the
// window's size and styles and the video filter, as the settings file keeps them. The window
// applies them to its widgets; each change is written to the settings file at once.
#include <cstdio>
#include <cstdlib>

#include "frontend/qt/desktop_session.h"
#include "frontend/qt/ini_settings.h"

// Fills the layout state from the settings file, and offers setters that later change one part of
// it. Each setter updates the field in memory first and then stores the same value through ini, so
// both agree when it returns. Checking is uneven: the screen layout, rotation and swap setters
// test their argument, while the gap, its colour and the window size are stored as given. Nothing
// here redraws, so the caller has to apply the new values to the window.
void DesktopSession::ReadLayoutSettings() {
    layout.rotation = (u32)ini.Get(Setting::WINDOW_ROTATE);
    // A settings file without this key takes the current rotation as the stored one.
    layout.rotationSet =
        ini.Has(Setting::WINDOW_ROTATE_SET) ? (u32)ini.Get(Setting::WINDOW_ROTATE_SET) : layout.rotation;
    layout.windowForceRatio = ini.Get(Setting::WINDOW_FORCE_RATIO);
    layout.windowPadToInteger = ini.Get(Setting::WINDOW_PAD_TO_INTEGER);
    layout.layout = (u32)ini.Get(Setting::LCDS_LAYOUT);
    layout.previousLayout = (s32)layout.layout;
    layout.swap = (u32)ini.Get(Setting::LCDS_SWAP);
    layout.screenSizeRatio = (float)std::atof(ini.Get(Setting::SCREEN_SIZE_RATIO).c_str());
    // The negated test also catches NaN, which fails both comparisons. A value out of range
    // becomes 1.0 rather than the nearest bound: 1.7 gives 1.0, not 1.5.
    if (!(layout.screenSizeRatio >= 1.0f && layout.screenSizeRatio <= 1.5f)) layout.screenSizeRatio = 1.0f;
    layout.verticallyCenterResized = ini.Get(Setting::VERTICALLY_CENTER_RESIZED);
    layout.gap = (s32)ini.Get(Setting::SCREEN_GAP);
    gapColor = (u32)ini.Get(Setting::SCREEN_GAP_COLOR);
    textureFilter = ini.Get(Setting::DISPLAY_METHOD_FILTER);
    filterType = (u32)ini.Get(Setting::FILTER);
    windowSizeFactor = (u16)ini.Get(Setting::WINDOW_SIZE);
    showToolbar = ini.Get(Setting::SHOW_TOOLBAR);
    backgroundPause = ini.Get(Setting::BACKGROUND_PAUSE);
    windowStyle = 0;
    if (ini.Get(Setting::WINDOW_ALWAYS_ON_TOP)) windowStyle |= STYLE_ON_TOP;
    if (ini.Get(Setting::WINDOW_LOCKDOWN)) windowStyle |= STYLE_LOCKDOWN;
    if (ini.Get(Setting::VSYNC)) windowStyle |= STYLE_VSYNC;
    if (ini.Get(Setting::SHOW_MENU_IN_FULLSCREEN)) windowStyle |= STYLE_MENU_IN_FULLSCREEN;
    if (ini.Get(Setting::NON_EXCLUSIVE_FULLSCREEN)) windowStyle |= STYLE_BORDERLESS_FULLSCREEN;
    splitBorderDrag = ini.Get(Setting::WINDOW_SPLIT_BORDER_DRAG);
}

int DesktopSession::SetScreenLayout(int l) {
    if (l < 0 || l > 2) l = 0;
    layout.previousLayout = (s32)layout.layout;
    layout.layout = (u32)l;
    ini.Set(Setting::LCDS_LAYOUT, l);
    return l;
}

// Returns false with nothing changed when the layout is not vertical or the angle is not a quarter
// turn. With storeAsSet false, rotationSet keeps the earlier angle.
bool DesktopSession::SetRotation(int angle, bool storeAsSet) {
    if (layout.layout != LAYOUT_VERTICAL) return false;
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270) return false;
    layout.rotation = (u32)angle;
    ini.Set(Setting::WINDOW_ROTATE, angle);
    if (storeAsSet) {
        layout.rotationSet = (u32)angle;
        ini.Set(Setting::WINDOW_ROTATE_SET, angle);
    }
    return true;
}

void DesktopSession::SetScreenSwap(int mode) {
    // -1 flips the lowest bit only, so 0 and 1 trade places, as do 2 and 3.
    if (mode == -1)
        mode = (int)(layout.swap ^ 1);
    else if (mode < 0 || mode > 3)
        mode = 0;
    layout.swap = (u32)mode;
    ini.Set(Setting::LCDS_SWAP, mode);
}

void DesktopSession::SetScreenGap(int gap) {
    layout.gap = gap;
    ini.Set(Setting::SCREEN_GAP, gap);
}

void DesktopSession::SetScreenSizeRatio(float ratio) {
    layout.screenSizeRatio = ratio;
    char text[16];
    std::snprintf(text, sizeof(text), "%.1f", (double)ratio);
    ini.Set(Setting::SCREEN_SIZE_RATIO, text);
}

void DesktopSession::SetGapColor(u32 color) {
    gapColor = color;
    ini.Set(Setting::SCREEN_GAP_COLOR, color);
}

void DesktopSession::SetWindowSizeFactor(u16 value) {
    windowSizeFactor = value;
    ini.Set(Setting::WINDOW_SIZE, value);
}

void DesktopSession::SetVideoFilter(u32 type, s32 scaleTimes2) {
    filterType = type;
    // The presented size at the console's own resolution (the window keeps its scale).
    const s32 scale2 = scaleTimes2;
    // Saving is held back so that the three values reach the file in one write.
    ini.SetAutoSave(false);
    ini.Set(Setting::FILTER, filterType);
    // scaleTimes2 is twice the scale, which lets whole numbers carry half steps: 3 means 1.5 and
    // gives 384 by 576. Multiplying before halving keeps that half.
    ini.Set(Setting::VIDEO_WIDTH, 256 * scale2 / 2);
    ini.Set(Setting::VIDEO_HEIGHT, 384 * scale2 / 2);
    ini.SetAutoSave(true);
    ini.Save();
}
