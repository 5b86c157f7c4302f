// Cost of one frame's worth of 2D lines in the VRAM display mode and in display-off mode, and of
// still frames of composited lines.
#include "core/MMU.h"
#include "core/vram.h"
#include "gpu/gpu.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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

// A frame of both engines drawing a 16-colour text background and its sprite-free layers, the
// same picture every frame: range(0) 1 shows the lines proved unchanged as they stand, 0 draws
// every line; range(1) 1 stores to palette between frames (nothing is shown again then).
static void BM_DrawScanlineFrameStill(benchmark::State& state) {
    auto gpu = std::make_unique<GpuCore>();
    gpu->lineReuseEnabled = state.range(0) != 0;
    const bool stores = state.range(1) != 0;
    Vram_WriteBankControl(0, 0x81); // A: engine A backgrounds
    Vram_WriteBankControl(2, 0x84); // C: engine B backgrounds
    for (u32 i = 0; i < 4 * VRAM_BANK_SIZE_ABCD; ++i)
        mmu.vram[i] = static_cast<u8>(i * 13 + (i >> 9));
    for (u32 i = 0; i < sizeof mmu.PaletteMemory; ++i)
        mmu.PaletteMemory[i] = static_cast<u8>(i * 7);
    for (Engine2D* e : {static_cast<Engine2D*>(&gpu->mainEngine), static_cast<Engine2D*>(&gpu->subEngine)}) {
        WriteLE16(e->ioRegisters, REG_BG0CNT, 0x0104); // map at 0x800, tiles at 0x4000
        WriteLE32(e->ioRegisters, REG_DISPCNT, DISPCNT_DISPLAY_MODE.Put(1) | 0x0100);
        e->LatchDisplayControl();
    }
    for (auto _ : state) {
        if (stores) {
            mmu.PaletteMemory[2] ^= 1;
            mmu.displayMemoryWritten = 1;
        }
        for (u32 line = 0; line < GPU_SCREEN_HEIGHT; ++line)
            gpu->DrawScanline(line);
        gpu->FinishFrame();
        benchmark::DoNotOptimize(gpu->ScreenPixels(0)[100]);
    }
    state.SetItemsProcessed(state.iterations() * GPU_SCREEN_HEIGHT);
    state.SetLabel(std::string(state.range(0) ? "shown again" : "drawn") +
                   (stores ? ", palette stored" : ""));
}
BENCHMARK(BM_DrawScanlineFrameStill)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});
