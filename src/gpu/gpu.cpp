// The graphics core: framebuffers and their geometry, the per-line engine dispatch by display
// mode, the end of the frame (widening, master brightness) and the frame events.
#include "gpu/gpu.h"

#include "core/MMU.h"
#include "core/settings.h"
#include "gpu/color_tables.h"
#include "gpu/line_expand_variants.h"
#include "gpu/line_widen.h"
#include "gpu/render3d.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <emmintrin.h>

GpuCore* gpuCore = nullptr;

namespace {
GpuFrameListener defaultFrameListener;

constexpr u16 COLOR_WHITE = 0xFFFF;
constexpr u16 COLOR_OPAQUE = 0x8000;
constexpr u32 BACKLIGHT_MAX_LEVEL = 4;

u64 CeilDiv(u64 a, u64 b) {
    return (a + b - 1) / b;
}

// A white line (display off, forced blank) in 16-byte stores: a string store's start-up costs
// more than the line.
void FillWhiteLine(u16* dst) {
    const __m128i white = _mm_set1_epi32(-1);
    auto* d = reinterpret_cast<__m128i*>(dst);
#pragma GCC unroll 32
    for (u32 i = 0; i < GPU_SCREEN_WIDTH * 2 / 16; ++i)
        _mm_storeu_si128(d + i, white);
}
static_assert(COLOR_WHITE == 0xFFFF);
} // namespace

// ---------------------------------------------------------------------------------------------
// DisplayScreen

void DisplayScreen::AttachEngine(int engine) {
    engineId = engine & 1;
}

// ---------------------------------------------------------------------------------------------
// GpuCore: construction and framebuffers

GpuCore::GpuCore() : eventHandler(&defaultFrameListener) {
    BuildColorTables();
    BuildColorEffectTables();
    BuildMosaicLookupTable();
    mainEngine.gpuCore = this;
    subEngine.gpuCore = this;
    screens[0].id = 0;
    screens[1].id = 1;
    RebuildGeometry();
    AllocateFramebuffers();
    Reset();
}

GpuCore::~GpuCore() {
    Destroy();
}

void GpuCore::Destroy() {
    mainEngine.StopBackdropFill();
    subEngine.StopBackdropFill();
    framebuffer.clear();
    framebuffer.shrink_to_fit();
    for (DisplayScreen& s : screens) {
        s.nativeBuffer16 = nullptr;
        s.scaledBuffer = nullptr;
    }
    frameBegun = false;
}

u64 GpuCore::PageBytes() const {
    const u64 scaled = HasScaledBuffer() ? scaledWidth * scaledHeight * PixelBytes() : 0;
    return 2 * (GPU_SCREEN_PIXELS * 2 + scaled);
}

