// What the OpenGL renderer derives without a context: the version token of GL_VERSION texts,
// the multisample count and the read-back conversions.
#include <gtest/gtest.h>

#include "opengl/gl_version.h"

namespace {

TEST(OpenGLVersion, ParsesTheFirstVersionToken) {
    struct Case {
        const char* text;
        u32 major, minor, revision;
    };
    // The later driver versions such as 22.3.6 must not win over the first token, and leading
    // words are skipped. A token without a third number gives revision 0.
    const Case cases[] = {
        {"4.6.0 NVIDIA 470.82", 4, 6, 0},
        {"OpenGL ES 3.0 Mesa 22.3.6", 3, 0, 0},
        {"2.1", 2, 1, 0},
        {"4.5 (Core Profile) Mesa 22.3.6", 4, 5, 0},
        {"1.1.0", 1, 1, 0},
        {"Version 3.3.1 compat", 3, 3, 1},
    };
    for (const Case& c : cases) {
        // No row expects 99, so an output the parser leaves unwritten fails the check, even where
        // the expected revision is 0.
        u32 a = 99, b = 99, r = 99;
        OpenGL_ParseVersion(c.text, &a, &b, &r);
        EXPECT_EQ(a, c.major) << c.text;
        EXPECT_EQ(b, c.minor) << c.text;
        EXPECT_EQ(r, c.revision) << c.text;
    }
}

TEST(OpenGLVersion, TextsWithoutADotChangeNothing) {
    // Three distinct non-zero values, so a reset to zero by either call below would show.
    u32 a = 7, b = 8, r = 9;
    OpenGL_ParseVersion("no version here", &a, &b, &r);
    OpenGL_ParseVersion(nullptr, &a, &b, &r);
    EXPECT_EQ(a, 7u);
    EXPECT_EQ(b, 8u);
    EXPECT_EQ(r, 9u);
    u32 only = 0;
    OpenGL_ParseVersion("3.2", &only, nullptr, nullptr); // absent outputs are not written
    EXPECT_EQ(only, 3u);
}

TEST(OpenGLVersion, VersionAtLeastComparesMajorThenMinor) {
    // The comparison reads these globals, so the test sets them directly instead of parsing a
    // text.
    openglVersionMajor = 3;
    openglVersionMinor = 2;
    EXPECT_TRUE(OpenGL_VersionAtLeast(3, 2));
    // Major decides first: 3.2 satisfies 2.9 although minor 2 is below 9.
    EXPECT_TRUE(OpenGL_VersionAtLeast(2, 9));
    EXPECT_FALSE(OpenGL_VersionAtLeast(3, 3));
    EXPECT_FALSE(OpenGL_VersionAtLeast(4, 0));
    // Put back to zero so that later tests in the same process don't inherit 3.2.
    openglVersionMajor = openglVersionMinor = 0;
}

TEST(OpenGLSamples, ClampSampleCount) {
    struct Case {
        u32 requested, maxSamples, expected;
    };
    // Non-zero requests round up to a power of two, at least 2, then stop at the maximum: 3 gives
    // 4, 5 gives 8, but 1 with a maximum of 1 stays 1. Zero stays 0, and 0xFFFFFFFF must reach the
    // cap without wrapping in 32 bits.
    const Case cases[] = {{0, 8, 0}, {1, 8, 2},  {1, 1, 1}, {2, 8, 2},           {3, 8, 4},
                          {5, 8, 8}, {16, 8, 8}, {8, 4, 4}, {0xFFFFFFFF, 16, 16}};
    for (const Case& c : cases)
        EXPECT_EQ(OpenGL_ClampSampleCount(c.requested, c.maxSamples), c.expected)
            << c.requested << " of " << c.maxSamples;
}

TEST(OpenGLReadBack, BgraAndRgbaConversions) {
    // Bytes b, g, r, a = 255, 128, 64, 255 -> RGBA6665 bytes 16, 32, 63, 31.
    const u32 bgra = 255u | 128u << 8 | 64u << 16 | 255u << 24;
    u32 out[5] = {};
    // In the fourth pixel the colour bytes are at most 3 and alpha is 7, so 3 >> 2 and 7 >> 3 both
    // drop to 0.
    const u32 in[5] = {bgra, 0, 0xFFFFFFFFu, 0x07030101u, bgra};
    OpenGL_ConvertBgra8888To6665(in, out, 5);
    EXPECT_EQ(out[0], 16u | 32u << 8 | 63u << 16 | 31u << 24);
    EXPECT_EQ(out[1], 0u);
    EXPECT_EQ(out[2], 0x1F3F3F3Fu);
    EXPECT_EQ(out[3], 0u) << "below one step of each scale";
    EXPECT_EQ(out[4], out[0]) << "the pixels after a group of four too";
    OpenGL_ConvertBgra8888ToRgba8888(in, out, 1);
    EXPECT_EQ(out[0], 64u | 128u << 8 | 255u << 16 | 255u << 24);
    // The same colour with red in the low byte, so both source orders must give the same 6665
    // value.
    const u32 rgba = 64u | 128u << 8 | 255u << 16 | 255u << 24;
    OpenGL_ConvertRgba8888To6665(&rgba, out, 1);
    EXPECT_EQ(out[0], 16u | 32u << 8 | 63u << 16 | 31u << 24);
}

} // namespace
