// Every line-expansion form, narrowing, OR-copy and row-repeat routine against a plain scalar model,
// over scaled widths, line counts and misaligned buffers, with guard bytes around every destination.
#include "gpu/line_copy.h"
#include "gpu/line_expand.h"
#include "gpu/line_expand_variants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Whole buffers are compared after each call, so a stray store of up to about this many bytes
// before or after the destination shows up as a mismatch.
constexpr size_t GUARD = 64;
// 256, 512, 768 and 1024 are whole multiples of the native line. 300, 384 and 640 are not, so
// native pixels there cover unequal runs, which only the table forms can produce.
constexpr u64 WIDTHS[] = {256, 300, 384, 512, 640, 768, 1024};
// Zero is included because the table forms still write one row for it, as ModelExpand does.
constexpr u64 LINE_COUNTS[] = {0, 1, 3};
// Offsets are in bytes, not pixels.
struct Offsets {
    size_t src, dst;
};
// The second pair puts 2-byte and 4-byte pixels on odd addresses, with source and destination
// misaligned by different amounts.
constexpr Offsets OFFSETS[] = {{0, 0}, {1, 3}};

// The generator is seeded by the caller, so each run sees the same bytes and a failure can be
// repeated.
std::vector<u8> RandomBytes(size_t n, u32 seed) {
    std::mt19937 rng(seed);
    std::vector<u8> v(n);
    for (auto& b : v)
        b = static_cast<u8>(rng());
    return v;
}

// Scaled pixel p is covered by native pixel floor(256 * p / W): the inverse of start = ceil(i * W / 256).
u64 NativeOf(u64 p, u64 width) {
    // At width 300, p = 0 and 1 give 0 (256 / 300), p = 2 gives 512 / 300 = 1 and p = 3 gives 768
    // / 300 = 2. Native pixel 0 therefore covers two scaled pixels and native pixel 1 covers one.
    return p * LINE_NATIVE_WIDTH / width;
}

// The numeric values matter. ModelExpand uses X2 to X4 directly as the scale factor, and the test
// picks the forms that ignore the counts with the range NATIVE to X4. A new mode must keep both
// properties.
enum Mode { PLAIN = 0, NATIVE = 1, X2 = 2, X3 = 3, X4 = 4, TABLE = 5 };

// One row of the expansion test: the routine, its pixel size in bytes, and the model it must
// match. In the fixed-factor modes `repeat` asks for as many rows as the factor, in TABLE mode for
// the line count passed; the PLAIN and NATIVE models ignore it.
struct ExpandCase {
    const char* name;
    LineExpandFn fn;
    size_t elem;
    Mode mode;
    bool repeat;
    // Set when the routine also reports a line count through lastCountedResult, which the test
    // then checks.
    bool counted = false;
};

// Carries the counted form's return value out to the test, because the call through the shared
// function pointer yields nothing to compare.
u64 lastCountedResult = 0;
void CountedTableForm(void* d, const void* s, u64 w, u64 n) {
    lastCountedResult = LineExpandTemplateCounted<~0ull, 1, true>(d, s, w, n);
}

