#pragma once
// Neighbour reads that stay inside an image: coordinates beyond an edge take the edge pixel.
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
