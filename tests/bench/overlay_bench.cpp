// The desktop program's hand-off of a frame with its overlay (scripts, on-screen display): the
// page copy and the overlay's colour-order copy, once a frame while the overlay shows.
#ifdef VL_BENCH_AVI
#include <benchmark/benchmark.h>

#include <vector>

#include "frontend/qt/frame_pages.h"

namespace {
void BM_PublishFrameWithOverlay(benchmark::State& state) {
    FramePages pages;
    std::vector<u16> frame(256 * 192 * 2, 0x7C00);
    std::vector<u32> overlay(FramePages::OVERLAY_WIDTH * FramePages::OVERLAY_HEIGHT, 0x8000FF00u);
    const bool withOverlay = state.range(0) != 0;
    for (auto _ : state) {
        pages.Publish(frame.data(), 256, 192, 2, false, 0, withOverlay ? overlay.data() : nullptr);
        benchmark::DoNotOptimize(pages.Acquire());
    }
}
BENCHMARK(BM_PublishFrameWithOverlay)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
#endif
