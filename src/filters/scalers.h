#pragma once
// The video scalers other than xBRZ, on 32-bit 0xAARRGGBB pixels. Blended pixels have 0 in bits
// 24-31; copied pixels keep their top byte. Every scaler reads only inside its source image:
// neighbours beyond an edge are the edge pixels repeated.
#include "filters/filter_surface.h"

// 2xSaI family: raw buffers with row lengths in bytes; 2 x width by 2 x height written.
void Scale2xSaI(const u32* src, u32 srcRowBytes, u32* dst, u32 dstRowBytes, s32 width, s32 height);
void ScaleSuper2xSaI(const u32* src, u32 srcRowBytes, u32* dst, u32 dstRowBytes, s32 width, s32 height);
void ScaleSuperEagle(const u32* src, u32 srcRowBytes, u32* dst, u32 dstRowBytes, s32 width, s32 height);
void Scale2xSaISurface(const FilterSurface& src, const FilterSurface& dst);
void ScaleSuper2xSaISurface(const FilterSurface& src, const FilterSurface& dst);
void ScaleSuperEagleSurface(const FilterSurface& src, const FilterSurface& dst);
// The 32-bit mixes (their masks are fixed: SaiInitMasks changes only what the 16-bit forms use).
u32 SaiMix(u32 a, u32 b);
u32 SaiQuadMix(u32 a, u32 b, u32 c, u32 d);
// +1 when c and d both equal b (not a), -1 when both equal a, else 0.
int SaiVote(u32 a, u32 b, u32 c, u32 d);

// The same scalers on 16-bit RGB565 or RGB555 pixels, mixing through the masks SaiInitMasks set
// (format 565 or 555 with depth 16; depth 32 restores the 32-bit column of the first four).
// Returns 1, or 0 (nothing changed) for any other combination.
extern u32 SaiColorMask, SaiLowPixelMask, SaiQColorMask, SaiQLowPixelMask, SaiGreenMask, SaiRedBlueMask;
int SaiInitMasks(u32 format, u32 depth);
void Scale2xSaI16(const u16* src, u32 srcRowBytes, u16* dst, u32 dstRowBytes, s32 width, s32 height);
void ScaleSuper2xSaI16(const u16* src, u32 srcRowBytes, u16* dst, u32 dstRowBytes, s32 width, s32 height);
void ScaleSuperEagle16(const u16* src, u32 srcRowBytes, u16* dst, u32 dstRowBytes, s32 width, s32 height);
// 2xSaI interpolation of 16-bit pixels to any size of at least 2 x 2 (16.16 steps between the
// source pixels: (width - 1) x (height - 1) cells); a source of one row or column writes nothing.
void Scale2xSaIToSize(const u16* src, u32 srcRowBytes, u16* dst, u32 dstRowBytes, s32 dstWidth, s32 dstHeight,
                      s32 width, s32 height);
// blend(a, b) with b's weight (weight >> 11) & 31 of 32; the four-way blend of a, b, c, d at the
// fractions x, y (16 bits each), weighing a by (1 - x)(1 - y) and so on.
u16 SaiBlend16(u16 a, u16 b, u32 weight);
u16 SaiBlend4_16(u16 a, u16 b, u16 c, u16 d, u32 xWeight, u32 yWeight);

// EPX and nearest neighbour (two-times and one-and-a-half-times).
void ScaleNearest2x(const FilterSurface& src, const FilterSurface& dst);
void ScaleNearest1_5x(const FilterSurface& src, const FilterSurface& dst);
void ScaleNearestPlus1_5x(const FilterSurface& src, const FilterSurface& dst);
void ScaleEpx(const FilterSurface& src, const FilterSurface& dst);
void ScaleEpxPlus(const FilterSurface& src, const FilterSurface& dst);
void ScaleEpx1_5x(const FilterSurface& src, const FilterSurface& dst);
void ScaleEpxPlus1_5x(const FilterSurface& src, const FilterSurface& dst);
u32 EpxColorDistance(u32 a, u32 b);
u32 EpxAverage(u32 a, u32 b);

