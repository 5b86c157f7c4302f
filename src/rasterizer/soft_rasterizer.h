#pragma once
// The software 3D renderer: draws the clipped lists into an RGBA6665 page and per-pixel
// attribute planes on worker threads (bands of lines), then edge marking and fog.
#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "gfx3d/renderer.h"
#include "gfx3d/texture_cache.h"
#include "rasterizer/span_pixels.h"
#include "types.h"

class WorkerTask;
class SoftRasterizer;

constexpr u32 SOFTRAST_MAX_THREADS = 32;
constexpr u32 SOFTRAST_BANDS_PER_WORKER = 8;
constexpr u32 SOFTRAST_MAX_BANDS = SOFTRAST_MAX_THREADS * SOFTRAST_BANDS_PER_WORKER;

struct PixelAttributePlanes {
    u64 pixelCount = 0;
    u32* depth = nullptr;
    u8* opaquePolyId = nullptr;
    u8* translucentPolyId = nullptr;
    u8* stencil = nullptr;
    u8* isFogged = nullptr;
    u8* isTranslucentPoly = nullptr;
    u8* polyFacing = nullptr;
    // 1 where the opaque pixel lies on its polygon's edges (edge marking draws another polygon's
    // edge over it whatever their depths).
    u8* isEdge = nullptr;

    // False when a plane could not be allocated (the others are released again).
    bool Allocate(u64 count);
    void Release();
    void SetFragment(u64 i, const FragmentAttributes& a) {
        depth[i] = a.depth;
        opaquePolyId[i] = a.opaquePolyId;
        translucentPolyId[i] = a.translucentPolyId;
        stencil[i] = a.stencil;
        isFogged[i] = a.isFogged;
        isTranslucentPoly[i] = a.isTranslucentPoly;
        polyFacing[i] = a.polyFacing;
        isEdge[i] = 0;
    }
};

// One clipped vertex prepared for rasterization: pixel position rounded up, and the attributes
// divided by w for perspective-correct interpolation, in 32.32 fixed point and as floats.
struct PreparedVertex {
    s64 xPx, yPx;
    s64 z;
    s64 invW, uOverW, vOverW, rOverW, gOverW, bOverW;
    s64 yPrestep16;
    float zFloat, invWFloat, uOverWFloat, vOverWFloat, rOverWFloat, gOverWFloat, bOverWFloat;
    float yPrestep;
};
static_assert(sizeof(PreparedVertex) == 112);

// Every vertex of the clipped polygons on whole native pixels (cut in place), in rasterizer form:
// polygon i's vertices at out[10 * i] on.
void PrepareClippedVertices(ClippedPolygon3D* polygons, u64 count, PreparedVertex* out, u64 width,
                            u64 height);

// A run of pixels the rasterizer covers in one row of one polygon, with the fixed-form
// attributes (1/w, z, u/w, v/w, r/w, g/w, b/w) at its first pixel and their step per pixel.
struct TracedSpan {
    u32 polygon; // in the clipped list
    s32 y, x, count;
    s64 attr[7], step[7];
    // With edge marking (columns, x - 1 to x + count at most): the pixels outside
    // edgeInFirst..edgeInLast are edge pixels, and those of them in overFirst..overLast are drawn
    // over another polygon's flagged edge pixels whatever the depths.
    s32 edgeInFirst, edgeInLast, overFirst, overLast;
};

class SoftRasterizerTexture final : public RendererTexture {
  public:
    SoftRasterizerTexture(u32 textureParam, u32 paletteBase);
    ~SoftRasterizerTexture() override;
    void SetScalingFactor(u64 factor);
    void SetDeposterize(bool flag);
    void Unpack();
    void ChooseSamplingBuffer();
    bool IsSamplable() const { return samplingBuffer != nullptr; }

    u32* unpackedBuffer = nullptr;
    u32* upscaledBuffer = nullptr;
    // While deposterized: 2 x cacheSize bytes, the filtered texels and the filter's work image.
    u32* deposterizeBuffer = nullptr;
    u32* samplingBuffer = nullptr;
    u32 samplingWidth, samplingHeight;
    u32 samplingWidthMask, samplingHeightMask;
    u32 samplingWidthShift;
};

struct PostProcessRange {
    SoftRasterizer* renderer;
    u64 firstLine, endLine;
    u8 doEdgeMark = 1, doFog = 1;
    u32 fogColor = 0x80FFFFFF;
    u8 fogAlphaOnly = 0;
};