void GpuCore::RebuildGeometry() {
    mainEngine.StopBackdropFill();
    subEngine.StopBackdropFill();
    RebuildScaledPixelTables(scaledWidth);
    for (u64 line = 0; line < 257; ++line) {
        ScaledLineInfo& info = scaledLineInfo[line];
        info.nativeLine = line;
        info.scaledLineIndex = CeilDiv(line * scaledHeight, GPU_SCREEN_HEIGHT);
        info.scaledWidth = scaledWidth;
        info.scaledLineCount = CeilDiv((line + 1) * scaledHeight, GPU_SCREEN_HEIGHT) - info.scaledLineIndex;
        info.scaledPixelCount = info.scaledWidth * info.scaledLineCount;
        info.nativePixelOffset = line * GPU_SCREEN_WIDTH;
        info.scaledPixelOffset = info.scaledLineIndex * scaledWidth;
    }
    for (Engine2D* e : {static_cast<Engine2D*>(&mainEngine), static_cast<Engine2D*>(&subEngine)}) {
        for (u32 line = 0; line < 257; ++line)
            static_cast<ScaledLineInfo&>(e->lineStates[line]) = scaledLineInfo[line];
        e->AllocateScaledBuffers(scaledWidth, scaledHeight, outputFormat);
    }
    // The 256 VRAM lines of a bank widen like screen lines.
    const u64 rows = scaledLineInfo[256].scaledLineIndex;
    const u64 element = outputFormat == PIXEL_FORMAT_RGBA8888 ? 4 : 2;
    for (auto& bank : mainEngine.scaledVramBanks)
        bank.assign(HasScaledBuffer() ? rows * scaledWidth * element : 0, 0);
    // The copies start over: every line is native again.
    std::memset(mainEngine.vramLineIsNative, 1, sizeof mainEngine.vramLineIsNative);
    for (u32& count : mainEngine.captureNativeLineCount)
        count = 256;
    u64 maxRows = 1;
    for (u32 line = 0; line < 256; ++line)
        maxRows = std::max(maxRows, scaledLineInfo[line].scaledLineCount);
    for (auto* line : {&mainEngine.scaledCaptureA, &mainEngine.scaledCaptureB, &mainEngine.scaledCaptureOut})
        line->assign(HasScaledBuffer() ? maxRows * scaledWidth : 0, 0);
    const bool wide = HasScaledBuffer() && outputFormat == PIXEL_FORMAT_RGBA8888;
    for (auto* line :
         {&mainEngine.scaledCaptureA32, &mainEngine.scaledCaptureB32, &mainEngine.scaledCaptureOut32})
        line->assign(wide ? maxRows * scaledWidth : 0, 0);
    blankLine.assign(scaledWidth * 4 * std::max<u64>(1, scaledLineInfo[0].scaledLineCount + 1), 0);
    for (DisplayScreen& s : screens) {
        s.width = scaledWidth;
        s.height = scaledHeight;
        s.format = outputFormat;
        s.nativeBuffer32.assign(outputFormat == PIXEL_FORMAT_RGBA5551 ? 0 : GPU_SCREEN_PIXELS, 0);
    }
}

void GpuCore::AllocateFramebuffers() {
    mainEngine.StopBackdropFill();
    subEngine.StopBackdropFill();
    framebuffer.assign(pageCount * PageBytes(), 0);
    pageIndex = 0;
    BindPage();
    ClearFramebuffers(COLOR_WHITE);
}

void GpuCore::BindPage() {
    if (framebuffer.empty()) return;
    if (pageIndex >= pageCount) pageIndex = 0;
    u8* page = framebuffer.data() + pageIndex * PageBytes();
    u16* native = reinterpret_cast<u16*>(page);
    screens[0].nativeBuffer16 = native;
    screens[1].nativeBuffer16 = native + GPU_SCREEN_PIXELS;
    if (HasScaledBuffer()) {
        u8* scaled = page + 2 * GPU_SCREEN_PIXELS * 2;
        const u64 bytes = scaledWidth * scaledHeight * PixelBytes();
        screens[0].scaledBuffer = scaled;
        screens[1].scaledBuffer = scaled + bytes;
    } else {
        screens[0].scaledBuffer = screens[1].scaledBuffer = nullptr;
    }
}

const void* GpuCore::PresentedPixels(int screen) const {
    const DisplayScreen& s = screens[screen & 1];
    return s.scaledBuffer ? s.scaledBuffer : static_cast<const void*>(s.nativeBuffer16);
}

void GpuCore::ClearFramebuffers(u16 color5551) {
    ForgetDrawnLines();
    for (DisplayScreen& s : screens) {
        if (s.nativeBuffer16) std::fill_n(s.nativeBuffer16, GPU_SCREEN_PIXELS, color5551);
        if (!s.scaledBuffer) continue;
        const u64 n = scaledWidth * scaledHeight;
        if (outputFormat == PIXEL_FORMAT_RGBA5551) {
            std::fill_n(static_cast<u16*>(s.scaledBuffer), n, color5551);
        } else {
            u32 c = ColorTable5551To8888[color5551 & 0x7FFF];
            if (outputFormat == PIXEL_FORMAT_RGBA6665) c = ColorTable5551To6665[color5551 & 0x7FFF];
            std::fill_n(static_cast<u32*>(s.scaledBuffer), n, c);
        }
    }
}

