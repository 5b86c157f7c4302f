#pragma once
// The 2D engine records: latched registers, background states, the per-line compositing record,
// window masks, sprite planes and the line buffers of one engine.
//
// Filled by the engine core (this folder): every latch, the line geometry and settings of
// LineCompositeState, the window masks, the sprite planes and PriorityLayerList, the display
// modes and capture. Filled by the layer renderers (backgrounds, compositors, pixel operations):
// the cursors and target lines of LineCompositeState while a layer is composited, bgColorLine /
// bgOpacityLine and their scaled twins, bgMosaicCache, and the layer-id buffers' contents.
#include "core/io_registers.h"
#include "gpu/gpu_types.h"
#include "gpu/text_color_pairs.h"

#include <atomic>
#include <memory>
#include <vector>

class GpuCore;
class WorkerTask;
class Engine2D;

// Kind of a background by BG mode and BGnCNT.
enum BgType : s32 {
    BG_TYPE_NONE = 0,
    BG_TYPE_TEXT = 1,
    BG_TYPE_AFFINE = 2,
    BG_TYPE_LARGE_BITMAP = 3,
    BG_TYPE_EXTENDED = 4,
    // sub-types of BG_TYPE_EXTENDED
    BG_TYPE_EXT_TILED = 5,     // 16-bit map entries (BGnCNT bit 7 clear)
    BG_TYPE_EXT_BITMAP256 = 6, // bit 7 set, bit 2 clear
    BG_TYPE_EXT_DIRECT = 7,    // bits 7 and 2 set
};

// The affine register group of BG2 (block offset 0x20) or BG3 (0x30), in the hardware layout.
// X and Y are the running reference point of the line being drawn (20.8 in the low 28 bits).
struct AffineBgParams {
    s16 PA, PB, PC, PD;
    s32 X, Y;
};
static_assert(sizeof(AffineBgParams) == 16);

struct BgLayerState {
    u32 id = 0;
    u16 control = 0;
    u16 rawXOffset = 0, rawYOffset = 0;
    u16 width = 0, height = 0;
    s32 type = BG_TYPE_NONE;
    s32 subType = BG_TYPE_NONE;
    u8 priority = 0;
    u8 enabled = 0; // DISPCNT bit 8+n and the user's layer switch
    u8 mosaic = 0;
    u8 wrap = 0; // BG2/BG3: 1 wraps at the BG edge, 0 clips
    u8 extPaletteSlot = 0;
    u8* const* extPalette = nullptr; // the engine's pointer to that extended palette slot
    u32 vramBase = 0;
    u32 bitmapBase = 0;
    u32 tileMapBase = 0;
    u32 tileBase = 0;
    s16 xOffset = 0, yOffset = 0;
};

struct PriorityLayerList {
    u8 bgLayerIds[4] = {};
    u8 bgLayerCount = 0;
    u8 spritePixelX[256] = {};
    u16 spritePixelCount = 0;
};

// One row per mosaic block size s = 1..16 (row s-1): block-start flag and source column per position.
struct MosaicRow {
    u8 blockStart[256];
    u8 sourceColumn[256];
    u32 sourceColumn32[256];
};
static_assert(sizeof(MosaicRow) == 1536);
extern MosaicRow MosaicLookupTable[16];

// Geometry of one native line in the scaled framebuffer.
struct ScaledLineInfo {
    u64 nativeLine = 0;
    u64 scaledLineIndex = 0; // first scaled line
    u64 scaledWidth = GPU_SCREEN_WIDTH;
    u64 scaledLineCount = 1;
    u64 scaledPixelCount = GPU_SCREEN_WIDTH;
    u64 nativePixelOffset = 0;
    u64 scaledPixelOffset = 0;
    // Widens 256 32-bit pixels over this line's scaled rows.
    static void WidenLine32(const ScaledLineInfo& info, const u32* src, u32* dst);
};

