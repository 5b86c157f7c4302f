#pragma once
// The graphics core <-> 3D renderer interface. The main 2D engine shows the current renderer's
// finished frame as BG0 and display capture reads it; the graphics core completes a frame in
// flight, passes the output format and the scaled size on, and switches renderers between frames.
//
// The 3D engine's renderers derive from Renderer3DView; the 3D engine keeps renderer3DView on its
// current renderer and fills renderer3DChoice with its renderer list and switch.
#include "gpu/gpu_types.h"
#include "gpu/renderer_index.h"
#include "types.h"

class Renderer3DView {
  public:
    virtual ~Renderer3DView() = default;
    virtual u32 Reset() = 0;
    virtual u32 WaitForFrame() = 0;
    virtual u32 FlushFrame(bool want32, bool want16) = 0;
    virtual u32 ResizeTargets(u64 w, u64 h) = 0;
    virtual OutputPixelFormat SelectOutputFormat(OutputPixelFormat f) = 0;
    // The finished frame, width x height pixels row after row, or null when there is none:
    // red byte 0, green 1, blue 2, alpha 3 (0 where nothing was drawn), in outputFormat.
    virtual const u32* GetReadBuffer32() = 0;
    // The finished frame at the console's 256x192 in the same layout, for what the emulated machine
    // reads (display capture, savestates): null when the renderer draws only a scaled frame.
    virtual const u32* GetNativeReadBuffer32() { return IsNativeSize() ? GetReadBuffer32() : nullptr; }
    bool IsNativeSize() const { return width == GPU_SCREEN_WIDTH && height == GPU_SCREEN_HEIGHT; }
    // A frame buffer known to hold alpha 0 throughout (nothing ever drew into it), or null.
    virtual const u32* TransparentFrame() { return nullptr; }

    u64 width = 256, height = 192;
    OutputPixelFormat outputFormat = PIXEL_FORMAT_RGBA6665;
    bool renderStarted = false;
    u32 flushCount = 0; // list flushes; the graphics core reads and resets it for the 3D rate
};

// The renderer whose frames the 2D engine shows (null before the 3D engine starts).
extern Renderer3DView* renderer3DView;

// The renderer list as the graphics core switches it: whether list index i can make a renderer,
// the index of the current one, and the switch (false when it failed).
struct Renderer3DChoice {
    bool (*available)(int index) = nullptr;
    int (*current)() = nullptr;
    bool (*switchTo)(int index) = nullptr;
};
extern Renderer3DChoice renderer3DChoice;
