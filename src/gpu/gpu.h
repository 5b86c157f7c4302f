#pragma once
// The graphics core: the two 2D engines, the two physical screens they feed, the native and
// scaled framebuffers and the frame hand-over to the front end's frame listener. Register values
// live in the ARM9 IO array (mmu.arm9Io); the bus functions call the latch operations after a write.
#include "core/MMU.h"
#include "gpu/color_tables.h"
#include "gpu/engine2d.h"
#include "gpu/frame_listener.h"
#include "gpu/gpu_types.h"
#include "types.h"

#include <algorithm>
#include <cstring>
#include <vector>

class EMUFILE;

constexpr u32 VRAM_BANK_SIZE_ABCD = 0x20000;

// One physical screen: 0 = upper, 1 = lower.
class DisplayScreen {
  public:
    // Makes engine 0 (main) or 1 (sub) feed this screen.
    void AttachEngine(int engine);

    int id = 0;
    int engineId = 0;
    u16* nativeBuffer16 = nullptr;   // 256x192 RGBA5551, inside the current page
    void* scaledBuffer = nullptr;    // W x H in the output format; null at 256x192 RGBA5551
    std::vector<u32> nativeBuffer32; // 32-bit native lines (RGBA6665 / RGBA8888 promotion)
    u64 width = GPU_SCREEN_WIDTH, height = GPU_SCREEN_HEIGHT;
    OutputPixelFormat format = PIXEL_FORMAT_RGBA5551;
    u32 backlightLevel = 4;
    u64 backlightSum = 0;
    u8 lineIsNative[192] = {};       // 0 where the line was composited at the scaled size
    u8 nativeLineComposed[192] = {}; // a scaled line whose native picture was composed on its own
    // 0 where the line's native picture is opaque throughout as drawn (display off, forced blank,
    // VRAM and main-memory display, and composited lines that stayed native over an opaque
    // backdrop), so that the frame's end need not set bit 15 there.
    u8 lineNeedsOpaque[192];
    // 1 where the frame shows the line already in the buffer, as drawn and finished before (its
    // inputs are proved unchanged): the frame's end leaves it alone.
    u8 lineReused[192] = {};
    DisplayScreen() { std::fill_n(lineNeedsOpaque, 192, u8{1}); }
};

class GpuCore final {
  public:
    GpuCore();
    ~GpuCore();
    GpuCore(const GpuCore&) = delete;
    GpuCore& operator=(const GpuCore&) = delete;

    void Destroy();
    void Reset();
    // Renders line 0-191 of both engines; line 0 begins a frame (honouring skipFrame). A middle line
    // of a repeated frame is shown again here, in the caller.
    void DrawScanline(u32 line) {
        if (line - 1 < GPU_SCREEN_HEIGHT - 2 && !framebuffer.empty() && ShowRepeatedLine(line)) return;
        DrawLineAfresh(line);
    }
    void AccumulateBacklight() {
        for (DisplayScreen& s : screens)
            s.backlightSum += s.backlightLevel;
        ++backlightLines;
    }
    void FinishFrame();
    void ClearFramebuffers(u16 color5551);
    void SetFrameListener(GpuFrameListener* listener);

    // Framebuffer requests, applied at the next line 0 (or at once outside a frame). A size below
    // 256x192 is ignored; a size beyond GPU_MAX_SCALE times native is refused with a message.
    bool SetFramebufferSize(u64 w, u64 h);
    void SetOutputFormat(OutputPixelFormat format);
    void SetPageCount(u32 count); // 1-8
    bool ApplyPendingFramebufferSettings();

    // 3D renderer selection: stored and applied at the next render start.
    int Request3DRendererChange(int index);
    bool Change3DRendererNow(int index);
    bool ApplyPending3DRendererChange();

    Engine2D& EngineOf(int engine) { return engine == 0 ? static_cast<Engine2D&>(mainEngine) : subEngine; }
    // The native 256x192 RGBA5551 picture of a screen (complete after the frame ends).
    const u16* ScreenPixels(int screen) const { return screens[screen & 1].nativeBuffer16; }
    // The presented picture of a screen: W x H in the output format (the native one at 256x192 5551).
    const void* PresentedPixels(int screen) const;
    const u16* CurrentPage() const { return PageNative(pageIndex); }
    const DisplayInfo& GetDisplayInfo();

