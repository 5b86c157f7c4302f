#pragma once
// Where the two screens go in the view: the layouts (vertical with a gap and a rotation,
// side by side with a size ratio, one screen), the fitting rule, the swap modes, and the mapping
// of a point in the view back to touch-screen coordinates. Coordinates are the view's own
// pixels; the toolbar lies outside the view.
#include "types.h"

struct LayoutRect {
    s32 left = 0, top = 0, right = 0, bottom = 0;
    s32 Width() const { return right - left; }
    s32 Height() const { return bottom - top; }
    bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool operator==(const LayoutRect&) const = default;
};

enum ScreenLayoutMode : u32 { LAYOUT_VERTICAL = 0, LAYOUT_HORIZONTAL = 1, LAYOUT_ONE_SCREEN = 2 };

struct DisplayLayout {
    s32 width = 256; // presented picture, both screens stacked
    s32 height = 384;
    u32 rotation = 0; // 0, 90, 180, 270
    u32 rotationSet = 0;
    s32 gap = 0; // pixels of a 1x picture
    u32 layout = LAYOUT_VERTICAL;
    s32 previousLayout = 0;
    u32 swap = 0; // 0 top first, 1 bottom first, 2 main engine first, 3 sub engine first

    float screenSizeRatio = 1.0f;
    bool verticallyCenterResized = true;
    bool windowForceRatio = true;
    bool windowPadToInteger = false;
};

struct ScreenRects {
    LayoutRect sourceA, sourceB; // halves of the picture
    LayoutRect dest1, dest2;     // first and second drawn screen in the view
    LayoutRect gap;
};

void UpdateScreenSourceRects(const DisplayLayout& d, ScreenRects& r);
LayoutRect FitPictureRect(const DisplayLayout& d, const LayoutRect& area, s32 w, s32 h);
void ComputeScreenRects(const DisplayLayout& d, const LayoutRect& area, ScreenRects& r);
// The bounding rectangle of the drawn screens (the one shown screen alone in the one-screen layout).
LayoutRect ComputeDisplayRectForTouch(const DisplayLayout& d, const ScreenRects& r);
// Whether the screens change places, given whether the main engine shows on the upper screen.
bool ScreensExchanged(u32 swap, bool mainOnUpper);

// The screen (0 upper, 1 lower) drawn into dest1; the other goes into dest2. The picture is
// turned clockwise by the rotation, so at 90 and 180 degrees its first half is the lower screen.
int FirstDrawnScreen(const DisplayLayout& d, bool mainOnUpper);

// View point -> picture coordinates, then picture -> touch (mode 1) or the vertical two-screen
// arrangement (mode 0). mainOnLower: the main engine's picture is on the lower screen.
void ScreenToTouch(const DisplayLayout& d, const ScreenRects& r, s32& x, s32& y);
void TransformTouchPoint(const DisplayLayout& d, bool mainOnLower, s32& x, s32& y, int mode);

// A view point as the touch it makes, clamped to the touch screen; false when it makes none:
// in the one-screen layout showing the upper screen, above the touch screen when killTop is set,
// off it when killOff is set. mainOnUpper: the main engine's picture is on the upper screen.
bool ViewPointToTouch(const DisplayLayout& d, const ScreenRects& r, bool mainOnUpper, bool killTop,
                      bool killOff, s32& x, s32& y);

// The split-border drag: the gap (1x pixels, 0-500) that a view of w x h leaves when the screens
// keep the size they have in `current` (the edge across the screens' line was dragged).
s32 GapForDraggedSize(const DisplayLayout& d, const ScreenRects& current, s32 w, s32 h);

// The size of the picture area for a window-size factor (1-5; 1.5 and 2.5) in the layout.
void BaseSizeForLayout(const DisplayLayout& d, s32& w, s32& h);
void ScaledClientSize(const DisplayLayout& d, float factor, s32& w, s32& h);

// The rule applied while the user drags the window's border. edge: 1 left, 2 right, 3 top,
// 4 top-left, 5 top-right, 6 bottom, 7 bottom-left, 8 bottom-right. flags: 1 keeps the ratio
// baseW : baseH when a left or right edge is dragged, 2 when a top or bottom edge is, 4 fits the
// picture uniformly (a maximise). Without 1 (or 2) such a drag only keeps the minimum size.
// r is the proposed window rectangle, dx and dy what the window adds around the picture area
// (frame, menu, toolbar, status line); the edge opposite the dragged one stays where it was.
// With flag 2 the top is kept at or below minTop, so the window can still be grabbed.
enum : u32 { SIZING_RATIO_ACROSS = 1, SIZING_RATIO_ALONG = 2, SIZING_MAXIMISE = 4 };
void ComputeWindowSizeForLayout(int edge, LayoutRect& r, u32 flags, s32 baseW, s32 baseH, s32 dx, s32 dy,
                                s32 minTop);
// The edge code above for a window whose left/top and right/bottom sides moved or stayed.
int DraggedEdge(bool leftMoved, bool rightMoved, bool topMoved, bool bottomMoved);
