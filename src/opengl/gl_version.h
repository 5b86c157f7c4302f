#pragma once
// The context's version text and the few numbers derived from it and from the driver's limits.
#include "types.h"

// The version of the last context a renderer was created on (0.0.0 before any).
extern u32 openglVersionMajor, openglVersionMinor, openglVersionRevision;

// Reads the first "major.minor[.revision]" token of a GL_VERSION text into the outputs given;
// a null text or one without "." changes nothing.
void OpenGL_ParseVersion(const char* text, u32* major, u32* minor, u32* revision);
bool OpenGL_VersionAtLeast(u32 major, u32 minor);

// The multisample count to use for a requested count and the driver's maximum: 1 asks for 2,
// others round up to a power of two (0 stays 0), never above the maximum.
u32 OpenGL_ClampSampleCount(u32 requested, u32 maxSamples);

// Read-back conversions into the renderer's output layout (red byte 0, alpha byte 3).
// BGRA bytes to RGBA6665 (colour >> 2, alpha >> 3, red and blue exchanged).
void OpenGL_ConvertBgra8888To6665(const u32* src, u32* dst, u64 count);
// BGRA bytes to RGBA bytes.
void OpenGL_ConvertBgra8888ToRgba8888(const u32* src, u32* dst, u64 count);
// RGBA bytes to RGBA6665 (dst may be src).
void OpenGL_ConvertRgba8888To6665(const u32* src, u32* dst, u64 count);
