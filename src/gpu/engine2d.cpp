// Engine records: construction, reset and the register latches.
#include "gpu/engine2d.h"

#include "core/MMU.h"
#include "gpu/color_tables.h"
#include "gpu/gpu.h"
#include "utils/threads.h"

#include <algorithm>
#include <cstring>

namespace {
// BG type by BG mode (rows) and BG number.
constexpr s32 BG_MODE_TYPES[8][4] = {
    {1, 1, 1, 1}, {1, 1, 1, 2}, {1, 1, 2, 2}, {1, 1, 1, 4},
    {1, 1, 2, 4}, {1, 1, 4, 4}, {0, 0, 3, 0}, {0, 0, 0, 0},
};
constexpr u16 TEXT_SIZES[4][2] = {{256, 256}, {512, 256}, {256, 512}, {512, 512}};
constexpr u16 BITMAP_SIZES[4][2] = {{128, 128}, {256, 256}, {512, 256}, {512, 512}};
constexpr u16 LARGE_SIZES[4][2] = {{512, 1024}, {1024, 512}, {0, 0}, {0, 0}};

// Spreads the low bits into bytes of 0xFF or 0x00, one for each layer: bits 0x21 with count 6 set
// out[0] and out[5] and clear the other four.
void FlagBits(u8* out, u32 bits, int count) {
    for (int i = 0; i < count; ++i)
        out[i] = ((bits >> i) & 1) ? 0xFF : 0x00;
}
} // namespace

Engine2D::Engine2D(int id) : engineId(id) {
    ioRegisters = mmu.arm9Io + IoOffset();
    // Each engine has 0x400 bytes of palette memory, backgrounds in the lower half and sprites in
    // the upper, and 0x400 bytes of OAM.
    bgPalette = reinterpret_cast<const u16*>(mmu.PaletteMemory + (id == 0 ? 0x000 : 0x400));
    objPalette = reinterpret_cast<const u16*>(mmu.PaletteMemory + (id == 0 ? 0x200 : 0x600));
    oam = mmu.OamMemory + (id == 0 ? 0x000 : 0x400);
    vramBgBase = id == 0 ? ENGINE_A_VRAM_BG : ENGINE_B_VRAM_BG;
    vramObjBase = id == 0 ? ENGINE_A_VRAM_OBJ : ENGINE_B_VRAM_OBJ;
    for (u32 bg = 0; bg < 4; ++bg)
        bgLayers[bg].id = bg;
    for (u32 line = 0; line < 257; ++line)
        lineStates[line].engine = this;
    // Every line starts marked, so the first ResetFrameBuffers fills all sprite planes, including
    // the priority plane whose empty value is not zero.
    std::memset(spritePlanesDirty, 1, sizeof spritePlanesDirty);
    AllocateScaledBuffers(GPU_SCREEN_WIDTH, GPU_SCREEN_HEIGHT, PIXEL_FORMAT_RGBA5551);
}

Engine2D::~Engine2D() {
    // The fill has to be stopped before its task object is destroyed.
    StopBackdropFill();
    backdropFillTask.reset();
}

u16 Engine2D::ReadIo16(u32 off) const {
    return ReadLE16(ioRegisters, off);
}
u32 Engine2D::ReadIo32(u32 off) const {
    return ReadLE32(ioRegisters, off);
}

// Sizes the per-line buffers to w and the frame buffers to w * h. The backdrop fill is stopped
// first because assign can move the storage. Old contents are lost: colours become 0, layer ids
// the backdrop and window masks fully open.
void Engine2D::AllocateScaledBuffers(u64 w, u64 h, OutputPixelFormat format) {
    StopBackdropFill();
    scaledSpriteColorLine.assign(w, 0);
    scaledSpriteAlphaLine.assign(w, 0);
    scaledSpriteModeLine.assign(w, 0);
    scaledBgColorLine.assign(w, 0);
    scaledBgOpacityLine.assign(w, 0);
    scaledLayerIds.assign(w * h, LAYER_ID_BACKDROP);
    ownScaledColor.assign(w * h * PixelBytesOf(format), 0);
    // One store holds ten rows of w bytes, five layer masks and then five effect masks. With w =
    // 256, layer mask 4 starts at byte 1024 and effect mask 0 at 1280. The row pointers are set
    // again below since the old ones may point into freed memory.
    windowMaskStore.assign(w * 10, 0xFF);
    scaledWindowRegion.assign(w, 0);
    for (int i = 0; i < 5; ++i) {
        scaledWindowLayerMask[i] = windowMaskStore.data() + w * i;
        scaledWindowEffectMask[i] = windowMaskStore.data() + w * (5 + i);
    }
}

