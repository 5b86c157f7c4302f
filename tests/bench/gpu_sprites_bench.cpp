// A frame of 128 sprites on engine A (tiled and bitmap, affine and not), with two windows and
// display capture on, per output format at 1x and 4x. Items are frames: items/s is frames/s.
#include "core/MMU.h"
#include "core/spi.h"
#include "gpu/gpu.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void Put16(u32 addr, u16 v) {
    Mmu_Write16_Arm9(addr, v);
}

void SetUpSpriteScene() {
    spi.power.lcdEnable = spi.power.engineAEnable = spi.power.engineBEnable = 1;
    Mmu_Write8_Arm9(0x04000241, 0x82); // bank B: engine A OBJ
    Mmu_Write8_Arm9(0x04000242, 0x80); // bank C: capture target
    for (u32 i = 0; i < 0x20000; ++i)
        mmu.vram[0x20000 + i] = static_cast<u8>(i * 7 + (i >> 9));
    for (u32 i = 0; i < 256; ++i)
        Put16(0x05000200 + i * 2, static_cast<u16>(i * 0x0111));
    for (u32 g = 0; g < 32; ++g) { // rotation and scaling groups
        const s16 c = static_cast<s16>(0x100 - g * 4), d = static_cast<s16>(g * 8);
        Put16(0x07000000 + g * 32 + 6, static_cast<u16>(c));
        Put16(0x07000000 + g * 32 + 14, static_cast<u16>(d));
        Put16(0x07000000 + g * 32 + 22, static_cast<u16>(-d));
        Put16(0x07000000 + g * 32 + 30, static_cast<u16>(c));
    }
    for (u32 i = 0; i < 128; ++i) {
        const u32 kind = i % 4; // tiled, tiled affine, bitmap, bitmap affine
        const bool affine = kind & 1, bitmap = kind >= 2;
        u16 a0 = static_cast<u16>(((i * 37) % 160) | (affine ? 0x300 : 0) | (bitmap ? 0xC00 : 0));
        if (!bitmap && (i & 8)) a0 |= 1 << 13; // some 256-colour tiles
        const u16 a1 = static_cast<u16>(((i * 53) % 224) | (2 << 14) | (affine ? (i % 32) << 9 : 0));
        const u16 a2 =
            static_cast<u16>((bitmap ? (15 << 12) | (i % 16) * 8 : (i % 16) * 16) | ((i % 4) << 10));
        Put16(0x07000000 + i * 8, a0);
        Put16(0x07000000 + i * 8 + 2, a1);
        Put16(0x07000000 + i * 8 + 4, a2);
    }
    Put16(0x04000040, 0x10A0); // window 0: x 16-160
    Put16(0x04000044, 0x2080); // y 32-128
    Put16(0x04000042, 0x60F0); // window 1: x 96-240
    Put16(0x04000046, 0x40B0);
    Mmu_Write32_Arm9(0x04000048, 0x001F0F1Fu);
    Put16(0x05000000, 0x1234);
    // Layers, sprites, 1D tiles and bitmaps, both windows.
    Mmu_Write32_Arm9(0x04000000, (1u << 16) | (1u << 4) | (1u << 6) | (1u << 12) | (3u << 13));
}

void BM_SpriteFrame(benchmark::State& state) {
    const OutputPixelFormat formats[] = {PIXEL_FORMAT_RGBA5551, PIXEL_FORMAT_RGBA6665, PIXEL_FORMAT_RGBA8888};
    const OutputPixelFormat format = formats[state.range(0)];
    const u64 scale = static_cast<u64>(state.range(1));
    auto gpu = std::make_unique<GpuCore>();
    GpuCore* previous = gpuCore;
    gpuCore = gpu.get();
    gpu->SetOutputFormat(format);
    gpu->SetFramebufferSize(256 * scale, 192 * scale);
    SetUpSpriteScene();
    for (auto _ : state) {
        Mmu_Write32_Arm9(0x04000064, DISPCAPCNT_ENABLE | (2u << 16) | (3u << 20));
        gpu->captureLatched = true;
        for (u32 line = 0; line < GPU_SCREEN_HEIGHT; ++line)
            gpu->DrawScanline(line);
        gpu->FinishFrame();
        benchmark::DoNotOptimize(gpu->ScreenPixels(0)[100]);
    }
    gpuCore = previous;
    state.SetItemsProcessed(state.iterations());
    static const char* names[] = {"5551", "6665", "8888"};
    state.SetLabel(std::string(names[state.range(0)]) + " " + std::to_string(scale) + "x");
}
BENCHMARK(BM_SpriteFrame)->ArgsProduct({{0, 1, 2}, {1, 4}})->Unit(benchmark::kMillisecond);

} // namespace
