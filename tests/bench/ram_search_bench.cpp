// RAM search per frame and per search: the update of all 4,243,456 searched bytes (the cost of a
// frame while the window is open), and a full pass of 1-byte items against the previous values.
#ifdef VL_BENCH_TOOLS
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/MMU.h"
#include "frontend/qt/tools/logic/ram_search.h"

namespace {
void BM_RamSearchUpdateValues(benchmark::State& state) {
    std::memset(mmu.mainRam, 0, RAM_SEARCH_MAIN_SIZE);
    RamSearch s;
    s.SetMemory(mmu.mainRam, mmu.itcm, mmu.dtcm);
    s.settings.size = state.range(0) == 4 ? 'd' : 'b';
    s.ResetAll();
    u32 frame = 0;
    for (auto _ : state) {
        // A game changes a few hundred bytes a frame.
        for (u32 k = 0; k < 256; k++)
            mmu.mainRam[(k * 16411u + frame) & (RAM_SEARCH_MAIN_SIZE - 1)]++;
        frame++;
        s.UpdateValues();
    }
}
BENCHMARK(BM_RamSearchUpdateValues)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_RamSearchFirstPass(benchmark::State& state) {
    std::memset(mmu.mainRam, 0, RAM_SEARCH_MAIN_SIZE);
    RamSearch s;
    s.SetMemory(mmu.mainRam, mmu.itcm, mmu.dtcm);
    s.settings.compareTo = 'r';
    s.settings.op = '=';
    RamSearchEntries none;
    s.ValidateParams(none);
    for (auto _ : state) {
        state.PauseTiming();
        s.ResetAll();
        state.ResumeTiming();
        // Nothing changed: every item stays, every item compared.
        benchmark::DoNotOptimize(s.RunPass());
    }
}
BENCHMARK(BM_RamSearchFirstPass)->Unit(benchmark::kMillisecond);
} // namespace
#endif
