#pragma once
// Screenshot writers. Source pixels are bytes in the order red, green, blue (and alpha for 4 bytes).
#include <memory>
#include <string>
#include "types.h"

enum : int {
    BMP_SOURCE_RGB24 = 1,   // 3 bytes per pixel, written as a 24-bit BMP
    BMP_SOURCE_RGBA32 = 20, // 4 bytes per pixel, written as a 32-bit BMP
};

// RGB555 (red in bits 0-4) to 24-bit red, green, blue bytes, width x height pixels.
std::unique_ptr<u8[]> ConvertRgb555To24(const u16* pixels, int width, int height);

// bytesPerPixel 3 or 4; strideBytes between rows. False on bad arguments or a write failure.
bool Png_Encode(const std::string& path, const u8* pixels, int width, int height, int strideBytes,
                int bytesPerPixel);
// sourceFormat BMP_SOURCE_RGB24 or BMP_SOURCE_RGBA32.
bool Bmp_Encode(const std::string& path, const u8* pixels, int width, int height, int strideBytes,
                int sourceFormat);
