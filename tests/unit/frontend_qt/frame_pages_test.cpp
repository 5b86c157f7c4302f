// The hand-off of finished frames from the emulation to the display thread: while frames are
// published, the reader only ever holds a whole page, of one frame, never older than the last; a
// picture is found to be the newest page's until anything shown changes.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "frontend/qt/frame_pages.h"

namespace {

// Each frame is filled with a single value taken from its number, so a page that mixes two frames
// shows up as two different pixel values, and a whole page can be checked against its own serial.
TEST(FramePages, TheDisplayThreadReadsWholePagesWhileFramesArePublished) {
    constexpr u32 W = 256, H = 192;
    constexpr u64 FRAMES = 1500;
    FramePages pages;
    std::atomic<bool> done{false};
    // Plain integers are enough: only the display thread touches them while it runs, and the test
    // reads them after the join.
    u64 torn = 0, wrongFrame = 0, backwards = 0, seen = 0, lastSerial = 0;
    std::thread display([&] {
        for (;;) {
            // Read before Acquire, so the pass that sees the end still takes one page after the
            // last publish. Read afterwards, the loop could stop on an older page and the
            // lastSerial check would fail.
            const bool finished = done.load(std::memory_order_acquire);
            const FramePages::Page* page = pages.Acquire();
            if (page) {
                const u16* px = reinterpret_cast<const u16*>(page->pixels.data());
                const size_t n = (size_t)page->width * page->height * 2;
                for (size_t i = 1; i < n; i++)
                    if (px[i] != px[0]) {
                        torn++;
                        break;
                    }
                // Serials count from 1 like f. Frame 3, for example, has pixels of 3 and
                // upperEngine 1.
                if (px[0] != (u16)(page->serial & 0x7FFF) || page->upperEngine != (int)(page->serial & 1))
                    wrongFrame++;
                // An equal serial is fine: the reader may come round again before the next
                // publish.
                if (page->serial < lastSerial) backwards++;
                lastSerial = page->serial;
                seen++;
            }
            if (finished) return;
        }
    });
    std::vector<u16> frame((size_t)W * H * 2);
    for (u64 f = 1; f <= FRAMES; f++) {
        for (u16& p : frame)
            p = (u16)(f & 0x7FFF);
        pages.Publish(frame.data(), W, H, 2, false, (int)(f & 1));
        EXPECT_EQ(pages.Latest()->serial, f);
    }
    done.store(true, std::memory_order_release);
    display.join();
    EXPECT_EQ(torn, 0u) << "a page changed while the display thread held it";
    EXPECT_EQ(wrongFrame, 0u);
    EXPECT_EQ(backwards, 0u);
    // Without this, the zero counts above would also hold for a reader that never got a page.
    EXPECT_GT(seen, 0u);
    EXPECT_EQ(lastSerial, FRAMES) << "the last page read after the last publish is the last frame";
    EXPECT_EQ(pages.PublishedSerial(), FRAMES);
}

// One publication's arguments.
struct Picture {
    std::vector<u16> pixels = std::vector<u16>(256 * 192 * 2, 0x7C1F);
    u32 width = 256, height = 192;
    int upperEngine = 0;
    std::vector<u32> overlay = std::vector<u32>(FramePages::OVERLAY_WIDTH * FramePages::OVERLAY_HEIGHT, 0);
    bool withOverlay = true;
    float backlight[2] = {1.0f, 0.5f};

    void PublishTo(FramePages& pages) const {
        pages.Publish(pixels.data(), width, height, 2, false, upperEngine,
                      withOverlay ? overlay.data() : nullptr, backlight);
    }
    // Passes the same arguments as PublishTo, so a mismatch can come only from a changed field.
    bool SameIn(FramePages& pages) const {
        return pages.SameAsLatest(pixels.data(), width, height, 2, false, upperEngine,
                                  withOverlay ? overlay.data() : nullptr, backlight);
    }
};

TEST(FramePages, APictureIsTheSameAsTheNewestPageUntilAnythingShownChanges) {
    Picture shown;
    shown.overlay[5] = 0x80FF0000u; // red, half covering: the page keeps it with red in the low byte
    FramePages pages;
    EXPECT_FALSE(shown.SameIn(pages)) << "nothing published yet";
    shown.PublishTo(pages);
    EXPECT_TRUE(shown.SameIn(pages));

    // Each entry alters one aspect. The pixel changed is the last of 98304, so the comparison has
    // to reach the end. The exchanged overlay colour, 0x800000FF, equals the stored form of
    // 0x80FF0000, so comparing without converting would miss it. 512 x 96 x 2 is also 98304
    // pixels, so only the dimensions tell that picture apart.
    const struct {
        const char* what;
        std::function<void(Picture&)> change;
    } changes[] = {
        {"a pixel", [](Picture& p) { p.pixels[256 * 384 - 1] ^= 1; }},
        {"an overlay pixel", [](Picture& p) { p.overlay[256 * 384 - 1] = 0xFF00FF00u; }},
        {"red and blue of the overlay exchanged", [](Picture& p) { p.overlay[5] = 0x800000FFu; }},
        {"the overlay gone", [](Picture& p) { p.withOverlay = false; }},
        {"the screens' order", [](Picture& p) { p.upperEngine = 1; }},
        {"a backlight", [](Picture& p) { p.backlight[1] = 0.25f; }},
        {"the size", [](Picture& p) { p.width = 512, p.height = 96; }},
    };
    for (const auto& c : changes) {
        // A fresh copy, so changes do not add up from one entry to the next.
        Picture other = shown;
        c.change(other);
        EXPECT_FALSE(other.SameIn(pages)) << c.what;
        // Once published, it is the newest page.
        other.PublishTo(pages);
        EXPECT_TRUE(other.SameIn(pages)) << c.what;
        // Makes the unchanged picture the newest page again, so the next entry differs from it by
        // its own change alone.
        shown.PublishTo(pages);
    }
    // The loop left this very picture as the newest page, so the mismatch below is due to Clear
    // alone.
    pages.Clear();
    EXPECT_FALSE(shown.SameIn(pages)) << "no page shown after the game closed";
}

} // namespace
