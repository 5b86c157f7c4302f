/*
 * Computes where the two screens lie in the view and reverses that mapping for the pointer.
 * ComputeScreenRects fits the picture into the area and splits it into two destinations and a gap.
 * ViewPointToTouch runs the way back: ScreenToTouch scales a view point to a picture 256 wide,
 * TransformTouchPoint undoes rotation, gap, swap and size ratio, and the result is rejected or
 * clamped. Both directions must use the same layout values, or touches land beside what is drawn.
 * The remaining functions work out window sizes and the gap while the user resizes; nothing here
 * keeps state between calls.
 */
#include "frontend/qt/screen_layout.h"

#include <cmath>

namespace {
bool Side(u32 rotation) {
    return rotation == 90 || rotation == 270;
}
s32 GappedHeight(const DisplayLayout& d) {
    // The gap is given for a picture 384 high and grows with the real height: 768 with a gap of 64
    // gives 768 + 128 = 896.
    return d.height + d.height * d.gap / 384;
}
} // namespace

void UpdateScreenSourceRects(const DisplayLayout& d, ScreenRects& r) {
    const s32 w = d.width, h = d.height;
    // Turned sideways, the picture is h wide and w high, so its halves lie left and right; the
    // other layouts ignore the rotation.
    if (d.layout == LAYOUT_VERTICAL && Side(d.rotation)) {
        r.sourceA = {0, 0, h / 2, w};
        r.sourceB = {h / 2, 0, h, w};
    } else {
        r.sourceA = {0, 0, w, h / 2};
        r.sourceB = {0, h / 2, w, h};
    }
}

// Centres the largest w : h rectangle that fits the area, or returns the whole area, stretched,
// when neither option is set. For 256 x 384 in 1000 x 800 the scale is 2.08; padded to an integer
// it is 2, giving 512 x 768 at left 244, top 16.
LayoutRect FitPictureRect(const DisplayLayout& d, const LayoutRect& area, s32 w, s32 h) {
    if (!d.windowForceRatio && !d.windowPadToInteger) return area;
    const s32 aw = area.right - area.left, ah = area.bottom - area.top;
    float s = std::fmin((float)ah / (float)h, (float)aw / (float)w);
    // Below 1x no whole scale fits: the picture is fitted smaller rather than not shown at all.
    if (d.windowPadToInteger && s >= 1.0f) s = std::floor(s);
    const s32 fw = (s32)((float)w * s), fh = (s32)((float)h * s);
    LayoutRect f;
    f.left = area.left + (aw - fw) / 2;
    f.top = area.top + (ah - fh) / 2;
    f.right = f.left + fw;
    f.bottom = f.top + fh;
    return f;
}

