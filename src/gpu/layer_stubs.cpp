// Stand-ins for the layer renderers until they exist: BG and 3D layers draw nothing, sprites are
// copied (with the brightness modes) into the native line, promotion widens the native line.
#include "gpu/color_tables.h"
#include "gpu/layer_hooks.h"
#include "gpu/line_widen.h"

// Draws nothing and leaves the state untouched, so a backdrop still pending before the call is
// still pending after it.
template <EffectMode MODE, bool WIN, OutputPixelFormat FORMAT>
void ComposeLayer3D(Engine2D&, LineCompositeState&) {}

// The list supplies the columns to draw, and each column indexes the engine's sprite line
// directly. A listed pixel overwrites whatever colour and id the native line held, so the order in
// which layers are called decides what ends up on top. FORMAT does not change the body: the output
// is 16-bit here, and any conversion waits until ExpandLineToScaled.
template <EffectMode MODE, bool WIN, OutputPixelFormat FORMAT>
void ComposeSpriteLayer(Engine2D& e, LineCompositeState& s, const PriorityLayerList& list) {
    for (u32 i = 0; i < list.spritePixelCount; ++i) {
        const u32 x = list.spritePixelX[i];
        // WIN is a template constant, so the forms without a window test never read the mask.
        if (WIN && !e.windowLayerMask[LAYER_ID_SPRITE][x]) continue;
        // Bit 15 is dropped because the colour indexes the brightness tables below and has to stay
        // within 0 to 0x7FFF.
        u16 c = e.spriteColorLine[x] & 0x7FFF;
        // Copy and UnknownEffect match neither test, so both pass the sprite colour through
        // unchanged.
        if (MODE == EffectMode::BrightUp) c = s.brightUpTable16[c];
        if (MODE == EffectMode::BrightDown) c = s.brightDownTable16[c];
        // Bit 15 marks the pixel opaque again after the masking above: 0x001F is stored as 0x801F.
        s.nativeColorLine[x] = c | 0x8000;
        s.nativeLayerIdLine[x] = LAYER_ID_SPRITE;
    }
}

// Widens the finished native line into the scaled buffers, colours and layer ids alike, then
// points the state's targets at them.
template <OutputPixelFormat FORMAT> void ExpandLineToScaled(Engine2D& e, LineCompositeState& s) {
    const u32 line = static_cast<u32>(s.nativeLine);
    // A line is promoted once only. A second pass would widen the native line again over pixels
    // already composed at the scaled size.
    if (!e.lineIsNative[line]) return;
    if constexpr (FORMAT == PIXEL_FORMAT_RGBA5551) {
        WidenLine16Rows(s.scaledColorLine, s.nativeColorLine, s.scaledWidth, s.scaledLineCount);
    } else {
        // For the 32-bit formats the 256 native pixels are converted before widening, so each
        // colour is converted once however large the scale is.
        u32 tmp[256];
        if (FORMAT == PIXEL_FORMAT_RGBA6665)
            ConvertColor5551To6665Opaque(s.nativeColorLine, tmp, 256);
        else
            ConvertColor5551To8888Opaque(s.nativeColorLine, tmp, 256);
        WidenLine32(s.scaledColorLine, tmp, s.scaledWidth, s.scaledLineCount);
    }
    // The ids are widened over the same width and line count as the colours, so each scaled pixel
    // keeps the id of the native pixel it came from.
    WidenLine8Rows(s.scaledLayerIdLine, s.nativeLayerIdLine, s.scaledWidth, s.scaledLineCount);
    // Code that draws through the target pointers writes to the scaled line from here on.
    s.targetColorLine = s.scaledColorLine;
    s.targetLayerIdLine = s.scaledLayerIdLine;
    e.lineIsNative[line] = 0;
}

// Answering 0 tells the caller that no leading pixels were drawn, so all n of them remain for it
// to draw.
u32 DrawBitmapSpriteSpan(const u16*, u32, const BitmapSpriteSpan&) {
    return 0;
}

// The template bodies are defined in this .cpp, so other units can link only to the forms
// instantiated here. For one format F that is four effects with and without the window test for
// both layer kinds, plus one ExpandLineToScaled.
#define VL_LAYER_MEMBERS(F)                                                                                  \
    template void ComposeLayer3D<EffectMode::Copy, false, F>(Engine2D&, LineCompositeState&);                \
    template void ComposeLayer3D<EffectMode::BrightUp, false, F>(Engine2D&, LineCompositeState&);            \
    template void ComposeLayer3D<EffectMode::BrightDown, false, F>(Engine2D&, LineCompositeState&);          \
    template void ComposeLayer3D<EffectMode::UnknownEffect, false, F>(Engine2D&, LineCompositeState&);       \
    template void ComposeLayer3D<EffectMode::Copy, true, F>(Engine2D&, LineCompositeState&);                 \
    template void ComposeLayer3D<EffectMode::BrightUp, true, F>(Engine2D&, LineCompositeState&);             \
    template void ComposeLayer3D<EffectMode::BrightDown, true, F>(Engine2D&, LineCompositeState&);           \
    template void ComposeLayer3D<EffectMode::UnknownEffect, true, F>(Engine2D&, LineCompositeState&);        \
    template void ComposeSpriteLayer<EffectMode::Copy, false, F>(Engine2D&, LineCompositeState&,             \
                                                                 const PriorityLayerList&);                  \
    template void ComposeSpriteLayer<EffectMode::BrightUp, false, F>(Engine2D&, LineCompositeState&,         \
                                                                     const PriorityLayerList&);              \
    template void ComposeSpriteLayer<EffectMode::BrightDown, false, F>(Engine2D&, LineCompositeState&,       \
                                                                       const PriorityLayerList&);            \
    template void ComposeSpriteLayer<EffectMode::UnknownEffect, false, F>(Engine2D&, LineCompositeState&,    \
                                                                          const PriorityLayerList&);         \
    template void ComposeSpriteLayer<EffectMode::Copy, true, F>(Engine2D&, LineCompositeState&,              \
                                                                const PriorityLayerList&);                   \
    template void ComposeSpriteLayer<EffectMode::BrightUp, true, F>(Engine2D&, LineCompositeState&,          \
                                                                    const PriorityLayerList&);               \
    template void ComposeSpriteLayer<EffectMode::BrightDown, true, F>(Engine2D&, LineCompositeState&,        \
                                                                      const PriorityLayerList&);             \
    template void ComposeSpriteLayer<EffectMode::UnknownEffect, true, F>(Engine2D&, LineCompositeState&,     \
                                                                         const PriorityLayerList&);          \
    template void ExpandLineToScaled<F>(Engine2D&, LineCompositeState&);

// A further output format needs its own line here, or its uses fail to link.
VL_LAYER_MEMBERS(PIXEL_FORMAT_RGBA5551)
VL_LAYER_MEMBERS(PIXEL_FORMAT_RGBA6665)
VL_LAYER_MEMBERS(PIXEL_FORMAT_RGBA8888)
