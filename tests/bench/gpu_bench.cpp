// Cost of one frame's worth of 2D lines in the VRAM display mode and in display-off mode.
#include "core/MMU.h"
#include "gpu/gpu.h"

#include <benchmark/benchmark.h>

#include <memory>

static void BM_DrawScanlineFrame(benchmark::State& state) {
    const u32 mode = static_cast<u32>(state.range(0));
    auto gpu = std::make_unique<GpuCore>();
    for (u32 i = 0; i < VRAM_BANK_SIZE_ABCD; ++i)
        mmu.vram[i] = static_cast<u8>(i * 13);
    WriteLE32(mmu.arm9Io, REG_DISPCNT, DISPCNT_DISPLAY_MODE.Put(mode));
    gpu->mainEngine.LatchDisplayControl();
    for (auto _ : state) {
        for (u32 line = 0; line < GPU_SCREEN_HEIGHT; ++line)
            gpu->DrawScanline(line);
        gpu->FinishFrame();
        benchmark::DoNotOptimize(gpu->ScreenPixels(0)[100]);
    }
    state.SetItemsProcessed(state.iterations() * GPU_SCREEN_HEIGHT);
    state.SetLabel(mode == 2 ? "VRAM display" : "display off");
}
BENCHMARK(BM_DrawScanlineFrame)->Arg(2)->Arg(0);