// The latched compositing settings: held by the engine, copied into each line's record at BeginLine.
struct LineCompositeSettings {
    u32 lastLayerId = LAYER_ID_BACKDROP;
    u32 currentLayerId = 0;
    BgLayerState* currentBgLayer = nullptr;
    u32 displayMode = 0;
    u16 backdropRaw = 0;
    u16 backdropColor16 = 0;
    u32 backdropColor32 = 0;
    u32 colorEffect = 0;
    u8 blendEva = 0, blendEvb = 0;
    u8 brightnessEvy = 0;
    u32 masterBrightnessMode = 0;
    u8 masterBrightnessIntensity = 0;
    u8 masterBrightnessAtLimit = 0;
    const u8* blendTable = nullptr;
    const u16* brightUpTable16 = nullptr;
    const u32* brightUpTable6665 = nullptr;
    const u32* brightUpTable8888 = nullptr;
    const u16* brightDownTable16 = nullptr;
    const u32* brightDownTable6665 = nullptr;
    const u32* brightDownTable8888 = nullptr;
    // BG0-BG3, sprites, colour effect: 0x00 or 0xFF
    u8 win0LayerEnable[6] = {};
    u8 win1LayerEnable[6] = {};
    u8 winOutLayerEnable[6] = {};
    u8 objWinLayerEnable[6] = {};
    u8 windowFlags = 0; // bits 0-2 win0/win1/OBJ enabled; 3-4 line inside win0/win1 vertically
    u8 layerEnableBits = 0;
    u8 windowsEnabled = 0;
    u8 firstTarget[6] = {};
    u8 secondTarget[6] = {};
    u8 anySecondTarget = 0;
    const MosaicRow* bgMosaicWidthRow = nullptr;
    const MosaicRow* bgMosaicHeightRow = nullptr;
    const MosaicRow* objMosaicWidthRow = nullptr;
    const MosaicRow* objMosaicHeightRow = nullptr;
    u8 bgMosaicActive = 0, objMosaicActive = 0;
    u32 objTileMapping2D = 1;
    u8 objTileBoundaryShift = 5;
    u8 objBitmapBoundaryShift = 7;
};

struct LineCompositeState : ScaledLineInfo, LineCompositeSettings {
    void* targetColorLine = nullptr;
    u16* nativeColorLine = nullptr;
    void* scaledColorLine = nullptr;
    u8* targetLayerIdLine = nullptr;
    u8* nativeLayerIdLine = nullptr;
    u8* scaledLayerIdLine = nullptr;
    u64 nativeX = 0;
    u64 scaledX = 0;
    void** activeColorCursor = nullptr;
    u16* colorCursor16 = nullptr;
    u32* colorCursor32 = nullptr;
    u8* layerIdCursor = nullptr;
    Engine2D* engine = nullptr;
    // The native line holds no backdrop yet: the first layer drawn straight into it may draw the
    // backdrop itself where it shows nothing; any other drawing fills the line first.
    u8 backdropPending = 0;
    // 0x8000 where the native line is the screen's final picture (RGBA5551, no scaled buffer): the
    // backdrop goes in opaque, as every layer draws, and the frame's end has nothing to set there.
    u16 backdropOpaqueBit = 0;
};

constexpr u32 ENGINE_A_VRAM_BG = 0x06000000;
constexpr u32 ENGINE_B_VRAM_BG = 0x06200000;
constexpr u32 ENGINE_A_VRAM_OBJ = 0x06400000;
constexpr u32 ENGINE_B_VRAM_OBJ = 0x06600000;

class Engine2D {
  public:
    explicit Engine2D(int engineId);
    virtual ~Engine2D();
    Engine2D(const Engine2D&) = delete;
    Engine2D& operator=(const Engine2D&) = delete;

    int EngineId() const { return engineId; }
    u32 IoOffset() const { return engineId == 0 ? 0 : IO_ENGINE_B; }

    virtual void Reset();
    // Sizes the scaled buffers for one screen of w x h in a format (called by the core).
    void AllocateScaledBuffers(u64 w, u64 h, OutputPixelFormat format);

    // Register latches, called by the bus after the bytes were stored in the IO array.
    void LatchDisplayControl();
    void LatchBgControl(int bg);
    void LatchBgScroll(int bg); // BGnHOFS and BGnVOFS
    void LatchBgScroll_BG0H() { LatchBgScroll(0); }
    void LatchBgScroll_BG0V() { LatchBgScroll(0); }
    void LatchBgScroll_BG1H() { LatchBgScroll(1); }
    void LatchBgScroll_BG1V() { LatchBgScroll(1); }
    void LatchBgScroll_BG2H() { LatchBgScroll(2); }
    void LatchBgScroll_BG2V() { LatchBgScroll(2); }
    void LatchBgScroll_BG3H() { LatchBgScroll(3); }
    void LatchBgScroll_BG3V() { LatchBgScroll(3); }
    // Bytes `off` .. `off + width - 1` of the engine's registers written: the bytes that belong to
    // BG2X, BG2Y, BG3X or BG3Y go into that register's written copy, and only that coordinate's
    // running reference point restarts from it.
    void LatchAffineOrigin(u32 off, u32 width);
    void LatchWindowInside();
    void LatchWindowOutside();
    void LatchMosaic();
    void LatchBlendControl();
    void LatchBlendFactors();
    void LatchBrightnessFactor();
    void LatchMasterBrightness();
    void UpdateLayerVisibility();
    // After line 191: the reference points restart from the written values.
    void RestoreAffineOrigins();
    // A line that is not rendered still steps the reference points.
    void AdvanceAffineReferencePoints();