void ComputeScreenRects(const DisplayLayout& d, const LayoutRect& area, ScreenRects& r) {
    UpdateScreenSourceRects(d, r);
    const s32 H = d.height, G = d.gap;
    r.gap = {};
    // The picture's length including the gap, in the units of H, so that fh / c is the scale from
    // picture to view.
    const s32 c = d.layout == LAYOUT_VERTICAL ? H + H * G / 384 : H;
    if (d.layout == LAYOUT_VERTICAL && !Side(d.rotation)) {
        const LayoutRect f = FitPictureRect(d, area, 256, 384 + G);
        const s32 fw = f.Width(), fh = f.Height();
        // Length of one screen in the view. With a gap of 64 and fh 896, c is 448 and u is 384:
        // the screens take 0-384 and 512-896, the gap 384-512.
        const s32 u = (s32)((float)fh / (float)c * (float)(H / 2));
        const s32 rest = fh - 2 * u;
        // Truncating u can leave a pixel over. With no gap the first screen takes it, so that no
        // line shows between the two; otherwise it falls into the gap.
        r.dest1 = {f.left, f.top, f.left + fw, f.top + u + (G == 0 ? rest : 0)};
        r.dest2 = {f.left, f.top + fh - u, f.left + fw, f.top + fh};
        r.gap = {f.left, f.top + u, f.left + fw, f.top + fh - u};
    } else if (d.layout == LAYOUT_VERTICAL) {
        const LayoutRect f = FitPictureRect(d, area, 384 + G, 256);
        const s32 fw = f.Width(), fh = f.Height();
        const s32 u = (s32)((float)fw / (float)c * (float)(H / 2));
        const s32 rest = fw - 2 * u;
        r.dest1 = {f.left, f.top, f.left + u + (G == 0 ? rest : 0), f.top + fh};
        r.dest2 = {f.left + fw - u, f.top, f.left + fw, f.top + fh};
        r.gap = {f.left + u, f.top, f.left + fw - u, f.top + fh};
    } else if (d.layout == LAYOUT_HORIZONTAL) {
        const float ratio = d.screenSizeRatio;
        const LayoutRect f = FitPictureRect(d, area, (s32)(512.0f / ratio), 192);
        const s32 fw = f.Width(), fh = f.Height();
        // Height of a 4:3 screen half the fitted width: 0.5 * 0.75 = 0.375. The second screen's
        // height is this times 2 - ratio.
        const s32 n = (s32)((float)fw * 0.375f + 0.5f);
        // Half the width, rounded up. The first screen gets ratio halves and the second 2 - ratio.
        // For ratio 1.25 and a 409 x 192 fit at the origin, o is 205 and n is 153: the screens
        // span 0-256 and 256-410, the second from row 38 to 152 when centred. An odd width thus
        // ends one pixel past the fit.
        const s32 o = (s32)((float)(fw + 1) * 0.5f);
        r.dest1 = {f.left, f.top, f.left + (s32)std::floor((float)o * ratio), f.top + fh};
        const s32 v = d.verticallyCenterResized && d.windowForceRatio
                          ? (s32)(((float)fh - (2.0f - ratio) * (float)n) * 0.5f)
                          : 0;
        r.dest2.left = (s32)((float)o * ratio + (float)f.left);
        r.dest2.top = f.top + v;
        r.dest2.right = f.left + 2 * o;
        r.dest2.bottom =
            d.windowForceRatio ? (s32)((2.0f - ratio) * (float)n + (float)f.top + (float)v) : f.top + fh;
    } else {
        const LayoutRect f = FitPictureRect(d, area, 256, 192);
        r.dest1 = f;
        r.dest2 = {};
    }
}

LayoutRect ComputeDisplayRectForTouch(const DisplayLayout& d, const ScreenRects& r) {
    // An all-zero rectangle means the screen is not shown; taken into the bounds, it would drag
    // them to the view's origin.
    if (r.dest1.IsZero()) return r.dest2;
    if (r.dest2.IsZero() || d.layout == LAYOUT_ONE_SCREEN) return r.dest1;
    LayoutRect b;
    b.left = r.dest1.left < r.dest2.left ? r.dest1.left : r.dest2.left;
    b.top = r.dest1.top < r.dest2.top ? r.dest1.top : r.dest2.top;
    b.right = r.dest1.right > r.dest2.right ? r.dest1.right : r.dest2.right;
    b.bottom = r.dest1.bottom > r.dest2.bottom ? r.dest1.bottom : r.dest2.bottom;
    return b;
}

bool ScreensExchanged(u32 swap, bool mainOnUpper) {
    switch (swap) {
    case 0:
        return false;
    case 1:
        return true;
    case 2:
        return !mainOnUpper;
    case 3:
        return mainOnUpper;
    default:
        // Any other value behaves as mode 1.
        return true;
    }
}

int FirstDrawnScreen(const DisplayLayout& d, bool mainOnUpper) {
    const bool turned = d.layout == LAYOUT_VERTICAL && (d.rotation == 90 || d.rotation == 180);
    int first = turned ? 1 : 0;
    // Swap and rotation each reverse the order, so together they cancel: at 180 degrees with swap
    // 1 the upper screen is first again.
    if (ScreensExchanged(d.swap, mainOnUpper)) first ^= 1;
    return first;
}

