#include "gpu/gpu.h"

#include "core/MMU.h"
#include "gpu/line_expand.h"

#include <algorithm>

GpuCore* gpuCore = nullptr;

namespace {
GpuFrameListener defaultFrameListener;

constexpr u16 COLOR_WHITE = 0xFFFF;
constexpr u16 COLOR_OPAQUE = 0x8000;
constexpr u32 PALETTE_ENGINE_B_OFFSET = 0x400;
constexpr u32 BACKLIGHT_MAX_LEVEL = 4;
} // namespace

// ---------------------------------------------------------------------------------------------
// Engine2D

Engine2D::Engine2D(int id) : engineId(id) {}

const u8* Engine2D::Io() const {
    return mmu.arm9Io + IoOffset();
}

u16 Engine2D::BackdropColor() const {
    const u32 off = engineId == 0 ? 0 : PALETTE_ENGINE_B_OFFSET;
    return static_cast<u16>(ReadLE16(mmu.PaletteMemory, off) | COLOR_OPAQUE);
}

void Engine2D::Reset() {
    dispCnt = 0;
    displayMode = 0;
    vramBlock = 0;
    std::fill(std::begin(bgCnt), std::end(bgCnt), 0);
    std::fill(std::begin(scrollX), std::end(scrollX), 0);
    std::fill(std::begin(scrollY), std::end(scrollY), 0);
    std::fill(std::begin(affineRefX), std::end(affineRefX), 0);
    std::fill(std::begin(affineRefY), std::end(affineRefY), 0);
    winIn = winOut = mosaic = blendControl = blendFactors = brightnessFactor = masterBright = 0;
    UpdateLayerVisibility();
}

void Engine2D::LatchDisplayControl() {
    dispCnt = ReadLE32(Io(), IO_DISPCNT);
    // Engine B has only the "off" and "layers" display modes.
    const u32 modeMask = engineId == 0 ? DISPCNT_DISPLAY_MODE_MASK : 0x1;
    displayMode = (dispCnt >> DISPCNT_DISPLAY_MODE_SHIFT) & modeMask;
    vramBlock = (dispCnt >> DISPCNT_VRAM_BLOCK_SHIFT) & DISPCNT_VRAM_BLOCK_MASK;
    for (int bg = 0; bg < 4; ++bg)
        bgCnt[bg] = ReadLE16(Io(), IO_BG0CNT + 2 * bg);
    UpdateLayerVisibility();
}

void Engine2D::LatchBackgroundControl(int bg) {
    bgCnt[bg & 3] = ReadLE16(Io(), IO_BG0CNT + 2 * (bg & 3));
    UpdateLayerVisibility();
}

void Engine2D::LatchScroll(int bg) {
    bg &= 3;
    scrollX[bg] = ReadLE16(Io(), IO_BG0HOFS + 4 * bg) & 0x1FF;
    scrollY[bg] = ReadLE16(Io(), IO_BG0HOFS + 4 * bg + 2) & 0x1FF;
}

void Engine2D::LatchReferencePoint(int bg) {
    if (bg != 2 && bg != 3) return;
    const int i = bg - 2;
    const u32 xOff = bg == 2 ? IO_BG2X : IO_BG3X;
    const u32 yOff = bg == 2 ? IO_BG2Y : IO_BG3Y;
    // 28-bit signed fixed-point values.
    affineRefX[i] = static_cast<s32>(ReadLE32(Io(), xOff) << 4) >> 4;
    affineRefY[i] = static_cast<s32>(ReadLE32(Io(), yOff) << 4) >> 4;
}

void Engine2D::LatchWindowInside() {
    winIn = ReadLE16(Io(), IO_WININ);
}
void Engine2D::LatchWindowOutside() {
    winOut = ReadLE16(Io(), IO_WINOUT);
}
void Engine2D::LatchMosaic() {
    mosaic = ReadLE16(Io(), IO_MOSAIC);
}
void Engine2D::LatchBlendControl() {
    blendControl = ReadLE16(Io(), IO_BLDCNT);
}
void Engine2D::LatchBlendFactors() {
    blendFactors = ReadLE16(Io(), IO_BLDALPHA);
}
void Engine2D::LatchBrightnessFactor() {
    brightnessFactor = ReadLE16(Io(), IO_BLDY);
}
void Engine2D::LatchMasterBrightness() {
    masterBright = ReadLE16(Io(), IO_MASTER_BRIGHT);
}

void Engine2D::UpdateLayerVisibility() {
    for (int layer = 0; layer < 5; ++layer)
        layerEnabled[layer] = ((dispCnt >> (8 + layer)) & 1) != 0 && layerOverride[layer];
}

void Engine2D::RenderLine(u32 line, u16* dst) const {
    switch (displayMode) {
    case 0: // display off: the screen shows white
        std::fill_n(dst, GPU_SCREEN_WIDTH, COLOR_WHITE);
        return;
    case 2: { // VRAM display: one bank, in LCDC mapping, as a 256x192 picture
        const u8* src = mmu.vram + vramBlock * VRAM_BANK_SIZE_ABCD + line * GPU_SCREEN_WIDTH * 2;
        for (u32 x = 0; x < GPU_SCREEN_WIDTH; ++x)
            dst[x] = static_cast<u16>(ReadLE16(src, x * 2) | COLOR_OPAQUE);
        return;
    }
    default: // layer composition and the main-memory FIFO come with the full engine
        std::fill_n(dst, GPU_SCREEN_WIDTH, BackdropColor());
        return;
    }
}

void MainEngine2D::Reset() {
    Engine2D::Reset();
    captureControl = 0;
}

void MainEngine2D::LatchCaptureControl() {
    captureControl = ReadLE32(mmu.arm9Io, IO_DISPCAPCNT);
}