// Brings the engine to its start state in two steps: clear everything derived, then latch it again
// from the registers. The latches must come last, because clearing latched and bgLayers would wipe
// their results. layerOverride is left alone, so a layer switched off there stays off.
void Engine2D::Reset() {
    dispCnt = 0;
    displayMode = 0;
    vramBlock = 0;
    bgMode = 0;
    std::memset(affineOrigin, 0, sizeof affineOrigin);
    latched = LineCompositeSettings{};
    for (BgLayerState& bg : bgLayers)
        bg = BgLayerState{bg.id};
    std::memset(windowLayerMask, 0xFF, sizeof windowLayerMask);
    std::memset(windowEffectMask, 0xFF, sizeof windowEffectMask);
    std::fill(windowMaskStore.begin(), windowMaskStore.end(), 0xFF);
    std::memset(bgMosaicCache, 0xFF, sizeof bgMosaicCache);
    std::memset(lineIsNative, 1, sizeof lineIsNative);
    bitmapSpriteCaptureAddr = 0;
    StopBackdropFill();
    backdropOnlyLineCount = 0;
    std::memset(nativeLayerIds, LAYER_ID_BACKDROP, sizeof nativeLayerIds);
    std::fill(scaledLayerIds.begin(), scaledLayerIds.end(), LAYER_ID_BACKDROP);
    // Marking all lines makes the ResetFrameBuffers call below clear every line, not just those
    // drawn since the last clear.
    std::memset(spritePlanesDirty, 1, sizeof spritePlanesDirty);
    ResetFrameBuffers();
    // Every latch from the (cleared or restored) register block.
    LatchDisplayControl();
    for (int bg = 0; bg < 4; ++bg)
        LatchBgScroll(bg);
    LatchWindowInside();
    LatchWindowOutside();
    LatchMosaic();
    LatchBlendControl();
    LatchBlendFactors();
    LatchBrightnessFactor();
    LatchMasterBrightness();
}

// Empties the sprite planes of the marked lines and drops their marks. Code that writes to any of
// these planes must set the line's mark, or its pixels stay there for the next frame.
void Engine2D::ResetFrameBuffers() {
    // Eight lines' flags a look: most frames draw sprites on few lines or none.
    for (u32 group = 0; group < 192; group += 8) {
        u64 flags;
        std::memcpy(&flags, spritePlanesDirty + group, sizeof flags);
        if (!flags) continue;
        for (u32 line = group; line < group + 8; ++line) {
            if (!spritePlanesDirty[line]) continue;
            spritePlanesDirty[line] = 0;
            std::memset(spriteAlphaLines[line], 0, 256);
            std::memset(spriteModeLines[line], 0, 256);
            // 127 is the largest signed byte, so an empty column loses the signed priority compare
            // to any sprite (see DrawBitmapSpriteSpan).
            std::memset(spritePriorityLines[line], 127, 256);
            std::memset(objWindowLines[line], 0, 256);
        }
    }
}

// Decodes DISPCNT, then everything that hangs on it. dispCnt and bgMode must be stored before
// UpdateBgLayer reads them, and the visibility pass comes last because the priority lists need the
// new layer types and priorities.
void Engine2D::LatchDisplayControl() {
    dispCnt = ReadIo32(REG_DISPCNT);
    // Engine B has only the "off" and "layers" display modes.
    displayMode = DISPCNT_DISPLAY_MODE.Get(dispCnt) & (engineId == 0 ? 0x3 : 0x1);
    vramBlock = DISPCNT_VRAM_BLOCK.Get(dispCnt);
    bgMode = DISPCNT_BG_MODE.Get(dispCnt);
    LineCompositeSettings& s = latched;
    s.displayMode = displayMode;
    // Bits 3 and 4 are carried over; the window enable bits replace the rest.
    s.windowFlags = static_cast<u8>((s.windowFlags & 0x18) | DISPCNT_WINDOW_ENABLE.Get(dispCnt));
    s.windowsEnabled = DISPCNT_WINDOW_ENABLE.Get(dispCnt) != 0;
    s.objTileMapping2D = DISPCNT_OBJ_TILE_1D.Get(dispCnt) ? 0 : 1;
    // Shift for the sprite tile step in bytes: field 0 gives 32, field 3 gives 256.
    s.objTileBoundaryShift = static_cast<u8>(5 + DISPCNT_OBJ_TILE_BOUNDARY.Get(dispCnt));
    // Bitmap sprites step by 128 bytes, or by 256 when engine A sets the boundary bit; engine B
    // stays at 128.
    s.objBitmapBoundaryShift =
        static_cast<u8>(7 + (engineId == 0 ? DISPCNT_OBJ_BITMAP_BOUNDARY.Get(dispCnt) : 0));
    for (int bg = 0; bg < 4; ++bg)
        UpdateBgLayer(bg);
    UpdateLayerVisibility();
}

