#pragma once
// The 3D geometry engine and its renderer as the console core sees them. Until the geometry
// engine is built this is a console without a 3D unit: commands are drained and dropped, no
// list is built and nothing is rendered, so the 3D layer stays empty.
#include "types.h"

// The live render state written by the ARM9 IO registers.
struct Gfx3DRenderState {
    u32 disp3dControl = 0;
    u32 fogShift = 0;
    u32 clearColor = 0;
    u32 clearDepth = 0; // in the renderer's depth scale
    u16 clearImageOffset = 0;
    u32 fogColor = 0;
    u32 fogOffset = 0;
    u8 alphaTestRef = 0;
    u16 edgeColors[8] = {};
    u8 fogDensity[32] = {};
    u16 toonTable[32] = {};
};
extern Gfx3DRenderState gfx3dRenderState;

// The geometry state that the ARM9 IO reads expose.
struct Gfx3DGeometryView {
    s32 clipMatrix[16] = {};
    s32 positionMatrix[16] = {};
    s32 directionalMatrix[16] = {};
    u32 projectionStackPointer = 0;
    u32 positionStackPointer = 0;
    s32 positionTestResult[4] = {};
    u32 polygonCount = 0;
    u32 vertexCount = 0;
    bool swapRequested = false;
};
extern Gfx3DGeometryView gfx3dGeometry;

// Follows the POWCNT1 render-enable bit from one frame start to the next; reset sets it to 1.
extern u8 gfx3dRenderPowerLatched;

// Takes up to 64 queued commands from the geometry FIFO and runs them.
void Gfx3D_ExecuteFifoCommands();
// Start of vertical blank: latch the render state, swap the lists if a swap was requested.
void Gfx3D_FlushLists();
// Renders the latched lists for the next displayed frame unless skip is set.
void Gfx3D_StartFrameRender(bool skip);
// Re-reads DISP3DCNT from the ARM9 IO array after a write.
void Gfx3D_LatchDisp3dControl();
// Expands a 15-bit clear depth into the renderer's depth scale.
u32 Gfx3D_ExpandDepth15(u16 depth15);
// POWCNT1 switched the geometry engine off: part of the render state returns to power-on.
void Gfx3D_ResetRenderState();
// Power-on state of the geometry engine (system reset): command pipe positions and lists.
void Gfx3D_Reset();

#include "gpu/render3d.h"