void ScreenToTouch(const DisplayLayout& d, const ScreenRects& r, s32& x, s32& y) {
    const LayoutRect p = ComputeDisplayRectForTouch(d, r);
    x -= p.left;
    y -= p.top;
    const s32 dw = p.Width(), dh = p.Height();
    // Nothing is laid out yet, or the area has collapsed; the divisions below need a size.
    if (dw == 0 || dh == 0) {
        x = y = 0;
        return;
    }
    const s32 W = d.width, H = d.height;
    if (d.layout == LAYOUT_VERTICAL) {
        // The gap still counts here and is taken out in TransformTouchPoint. In a view 896 high
        // with gap 64, row 600 becomes 448 * 600 / 896 = 300.
        const s32 hg = GappedHeight(d);
        if (d.rotation == 0 || d.rotation == 180) {
            x = W * x / dw;
            y = hg * y / dh;
        } else if (Side(d.rotation)) {
            x = hg * x / dw;
            y = W * y / dh;
        }
    } else if (d.layout == LAYOUT_HORIZONTAL) {
        x = 2 * W * x / dw; // doubled before the division, so the last column maps to 255
        y = (H * y / dh) / 2;
    } else {
        x = W * x / dw;
        y = (H * y / dh) / 2;
    }
    // Brings pictures of a higher resolution back to 256 units across; both axes divide by W
    // because the scale is uniform.
    x = x * 256 / W;
    y = y * 256 / W;
}

void TransformTouchPoint(const DisplayLayout& d, bool mainOnLower, s32& x, s32& y, int mode) {
    if (d.layout == LAYOUT_VERTICAL) {
        // The gap in the same 256-wide units as the point.
        const s32 gt = ((d.height * d.gap / 384) * 256) / d.width;
        s32 nx = x, ny = y;
        switch (d.rotation) {
        case 90:
            // The view's top left corner shows the bottom left of the unturned picture: (0, 0)
            // becomes (0, 383 + gt).
            nx = y, ny = gt - x + 383;
            break;
        case 180:
            nx = 255 - x, ny = gt - y + 383;
            break;
        case 270:
            nx = 255 - y, ny = x;
            break;
        default:
            break;
        }
        x = nx, y = ny;
        // Closes the gap, and points inside it go to the nearer screen edge. With gt 64, rows
        // 192-223 become 191, rows 224-255 become 192, and row 300 becomes 236.
        if (y > gt + 191)
            y -= gt;
        else if (y > gt / 2 + 191)
            y = 192;
        else if (y > 191)
            y = 191;
    }
    // Swap mode 2 exchanges when the main engine is on the lower screen, 3 when it is on top.
    const bool swapped = ScreensExchanged(d.swap, !mainOnLower);
    const float s = d.screenSizeRatio;
    if (d.layout != LAYOUT_HORIZONTAL) {
        // Unswapped, the touch screen is the second half, so row 236 becomes 44 and the upper
        // screen turns negative, which killTop tests for. Swapped, it is the first half and its
        // rows already start at 0.
        if (mode == 1 && !swapped) y -= 192;
        return;
    }
    // The second screen is (2 - s) * 256 units wide, so this factor stretches it back to 256; s
    // must stay below 2.
    const float inv = 1.0f / (2.0f - s);
    // Undoes the second screen's own height and centring. With s 1.25, row 97 is scaled to 161 and
    // then moved up by 64, back to 97: the middle stays in place while the edges spread out.
    auto adjustY = [&] {
        if (d.windowForceRatio) {
            y = (s32)(inv * s * (float)y);
            if (d.verticallyCenterResized) y = (s32)((1.0f - s) * 192.0f * inv + (float)y);
        }
    };
    if (mode == 1) {
        if (!swapped) {
            // With s 1.25 the second screen starts at 320, so x 416 becomes 96 / 0.75 = 128;
            // points over the first screen come out negative.
            x = (s32)(((float)x - s * 256.0f) * inv);
            adjustY();
        } else {
            x = (s32)((float)x / s);
        }
        return;
    }
    // For mode 0 the side-by-side screens are stacked: the second one drawn goes below row 192,
    // and a point above its centred picture is held at its first row.
    if ((float)x >= s * 256.0f) {
        x = (s32)(((float)x - s * 256.0f) * inv);
        adjustY();
        y += 192;
        if (y < 192) y = 192;
    } else {
        x = (s32)((float)x / s);
        if (x < 0) x = 0;
        if (y > 192) y = 192;
    }
}