// A BGCNT write can change type or priority, so the lists are rebuilt as well as the one layer.
void Engine2D::LatchBgControl(int bg) {
    UpdateBgLayer(bg & 3);
    UpdateLayerVisibility();
}

// Derives everything about one background from its control register, bgMode and dispCnt. It leaves
// enabled and the scroll offsets alone and does not touch the priority lists, so callers follow it
// with UpdateLayerVisibility.
void Engine2D::UpdateBgLayer(int n) {
    BgLayerState& bg = bgLayers[n];
    const u16 cnt = ReadIo16(REG_BG0CNT + 2 * n);
    bg.control = cnt;
    bg.type = BG_MODE_TYPES[bgMode][n];
    bg.subType = bg.type;
    // An extended layer is tiled without the 256-colour bit. With it, the lowest character base
    // bit picks direct colour (1) or a 256-colour bitmap (0).
    if (bg.type == BG_TYPE_EXTENDED)
        bg.subType = !BGCNT_COLORS_256.Get(cnt)       ? BG_TYPE_EXT_TILED
                     : (BGCNT_CHAR_BASE.Get(cnt) & 1) ? BG_TYPE_EXT_DIRECT
                                                      : BG_TYPE_EXT_BITMAP256;
    const u32 size = BGCNT_SIZE.Get(cnt);
    const u16* wh = nullptr;
    u16 square = 0;
    switch (bg.subType) {
    case BG_TYPE_TEXT:
        wh = TEXT_SIZES[size];
        break;
    case BG_TYPE_AFFINE:
    case BG_TYPE_EXT_TILED:
        // Affine maps are square: size 0 is 128 pixels a side, size 3 is 1024.
        square = static_cast<u16>(128u << size);
        break;
    case BG_TYPE_EXT_BITMAP256:
    case BG_TYPE_EXT_DIRECT:
        wh = BITMAP_SIZES[size];
        break;
    case BG_TYPE_LARGE_BITMAP:
        wh = LARGE_SIZES[size];
        break;
    default:
        break;
    }
    // A layer without a type matches no case and ends up 0 by 0.
    bg.width = wh ? wh[0] : square;
    bg.height = wh ? wh[1] : square;
    bg.priority = static_cast<u8>(BGCNT_PRIORITY.Get(cnt));
    bg.mosaic = static_cast<u8>(BGCNT_MOSAIC.Get(cnt));
    bg.wrap = static_cast<u8>(n >= 2 ? BGCNT_WRAP.Get(cnt) : 0);
    // The same control bit means wrap-around on BG2 and BG3 but palette slot on BG0 and BG1: BG0
    // uses slot 0 or 2, BG1 slot 1 or 3, the others their own number.
    bg.extPaletteSlot = static_cast<u8>(n < 2 ? n + 2 * BGCNT_WRAP.Get(cnt) : n);
    bg.extPalette = &mmu.bgExtPaletteSlots[engineId][bg.extPaletteSlot];
    bg.vramBase = vramBgBase;
    // One field serves both bases in different units: a screen base of 2 is 0x8000 for a bitmap
    // and 0x1000 for a tile map.
    bg.bitmapBase = vramBgBase + BGCNT_SCREEN_BASE.Get(cnt) * 0x4000;
    bg.tileMapBase = vramBgBase + BGCNT_SCREEN_BASE.Get(cnt) * 0x800;
    bg.tileBase = vramBgBase + BGCNT_CHAR_BASE.Get(cnt) * 0x4000;
    // Engine A's extra 64 KB steps move the map and tile bases but not the bitmap base.
    if (engineId == 0) {
        bg.tileMapBase += DISPCNT_SCREEN_BASE_64K.Get(dispCnt) * 0x10000;
        bg.tileBase += DISPCNT_CHAR_BASE_64K.Get(dispCnt) * 0x10000;
    }
}

