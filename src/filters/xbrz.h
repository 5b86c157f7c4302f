#pragma once
// The xBRZ scaler: enlarges a 32-bit image by 2 to 6, smoothing the edges between colour areas,
// in three colour modes: RGB for the video filters' 0xAARRGGBB pixels, binary and full alpha for
// the texture caches' 0xAABBGGRR texels (red in the low byte); and its colour distances.
#include "filters/filter_surface.h"
#include "types.h"

struct XbrzConfig {
    double lumaWeight = 1.0;
    double equalTolerance = 30.0; // two colours are equal below this distance
    double dominantRatio = 3.6;   // a corner is blended firmly beyond this ratio of the diagonals
    double steepRatio = 2.2;      // a line is shallow or steep beyond this ratio
    double spareParam = 0.0;
};

enum XbrzColorMode : u32 {
    XBRZ_RGB = 0,          // alpha ignored, blended pixels alpha 0
    XBRZ_ALPHA_BINARY = 1, // pixels transparent (alpha 0) or opaque
    XBRZ_ALPHA_FULL = 2,   // alpha-weighted blending
};

// Source rows of width pixels, target rows of width x factor pixels; source rows [0, endRow)
// (clamped to the height) become target rows [0, endRow x factor). firstRow is not used: every
// call starts at row 0. The target must hold width x factor x min(endRow, height) x factor.
// Every colour mode at every factor; the ARGB forms and the binary-alpha 3x, 5x and 6x have no
// caller yet.
#define VL_XBRZ_ENTRY(name)                                                                                  \
    void name(const u32* src, u32* trg, s32 srcWidth, s32 srcHeight, const XbrzConfig& cfg, s32 firstRow,    \
              s32 endRow)
VL_XBRZ_ENTRY(XbrzScaleImage_Rgb2x);
VL_XBRZ_ENTRY(XbrzScaleImage_Rgb3x);
VL_XBRZ_ENTRY(XbrzScaleImage_Rgb4x);
VL_XBRZ_ENTRY(XbrzScaleImage_Rgb5x);
VL_XBRZ_ENTRY(XbrzScaleImage_Rgb6x);
VL_XBRZ_ENTRY(XbrzScaleImage_BinaryAlpha2x);
VL_XBRZ_ENTRY(XbrzScaleImage_BinaryAlpha3x);
VL_XBRZ_ENTRY(XbrzScaleImage_BinaryAlpha4x);
VL_XBRZ_ENTRY(XbrzScaleImage_BinaryAlpha5x);
VL_XBRZ_ENTRY(XbrzScaleImage_BinaryAlpha6x);
VL_XBRZ_ENTRY(XbrzScaleImage_Argb2x);
VL_XBRZ_ENTRY(XbrzScaleImage_Argb3x);
VL_XBRZ_ENTRY(XbrzScaleImage_Argb4x);
VL_XBRZ_ENTRY(XbrzScaleImage_Argb5x);
VL_XBRZ_ENTRY(XbrzScaleImage_Argb6x);
#undef VL_XBRZ_ENTRY

// The RGB scalers over surfaces, in the filters' configuration: the source's pixels, width and
// height, the destination's pixels (packed rows of width x factor).
void ScaleXbrz2xSurface(const FilterSurface& src, const FilterSurface& dst);
void ScaleXbrz3xSurface(const FilterSurface& src, const FilterSurface& dst);
void ScaleXbrz4xSurface(const FilterSurface& src, const FilterSurface& dst);
void ScaleXbrz5xSurface(const FilterSurface& src, const FilterSurface& dst);
void ScaleXbrz6xSurface(const FilterSurface& src, const FilterSurface& dst);

// Source rows [firstRow, endRow) only, into the same whole-image target: the rows above the band
// are read for its top corners, so bands scaled apart (on different threads) give exactly the
// whole-image result. False for a factor outside 2-6 or an unknown mode.
bool XbrzScaleRows(XbrzColorMode mode, s32 factor, const u32* src, u32* trg, s32 srcWidth, s32 srcHeight,
                   const XbrzConfig& cfg, s32 firstRow, s32 endRow);
// The whole image on up to `threads` threads (bands of rows; 0: the host's processors, at most 8).
bool XbrzScaleImageThreaded(XbrzColorMode mode, s32 factor, const u32* src, u32* trg, s32 srcWidth,
                            s32 srcHeight, const XbrzConfig& cfg, int threads = 0);

// Colour distances. The RGB one reads a table of 2^24 floats built on first use (64 MiB): the
// channel differences are halved into the index, so a colour's distance to itself is 1.0. The
// alpha ones weigh the channels of 0xAABBGGRR texels as the RGB one those of 0xAARRGGBB pixels.
double XbrzColorDistanceRgb(u32 a, u32 b);
double XbrzColorDistanceAlpha(u32 a, u32 b);
double XbrzColorDistanceAlphaFull(u32 a, u32 b);
// True when the distance in the mode is strictly below the tolerance; mode 0 RGB, 1 and 2 alpha.
bool XbrzEqualColor(u32 a, u32 b, u32 mode, double lumaWeight, double tolerance);

// The blend types of a pixel's four corners, two bits each: bits 0-1 top-left, 2-3 top-right,
// 4-5 bottom-right, 6-7 bottom-left.
enum XbrzCornerType : u8 { CORNER_NONE = 0, CORNER_WEAK = 1, CORNER_STRONG = 2 };
constexpr u8 XbrzRotateBlend1(u8 b) {
    return (u8)((b << 6) | (b >> 2));
}
constexpr u8 XbrzRotateBlend2(u8 b) {
    return (u8)((b << 4) | (b >> 4));
}
constexpr u8 XbrzRotateBlend3(u8 b) {
    return (u8)((b << 2) | (b >> 6));
}

// Nearest-neighbour resize between any sizes; pitches in bytes. Slice mode 0 counts rows
// [firstRow, lastRow) in the source, mode 1 in the target.
void XbrzNearestNeighborScale(const u32* src, s32 srcWidth, s32 srcHeight, s32 srcPitch, u32* trg,
                              s32 trgWidth, s32 trgHeight, s32 trgPitch, s32 sliceMode, s32 firstRow,
                              s32 lastRow);
