// Cost of the sequencer calls that the frame loop makes several times per line.
#include <benchmark/benchmark.h>

#include "bench_boot.h"
#include "core/MMU.h"
#include "core/dma.h"
#include "core/io_registers.h"
#include "core/irq.h"
#include "core/machine.h"
#include "core/memaccess.h"
#include "core/scheduler.h"
#include "core/timers.h"
#include "cpu/armcpu.h"
#include "iomap/iomap.h"
#include "system/system.h"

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
// Whole frames of a booted game with both processors halted and no interrupt enabled, in the
// interpreter's runners (0) and the recompiler's (1): the frame loop's passes between the line's
// events, the events and the lines drawn. Reports passes a second.
void BM_FrameHalted(benchmark::State& state) {
    if (!Bench_BootImage(std::string(VL_GUEST_ROMS_DIR) + "/desktop.nds")) {
        state.SkipWithError("the guest program desktop.nds is not built");
        return;
    }
    const bool jit = state.range(0) != 0;
    coreSettings.jitEnabled = jit;
    const u32 ie9 = irq.ie[ARMCPU_ARM9], ie7 = irq.ie[ARMCPU_ARM7];
    const u32 halt9 = arm9Cpu.haltFlags, halt7 = arm7Cpu.haltFlags;
    irq.ie[ARMCPU_ARM9] = irq.ie[ARMCPU_ARM7] = 0;
    arm9Cpu.haltFlags = arm7Cpu.haltFlags = 1;
    u64 passes = 0;
    for (auto _ : state) {
        ExecuteCoreFrame();
        passes += framePassCount;
    }
    irq.ie[ARMCPU_ARM9] = ie9;
    irq.ie[ARMCPU_ARM7] = ie7;
    arm9Cpu.haltFlags = halt9;
    arm7Cpu.haltFlags = halt7;
    coreSettings.jitEnabled = false;
    state.counters["passes_per_s"] = benchmark::Counter((double)passes, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameHalted)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// An immediate ARM9 DMA as programs start them, from programming to its end: argument 0 copies
// 512 halfwords of main RAM into the sub engine's OAM (a frame's sprites), 1 fills 256 halfwords
// of LCDC VRAM from the fill register (a fixed source).
void BM_DmaImmediate(benchmark::State& state) {
    PrepareBusyConsole();
    Mmu_Write8_Arm9(IoAddress(REG_VRAMCNT_A), 0x80);
    const bool fill = state.range(0) != 0;
    const u32 src = fill ? IoAddress(REG_DMA3FILL) : 0x02010000, dst = fill ? 0x06800000 : 0x07000400;
    const u32 units = fill ? 256 : 512;
    const u32 cnt = DMACNT_ENABLE.Mask() | (fill ? DMACNT_SOURCE_CONTROL.Put(2) : 0) | units;
    const u32 base = IoAddress(REG_DMA3SAD);
    for (auto _ : state) {
        Dma_WriteRegister(ARMCPU_ARM9, 32, base, src);
        Dma_WriteRegister(ARMCPU_ARM9, 32, base + 4, dst);
        Dma_WriteRegister(ARMCPU_ARM9, 32, base + 8, cnt);
        currentTime = scheduler.ExecuteDueEvents(); // the copy
        currentTime = scheduler.ExecuteDueEvents(); // its end
    }
    benchmark::DoNotOptimize(MemAccess_Read16<ARMCPU_ARM9, MEM_ACCESS_DEBUG>(dst));
    state.SetItemsProcessed(state.iterations() * units);
}
BENCHMARK(BM_DmaImmediate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
