// The software renderer object: construction, worker split and the per-frame sequence.
#include "rasterizer/soft_rasterizer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>

#include "core/settings.h"
#include "utils/aligned_alloc.h"
#include "utils/threads.h"

u8 modulateTable[64][64];
u8 decalTable[32][64][64];

namespace {
bool tablesPending = true;

void* TaskPostProcess(void* p) {
    const PostProcessRange* r = static_cast<PostProcessRange*>(p);
    r->renderer->PostProcessLines(*r);
    return nullptr;
}
template <bool LINE_HACK> void* TaskDraw(void* p) {
    RasterizerUnit* u = static_cast<RasterizerUnit*>(p);
    u->renderer->RunWorkerFrame<LINE_HACK>(*u, 1);
    return nullptr;
}

u64 ThreadCountFromSettings() {
    const s64 n = (s32)coreSettings.processorCount;
    const u64 u = (u64)n;
    if (u > SOFTRAST_MAX_THREADS) return SOFTRAST_MAX_THREADS;
    if (u < 2) return 0;
    return u;
}

VL_FORCEINLINE u32 Expand5To6Shift(u32 v) {
    return (v << 1) | (v >> 4);
}
} // namespace

void SoftRasterizer_BuildShadingTables() {
    if (!tablesPending) return;
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b)
            modulateTable[a][b] = (u8)(((a + 1) * (b + 1) - 1) >> 6);
    for (int alpha = 0; alpha < 32; ++alpha)
        for (int a = 0; a < 64; ++a)
            for (int b = 0; b < 64; ++b)
                decalTable[alpha][a][b] = (u8)((a * alpha + b * (31 - alpha)) >> 5);
    tablesPending = false;
}

SoftRasterizer::SoftRasterizer() {
    Construct();
}

SoftRasterizer::SoftRasterizer(SoftRasterizer& owner) : textureOwner(&owner) {
    Construct();
}

void SoftRasterizer::Construct() {
    id = 1;
    name = "SoftRasterizer";
    clippedCopy =
        static_cast<ClippedPolygon3D*>(AllocAligned64(sizeof(ClippedPolygon3D) * CLIPPED_POLYGON_CAPACITY));
    preparedVertices = static_cast<PreparedVertex*>(
        AllocAligned64(sizeof(PreparedVertex) * CLIPPED_POLYGON_CAPACITY * CLIPPED_VERTEX_CAPACITY));
    clippedPolygons = clippedCopy;
    planes.Allocate(pixelCount);
    highResolutionInterpolateColor = render3DSettings.highResolutionInterpolateColor;
    enableLineHack = render3DSettings.lineHack;
    enableTXTHack = render3DSettings.txtHack;
    threadCount = textureOwner ? 0 : ThreadCountFromSettings();
    for (u32 i = 0; i < SOFTRAST_MAX_THREADS; ++i) {
        units[i].renderer = this;
        postProcessRanges[i].renderer = this;
    }
    if (threadCount) {
        // A thread the host refuses ends the pool there: the renderer runs with the ones it got
        // (on the emulation thread when fewer than two).
        u64 started = 0;
        for (; started < threadCount; ++started) {
            workers[started] = WorkerTask::Create();
            try {
                workers[started]->Start();
            } catch (const std::system_error&) {
                workers[started].reset();
                break;
            }
        }
        if (started < 2) {
            for (u64 i = 0; i < started; ++i)
                workers[i].reset();
            started = 0;
        }
        threadCount = started;
    }
    SetRanges();
    SoftRasterizer_BuildShadingTables();
    ownOutput.reset(new (std::nothrow) SoftRasterizerFrameOutput(width, height));
    if (ownOutput) {
        frameOutput = ownOutput.get();
        ownOutput->renderer = this;
        ownOutput->format = PIXEL_FORMAT_RGBA6665;
        ownOutput->Reset();
    }
    if (preparedVertices)
        std::memset(preparedVertices, 0,
                    sizeof(PreparedVertex) * CLIPPED_POLYGON_CAPACITY * CLIPPED_VERTEX_CAPACITY);
    if (textureOwner) return;
    TextureCacheMap_Reset();
    if (threadCount == 0)
        std::printf("SoftRasterizer: Running directly on the emulation thread. (Multithreading disabled.)\n");
    else
        std::printf("SoftRasterizer: Running using %d additional %s. (Multithreading enabled.)\n",
                    (int)threadCount, threadCount == 1 ? "thread" : "threads");
}

