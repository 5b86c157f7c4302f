// What one recorded frame costs the emulation thread: taking a slot, the frame's sound and the
// copy of the picture into the queue (the writer thread encodes and writes meanwhile); and the
// display thread's conversions around the video filter, per presented frame.
#include <benchmark/benchmark.h>

#if defined(VL_BENCH_AVI)
#include <unistd.h>

#include <string>
#include <vector>

#include "frontend/qt/avi_recorder.h"
#include "frontend/qt/frame_pages.h"

namespace {
void BM_AviFrameHandOff(benchmark::State& state) {
    char dir[] = "/tmp/vl_avi_bench_XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(dir) + "/bench.avi";
    AviRecorder avi;
    if (!avi.Open(path, 256, 192).empty()) {
        state.SkipWithError("cannot record");
        return;
    }
    FramePages pages;
    std::vector<u16> frame(256 * 384, 0x3DEF);
    std::vector<s16> sound(2 * 735, 100);
    pages.Publish(frame.data(), 256, 192, 2, false, 0);
    for (auto _ : state) {
        avi.BeginFrame();
        avi.AddAudio(sound.data(), 735);
        avi.AddFrame(pages);
        // The pace of real frames, so that the writer keeps up as it does while playing.
        state.PauseTiming();
        usleep(4000);
        state.ResumeTiming();
    }
    avi.Close();
    std::remove(path.c_str());
    rmdir(dir);
}
BENCHMARK(BM_AviFrameHandOff)->Iterations(1000)->UseRealTime();

// Both 1x screens of a 16-bit page into the filter's source.
void BM_PageToArgb(benchmark::State& state) {
    FramePages pages;
    std::vector<u16> frame(256 * 384, 0x3DEF);
    pages.Publish(frame.data(), 256, 192, 2, false, 0);
    std::vector<u32> out(256 * 384);
    const FramePages::Page* page = pages.Latest();
    for (auto _ : state) {
        PageToArgb(*page, out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * 256 * 384);
}
BENCHMARK(BM_PageToArgb);

// A 2x filter's output (512 x 768) into the texture's byte order.
void BM_ArgbToRgba(benchmark::State& state) {
    std::vector<u32> in(512 * 768, 0xFF123456), out(512 * 768);
    for (auto _ : state) {
        ArgbToRgba(in.data(), out.data(), in.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * 512 * 768);
}
BENCHMARK(BM_ArgbToRgba);
} // namespace
#endif
