// One background layer of a line: picks the renderer by the layer's type and the line's target
// (native while the line is native, else the scaled path), runs it, and for the scaled path mosaics,
// stretches and composites the rendered line. Rotated backgrounds step their reference point after
// the line whatever was drawn.
#include "gpu/bg_affine.h"
#include "gpu/bg_scaled.h"
#include "gpu/bg_text.h"
#include "gpu/captured_vram.h"
#include "gpu/gpu.h"
#include "gpu/layer_hooks.h"

#include <cstring>

namespace {

using Engine = Engine2D;
using State = LineCompositeState;

constexpr u32 BG2_AFFINE_OFFSET = 0x20;
constexpr u32 BG3_AFFINE_OFFSET = 0x30;

u32 AffineBlockOffset(const State& s) {
    return s.currentLayerId == 2 ? BG2_AFFINE_OFFSET : BG3_AFFINE_OFFSET;
}
AffineBgParams ReadAffineParams(const Engine& e, const State& s) {
    AffineBgParams p;
    std::memcpy(&p, e.ioRegisters + AffineBlockOffset(s), sizeof p);
    return p;
}
// X += PB, Y += PD (sign-extended, 32-bit wrap-around) in the register block.
void AdvanceReferencePoint(Engine& e, const State& s, const AffineBgParams& p) {
    const s32 x = static_cast<s32>(static_cast<u32>(p.X) + static_cast<u32>(static_cast<s32>(p.PB)));
    const s32 y = static_cast<s32>(static_cast<u32>(p.Y) + static_cast<u32>(static_cast<s32>(p.PD)));
    u8* block = e.ioRegisters + AffineBlockOffset(s);
    std::memcpy(block + offsetof(AffineBgParams, X), &x, 4);
    std::memcpy(block + offsetof(AffineBgParams, Y), &y, 4);
}

template <AffineFetch K, EffectMode M, bool Mosaic, bool Scaled, bool Win>
void RunAffine(Engine& e, State& s, const AffineBgParams& p, u32 mapBase, u32 tileBase, const u16* palette) {
    if (s.currentBgLayer->wrap)
        RenderAffineBgPixels<K, true, M, Mosaic, Scaled, Win>(e, s, p, mapBase, tileBase, palette);
    else
        RenderAffineBgPixels<K, false, M, Mosaic, Scaled, Win>(e, s, p, mapBase, tileBase, palette);
}

// All 16 palettes of the slot are indexed: with none mapped, zeros (the standard palette has 256).
const u16* ExtendedPalette(const BgLayerState& layer) {
    if (layer.extPalette && *layer.extPalette) return reinterpret_cast<const u16*>(*layer.extPalette);
    return UNMAPPED_EXT_PALETTE;
}

// The pixel loop of a rotated background by its type (the large bitmap and the three extended kinds).
template <EffectMode M, bool Mosaic, bool Scaled, bool Win>
void DispatchExtendedBgPixels(Engine& e, State& s, const AffineBgParams& p) {
    const BgLayerState& layer = *s.currentBgLayer;
    switch (layer.subType) {
    case BG_TYPE_LARGE_BITMAP:
        RunAffine<AffineFetch::Bitmap256, M, Mosaic, Scaled, Win>(e, s, p, layer.vramBase, 0, e.bgPalette);
        break;
    case BG_TYPE_EXT_TILED:
        if (ReadLE32(e.ioRegisters, 0) & DISPCNT_BG_EXT_PALETTES)
            RunAffine<AffineFetch::ExtTiledExtPal, M, Mosaic, Scaled, Win>(
                e, s, p, layer.tileMapBase, layer.tileBase, ExtendedPalette(layer));
        else
            RunAffine<AffineFetch::ExtTiled, M, Mosaic, Scaled, Win>(e, s, p, layer.tileMapBase,
                                                                     layer.tileBase, e.bgPalette);
        break;
    case BG_TYPE_EXT_BITMAP256:
        RunAffine<AffineFetch::Bitmap256, M, Mosaic, Scaled, Win>(e, s, p, layer.bitmapBase, 0, e.bgPalette);
        break;
    case BG_TYPE_EXT_DIRECT:
        RunAffine<AffineFetch::BitmapDirect, M, Mosaic, Scaled, Win>(e, s, p, layer.bitmapBase, 0,
                                                                     e.bgPalette);
        break;
    default:
        std::memset(e.bgOpacityLine, 0, sizeof e.bgOpacityLine);
        break;
    }
}

// The pixel loops write every colour number of the work lines.
template <EffectMode M, bool Mosaic, bool Scaled, bool Win>
void DrawRotatedPixels(Engine& e, State& s, const AffineBgParams& p) {
    const BgLayerState& layer = *s.currentBgLayer;
    if (layer.type == BG_TYPE_AFFINE)
        RunAffine<AffineFetch::AffineTiled, M, Mosaic, Scaled, Win>(e, s, p, layer.tileMapBase,
                                                                    layer.tileBase, e.bgPalette);
    else
        DispatchExtendedBgPixels<M, Mosaic, Scaled, Win>(e, s, p);
}

// An untransformed direct-colour bitmap row that a display capture left at the scaled resolution
// (and that nothing has changed since) is taken from the scaled VRAM copy. The row is the bitmap's
// row of the line: a 128-pixel bitmap's row is half a VRAM line (shown once, not wrapped), a wider
// one's first 256 pixels a whole line. A row outside banks A-D, or whose scaled rows would run past
// the bank's copy, is drawn from VRAM. `columns` gets the scaled pixels of a row the row covers.
template <OutputPixelFormat F>
const void* ScaledVramRow(Engine& e, const State& s, const AffineBgParams& p, u64& columns) {
    const u32 line = static_cast<u32>(s.nativeLine);
    const BgLayerState& layer = *s.currentBgLayer;
    if (p.PA != 0x100 || p.PC != 0 || p.X != 0 || (p.Y & 0xFF) != 0 ||
        AffineIntegerCoord(p.Y) != static_cast<s32>(line) || line >= layer.height ||
        (layer.width < 256 && layer.wrap))
        return nullptr;
    columns = layer.width < 256 ? ScaledPixelIndexTable[layer.width] : s.scaledWidth;
    return CapturedScaledVramRow<F>(e, s, layer.bitmapBase + line * layer.width * 2);
}

// Scaled path after the renderer filled bgColorLine / bgOpacityLine.
template <EffectMode M, bool Win, OutputPixelFormat F>
void CompositeScaledBg(Engine& e, State& s, bool mosaic) {
    if (e.scaledBgColorLine.size() < s.scaledWidth || e.scaledBgOpacityLine.size() < s.scaledWidth) return;
    if (mosaic)
        ApplyBgMosaicAndStretch(e, s);
    else
        StretchBgLineToScaled(e, s);
    CompositeBgScaledLine<M, Win, F>(e, s, e.scaledBgColorLine.data(), e.scaledBgOpacityLine.data());
}

// After a renderer filled the native-x work lines: the mosaic, then the composite at the line's target.
template <EffectMode M, bool Win, OutputPixelFormat F>
void CompositeRenderedBg(Engine& e, State& s, bool mosaic) {
    if (e.lineIsNative[s.nativeLine]) {
        if (mosaic) {
            if (s.bgMosaicHeightRow->blockStart[s.nativeLine])
                ApplyBgMosaicNewRow(e, s);
            else
                ApplyBgMosaicRepeatRow(e, s);
        }
        CompositeBgNativeLine<M, Win>(e, s);
        return;
    }
    CompositeScaledBg<M, Win, F>(e, s, mosaic);
}

// Every background is rendered into the native-x work lines first (one body per fetch kind) and then
// composited 16 pixels at a time; the per-pixel native members give the same picture (tested). A
// native line copied without effect, windows or mosaic is drawn straight into the line.
template <EffectMode M, bool Win, OutputPixelFormat F>
void ComposeTextLayer(Engine& e, State& s, bool mosaic) {
    const BgLayerState& layer = *s.currentBgLayer;
    const u16 x = static_cast<u16>(layer.xOffset & 0x1FF);
    const u16 y = static_cast<u16>((layer.yOffset & 0x1FF) + s.nativeLine);
    if constexpr (M == EffectMode::Copy && !Win) {
        if (!mosaic && e.lineIsNative[s.nativeLine]) {
            CopyTextBgLineToNative(e, s, x, y); // fills a pending backdrop or draws it
            return;
        }
    }
    FillPendingBackdrop(s);
    DrawTextBgLine<EffectMode::Copy, false, true, false>(e, s, x, y);
    CompositeRenderedBg<M, Win, F>(e, s, mosaic);
}

template <EffectMode M, bool Win, OutputPixelFormat F>
void ComposeRotatedLayer(Engine& e, State& s, bool mosaic) {
    const AffineBgParams p = ReadAffineParams(e, s);
    bool drawn = false;
    if (!mosaic && s.currentBgLayer->subType == BG_TYPE_EXT_DIRECT && AnyScaledVramLine(e)) {
        u64 columns = 0;
        if (const void* row = ScaledVramRow<F>(e, s, p, columns)) {
            FillPendingBackdrop(s);
            ExpandLineToScaled<F>(e, s);
            CompositeBgScaledVramLine<M, Win, F>(e, s, row, columns);
            drawn = true;
        }
    }
    if constexpr (M == EffectMode::Copy && !Win) {
        if (!drawn && !mosaic && s.currentBgLayer->subType == BG_TYPE_EXT_DIRECT && p.PA == 0x100 &&
            p.PC == 0 && e.lineIsNative[s.nativeLine]) {
            if (s.currentBgLayer->wrap)
                CopyDirectBitmapRowToNative<true>(s, p, s.currentBgLayer->bitmapBase);
            else
                CopyDirectBitmapRowToNative<false>(s, p, s.currentBgLayer->bitmapBase);
            drawn = true;
        }
    }
    if (!drawn) {
        FillPendingBackdrop(s);
        DrawRotatedPixels<EffectMode::Copy, false, true, false>(e, s, p);
        CompositeRenderedBg<M, Win, F>(e, s, mosaic);
    }
    AdvanceReferencePoint(e, s, p);
}

} // namespace