SoftRasterizer::~SoftRasterizer() {
    // The workers are joined before the buffers they write go away.
    for (u64 i = 0; i < threadCount; ++i)
        workers[i]->Finish();
    nativeTwin.reset();
    for (u64 i = 0; i < threadCount; ++i)
        workers[i].reset();
    lineWork.reset();
    planes.Release();
    if (ownOutput) {
        // The base class's frame output is the shared one again before this output goes away.
        frameOutput = frameOutput3D;
        ownOutput.reset();
    }
    if (!textureOwner) TextureCacheMap_Reset();
    FreeAligned(preparedVertices);
    FreeAligned(clippedCopy);
}

bool SoftRasterizer::IsUsable() const {
    return clippedCopy && preparedVertices && planes.depth && ownOutput && ownOutput->IsUsable();
}

void SoftRasterizer::SetRanges() {
    const u64 n = threadCount ? threadCount : 1;
    if ((threadCount >= 2 || textureOwner) && lineWorkCount < height + 1) {
        lineWork.reset();
        lineWork.reset(new (std::nothrow) u64[height + 1]);
        lineWorkCount = lineWork ? height + 1 : 0;
    }
    activeBands = threadCount;
    linesPerThread = height / n;
    bandCount = (u32)n;
    for (u64 i = 0; i <= n; ++i)
        bandFirst[i] = (u32)(i == n ? height : i * linesPerThread);
    for (u64 i = 0; i < n; ++i) {
        const u32 first = (u32)(i * linesPerThread);
        const u32 end = (u32)(i + 1 == n ? height : (i + 1) * linesPerThread);
        units[i].firstLine = first;
        units[i].endLine = end;
        postProcessRanges[i].firstLine = first;
        postProcessRanges[i].endLine = end;
    }
}

// Chooses how many workers draw this frame (none when the whole frame is less than two bands'
// work) and splits it into a few bands per worker of about the same estimated work: each
// polygon's rows weighted by its width plus a fixed per-row cost, and every line's clearing and
// post-processing. Any split gives the same picture, since every line is drawn by one worker in
// polygon order.
void SoftRasterizer::BalanceBands() {
    const u64 workersNow = textureOwner ? drivenWorkers : threadCount;
    if (workersNow < 2 || !lineWork || lineWorkCount < height + 1 || !preparedVertices) {
        SetRanges();
        return;
    }
    std::memset(lineWork.get(), 0, sizeof(u64) * (height + 1));
    const s64 h = (s64)height;
    for (u64 i = 0; i < clippedPolygonCount; ++i) {
        const s32 count = clippedCopy[i].vertexCount;
        if (count < 3 || count > 10) continue;
        const PreparedVertex* pv = &preparedVertices[10 * i];
        s64 top = pv[0].yPx, bottom = pv[0].yPx, left = pv[0].xPx, right = pv[0].xPx;
        for (s32 k = 1; k < count; ++k) {
            top = std::min(top, pv[k].yPx);
            bottom = std::max(bottom, pv[k].yPx);
            left = std::min(left, pv[k].xPx);
            right = std::max(right, pv[k].xPx);
        }
        top = std::max<s64>(top, 0);
        bottom = std::min<s64>(bottom + 1, h);
        if (top >= bottom) continue;
        const u64 perRow = (u64)std::min<s64>(right - left, 4 * (s64)width) / 2 + 16;
        lineWork[top] += perRow;
        lineWork[bottom] -= perRow;
    }
    const u64 lineBase = width * (edgeMarkEnabled || fogEnabled ? 4 : 1);
    u64 total = 0, running = 0;
    for (s64 y = 0; y < h; ++y) {
        running += lineWork[y];
        lineWork[y] = running + lineBase;
        total += lineWork[y];
    }
    // Below a band's work a worker's hand-over costs more than it saves. Edge marking and fog add
    // three units a pixel to clearing's one.
    const u64 n = workPerBand ? std::min<u64>(workersNow, total / workPerBand) : workersNow;
    activeBands = n < 2 ? 1 : n;
    if (n < 2) return;
    // Every polygon a band meets is set up again there: bands of at least 16 lines. A polygon's
    // pixels grow with the square of the scale and its set-up does not, so above 1x bands are
    // fewer native lines tall and many per worker, which evens out the workers' shares.
    const u64 tall = 16;
    const u64 bands = std::max<u64>(n, std::min<u64>(n * SOFTRAST_BANDS_PER_WORKER, height / tall));
    u64 done = 0, band = 0;
    bandFirst[0] = 0;
    for (s64 y = 0; y < h && band + 1 < bands; ++y) {
        done += lineWork[y];
        // The band ends after this line once it holds its share of the work.
        while (band + 1 < bands && done * bands >= total * (band + 1))
            bandFirst[++band] = (u32)(y + 1);
    }
    while (band + 1 < bands)
        bandFirst[++band] = (u32)height;
    bandFirst[bands] = (u32)height;
    bandCount = (u32)bands;
}

