// The per-line layer loop: line set-up, sprites, window masks, then the layers by priority,
// each through the compositor member that its colour effect calls for.
#include "core/MMU.h"
#include "gpu/gpu.h"
#include "gpu/layer_hooks.h"

#include <emmintrin.h>

#include <algorithm>

namespace {

// True when the colour effect can change the layer's pixels: the layer must be a first target,
// effect 1 also needs some second target, and effects 2 and 3 need a non-zero factor. With effect
// 2 and brightnessEvy 0 the result is false, so the layer takes the plain Copy path.
bool EffectApplies(const LineCompositeState& s, u32 layer) {
    const u32 e = s.colorEffect;
    return e != 0 && s.firstTarget[layer] && (e != 1 || s.anySecondTarget) && (e < 2 || s.brightnessEvy != 0);
}

template <bool WIN> EffectMode BgEffectMode(const LineCompositeState& s, u32 layer) {
    if (!EffectApplies(s, layer)) return EffectMode::Copy;
    // With windows on, even a brightness effect goes this way, because the window's effect mask
    // can differ from column to column.
    if (WIN || s.colorEffect == 1) return EffectMode::UnknownEffect;
    return s.colorEffect == 2 ? EffectMode::BrightUp : EffectMode::BrightDown;
}

// 3D and sprites: any second target may blend with them (3D alpha, semi-transparent sprites).
template <bool WIN> EffectMode BlendingLayerEffectMode(const LineCompositeState& s, u32 layer) {
    // Tested before the colour effect, so it holds even when colorEffect is 0 or the layer is no
    // first target.
    if (s.anySecondTarget) return EffectMode::UnknownEffect;
    return BgEffectMode<WIN>(s, layer);
}

// Turns the run-time mode into a template argument, once per layer and line.
template <bool WIN, OutputPixelFormat F> void CallBg(EffectMode m, Engine2D& e, LineCompositeState& s) {
    switch (m) {
    case EffectMode::Copy:
        ComposeBgLayer<EffectMode::Copy, WIN, F>(e, s);
        break;
    case EffectMode::BrightUp:
        ComposeBgLayer<EffectMode::BrightUp, WIN, F>(e, s);
        break;
    case EffectMode::BrightDown:
        ComposeBgLayer<EffectMode::BrightDown, WIN, F>(e, s);
        break;
    case EffectMode::UnknownEffect:
        ComposeBgLayer<EffectMode::UnknownEffect, WIN, F>(e, s);
        break;
    }
}

template <bool WIN, OutputPixelFormat F> void Call3D(EffectMode m, Engine2D& e, LineCompositeState& s) {
    switch (m) {
    case EffectMode::Copy:
        ComposeLayer3D<EffectMode::Copy, WIN, F>(e, s);
        break;
    case EffectMode::BrightUp:
        ComposeLayer3D<EffectMode::BrightUp, WIN, F>(e, s);
        break;
    case EffectMode::BrightDown:
        ComposeLayer3D<EffectMode::BrightDown, WIN, F>(e, s);
        break;
    case EffectMode::UnknownEffect:
        ComposeLayer3D<EffectMode::UnknownEffect, WIN, F>(e, s);
        break;
    }
}

// Takes the list of one priority, so sprites of other priorities wait for their own turn in the
// layer loop.
template <bool WIN, OutputPixelFormat F>
void CallSprites(EffectMode m, Engine2D& e, LineCompositeState& s, const PriorityLayerList& l) {
    switch (m) {
    case EffectMode::Copy:
        ComposeSpriteLayer<EffectMode::Copy, WIN, F>(e, s, l);
        break;
    case EffectMode::BrightUp:
        ComposeSpriteLayer<EffectMode::BrightUp, WIN, F>(e, s, l);
        break;
    case EffectMode::BrightDown:
        ComposeSpriteLayer<EffectMode::BrightDown, WIN, F>(e, s, l);
        break;
    case EffectMode::UnknownEffect:
        ComposeSpriteLayer<EffectMode::UnknownEffect, WIN, F>(e, s, l);
        break;
    }
}

} // namespace

