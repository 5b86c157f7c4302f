/*
 * Keeps the live copy of the 3D registers in step with the bus and resets it, widening 15-bit
 * clear depths to 24 bits on the way.
 */
#include "gfx3d/render_state.h"

#include "core/MMU.h"
#include "core/io_registers.h"

Gfx3DRenderState liveRenderState;
Gfx3DRenderState latchedRenderState;

u32 Gfx3D_ClearDepth(u32 depth15) {
    return (depth15 & 0x7FFF) * 512 + 511;
}

void Gfx3D_LatchDisp3dControl() {
    const u32 v = ReadLE16(mmu.arm9Io, REG_DISP3DCNT);
    if (v == liveRenderState.disp3dControl) return;
    liveRenderState.disp3dControl = v;
    const u32 shift = (v >> 8) & 0xF;
    // Shifts 11 to 15 are all stored as 11; 0 to 10 pass unchanged.
    liveRenderState.fogShift = (u8)(shift > 10 ? 11 : shift);
}

void Gfx3D_ResetRenderRegisters() {
    Gfx3DRenderState& s = liveRenderState;
    s.disp3dControl = DISP3DCNT_POWER_ON;
    s.clearColor = 0;
    s.clearDepth = Gfx3D_ClearDepth(0x7FFF);
    s.fogColor = 0;
    s.fogOffset = 0;
    s.fogShift = 0;
    s.alphaTestRef = 0;
    s.swapBuffersParam = 0;
}
