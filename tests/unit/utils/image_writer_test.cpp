/*
 * Writes small generated pictures with the PNG and BMP encoders and compares the files with the
 * source pixels. PNG files are decoded again through ReadPng, while BMP files are read as raw
 * bytes and checked field by field. Pattern supplies the source for both, with a stride that may
 * be longer than the pixels of a row. Further tests cover refused arguments and targets, and the
 * widening of 15-bit colours to 24 bits.
 */
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <png.h>
#include <vector>

#include "integration/png_read.h"
#include "support/temp_dir.h"
#include "utils/files.h"
#include "utils/image_writer.h"

namespace {

// Each byte depends on column, row and channel, so swapped axes or channels show up. Sums wrap at
// 256: x 6, y 4, c 3 gives 578, stored as 66. Bytes between the end of a row's pixels and the
// stride stay 0xCD.
std::vector<u8> Pattern(int width, int height, int bpp, int stride) {
    std::vector<u8> p(static_cast<size_t>(stride) * height, 0xCD);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int c = 0; c < bpp; c++)
                p[y * stride + x * bpp + c] = static_cast<u8>(x * 40 + y * 17 + c * 90);
    return p;
}

TEST(PngWriter, WrittenImageReadsBackWithTheSamePixels) {
    TempDir dir;
    for (int bpp : {3, 4}) {
        // With three channels a row has 21 bytes of pixels in a stride of 27, so an encoder that
        // took rows as packed would drift by 6 bytes a row.
        const int w = 7, h = 5, stride = w * bpp + 6; // padded rows
        const std::vector<u8> src = Pattern(w, h, bpp, stride);
        const std::string path = dir.File("img" + std::to_string(bpp) + ".png");
        ASSERT_TRUE(Png_Encode(path, src.data(), w, h, stride, bpp));
        int rw, rh, ch;
        std::vector<u8> back;
        ASSERT_TRUE(ReadPng(path, rw, rh, ch, back));
        EXPECT_EQ(rw, w);
        EXPECT_EQ(rh, h);
        EXPECT_EQ(ch, bpp);
        // The decoded rows are packed while the source rows are padded, hence the two different
        // row offsets.
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w * bpp; x++)
                ASSERT_EQ(back[y * w * bpp + x], src[y * stride + x])
                    << "bpp " << bpp << " at " << x << "," << y;
    }
}

TEST(PngWriter, BadArgumentsAndUnwritablePathFail) {
    TempDir dir;
    const std::vector<u8> src = Pattern(2, 2, 3, 6);
    // Two bytes per pixel is not a layout the PNG encoder takes; the stride of 6 would be long
    // enough for it.
    EXPECT_FALSE(Png_Encode(dir.File("a.png"), src.data(), 2, 2, 6, 2));
    EXPECT_FALSE(Png_Encode(dir.File("a.png"), src.data(), 2, 2, 5, 3)); // stride below a row
    EXPECT_FALSE(Png_Encode(dir.File("a.png"), nullptr, 2, 2, 6, 3));
    EXPECT_FALSE(Png_Encode(dir.File("no/such/dir/a.png"), src.data(), 2, 2, 6, 3));
    // The refused calls must not leave an empty or partial file at the target.
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.png")));
}

// As root too: a file without write bits is kept, and a folder or a pipe (whose open would
// block) is refused.
TEST(PngWriter, TargetsAWriterMustNotReplaceAreRefused) {
    TempDir dir;
    const std::vector<u8> src = Pattern(2, 2, 3, 6);
    ASSERT_TRUE(WriteVectorToFile(dir.File("locked.png"), {9}));
    ASSERT_EQ(chmod(dir.File("locked.png").c_str(), 0444), 0);
    ASSERT_EQ(mkfifo(dir.File("pipe.png").c_str(), 0600), 0);
    std::filesystem::create_directories(dir.path / "folder.png");
    for (const std::string& bad : {dir.File("locked.png"), dir.File("pipe.png"), dir.File("folder.png")}) {
        EXPECT_FALSE(Png_Encode(bad, src.data(), 2, 2, 6, 3)) << bad;
        EXPECT_FALSE(Bmp_Encode(bad, src.data(), 2, 2, 6, BMP_SOURCE_RGB24)) << bad;
    }
    std::vector<u8> back;
    // The refusal alone is not enough: the single byte written before must still be there, so the
    // file was not truncated first.
    ASSERT_TRUE(ReadFileToVector(dir.File("locked.png"), back));
    EXPECT_EQ(back, std::vector<u8>{9});
}

TEST(BmpWriter, HeaderAndBottomUpBgrRows) {
    TempDir dir;
    struct Case {
        int format, bpp;
    } cases[] = {{BMP_SOURCE_RGB24, 3}, {BMP_SOURCE_RGBA32, 4}};
    for (const Case& c : cases) {
        const int w = 3, h = 2, stride = w * c.bpp;
        const std::vector<u8> src = Pattern(w, h, c.bpp, stride);
        const std::string path = dir.File("b" + std::to_string(c.bpp) + ".bmp");
        ASSERT_TRUE(Bmp_Encode(path, src.data(), w, h, stride, c.format));
        std::vector<u8> file;
        ASSERT_TRUE(ReadFileToVector(path, file));
        // BMP rows are padded to a multiple of four bytes: three RGB pixels take 9 bytes and are
        // stored in 12, so the file has 54 + 2 * 12 = 78 bytes.
        const u32 rowBytes = (w * c.bpp + 3) & ~3u;
        ASSERT_EQ(file.size(), 54 + rowBytes * h);
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(ReadLE32(file.data(), 2), file.size());
        EXPECT_EQ(ReadLE32(file.data(), 10), 54u);
        EXPECT_EQ(ReadLE32(file.data(), 18), static_cast<u32>(w));
        EXPECT_EQ(ReadLE32(file.data(), 22), static_cast<u32>(h));
        EXPECT_EQ(ReadLE16(file.data(), 28), c.bpp * 8);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                // Rows are stored from the bottom up, so source row 0 is the last row in the file.
                const u8* d = file.data() + 54 + (h - 1 - y) * rowBytes + x * c.bpp;
                const u8* s = src.data() + y * stride + x * c.bpp;
                // Red and blue change places; green, and alpha where there is one, stay where they
                // are.
                EXPECT_EQ(d[0], s[2]);
                EXPECT_EQ(d[1], s[1]);
                EXPECT_EQ(d[2], s[0]);
                if (c.bpp == 4) {
                    EXPECT_EQ(d[3], s[3]);
                }
            }
    }
    const std::vector<u8> src = Pattern(1, 1, 3, 3);
    EXPECT_FALSE(Bmp_Encode(dir.File("x.bmp"), src.data(), 1, 1, 3, 2));
}

TEST(ConvertRgb555, ExpandsFiveBitsToEight) {
    // Red sits in the low five bits, so 0x001F becomes 255, 0, 0. Full scale must reach 255, which
    // a plain shift by three would miss at 248, and 1 in each channel (0x0421) becomes 8.
    const u16 px[] = {0x0000, 0x7FFF, 0x001F, 0x03E0, 0x7C00, 0x0421};
    auto out = ConvertRgb555To24(px, 3, 2);
    ASSERT_NE(out, nullptr);
    const u8 expect[] = {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 8, 8, 8};
    for (int i = 0; i < 18; i++)
        EXPECT_EQ(out[i], expect[i]) << i;
    // An empty picture gives a null result, not an empty buffer.
    EXPECT_EQ(ConvertRgb555To24(px, 0, 2), nullptr);
}

} // namespace