    // Savestate chunk 7. Reading takes the chunk whole or not at all: on false nothing changed.
    void WriteSavestate(EMUFILE& os);
    bool ReadSavestate(EMUFILE& is, u32 size);
    // Once every chunk of a loaded state was read: which captured VRAM lines keep their scaled copy.
    void AfterStateLoad();

    // Scaled VRAM line of an engine VRAM address (banks A-D), or the blank line.
    const u16* GetScaledVramLine_5551(u32 address, u64 offset);
    const u16* GetScaledVramLine_6665(u32 address, u64 offset);
    const u32* GetScaledVramLine_8888(u32 address, u64 offset);
    // The native pixels of a VRAM line of banks A-D widened into the bank's scaled copy.
    void WidenVramLineToScaled(u32 bank, u32 line);

    MainEngine2D mainEngine;
    SubEngine2D subEngine;
    DisplayScreen screens[2];
    GpuFrameListener* eventHandler;
    OutputPixelFormat outputFormat = PIXEL_FORMAT_RGBA5551;
    u64 scaledWidth = GPU_SCREEN_WIDTH, scaledHeight = GPU_SCREEN_HEIGHT;
    ScaledLineInfo scaledLineInfo[257];
    bool skipFrame = false;                 // set by the sequencer before line 0 from its 2D skip decision
    bool captureLatched = false;            // DISPCAPCNT bit 31 as latched for this frame
    bool loadedCaptureLinesPending = false; // a loaded state's capture lines wait for AfterStateLoad
    bool frameBegun = false;
    u64 frameCount = 0;
    u32 backlightLines = 0; // lines accumulated since the last frame end
    u32 mainOnLowerScreen = 0;
    // 3D renderer wishes and figures.
    s32 pending3DRenderer = 0;
    u8 pending3DRendererFlag = 0;
    u64 render3DWidth = GPU_SCREEN_WIDTH, render3DHeight = GPU_SCREEN_HEIGHT;
    u32 render3DFps = 0;
    u32 rateFrames = 0; // frames drawn towards the next 3D rate (not in savestates)
    // Master brightness per line and engine, collected after line 191.
    u8 lineBrightnessMode[2][192] = {};
    u8 lineBrightnessIntensity[2][192] = {};
    bool linesBrightnessScaled[2] = {}; // some line of the engine brightens or darkens
    std::vector<u8> blankLine;          // zeros: VRAM outside banks A-D reads as transparent
    // A composited line whose inputs are unchanged since it was drawn into the buffer is shown
    // again as it stands (off: every line is drawn).
    bool lineReuseEnabled = true;
    u64 linesShownAgain = 0; // screen lines shown as they stood, since start-up
    // Set by every store to the engines' registers 0x00-0x6F (DISPSTAT and VCOUNT aside), cleared
    // at each frame's line 0: a frame without one repeats the last one's register changes.
    u8 displayRegistersWritten = 1;
    // No line drawn so far is shown again (the buffer or what the lines read changed unseen).
    void ForgetDrawnLines() { ++drawEpoch; }

    // Physical screen (0 upper, 1 lower) the main engine feeds.
    int MainEngineScreen() const { return screens[0].engineId == 0 ? 0 : 1; }
    u32 DispCapCnt() const;
    u32 PixelBytes() const { return PixelBytesOf(outputFormat); }
    bool HasScaledBuffer() const {
        return scaledWidth != GPU_SCREEN_WIDTH || scaledHeight != GPU_SCREEN_HEIGHT ||
               outputFormat != PIXEL_FORMAT_RGBA5551;
    }

