#pragma once
// Where the layer renderers plug into the engine core's layer loop. The engine core picks the
// member (effect mode, window test, output format) per layer; the layer renderers define them.
#include "gpu/engine2d.h"

#include <emmintrin.h>

// The line's backdrop: 256 colours and layer ids as whole vectors, unrolled.
inline void FillNativeLine(u16* colors, u8* ids, u16 backdrop) {
    const __m128i c = _mm_set1_epi16(static_cast<short>(backdrop));
    const __m128i id = _mm_set1_epi8(static_cast<char>(LAYER_ID_BACKDROP));
#pragma GCC unroll 32
    for (u32 k = 0; k < 32; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(colors + 8 * k), c);
#pragma GCC unroll 16
    for (u32 k = 0; k < 16; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ids + 16 * k), id);
}
// The backdrop into the native line where it is still pending (before anything else draws there).
inline void FillPendingBackdrop(LineCompositeState& s) {
    if (!s.backdropPending) return;
    s.backdropPending = 0;
    FillNativeLine(s.nativeColorLine, s.nativeLayerIdLine,
                   static_cast<u16>(s.backdropColor16 | s.backdropOpaqueBit));
}

// One BG layer (currentBgLayer) of the line: picks native/scaled and mosaic itself. The layers
// that are not drawn straight into the native line fill a pending backdrop first.
template <EffectMode MODE, bool WIN, OutputPixelFormat FORMAT>
void ComposeBgLayer(Engine2D& engine, LineCompositeState& state);
// The 3D frame as BG0 of the main engine.
template <EffectMode MODE, bool WIN, OutputPixelFormat FORMAT>
void ComposeLayer3D(Engine2D& engine, LineCompositeState& state);
// The sprite pixels of one priority (list.spritePixelX) from the engine's sprite planes.
template <EffectMode MODE, bool WIN, OutputPixelFormat FORMAT>
void ComposeSpriteLayer(Engine2D& engine, LineCompositeState& state, const PriorityLayerList& list);
// Promotes the line to the scaled target if it is still native.
template <OutputPixelFormat FORMAT> void ExpandLineToScaled(Engine2D& engine, LineCompositeState& state);

// One bitmap sprite's span on the current line, source step +1.
struct BitmapSpriteSpan {
    u32 column;   // first target column
    u32 srcIndex; // first source pixel
    u8 alpha;     // 1-16
    u8 priority;  // 0-3
    u8 oamIndex;
    u16* colorLine;
    u8* alphaLine;
    u8* modeLine;
    u8* priorityLine;
};
// Vector body: draws a leading part of the n pixels by the sprite rule and answers how many.
u32 DrawBitmapSpriteSpan(const u16* src, u32 n, const BitmapSpriteSpan& span);