template <EffectMode MODE, bool WIN, OutputPixelFormat FORMAT>
void ComposeBgLayer(Engine2D& e, LineCompositeState& s) {
    const BgLayerState& layer = *s.currentBgLayer;
    const bool mosaic = s.bgMosaicActive && layer.mosaic;
    switch (layer.type) {
    case BG_TYPE_TEXT:
        ComposeTextLayer<MODE, WIN, FORMAT>(e, s, mosaic);
        break;
    case BG_TYPE_AFFINE:
    case BG_TYPE_LARGE_BITMAP:
    case BG_TYPE_EXTENDED:
        ComposeRotatedLayer<MODE, WIN, FORMAT>(e, s, mosaic);
        break;
    default:
        break;
    }
}

#define VL_BG_MEMBERS(F)                                                                                     \
    template void ComposeBgLayer<EffectMode::Copy, false, F>(Engine2D&, LineCompositeState&);                \
    template void ComposeBgLayer<EffectMode::BrightUp, false, F>(Engine2D&, LineCompositeState&);            \
    template void ComposeBgLayer<EffectMode::BrightDown, false, F>(Engine2D&, LineCompositeState&);          \
    template void ComposeBgLayer<EffectMode::UnknownEffect, false, F>(Engine2D&, LineCompositeState&);       \
    template void ComposeBgLayer<EffectMode::Copy, true, F>(Engine2D&, LineCompositeState&);                 \
    template void ComposeBgLayer<EffectMode::BrightUp, true, F>(Engine2D&, LineCompositeState&);             \
    template void ComposeBgLayer<EffectMode::BrightDown, true, F>(Engine2D&, LineCompositeState&);           \
    template void ComposeBgLayer<EffectMode::UnknownEffect, true, F>(Engine2D&, LineCompositeState&);

VL_BG_MEMBERS(PIXEL_FORMAT_RGBA5551)
VL_BG_MEMBERS(PIXEL_FORMAT_RGBA6665)
VL_BG_MEMBERS(PIXEL_FORMAT_RGBA8888)