// The template rows with first argument 6, 7 or 8 are listed as TABLE: their output must follow
// the scaled-pixel tables for the width passed, not that number.
const ExpandCase EXPAND_CASES[] = {
    {"CopyNativeLine8", CopyNativeLine8, 1, NATIVE, false},
    {"WidenLine8x2Rows", WidenLine8x2Rows, 1, X2, true},
    {"LineExpandTemplate<2,1,false>", LineExpandTemplate<2, 1, false>, 1, X2, false},
    {"LineExpand8x3Rows", LineExpand8x3Rows, 1, X3, true},
    {"WidenLine8x3", WidenLine8x3, 1, X3, false},
    {"WidenLine8x4Rows", WidenLine8x4Rows, 1, X4, true},
    {"LineExpandTemplate_Byte_X4_OneLine", LineExpandTemplate_Byte_X4_OneLine, 1, X4, false},
    {"LineExpandTemplateCounted<~0,1,true>", CountedTableForm, 1, TABLE, true, true},
    {"LineExpand_U8_Table_Repeat", LineExpand_U8_Table_Repeat, 1, TABLE, true},
    {"WidenLine8ByTables", WidenLine8ByTables, 1, TABLE, false},
    {"WidenLine8ByTable", WidenLine8ByTable, 1, TABLE, false},
    {"LineExpandTemplate<8,1,false>", LineExpandTemplate<8, 1, false>, 1, TABLE, false},
    {"LineExpandTemplate<7,1,false>", LineExpandTemplate<7, 1, false>, 1, TABLE, false},
    {"LineExpandTemplate<6,1,false>", LineExpandTemplate<6, 1, false>, 1, TABLE, false},
    {"CopyLineSpan16", CopyLineSpan16, 2, PLAIN, false},
    {"LineExpandCopy16", LineExpandCopy16, 2, NATIVE, false},
    {"LineExpandTemplate<1,2,true>", LineExpandTemplate<1, 2, true>, 2, NATIVE, true},
    {"WidenLine16Rows2x", WidenLine16Rows2x, 2, X2, true},
    {"WidenLine16Rows_2x", WidenLine16Rows_2x, 2, X2, true},
    {"WidenLine16x2", WidenLine16x2, 2, X2, false},
    {"WidenLine16Rows_x3", WidenLine16Rows_x3, 2, X3, true},
    {"WidenLine16RowsX3", WidenLine16RowsX3, 2, X3, true},
    {"LineExpand16x3", LineExpand16x3, 2, X3, false},
    {"WidenLine16Rows4x", WidenLine16Rows4x, 2, X4, true},
    {"WidenLine16Rows_x4", WidenLine16Rows_x4, 2, X4, true},
    {"WidenLine16x4", WidenLine16x4, 2, X4, false},
    {"WidenLine16Rows_Table", WidenLine16Rows_Table, 2, TABLE, true},
    {"WidenLine16RowsByTable", WidenLine16RowsByTable, 2, TABLE, true},
    {"WidenLine16TableRows", WidenLine16TableRows, 2, TABLE, true},
    {"WidenLine16ByTable", WidenLine16ByTable, 2, TABLE, false},
    {"LineExpandTemplate<0,4,true>", LineExpandTemplate<0, 4, true>, 4, PLAIN, true},
    {"LineExpand32_X2_Repeat", LineExpand32_X2_Repeat, 4, X2, true},
    {"ExpandLine32x3", ExpandLine32x3, 4, X3, true},
    {"LineExpandTemplate<4,4,true>", LineExpandTemplate<4, 4, true>, 4, X4, true},
    {"WidenLine32RowsByTable", WidenLine32RowsByTable, 4, TABLE, true},
    {"LineExpand_Factor16383_Rows_32", LineExpand_Factor16383_Rows_32, 4, TABLE, true},
};

// Applies the model's writes of one call to `out` (the destination's bytes).
void ModelExpand(const ExpandCase& c, u8* out, const u8* src, u64 width, u64 lines) {
    // The model copies pixel by pixel with memcpy, so misaligned buffers and all three pixel sizes
    // go through the same code.
    const size_t e = c.elem;
    // Puts source pixel `from` at pixel p of output row `line`. The pitch is counted in pixels and
    // multiplied by the pixel size together with p.
    auto put = [&](u64 line, u64 pitchElems, u64 p, u64 from) {
        std::memcpy(out + (line * pitchElems + p) * e, src + from * e, e);
    };
    switch (c.mode) {
    // One row of `width` pixels, unscaled. The line count and the repeat flag play no part.
    case PLAIN:
        for (u64 p = 0; p < width; ++p)
            put(0, 0, p, p);
        break;
    // One row of exactly the native width, whatever width was passed.
    case NATIVE:
        for (u64 p = 0; p < LINE_NATIVE_WIDTH; ++p)
            put(0, 0, p, p);
        break;
    case X2:
    case X3:
    case X4: {
        // The enumerator is the factor. X3 gives rows of 768 pixels where pixels 0 to 2 come from
        // native pixel 0 and pixel 767 from 255; with repeat there are three such rows, 2304
        // pixels in all.
        const u64 f = c.mode;
        for (u64 line = 0; line < (c.repeat ? f : 1); ++line)
            for (u64 p = 0; p < LINE_NATIVE_WIDTH * f; ++p)
                put(line, LINE_NATIVE_WIDTH * f, p, p / f);
        break;
    }
    case TABLE:
        // Line counts 0 and 1 both give one row. A count of 3 gives three rows with repeat and
        // still one without.
        for (u64 line = 0; line < (c.repeat && lines > 1 ? lines : 1); ++line)
            for (u64 p = 0; p < width; ++p)
                put(line, width, p, NativeOf(p, width));
        break;
    }
}