// ---------------------------------------------------------------------------------------------
// DisplayScreen

void DisplayScreen::AttachEngine(int engine) {
    engineId = engine & 1;
}

// ---------------------------------------------------------------------------------------------
// GpuCore

GpuCore::GpuCore() : eventHandler(&defaultFrameListener) {
    screens[0].id = 0;
    screens[1].id = 1;
    framebuffer.assign(pageCount * 2 * GPU_SCREEN_PIXELS, COLOR_WHITE);
    // Output is native 256 pixels wide until a scaled resolution is chosen.
    RebuildScaledPixelTables(256);
    Reset();
}

GpuCore::~GpuCore() {
    Destroy();
}

void GpuCore::Destroy() {
    framebuffer.clear();
    framebuffer.shrink_to_fit();
    screens[0].nativeBuffer16 = screens[1].nativeBuffer16 = nullptr;
    frameBegun = false;
}

void GpuCore::Reset() {
    FinishFrame();
    if (framebuffer.size() != pageCount * 2 * GPU_SCREEN_PIXELS)
        framebuffer.assign(pageCount * 2 * GPU_SCREEN_PIXELS, COLOR_WHITE);
    mainEngine.Reset();
    subEngine.Reset();
    // Power-on display swap is set: engine A feeds the upper screen.
    screens[0].AttachEngine(0);
    screens[1].AttachEngine(1);
    for (DisplayScreen& s : screens) {
        s.backlightLevel = BACKLIGHT_MAX_LEVEL;
        s.backlightSum = 0;
    }
    skipFrame = false;
    captureLatched = false;
    frameBegun = false;
    pageIndex = 0;
    BindPage();
    ClearFramebuffers(COLOR_WHITE);
}

void GpuCore::SetFrameListener(GpuFrameListener* listener) {
    eventHandler = listener ? listener : &defaultFrameListener;
}

void GpuCore::SetPageCount(u32 count) {
    FinishFrame();
    pageCount = std::clamp<u32>(count, 1, 8);
    framebuffer.assign(pageCount * 2 * GPU_SCREEN_PIXELS, COLOR_WHITE);
    pageIndex = 0;
    BindPage();
}

void GpuCore::BindPage() {
    if (framebuffer.empty()) return;
    if (pageIndex >= pageCount) pageIndex = 0;
    u16* page = PageBase(pageIndex);
    screens[0].nativeBuffer16 = page;
    screens[1].nativeBuffer16 = page + GPU_SCREEN_PIXELS;
}

void GpuCore::ClearFramebuffers(u16 color5551) {
    if (screens[0].nativeBuffer16) std::fill_n(screens[0].nativeBuffer16, GPU_SCREEN_PIXELS, color5551);
    if (screens[1].nativeBuffer16) std::fill_n(screens[1].nativeBuffer16, GPU_SCREEN_PIXELS, color5551);
}

u32 GpuCore::DispCapCnt() const {
    return ReadLE32(mmu.arm9Io, IO_DISPCAPCNT);
}

void GpuCore::BeginFrame() {
    eventHandler->FramebufferChangeBegin();
    eventHandler->FramebufferChangeEnd();
    eventHandler->FrameBegin(0, skipFrame, pageCount, &pageIndex);
    BindPage();
    frameBegun = true;
}

void GpuCore::DrawScanline(u32 line) {
    if (line >= GPU_SCREEN_HEIGHT || framebuffer.empty()) return;
    if (line == 0) BeginFrame();
    if (skipFrame) return;
    for (DisplayScreen& s : screens)
        EngineOf(s.engineId).RenderLine(line, s.nativeBuffer16 + line * GPU_SCREEN_WIDTH);
}

void GpuCore::AccumulateBacklight() {
    for (DisplayScreen& s : screens)
        s.backlightSum += s.backlightLevel;
    ++backlightLines;
}

const DisplayInfo& GpuCore::GetDisplayInfo() {
    displayInfo.colorFormat = outputFormat;
    displayInfo.pixelBytes = 2;
    displayInfo.customWidth = GPU_SCREEN_WIDTH;
    displayInfo.customHeight = GPU_SCREEN_HEIGHT;
    displayInfo.pageCount = pageCount;
    displayInfo.pageIndex = pageIndex;
    displayInfo.masterFramebuffer = framebuffer.empty() ? nullptr : PageBase(pageIndex);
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
    if (!frameBegun) return;
    frameBegun = false;
    ++frameCount;
    const DisplayInfo& info = GetDisplayInfo();
    for (DisplayScreen& s : screens)
        s.backlightSum = 0;
    backlightLines = 0;
    eventHandler->FrameEnd(skipFrame, info);
}

// ---------------------------------------------------------------------------------------------
// Conversion kernels

static VL_FORCEINLINE u8 Expand5To8(u32 v) {
    return static_cast<u8>((v << 3) | (v >> 2));
}

void ConvertColor5551To8888(const u16* src, u32* dst, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        const u32 c = src[i];
        const u32 r = Expand5To8(c & 0x1F), g = Expand5To8((c >> 5) & 0x1F), b = Expand5To8((c >> 10) & 0x1F);
        const u32 a = (c & 0x8000) ? 0xFF : 0x00;
        dst[i] = r | (g << 8) | (b << 16) | (a << 24);
    }
}

void ConvertColor5551To888(const u16* src, u8* dst, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        const u32 c = src[i];
        dst[3 * i + 0] = Expand5To8(c & 0x1F);
        dst[3 * i + 1] = Expand5To8((c >> 5) & 0x1F);
        dst[3 * i + 2] = Expand5To8((c >> 10) & 0x1F);
    }
}
