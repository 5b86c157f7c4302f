#pragma once
// Draws small scenes through the whole 3D pipe (commands, flush, render start) with the software
// renderer and reads the picture back. Vertices are given in framebuffer pixels: the viewport
// spans 256 x 256 pixels, so every pixel coordinate is an exact clip-space value.
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/MMU.h"
#include "core/corestate.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "core/spi.h"
#include "core/vram.h"
#include "gfx3d/gfx3d.h"
#include "gfx3d/renderer.h"
#include "iomap/iomap.h"
#include "rasterizer/soft_rasterizer.h"

constexpr u32 Rgba6665(u32 r, u32 g, u32 b, u32 a) {
    return r | g << 8 | b << 16 | a << 24;
}

inline u32 Expand8(u32 v) {
    return (v << 3) | (v >> 2);
}
// The decoded RGBA8888 texel of an opaque RGB555 colour (red in the low byte).
inline u32 Decoded(u16 c) {
    return Expand8(c & 31) | Expand8((c >> 5) & 31) << 8 | Expand8((c >> 10) & 31) << 16 | 0xFF000000u;
}
inline u32 To6665(u32 c) {
    return ((c >> 2) & 0x003F3F3F) | ((c >> 27) << 24);
}

class RasterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedCount = coreSettings.processorCount;
        Start(0);
    }
    void TearDown() override {
        Renderer3D_Switch(RENDERER3D_NONE);
        coreSettings.processorCount = savedCount;
    }
    void Start(u32 workers) {
        coreSettings.processorCount = workers;
        IoMap_Install();
        ResetMmu();
        scheduler.Reset();
        currentTime = 0;
        spi.power.renderEnable = spi.power.geometryEnable = 1;
        Gfx3D_Reset();
        SoftRasterizer_Install();
        testing::internal::CaptureStdout();
        const bool ok = Renderer3D_Switch(RENDERER3D_SOFT);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok);
        Cmd(0x60, 0xFFFF0000); // viewport 256 x 256 from the bottom edge
        SetDisp3dControl(0);
        liveRenderState.clearColor = 0; // transparent black, polygon id 0
    }
    static void SetDisp3dControl(u32 v) {
        WriteLE16(mmu.arm9Io, 0x60, (u16)v);
        Gfx3D_LatchDisp3dControl();
    }
    static void Cmd(u8 id, u32 p = 0) { Gfx3D_ExecuteCommand(id, p); }
    // A vertex at framebuffer pixel (px, py) and depth z (4.12, -4096 near .. 4096 far).
    static void Vtx(s32 px, s32 py, s32 z = 0) {
        const s32 x = px * 32 - 4096, y = (192 - py) * 32 - 4096;
        Cmd(0x23, (u32)(u16)x | (u32)(u16)y << 16);
        Cmd(0x23, (u32)(u16)z);
    }
    static u32 Attr(u32 alpha, u32 id, u32 mode = 0, u32 extra = 0) {
        return 0xC0 | mode << 4 | alpha << 16 | id << 24 | extra;
    }
    static void Polygon(u32 attr, u16 color, std::initializer_list<std::pair<s32, s32>> pts, s32 z = 0) {
        Cmd(0x29, attr);
        Cmd(0x40, pts.size() == 4 ? PRIMITIVE_QUADS : PRIMITIVE_TRIANGLES);
        Cmd(0x20, color);
        for (const auto& p : pts)
            Vtx(p.first, p.second, z);
        Cmd(0x41);
    }
    // Swap, flush and render; the finished picture.
    static const u32* Render(u32 swapParam = 0) {
        Cmd(0x50, swapParam);
        Gfx3D_FlushLists();
        Gfx3D_StartFrameRender(false);
        return Renderer3D_AcquirePicture32();
    }
    // Texels written through the LCDC mapping of bank A, then the bank made texture slot 0.
    static void LoadTexture(const u16 (&texels)[64]) {
        Vram_WriteBankControl(0, 0x80);
        for (int i = 0; i < 64; ++i)
            Mmu_Write16_Arm9(0x06800000u + 2 * i, (u16)(texels[i] | 0x8000));
        Vram_WriteBankControl(0, 0x83);
        TextureCacheMap_ScanVram();
    }
    static const u32* DrawTexturedQuad() {
        SetDisp3dControl(DISP3DCNT_TEXTURE);
        Cmd(0x29, Attr(31, 1));
        Cmd(0x2A, 7u << 26); // direct colour, 8 x 8, texel address 0, coordinates as given
        Cmd(0x40, PRIMITIVE_QUADS);
        Cmd(0x20, 0x7FFF);
        const s32 corners[4][2] = {{0, 0}, {32, 0}, {32, 32}, {0, 32}};
        for (const auto& c : corners) {
            Cmd(0x22, (u32)(c[0] / 4 * 16) | (u32)(c[1] / 4 * 16) << 16);
            Vtx(c[0], c[1]);
        }
        Cmd(0x41);
        return Render();
    }
    static SoftRasterizer& Soft() { return *static_cast<SoftRasterizer*>(currentRenderer3D); }
    u32 savedCount = 1;
};
