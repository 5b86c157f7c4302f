/*
 * Passes finished frames from the publishing thread to the drawing one through three pages, and
 * converts page pixels for their takers. Publish fills its page outside the lock, which covers
 * only the exchange of the indexes latest, writing and reading. Acquire moves reading to the
 * newest page, which then stays untouched until the next Acquire. A frame not acquired before the
 * next Publish is passed over, so the reader can miss frames.
 */
#include "frontend/qt/frame_pages.h"

#include <cstring>

namespace {
// The overlay's 0xAARRGGBB as the page keeps it: red in the low byte.
u32 OverlayPixel(u32 c) {
    // Alpha and green stay in place while red and blue swap: 0x80112233 becomes 0x80332211.
    return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
}
} // namespace

void FramePages::Publish(const void* src, u32 width, u32 height, u32 pixelBytes, bool rgba8888,
                         int upperEngine, const u32* overlay, const float* backlight) {
    Page& p = pages[writing];
    const size_t bytes = (size_t)width * height * 2 * pixelBytes;
    if (p.pixels.size() != bytes) p.pixels.resize(bytes); // only when the frame size changes
    std::memcpy(p.pixels.data(), src, bytes);
    p.width = width;
    p.height = height;
    p.pixelBytes = pixelBytes;
    p.rgba8888 = rgba8888;
    p.upperEngine = upperEngine;
    for (int i = 0; i < 2; i++)
        p.backlight[i] = backlight ? backlight[i] : 1.0f;
    // Without an overlay the vector keeps its old pixels, so readers must go by hasOverlay.
    p.hasOverlay = overlay != nullptr;
    if (overlay) {
        const size_t n = (size_t)OVERLAY_WIDTH * OVERLAY_HEIGHT;
        if (p.overlay.size() != n) p.overlay.resize(n);
        for (size_t i = 0; i < n; i++)
            p.overlay[i] = OverlayPixel(overlay[i]);
    }
    std::lock_guard<std::mutex> hold(lock);
    p.serial = serial.load(std::memory_order_relaxed) + 1;
    latest = writing;
    // latest and reading take at most two of the three pages, so one is left to fill and the
    // writer never has to wait.
    for (int i = 0; i < 3; i++)
        if (i != latest && i != reading) {
            writing = i;
            break;
        }
    serial.store(p.serial, std::memory_order_release);
}

bool FramePages::SameAsLatest(const void* src, u32 width, u32 height, u32 pixelBytes, bool rgba8888,
                              int upperEngine, const u32* overlay, const float* backlight) {
    // The lock is held only inside Latest; the compare can run without it because this thread
    // alone writes the pages.
    const Page* p = Latest();
    if (!p || p->width != width || p->height != height || p->pixelBytes != pixelBytes ||
        p->rgba8888 != rgba8888 || p->upperEngine != upperEngine || p->hasOverlay != (overlay != nullptr))
        return false;
    for (int i = 0; i < 2; i++)
        if (p->backlight[i] != (backlight ? backlight[i] : 1.0f)) return false;
    const size_t bytes = (size_t)width * height * 2 * pixelBytes;
    if (p->pixels.size() != bytes || std::memcmp(p->pixels.data(), src, bytes) != 0) return false;
    if (!overlay) return true;
    const size_t n = (size_t)OVERLAY_WIDTH * OVERLAY_HEIGHT;
    if (p->overlay.size() != n) return false;
    for (size_t i = 0; i < n; i++)
        if (p->overlay[i] != OverlayPixel(overlay[i])) return false;
    return true;
}

const FramePages::Page* FramePages::Acquire() {
    std::lock_guard<std::mutex> hold(lock);
    if (latest < 0) return nullptr;
    reading = latest;
    // The writer must not pick the page now being read.
    if (writing == reading)
        for (int i = 0; i < 3; i++)
            if (i != reading) {
                writing = i;
                break;
            }
    return &pages[reading];
}

void PageToArgb(const FramePages::Page& page, u32* dst) {
    const size_t n = (size_t)page.width * page.height * 2;
    if (page.rgba8888) {
        ArgbToRgba(reinterpret_cast<const u32*>(page.pixels.data()), dst, n); // the same swap of red and blue
        return;
    }
    const u16* src = reinterpret_cast<const u16*>(page.pixels.data());
    for (size_t i = 0; i < n; i++) {
        const u32 c = src[i];
        const u32 r = (c & 0x1F) << 3, g = ((c >> 5) & 0x1F) << 3, b = ((c >> 10) & 0x1F) << 3;
        // Five bits become eight by repeating the top three below them: 31 gives 248 | 7 = 255,
        // and 0 stays 0. Bit 15 is ignored.
        dst[i] = 0xFF000000u | ((r | r >> 5) << 16) | ((g | g >> 5) << 8) | (b | b >> 5);
    }
}

void PageToRgba(const FramePages::Page& page, u32* dst) {
    const size_t n = (size_t)page.width * page.height * 2;
    if (page.rgba8888) {
        // Already in the wanted order, so the bytes go over unchanged, alpha included.
        std::memcpy(dst, page.pixels.data(), n * 4);
        return;
    }
    const u16* src = reinterpret_cast<const u16*>(page.pixels.data());
    for (size_t i = 0; i < n; i++) {
        const u32 c = src[i];
        const u32 r = (c & 0x1F) << 3, g = ((c >> 5) & 0x1F) << 3, b = ((c >> 10) & 0x1F) << 3;
        dst[i] = 0xFF000000u | ((b | b >> 5) << 16) | ((g | g >> 5) << 8) | (r | r >> 5);
    }
}

// Swapping red and blue is its own inverse, which lets PageToArgb use this the other way round.
void ArgbToRgba(const u32* src, u32* dst, size_t count) {
    for (size_t i = 0; i < count; i++) {
        const u32 c = src[i];
        dst[i] = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
}