  private:
    u64 PageBytes() const;
    u16* PageNative(u32 page) { return reinterpret_cast<u16*>(framebuffer.data() + page * PageBytes()); }
    const u16* PageNative(u32 page) const {
        return reinterpret_cast<const u16*>(framebuffer.data() + page * PageBytes());
    }
    void BeginFrame();
    void BindPage();
    // DrawScanline for a line not shown again as its frame repeats.
    void DrawLineAfresh(u32 line);
    template <typename F> void Request(F change);
    void RebuildGeometry();
    void AllocateFramebuffers();
    void FinishScreens();
    void WidenScreenLine(DisplayScreen& s, u32 line);
    void CollectLineBrightness();
    void ApplyScreenBrightness();
    void RenderEngineLine(Engine2D& engine, DisplayScreen& screen, u32 line);
    bool ComposeNativeCopy(Engine2D& engine, LineCompositeState& state, const u8* affineBefore, u16* dst);
    void CaptureLine(u32 line);
    void CaptureScaledSourceA(u32 line, const u16* native, u16* dst);
    void CaptureScaledSourceB(u32 line, const u16* native, u32 vramBank, u32 vramLine, bool fromVram,
                              u16* dst);
    void CaptureScaledSourceA32(u32 line, const u16* native, u32* dst);
    void CaptureScaledSourceB32(u32 line, const u16* native, u32 vramBank, u32 vramLine, bool fromVram,
                                u32* dst);
    void WriteScaledCapture(u32 line, const void* captured, u32 bank, u32 vramLine, u32 firstColumn,
                            u32 columns);
    bool ShowCapturedVramLine(u32 bank, u32 line, DisplayScreen& screen);
    void Capture3DLine(u32 line, u16* dst);