void GpuCore::Reset() {
    FinishFrame();
    ApplyPendingFramebufferSettings();
    mainEngine.Reset();
    subEngine.Reset();
    // Power-on display swap is set: engine A feeds the upper screen.
    screens[0].AttachEngine(0);
    screens[1].AttachEngine(1);
    for (DisplayScreen& s : screens) {
        s.backlightLevel = BACKLIGHT_MAX_LEVEL;
        s.backlightSum = 0;
    }
    backlightLines = 0;
    skipFrame = false;
    captureLatched = false;
    frameBegun = false;
    pageIndex = 0;
    BindPage();
    ClearFramebuffers(COLOR_WHITE);
    if (renderer3DView) renderer3DView->Reset();
}

void GpuCore::SetFrameListener(GpuFrameListener* listener) {
    eventHandler = listener ? listener : &defaultFrameListener;
}

// A request starts from the current settings (or the pending ones) and is applied at once
// outside a frame, else at the next line 0.
template <typename F> void GpuCore::Request(F change) {
    if (!pending.active) {
        pending.w = scaledWidth;
        pending.h = scaledHeight;
        pending.format = outputFormat;
        pending.pages = pageCount;
    }
    change(pending);
    pending.active = true;
    if (!frameBegun) ApplyPendingFramebufferSettings();
}

bool GpuCore::SetFramebufferSize(u64 w, u64 h) {
    if (w < GPU_SCREEN_WIDTH || h < GPU_SCREEN_HEIGHT) return false;
    if (w > GPU_SCREEN_WIDTH * GPU_MAX_SCALE || h > GPU_SCREEN_HEIGHT * GPU_MAX_SCALE) {
        std::fprintf(stderr, "GPU: framebuffer size %llux%llu refused (at most %ux native)\n",
                     static_cast<unsigned long long>(w), static_cast<unsigned long long>(h), GPU_MAX_SCALE);
        return false;
    }
    Request([&](Pending& p) { p.w = w, p.h = h; });
    return true;
}

void GpuCore::SetOutputFormat(OutputPixelFormat format) {
    Request([&](Pending& p) { p.format = format; });
}

void GpuCore::SetPageCount(u32 count) {
    Request([&](Pending& p) { p.pages = std::clamp<u32>(count, 1, 8); });
}

bool GpuCore::ApplyPendingFramebufferSettings() {
    if (!pending.active) return false;
    pending.active = false;
    const bool sizeChanged = pending.w != scaledWidth || pending.h != scaledHeight;
    const bool formatChanged = pending.format != outputFormat;
    if (!sizeChanged && !formatChanged && pending.pages == pageCount && !framebuffer.empty()) return false;
    eventHandler->FramebufferChangeBegin();
    if (renderer3DView && renderer3DView->renderStarted) {
        renderer3DView->WaitForFrame();
        renderer3DView->renderStarted = false;
    }
    scaledWidth = pending.w;
    scaledHeight = pending.h;
    outputFormat = pending.format;
    pageCount = pending.pages;
    RebuildGeometry();
    AllocateFramebuffers();
    render3DWidth = scaledWidth;
    render3DHeight = scaledHeight;
    if (renderer3DView) {
        renderer3DView->SelectOutputFormat(outputFormat);
        renderer3DView->ResizeTargets(render3DWidth, render3DHeight);
    }
    eventHandler->FramebufferChangeEnd();
    return true;
}

int GpuCore::Request3DRendererChange(int index) {
    if (!renderer3DChoice.available || !renderer3DChoice.available(index))
        return renderer3DChoice.current ? renderer3DChoice.current() : RENDERER3D_NONE;
    pending3DRenderer = index;
    pending3DRendererFlag = 1;
    return index;
}

