#pragma once
// The graphics core: the two 2D engines, the two physical screens they feed and the frame
// hand-over to the front end's frame listener. Register values live in the ARM9 IO array
// (mmu.arm9Io); the bus functions call the latch operations after a write.
#include "types.h"

#include <memory>
#include <vector>

constexpr u32 GPU_SCREEN_WIDTH = 256;
constexpr u32 GPU_SCREEN_HEIGHT = 192;
constexpr u32 GPU_SCREEN_PIXELS = GPU_SCREEN_WIDTH * GPU_SCREEN_HEIGHT;

// Tag of the presented pixel format.
enum OutputPixelFormat : u32 {
    PIXEL_FORMAT_RGBA5551 = 0x20005145, // 16-bit, bit 15 opaque
    PIXEL_FORMAT_RGBA6665 = 0x20006186, // 32-bit, 6-bit channels, 5-bit alpha in the top byte
    PIXEL_FORMAT_RGBA8888 = 0x20008208,
};

// DISPCNT fields the first display path uses.
constexpr u32 DISPCNT_DISPLAY_MODE_SHIFT = 16;
constexpr u32 DISPCNT_DISPLAY_MODE_MASK = 0x3; // 0 off, 1 layers, 2 VRAM, 3 main-memory FIFO
constexpr u32 DISPCNT_VRAM_BLOCK_SHIFT = 18;
constexpr u32 DISPCNT_VRAM_BLOCK_MASK = 0x3; // bank A-D
constexpr u32 VRAM_BANK_SIZE_ABCD = 0x20000;

constexpr u32 ENGINE_A_IO_OFFSET = 0x0000; // 0x04000000
constexpr u32 ENGINE_B_IO_OFFSET = 0x1000; // 0x04001000
constexpr u32 IO_DISPCNT = 0x00;
constexpr u32 IO_BG0CNT = 0x08;
constexpr u32 IO_BG0HOFS = 0x10;
constexpr u32 IO_BG2X = 0x28;
constexpr u32 IO_BG2Y = 0x2C;
constexpr u32 IO_BG3X = 0x38;
constexpr u32 IO_BG3Y = 0x3C;
constexpr u32 IO_WININ = 0x48;
constexpr u32 IO_WINOUT = 0x4A;
constexpr u32 IO_MOSAIC = 0x4C;
constexpr u32 IO_BLDCNT = 0x50;
constexpr u32 IO_BLDALPHA = 0x52;
constexpr u32 IO_BLDY = 0x54;
constexpr u32 IO_DISPCAPCNT = 0x64;
constexpr u32 IO_MASTER_BRIGHT = 0x6C;
constexpr u32 DISPCAPCNT_ENABLE = 0x80000000u;

// Per-frame display information handed to the listener at frame end.
struct DisplayInfo {
    OutputPixelFormat colorFormat = PIXEL_FORMAT_RGBA5551;
    u32 pixelBytes = 2;
    u32 customWidth = GPU_SCREEN_WIDTH;
    u32 customHeight = GPU_SCREEN_HEIGHT;
    u32 pageCount = 1;
    u8 pageIndex = 0;
    void* masterFramebuffer = nullptr; // both screens, upper screen first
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
};

// One 2D engine's latched registers. Engine 0 (A, main) and engine 1 (B, sub).
class Engine2D {
  public:
    explicit Engine2D(int engineId);
    virtual ~Engine2D() = default;

    int EngineId() const { return engineId; }
    u32 IoOffset() const { return engineId == 0 ? ENGINE_A_IO_OFFSET : ENGINE_B_IO_OFFSET; }

    virtual void Reset();
    void LatchDisplayControl();
    void LatchBackgroundControl(int bg);
    void LatchScroll(int bg);
    void LatchReferencePoint(int bg);
    void LatchWindowInside();
    void LatchWindowOutside();
    void LatchMosaic();
    void LatchBlendControl();
    void LatchBlendFactors();
    void LatchBrightnessFactor();
    void LatchMasterBrightness();
    void UpdateLayerVisibility();

    // Renders one line of this engine into a 256-pixel RGBA5551 row.
    void RenderLine(u32 line, u16* dst) const;

