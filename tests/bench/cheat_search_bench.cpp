// One exact pass of the cheat search over the whole 4 MB, per value size, with every position
// still a candidate (the first pass, the slowest).
#include <benchmark/benchmark.h>

#include <cstring>

#include "cheats/cheat_search.h"
#include "core/MMU.h"

namespace {
void BM_CheatSearchExactPass(benchmark::State& state) {
    for (u32 i = 0; i < CHEAT_SEARCH_RANGE; i++)
        mmu.mainRam[i] = (u8)(i * 7);
    CheatSearch search;
    for (auto _ : state) {
        state.PauseTiming();
        search.Close();
        search.Start(0, (u8)state.range(0), 0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(search.FindExact(0x15));
    }
    search.Close();
    state.SetBytesProcessed((int64_t)state.iterations() * CHEAT_SEARCH_RANGE);
}
BENCHMARK(BM_CheatSearchExactPass)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
} // namespace
