#pragma once
// Colour-effect tables of the 2D compositor: the alpha-blend blocks per (EVA, EVB) and the
// brightness rows per EVY, in RGBA5551 and widened to the two 32-bit formats, plus the two
// RGBA5551 widening tables the one-pixel forms use. Built once, never changed afterwards.
#include "types.h"

constexpr u32 COLOR_EFFECT_FACTOR_COUNT = 17; // EVA, EVB and EVY 0..16
constexpr u32 COLOR15_COUNT = 32768;
constexpr u32 BLEND_BLOCK_SIZE = 32 * 32;

// Block (eva, evb) at (eva * 17 + evb) * 1024; byte a * 32 + b = min(31, (a*eva + b*evb) >> 4), a the
// channel of the pixel being composited, b the channel already on the line.
extern u8 blendTables[COLOR_EFFECT_FACTOR_COUNT * COLOR_EFFECT_FACTOR_COUNT * BLEND_BLOCK_SIZE];

// Per EVY, indexed by a 15-bit colour. 16-bit rows: c + (((31 - c) * EVY) >> 4) up, c - ((c * EVY) >> 4)
// down, bit 15 clear. 32-bit rows: the same 5-bit results widened as ColorTable5551To6665 or
// ColorTable5551To8888 do, alpha byte 0.
extern u16 brightUpTables16[COLOR_EFFECT_FACTOR_COUNT][COLOR15_COUNT];
extern u16 brightDownTables16[COLOR_EFFECT_FACTOR_COUNT][COLOR15_COUNT];
extern u32 brightUpTables6665[COLOR_EFFECT_FACTOR_COUNT][COLOR15_COUNT];
extern u32 brightDownTables6665[COLOR_EFFECT_FACTOR_COUNT][COLOR15_COUNT];
extern u32 brightUpTables8888[COLOR_EFFECT_FACTOR_COUNT][COLOR15_COUNT];
extern u32 brightDownTables8888[COLOR_EFFECT_FACTOR_COUNT][COLOR15_COUNT];

// 15-bit colour -> red byte 0, green 1, blue 2. 6665: channel 0 stays 0, else 2c + 1, alpha 0x1F.
// 8888: (c << 3) | (c >> 2), alpha 0xFF.
extern u32 ColorTable5551To6665[COLOR15_COUNT];
extern u32 ColorTable5551To8888[COLOR15_COUNT];

// Fills every table above; safe to call more than once.
void BuildColorEffectTables();

inline const u8* BlendTableBlock(u32 eva, u32 evb) {
    return blendTables + (eva * COLOR_EFFECT_FACTOR_COUNT + evb) * BLEND_BLOCK_SIZE;
}