bool GpuCore::Change3DRendererNow(int index) {
    pending3DRendererFlag = 0;
    return renderer3DChoice.switchTo && renderer3DChoice.switchTo(index);
}

bool GpuCore::ApplyPending3DRendererChange() {
    if (!pending3DRendererFlag) return false;
    pending3DRendererFlag = 0;
    // The renderer already made keeps its targets, which follow the size on their own: making it
    // again would only cost its buffers (tens of milliseconds above 1x) at every savestate load.
    if (renderer3DChoice.current && renderer3DChoice.current() == pending3DRenderer) return false;
    if (renderer3DChoice.switchTo && renderer3DChoice.switchTo(pending3DRenderer)) return true;
    eventHandler->On3DRendererChangeFailed(pending3DRenderer);
    return false;
}

u32 GpuCore::DispCapCnt() const {
    return ReadLE32(mmu.arm9Io, REG_DISPCAPCNT);
}

// ---------------------------------------------------------------------------------------------
// Frames and lines

void GpuCore::BeginFrame() {
    ApplyPendingFramebufferSettings();
    eventHandler->FrameBegin(0, skipFrame, pageCount, &pageIndex);
    BindPage();
    frameBegun = true;
    // The user's engine and layer switches hold for a whole frame.
    for (int e = 0; e < 2; ++e) {
        Engine2D& engine = EngineOf(e);
        engineLatchedEnabled[e] = engine.engineEnabled && coreSettings.engine2DEnabled[e];
        bool changed = false;
        for (int layer = 0; layer < 5; ++layer) {
            changed |= engine.layerOverride[layer] != coreSettings.layerEnabled[e][layer];
            engine.layerOverride[layer] = coreSettings.layerEnabled[e][layer];
        }
        if (changed) {
            engine.UpdateLayerVisibility();
            ForgetDrawnLines();
        }
    }
    BeginDrawnLines();
    mainEngine.ResetFrameBuffers();
    subEngine.ResetFrameBuffers();
    for (DisplayScreen& s : screens)
        std::memset(s.lineIsNative, 1, 192);
}

void GpuCore::DrawLineAfresh(u32 line) {
    if (line >= GPU_SCREEN_HEIGHT || framebuffer.empty()) return;
    if (line == 0) BeginFrame();
    if (skipFrame) {
        mainEngine.AdvanceAffineReferencePoints();
        subEngine.AdvanceAffineReferencePoints();
    } else {
        NoteLineDrawn(line);
        bool shown = false;
        if (frameKeepsRecords) {
            if (line == 0) {
                shown = ShowBothLinesAgain(0);
                frameRepeats = shown && repeatsLastFrame;
            } else {
                shown = ShowBothLinesAgain(line);
            }
        }
        if (!shown) {
            mainEngine.lineComposed = subEngine.lineComposed = false;
            // A backdrop-fill worker whose engine now feeds the other screen must not fill its lines.
            for (DisplayScreen& s : screens) {
                Engine2D& e = EngineOf(s.engineId);
                if (e.backdropFillActive && e.backdropFillBase != s.scaledBuffer) e.StopBackdropFill();
            }
            for (DisplayScreen& s : screens)
                RenderEngineLine(EngineOf(s.engineId), s, line);
            if (captureLatched) CaptureLine(line);
            if (line == GPU_SCREEN_HEIGHT - 1) {
                mainEngine.StopBackdropFill();
                subEngine.StopBackdropFill();
            }
            // Lines shown without the layers (display off, VRAM, FIFO, forced blank) still step the
            // reference points, as the layers would have.
            if (!mainEngine.lineComposed) mainEngine.AdvanceAffineReferencePoints();
            if (!subEngine.lineComposed) subEngine.AdvanceAffineReferencePoints();
        }
    }
    if (line == GPU_SCREEN_HEIGHT - 1) {
        // The 3D rate over every 60 frames; the frame end is raised only when the core stops, so
        // the count is taken here, on every frame's last line.
        if (++rateFrames % 60 == 0 && renderer3DView) {
            render3DFps = renderer3DView->flushCount;
            renderer3DView->flushCount = 0;
        }
        mainEngine.RestoreAffineOrigins();
        subEngine.RestoreAffineOrigins();
        if (!skipFrame) {
            FinishScreens();
            // With every line shown as it stood the line records, and so the brightness the frame's
            // end would apply, are the last frame's, which its lines already show.
            if (linesShownThisFrame < 2 * GPU_SCREEN_HEIGHT) {
                CollectLineBrightness();
                ApplyScreenBrightness();
            }
            FinishDrawnLines();
        }
    }
}

