// The hand-off of finished frames from the emulation to the display thread: while frames are
// published, the reader only ever holds a whole page, of one frame, never older than the last.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "frontend/qt/frame_pages.h"

namespace {

TEST(FramePages, TheDisplayThreadReadsWholePagesWhileFramesArePublished) {
    constexpr u32 W = 256, H = 192;
    constexpr u64 FRAMES = 1500;
    FramePages pages;
    std::atomic<bool> done{false};
    u64 torn = 0, wrongFrame = 0, backwards = 0, seen = 0, lastSerial = 0;
    std::thread display([&] {
        for (;;) {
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
                if (px[0] != (u16)(page->serial & 0x7FFF) || page->upperEngine != (int)(page->serial & 1))
                    wrongFrame++;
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
    EXPECT_GT(seen, 0u);
    EXPECT_EQ(lastSerial, FRAMES) << "the last page read after the last publish is the last frame";
    EXPECT_EQ(pages.PublishedSerial(), FRAMES);
}

} // namespace