// BeginLine must have filled the record first. Every target and cursor is set again here, so
// ComposeNativeCopy can run the same record a second time.
template <bool WIN, OutputPixelFormat FORMAT> void Engine2D::ComposeLayers(LineCompositeState& s) {
    const u32 line = static_cast<u32>(s.nativeLine);
    // DrawLineAfresh steps the affine reference points itself for an engine that leaves this
    // false.
    lineComposed = true;
    // ComposeNativeCopy sets screenNativeBuffer to null to send the line into nativeWorkLine and
    // leave the screen's own line as composed.
    const bool onScreen = s.displayMode == 1 && screenNativeBuffer;
    s.nativeColorLine = onScreen ? screenNativeBuffer + s.nativePixelOffset : nativeWorkLine;
    u8* scaledBase = onScreen && screenScaledBuffer ? screenScaledBuffer : ownScaledColor.data();
    s.scaledColorLine = scaledBase + s.scaledPixelOffset * PixelBytesOf(FORMAT);
    s.nativeLayerIdLine = nativeLayerIds + line * 256;
    s.scaledLayerIdLine = scaledLayerIds.data() + s.scaledPixelOffset;
    s.targetColorLine = s.nativeColorLine;
    s.targetLayerIdLine = s.nativeLayerIdLine;
    s.nativeX = s.scaledX = 0;
    s.colorCursor16 = s.nativeColorLine;
    s.colorCursor32 = reinterpret_cast<u32*>(s.nativeColorLine);
    s.layerIdCursor = s.nativeLayerIdLine;
    s.lastLayerId = LAYER_ID_BACKDROP;
    // A direct-colour bitmap or a text layer drawn first may draw the backdrop where it shows nothing
    // in the same pass; else the backdrop is filled now (or before anything else draws, or at the end).
    s.backdropOpaqueBit = FORMAT == PIXEL_FORMAT_RGBA5551 && onScreen && !screenScaledBuffer ? 0x8000 : 0;
    s.backdropPending = firstLayerDrawsBackdrop;
    if (!s.backdropPending)
        FillNativeLine(s.nativeColorLine, s.nativeLayerIdLine,
                       static_cast<u16>(s.backdropColor16 | s.backdropOpaqueBit));
    // Each line starts native; RenderEngineLine reads this afterwards to learn whether a layer
    // promoted it to the scaled buffer.
    lineIsNative[line] = 1;

    const bool spritesShown = (s.layerEnableBits & 0x10) != 0;
    // Cleared even when no sprite is rendered, or the loop below would draw the previous line's
    // columns.
    for (PriorityLayerList& l : priorityLists)
        l.spritePixelCount = 0;
    bitmapSpriteCaptureAddr = 0;
    // The OBJ window comes from the sprites even when the user hides their layer.
    const bool objWindowOn = WIN && (s.windowFlags & 4) && (DISPCNT_LAYER_ENABLE.Get(dispCnt) & 0x10);
    // Comes before the window masks, which need this line's OBJ window. It can run with the sprite
    // layer hidden, so the loop checks spritesShown again.
    if (spritesShown || objWindowOn) RenderSpriteLine(s);
    if constexpr (WIN) BuildWindowMasks(s);

    const bool bg0Is3D = engineId == 0 && DISPCNT_BG0_IS_3D.Get(dispCnt);
    // Later layers cover earlier ones, so priority 0 ends on top, and sprites lie over the
    // backgrounds of their own priority.
    for (int p = 3; p >= 0; --p) {
        const PriorityLayerList& list = priorityLists[p];
        for (u32 i = 0; i < list.bgLayerCount; ++i) {
            const u32 n = list.bgLayerIds[i];
            s.currentLayerId = n;
            s.currentBgLayer = &bgLayers[n];
            if (n == 0 && bg0Is3D) {
                // The 3D layer does not draw the backdrop itself, so a pending one has to go in
                // first.
                FillPendingBackdrop(s);
                Call3D<WIN, FORMAT>(BlendingLayerEffectMode<WIN>(s, 0), *this, s);
            } else {
                // No fill here: a backdrop still pending is left to the background compositor.
                CallBg<WIN, FORMAT>(BgEffectMode<WIN>(s, n), *this, s);
            }
            s.lastLayerId = n;
        }
        if (spritesShown && list.spritePixelCount > 0) {
            s.currentLayerId = LAYER_ID_SPRITE;
            s.currentBgLayer = nullptr;
            FillPendingBackdrop(s);
            CallSprites<WIN, FORMAT>(BlendingLayerEffectMode<WIN>(s, LAYER_ID_SPRITE), *this, s, list);
            s.lastLayerId = LAYER_ID_SPRITE;
        }
    }
    FillPendingBackdrop(s);
}

// Chooses among six instances by window use and format; without windows the mask step is compiled
// out.
void Engine2D::ComposeLine(LineCompositeState& s, OutputPixelFormat format) {
    const bool win = s.windowsEnabled != 0;
    switch (format) {
    case PIXEL_FORMAT_RGBA5551:
        win ? ComposeLayers<true, PIXEL_FORMAT_RGBA5551>(s) : ComposeLayers<false, PIXEL_FORMAT_RGBA5551>(s);
        break;
    case PIXEL_FORMAT_RGBA6665:
        win ? ComposeLayers<true, PIXEL_FORMAT_RGBA6665>(s) : ComposeLayers<false, PIXEL_FORMAT_RGBA6665>(s);
        break;
    case PIXEL_FORMAT_RGBA8888:
        win ? ComposeLayers<true, PIXEL_FORMAT_RGBA8888>(s) : ComposeLayers<false, PIXEL_FORMAT_RGBA8888>(s);
        break;
    }
}
