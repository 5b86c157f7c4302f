#pragma once
// Where the layer renderers plug into the engine core's layer loop. The engine core picks the
// member (effect mode, window test, output format) per layer; the layer renderers define them.
#include "gpu/engine2d.h"

// One BG layer (currentBgLayer) of the line: picks native/scaled and mosaic itself.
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
