#pragma once
// Geometry and pixel-format names shared by the graphics core, the 2D layer renderers and the
// 3D renderer interface.
#include "types.h"

constexpr u32 GPU_SCREEN_WIDTH = 256;
constexpr u32 GPU_SCREEN_HEIGHT = 192;
constexpr u32 GPU_SCREEN_PIXELS = GPU_SCREEN_WIDTH * GPU_SCREEN_HEIGHT;
// Largest resolution multiplier a scaled framebuffer may use.
constexpr u32 GPU_MAX_SCALE = 16;

// Tag of the presented pixel format.
enum OutputPixelFormat : u32 {
    PIXEL_FORMAT_RGBA5551 = 0x20005145, // 16-bit, bit 15 opaque
    PIXEL_FORMAT_RGBA6665 = 0x20006186, // 32-bit, 6-bit channels, 5-bit alpha in the top byte
    PIXEL_FORMAT_RGBA8888 = 0x20008208,
};

constexpr u32 PixelBytesOf(OutputPixelFormat f) {
    return f == PIXEL_FORMAT_RGBA5551 ? 2 : 4;
}

// Layer ids carried beside every composited pixel.
constexpr u8 LAYER_ID_BG0 = 0;
constexpr u8 LAYER_ID_SPRITE = 4;
constexpr u8 LAYER_ID_BACKDROP = 5;

// Colour effect of a compositor member, fixed per call by the layer loop.
enum class EffectMode : u8 { Copy, BrightUp, BrightDown, UnknownEffect };
