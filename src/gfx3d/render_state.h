#pragma once
// The 3D rendering registers in the form the renderers use. Register writes edit the live copy;
// the flush at vertical blank latches it, and clipping, sorting and renderers read the latched one.
#include "types.h"

constexpr u32 DISP3DCNT_TEXTURE = 1u << 0;
constexpr u32 DISP3DCNT_HIGHLIGHT = 1u << 1;
constexpr u32 DISP3DCNT_ALPHA_TEST = 1u << 2;
constexpr u32 DISP3DCNT_ALPHA_BLEND = 1u << 3;
constexpr u32 DISP3DCNT_ANTI_ALIAS = 1u << 4;
constexpr u32 DISP3DCNT_EDGE_MARK = 1u << 5;
constexpr u32 DISP3DCNT_FOG_ALPHA_ONLY = 1u << 6;
constexpr u32 DISP3DCNT_FOG = 1u << 7;
constexpr u32 DISP3DCNT_CLEAR_IMAGE = 1u << 14;
constexpr u32 DISP3DCNT_POWER_ON = 0x0D;

constexpr u32 SWAP_MANUAL_SORT = 1u << 0;
constexpr u32 SWAP_W_BUFFER = 1u << 1;

struct Gfx3DRenderState {
    u32 disp3dControl = DISP3DCNT_POWER_ON;
    u16 clearImageOffset = 0;
    u32 clearColor = 0;
    u32 clearDepth = 0xFFFFFF;
    u32 fogColor = 0;
    u16 fogOffset = 0;
    u8 fogShift = 0;
    u8 alphaTestRef = 0;
    u32 swapBuffersParam = 0;
    u8 fogTable[32] = {};
    u16 toonTable[32] = {};
    u16 edgeColors[8] = {};
};

extern Gfx3DRenderState liveRenderState;
extern Gfx3DRenderState latchedRenderState;

// entry k = k * 512 + 511: the 15-bit clear depth widened to 24 bits.
u32 Gfx3D_ClearDepth(u32 depth15);
// The bus stored DISP3DCNT: take it into the live state when it changed.
void Gfx3D_LatchDisp3dControl();
// POWCNT1 turned the geometry engine off.
void Gfx3D_ResetRenderRegisters();
