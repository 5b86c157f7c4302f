#pragma once
// Display-capture blending of source A and source B into one captured line, weighted by the capture
// factors EVA and EVB (0..16). The vector kernels do as many pixels as their step allows and return
// that count; the line functions finish the rest one pixel at a time.
#include "types.h"

// 16-bit pixels: a source counts only with bit 15; channel = min(31, (a*EVA + b*EVB) >> 4); bit 15 of
// the result = bit 15 of A | bit 15 of B.
u16 BlendCapturePixel16(u16 a, u16 b, u32 eva, u32 evb);
u32 BlendCaptureLine16Simd_5551(const u16* a, const u16* b, u16* dst, u32 eva, u32 evb, u32 count);
u32 BlendCaptureLine16Simd_6665(const u16* a, const u16* b, u16* dst, u32 eva, u32 evb, u32 count);
void BlendCaptureLine16_5551(const u16* a, const u16* b, u16* dst, u32 eva, u32 evb, u32 count);
void BlendCaptureLine16_6665(const u16* a, const u16* b, u16* dst, u32 eva, u32 evb, u32 count);

// 32-bit pixels: a source counts where its alpha byte is not 0. The 4-pixel kernel writes the OR of
// the two alpha bytes; the one-pixel forms write the forced alpha (0xFF, 0x1F) when either counts.
// Colours clamp at 255 (the kernel by saturation) or 63.
u32 BlendCapturePixel32_8888(u32 a, u32 b, u32 eva, u32 evb);
u32 BlendCapturePixel32_6665(u32 a, u32 b, u32 eva, u32 evb);
u32 BlendCaptureLine32Simd_8888(const u32* a, const u32* b, u32* dst, u32 eva, u32 evb, u32 count);
void BlendCaptureLine32_8888(const u32* a, const u32* b, u32* dst, u32 eva, u32 evb, u32 count);