    // What a screen line was drawn from. The engine's registers before the line and the display
    // memories' epoch (one epoch lasts while no store reaches palette, VRAM or OAM and no bank is
    // mapped anew) decide the picture, given the frame-wide settings BeginFrame checks; the affine
    // block after the line is what drawing it leaves in the registers.
    static constexpr u32 DRAWN_REGISTER_BYTES = 0x70; // DISPCNT .. MASTER_BRIGHT
    struct DrawnLine {
        u64 frame = 0; // drawn in this frame: not finished yet
        u32 engine = 0;
        alignas(16) u8 registers[DRAWN_REGISTER_BYTES];
        alignas(16) u8 affineAfter[Engine2D::AFFINE_BLOCK_BYTES];
    };
    bool DrawnLineShowable(const Engine2D& engine) const;
    // Where the frame keeps records (see BeginDrawnLines): the buffer's line was drawn in an earlier
    // frame by this engine from the registers it has now, in this epoch.
    bool DrawnLineMatches(const Engine2D& engine, const DisplayScreen& screen, u32 line) const {
        const DrawnLine& d = drawnLines[screen.id][line];
        return drawnEpochs[screen.id][line] == drawEpoch && d.frame != drawFrame &&
               d.engine == static_cast<u32>(engine.EngineId()) && DrawnFromRegisters(engine, d);
    }
    bool DrawnFromRegisters(const Engine2D& engine, const DrawnLine& record) const;
    VL_FORCEINLINE void ShowLineAgain(Engine2D& engine, DisplayScreen& screen, u32 line) {
        // What drawing the line would leave: the reference points stepped as its layers step them.
        std::memcpy(engine.ioRegisters + Engine2D::AFFINE_BLOCK_OFFSET,
                    drawnLines[screen.id][line].affineAfter, Engine2D::AFFINE_BLOCK_BYTES);
        engine.lineComposed = true;
        screen.lineIsNative[line] = 1;
        screen.nativeLineComposed[line] = 0;
        screen.lineNeedsOpaque[line] = 0;
        screen.lineReused[line] = 1;
        ++linesShownThisFrame;
        ++linesShownAgain;
    }
    // A frame whose line 0 both screens showed again, after a frame that kept every line (drew it
    // with a record or showed it again) with no register store since its line 0, sees each line's
    // registers as that frame did while no store reaches the registers or the display memories
    // and the lines come in order: a middle line is shown again without comparing them.
    bool ShowRepeatedLine(u32 line) {
        if (!frameRepeats || displayRegistersWritten || mmu.displayMemoryWritten || line != nextDrawnLine ||
            linesIrregular || drawEpoch != frameStartEpoch || skipFrame)
            return false;
        Engine2D& upper = EngineOf(screens[0].engineId);
        Engine2D& lower = EngineOf(screens[1].engineId);
        if (drawnLines[0][line].engine != static_cast<u32>(upper.EngineId()) ||
            drawnLines[1][line].engine != static_cast<u32>(lower.EngineId()))
            return false;
        nextDrawnLine = line + 1;
        ShowScreenLineAgain<0>(upper, line);
        ShowScreenLineAgain<1>(lower, line);
        linesShownThisFrame += 2;
        linesShownAgain += 2;
        return true;
    }
    // ShowLineAgain on screen S, its counts left to the caller.
    template <int S> VL_FORCEINLINE void ShowScreenLineAgain(Engine2D& engine, u32 line) {
        DisplayScreen& screen = screens[S];
        std::memcpy(engine.ioRegisters + Engine2D::AFFINE_BLOCK_OFFSET, drawnLines[S][line].affineAfter,
                    Engine2D::AFFINE_BLOCK_BYTES);
        engine.lineComposed = true;
        screen.lineIsNative[line] = 1;
        screen.nativeLineComposed[line] = 0;
        screen.lineNeedsOpaque[line] = 0;
        screen.lineReused[line] = 1;
    }
    // Both screens' lines shown as they stand, or neither.
    bool ShowBothLinesAgain(u32 line) {
        Engine2D& upper = EngineOf(screens[0].engineId);
        Engine2D& lower = EngineOf(screens[1].engineId);
        if (!DrawnLineMatches(upper, screens[0], line) || !DrawnLineMatches(lower, screens[1], line))
            return false;
        ShowLineAgain(upper, screens[0], line);
        ShowLineAgain(lower, screens[1], line);
        return true;
    }
    // A line about to be drawn: its record, with the registers it is drawn from, or null where the
    // line is drawn in a form not shown again.
    DrawnLine* BeginDrawnLineRecord(const Engine2D& engine, const DisplayScreen& screen, u32 line) {
        drawnEpochs[screen.id][line] = 0;
        return engine.displayMode == 1 ? RecordDrawnLine(engine, drawnLines[screen.id][line]) : nullptr;
    }
    DrawnLine* RecordDrawnLine(const Engine2D& engine, DrawnLine& record);
    void FinishDrawnLine(DrawnLine& record, const Engine2D& engine);
    void BeginDrawnLines();
    // A store since the last look starts a new epoch.
    void NoteDisplayMemoryStores() {
        if (mmu.displayMemoryWritten) {
            mmu.displayMemoryWritten = 0;
            ++drawEpoch;
        }
    }
    // Before a line is drawn.
    void NoteLineDrawn(u32 line) {
        NoteDisplayMemoryStores();
        linesIrregular |= line != nextDrawnLine;
        nextDrawnLine = line + 1;
        linesUnfinished = true;
    }
    void FinishDrawnLines();
    DrawnLine drawnLines[2][192];
    // The epoch each line was drawn in (0: drawn in a form not shown again); apart from the records,
    // so that the lines drawn afresh read and write only these.
    u64 drawnEpochs[2][192] = {};
    u64 drawEpoch = 1;
    u64 drawFrame = 1;
    u32 nextDrawnLine = 0;
    u32 linesShownThisFrame = 0;
    u32 linesRecordedThisFrame = 0; // lines drawn with a finished record
    bool repeatsLastFrame = false;  // the last frame kept every line with no register store since
    bool frameRepeats = false;      // and this frame's line 0 was shown again on both screens
    u64 frameStartEpoch = 0;
    bool frameKeepsRecords = false; // the frame draws into the buffer the last one finished, and
                                    // no store reached the display memories during that one
    bool linesUnfinished = false;   // lines drawn since the last frame's end
    bool linesIrregular = false;    // this frame's lines did not come 0, 1, .. 191 each once

    std::vector<u8> framebuffer; // pageCount pages: native both screens, then scaled both screens
    u32 pageCount = 1;
    u8 pageIndex = 0;
    DisplayInfo displayInfo;
    struct Pending {
        bool active = false;
        OutputPixelFormat format = PIXEL_FORMAT_RGBA5551;
        u64 w = GPU_SCREEN_WIDTH, h = GPU_SCREEN_HEIGHT;
        u32 pages = 1;
    } pending;
    // Main-memory display FIFO: 16 words in flight, two pixels per word.
    bool engineLatchedEnabled[2] = {true, true};

  public:
    // One line (256 pixels) from the main-memory display FIFO.
    void ReadDisplayFifoLine(u16* dst);
};

// Writes the current graphics core's chunk (nothing without one).

// The single graphics core object; created by InitSystem.
extern GpuCore* gpuCore;
