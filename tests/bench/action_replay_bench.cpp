// One Action Replay pass: a pointer code of a few lines (what games' cheats look like) and a
// runaway loop that runs to the entry's operation limit (the most a frame can lose to one entry).
#include <benchmark/benchmark.h>

#include "cheats/cheats.h"
#include "core/MMU.h"
#include "iomap/iomap.h"

namespace {
void RunPass(benchmark::State& state, const char* text) {
    IoMap_Install();
    ResetMmu();
    CheatList list;
    if (!list.AddActionReplay(text, "", true)) state.SkipWithError("code text refused");
    for (auto _ : state) {
        list.Apply(CHEAT_KIND_ACTION_REPLAY);
        list.ClearChangedMemory();
    }
}

void BM_ActionReplayPointerCode(benchmark::State& state) {
    RunPass(state, "62100000 00000000 B2100000 00000000 10000010 0000270F D2000000 00000000");
}
BENCHMARK(BM_ActionReplayPointerCode);

void BM_ActionReplayRunawayLoop(benchmark::State& state) {
    RunPass(state, "C0000000 FFFFFFFF D4000000 00000001 D3000000 02000400 D6000000 00000000 "
                   "D1000000 00000000");
    state.counters["ops"] = AR_ENTRY_OPERATIONS_MAX;
}
BENCHMARK(BM_ActionReplayRunawayLoop)->Unit(benchmark::kMillisecond);
} // namespace
