// The microphone channel's byte per read while a sample plays or the live capture is heard, the
// capture ring's push and pump per 1 KB, and the R4 database descrambler per 512-byte block.
#include <benchmark/benchmark.h>

#include <vector>

#include "cheats/cheat_database.h"
#include "host/microphone.h"

namespace {
void BM_MicFeedSample(benchmark::State& state) {
    micMode = MIC_MODE_SAMPLES;
    Mic_SetSamples({std::vector<u8>(1u << 20, 0x90)});
    micSampleSelection = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Mic_Feed(true));
    Mic_SetSamples({});
}
BENCHMARK(BM_MicFeedSample);

void BM_MicFeedCapture(benchmark::State& state) {
    micMode = MIC_MODE_PHYSICAL;
    for (auto _ : state)
        benchmark::DoNotOptimize(Mic_Feed(false));
    micMode = MIC_MODE_INTERNAL_NOISE;
}
BENCHMARK(BM_MicFeedCapture);

// One capture callback's 1 KB into the ring, and the pump that moves whole blocks.
void BM_MicCapturePushPump(benchmark::State& state) {
    std::vector<u8> chunk(1024, 0x90);
    for (auto _ : state) {
        Mic_PushCapture(chunk.data(), chunk.size());
        Mic_PumpCapture();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 1024);
    Mic_ResetCapture();
}
BENCHMARK(BM_MicCapturePushPump);

void BM_CheatDbDescramble(benchmark::State& state) {
    std::vector<u8> block(512, 0x5A);
    for (auto _ : state) {
        CheatDatabase::DescrambleBlock(block.data(), block.size(), 7);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 512);
}
BENCHMARK(BM_CheatDbDescramble);
} // namespace
