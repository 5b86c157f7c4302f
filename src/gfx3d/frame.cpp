// Frame flush at vertical blank, render start, and the engine's initialisation and reset.
#include <cstring>

#include "core/MMU.h"
#include "core/gxfifo.h"
#include "core/io_registers.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "core/spi.h"
#include "gfx3d/gfx3d.h"
#include "gfx3d/renderer.h"
#include "gfx3d/texture_cache.h"
#include "gpu/gpu.h"

Gfx3DState gfx3d;

namespace {
constexpr u32 VIEWPORT_POWER_ON = 0xBFFF0000;

// Null when there is no GPU core or it has no listener, so callers test the result.
GpuFrameListener* Listener() {
    return gpuCore ? gpuCore->eventHandler : nullptr;
}
} // namespace

GeometryLists3D& Gfx3D_CurrentLists() {
    return gfx3d.lists[gfx3d.currentListIndex & 1];
}
GeometryLists3D& Gfx3D_LatchedLists() {
    return gfx3d.lists[gfx3d.latchedListIndex & 1];
}
u32 Gfx3D_GetListVertexCount() {
    return (u32)Gfx3D_CurrentLists().vertexListCount;
}
u32 Gfx3D_GetListPolygonCount() {
    return (u32)Gfx3D_CurrentLists().polygonListCount;
}
bool Gfx3D_IsFlushPending() {
    return gfx3d.flushPending;
}

// Only notes the request. The lists change hands in Gfx3D_FlushLists, and until then
// Gfx3D_ExecuteFifoCommands runs nothing, so no later command can add to the finished lists.
void Gfx3D_CmdSwapBuffers(u32 p) {
    liveRenderState.swapBuffersParam = p;
    gfx3d.flushPending = true;
}

void Gfx3D_SwapLists() {
    // An asynchronous render reads the latched lists and state: it completes before they change.
    Renderer3D_CompleteFrame(false, false);
    currentRenderer3D->BeforeListsSwap();
    gfx3d.latchedListIndex = gfx3d.currentListIndex;
    latchedRenderState = liveRenderState;
    // Must come before the index flips: Gfx3D_CurrentLists still names the lists just latched.
    // With current 0 and latched 1, latched becomes 0 here and current becomes 1 on the next line.
    Gfx3D_ClipAndSortLists(currentRenderer3D->QueryClipMode(), latchedRenderState, Gfx3D_CurrentLists());
    gfx3d.currentListIndex ^= 1;
    GeometryLists3D& next = Gfx3D_CurrentLists();
    // Zero counts are enough to empty the lists; the old entries stay in memory until they are
    // overwritten.
    next.vertexListCount = next.polygonListCount = next.clippedPolygonCount = next.opaquePolygonCount = 0;
    gfx3d.flushCount += 1;
    currentRenderer3D->flushCount += 1;
    gfx3d.renderRequested = true;
}

void Gfx3D_FlushLists() {
    if (!gfx3d.flushPending) return;
    Gfx3D_SwapLists();
    // The batch loop returns without arming while a flush is pending, so the event must be set
    // going again here. One still armed is put off by a cycle, a stopped one starts on the next
    // cycle.
    if (scheduler.gxFifo.enabled) {
        gxFifoDueTime += 1;
    } else {
        scheduler.gxFifo.enabled = true;
        gxFifoDueTime = currentTime + 1;
    }
    gfx3d.flushPending = false;
    Gfx3D_NotifyProjectionChanged();
}

