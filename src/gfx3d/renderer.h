#pragma once
// The renderer interface: the "None" renderer as the base class and skeleton of every concrete
// renderer, the selectable renderer list, and the switch between renderers.
#include <memory>

#include "filters/filter_surface.h"
#include "gfx3d/frame_output.h"
#include "gfx3d/geometry_lists.h"
#include "gfx3d/render_settings.h"
#include "gfx3d/render_state.h"
#include "gpu/gpu_types.h"
#include "gpu/render3d.h"
#include "types.h"

class RendererTexture;

// The rear-plane values of the depth plane and the six attribute planes.
struct FragmentAttributes {
    u32 depth = 0;
    u8 opaquePolyId = 0;
    u8 translucentPolyId = 0;
    u8 stencil = 0;
    u8 isFogged = 0;
    u8 isTranslucentPoly = 0;
    u8 polyFacing = 0;
};

constexpr u32 CLEAR_IMAGE_PIXELS = 256 * 192;

class Renderer3D : public Renderer3DView {
  public:
    Renderer3D();
    ~Renderer3D() override;
    Renderer3D(const Renderer3D&) = delete;
    Renderer3D& operator=(const Renderer3D&) = delete;
    // Renderer objects live in 64-byte aligned blocks.
    static void* operator new(size_t bytes);
    static void operator delete(void* block);

    virtual void PrepareClearImage(const u16* colorImage, const u16* depthImage, u16* colorPlane,
                                   u32* depthPlane, u8* fogPlane);
    virtual u32 StartFrame(const Gfx3DRenderState& state, const GeometryLists3D& lists);
    virtual u32 DrawPolygonLists() { return 0; }
    virtual u32 PostProcess() { return 0; }
    virtual u32 CloseFrame() { return 0; }
    virtual u32 ClearFromImage(const u16* color, const u32* depth, const u8* fog, u8 polyId);
    virtual u32 ClearToValues(u32 color, const FragmentAttributes& attr);
    virtual u32 ClearForFrame(const Gfx3DRenderState& state);
    virtual u32 ApplyRenderOptions(const Gfx3DRenderState& state);
    u32 Reset() override;
    virtual u32 SkipFrame();
    virtual u32 Render(const Gfx3DRenderState& state, const GeometryLists3D& lists);
    u32 WaitForFrame() override;
    u32 FlushFrame(bool want32, bool want16) override;
    // The VRAM texture or texture-palette slots changed.
    virtual void ScanTextureVram();
    u32 ResizeTargets(u64 w, u64 h) override;
    OutputPixelFormat SelectOutputFormat(OutputPixelFormat f) override;
    OutputPixelFormat QueryOutputFormat() const { return outputFormat; }
    virtual u32 ClearFramebuffer();
    virtual u32 LoadFramebuffer(u32* source, bool nativeRgba8888);
    // The latched lists are about to be reused for the next frame's geometry: a renderer that may
    // still draw from them later keeps what it needs.
    virtual void BeforeListsSwap() {}
    virtual ClipMode QueryClipMode() { return CLIP_MODE_VISIBILITY_ONLY; }

    // The finished frame, width x height pixels row after row, or null when there is none.
    //  32-bit: red byte 0, green 1, blue 2, alpha 3 (0 where nothing was drawn), in outputFormat;
    //  16-bit: RGBA5551, bit 15 set where something was drawn (display capture of the 3D layer).
    const u32* GetReadBuffer32() override { return static_cast<const u32*>(frameOutput->GetReadBuffer32()); }
    const u32* TransparentFrame() override {
        return frameOutput && frameOutput->NeverDrawn()
                   ? static_cast<const u32*>(frameOutput->GetReadBuffer32())
                   : nullptr;
    }
    virtual const u16* GetReadBuffer16() { return static_cast<const u16*>(frameOutput->GetReadBuffer16()); }

