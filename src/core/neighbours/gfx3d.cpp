#include "core/neighbours/gfx3d.h"

#include "core/gxfifo.h"
#include "core/scheduler.h"

Gfx3DRenderState gfx3dRenderState;
Gfx3DGeometryView gfx3dGeometry;
u8 gfx3dRenderPowerLatched = 1;

static Renderer3D noRenderer;
Renderer3D* currentRenderer3D = &noRenderer;

// With no geometry engine the queued commands are taken and dropped at the hardware's pace,
// so a game waiting for the FIFO to drain is not stalled forever.
void Gfx3D_ExecuteFifoCommands() {
    u8 command = 0;
    u32 parameter = 0;
    for (int i = 0; i < 64; i++)
        if (!GxFifoReceive(&command, &parameter)) return;
    if (gxFifo.size > 0) ScheduleGxFifoEvent(64);
}
void Gfx3D_FlushLists() {
    gfx3dGeometry.swapRequested = false;
}
void Gfx3D_StartFrameRender(bool) {}
void Gfx3D_LatchDisp3dControl() {}
u32 Gfx3D_ExpandDepth15(u16 depth15) {
    // 15-bit depth to 24-bit: the hardware's formula, exact at 0 and 0x7FFF.
    const u32 d = depth15 & 0x7FFF;
    return d * 0x200 + ((d + 1) / 0x8000) * 0x1FF;
}
void Gfx3D_ResetRenderState() {
    gfx3dRenderState = Gfx3DRenderState{};
}
void Gfx3D_Reset() {
    gfx3dRenderState = Gfx3DRenderState{};
    gfx3dGeometry = Gfx3DGeometryView{};
}