template <bool LINE_HACK> void SoftRasterizer::DrawTakenBands(RasterizerUnit& u) {
    for (u32 b = nextBand.fetch_add(1, std::memory_order_relaxed); b < bandCount;
         b = nextBand.fetch_add(1, std::memory_order_relaxed)) {
        u.firstLine = bandFirst[b];
        u.endLine = bandFirst[b + 1];
        u.DrawPolygons<LINE_HACK>();
    }
}

// Drawing the twin's bands while waiting for the others' drawing keeps every worker busy until the
// post-processing of both can start.
template <bool LINE_HACK> void SoftRasterizer::RunWorkerFrame(RasterizerUnit& u, u64 arrivals) {
    DrawTakenBands<LINE_HACK>(u);
    for (u64 i = 0; i < arrivals; ++i)
        ArriveAfterDrawing();
    SoftRasterizer* twin = DrivenTwin();
    if (twin) {
        RasterizerUnit& tu = twin->units[&u - units];
        twin->enableLineHack ? twin->DrawTakenBands<true>(tu) : twin->DrawTakenBands<false>(tu);
        for (u64 i = 0; i < arrivals; ++i)
            twin->ArriveAfterDrawing();
    }
    PostProcessBands();
    if (twin) twin->PostProcessBands();
}

void SoftRasterizer::FinishDrivenFrame() {
    if (!drivenPending) return;
    textureOwner->WaitAll();
    drivenPending = false;
    asyncDrawPending = false;
    clearPending = false;
    if ((edgeMarkEnabled || fogEnabled) && !postProcessInDraw && ColorPage()) {
        PostProcessRange r = postProcessRanges[0];
        r.firstLine = 0;
        r.endLine = height;
        PostProcessLines(r);
    }
    postProcessInDraw = false;
    frameOutput->FinishRenderPage(renderPage);
    renderPage = PAGE_NONE;
}

void SoftRasterizer::WaitAll() {
    for (u64 i = 0; i < threadCount; ++i)
        workers[i]->Finish();
}

u32 SoftRasterizer::StartFrame(const Gfx3DRenderState& state, const GeometryLists3D& lists) {
    WaitAll();
    if (nativeTwin) nativeTwin->FinishDrivenFrame();
    renderState = &state;
    edgePlaneUsed = (state.disp3dControl & DISP3DCNT_EDGE_MARK) != 0;
    clippedPolygonCount = lists.clippedPolygonCount;
    opaquePolygonCount = lists.opaquePolygonCount;
    if (clippedPolygonCount > CLIPPED_POLYGON_CAPACITY) clippedPolygonCount = CLIPPED_POLYGON_CAPACITY;
    if (clippedCopy)
        std::memcpy(clippedCopy, lists.clippedPolygons, sizeof(ClippedPolygon3D) * clippedPolygonCount);
    if (textureOwner && clippedCopy) {
        // The lists hold the owner's scaled positions: whole multiples of the native ones.
        const s32 sx = (s32)std::max<u64>(textureOwner->width / 256, 1);
        const s32 sy = (s32)std::max<u64>(textureOwner->height / 192, 1);
        for (u64 i = 0; i < clippedPolygonCount && (sx > 1 || sy > 1); ++i)
            for (Vertex3D& v : clippedCopy[i].vertices) {
                v.x /= sx;
                v.y /= sy;
            }
    }
    polygons = lists.polygonList;
    frameLists = &lists;

    // On this thread: both are far shorter than two worker hand-overs.
    if (textureOwner)
        std::memcpy(polygonTexture, textureOwner->polygonTexture,
                    sizeof(polygonTexture[0]) * clippedPolygonCount);
    else
        BindTextures();
    PrepareVertices();
    for (u32 i = 0; i < 32; ++i) {
        const u32 t = state.toonTable[i];
        toonColors[i] = Expand5To6Shift(t & 0x1F) | Expand5To6Shift((t >> 5) & 0x1F) << 8 |
                        Expand5To6Shift((t >> 10) & 0x1F) << 16 | 31u << 24;
    }
    if (edgeMarkEnabled) {
        const u32 alpha = (state.disp3dControl & DISP3DCNT_ANTI_ALIAS) ? 16 : 31;
        for (u32 i = 0; i < 8; ++i)
            edgeMarkColors[i] = Gfx3D_Rgb555To6665(state.edgeColors[i] & 0x7FFF) | alpha << 24;
    }
    if (fogEnabled) BuildFogDensityTable(state.fogTable);
    renderPage = frameOutput->AcquireRenderPage();
    return 0;
}

