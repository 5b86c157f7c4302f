#pragma once
// A console with the memory map, scheduler and geometry engine at power-on; commands are run
// directly through the dispatcher, one FIFO entry at a time.
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/MMU.h"
#include "core/corestate.h"
#include "core/gxfifo.h"
#include "core/scheduler.h"
#include "core/spi.h"
#include "gfx3d/gfx3d.h"
#include "gfx3d/renderer.h"
#include "iomap/iomap.h"

class Gfx3DTest : public ::testing::Test {
  protected:
    void SetUp() override {
        IoMap_Install();
        ResetMmu();
        scheduler.Reset();
        currentTime = 0;
        spi.power.renderEnable = spi.power.geometryEnable = 1;
        Gfx3D_Reset();
    }
    static void Cmd(u8 id, std::initializer_list<u32> params) {
        for (u32 p : params)
            Gfx3D_ExecuteCommand(id, p);
    }
    static void Cmd(u8 id, u32 p = 0) { Gfx3D_ExecuteCommand(id, p); }
    static void Vtx(s32 x, s32 y, s32 z) { Cmd(0x23, {(u32)(u16)x | (u32)(u16)y << 16, (u32)(u16)z}); }
    static GeometryState& Geo() { return gfx3d.geo; }
    static GeometryLists3D& Lists() { return Gfx3D_CurrentLists(); }
};
