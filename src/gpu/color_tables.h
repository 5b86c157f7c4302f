#pragma once
// Colour conversion and colour-effect tables, built once when the graphics core is constructed.
#include "gpu/color_effect_tables.h"
#include "gpu/gpu_types.h"

// Indexed by the 15 colour bits of an RGBA5551 pixel; red in byte 0, green 1, blue 2.
extern u32 ColorTable5551To6665[32768];       // channels 0 or 2c+1, alpha 0x1F
extern u32 ColorTable5551To8888[32768];       // channels (c<<3)|(c>>2), alpha 0xFF
extern u32 ColorTable555To6665[32768];        // alpha 0
extern u32 ColorTable555To8888[32768];        // alpha 0
extern u32 ColorTable5551To6665SwapRB[32768]; // red and blue exchanged, alpha 0x1F
extern u32 ColorTable5551To8888SwapRB[32768]; // red and blue exchanged, alpha 0xFF
extern u16 ColorTable5551SwapRB[65536];       // bit 15 kept

void BuildColorTables();
void BuildMosaicLookupTable();

// Kernels over pixel runs.
void ConvertColor5551To8888(const u16* src, u32* dst, u32 count);       // alpha 0xFF where bit 15
void ConvertColor5551To8888Opaque(const u16* src, u32* dst, u32 count); // alpha 0xFF always
void ConvertColor5551To6665Opaque(const u16* src, u32* dst, u32 count); // alpha 0x1F always
void ConvertColor6665To8888(u32* pixels, u32 count);                    // in place
void ConvertColor8888To6665(u32* pixels, u32 count);                    // in place
void ConvertColor6665To5551(const u32* src, u16* dst, u32 count);
void ConvertColor8888To5551(const u32* src, u16* dst, u32 count);
// 5551 -> 8-bit R, G, B bytes (three per pixel).
void ConvertColor5551To888(const u16* src, u8* dst, u32 count);
// dst = value over count 16-bit pixels.
void FillLine16(u16* dst, u16 value, u64 count);
void FillLine32(u32* dst, u32 value, u64 count);