// Runs each form at each width, line count and offset pair, starting from fresh copies of the same
// random buffers, and compares the result byte for byte with ModelExpand.
TEST(LineExpand, EveryFormMatchesScalarModel) {
    // Room for the largest output, 1024 pixels of 4 bytes on 4 rows (16384 bytes), plus slack for
    // the destination offset.
    constexpr size_t REGION = 1024 * 4 * 4 + 16;
    // The longest read is the 4-byte PLAIN copy at width 1024, which takes 4096 bytes; the other
    // 16 leave room for the source offset.
    const std::vector<u8> srcInit = RandomBytes(1024 * 4 + 16, 7);
    const std::vector<u8> dstInit = RandomBytes(REGION + 2 * GUARD, 11);
    for (const ExpandCase& c : EXPAND_CASES) {
        for (u64 width : WIDTHS) {
            // The tables are global and the table forms take their runs from them, so they must
            // match the width before any form is called.
            RebuildScaledPixelTables(width);
            for (u64 lines : LINE_COUNTS) {
                for (const Offsets& off : OFFSETS) {
                    SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(width) + " lines " +
                                 std::to_string(lines) + " offsets " + std::to_string(off.src) + "/" +
                                 std::to_string(off.dst));
                    std::vector<u8> src = srcInit;
                    std::vector<u8> dst = dstInit;
                    // Destination and expectation start from the same random bytes, so a byte the
                    // model leaves alone must also be left alone by the routine.
                    std::vector<u8> expected = dstInit;
                    ModelExpand(c, expected.data() + GUARD + off.dst, src.data() + off.src, width, lines);
                    // Reset to a value no line count here has, so a result left over from an
                    // earlier call can't pass.
                    lastCountedResult = ~0ull;
                    c.fn(dst.data() + GUARD + off.dst, src.data() + off.src, width, lines);
                    ASSERT_EQ(dst, expected);
                    // The source is a separate buffer here, so any change to it is a stray write.
                    ASSERT_EQ(src, srcInit);
                    if (c.counted) {
                        // The result must equal the count passed, even for 0, where one row is
                        // still written.
                        ASSERT_EQ(lastCountedResult, lines);
                    }
                }
            }
        }
        // Relies on the order of the Mode values: this range leaves out PLAIN and TABLE, whose
        // output does depend on the width.
        if (c.mode >= NATIVE && c.mode <= X4) {
            // The fixed forms read neither count: the largest values change nothing.
            SCOPED_TRACE(std::string(c.name) + " with all-ones counts");
            std::vector<u8> dst = dstInit;
            std::vector<u8> expected = dstInit;
            // Zeros are enough for the model, since these modes use neither argument.
            ModelExpand(c, expected.data() + GUARD, srcInit.data(), 0, 0);
            c.fn(dst.data() + GUARD, srcInit.data(), ~0ull, ~0ull);
            ASSERT_EQ(dst, expected);
        }
    }
}