// A layer shows only if both its DISPCNT bit and its layerOverride entry are set. Bits 0 to 3 are
// the backgrounds and bit 4 the sprites. Must run after UpdateBgLayer, since the lists it rebuilds
// use type, subType and priority.
void Engine2D::UpdateLayerVisibility() {
    u8 bits = 0;
    for (int n = 0; n < 4; ++n) {
        const bool on = ((DISPCNT_LAYER_ENABLE.Get(dispCnt) >> n) & 1) && layerOverride[n];
        bgLayers[n].enabled = on;
        bits |= static_cast<u8>(on << n);
    }
    if ((DISPCNT_LAYER_ENABLE.Get(dispCnt) & 0x10) && layerOverride[4]) bits |= 0x10;
    latched.layerEnableBits = bits;
    BuildPriorityLists();
}

// Sorts the visible backgrounds into one list for each priority, from scratch on every call.
void Engine2D::BuildPriorityLists() {
    firstLayerDrawsBackdrop = 0;
    for (int p = 0; p < 4; ++p) {
        PriorityLayerList& list = priorityLists[p];
        list.bgLayerCount = 0;
        // Lower BG numbers are drawn last, so they end on top.
        for (int n = 3; n >= 0; --n) {
            const BgLayerState& bg = bgLayers[n];
            // BG0 showing 3D output is listed even when the BG mode gives it no type.
            const bool is3D = engineId == 0 && n == 0 && DISPCNT_BG0_IS_3D.Get(dispCnt);
            if (bg.enabled && bg.priority == p && (bg.type != BG_TYPE_NONE || is3D))
                list.bgLayerIds[list.bgLayerCount++] = static_cast<u8>(n);
        }
    }
    // Finds the bottommost background: priority 3 is searched first, and entry 0 of a list is
    // drawn first. With BG3 at priority 3 and BG0 at 0, BG3 decides the flag. With no visible
    // background it stays 0.
    for (int p = 3; p >= 0; --p) {
        if (priorityLists[p].bgLayerCount == 0) continue;
        const s32 first = bgLayers[priorityLists[p].bgLayerIds[0]].subType;
        firstLayerDrawsBackdrop = first == BG_TYPE_EXT_DIRECT || first == BG_TYPE_TEXT;
        break;
    }
}

void Engine2D::LatchBgScroll(int n) {
    n &= 3;
    BgLayerState& bg = bgLayers[n];
    bg.rawXOffset = ReadIo16(REG_BG0HOFS + 4 * n);
    bg.rawYOffset = ReadIo16(REG_BG0VOFS + 4 * n);
    // Only nine bits count, so 0x3FF scrolls by 511; the raw value is kept beside it.
    bg.xOffset = static_cast<s16>(bg.rawXOffset & 0x1FF);
    bg.yOffset = static_cast<s16>(bg.rawYOffset & 0x1FF);
}

// Takes a register write of width bytes at off and merges it into the BG2 or BG3 reference points
// it overlaps. The bytes not written come from affineOrigin, because the working X and Y move on
// with every line. A 16-bit write at REG_BG2X + 2 thus replaces the upper half and keeps the lower
// half last written. The working value restarts from the result at once.
void Engine2D::LatchAffineOrigin(u32 off, u32 width) {
    for (int bg = 2; bg < 4; ++bg)
        for (int c = 0; c < 2; ++c) {
            const u32 reg = (bg == 2 ? REG_BG2X : REG_BG3X) + 4 * c;
            // Skips registers the write does not reach: four bytes at REG_BG2X leave the Y
            // register next to it alone.
            if (off + width <= reg || off >= reg + 4) continue;
            u32 copy = static_cast<u32>(affineOrigin[bg - 2][c]);
            for (u32 b = 0; b < 4; ++b)
                if (reg + b >= off && reg + b < off + width)
                    copy = (copy & ~(0xFFu << (8 * b))) | static_cast<u32>(ioRegisters[reg + b]) << (8 * b);
            affineOrigin[bg - 2][c] = static_cast<s32>(copy);
            AffineBgParams& p = Affine(bg);
            (c == 0 ? p.X : p.Y) = static_cast<s32>(copy);
        }
}