// One per worker, on its own cache lines: each writes its vertex pointers per polygon.
struct alignas(64) RasterizerUnit {
    u32 firstLine = 0, endLine = 0;
    SoftRasterizer* renderer = nullptr;
    SoftRasterizerTexture* texture = nullptr;
    const Vertex3D* vertices[CLIPPED_VERTEX_CAPACITY] = {};
    const PreparedVertex* prepared[CLIPPED_VERTEX_CAPACITY] = {};
    u8 wrapBits = 0;
    bool textureOn = false; // the current texture is enabled and has texels
    // While tracing: the spans are kept here and no pixel is drawn (renderer unset).
    std::vector<TracedSpan>* traced = nullptr;
    u32 tracedPolygon = 0;

    template <bool LINE_HACK> void DrawPolygons();
};

// The two-page frame output of the software renderer, all four views in one block.
class SoftRasterizerFrameOutput final : public Gfx3DFrameOutputBase {
  public:
    SoftRasterizerFrameOutput(u64 w, u64 h);
    ~SoftRasterizerFrameOutput() override;
    u64 AcquireRead32() override;
    u32 SetSize(u64 w, u64 h) override;
    u32 ClearFramebuffer() override;
    u32 LoadFramebuffer(u32* source, bool nativeRgba8888) override;
    bool IsUsable() const { return pageBlock != nullptr; }

  private:
    bool AllocatePages();
    void* pageBlock = nullptr;
};

class SoftRasterizer final : public Renderer3DSimd {
  public:
    SoftRasterizer();
    ~SoftRasterizer() override;
    // The native-size copy of a scaled renderer: no workers of its own, the owner's textures.
    explicit SoftRasterizer(SoftRasterizer& textureOwner);
    // False when a buffer of the renderer could not be allocated.
    bool IsUsable() const;

    u32 StartFrame(const Gfx3DRenderState& state, const GeometryLists3D& lists) override;
    u32 DrawPolygonLists() override;
    u32 CloseFrame() override;
    u32 ClearFromImage(const u16* color, const u32* depth, const u8* fog, u8 polyId) override;
    u32 ClearToValues(u32 color, const FragmentAttributes& attr) override;
    u32 ApplyRenderOptions(const Gfx3DRenderState& state) override;
    u32 Reset() override;
    u32 WaitForFrame() override;
    u32 ResizeTargets(u64 w, u64 h) override;
    u32 Render(const Gfx3DRenderState& state, const GeometryLists3D& lists) override;
    u32 FlushFrame(bool want32, bool want16) override;
    u32 SkipFrame() override;
    u32 ClearFramebuffer() override;
    u32 LoadFramebuffer(u32* source, bool nativeRgba8888) override;
    OutputPixelFormat SelectOutputFormat(OutputPixelFormat f) override;
    const u32* GetNativeReadBuffer32() override;
    ClipMode QueryClipMode() override {
        return highResolutionInterpolateColor ? CLIP_MODE_FULL_HIGH_RES_COLOR : CLIP_MODE_FULL;
    }

    void ClearPixelRange(u64 first, u64 end);
    void PrepareVertices();
    void BindTextures();
    void BuildFogDensityTable(const u8* fogTable);
    void PostProcessLines(const PostProcessRange& r);
    // A worker's frame: the bands it takes in turn, the barrier, then post-processing bands.
    template <bool LINE_HACK> void DrawTakenBands(RasterizerUnit& u);
    void ArriveAfterDrawing(); // one worker's drawing done (the barrier's count)
    void PostProcessBands();   // waits for every worker's drawing, then takes lines to finish
    // A worker's share of the frame: its bands, then the native twin's, then post-processing.
    template <bool LINE_HACK> void RunWorkerFrame(RasterizerUnit& u, u64 arrivals);
    // The twin of a scaled frame drawn by the owner's workers: waits for them and hands over
    // the twin's page (nothing when it was drawn on the calling thread).
    void FinishDrivenFrame();
    u32* ColorPage() { return static_cast<u32*>(frameOutput->GetRenderBuffer32()); }
    u64 ThreadCount() const { return threadCount; }
    SoftRasterizer* NativeTwin() const { return nativeTwin.get(); }