    u32 dispCnt = 0;
    u32 displayMode = 0; // DISPCNT bits 16-17 (engine B: bit 16 only)
    u32 vramBlock = 0;   // DISPCNT bits 18-19
    u16 bgCnt[4] = {};
    u16 scrollX[4] = {};
    u16 scrollY[4] = {};
    s32 affineRefX[2] = {};
    s32 affineRefY[2] = {};
    u16 winIn = 0, winOut = 0, mosaic = 0, blendControl = 0, blendFactors = 0, brightnessFactor = 0;
    u16 masterBright = 0;
    bool layerEnabled[5] = {};
    bool layerOverride[5] = {true, true, true, true, true}; // user's layer switches

  protected:
    const u8* Io() const;
    u16 BackdropColor() const;

    int engineId;
};

class MainEngine2D final : public Engine2D {
  public:
    MainEngine2D() : Engine2D(0) {}
    void Reset() override;
    void LatchCaptureControl();
    u32 captureControl = 0;
};

class SubEngine2D final : public Engine2D {
  public:
    SubEngine2D() : Engine2D(1) {}
};

// One physical screen: 0 = upper, 1 = lower.
class DisplayScreen {
  public:
    // Makes engine 0 (main) or 1 (sub) feed this screen.
    void AttachEngine(int engine);

    int id = 0;
    int engineId = 0;
    u16* nativeBuffer16 = nullptr; // 256x192 RGBA5551, inside the current page
    u32 backlightLevel = 4;
    u64 backlightSum = 0;
};

class GpuCore final {
  public:
    GpuCore();
    ~GpuCore();
    GpuCore(const GpuCore&) = delete;
    GpuCore& operator=(const GpuCore&) = delete;

    void Destroy();
    void Reset();
    // Renders line 0-191 of both engines; line 0 begins a frame (honouring skipFrame).
    void DrawScanline(u32 line);
    void AccumulateBacklight();
    void FinishFrame();
    void ClearFramebuffers(u16 color5551);
    void SetFrameListener(GpuFrameListener* listener);
    // Changes the number of framebuffer pages (1-8); applied at once, outside a frame.
    void SetPageCount(u32 count);

    Engine2D& EngineOf(int engine) { return engine == 0 ? static_cast<Engine2D&>(mainEngine) : subEngine; }
    const u16* ScreenPixels(int screen) const { return screens[screen & 1].nativeBuffer16; }
    const u16* CurrentPage() const { return PageBase(pageIndex); }
    const DisplayInfo& GetDisplayInfo();

    MainEngine2D mainEngine;
    SubEngine2D subEngine;
    DisplayScreen screens[2];
    GpuFrameListener* eventHandler;
    OutputPixelFormat outputFormat = PIXEL_FORMAT_RGBA5551;
    bool skipFrame = false;      // set by the sequencer before line 0 from its 2D skip decision
    bool captureLatched = false; // DISPCAPCNT bit 31 as latched for this frame
    bool frameBegun = false;
    u64 frameCount = 0;
    u32 backlightLines = 0; // lines accumulated since the last frame end

    // Physical screen (0 upper, 1 lower) the main engine feeds.
    int MainEngineScreen() const { return screens[0].engineId == 0 ? 0 : 1; }
    u32 DispCapCnt() const;

  private:
    u16* PageBase(u32 page) { return framebuffer.data() + page * 2 * GPU_SCREEN_PIXELS; }
    const u16* PageBase(u32 page) const { return framebuffer.data() + page * 2 * GPU_SCREEN_PIXELS; }
    void BeginFrame();
    void BindPage();

    std::vector<u16> framebuffer; // pageCount pages of both screens
    u32 pageCount = 1;
    u8 pageIndex = 0;
    DisplayInfo displayInfo;
};

// The single graphics core object; created by InitSystem.
extern GpuCore* gpuCore;

// Colour conversion kernels used by the front ends and screenshot writers.
void ConvertColor5551To8888(const u16* src, u32* dst, u32 count);
// 5551 -> 8-bit R, G, B bytes (three per pixel), channel expansion v << 3 | v >> 2.
void ConvertColor5551To888(const u16* src, u8* dst, u32 count);
