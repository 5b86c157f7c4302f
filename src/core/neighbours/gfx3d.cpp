/*
 * Stands in for the 3D engine with one blank renderer and a FIFO drain that discards commands.
 * Renderer3D_Switch selects from core3DList and changes the current renderer and index together,
 * only after creation succeeds. The renderer's pending and rendered flags decide what FlushFrame
 * does, while its read buffers hold zeroed pixels.
 */
#include "core/neighbours/gfx3d.h"

#include "core/gxfifo.h"
#include "core/scheduler.h"

Gfx3DRenderState gfx3dRenderState;
Gfx3DGeometryView gfx3dGeometry;
u8 gfx3dRenderPowerLatched = 1;

// The base renderer stands alone until the 3D engine brings its renderers.
static Renderer3D noRenderer;
Renderer3D* currentRenderer3D = &noRenderer;
Renderer3D* baseRenderer3D = &noRenderer;
int currentCore3DIndex = 0;

static Renderer3D* NoneCreate() {
    noRenderer.Reset();
    return &noRenderer;
}
static void NoneDestroy() {
    currentRenderer3D = baseRenderer3D;
}
static const Renderer3DEntry noneEntry = {"None", NoneCreate, NoneDestroy};
// A null create marks an entry that cannot be selected; the entry still keeps its place, so list
// indices stay stable.
static const Renderer3DEntry openGl32Entry = {"OpenGL 3.2", nullptr, NoneDestroy};
static const Renderer3DEntry softEntry = {"SoftRasterizer", nullptr, NoneDestroy};
static const Renderer3DEntry openGlOldEntry = {"OpenGL Old", nullptr, NoneDestroy};
const Renderer3DEntry* const core3DList[RENDERER3D_LIST_SIZE + 1] = {&noneEntry, &openGl32Entry, &softEntry,
                                                                     &openGlOldEntry, nullptr};

bool Renderer3D_Switch(int index) {
    // The range test must precede the lookup, since the list's last element is a null pointer. A
    // refused switch leaves the current renderer in place.
    if (index < 0 || index >= RENDERER3D_LIST_SIZE || !core3DList[index]->create) return false;
    Renderer3D* r = core3DList[index]->create();
    if (!r) return false;
    currentRenderer3D = r;
    currentCore3DIndex = index;
    return true;
}

Renderer3D::Renderer3D() : blankFrame32(GPU_SCREEN_PIXELS, 0), blankFrame16(GPU_SCREEN_PIXELS, 0) {}

u32 Renderer3D::Reset() {
    renderStarted = pendingFlush32 = pendingFlush16 = frameRendered = false;
    return 0;
}
u32 Renderer3D::SkipFrame() {
    frameRendered = false;
    return 0;
}
u32 Renderer3D::WaitForFrame() {
    if (renderStarted) pendingFlush32 = pendingFlush16 = true;
    return 0;
}
u32 Renderer3D::FlushFrame(bool want32, bool want16) {
    // After SkipFrame there is no new frame, so pending flags and flushCount stay as they are.
    if (!frameRendered) return 0;
    if (pendingFlush32 && want32) pendingFlush32 = false;
    // A 16-bit flush settles both requests, whereas a 32-bit one leaves the 16-bit request
    // pending.
    if (pendingFlush16 && want16) pendingFlush32 = pendingFlush16 = false;
    ++flushCount;
    return 0;
}
u32 Renderer3D::ResizeTargets(u64 newWidth, u64 newHeight) {
    // Sizes below the native screen are ignored, yet 0 is still returned, so the result does not
    // tell whether the size changed.
    if (newWidth < GPU_SCREEN_WIDTH || newHeight < GPU_SCREEN_HEIGHT) return 0;
    width = newWidth;
    height = newHeight;
    // Reassigning may move the storage, so pointers from the GetReadBuffer calls must be fetched
    // again after a resize.
    blankFrame32.assign(width * height, 0);
    blankFrame16.assign(width * height, 0);
    return 0;
}
OutputPixelFormat Renderer3D::SelectOutputFormat(OutputPixelFormat format) {
    outputFormat = format == PIXEL_FORMAT_RGBA8888 ? PIXEL_FORMAT_RGBA8888 : PIXEL_FORMAT_RGBA6665;
    return outputFormat;
}
const u32* Renderer3D::GetReadBuffer32() {
    return blankFrame32.data();
}
const u16* Renderer3D::GetReadBuffer16() {
    return blankFrame16.data();
}

// With no geometry engine the queued commands are taken and dropped at the hardware's pace,
// so a game waiting for the FIFO to drain is not stalled forever.
void Gfx3D_ExecuteFifoCommands() {
    u8 command = 0;
    u32 parameter = 0;
    for (int i = 0; i < 64; i++)
        if (!GxFifoReceive(&command, &parameter)) return;
    // Reached only after 64 commands were taken; any left over wait for another event.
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
    // The second term is nonzero only at 0x7FFF: 0xFFFE00 + 0x1FF = 0xFFFFFF. A depth of 0x4000
    // gives 0x800000.
    return d * 0x200 + ((d + 1) / 0x8000) * 0x1FF;
}
void Gfx3D_ResetRenderState() {
    gfx3dRenderState = Gfx3DRenderState{};
}
void Gfx3D_Reset() {
    gfx3dRenderState = Gfx3DRenderState{};
    gfx3dGeometry = Gfx3DGeometryView{};
}