// Checks the two tables against start = ceil(i * W / 256), first on hand-worked leading entries
// and then as a whole. At width 320, native pixel 1 starts at ceil(1.25) = 2 and pixel 5 at
// ceil(6.25) = 7, so pixels 0 and 4 cover two scaled pixels each.
TEST(LineExpand, ScaledPixelTablesTileTheLine) {
    struct Case {
        u64 width;
        // Both lists must have the same length, as the loop below indexes the counts by the size
        // of the starts.
        std::vector<u32> firstStarts, firstCounts;
    };
    const Case cases[] = {
        {256, {0, 1, 2, 3}, {1, 1, 1, 1}},
        {300, {0, 2, 3, 4, 5, 6, 8, 9}, {2, 1, 1, 1, 1, 2, 1, 1}},
        {320, {0, 2, 3, 4, 5, 7}, {2, 1, 1, 1, 2, 1}},
        {384, {0, 2, 3, 5}, {2, 1, 2, 1}},
        {1000, {0, 4, 8, 12}, {4, 4, 4, 4}},
        {1024, {0, 4, 8, 12}, {4, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        RebuildScaledPixelTables(c.width);
        for (size_t i = 0; i < c.firstStarts.size(); ++i) {
            EXPECT_EQ(ScaledPixelIndexTable[i], c.firstStarts[i]);
            EXPECT_EQ(ScaledPixelCountTable[i], c.firstCounts[i]);
        }
        // Running end of the runs so far. Each start must equal it, which rules out both gaps and
        // overlaps between neighbouring runs.
        u64 sum = 0;
        for (size_t i = 0; i < LINE_NATIVE_WIDTH; ++i) {
            ASSERT_EQ(ScaledPixelIndexTable[i], sum);
            // Widths from 256 up leave no native pixel without a scaled one.
            ASSERT_GE(ScaledPixelCountTable[i], 1u);
            sum += ScaledPixelCountTable[i];
        }
        EXPECT_EQ(sum, c.width);
        // ceil(255 * W / 256) is W - floor(W / 256): 299 for width 300 and 997 for width 1000.
        EXPECT_EQ(ScaledPixelIndexTable[255], c.width - c.width / 256);
    }
}

// Tables that do not describe the width passed: runs go where the tables say, the repeat copies whole
// lines of the width passed, including what the runs left alone.
TEST(LineExpand, TableFormsFollowTablesNotWidth) {
    // 256 native pixels of 16 bits.
    const std::vector<u8> src = RandomBytes(512, 3);
    struct Case {
        const char* name;
        u64 tableWidth; // 0: tables all zero
        u64 width;
    };
    const Case cases[] = {{"zero tables", 0, 300}, {"tables 300, width 320", 300, 320}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tableWidth) {
            RebuildScaledPixelTables(c.tableWidth);
        } else {
            // With all counts zero the runs store nothing, so row 0 keeps its old content and the
            // repeat step alone changes the buffer.
            std::memset(ScaledPixelIndexTable, 0, sizeof(ScaledPixelIndexTable));
            std::memset(ScaledPixelCountTable, 0, sizeof(ScaledPixelCountTable));
        }
        // Three rows and 8 more pixels, which must stay as they were.
        std::vector<u16> dst(c.width * 3 + 8);
        // Each pixel gets a different value, so one copied from the wrong place can be told apart
        // from the right one.
        for (size_t i = 0; i < dst.size(); ++i)
            dst[i] = static_cast<u16>(0xC000 + i);
        std::vector<u16> expected = dst;
        // With tables for 300 and width 320, pixels 0 to 299 are expanded while 300 to 319 keep
        // their fill values. With zero tables this loop does nothing.
        for (u64 p = 0; p < c.tableWidth; ++p)
            std::memcpy(&expected[p], &src[NativeOf(p, c.tableWidth) * 2], 2);
        // Rows lie `width` pixels apart, not `tableWidth`, so the 20 untouched pixels of row 0 are
        // copied down along with the rest.
        for (u64 k = 1; k < 3; ++k)
            std::memcpy(&expected[k * c.width], &expected[0], c.width * 2);
        WidenLine16RowsByTable(dst.data(), src.data(), c.width, 3);
        EXPECT_EQ(dst, expected);
    }
    // Replaces the mismatched or zeroed global tables, so code that runs later in the process
    // doesn't inherit them.
    RebuildScaledPixelTables(256);
}

// Overlapping buffers: the results follow from reading each 16-byte source unit whole before storing
// its output on every line.
TEST(LineExpand, OverlapFollowsUnitOrder) {
    // Computes the expected row from a separate copy of the line, so the overlap in the tested
    // buffer can't affect it.
    auto widen = [](const std::vector<u16>& line, u64 f) {
        std::vector<u16> out(256 * f);
        for (size_t p = 0; p < out.size(); ++p)
            out[p] = line[p / f];
        return out;
    };
    // The values are all distinct, which lets the checks below tell which native pixel an output
    // pixel came from.
    std::vector<u16> native(256);
    for (size_t i = 0; i < 256; ++i)
        native[i] = static_cast<u16>(0x8000 + i * 3);

    // Unit k is read at srcByte + 16k and its 64 output bytes go to 64k. Starting at 1536, the
    // source ends where the output ends. 1488 is the lowest start that still works: after 31 units
    // the output reaches byte 1984, exactly where the last unit begins (1488 + 496).
    for (size_t srcByte : {size_t{1536}, size_t{1488}}) {
        SCOPED_TRACE(srcByte);
        std::vector<u8> buf(2048 + 64, 0xEE);
        std::memcpy(buf.data() + srcByte, native.data(), 512);
        WidenLine16x4(buf.data(), buf.data() + srcByte, 0, 0);
        const std::vector<u16> expected = widen(native, 4);
        EXPECT_EQ(std::memcmp(buf.data(), expected.data(), 2048), 0);
        // First byte past the 2048 bytes of output, which neither source placement covers.
        EXPECT_EQ(buf[2048], 0xEE);
    }
    {
        // Source the last 256 pixels of a three-row block: still the exact widening.
        std::vector<u16> block(2304);
        // The source overlaps the end of the third row. That row has reached pixel 1536 + 24k when
        // unit k is read at 2048 + 8k, so for all 32 units the output stays behind the unread
        // source.
        std::memcpy(&block[2048], native.data(), 512);
        WidenLine16Rows_x3(block.data(), &block[2048], 0, 0);
        const std::vector<u16> row = widen(native, 3);
        for (size_t r = 0; r < 3; ++r)
            EXPECT_TRUE(std::equal(row.begin(), row.end(), block.begin() + r * 768)) << r;
    }
    {
        // In place: the first unit's 24 pixels are right, the rows agree with one another.
        std::vector<u16> block(2304);
        std::memcpy(block.data(), native.data(), 512);
        WidenLine16Rows_x3(block.data(), block.data(), 0, 0);
        // The first 8 source pixels are read before anything is stored, so their 24 output pixels
        // are exact.
        for (size_t p = 0; p < 24; ++p)
            EXPECT_EQ(block[p], native[p / 3]);
        // Storing those 24 pixels overwrote source pixels 8 to 23 before they were read. Pixel 8
        // by then holds native[2] (8 / 3), so output pixel 24 can't be native[8].
        EXPECT_NE(block[24], native[8]);
        // The rows still match because each unit is stored to all three rows before the next one
        // is read.
        EXPECT_TRUE(std::equal(block.begin(), block.begin() + 768, block.begin() + 768));
        EXPECT_TRUE(std::equal(block.begin(), block.begin() + 768, block.begin() + 1536));
    }
    {
        // Native copy 16 bytes upward: every unit receives the first unit.
        std::vector<u8> buf = RandomBytes(512 + 16, 5);
        // Saved before the call as the value that should spread through the buffer.
        const std::vector<u8> first(buf.begin(), buf.begin() + 16);
        // The destination is one unit ahead of the source, so each store replaces the unit that is
        // read next. A copy that handled overlap like memmove would shift the data instead and
        // fail here.
        LineExpandCopy16(buf.data() + 16, buf.data(), 0, 0);
        // 33 units: the untouched first one and the 32 written after it.
        for (size_t k = 0; k < 33; ++k)
            EXPECT_TRUE(std::equal(first.begin(), first.end(), buf.begin() + 16 * k)) << k;
    }
}

// --- narrowing

struct NarrowCase {
    const char* name;
    void (*fn)(void* dst, const void* src, u64 width);
    size_t elem;
    NarrowMode mode;
    // The fixed-factor forms take no width, so each is tested only at the width its factor fits.
    u64 servedWidth; // 0: any width
};

// Gives the two-argument routines the three-argument signature of NarrowCase. The routine is a
// template argument, so each instantiation is an ordinary function that a plain pointer can hold.
template <void (*F)(void*, const void*)> void NoWidth(void* d, const void* s, u64) {
    F(d, s);
}

const NarrowCase NARROW_CASES[] = {
    {"NarrowLine16_Table", NoWidth<NarrowLine16_Table>, 2, NarrowMode::Table, 0},
    {"NarrowLine16_Step", NarrowLine16_Step, 2, NarrowMode::Step, 0},
    {"NarrowLine16_x2", NoWidth<NarrowLine16_x2>, 2, NarrowMode::By2, 512},
    {"NarrowLine16_x3", NoWidth<NarrowLine16_x3>, 2, NarrowMode::By3, 768},
    {"NarrowLine16_x4", NoWidth<NarrowLine16_x4>, 2, NarrowMode::By4, 1024},
    {"NarrowLine16ByTable", NoWidth<NarrowLine16ByTable>, 2, NarrowMode::Table, 0},
    {"NarrowLine16ByStep", NarrowLine16ByStep, 2, NarrowMode::Step, 0},
    {"NarrowLine16By2", NoWidth<NarrowLine16By2>, 2, NarrowMode::By2, 512},
    {"NarrowLine16By3", NoWidth<NarrowLine16By3>, 2, NarrowMode::By3, 768},
    {"NarrowLine16By4", NoWidth<NarrowLine16By4>, 2, NarrowMode::By4, 1024},
    {"NarrowLine32ByTable", NoWidth<NarrowLine32ByTable>, 4, NarrowMode::Table, 0},
    {"NarrowLine32ByFactor", NarrowLine32ByFactor, 4, NarrowMode::Step, 0},
    {"NarrowLine32By2", NoWidth<NarrowLine32By2>, 4, NarrowMode::By2, 512},
    {"NarrowLine32By3", NoWidth<NarrowLine32By3>, 4, NarrowMode::By3, 768},
    {"NarrowLine32By4", NoWidth<NarrowLine32By4>, 4, NarrowMode::By4, 1024},
};

// Returns the scaled pixel that native pixel i is taken from.
u64 ModelNarrowFrom(NarrowMode mode, u64 i, u64 width) {
    switch (mode) {
    case NarrowMode::Table:
        // Rounds up to the first scaled pixel of the run: at width 300, i = 1 gives (300 + 255) /
        // 256 = 2, the same start the expansion tables hold.
        return (i * width + 255) / 256;
    case NarrowMode::Step:
        // The step is cut to a whole number. Width 640 steps by 2, so the last pixel read is 510
        // and the rest of the line goes unused; width 200 steps by 0 and repeats pixel 0.
        return i * (width >> 8);
    case NarrowMode::By2:
        return 2 * i;
    case NarrowMode::By3:
        return 3 * i;
    case NarrowMode::By4:
        return 4 * i;
    }
    return 0;
}

// Checks each narrowing form with separate buffers first, then with the destination overlapping
// the source.
TEST(LineNarrow, EveryFormMatchesScalarModel) {
    const u64 widths[] = {256, 300, 384, 512, 640, 768, 1000, 1024, 1280, 200};
    for (const NarrowCase& c : NARROW_CASES) {
        for (u64 width : widths) {
            if (c.servedWidth && c.servedWidth != width) continue;
            // Together with the line above, this leaves width 200 to the Step forms.
            if (c.mode == NarrowMode::Table && width < 256) continue;
            RebuildScaledPixelTables(width);
            const std::vector<u8> srcInit = RandomBytes(width * c.elem + 16, static_cast<u32>(width));
            const std::vector<u8> dstInit = RandomBytes(256 * c.elem + 2 * GUARD, 13);
            for (const Offsets& off : OFFSETS) {
                SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(width));
                std::vector<u8> src = srcInit, dst = dstInit, expected = dstInit;
                for (u64 i = 0; i < 256; ++i)
                    std::memcpy(&expected[GUARD + off.dst + i * c.elem],
                                &src[off.src + ModelNarrowFrom(c.mode, i, width) * c.elem], c.elem);
                c.fn(dst.data() + GUARD + off.dst, src.data() + off.src, width);
                ASSERT_EQ(dst, expected);
                ASSERT_EQ(src, srcInit);
            }
            // In place, and with the destination starting 10 pixels before the line in the same buffer.
            if (width < 256) continue;
            // From width 256 up, output pixel i comes from source pixel i or later, so writing in
            // ascending order never destroys a pixel still to be read. The lead of 10 moves the
            // destination further ahead of the reads.
            for (size_t lead : {size_t{0}, size_t{10}}) {
                SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(width) + " lead " +
                             std::to_string(lead));
                std::vector<u8> buf(lead * c.elem);
                buf.insert(buf.end(), srcInit.begin(), srcInit.end());
                std::vector<u8> expected = buf;
                // Reads from the untouched srcInit, because buf is both source and destination.
                for (u64 i = 0; i < 256; ++i)
                    std::memcpy(&expected[i * c.elem], &srcInit[ModelNarrowFrom(c.mode, i, width) * c.elem],
                                c.elem);
                c.fn(buf.data(), buf.data() + lead * c.elem, width);
                ASSERT_EQ(buf, expected);
            }
        }
    }
}