bool ViewPointToTouch(const DisplayLayout& d, const ScreenRects& r, bool mainOnUpper, bool killTop,
                      bool killOff, s32& x, s32& y) {
    // The one screen shown is not the touch screen: a click there is no touch at all (a drag
    // from the lower screen up in the two-screen layouts keeps touching its top row).
    if (d.layout == LAYOUT_ONE_SCREEN && FirstDrawnScreen(d, mainOnUpper) != 1) return false;
    ScreenToTouch(d, r, x, y);
    TransformTouchPoint(d, !mainOnUpper, x, y, 1);
    // Tested before the clamp, which would hide that the point was outside. Row 100 of the upper
    // screen arrives as -92: no touch with killTop or killOff, otherwise a touch on row 0. A
    // rejected point may already have changed x and y.
    if ((y < 0 && killTop) || ((x < 0 || x > 255 || y < 0 || y > 191) && killOff)) return false;
    x = x < 0 ? 0 : (x > 255 ? 255 : x);
    y = y < 0 ? 0 : (y > 191 ? 191 : y);
    return true;
}

void BaseSizeForLayout(const DisplayLayout& d, s32& w, s32& h) {
    const s32 W = d.width, H = d.height;
    const bool side = Side(d.rotation);
    const bool upright = d.rotation == 0 || d.rotation == 180;
    const float ratio = d.screenSizeRatio;
    // Stays 0 x 0 for a rotation other than the four quarter turns; ComputeWindowSizeForLayout
    // ignores such a base.
    w = h = 0;
    switch (d.layout) {
    case LAYOUT_VERTICAL:
        if (upright) w = W, h = GappedHeight(d);
        if (side) w = GappedHeight(d), h = W;
        break;
    case LAYOUT_HORIZONTAL:
        if (upright) w = (s32)(2 * W / ratio), h = H / 2;
        if (side) w = (s32)(2 * H / ratio), h = W / 2;
        break;
    default:
        if (upright) w = W, h = H / 2;
        if (side) w = H, h = W / 2;
        break;
    }
}

void ScaledClientSize(const DisplayLayout& d, float factor, s32& w, s32& h) {
    const s32 W = d.width, H = d.height;
    const bool side = Side(d.rotation);
    switch (d.layout) {
    case LAYOUT_VERTICAL: {
        s32 bw, bh;
        BaseSizeForLayout(d, bw, bh);
        w = (s32)(factor * (float)bw);
        h = (s32)(factor * (float)bh);
        break;
    }
    case LAYOUT_HORIZONTAL:
        // Scaled before truncating, not taken from the base size: ratio 1.25 at factor 2 gives
        // 819, while twice the truncated 409 would be 818.
        w = (s32)((2.0f * factor * (float)(side ? H : W)) / d.screenSizeRatio);
        h = (s32)(factor * (float)(side ? W : H) * 0.5f);
        break;
    default:
        w = (s32)(factor * (float)(side ? H : W));
        h = (s32)(factor * (float)(side ? W : H) * 0.5f);
        break;
    }
}

s32 GapForDraggedSize(const DisplayLayout& d, const ScreenRects& r, s32 w, s32 h) {
    const bool side = d.rotation == 90 || d.rotation == 270;
    const s32 across = side ? w : h, along = side ? h : w;
    const s32 screens = side ? r.dest1.Width() + r.dest2.Width() : r.dest1.Height() + r.dest2.Height();
    if (along <= 0) return d.gap;
    // The same range the settings file allows: a smaller window than the screens gives no gap.
    const s32 gap = (s32)(((s64)across - screens) * 256 / along);
    return gap < 0 ? 0 : (gap > 500 ? 500 : gap);
}

