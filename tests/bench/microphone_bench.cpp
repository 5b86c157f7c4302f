// The microphone channel's byte per read while a sample plays, and the R4 database descrambler
// per 512-byte block.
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
