#pragma once
// The hand-off of finished frames to the presentation: three page buffers, one being filled,
// one being shown and one spare, so that neither side ever waits for the other.
#include <atomic>
#include <mutex>
#include <vector>
#include "types.h"

class FramePages {
  public:
    struct Page {
        std::vector<u8> pixels;    // both screens, upper first
        u32 width = 0, height = 0; // one screen
        u32 pixelBytes = 2;
        bool rgba8888 = false;
        int upperEngine = 0;
        float backlight[2] = {1.0f, 1.0f}; // each screen's brightness, upper first (1 full)
        u64 serial = 0;
        // The overlay drawn after the frame (scripts, on-screen display): 256 x 384 pixels with
        // red in the low byte and straight alpha, laid over both screens; empty when none.
        std::vector<u32> overlay;
        bool hasOverlay = false;
    };
    static constexpr u32 OVERLAY_WIDTH = 256, OVERLAY_HEIGHT = 384;
    // Copies a finished frame (and the overlay, 0xAARRGGBB, when given) into the free page and
    // publishes it.
    void Publish(const void* src, u32 width, u32 height, u32 pixelBytes, bool rgba8888, int upperEngine,
                 const u32* overlay = nullptr, const float* backlight = nullptr);
    // Whether Publish with these arguments would publish what the newest page already holds
    // (pixels, overlay, backlight, screen order): a still picture need not be drawn again. The
    // publishing thread's own question (it alone writes the pages).
    bool SameAsLatest(const void* src, u32 width, u32 height, u32 pixelBytes, bool rgba8888, int upperEngine,
                      const u32* overlay = nullptr, const float* backlight = nullptr);
    // No page is shown any more (the game closed): Acquire and Latest give null until the next
    // Publish.
    void Clear() {
        std::lock_guard<std::mutex> hold(lock);
        latest = -1;
    }
    // The newest published page, held until the next Acquire; null before the first frame.
    const Page* Acquire();
    // The newest page, for the thread that publishes (recorders, screenshots between frames):
    // the writer never fills that page next.
    const Page* Latest() {
        std::lock_guard<std::mutex> hold(lock);
        return latest < 0 ? nullptr : &pages[latest];
    }
    u64 PublishedSerial() const { return serial.load(std::memory_order_acquire); }

  private:
    Page pages[3];
    std::mutex lock; // only around the index exchange
    int writing = 0, latest = -1, reading = -1;
    std::atomic<u64> serial{0};
};

// A page's screens (upper first) as 0xAARRGGBB pixels, as the video filters take them.
void PageToArgb(const FramePages::Page& page, u32* dst);
// A page's screens in the order of the 32-bit pages (red in the low byte), opaque; 16-bit pixels
// widened as the runner's screenshots widen them.
void PageToRgba(const FramePages::Page& page, u32* dst);
// 0xAARRGGBB pixels into the order of the 32-bit pages (red in the low byte), opaque.
void ArgbToRgba(const u32* src, u32* dst, size_t count);
