#pragma once
// Master brightness of a finished screen: fades a run of pixels towards white (mode 1) or black
// (mode 2) by an intensity 0..16 (larger values count as 16). Modes 0 and 3 and intensity 0 change
// nothing. Every rewritten pixel is opaque.
#include "types.h"

void ScaleLineBrightness_5551(u16* pixels, u64 count, int mode, u8 intensity);
// 32-bit pixels with 8-bit channels (RGBA8888; a 6665 screen is widened first).
void ScaleLineBrightness_32(u32* pixels, u64 count, int mode, u8 intensity);
