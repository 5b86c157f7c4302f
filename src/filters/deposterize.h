#pragma once
// The texture deposterize filter: each opaque texel smoothed towards those of its eight
// neighbours whose channels are close to its own, in two passes (source -> the destination's work
// buffer -> destination). Strong edges and transparent texels (alpha 0) are left alone.
#include "filters/filter_surface.h"

// Needs at least one column and one row; the destination's workBuffer holds the first pass.
void DeposterizeTexture(const FilterSurface& src, const FilterSurface& dst);
// One pass over a packed image of width x height texels, in -> out (different buffers).
void DeposterizePass(const u32* in, u32* out, s32 width, s32 height);