    u32 id = 0;
    const char* name = "None";
    u64 pixelCount = 256 * 192;
    u64 pixelCount16 = 0;
    u64 byteSize = 256 * 192 * 4;
    Gfx3DFrameOutputBase* frameOutput;
    u64 renderPage = PAGE_NONE;
    u32 clearColor = 0;
    FragmentAttributes clearAttributes; // depth is the rear-plane depth
    OutputPixelFormat internalFormat = PIXEL_FORMAT_RGBA6665;
    bool pendingFlush32 = false;
    bool pendingFlush16 = false;
    bool frameRendered = false;
    // A copy of another renderer's frame at another size: that renderer keeps the texture cache
    // up to date with VRAM, so the copy draws with the textures it found, whenever it draws.
    bool drawsWithOwnersTextures = false;
    bool edgeMarkEnabled = true, fogEnabled = true, textureEnabled = true, textureDeposterize = false,
         textureSmoothing = false;
    u64 textureScalingFactor = 1;
    bool prevTextureEnabled = true, prevTextureDeposterize = false;
    u64 prevTextureScalingFactor = 1;
    // The shared texture work images of renderers that upload whole textures: the deposterize
    // block (a 1024 x 1024 image and its work half) while deposterizing, the upscaling buffer
    // for the factor. A block that could not be had stays null and its enhancement is skipped.
    FilterSurface deposterizeSource, deposterizeTarget;
    u32* upscaleBuffer = nullptr;

    u64 clippedPolygonCount = 0, opaquePolygonCount = 0;
    const ClippedPolygon3D* clippedPolygons = nullptr;
    const Polygon3D* polygons = nullptr;
    RendererTexture* polygonTexture[CLIPPED_POLYGON_CAPACITY] = {};
    u16 clearImageColor[CLEAR_IMAGE_PIXELS] = {};
    u32 clearImageDepth[CLEAR_IMAGE_PIXELS] = {};
    u8 clearImageFog[CLEAR_IMAGE_PIXELS] = {};
};

// The vector level: keeps the pixel count rounded down to 16 for the 16-pixel clears.
class Renderer3DSimd : public Renderer3D {
  public:
    Renderer3DSimd() { pixelCount16 = pixelCount & ~u64(15); }
    u32 ResizeTargets(u64 w, u64 h) override;
};

// create gives the new renderer (null when it cannot be made); the "None" entry's gives null too,
// as its renderer, the base one, is always there.
struct Renderer3DEntry {
    const char* name;
    std::unique_ptr<Renderer3D> (*create)();
    void (*destroy)();
};

// 0 "None", 1 "OpenGL 3.2", 2 "SoftRasterizer", 3 "OpenGL Old", then a null entry.
extern const Renderer3DEntry* const core3DList[RENDERER3D_LIST_SIZE + 1];
extern Gfx3DFrameOutput* frameOutput3D;
extern Renderer3D* baseRenderer3D;
extern Renderer3D* currentRenderer3D;
// Follows this frame's change of the texture options on the current renderer: its shared work
// buffers made or released, and every cached texture decoded again when texturing came on or
// deposterizing or the upscaling factor changed.
void Renderer3D_UpdateTextureScalingBuffers();
extern const Renderer3DEntry* currentEntry3D;
extern int currentCore3DIndex;

Renderer3D* Renderer3D_CreateGlobals();
// Set from above: how list entry index makes and ends its renderer (the software and OpenGL ones).
void Renderer3D_SetEntryMaker(int index, std::unique_ptr<Renderer3D> (*create)(), void (*destroy)());
// Index 0..3 of core3DList; anything else fails without touching the current renderer.
bool Renderer3D_Switch(int index);
// How many renderers Renderer3D_Switch has made in this process (each one's buffers allocated).
u32 Renderer3D_MadeCount();
void Renderer3D_ReleaseCurrent();

// Completes a frame in flight: wait, flush with the outputs wanted, clear renderStarted.
void Renderer3D_CompleteFrame(bool want32, bool want16);
// The newest finished 3D picture in the renderer's 32-bit layout (RGBA6665 unless the output
// format is RGBA8888); completes a frame in flight first. None when there is no picture.
const u32* Renderer3D_AcquirePicture32();