void GpuCore::RenderEngineLine(Engine2D& engine, DisplayScreen& screen, u32 line) {
    engine.screenNativeBuffer = screen.nativeBuffer16;
    engine.screenScaledBuffer = static_cast<u8*>(screen.scaledBuffer);
    u16* dst = screen.nativeBuffer16 + line * GPU_SCREEN_WIDTH;
    u8* native = screen.lineIsNative + line;
    *native = 1;
    screen.nativeLineComposed[line] = 0;
    screen.lineNeedsOpaque[line] = 0;
    DrawnLine* drawn = nullptr;
    if (frameKeepsRecords) {
        if (DrawnLineMatches(engine, screen, line)) {
            ShowLineAgain(engine, screen, line);
            return;
        }
        drawn = BeginDrawnLineRecord(engine, screen, line);
    }
    // The line record's display mode is the engine's latched one.
    switch (engine.displayMode) {
    case 0: // display off: the screen shows white; of the line record only its display mode is read
        engine.BeginLineOff(line);
        FillWhiteLine(dst);
        break;
    case 1:
        engine.BeginLine(line);
        if (DISPCNT_FORCED_BLANK.Get(engine.dispCnt)) { // forced blank shows white, as display off
            FillWhiteLine(dst);
            break;
        }
        {
            LineCompositeState& state = engine.lineStates[line];
            u8 affine[Engine2D::AFFINE_BLOCK_BYTES];
            std::memcpy(affine, engine.ioRegisters + Engine2D::AFFINE_BLOCK_OFFSET, sizeof affine);
            engine.ComposeLine(state, outputFormat);
            if (drawn) FinishDrawnLine(*drawn, engine);
            *native = engine.lineIsNative[line];
            screen.lineNeedsOpaque[line] = !(state.backdropOpaqueBit && *native);
            if (!*native && ComposeNativeCopy(engine, state, affine, dst))
                screen.nativeLineComposed[line] = 1;
            break;
        }
    case 2: { // VRAM display: one bank, in LCDC mapping, as a 256x192 picture
        engine.BeginLine(line);
        const u8* src = mmu.vram + engine.vramBlock * VRAM_BANK_SIZE_ABCD + line * GPU_SCREEN_WIDTH * 2;
        CopyOrMask16_512(dst, src, COLOR_OPAQUE);
        if (ShowCapturedVramLine(engine.vramBlock, line, screen)) *native = 0;
        break;
    }
    case 3: // main-memory display: the pixels the display DMA fed into the FIFO
        engine.BeginLine(line);
        ReadDisplayFifoLine(dst);
        CopyOrMask16_512(dst, dst, COLOR_OPAQUE);
        break;
    }
}

