/*
 * Turns a driver's version text into numbers, compares them with the stored context version,
 * limits sample counts, and repacks read-back pixels one 32-bit word at a time. The functions keep
 * no state beyond the three version globals, which only the comparison reads here.
 */
#include "opengl/gl_version.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

u32 openglVersionMajor = 0, openglVersionMinor = 0, openglVersionRevision = 0;

void OpenGL_ParseVersion(const char* text, u32* major, u32* minor, u32* revision) {
    if (!text) return;
    const char* dot = std::strchr(text, '.');
    if (!dot) return;
    // The token ends at the first blank within ten characters after the dot, else at the end.
    const char* end = nullptr;
    for (int i = 1; i <= 10 && dot[i]; ++i)
        if (dot[i] == ' ') {
            end = dot + i;
            break;
        }
    if (!end) end = text + std::strlen(text);
    const char* start = dot;
    // Walking back to the previous blank drops a prefix: "OpenGL ES 3.2 Mesa" yields "3.2", and
    // the absent revision stays 0.
    while (start > text && start[-1] != ' ')
        --start;
    const std::string token(start, end);
    unsigned a = 0, b = 0, c = 0;
    std::sscanf(token.c_str(), "%u.%u.%u", &a, &b, &c);
    if (major) *major = a;
    if (minor) *minor = b;
    if (revision) *revision = c;
}

bool OpenGL_VersionAtLeast(u32 major, u32 minor) {
    return openglVersionMajor > major || (openglVersionMajor == major && openglVersionMinor >= minor);
}

u32 OpenGL_ClampSampleCount(u32 requested, u32 maxSamples) {
    if (requested == 1) return maxSamples < 2 ? maxSamples : 2;
    // Above 2^31 no 32-bit power of two is left and bit_ceil would be undefined. A request of 5
    // gives 8, or 6 if that is the maximum.
    const u32 rounded = requested == 0 ? 0 : requested > 0x80000000u ? 0x80000000u : std::bit_ceil(requested);
    return rounded < maxSamples ? rounded : maxSamples;
}

void OpenGL_ConvertBgra8888To6665(const u32* src, u32* dst, u64 count) {
    for (u64 i = 0; i < count; ++i) {
        const u32 p = src[i]; // bytes b, g, r, a
        const u32 b = (p >> 2) & 0x3F, g = (p >> 10) & 0x3F, r = (p >> 18) & 0x3F, a = p >> 27;
        dst[i] = r | g << 8 | b << 16 | a << 24;
    }
}

void OpenGL_ConvertBgra8888ToRgba8888(const u32* src, u32* dst, u64 count) {
    for (u64 i = 0; i < count; ++i) {
        const u32 p = src[i];
        // Green and alpha stay in place while the outer colours trade bytes: 0x80102030 becomes
        // 0x80302010.
        dst[i] = (p & 0xFF00FF00u) | (p >> 16 & 0xFF) | (p & 0xFF) << 16;
    }
}

void OpenGL_ConvertRgba8888To6665(const u32* src, u32* dst, u64 count) {
    for (u64 i = 0; i < count; ++i) {
        const u32 p = src[i];
        // The mask removes bits shifted in from the neighbouring byte; 0xFFFFFFFF becomes
        // 0x1F3F3F3F.
        dst[i] = ((p >> 2) & 0x003F3F3Fu) | (p >> 27) << 24;
    }
}