// Starts drawing the latched lists, after any render still under way has finished. With no new
// swap there is nothing to draw, unless the clear image is enabled, which asks for a render every
// frame.
void Gfx3D_StartFrameRender(bool skip) {
    Renderer3D_CompleteFrame(false, false);
    gfx3d.render3DPowered = spi.power.renderEnable ? 1 : 0;
    if (!gfx3d.renderRequested && !(latchedRenderState.disp3dControl & DISP3DCNT_CLEAR_IMAGE)) return;
    // Leaves before renderRequested is cleared, so the lists of a skipped frame are still drawn at
    // the next call that does not skip.
    if (skip) return;
    gfx3d.renderRequested = false;
    if (GpuFrameListener* l = Listener()) l->On3DRenderPrepare();

    // The lists were clipped at the swap for the renderer of that time. The pending change may
    // bring one with another clip mode, so they are clipped again; r is read only after the change
    // because the old pointer may no longer be current.
    const ClipMode before = currentRenderer3D->QueryClipMode();
    if (gpuCore) gpuCore->ApplyPending3DRendererChange();
    Renderer3D* r = currentRenderer3D;
    if (r->QueryClipMode() != before)
        Gfx3D_ClipAndSortLists(r->QueryClipMode(), latchedRenderState, Gfx3D_LatchedLists());

    r->ApplyRenderOptions(latchedRenderState);
    if (GpuFrameListener* l = Listener()) {
        l->On3DRenderOptionsApplied();
        l->On3DRenderStart();
    }
    r->renderStarted = true;
    // The user's switch of the main 2D engine ("MainGpu") hides the 3D layer: nothing is drawn.
    const bool mainShown = coreSettings.engine2DEnabled[0] && (!gpuCore || gpuCore->mainEngine.engineEnabled);
    if (!gfx3d.render3DPowered || !mainShown) {
        r->SkipFrame();
        return;
    }
    Renderer3D_UpdateTextureScalingBuffers();
    r->Render(latchedRenderState, Gfx3D_LatchedLists());
}

void Gfx3D_Init() {
    Gfx3D_ResetPackedCommandState();
    TextureCacheMap_Init();
    Renderer3D_CreateGlobals();
}

void Gfx3D_ResetGeometryState() {
    GeometryState& g = gfx3d.geo;
    // Clears everything first; what follows sets only the fields whose starting value is not zero.
    std::memset(static_cast<void*>(&g), 0, sizeof g);
    for (auto& m : g.matrix)
        Matrix_SetIdentity(m);
    Matrix_SetIdentity(g.projectionStack);
    Matrix_SetIdentity(g.textureStack);
    for (int i = 0; i < 32; ++i) {
        Matrix_SetIdentity(g.positionStack[i]);
        Matrix_SetIdentity(g.directionStack[i]);
    }
    g.firstStripPolygon = true;
    g.vertexColor[0] = g.vertexColor[1] = g.vertexColor[2] = 31;
    // White in all three forms: 31 in each 5-bit field makes 0x7FFF, and 31 widened to 6 bits is
    // 63.
    g.vertexColor15 = 0x7FFF;
    g.vertexColor6[0] = g.vertexColor6[1] = g.vertexColor6[2] = 63;
    g.vertexColorChanged = true;
    // The changed and stale flags start set, so that values derived from this state are not taken
    // as up to date after the memset.
    for (auto& s : g.halfVectorStale)
        s = true;
    g.texCoordChanged = true;
    g.viewportWord = VIEWPORT_POWER_ON;
    g.decodedViewport = Viewport3D{};
    g.viewportChanged = true;
    g.posTestVector[3] = FX_ONE;
}

// Returns the engine to its power-on state, creating the renderer globals first if there is no
// renderer. A running render is completed before the memset, since it reads the lists being
// cleared.
void Gfx3D_Reset() {
    if (!currentRenderer3D) Gfx3D_Init();
    Renderer3D_CompleteFrame(false, false);
    Gfx3D_ResetPackedCommandState();
    std::memset(static_cast<void*>(&gfx3d), 0, sizeof gfx3d);
    liveRenderState = Gfx3DRenderState{};
    latchedRenderState = Gfx3DRenderState{};
    liveRenderState.disp3dControl = latchedRenderState.disp3dControl = DISP3DCNT_POWER_ON;
    liveRenderState.clearDepth = latchedRenderState.clearDepth = Gfx3D_ClearDepth(0x7FFF);
    GxFifo_Clear();
    gfx3d.currentListIndex = 0;
    // The two indices must differ, or commands would build into the lists the renderer reads.
    gfx3d.latchedListIndex = 1;
    // Gives the register the same value that Gfx3D_ResetGeometryState puts into viewportWord.
    WriteLE32(mmu.arm9Io, REG_VIEWPORT, VIEWPORT_POWER_ON);
    // Must follow the memset, which would wipe out the identity matrices.
    Gfx3D_ResetGeometryState();
    currentRenderer3D->Reset();
}