// A line the scaled 3D frame promoted, composed again at 256 pixels with the renderer's native
// frame into `dst`, exactly as at 1x, so that the native picture (what --hash, screenshots at 1x
// and display capture read) does not depend on the multiplier. RGBA5551 output only (the 32-bit
// formats composite 3D at their own depth at any size); false when the line needs the scaled size
// for another reason (a scaled capture shown as a background), then the first scaled pixels stand.
bool GpuCore::ComposeNativeCopy(Engine2D& engine, LineCompositeState& state, const u8* affineBefore,
                                u16* dst) {
    Renderer3DView* r = renderer3DView;
    if (outputFormat != PIXEL_FORMAT_RGBA5551 || engine.EngineId() != 0 || !r || r->IsNativeSize() ||
        !DISPCNT_BG0_IS_3D.Get(engine.dispCnt) || !r->GetNativeReadBuffer32())
        return false;
    const u32 line = static_cast<u32>(state.nativeLine);
    const LineCompositeState scaled = state;
    u8 affineAfter[Engine2D::AFFINE_BLOCK_BYTES];
    std::memcpy(affineAfter, engine.ioRegisters + Engine2D::AFFINE_BLOCK_OFFSET, sizeof affineAfter);
    std::memcpy(engine.ioRegisters + Engine2D::AFFINE_BLOCK_OFFSET, affineBefore,
                Engine2D::AFFINE_BLOCK_BYTES);
    ScaledLineInfo& info = state;
    info.scaledLineIndex = line;
    info.scaledWidth = GPU_SCREEN_WIDTH;
    info.scaledLineCount = 1;
    info.scaledPixelCount = GPU_SCREEN_WIDTH;
    info.scaledPixelOffset = info.nativePixelOffset = static_cast<u64>(line) * GPU_SCREEN_WIDTH;
    u16* const screenLines = engine.screenNativeBuffer;
    engine.screenNativeBuffer = nullptr; // into the work line, the screen's lines stay as composed
    engine.composingNativeCopy = true;
    engine.ComposeLine(state, PIXEL_FORMAT_RGBA5551);
    engine.composingNativeCopy = false;
    engine.screenNativeBuffer = screenLines;
    const bool whole = engine.lineIsNative[line] != 0;
    if (whole && dst != engine.nativeWorkLine) std::memcpy(dst, engine.nativeWorkLine, GPU_SCREEN_WIDTH * 2);
    state = scaled;
    engine.lineIsNative[line] = 0;
    std::memcpy(engine.ioRegisters + Engine2D::AFFINE_BLOCK_OFFSET, affineAfter,
                Engine2D::AFFINE_BLOCK_BYTES);
    if (whole) state.nativeColorLine = dst;
    return whole;
}

// A native line of the screen's picture over its scaled rows, opaque.
void GpuCore::WidenScreenLine(DisplayScreen& s, u32 line) {
    const ScaledLineInfo& info = scaledLineInfo[line];
    u16* n16 = s.nativeBuffer16 + info.nativePixelOffset;
    u8* scaled = static_cast<u8*>(s.scaledBuffer) + info.scaledPixelOffset * PixelBytes();
    if (outputFormat == PIXEL_FORMAT_RGBA5551) {
        WidenLine16Rows(scaled, n16, info.scaledWidth, info.scaledLineCount);
        return;
    }
    u32* n32 = s.nativeBuffer32.data() + info.nativePixelOffset;
    if (outputFormat == PIXEL_FORMAT_RGBA6665)
        ConvertColor5551To6665Opaque(n16, n32, 256);
    else
        ConvertColor5551To8888Opaque(n16, n32, 256);
    WidenLine32(scaled, n32, info.scaledWidth, info.scaledLineCount);
}