// Scanline: each pixel of a source pixel's 2 x 2 block times (16 - N) / 16, N its intensity.
// With a source width of 256 the top byte is the source pixel's, otherwise the destination's
// top bytes are left as they are.
void ScaleScanline(const FilterSurface& src, const FilterSurface& dst, s32 topLeft, s32 topRight,
                   s32 bottomLeft, s32 bottomRight);
void ScaleScanline(const FilterSurface& src, const FilterSurface& dst); // scanlineIntensities
void ScaleBilinear(const u32* src, u32 srcRowBytes, u32* dst, u32 dstRowBytes, s32 width, s32 height);
void ScaleBilinearPlus(const u32* src, u32 srcRowBytes, u32* dst, u32 dstRowBytes, s32 width, s32 height);

// The HQ and LQ families: a kernel per source row (destination rows, then the rows above, at and
// below it, then the width); the caller repeats the first and last rows.
void ScaleHq2x(u32* dst0, u32* dst1, const u32* prev, const u32* cur, const u32* next, u32 width);
void ScaleHq2xS(u32* dst0, u32* dst1, const u32* prev, const u32* cur, const u32* next, u32 width);
void ScaleLq2x(u32* dst0, u32* dst1, const u32* prev, const u32* cur, const u32* next, u32 width);
void ScaleLq2xS(u32* dst0, u32* dst1, const u32* prev, const u32* cur, const u32* next, u32 width);
void ScaleHq4x(u32* dst0, u32* dst1, u32* dst2, u32* dst3, const u32* prev, const u32* cur, const u32* next,
               u32 width);
void ScaleHq4xS(u32* dst0, u32* dst1, u32* dst2, u32* dst3, const u32* prev, const u32* cur, const u32* next,
                u32 width);
// Whole images through the kernels: the width and height come from the source surface, only
// the pixels and pitch from the destination. A source of one row uses it as its own neighbours.
void ScaleHq2xSurfaces(const FilterSurface& src, const FilterSurface& dst);
void ScaleHq2xSSurfaces(const FilterSurface& src, const FilterSurface& dst);
void ScaleHq4xSurfaces(const FilterSurface& src, const FilterSurface& dst);
void ScaleHq4xSSurfaces(const FilterSurface& src, const FilterSurface& dst);
void ScaleLq2xSurfaces(const FilterSurface& src, const FilterSurface& dst);
void ScaleLq2xSSurfaces(const FilterSurface& src, const FilterSurface& dst);
// The same over raw buffers. Pitches are given as the callers of each kernel count them:
// HQ2x: source in pixels, destination in 16-bit units; HQ4x: source in pixels, destination in
// bytes; LQ2x: both in bytes.
void ScaleHq2xPitched(const u32* src, s32 srcPitchPixels, u32* dst, s32 dstPitchUnits, s32 width, s32 height);
void ScaleHq2xSPitched(const u32* src, s32 srcPitchPixels, u32* dst, s32 dstPitchUnits, s32 width,
                       s32 height);
void ScaleHq4xPitched(const u32* src, s32 srcPitchPixels, u32* dst, s32 dstPitchBytes, s32 width, s32 height);
void ScaleHq4xSPitched(const u32* src, s32 srcPitchPixels, u32* dst, s32 dstPitchBytes, s32 width,
                       s32 height);
void ScaleLq2xPitched(const u32* src, s32 srcPitchBytes, u32* dst, s32 dstPitchBytes, s32 width, s32 height);
void ScaleLq2xSPitched(const u32* src, s32 srcPitchBytes, u32* dst, s32 dstPitchBytes, s32 width, s32 height);

// The HQ family's shared tests and blends (bytes 0-2 each, rounded down, byte 3 of a blend 0).
int HqColorDiff(u32 a, u32 b);
int HqBrightness(u32 p);
u32 HqMix31(u32 a, u32 b);
u32 HqMix211(u32 a, u32 b, u32 c);
u32 HqMix611(u32 a, u32 b, u32 c);
u32 HqMix521(u32 a, u32 b, u32 c);
u32 HqMix233(u32 a, u32 b, u32 c);
u32 HqMix1411(u32 a, u32 b, u32 c);
u32 HqMix53(u32 a, u32 b);
u32 HqMix11(u32 a, u32 b);
u32 HqMix71(u32 a, u32 b);
