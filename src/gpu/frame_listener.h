#pragma once
// What the graphics core hands the front end at each frame: the frame's display information and
// the listener it calls.
#include "gpu/gpu_types.h"
#include "types.h"

// Per-frame display information handed to the listener at frame end.
struct DisplayInfo {
    OutputPixelFormat colorFormat = PIXEL_FORMAT_RGBA5551;
    u32 pixelBytes = 2;
    u32 customWidth = GPU_SCREEN_WIDTH;
    u32 customHeight = GPU_SCREEN_HEIGHT;
    u32 pageCount = 1;
    u8 pageIndex = 0;
    void* masterFramebuffer = nullptr; // both screens at customWidth x customHeight, upper first
    int upperEngine = 0;               // 0 main, 1 sub
    float backlightIntensity[2] = {1.0f, 1.0f};
};

// Receiver of the graphics core's frame events; the front end supplies the implementation.
// Every operation of the base does nothing.
class GpuFrameListener {
  public:
    virtual ~GpuFrameListener() = default;
    virtual void FrameBegin(u64 line, bool skip, u64 pageCount, u8* pageIndex) {
        (void)line, (void)skip, (void)pageCount, (void)pageIndex;
    }
    virtual void FrameEnd(bool skip, const DisplayInfo& info) { (void)skip, (void)info; }
    virtual void On3DRenderPrepare() {}
    virtual void On3DRenderFinished() {}
    virtual void FramebufferChangeBegin() {}
    virtual void FramebufferChangeEnd() {}
    virtual void On3DRenderOptionsApplied() {}
    virtual void On3DRenderStart() {}
    // A renderer change requested for the next frame could not be made (3D drawing is off now).
    virtual void On3DRendererChangeFailed(int index) { (void)index; }
};
