// Savestate save + load of a running DS-mode machine, stored (0) and compressed (1, and -1 as
// slot files are written), with the state's size as a counter.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_boot.h"
#include "savestate/savestate.h"
#include "utils/emufile.h"

namespace {
void BM_SavestateSaveLoad(benchmark::State& state) {
    if (!Bench_BootImage()) {
        state.SkipWithError("raycasting_example_4.nds is not available");
        return;
    }
    const int level = (int)state.range(0);
    s64 bytes = 0;
    for (auto _ : state) {
        EMUFILE_MEMORY ms;
        Savestate_SaveStream(ms, level);
        bytes = ms.Size();
        ms.Seek(0, SEEK_SET);
        std::string error;
        if (!Savestate_LoadStream(ms, error)) state.SkipWithError(error.c_str());
    }
    state.counters["bytes"] = (double)bytes;
}
BENCHMARK(BM_SavestateSaveLoad)->Arg(-1)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
} // namespace