    // Copies the latched settings into the line's record and works out the backdrop.
    void BeginLine(u32 line);
    // BeginLine for a line of a display that is off (displayMode 0): the record's display mode alone
    // (what the frame's brightness pass reads; a capture of the line begins it in full itself).
    void BeginLineOff(u32 line);
    // Frame start: the sprite planes and OBJ window of the lines sprites drew on are cleared. (The
    // layer ids of a line are filled as the line is composited, so they need nothing here.)
    void ResetFrameBuffers();
    // Sprites of the line into the sprite planes and the per-priority column lists.
    void RenderSpriteLine(LineCompositeState& state);
    // Window masks of the line (windows enabled).
    void BuildWindowMasks(LineCompositeState& state);
    // Sprites of the line into the sprite planes (below the per-priority lists).
    void DrawSpriteLine(LineCompositeState& state);
    // The sprites whose box covers each line, from spriteOamCopy.
    void BuildSpriteLines();
    // Layer loop: backdrop, sprites, masks, then priorities 3..0.
    template <bool WIN, OutputPixelFormat FORMAT> void ComposeLayers(LineCompositeState& state);
    void ComposeLine(LineCompositeState& state, OutputPixelFormat format);

    // Viewer entries of the tool windows, called between frames; neither changes anything the
    // engine's frame uses. The whole layer (0-3) by its type into out, width x height pixels row
    // after row: only its opaque pixels, as colours with bit 15 set (the others left alone);
    // nothing for a layer of no renderable type.
    void RenderLayerForViewer(int layer, u16* out) const;
    // Every sprite's pixels on the line into out (256 colours): where opaque and of a smaller
    // priority value than priority[x] (256 bytes), which then takes it.
    void RenderSpritesForViewer(u32 line, u16* out, u8* priority);

    AffineBgParams& Affine(int bg) {
        return *reinterpret_cast<AffineBgParams*>(ioRegisters + (bg == 2 ? 0x20 : 0x30));
    }
    u16 ReadIo16(u32 off) const;
    u32 ReadIo32(u32 off) const;

    // Registers
    u8* ioRegisters = nullptr;
    // BG2 and BG3 rotation blocks (PA..PD, X, Y): the layers step their reference points per line.
    static constexpr u32 AFFINE_BLOCK_OFFSET = 0x20, AFFINE_BLOCK_BYTES = 0x20;
    // The screen buffers this engine draws into (set by the core for each line).
    u16* screenNativeBuffer = nullptr;
    u8* screenScaledBuffer = nullptr;
    GpuCore* gpuCore = nullptr;
    const u16* bgPalette = nullptr;
    const u16* objPalette = nullptr;
    const u8* oam = nullptr;
    u32 vramBgBase = ENGINE_A_VRAM_BG;
    u32 vramObjBase = ENGINE_A_VRAM_OBJ;
    u32 dispCnt = 0;
    u32 displayMode = 0; // 0 off, 1 layers, 2 VRAM, 3 main-memory FIFO (engine B: 0, 1)
    u32 vramBlock = 0;   // DISPCNT bits 18-19
    u32 bgMode = 0;
    bool layerOverride[5] = {true, true, true, true, true}; // user's layer switches
    bool engineEnabled = true;                              // user's engine switch
    s32 affineOrigin[2][2] = {};                            // BG2/BG3 X, Y as written (bytes merged)

    BgLayerState bgLayers[4];
    PriorityLayerList priorityLists[4];
    // The first background the layer loop draws is a direct-colour bitmap or a text layer (it may
    // draw the backdrop itself, see LineCompositeState::backdropPending).
    u8 firstLayerDrawsBackdrop = 0;
    LineCompositeSettings latched;
    LineCompositeState lineStates[257];
    u8 lineIsNative[192] = {};
    bool lineComposed = false; // the layer loop ran for the current line
    // Set while a line is composed again at 256 pixels for the native picture: the 3D layer
    // reads the renderer's native-size frame.
    bool composingNativeCopy = false;

    // Window masks of the current line, per layer id 0-4.
    alignas(16) u8 windowLayerMask[5][256];
    alignas(16) u8 windowEffectMask[5][256];
    u8* scaledWindowLayerMask[5] = {};
    u8* scaledWindowEffectMask[5] = {};

