#pragma once
// Fixed-size block copies for display capture: one captured line from the VRAM store into the
// capture snapshot (512 bytes for a 256-pixel capture, 256 bytes for a 128-pixel one).
#include "types.h"

// dst and src must not overlap; neither needs any alignment.
void CopyBlock512(void* dst, const void* src);
void CopyBlock256(void* dst, const void* src);
