// The frame filter record: sizes per type, buffers, names, and every filter on whole pictures.
#include <gtest/gtest.h>

#include <vector>

#include "filters/frame_filter.h"
#include "utils/aligned_alloc.h"

namespace {

// One expected destination size. The picture is 256 x 384 before scaling, so width and height are
// that size times the filter's scale times the factor.
struct SizeCase {
    u32 type;
    s32 factor, width, height;
};

TEST(FrameFilter, DestinationSizeFollowsTypeAndFactor) {
    // HQ2X at factor 2 gives 256 * 2 * 2 = 1024 wide, and the 1.5x filter at factor 2 gives 256 *
    // 3 = 768. The last two types are out of range: they fall back to FILTER_NONE, yet the factor
    // still applies, hence 512 x 768 at factor 2.
    const SizeCase cases[] = {
        {FILTER_NONE, 1, 256, 384},         {FILTER_HQ2X, 1, 512, 768},
        {FILTER_NEAREST1_5X, 1, 384, 576},  {FILTER_EPXPLUS1_5X, 1, 384, 576},
        {FILTER_HQ4X, 1, 1024, 1536},       {FILTER_3XBRZ, 1, 768, 1152},
        {FILTER_5XBRZ, 1, 1280, 1920},      {FILTER_HQ2X, 2, 1024, 1536},
        {FILTER_NEAREST1_5X, 2, 768, 1152}, {22, 1, 256, 384},
        {0xFFFFFFFF, 2, 512, 768},
    };
    for (const SizeCase& c : cases) {
        FrameFilter f;
        f.SetResolutionFactor(c.factor);
        f.SetFilterType(c.type);
        EXPECT_EQ(f.dstWidth, c.width) << c.type << " x" << c.factor;
        EXPECT_EQ(f.dstHeight, c.height) << c.type << " x" << c.factor;
        EXPECT_EQ(f.filterType, c.type < FILTER_TYPE_COUNT ? c.type : (u32)FILTER_NONE);
    }
}

TEST(FrameFilter, SameFactorAgainChangesNothingAndAccessorsFollowRotation) {
    FrameFilter f;
    f.SetResolutionFactor(2);
    f.SetFilterType(FILTER_HQ4X);
    f.dstWidth = 7; // a reapplied factor would recompute it
    f.SetResolutionFactor(2);
    EXPECT_EQ(f.dstWidth, 7);
    // A changed factor does recompute the size, replacing the planted 7 with 256 * 4 * 1 = 1024.
    f.SetResolutionFactor(1);
    EXPECT_EQ(f.dstWidth, 1024);
    f.screenGap = 64;
    // The gap grows with the picture's height: 64 * 1536 / 384 = 256.
    EXPECT_EQ(f.ScaledScreenGap(), 64 * 1536 / 384);
    // Quarter turns swap width and height; an angle that is not one of the four yields 0 for both.
    const struct {
        s32 rotation, w, h;
    } rotations[] = {{0, 1024, 1536}, {90, 1536, 1024}, {180, 1024, 1536}, {270, 1536, 1024}, {45, 0, 0}};
    for (const auto& r : rotations) {
        f.rotation = r.rotation;
        EXPECT_EQ(f.DisplayWidth(), r.w) << r.rotation;
        EXPECT_EQ(f.DisplayHeight(), r.h) << r.rotation;
    }
}

TEST(FrameFilter, BuffersSitInsideZeroedBlocks) {
    FrameFilter f;
    f.SetResolutionFactor(2);
    f.SetFilterType(FILTER_2XSAI);
    std::string error;
    ASSERT_TRUE(f.AllocateBuffers(error)) << error;
    // The source is 512 x 768 at factor 2, in a block with room for 520 x 776 pixels. Its rows are
    // packed at 512 pixels, so the picture starts at pixel 8336 and ends at 401552, inside the
    // block's 403520.
    EXPECT_EQ(f.srcPixels - f.srcBlock, 520 * 16 + 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(f.srcBlock) % 4096, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(f.dstPixels) % 4096, 0u);
    EXPECT_EQ(f.srcBytes, 520ull * 776 * 4);
    EXPECT_EQ(f.dstBytes, 1032ull * 1544 * 4);
    // Pitch counts 16-bit units, two per pixel: 512 * 2 = 1024. The width on the next line counts
    // pixels.
    EXPECT_EQ(f.srcSurface.pitch, 1024);
    EXPECT_EQ(f.dstSurface.width, 1024);
    EXPECT_TRUE(f.BuffersMatch());
    // The stride of 997 is no multiple of the row length, so the probes fall in varying columns.
    for (u64 i = 0; i < f.srcBytes / 4; i += 997)
        EXPECT_EQ(f.srcBlock[i], 0u);
}

// Budget of blocks that Limited still grants. It is shared by the whole file, so set it before
// each attempt that allocates through Limited.
u64 allocationsLeft = 0;
void* Limited(size_t bytes) {
    if (allocationsLeft == 0) return nullptr;
    --allocationsLeft;
    return AllocAlignedPage(bytes);
}

// A block the host refuses keeps the filter on its old buffers at their old sizes.
TEST(FrameFilter, FailedAllocationKeepsTheOldBuffersAndSays) {
    FrameFilter f;
    f.allocate = Limited;
    allocationsLeft = 0;
    std::string error;
    // With no earlier buffers to return to, a refusal leaves FILTER_NONE selected and nothing to
    // apply.
    f.SetFilterType(FILTER_HQ2X);
    EXPECT_FALSE(f.AllocateBuffers(error));
    EXPECT_NE(error.find("cannot allocate"), std::string::npos);
    EXPECT_EQ(f.filterType, (u32)FILTER_NONE);
    EXPECT_FALSE(f.ApplyFilter());

    // One grant for the source block and one for the destination.
    allocationsLeft = 2;
    f.SetFilterType(FILTER_HQ2X);
    ASSERT_TRUE(f.AllocateBuffers(error));
    u32* src = f.srcPixels;
    u32* dst = f.dstPixels;
    // 5xBRZ fails halfway, with a new source block already granted, and must still leave both old
    // pointers in place. The 1.5x filter needs a smaller picture than hq2x but asks for new blocks
    // all the same, so it fails too.
    for (u32 type : {FILTER_5XBRZ, FILTER_NEAREST1_5X}) {
        allocationsLeft = type == FILTER_5XBRZ ? 1 : 0; // the source block, or none at all
        f.SetFilterType(type);
        error.clear();
        EXPECT_FALSE(f.AllocateBuffers(error));
        EXPECT_NE(error.find("stays hq2x"), std::string::npos) << error;
        EXPECT_EQ(f.srcPixels, src);
        EXPECT_EQ(f.dstPixels, dst);
        EXPECT_EQ(f.filterType, (u32)FILTER_HQ2X);
        // Type and size must go back together with the buffers: 5xBRZ's 1280 x 1920 output would
        // overrun a block made for 512 x 768.
        EXPECT_EQ(f.dstWidth, 512);
        EXPECT_EQ(f.dstHeight, 768);
        EXPECT_TRUE(f.ApplyFilter());
    }
}

TEST(FrameFilter, NamesAreTheMenuTextsWithoutSpaces) {
    const struct {
        const char* name;
        bool ok;
        u32 type;
    } cases[] = {{"hq4x", true, FILTER_HQ4X},
                 {"HQ4X", true, FILTER_HQ4X},
                 {"2xsai", true, FILTER_2XSAI},
                 {"nearest2x", true, FILTER_NEAREST2X},
                 {"4xBRZ", true, FILTER_4XBRZ},
                 {"none", true, FILTER_NONE},
                 {"0", true, FILTER_NONE},
                 {"21", true, FILTER_5XBRZ},
                 {"nearest+1.5x", true, FILTER_NEARESTPLUS1_5X},
                 {"epx+", true, FILTER_EPXPLUS},
                 {"22", false, 0},
                 {"nearest 2x", false, 0},
                 {"", false, 0},
                 {"-1", false, 0},
                 {"999999999999999999999", false, 0}};
    // Letter case is ignored and a number is taken as the type itself, up to 21. The output is
    // compared only on success, so its value after a refusal is left open.
    for (const auto& c : cases) {
        u32 type = 99;
        EXPECT_EQ(FilterType_FromName(c.name, type), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(type, c.type) << c.name;
        }
    }
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; names may follow.
    EXPECT_EQ(FilterType_NameList().rfind("none, lq2x, lq2xs, hq2x, hq4x", 0), 0u) << FilterType_NameList();
}

// Every filter on a uniform picture writes the picture's colour everywhere in its size (top byte
// aside: blends clear it), and nothing past its destination.
TEST(FrameFilter, EveryFilterKeepsAUniformPictureUniformWithinItsSize) {
    for (u32 type = 1; type < FILTER_TYPE_COUNT; ++type) {
        FrameFilter f;
        f.SetFilterType(type);
        std::string error;
        ASSERT_TRUE(f.AllocateBuffers(error));
        std::fill(f.srcPixels, f.srcPixels + 256 * 384, 0xFF336699u);
        // The guard covers the rest of the destination block after the packed picture. It is
        // filled after allocation and before the filter runs, so a changed value there means the
        // filter wrote too far.
        u32* guard = f.dstPixels + (u64)f.dstWidth * f.dstHeight;
        const u64 guardCount = f.dstBytes / 4 - (u64)f.dstWidth * f.dstHeight;
        std::fill(guard, guard + guardCount, 0xDEADBEEFu);
        ASSERT_TRUE(f.ApplyFilter());
        const u32 expected = type == FILTER_SCANLINE ? 0 : 0x336699u; // scanline checked apart
        u64 wrong = 0;
        // For the scanline filter the loop ends at once and the count stays 0, but its guard is
        // still checked below.
        for (s64 i = 0; i < f.PixelCount() && type != FILTER_SCANLINE; ++i)
            wrong += (f.dstPixels[i] & 0xFFFFFF) != expected;
        EXPECT_EQ(wrong, 0u) << FilterType_Info(type).menuText;
        for (u64 i = 0; i < guardCount; ++i)
            ASSERT_EQ(guard[i], 0xDEADBEEFu) << FilterType_Info(type).menuText << " wrote past its picture";
    }
}

} // namespace