// Widths 512, 768 and 1024 have forms of their own. Other whole multiples, 256 included, use the
// constant step, and 300 and 640 need the table because their factor is not whole.
TEST(LineNarrow, ModeChoiceByWidth) {
    const std::pair<u64, NarrowMode> cases[] = {
        {256, NarrowMode::Step}, {300, NarrowMode::Table}, {512, NarrowMode::By2},   {640, NarrowMode::Table},
        {768, NarrowMode::By3},  {1024, NarrowMode::By4},  {1280, NarrowMode::Step}, {2048, NarrowMode::Step},
    };
    for (const auto& [width, mode] : cases)
        EXPECT_EQ(NarrowLine_ModeForWidth(width), mode) << width;
}

// --- constant-OR copies, row repeat, block copies

struct OrCase {
    const char* name;
    void (*fn)(void* dst, const void* src, u64 count, u32 value);
    size_t pixel;
    u64 fixedCount; // 0: takes the byte count
};

// The lambdas give the routines one signature. Those with a fixed size drop the count, and the
// 16-bit ones take the low half of the value.
const OrCase OR_CASES[] = {
    {"CopyOrMask16_512",
     [](void* d, const void* s, u64, u32 v) { CopyOrMask16_512(d, s, static_cast<u16>(v)); }, 2, 512},
    {"CopyOrMask16_256",
     [](void* d, const void* s, u64, u32 v) { CopyOrMask16_256(d, s, static_cast<u16>(v)); }, 2, 256},
    {"CopyOrMask16", [](void* d, const void* s, u64 n, u32 v) { CopyOrMask16(d, s, n, static_cast<u16>(v)); },
     2, 0},
    {"CopyOrMask32", [](void* d, const void* s, u64 n, u32 v) { CopyOrMask32(d, s, n, v); }, 4, 0},
};