    // Sprite planes.
    alignas(16) u16 spriteColorLine[256];
    alignas(16) u8 spriteAlphaLines[192][256];
    alignas(16) u8 spriteModeLines[192][256];
    alignas(16) u8 spritePriorityLines[192][256];
    alignas(16) u8 objWindowLines[192][256];
    alignas(16) u8 spriteOamIndexLine[256];
    u8 spritePlanesDirty[192] = {}; // a sprite drew into the line's planes since they were cleared
    // The sprites whose box covers each line, in OAM order, taken from a copy of OAM; used on the lines
    // that find OAM still equal to the copy.
    alignas(16) u8 spriteOamCopy[0x400] = {};
    u8 spriteLineCount[192] = {};
    u8 spriteLineIndex[192][128];
    bool spriteLinesValid = false;
    std::vector<u16> scaledSpriteColorLine;
    std::vector<u8> scaledSpriteAlphaLine;
    std::vector<u8> scaledSpriteModeLine;
    u8 scaledSpriteLineStale = 0;
    u32 bitmapSpriteCaptureAddr = 0;

    // BG work lines.
    alignas(16) u16 bgColorLine[256];
    alignas(16) u8 bgOpacityLine[256];
    std::vector<u16> scaledBgColorLine;
    std::vector<u8> scaledBgOpacityLine;
    alignas(16) u16 bgMosaicCache[4][320];
    TextColorPairs textColorPairs; // of the standard palette's 16-colour palettes

    // Layer ids and the engine's own buffers (display mode != 1: composited only for capture).
    alignas(16) u8 nativeLayerIds[192 * 256];
    std::vector<u8> scaledLayerIds;
    std::vector<u8> ownScaledColor;
    alignas(16) u16 nativeWorkLine[256];

    // Backdrop fill ahead of the emulation thread: after a frame whose every line was promoted with
    // nothing but the backdrop, a worker fills the screen's scaled lines with the backdrop while the
    // emulation thread draws; a line promoted with the backdrop alone waits for its fill, one with
    // more stops the worker. Only on hosts with two or more processors.
    void StartBackdropFill(const LineCompositeState& s);
    void StopBackdropFill();
    // Waits until the worker has filled the line.
    void WaitBackdropFill(u32 line) const;
    // The scaled line the worker fills (or has filled) for `line`.
    const void* BackdropFillLine(u32 line) const;
    bool backdropFillAllowed = true; // off: every line fills inline (tests, benchmarks)
    std::unique_ptr<WorkerTask> backdropFillTask;
    u8 backdropFillActive = 0;
    u8 backdropOnlyLineCount = 0;
    std::atomic<u32> backdropFillProgress{0}; // lines filled, from line 0
    std::atomic<u32> backdropFillControl{0};  // bit 7: stop request
    u16 backdropFillColor16 = 0;
    u32 backdropFillColor32 = 0;
    u8* backdropFillBase = nullptr; // the screen's scaled framebuffer
    u32 backdropFillPixelBytes = 2;
    const ScaledLineInfo* backdropFillLines = nullptr;

  protected:
    void UpdateBgLayer(int bg);
    void BuildPriorityLists();
    int engineId;

  private:
    std::vector<u8> windowMaskStore;    // scaled mask rows
    std::vector<u8> scaledWindowRegion; // covering window of each scaled column
};

// Engine A: the 3D layer, the VRAM and main-memory display modes and display capture.
class MainEngine2D final : public Engine2D {
  public:
    MainEngine2D();
    void Reset() override;
    void LatchCaptureControl();
    // True when the VRAM line (bank 0-3, line 0-255) holds valid scaled capture data.
    bool HasVramLineChangedSinceCapture(u32 bank, u32 line);

    u32 captureControl = 0;
    u8 captureEva = 0, captureEvb = 0;
    // Scaled copies of banks A-D: 256 lines of 256 native columns each, widened.
    std::vector<u8> scaledVramBanks[4];
    u8 vramLineIsNative[4][256];
    std::vector<u8> captureSnapshot[4]; // 128 KB per bank, the bytes last captured
    u32 captureNativeLineCount[4] = {256, 256, 256, 256};
    // One captured line at the scaled resolution: sources A and B and their blend (RGBA5551; for
    // the RGBA8888 output the 32-bit lines, so a captured picture keeps eight bits a channel).
    std::vector<u16> scaledCaptureA, scaledCaptureB, scaledCaptureOut;
    std::vector<u32> scaledCaptureA32, scaledCaptureB32, scaledCaptureOut32;
};

class SubEngine2D final : public Engine2D {
  public:
    SubEngine2D() : Engine2D(1) {}
};