u32 SoftRasterizer::DrawPolygonLists() {
    // Without a page (both held by readers) or a buffer, nothing may be drawn this frame.
    if (!ColorPage() || !IsUsable()) {
        if (clearPending && ColorPage() && planes.depth) ClearPixelRange(0, pixelCount);
        clearPending = false;
        asyncDrawPending = false;
        return 0;
    }
    if (textureOwner && drivenWorkers >= 2) {
        BalanceBands();
        if (activeBands >= 2) {
            // Every one of the owner's workers arrives at this frame's barrier.
            activeBands = drivenWorkers;
            postProcessInDraw = edgeMarkEnabled || fogEnabled;
            if (postProcessInDraw) SetPostProcessOptions();
            drawsDone.store(0, std::memory_order_relaxed);
            nextBand.store(0, std::memory_order_relaxed);
            nextPostBand.store(0, std::memory_order_relaxed);
            asyncDrawPending = drivenPending = true;
            return 0;
        }
        units[0].firstLine = 0;
        units[0].endLine = (u32)height;
    }
    if (threadCount) {
        BalanceBands();
        if (activeBands < 2) {
            // Too little for the workers: the whole frame on this thread, as without them.
            const u32 first = units[0].firstLine, end = units[0].endLine;
            units[0].firstLine = 0;
            units[0].endLine = (u32)height;
            enableLineHack ? units[0].DrawPolygons<true>() : units[0].DrawPolygons<false>();
            units[0].firstLine = first;
            units[0].endLine = end;
            clearPending = false;
            asyncDrawPending = false;
            DrawNativeTwin();
            if (!textureOwner) TextureCacheMap_EvictAndAge();
            return 0;
        }
        postProcessInDraw = edgeMarkEnabled || fogEnabled;
        if (postProcessInDraw) SetPostProcessOptions();
        drawsDone.store(0, std::memory_order_relaxed);
        nextBand.store(0, std::memory_order_relaxed);
        nextPostBand.store(0, std::memory_order_relaxed);
        WorkerTaskFn task = enableLineHack ? TaskDraw<true> : TaskDraw<false>;
        const u64 n = activeBands;
        // The twin is set up for the workers to draw after their own bands.
        if (nativeTwin) nativeTwin->drivenWorkers = n;
        DrawNativeTwin();
        if (nativeTwin) nativeTwin->drivenWorkers = 0;
        RasterizerUnit* spare = nullptr; // the scratch of a worker that refused
        u64 refused = 0;
        for (u64 i = 0; i < n; ++i)
            if (!workers[i]->Execute(task, &units[i])) {
                spare = &units[i];
                ++refused;
            }
        // For the workers that refused, this thread takes bands after every other worker has
        // started and counts once for each at the barrier before it waits there itself.
        if (refused)
            enableLineHack ? RunWorkerFrame<true>(*spare, refused) : RunWorkerFrame<false>(*spare, refused);
        asyncDrawPending = true;
        return 0;
    }
    if (enableLineHack)
        units[0].DrawPolygons<true>();
    else
        units[0].DrawPolygons<false>();
    asyncDrawPending = false;
    DrawNativeTwin();
    // The textures the twin reads are evicted only after it drew (never by the twin itself).
    if (!textureOwner) TextureCacheMap_EvictAndAge();
    return 0;
}