TEST(LineCopy, CopyOrMaskOrsExactlyTheCount) {
    // Counts are bytes. 0 must write nothing, and 3 ends in the middle of a pixel for both pixel
    // sizes.
    const u64 counts[] = {0, 2, 3, 24, 256, 512, 1000, 1024};
    const u32 values16[] = {0, 0x8000, 0xFFFF};
    const u32 values32[] = {0, 0xFF000000u, 0x1F000000u, 0x80000001u};
    const std::vector<u8> srcInit = RandomBytes(1024 + 32, 17);
    const std::vector<u8> dstInit = RandomBytes(1024 + 32 + 2 * GUARD, 19);
    for (const OrCase& c : OR_CASES) {
        const u32* values = c.pixel == 2 ? values16 : values32;
        const size_t valueCount = c.pixel == 2 ? 3 : 4;
        for (u64 count : counts) {
            if (c.fixedCount && count != c.fixedCount) continue;
            for (size_t vi = 0; vi < valueCount; ++vi) {
                const u32 value = values[vi];
                SCOPED_TRACE(std::string(c.name) + " count " + std::to_string(count) + " value " +
                             std::to_string(value));
                auto model = [&](std::vector<u8>& out, size_t at, const u8* s) {
                    // Byte b is ORed with byte b % pixel of the value, so a cut-off last pixel has
                    // a defined result. With the 16-bit value 0x8000 and count 3, byte 1 gets 0x80
                    // while bytes 0 and 2 are copied unchanged.
                    for (u64 b = 0; b < count; ++b)
                        out[at + b] = static_cast<u8>(s[b] | (value >> (8 * (b % c.pixel))));
                };
                std::vector<u8> src = srcInit, dst = dstInit, expected = dstInit;
                model(expected, GUARD + 2, src.data());
                c.fn(dst.data() + GUARD + 2, src.data(), count, value);
                ASSERT_EQ(dst, expected);
                ASSERT_EQ(src, srcInit);
                // In place.
                std::vector<u8> self = srcInit, selfExpected = srcInit;
                // Computed from srcInit, so the expected bytes don't depend on the order in which
                // the in-place call reads and writes.
                model(selfExpected, 0, srcInit.data());
                c.fn(self.data(), self.data(), count, value);
                ASSERT_EQ(self, selfExpected);
            }
        }
    }
}

