#pragma once
// The graphics core <-> 3D renderer interface. The main 2D engine shows the current renderer's
// finished frame as BG0 and display capture reads it; the graphics core completes a frame in
// flight, passes the output format and the scaled size on, and switches renderers between frames.
//
// The 3D engine owns everything behind this interface: it derives its renderers (and any frame
// output with pages of its own) from these classes and defines the renderer list. The base class
// is the "None" renderer: its frame is one all-zero, fully transparent buffer.
#include "gpu/gpu_types.h"

#include <vector>

class Renderer3D {
  public:
    Renderer3D();
    virtual ~Renderer3D() = default;
    Renderer3D(const Renderer3D&) = delete;
    Renderer3D& operator=(const Renderer3D&) = delete;

    // Power-on state of the renderer and its frame output. Returns 0.
    virtual u32 Reset();
    // The frame of this render start is not drawn; the output is cleared when the previous one was.
    virtual u32 SkipFrame();
    // Completes asynchronous drawing of the frame in flight (base: marks both outputs pending).
    virtual u32 WaitForFrame();
    // Hands the waited frame's 32-bit and/or 16-bit output to the readers.
    virtual u32 FlushFrame(bool want32, bool want16);
    // The VRAM texture or texture-palette slots changed.
    virtual void ScanTextureVram() {}
    // Resizes the framebuffer to the graphics core's scaled size; sizes below 256x192 are refused
    // without an error. Returns 0 or a renderer-defined error code.
    virtual u32 ResizeTargets(u64 newWidth, u64 newHeight);
    // Chooses the delivered format for a 2D output format; answers the format kept (RGBA5551
    // output is delivered as RGBA6665, the 3D picture always having 32-bit pixels).
    virtual OutputPixelFormat SelectOutputFormat(OutputPixelFormat format);

    // The finished frame, width x height pixels row after row, or null when there is none.
    //  32-bit: red byte 0, green 1, blue 2, alpha 3 (0 where nothing was drawn), in outputFormat;
    //  16-bit: RGBA5551, bit 15 set where something was drawn (display capture of the 3D layer).
    virtual const u32* GetReadBuffer32();
    virtual const u16* GetReadBuffer16();

    bool IsNativeSize() const { return width == GPU_SCREEN_WIDTH && height == GPU_SCREEN_HEIGHT; }

    u32 id = 0;
    const char* name = "None";
    u64 width = GPU_SCREEN_WIDTH;
    u64 height = GPU_SCREEN_HEIGHT;
    OutputPixelFormat outputFormat = PIXEL_FORMAT_RGBA6665;
    bool renderStarted = false; // set at render start; cleared once waited for and flushed
    bool pendingFlush32 = false;
    bool pendingFlush16 = false;
    bool frameRendered = false;
    u32 flushCount = 0; // frames handed over; the graphics core reads and resets it for the 3D rate

  protected:
    std::vector<u32> blankFrame32; // the base renderer's cleared frame
    std::vector<u16> blankFrame16;
};

// One selectable renderer.
struct Renderer3DEntry {
    const char* name;
    Renderer3D* (*create)(); // null result on failure
    void (*destroy)();       // releases the current renderer; the base renderer becomes current
};

constexpr int RENDERER3D_NONE = 0;
constexpr int RENDERER3D_OPENGL_32 = 1;
constexpr int RENDERER3D_SOFT = 2;
constexpr int RENDERER3D_OPENGL_OLD = 3;
constexpr int RENDERER3D_LIST_SIZE = 4;

// 0 "None", 1 "OpenGL 3.2", 2 "SoftRasterizer", 3 "OpenGL Old", then a null entry.
extern const Renderer3DEntry* const core3DList[RENDERER3D_LIST_SIZE + 1];
// The renderer whose frames BG0 shows; never null after start-up.
extern Renderer3D* currentRenderer3D;
extern Renderer3D* baseRenderer3D;
extern int currentCore3DIndex;

// Makes list entry index current (waits for the frame in flight, carries renderStarted over, passes
// the graphics core's format and 3D size on). False when the entry cannot be created or resized;
// the base renderer is then current.
bool Renderer3D_Switch(int index);