void SoftRasterizer::DrawNativeTwin() {
    if (!nativeTwin || !renderState || !frameLists) return;
    nativeTwin->Render(*renderState, *frameLists);
    nativeTwin->pendingFlush32 = nativeTwin->pendingFlush16 = true;
}

u32 SoftRasterizer::Render(const Gfx3DRenderState& state, const GeometryLists3D& lists) {
    const u32 r = Renderer3D::Render(state, lists);
    frameLists = nullptr;
    return r;
}

u32 SoftRasterizer::FlushFrame(bool want32, bool want16) {
    if (nativeTwin) nativeTwin->FinishDrivenFrame();
    if (nativeTwin) nativeTwin->FlushFrame(want32, want16);
    return Renderer3D::FlushFrame(want32, want16);
}

u32 SoftRasterizer::SkipFrame() {
    if (nativeTwin) nativeTwin->FinishDrivenFrame();
    if (nativeTwin) nativeTwin->SkipFrame();
    return Renderer3D::SkipFrame();
}

u32 SoftRasterizer::ClearFramebuffer() {
    if (nativeTwin) nativeTwin->FinishDrivenFrame();
    if (nativeTwin) nativeTwin->ClearFramebuffer();
    return Renderer3D::ClearFramebuffer();
}

u32 SoftRasterizer::LoadFramebuffer(u32* source, bool nativeRgba8888) {
    if (nativeTwin) nativeTwin->FinishDrivenFrame();
    if (nativeTwin && nativeRgba8888) nativeTwin->LoadFramebuffer(source, true);
    return Renderer3D::LoadFramebuffer(source, nativeRgba8888);
}

OutputPixelFormat SoftRasterizer::SelectOutputFormat(OutputPixelFormat f) {
    if (nativeTwin) nativeTwin->SelectOutputFormat(f);
    return Renderer3D::SelectOutputFormat(f);
}

const u32* SoftRasterizer::GetNativeReadBuffer32() {
    if (IsNativeSize()) return GetReadBuffer32();
    if (nativeTwin) nativeTwin->FinishDrivenFrame();
    return nativeTwin ? nativeTwin->GetReadBuffer32() : nullptr;
}

u32 SoftRasterizer::CloseFrame() {
    if (asyncDrawPending) return 0;
    if ((edgeMarkEnabled || fogEnabled) && ColorPage() && IsUsable()) {
        PostProcessRange& r = postProcessRanges[0];
        const u64 firstLine = r.firstLine, endLine = r.endLine;
        r.firstLine = 0;
        r.endLine = height;
        r.doEdgeMark = edgeMarkEnabled;
        r.doFog = fogEnabled;
        r.fogColor = renderState->fogColor;
        r.fogAlphaOnly = (renderState->disp3dControl & DISP3DCNT_FOG_ALPHA_ONLY) ? 1 : 0;
        PostProcessLines(r);
        r.firstLine = firstLine;
        r.endLine = endLine;
    }
    frameOutput->FinishRenderPage(renderPage);
    renderPage = PAGE_NONE;
    return 0;
}

void SoftRasterizer::SetPostProcessOptions() {
    for (u64 i = 0; i < activeBands; ++i) {
        PostProcessRange& r = postProcessRanges[i];
        r.doEdgeMark = edgeMarkEnabled;
        r.doFog = fogEnabled;
        r.fogColor = renderState->fogColor;
        r.fogAlphaOnly = (renderState->disp3dControl & DISP3DCNT_FOG_ALPHA_ONLY) ? 1 : 0;
    }
}

// Edge marking reads the neighbour lines of other bands: every worker waits until all have drawn,
// then takes lines to post-process, without a round trip through the calling thread.
void SoftRasterizer::ArriveAfterDrawing() {
    if (!postProcessInDraw) return;
    if (drawsDone.fetch_add(1, std::memory_order_acq_rel) + 1 == (u32)activeBands) drawsDone.notify_all();
}

