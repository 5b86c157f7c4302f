// Cost of the sequencer calls that the frame loop makes several times per line.
#include <benchmark/benchmark.h>

#include "core/MMU.h"
#include "system/system.h"
#include "core/dma.h"
#include "core/scheduler.h"
#include "core/timers.h"
#include "cpu/armcpu.h"
#include "iomap/iomap.h"

namespace {
void PrepareBusyConsole() {
    IoMap_Install();
    ResetMmu();
    scheduler.Reset();
    arm9Cpu.haltFlags = arm7Cpu.haltFlags = 1;
    // Every timer running, so the item walk touches live state everywhere.
    for (int p = 0; p < 2; p++)
        for (int n = 0; n < 4; n++) {
            Timer_WriteReload(p, n, (u16)(0xF000 + n));
            Timer_WriteControl(p, n, (u16)(TMCNT_START | (n & 3)));
        }
}

void BM_NextEventTime(benchmark::State& state) {
    PrepareBusyConsole();
    for (auto _ : state)
        benchmark::DoNotOptimize(scheduler.NextEventTime());
}
BENCHMARK(BM_NextEventTime);

// Nothing due: the run finds nothing to do and works out the next event time.
void BM_ExecuteDueEvents_Idle(benchmark::State& state) {
    PrepareBusyConsole();
    scheduler.ExecuteDueEvents();
    for (auto _ : state)
        scheduler.ExecuteDueEvents();
}
BENCHMARK(BM_ExecuteDueEvents_Idle);

// One whole frame of events with halted processors (no 2D engine attached), as the frame
// loop runs them: each run of the due events gives the next event time.
void BM_FrameOfEvents(benchmark::State& state) {
    PrepareBusyConsole();
    for (auto _ : state) {
        scheduler.frameFinished = 0;
        u64 next = scheduler.ExecuteDueEvents();
        while (!scheduler.frameFinished) {
            currentTime = next < currentTime + 4000 ? next : currentTime + 4000;
            next = scheduler.ExecuteDueEvents();
        }
    }
    state.SetItemsProcessed(state.iterations() * LINES_PER_FRAME);
}
BENCHMARK(BM_FrameOfEvents)->Unit(benchmark::kMicrosecond);
} // namespace
