#pragma once
// The image descriptor every video filter and the texture deposterize filter take.
#include "types.h"

// 32-bit pixels 0xAARRGGBB (blue in the low byte), rows packed.
struct FilterSurface {
    u32* pixels = nullptr;
    s32 pitch = 0; // between two rows in 16-bit units: twice the row length in pixels
    s32 width = 0;
    s32 height = 0;
    u32* workBuffer = nullptr; // an image of the same size for two-pass filters, else null

    s32 RowPixels() const { return pitch / 2; }
    u32* Row(s32 y) const { return pixels + (s64)y * RowPixels(); }
};