void SoftRasterizer::PostProcessBands() {
    if (!postProcessInDraw) return;
    const u32 n = (u32)activeBands;
    for (u32 seen = drawsDone.load(std::memory_order_acquire); seen < n;
         seen = drawsDone.load(std::memory_order_acquire))
        drawsDone.wait(seen, std::memory_order_acquire);
    if (!ColorPage()) return;
    PostProcessRange r = postProcessRanges[0];
    const u64 bands = bandCount ? bandCount : 1;
    for (u64 b = nextPostBand.fetch_add(1, std::memory_order_relaxed); b < bands;
         b = nextPostBand.fetch_add(1, std::memory_order_relaxed)) {
        r.firstLine = b * height / bands;
        r.endLine = (b + 1) * height / bands;
        PostProcessLines(r);
    }
}

void SoftRasterizer::RunPostProcessOnAllBands() {
    SetPostProcessOptions();
    for (u64 i = 0; i < activeBands; ++i)
        workers[i]->Execute(TaskPostProcess, &postProcessRanges[i]);
    WaitAll();
}

u32 SoftRasterizer::WaitForFrame() {
    if (!renderStarted) return 0;
    if (asyncDrawPending) {
        asyncDrawPending = false;
        WaitAll();
        if (nativeTwin) nativeTwin->FinishDrivenFrame();
        clearPending = false;
        TextureCacheMap_EvictAndAge();
        if ((edgeMarkEnabled || fogEnabled) && !postProcessInDraw && ColorPage()) RunPostProcessOnAllBands();
        postProcessInDraw = false;
        frameOutput->FinishRenderPage(renderPage);
        renderPage = PAGE_NONE;
    }
    pendingFlush32 = pendingFlush16 = true;
    return 0;
}

u32 SoftRasterizer::Reset() {
    WaitAll();
    if (nativeTwin) {
        nativeTwin->FinishDrivenFrame();
        nativeTwin->Reset();
    }
    asyncDrawPending = false;
    clearPending = false;
    frameOutput->Reset();
    if (!textureOwner) TextureCacheMap_Reset();
    if (preparedVertices)
        std::memset(preparedVertices, 0,
                    sizeof(PreparedVertex) * CLIPPED_POLYGON_CAPACITY * CLIPPED_VERTEX_CAPACITY);
    return 0;
}

u32 SoftRasterizer::ApplyRenderOptions(const Gfx3DRenderState& state) {
    highResolutionInterpolateColor = render3DSettings.highResolutionInterpolateColor;
    enableLineHack = render3DSettings.lineHack;
    enableTXTHack = render3DSettings.txtHack;
    if (nativeTwin) nativeTwin->ApplyRenderOptions(state);
    return Renderer3D::ApplyRenderOptions(state);
}

u32 SoftRasterizer::ResizeTargets(u64 w, u64 h) {
    WaitAll();
    if (nativeTwin) nativeTwin->FinishDrivenFrame();
    if (w >= 256 && h >= 192) {
        width = w;
        height = h;
        pixelCount = w * h;
        byteSize = pixelCount * 4;
        frameOutput->SetSize(w, h);
    }
    pixelCount16 = pixelCount & ~u64(15);
    planes.Release();
    if (!planes.Allocate(pixelCount)) return 1;
    SetRanges();
    if (ownOutput && !ownOutput->IsUsable()) return 1;
    if (IsNativeSize() || textureOwner) {
        nativeTwin.reset();
    } else if (!nativeTwin) {
        // Without the twin (no memory for it) display capture samples the scaled frame.
        std::unique_ptr<SoftRasterizer> twin;
        try {
            twin = std::make_unique<SoftRasterizer>(*this);
        } catch (const std::bad_alloc&) {
        }
        if (twin && !twin->IsUsable()) twin.reset();
        nativeTwin = std::move(twin);
        if (nativeTwin) nativeTwin->SelectOutputFormat(outputFormat);
    }
    return 0;
}

void SoftRasterizer_Install() {
    Renderer3D_SetEntryMaker(RENDERER3D_SOFT, SoftRasterizer_Create, SoftRasterizer_Destroy);
}

std::unique_ptr<Renderer3D> SoftRasterizer_Create() {
    std::unique_ptr<SoftRasterizer> r;
    try {
        r = std::make_unique<SoftRasterizer>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!r->IsUsable()) return nullptr;
    return r;
}

void SoftRasterizer_Destroy() {
    Renderer3D_ReleaseCurrent();
}