// Lines still native are widened into the scaled buffer; promoted lines are narrowed back so the
// native picture is always whole.
void GpuCore::FinishScreens() {
    for (DisplayScreen& s : screens) {
        if (!engineLatchedEnabled[s.engineId]) {
            ForgetDrawnLines();
            std::fill_n(s.nativeBuffer16, GPU_SCREEN_PIXELS, 0);
            if (s.scaledBuffer) std::memset(s.scaledBuffer, 0, scaledWidth * scaledHeight * PixelBytes());
            continue;
        }
        // A backdrop composited for a scaled picture has no bit 15; the finished picture is opaque
        // throughout. Lines opaque as drawn are left alone; runs of the others are masked in one
        // pass each.
        const u8* const needs = s.lineNeedsOpaque;
        for (u32 line = 0; line < GPU_SCREEN_HEIGHT;) {
            const void* from = std::memchr(needs + line, 1, GPU_SCREEN_HEIGHT - line);
            if (!from) break;
            line = static_cast<u32>(static_cast<const u8*>(from) - needs);
            const void* to = std::memchr(needs + line, 0, GPU_SCREEN_HEIGHT - line);
            const u32 end = to ? static_cast<u32>(static_cast<const u8*>(to) - needs) : GPU_SCREEN_HEIGHT;
            u16* first = s.nativeBuffer16 + line * GPU_SCREEN_WIDTH;
            CopyOrMask16(first, first, (end - line) * GPU_SCREEN_WIDTH * 2ull, COLOR_OPAQUE);
            line = end;
        }
        if (!s.scaledBuffer) continue;
        const u8* native = s.lineIsNative;
        for (u32 line = 0; line < GPU_SCREEN_HEIGHT; ++line) {
            const ScaledLineInfo& info = scaledLineInfo[line];
            u16* n16 = s.nativeBuffer16 + info.nativePixelOffset;
            u8* scaled = static_cast<u8*>(s.scaledBuffer) + info.scaledPixelOffset * PixelBytes();
            if (native[line]) {
                WidenScreenLine(s, line);
                continue;
            }
            if (s.nativeLineComposed[line]) continue; // its native picture was composed on its own
            // Promoted: the native picture takes the first scaled pixel of each native pixel.
            for (u32 x = 0; x < GPU_SCREEN_WIDTH; ++x) {
                const u64 i = ScaledPixelIndexTable[x];
                if (outputFormat == PIXEL_FORMAT_RGBA5551) {
                    n16[x] = reinterpret_cast<const u16*>(scaled)[i] | COLOR_OPAQUE;
                } else {
                    const u32 p = reinterpret_cast<const u32*>(scaled)[i];
                    if (outputFormat == PIXEL_FORMAT_RGBA6665)
                        ConvertColor6665To5551(&p, n16 + x, 1);
                    else
                        ConvertColor8888To5551(&p, n16 + x, 1);
                    n16[x] |= COLOR_OPAQUE;
                }
            }
        }
    }
}

const DisplayInfo& GpuCore::GetDisplayInfo() {
    displayInfo.colorFormat = outputFormat;
    displayInfo.pixelBytes = PixelBytes();
    displayInfo.customWidth = static_cast<u32>(scaledWidth);
    displayInfo.customHeight = static_cast<u32>(scaledHeight);
    displayInfo.pageCount = pageCount;
    displayInfo.pageIndex = pageIndex;
    displayInfo.masterFramebuffer = framebuffer.empty() ? nullptr : const_cast<void*>(PresentedPixels(0));
    displayInfo.upperEngine = screens[0].engineId;
    for (int i = 0; i < 2; ++i) {
        displayInfo.backlightIntensity[i] =
            backlightLines == 0 ? 1.0f
                                : static_cast<float>(screens[i].backlightSum) /
                                      static_cast<float>(backlightLines * BACKLIGHT_MAX_LEVEL);
    }
    return displayInfo;
}

void GpuCore::FinishFrame() {
    mainEngine.StopBackdropFill();
    subEngine.StopBackdropFill();
    if (!frameBegun) return;
    frameBegun = false;
    Renderer3DView* r = renderer3DView;
    if (r && r->renderStarted) {
        r->WaitForFrame();
        r->FlushFrame(true, true);
        r->renderStarted = false;
        eventHandler->On3DRenderFinished();
    }
    ++frameCount;
    const DisplayInfo& info = GetDisplayInfo();
    for (DisplayScreen& s : screens)
        s.backlightSum = 0;
    backlightLines = 0;
    eventHandler->FrameEnd(skipFrame, info);
}