// Takes back the per-line steps of AdvanceAffineReferencePoints, so drawing starts again from the
// last written origins.
void Engine2D::RestoreAffineOrigins() {
    for (int bg = 2; bg < 4; ++bg) {
        AffineBgParams& p = Affine(bg);
        p.X = affineOrigin[bg - 2][0];
        p.Y = affineOrigin[bg - 2][1];
    }
}

void Engine2D::AdvanceAffineReferencePoints() {
    for (int bg = 2; bg < 4; ++bg) {
        const BgLayerState& s = bgLayers[bg];
        // Tests type, not subType, so all three extended kinds advance. A disabled layer keeps its
        // position.
        if (!s.enabled || (s.type != BG_TYPE_AFFINE && s.type != BG_TYPE_EXTENDED)) continue;
        AffineBgParams& p = Affine(bg);
        // Added as unsigned so that an overflow wraps instead of being undefined.
        p.X = static_cast<s32>(static_cast<u32>(p.X) + static_cast<u32>(static_cast<s32>(p.PB)));
        p.Y = static_cast<s32>(static_cast<u32>(p.Y) + static_cast<u32>(static_cast<s32>(p.PD)));
    }
}

void Engine2D::LatchWindowInside() {
    const u16 v = ReadIo16(REG_WININ);
    FlagBits(latched.win0LayerEnable, WININ_WIN0.Get(v), 6);
    FlagBits(latched.win1LayerEnable, WININ_WIN1.Get(v), 6);
}

void Engine2D::LatchWindowOutside() {
    const u16 v = ReadIo16(REG_WINOUT);
    FlagBits(latched.winOutLayerEnable, WINOUT_OUTSIDE.Get(v), 6);
    FlagBits(latched.objWinLayerEnable, WINOUT_OBJ_WINDOW.Get(v), 6);
}

void Engine2D::LatchMosaic() {
    const u16 v = ReadIo16(REG_MOSAIC);
    latched.bgMosaicWidthRow = &MosaicLookupTable[MOSAIC_BG_H.Get(v)];
    latched.bgMosaicHeightRow = &MosaicLookupTable[MOSAIC_BG_V.Get(v)];
    latched.objMosaicWidthRow = &MosaicLookupTable[MOSAIC_OBJ_H.Get(v)];
    latched.objMosaicHeightRow = &MosaicLookupTable[MOSAIC_OBJ_V.Get(v)];
    // A field of 0 means blocks one pixel wide or high, so mosaic is active if either direction is
    // nonzero.
    latched.bgMosaicActive = (MOSAIC_BG_H.Get(v) | MOSAIC_BG_V.Get(v)) != 0;
    latched.objMosaicActive = (MOSAIC_OBJ_H.Get(v) | MOSAIC_OBJ_V.Get(v)) != 0;
}

void Engine2D::LatchBlendControl() {
    const u16 v = ReadIo16(REG_BLDCNT);
    latched.colorEffect = BLDCNT_EFFECT.Get(v);
    FlagBits(latched.firstTarget, BLDCNT_FIRST_TARGETS.Get(v), 6);
    FlagBits(latched.secondTarget, BLDCNT_SECOND_TARGETS.Get(v), 6);
    latched.anySecondTarget = BLDCNT_SECOND_TARGETS.Get(v) != 0;
}

// The factors count sixteenths, and larger values act as 16. They pick one of 17 * 17 tables of
// 1024 entries: EVA 8 and EVB 8 start at entry (8 * 17 + 8) * 1024 = 147456.
void Engine2D::LatchBlendFactors() {
    const u16 v = ReadIo16(REG_BLDALPHA);
    latched.blendEva = static_cast<u8>(std::min<u32>(BLDALPHA_EVA.Get(v), 16));
    latched.blendEvb = static_cast<u8>(std::min<u32>(BLDALPHA_EVB.Get(v), 16));
    latched.blendTable = blendTables + (latched.blendEva * 17 + latched.blendEvb) * 1024;
}