    std::array<std::unique_ptr<WorkerTask>, SOFTRAST_MAX_THREADS> workers; // the first threadCount
    PostProcessRange postProcessRanges[SOFTRAST_MAX_THREADS] = {};
    RasterizerUnit units[SOFTRAST_MAX_THREADS];
    u64 threadCount = 0;
    u64 activeBands = 0; // the workers this frame draws with (fewer for small scenes)
    // The frame's bands, a few per worker: band b draws lines bandFirst[b] to bandFirst[b + 1].
    // The workers take the next undrawn band until none is left, so that a worker the system
    // holds up does not hold up the frame; post-processing takes even bands the same way.
    u32 bandFirst[SOFTRAST_MAX_BANDS + 1] = {};
    u32 bandCount = 0;
    std::atomic<u32> nextBand{0}, nextPostBand{0};
    // Estimated work of one band (about a pixel of a polygon row or of clearing a unit): a frame
    // of less than two bands is drawn on the calling thread. 0: every worker draws (tests).
    u64 workPerBand = 131072;
    u64 linesPerThread = 0;
    ClippedPolygon3D* clippedCopy = nullptr;
    PreparedVertex* preparedVertices = nullptr;
    u8 fogDensityTable[32768] = {};
    u32 edgeMarkColors[8] = {};
    bool asyncDrawPending = false;
    bool clearPending = false; // the drawing workers clear their bands before drawing
    // This frame marks edges (DISP3DCNT bit 5, whatever the user's edge marking setting): only
    // then is the edge plane cleared and written, so a frame that turns it on finds it cleared.
    bool edgePlaneUsed = false;
    bool highResolutionInterpolateColor = true;
    bool enableLineHack = true;
    bool enableTXTHack = false;
    // Fixed-form spans eight pixels at a time where the processor and the span allow (the same
    // pictures; off in tests to compare).
    bool vectorSpans = VectorSpansAvailable();
    u32 toonColors[32] = {};
    PixelAttributePlanes planes;
    const Gfx3DRenderState* renderState = nullptr;
    u32 clearColorPrepared = 0;
    FragmentAttributes clearAttrPrepared;

  private:
    void Construct();
    void DrawNativeTwin();
    // Above 256x192 the frame is also drawn at 256x192 (on the emulation thread while the
    // workers draw the scaled one), so that what the machine reads back of the 3D picture, display
    // capture and savestates, is the console's whatever the multiplier.
    std::unique_ptr<SoftRasterizer> nativeTwin;
    SoftRasterizer* textureOwner = nullptr; // set in a twin: its textures are bound by the owner
    const GeometryLists3D* frameLists = nullptr;
    void SetRanges();
    void BalanceBands();
    std::unique_ptr<u64[]> lineWork; // height + 1 entries, the estimated drawing work per line
    u64 lineWorkCount = 0;
    void WaitAll();
    void RunPostProcessOnAllBands();
    void SetPostProcessOptions();
    bool postProcessInDraw = false; // the drawing tasks post-process their lines too
    std::atomic<u32> drawsDone{0};
    // In a twin: the owner's workers of this frame (0: the twin draws on the calling thread),
    // and whether they are drawing it.
    u64 drivenWorkers = 0;
    bool drivenPending = false;
    SoftRasterizer* DrivenTwin() const {
        return nativeTwin && nativeTwin->drivenPending ? nativeTwin.get() : nullptr;
    }
    std::unique_ptr<SoftRasterizerFrameOutput> ownOutput;
};

// (a + 1)(b + 1) - 1 >> 6 and the decal blend, shared by every instance.
extern u8 modulateTable[64][64];
extern u8 decalTable[32][64][64];
void SoftRasterizer_BuildShadingTables();

// The console's coverage of each clipped polygon, for a renderer that fills the pixels itself:
// the spans of a polygon together, polygons in list order, rows downwards.
class SpanTracer {
  public:
    // Traces the lists' clipped polygons with the state's edge rules at w x h, their positions
    // divided by the scale first (lists made for a multiple of the size).
    void Trace(const Gfx3DRenderState& state, const GeometryLists3D& lists, u64 w, u64 h, bool lineHack,
               u32 scaleX = 1, u32 scaleY = 1);
    std::vector<TracedSpan> spans;
    std::vector<u32> firstSpan; // per clipped polygon, and one past the last

  private:
    std::unique_ptr<ClippedPolygon3D[]> copy;
    std::unique_ptr<PreparedVertex[]> prepared;
    u64 capacity = 0;
};

std::unique_ptr<Renderer3D> SoftRasterizer_Create();
// Makes the software rasterizer the maker of its entry in the renderer list.
void SoftRasterizer_Install();
void SoftRasterizer_Destroy();