// Row 0 is the source and stays as it is; rows 1 to rows - 1 must become copies of it.
TEST(LineCopy, RepeatRowsCopyRowZero) {
    struct RepeatCase {
        const char* name;
        void (*fn)(void*, u64, u64);
        size_t elem;
    };
    // RepeatFirstLine has element size 1: its width is in bytes, while the other two count pixels.
    const RepeatCase fns[] = {{"RepeatRows16", RepeatRows16, 2},
                              {"RepeatRows32", RepeatRows32, 4},
                              {"RepeatFirstLine", RepeatFirstLine, 1}};
    // Zero width, zero rows and a single row must all leave the buffer unchanged.
    const std::pair<u64, u64> shapes[] = {{0, 3}, {3, 3}, {256, 2}, {5, 0}, {5, 1}, {7, 4}};
    for (const RepeatCase& f : fns) {
        for (const auto& [width, rows] : shapes) {
            SCOPED_TRACE(std::string(f.name) + " width " + std::to_string(width) + " rows " +
                         std::to_string(rows));
            const std::vector<u8> init = RandomBytes(256 * 4 * 4 + 2 * GUARD, 23);
            std::vector<u8> buf = init, expected = init;
            const size_t pitch = width * f.elem;
            // Starting at 1 makes row counts 0 and 1 write nothing. For width 7, 4 rows and 2-byte
            // pixels the pitch is 14 bytes, and the copies go to offsets 14, 28 and 42.
            for (u64 k = 1; k < rows; ++k)
                std::memcpy(&expected[GUARD + 1 + k * pitch], &init[GUARD + 1], pitch);
            // The odd offset keeps 2-byte and 4-byte pixels unaligned.
            f.fn(buf.data() + GUARD + 1, width, rows);
            ASSERT_EQ(buf, expected);
        }
    }
}

TEST(LineCopy, BlockCopiesWriteTheirSizeOnly) {
    const std::pair<void (*)(void*, const void*), size_t> fns[] = {{CopyBlock512, 512}, {CopyBlock256, 256}};
    const Offsets offsets[] = {{0, 0}, {1, 16}, {3, 5}};
    const std::vector<u8> src = RandomBytes(512 + 16, 29);
    for (const auto& [fn, size] : fns) {
        for (const Offsets& off : offsets) {
            // The destination is sized for the larger block in both cases, so a 256-byte copy that
            // ran on to 512 would show up in the fill bytes.
            std::vector<u8> dst(512 + 2 * GUARD, 0x5A), expected = dst;
            std::memcpy(&expected[GUARD + off.dst], &src[off.src], size);
            fn(dst.data() + GUARD + off.dst, src.data() + off.src);
            EXPECT_EQ(dst, expected) << size << " at " << off.src << "/" << off.dst;
        }
    }
}

} // namespace
