#pragma once
// A graphics core over cleared memories, with both 2D engines powered, for tests that set
// registers through the bus and draw whole frames.
#include "core/MMU.h"
#include "core/spi.h"
#include "gpu/gpu.h"
#include "iomap/iomap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

class GpuFixture : public testing::Test {
  protected:
    void SetUp() override {
        previous = gpuCore;
        Init();
    }
    // Cleared memories and a new core (also between the cases of one test).
    void Init() {
        IoMap_Install();
        gpu.reset();
        std::memset(mmu.vram, 0, sizeof mmu.vram);
        std::memset(mmu.PaletteMemory, 0, sizeof mmu.PaletteMemory);
        std::memset(mmu.OamMemory, 0, sizeof mmu.OamMemory);
        std::memset(mmu.arm9Io, 0, 0x2000);
        spi.power.lcdEnable = spi.power.engineAEnable = 1;
        spi.power.engineBEnable = 1;
        for (u32 bank = 0; bank < 9; ++bank)
            Mmu_Write8_Arm9(0x04000240 + bank + (bank >= 7 ? 1 : 0), 0);
        gpu = std::make_unique<GpuCore>();
        gpuCore = gpu.get();
    }
    void TearDown() override {
        gpuCore = previous;
        gpu.reset();
    }
    void DrawFrame() {
        for (u32 line = 0; line < GPU_SCREEN_HEIGHT; ++line)
            gpu->DrawScanline(line);
        gpu->FinishFrame();
    }
    static void W8(u32 a, u8 v) { Mmu_Write8_Arm9(a, v); }
    static void W16(u32 a, u16 v) { Mmu_Write16_Arm9(a, v); }
    static void W32(u32 a, u32 v) { Mmu_Write32_Arm9(a, v); }
    u16 Pixel(int screen, u32 x, u32 y) const { return gpu->ScreenPixels(screen)[y * 256 + x] & 0x7FFF; }

    std::unique_ptr<GpuCore> gpu;
    GpuCore* previous = nullptr;
};