void ComputeWindowSizeForLayout(int edge, LayoutRect& r, u32 flags, s32 baseW, s32 baseH, s32 dx, s32 dy,
                                s32 minTop) {
    if (baseW <= 0 || baseH <= 0) return;
    const s32 keptRight = r.right, keptBottom = r.bottom;
    const bool alongEdge = edge == 3 || edge == 6; // top or bottom alone
    const bool acrossEdge = edge == 1 || edge == 2;
    if (alongEdge && !(flags & SIZING_RATIO_ALONG)) {
        if (r.bottom - r.top - dy < baseH) r.bottom = r.top + dy + baseH;
    } else if (acrossEdge && !(flags & SIZING_RATIO_ACROSS)) {
        if (r.right - r.left - dx < baseW) r.right = r.left + dx + baseW;
    } else {
        // Scales of the picture area alone, without the frame. Below, right is the side that the
        // height's scale asks for, and bottom the one that the width's scale asks for.
        float sx = (float)(r.right - r.left - dx) / (float)baseW;
        float sy = (float)(r.bottom - r.top - dy) / (float)baseH;
        if (flags & SIZING_MAXIMISE) {
            // The smaller scale fits both ways: 1920 x 1080 with a 256 x 384 base uses 2.8125 and
            // becomes 720 x 1080.
            sx = sy = sx < sy ? sx : sy;
            flags |= SIZING_RATIO_ACROSS | SIZING_RATIO_ALONG;
        }
        const s32 right = r.left + dx + (s32)((float)baseW * sy);
        const s32 bottom = r.top + dy + (s32)((float)baseH * sx);
        // The dragged side sets the scale and the other side follows it; from a corner, the
        // larger of the two scales.
        bool followOther = false;
        if (!(flags & SIZING_RATIO_ACROSS)) {
            followOther = (flags & SIZING_RATIO_ALONG) && r.right < right;
        } else if ((flags & SIZING_RATIO_ALONG) || r.bottom < bottom) {
            if (alongEdge)
                r.right = right;
            else
                r.bottom = bottom;
            // From a corner with both ratio flags and that base, 600 x 800 keeps its width and
            // becomes 600 x 900; 500 x 900 is too narrow for its height and ends as 600 x 900 too.
            followOther = (flags & SIZING_RATIO_ALONG) && r.right < right;
        }
        // A maximise usually has to shrink a side, which the comparisons above, made for growing,
        // would leave alone.
        if (!followOther) followOther = (flags & SIZING_MAXIMISE) != 0;
        if (followOther) {
            if (acrossEdge) {
                r.bottom = bottom;
            } else {
                r.right = right;
                // From a corner the width now follows the height's scale: the height keeps it too,
                // or the two sides would each carry the other's scale.
                if (!alongEdge) r.bottom = r.top + dy + (s32)((float)baseH * sy);
            }
        }
    }
    // The size was changed at the right and bottom so far. For a dragged left side the change
    // moves over: if right grew from 700 to 730, left goes back by 30 and right returns to 700.
    if (edge == 1 || edge == 4 || edge == 7) {
        r.left += keptRight - r.right;
        r.right = keptRight;
    }
    if (edge == 3 || edge == 4 || edge == 5) {
        r.top += keptBottom - r.bottom;
        r.bottom = keptBottom;
    }
    if ((flags & SIZING_RATIO_ALONG) && r.top < minTop) {
        // Moves the whole window down, keeping its height.
        r.bottom += minTop - r.top;
        r.top = minTop;
    }
}

int DraggedEdge(bool leftMoved, bool rightMoved, bool topMoved, bool bottomMoved) {
    // The codes add up to the corners: left 1 + bottom 6 = 7, right 2 + top 3 = 5. Nothing moved
    // gives 0, and if both opposite sides moved, left or top wins.
    const int across = leftMoved ? 1 : (rightMoved ? 2 : 0);
    const int along = topMoved ? 3 : (bottomMoved ? 6 : 0);
    return across + along;
}
