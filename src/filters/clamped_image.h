#pragma once
// Neighbour reads that stay inside an image: coordinates beyond an edge take the edge pixel.
#include "filters/filter_surface.h"
#include "types.h"

constexpr s32 ClampCoordinate(s32 v, s32 n) {
    return v < 0 ? 0 : v < n ? v : n - 1;
}

struct ClampedImage {
    const u32* pixels;
    s64 rowPixels;
    s32 width, height;

    const u32* Row(s32 y) const { return pixels + (s64)ClampCoordinate(y, height) * rowPixels; }
    u32 At(s32 x, s32 y) const { return Row(y)[ClampCoordinate(x, width)]; }
};

// Calls block(pixel, top row, bottom row) for every source pixel with the two destination rows
// of its 2 x 2 block, each pointing at the block's left cell.
template <class Fn> void ForEach2x2Block(const FilterSurface& src, const FilterSurface& dst, Fn block) {
    const s64 sp = src.RowPixels(), dp = dst.RowPixels();
    for (s32 y = 0; y < src.height; ++y) {
        const u32* s = src.pixels + (s64)y * sp;
        u32* d0 = dst.pixels + (s64)(2 * y) * dp;
        for (s32 x = 0; x < src.width; ++x)
            block(s[x], d0 + 2 * x, d0 + dp + 2 * x);
    }
}