void Engine2D::LatchBrightnessFactor() {
    // The clamp also keeps the table row within 0 to 16.
    const u32 evy = std::min<u32>(BLDY_EVY.Get(ReadIo16(REG_BLDY)), 16);
    latched.brightnessEvy = static_cast<u8>(evy);
    latched.brightUpTable16 = brightUpTables16[evy];
    latched.brightUpTable6665 = brightUpTables6665[evy];
    latched.brightUpTable8888 = brightUpTables8888[evy];
    latched.brightDownTable16 = brightDownTables16[evy];
    latched.brightDownTable6665 = brightDownTables6665[evy];
    latched.brightDownTable8888 = brightDownTables8888[evy];
}

void Engine2D::LatchMasterBrightness() {
    const u16 v = ReadIo16(REG_MASTER_BRIGHT);
    const u8 intensity = static_cast<u8>(std::min<u32>(MASTER_BRIGHT_FACTOR.Get(v), 16));
    latched.masterBrightnessIntensity = intensity;
    latched.masterBrightnessMode = MASTER_BRIGHT_MODE.Get(v);
    // Intensity 0 changes nothing and 16 gives plain white or black, so neither end needs scaling
    // for each pixel.
    latched.masterBrightnessAtLimit = intensity == 0 || intensity == 16;
}

// Freezes the latched settings into the line's own record, so register writes made later affect
// only lines that begin after them. It then works out the backdrop colour and starts or stops the
// backdrop fill.
void Engine2D::BeginLine(u32 line) {
    LineCompositeState& st = lineStates[line];
    static_cast<LineCompositeSettings&>(st) = latched;
    // Bit 15 is dropped because the colour indexes tables of 15-bit colours.
    st.backdropRaw = bgPalette[0] & 0x7FFF;
    u16 c = st.backdropRaw;
    // Only the brightness effects are applied to the backdrop here; with any other effect it keeps
    // its palette colour.
    if (st.firstTarget[LAYER_ID_BACKDROP]) {
        if (st.colorEffect == 2)
            c = st.brightUpTable16[c];
        else if (st.colorEffect == 3)
            c = st.brightDownTable16[c];
    }
    st.backdropColor16 = c;
    // gpuCore may still be null, and RGBA5551 is assumed then. That format also gets its 32-bit
    // colour from the 8888 table.
    const OutputPixelFormat fmt = gpuCore ? gpuCore->outputFormat : PIXEL_FORMAT_RGBA5551;
    st.backdropColor32 = fmt == PIXEL_FORMAT_RGBA6665 ? ColorTable555To6665[c] : ColorTable555To8888[c];
    if (line == 0) {
        const u32 backdropOnly = backdropOnlyLineCount;
        backdropOnlyLineCount = 0;
        if (backdropOnly >= GPU_SCREEN_HEIGHT && st.displayMode == 1 && screenScaledBuffer)
            StartBackdropFill(st);
    } else if (backdropFillActive && (st.backdropColor16 != backdropFillColor16 || st.displayMode != 1 ||
                                      screenScaledBuffer != backdropFillBase)) {
        StopBackdropFill();
    }
}

void Engine2D::BeginLineOff(u32 line) {
    // Changes this line's record only; latched keeps the display mode for the next BeginLine.
    lineStates[line].displayMode = 0;
    if (line == 0)
        backdropOnlyLineCount = 0;
    else if (backdropFillActive)
        StopBackdropFill();
}

// ---------------------------------------------------------------------------------------------

MainEngine2D::MainEngine2D() : Engine2D(0) {
    // Each snapshot holds one whole VRAM bank and starts zeroed.
    for (auto& snap : captureSnapshot)
        snap.assign(VRAM_BANK_SIZE_ABCD, 0);
    std::memset(vramLineIsNative, 1, sizeof vramLineIsNative);
}

// Runs the common reset first, then marks all captured VRAM as native. The flags and the counts
// must agree: 256 lines in each bank, all native. The snapshots keep their contents.
void MainEngine2D::Reset() {
    Engine2D::Reset();
    LatchCaptureControl();
    std::memset(vramLineIsNative, 1, sizeof vramLineIsNative);
    for (u32& n : captureNativeLineCount)
        n = 256;
}

void MainEngine2D::LatchCaptureControl() {
    captureControl = ReadIo32(REG_DISPCAPCNT);
    // Capture weights are sixteenths too, so a field of 31 acts as 16.
    captureEva = static_cast<u8>(std::min<u32>(DISPCAPCNT_EVA.Get(captureControl), 16));
    captureEvb = static_cast<u8>(std::min<u32>(DISPCAPCNT_EVB.Get(captureControl), 16));
}
