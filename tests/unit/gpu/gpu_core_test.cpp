// The graphics core's geometry and tables, the register latches, windows, display capture, the
// main-memory display, master brightness and the frame hand-off.
#include "core/settings.h"
#include "gfx3d/renderer.h"
#include "gpu/display_fifo.h"
#include "gpu/line_expand.h"
#include "gpu/render3d.h"
#include "gpu_fixture.h"
#include "utils/emufile.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Scaled geometry

TEST(GpuGeometry, ColumnRunsForScaledWidths) {
    struct Case {
        u64 width;
        std::vector<u32> firstRuns; // counts of native columns 0.. in order
    };
    const Case cases[] = {
        {256, {1, 1, 1, 1}}, {300, {2, 1, 1, 1, 1, 2}},
        {320, {2, 1, 1, 1}}, {384, {2, 1}},
        {512, {2, 2}},       {640, {3, 2}},
        {1024, {4, 4}},
    };
    for (const Case& c : cases) {
        GpuCore gpu;
        ASSERT_TRUE(gpu.SetFramebufferSize(c.width, 192));
        u64 sum = 0;
        for (u32 x = 0; x < 256; ++x) {
            // start = ceil(x W / 256), count = ceil((x+1) W / 256) - start
            const u64 start = (x * c.width + 255) / 256, next = ((x + 1) * c.width + 255) / 256;
            EXPECT_EQ(ScaledPixelIndexTable[x], start) << c.width << " column " << x;
            EXPECT_EQ(ScaledPixelCountTable[x], next - start) << c.width << " column " << x;
            sum += ScaledPixelCountTable[x];
        }
        EXPECT_EQ(sum, c.width);
        for (size_t i = 0; i < c.firstRuns.size(); ++i)
            EXPECT_EQ(ScaledPixelCountTable[i], c.firstRuns[i]) << c.width << " run " << i;
    }
}

TEST(GpuGeometry, ScaledLineInfoAndRequests) {
    GpuCore gpu;
    for (u64 line = 0; line < 192; ++line) {
        EXPECT_EQ(gpu.scaledLineInfo[line].scaledLineIndex, line);
        EXPECT_EQ(gpu.scaledLineInfo[line].scaledLineCount, 1u);
    }
    ASSERT_TRUE(gpu.SetFramebufferSize(512, 300));
    u64 rows = 0;
    for (u64 line = 0; line < 192; ++line) {
        const ScaledLineInfo& i = gpu.scaledLineInfo[line];
        EXPECT_EQ(i.scaledLineIndex, (line * 300 + 191) / 192) << line;
        EXPECT_EQ(i.scaledPixelCount, 512 * i.scaledLineCount);
        EXPECT_EQ(i.scaledPixelOffset, i.scaledLineIndex * 512);
        EXPECT_EQ(i.nativePixelOffset, line * 256);
        rows += i.scaledLineCount;
    }
    EXPECT_EQ(rows, 300u);
    EXPECT_EQ(gpu.mainEngine.lineStates[100].scaledLineIndex, gpu.scaledLineInfo[100].scaledLineIndex);
    // Below native is ignored, beyond 16x refused; the size stays.
    EXPECT_FALSE(gpu.SetFramebufferSize(255, 192));
    EXPECT_FALSE(gpu.SetFramebufferSize(256 * 17, 192));
    EXPECT_EQ(gpu.scaledWidth, 512u);
    EXPECT_EQ(gpu.scaledHeight, 300u);
}

// ---------------------------------------------------------------------------------------------
// Colour tables and kernels, over every colour

TEST(GpuColor, TablesAndConversions) {
    GpuCore gpu; // builds the tables
    int wrong = 0;
    for (u32 c = 0; c < 32768; ++c) {
        const u32 r = c & 31, g = (c >> 5) & 31, b = (c >> 10) & 31;
        auto w6 = [](u32 v) { return v == 0 ? 0 : 2 * v + 1; };
        auto w8 = [](u32 v) { return (v << 3) | (v >> 2); };
        wrong += ColorTable555To6665[c] != (w6(r) | w6(g) << 8 | w6(b) << 16);
        wrong += ColorTable555To8888[c] != (w8(r) | w8(g) << 8 | w8(b) << 16);
        wrong += ColorTable5551To6665SwapRB[c] != (w6(b) | w6(g) << 8 | w6(r) << 16 | 0x1F000000u);
        wrong += ColorTable5551To8888SwapRB[c] != (w8(b) | w8(g) << 8 | w8(r) << 16 | 0xFF000000u);
        wrong += ColorTable5551SwapRB[c | 0x8000] != (0x8000 | b | g << 5 | r << 10);
        // Round trips: 5551 -> 8888 -> 5551 and 5551 -> 6665 -> 8888 -> 6665 -> 5551 keep the colour.
        u16 px = static_cast<u16>(c | 0x8000), back = 0;
        u32 wide;
        ConvertColor5551To8888(&px, &wide, 1);
        ConvertColor8888To5551(&wide, &back, 1);
        wrong += back != px;
        ConvertColor5551To6665Opaque(&px, &wide, 1);
        const u32 as6665 = wide;
        ConvertColor6665To8888(&wide, 1);
        auto e6 = [&](u32 v) { return (w6(v) << 2) | (w6(v) >> 4); }; // 6 bits to 8, alpha 0x1F to 0xFF
        wrong += wide != (e6(r) | e6(g) << 8 | e6(b) << 16 | 0xFF000000u);
        ConvertColor8888To6665(&wide, 1);
        wrong += wide != as6665;
        ConvertColor6665To5551(&wide, &back, 1);
        wrong += back != px;
    }
    EXPECT_EQ(wrong, 0);
    // Bit 15 decides the alpha of the plain conversion only.
    const u16 clear = 0x001F;
    u32 out;
    ConvertColor5551To8888(&clear, &out, 1);
    EXPECT_EQ(out, 0x000000FFu);
    ConvertColor5551To8888Opaque(&clear, &out, 1);
    EXPECT_EQ(out, 0xFF0000FFu);
}

// ---------------------------------------------------------------------------------------------
// Register latches through the bus

class GpuLatches : public GpuFixture {};

// The whole-line forms run four pixels a step with a word tail: every run length and start, and
// pixels with stray bits above each channel, give the channel rules pixel for pixel.
TEST(GpuColor, WholeLineWideningAndNarrowingMatchThePixelRules) {
    std::vector<u32> words(300);
    u32 seed = 0x2468ACE1u;
    for (u32& w : words) {
        seed = seed * 1664525u + 1013904223u;
        w = seed;
    }
    auto widen = [](u32 p) {
        const u32 a = (p >> 24) & 0x1F;
        u32 out = ((a << 3) | (a >> 2)) << 24;
        for (u32 c = 0; c < 3; ++c) {
            const u32 v = (p >> (8 * c)) & 0x3F;
            out |= ((v << 2) | (v >> 4)) << (8 * c);
        }
        return out;
    };
    auto narrow = [](u32 p) {
        u32 out = (p >> 27) << 24;
        for (u32 c = 0; c < 3; ++c)
            out |= (((p >> (8 * c)) & 0xFF) >> 2) << (8 * c);
        return out;
    };
    struct Run {
        u32 start, count;
    };
    const Run runs[] = {{0, 0}, {1, 1}, {0, 3}, {1, 4}, {2, 5}, {3, 8}, {1, 13}, {0, 256}, {3, 297}};
    for (const Run& r : runs) {
        std::vector<u32> wide = words, thin = words;
        ConvertColor6665To8888(wide.data() + r.start, r.count);
        ConvertColor8888To6665(thin.data() + r.start, r.count);
        int wrong = 0;
        for (u32 i = 0; i < words.size(); ++i) {
            const bool in = i >= r.start && i < r.start + r.count;
            wrong += wide[i] != (in ? widen(words[i]) : words[i]);
            wrong += thin[i] != (in ? narrow(words[i]) : words[i]);
        }
        EXPECT_EQ(wrong, 0) << "start " << r.start << " count " << r.count;
    }
}

TEST_F(GpuLatches, WritesGiveTheLatchedState) {
    struct Case {
        const char* what;
        std::function<void()> write;
        std::function<bool(GpuCore&)> holds;
    };
    const Case cases[] = {
        {"DISPCNT 32-bit: display mode, BG mode, OBJ mapping, windows",
         [] { W32(0x04000000, 0xE000u | (1u << 16) | 3 | (1u << 4) | (2u << 20) | (1u << 22)); },
         [](GpuCore& g) {
             Engine2D& a = g.mainEngine;
             Engine2D& b = g.subEngine;
             (void)a, (void)b;
             return a.displayMode == 1 && a.bgMode == 3 && a.latched.objTileMapping2D == 0 &&
                    a.latched.objTileBoundaryShift == 7 && a.latched.objBitmapBoundaryShift == 8 &&
                    a.latched.windowFlags == 7 && a.latched.windowsEnabled == 1;
         }},
        {"engine B ignores display mode bit 17 and the bitmap boundary bit",
         [] { W32(0x04001000, (3u << 16) | (1u << 22)); },
         [](GpuCore& g) {
             Engine2D& a = g.mainEngine;
             Engine2D& b = g.subEngine;
             (void)a, (void)b;
             return b.displayMode == 1 && b.latched.objBitmapBoundaryShift == 7;
         }},
        {"8-bit DISPCNT writes are stored only", [] { W8(0x04000002, 0x01); },
         [](GpuCore& g) {
             Engine2D& a = g.mainEngine;
             Engine2D& b = g.subEngine;
             (void)a, (void)b;
             return a.displayMode == 0 && ReadLE32(mmu.arm9Io, 0) == 0x10000;
         }},
        {"BG3CNT in BG mode 5: direct-colour bitmap, size 512x256, bases, wrap",
         [] {
             W32(0x04000000, 5 | (1u << 11) | (2u << 24) | (1u << 27));
             W16(0x0400000E, 0x84 | (3 << 8) | (1 << 13) | (2 << 14) | 2);
         },
         [](GpuCore& g) {
             Engine2D& a = g.mainEngine;
             Engine2D& b = g.subEngine;
             (void)a, (void)b;
             const BgLayerState& s = a.bgLayers[3];
             return s.type == BG_TYPE_EXTENDED && s.subType == BG_TYPE_EXT_DIRECT && s.width == 512 &&
                    s.height == 256 && s.priority == 2 && s.wrap == 1 && s.enabled == 1 &&
                    s.bitmapBase == 0x06000000 + 3 * 0x4000 &&
                    s.tileMapBase == 0x06000000 + 3 * 0x800 + 0x10000 &&
                    s.tileBase == 0x06000000 + 1 * 0x4000 + 2 * 0x10000 && s.extPaletteSlot == 3;
         }},
        {"BG0CNT bit 13 picks extended palette slot 2; text sizes",
         [] { W16(0x04000008, (1 << 13) | (1 << 14)); },
         [](GpuCore& g) {
             Engine2D& a = g.mainEngine;
             Engine2D& b = g.subEngine;
             (void)a, (void)b;
             const BgLayerState& s = a.bgLayers[0];
             return s.type == BG_TYPE_TEXT && s.width == 512 && s.height == 256 && s.extPaletteSlot == 2 &&
                    s.wrap == 0 && s.extPalette == &mmu.bgExtPaletteSlots[0][2];
         }},
        {"large bitmap in BG mode 6, engine B bases have no DISPCNT part",
         [] {
             W32(0x04000000, 6 | (1u << 10));
             W16(0x0400000C, 1 << 14);
             W32(0x04001000, (7u << 24) | (7u << 27));
             W16(0x0400100A, (1 << 8) | (1 << 2));
         },
         [](GpuCore& g) {
             Engine2D& a = g.mainEngine;
             Engine2D& b = g.subEngine;
             (void)a, (void)b;
             return a.bgLayers[2].type == BG_TYPE_LARGE_BITMAP && a.bgLayers[2].width == 1024 &&
                    a.bgLayers[2].height == 512 && a.bgLayers[0].type == BG_TYPE_NONE &&
                    b.bgLayers[1].tileMapBase == 0x06200800 && b.bgLayers[1].tileBase == 0x06204000;
         }},
        {"scroll: any width, raw and 9 bits",
         [] {
             W8(0x04000015, 0xFF);
             W16(0x04000016, 0x1234);
         },
         [](GpuCore& g) {
             Engine2D& a = g.mainEngine;
             Engine2D& b = g.subEngine;
             (void)a, (void)b;
             return a.bgLayers[1].rawXOffset == 0xFF00 && a.bgLayers[1].xOffset == 0x100 &&
                    a.bgLayers[1].yOffset == 0x034;
         }},
        {"WININ 32-bit also latches WINOUT", [] { W32(0x04000048, 0x1F210121u); },
         [](GpuCore& g) {
             Engine2D& a = g.mainEngine;
             Engine2D& b = g.subEngine;
             (void)a, (void)b;
             const LineCompositeSettings& s = a.latched;
             return s.win0LayerEnable[0] == 0xFF && s.win0LayerEnable[5] == 0xFF &&
                    s.win0LayerEnable[1] == 0 && s.win1LayerEnable[0] == 0xFF && s.win1LayerEnable[1] == 0 &&
                    s.winOutLayerEnable[5] == 0xFF && s.objWinLayerEnable[4] == 0xFF &&
                    s.objWinLayerEnable[5] == 0;
         }},
        {"MOSAIC rows and flags", [] { W16(0x0400004C, 0x3000); },
         [](GpuCore& g) {
             Engine2D& a = g.mainEngine;
             Engine2D& b = g.subEngine;
             (void)a, (void)b;
             return a.latched.objMosaicActive == 1 && a.latched.bgMosaicActive == 0 &&
                    a.latched.objMosaicHeightRow == &MosaicLookupTable[3] &&
                    a.latched.bgMosaicWidthRow == &MosaicLookupTable[0];
         }},
        {"BLDCNT 32-bit with BLDALPHA: targets, effect, factors clamp at 16",
         [] { W32(0x04000050, 0x1F14u << 16 | 0x2A41u); },
         [](GpuCore& g) {
             Engine2D& a = g.mainEngine;
             Engine2D& b = g.subEngine;
             (void)a, (void)b;
             const LineCompositeSettings& s = a.latched;
             return s.colorEffect == 1 && s.firstTarget[0] == 0xFF && s.firstTarget[1] == 0 &&
                    s.firstTarget[5] == 0 && s.secondTarget[1] == 0xFF && s.secondTarget[3] == 0xFF &&
                    s.secondTarget[5] == 0xFF && s.anySecondTarget == 1 && s.blendEva == 16 &&
                    s.blendEvb == 16 && s.blendTable == blendTables + (16 * 17 + 16) * 1024;
         }},
        {"BLDY: EVY 9 picks the ninth tables", [] { W16(0x04000054, 0x0009); },
         [](GpuCore& g) {
             Engine2D& a = g.mainEngine;
             Engine2D& b = g.subEngine;
             (void)a, (void)b;
             return a.latched.brightnessEvy == 9 && a.latched.brightUpTable16 == brightUpTables16[9] &&
                    a.latched.brightDownTable8888 == brightDownTables8888[9];
         }},
        {"MASTER_BRIGHT: bit 4 means 16", [] { W16(0x0400106C, 0x8013); },
         [](GpuCore& g) {
             Engine2D& a = g.mainEngine;
             Engine2D& b = g.subEngine;
             (void)a, (void)b;
             return b.latched.masterBrightnessMode == 2 && b.latched.masterBrightnessIntensity == 16 &&
                    b.latched.masterBrightnessAtLimit == 1;
         }},
        {"DISPCAPCNT factors clamp at 16", [] { W32(0x04000064, 0x00001F07u); },
         [](GpuCore& g) {
             Engine2D& a = g.mainEngine;
             Engine2D& b = g.subEngine;
             (void)a, (void)b;
             return g.mainEngine.captureEva == 7 && g.mainEngine.captureEvb == 16;
         }},
    };
    for (const Case& c : cases) {
        Init();
        c.write();
        EXPECT_TRUE(c.holds(*gpu)) << c.what;
    }
}

TEST_F(GpuLatches, ReferencePointsRestartEachFrame) {
    W32(0x04000000, (1u << 16) | 2 | (1u << 10)); // BG mode 2: BG2 affine, shown
    W16(0x0400000C, 0x0080);
    W16(0x04000022, 0x0100);     // PB
    W16(0x04000026, 0xFF00);     // PD = -1.0
    W32(0x04000028, 0x0FFFFF00); // X = -1.0 (28-bit)
    W32(0x0400002C, 0x00001000);
    gpu->skipFrame = true; // unrendered lines still step the reference point
    for (u32 line = 0; line < 100; ++line)
        gpu->DrawScanline(line);
    EXPECT_EQ(gpu->mainEngine.Affine(2).X, static_cast<s32>(0x0FFFFF00 + 100 * 0x100));
    EXPECT_EQ(gpu->mainEngine.Affine(2).Y, 0x1000 - 100 * 0x100);
    for (u32 line = 100; line < 192; ++line)
        gpu->DrawScanline(line);
    EXPECT_EQ(gpu->mainEngine.Affine(2).X, 0x0FFFFF00);
    EXPECT_EQ(gpu->mainEngine.Affine(2).Y, 0x1000);
    // A drawn frame whose lines bypass the layers (display off) steps them the same way.
    gpu->skipFrame = false;
    W32(0x04000000, (0u << 16) | 2 | (1u << 10));
    for (u32 line = 0; line < 50; ++line)
        gpu->DrawScanline(line);
    EXPECT_EQ(gpu->mainEngine.Affine(2).X, static_cast<s32>(0x0FFFFF00 + 50 * 0x100));
}

// A mid-frame write of one coordinate restarts only that one, from the bytes written so far: the
// other coordinate and the unwritten bytes keep what the guest wrote, not the running values.
TEST_F(GpuLatches, AWriteOfOneCoordinateRestartsOnlyThatOne) {
    W32(0x04000000, (1u << 16) | 2 | (1u << 10));
    W16(0x04000022, 0x0100); // PB
    W16(0x04000026, 0x0200); // PD
    W32(0x04000028, 0x01230000);
    W32(0x0400002C, 0x00004000);
    gpu->skipFrame = true;
    for (u32 line = 0; line < 10; ++line)
        gpu->DrawScanline(line);
    s32 runningY = 0x4000 + 10 * 0x200;
    u32 line = 10;
    struct Case {
        const char* what;
        void (*write)();
        s32 x; // the running X right after the write
    };
    const Case cases[] = {
        {"BG2X_L half-word", [] { W16(0x04000028, 0x5678); }, 0x01235678},
        {"BG2X byte 1", [] { Mmu_Write8_Arm9(0x04000029, 0x77); }, 0x01237778},
        {"BG2X_H half-word", [] { W16(0x0400002A, 0x0045); }, 0x00457778},
    };
    for (const Case& c : cases) {
        c.write();
        EXPECT_EQ(gpu->mainEngine.Affine(2).X, c.x) << c.what;
        EXPECT_EQ(gpu->mainEngine.Affine(2).Y, runningY) << c.what << ": Y keeps running";
        gpu->DrawScanline(line++); // the running values move on between the writes
        runningY += 0x200;
    }
    for (; line < 192; ++line)
        gpu->DrawScanline(line);
    // After the frame both restart from the written values (bytes merged).
    EXPECT_EQ(gpu->mainEngine.Affine(2).X, 0x00457778);
    EXPECT_EQ(gpu->mainEngine.Affine(2).Y, 0x4000);
}

// A 256-colour text background with extended palettes on but no VRAM mapped as its palette slot
// shows colour 0 of unmapped memory, not the standard palette (and reads no null slot).
TEST_F(GpuLatches, TextBackgroundWithAnUnmappedExtendedPaletteShowsBlack) {
    W8(0x04000240, 0x81);                                 // VRAM A: engine A backgrounds
    W32(0x04000000, (1u << 16) | (1u << 8) | (1u << 30)); // mode 0, BG0, extended BG palettes
    W16(0x04000008, (1u << 7) | (1u << 2) | (4u << 8));   // 256 colours, tiles at 0x4000, map 0x2000
    for (u32 i = 0; i < 64; ++i)
        mmu.vram[0x4000 + 64 + i] = 5; // tile 1: colour 5
    for (u32 i = 0; i < 32 * 32; ++i)
        WriteLE16(mmu.vram, 0x2000 + 2 * i, 1);
    WriteLE16(mmu.PaletteMemory, 0, 0x7C00);
    WriteLE16(mmu.PaletteMemory, 10, 0x03E0); // standard colour 5: green
    DrawFrame();
    EXPECT_EQ(Pixel(0, 10, 10), 0x0000);
}

// The same for a rotated background with 16-bit map entries and a slot left empty (no pointer
// at all): palette 0 is not the standard palette, and palette 15 reads nothing past it (the
// standard palette has 256 entries).
TEST_F(GpuLatches, RotatedBackgroundWithAnEmptyExtendedPaletteSlotShowsBlack) {
    W8(0x04000240, 0x81);                                      // VRAM A: engine A backgrounds
    W32(0x04000000, 5 | (1u << 10) | (1u << 16) | (1u << 30)); // mode 5, BG2, extended BG palettes
    W16(0x0400000C, (1u << 2) | (4u << 8));                    // 128x128, tiles at 0x4000, map 0x2000
    W16(0x04000020, 0x100);                                    // PA = 1, PD = 1
    W16(0x04000026, 0x100);
    for (u32 i = 0; i < 64; ++i)
        mmu.vram[0x4000 + 64 + i] = 5; // tile 1: colour 5
    for (u32 i = 0; i < 16 * 16; ++i)
        WriteLE16(mmu.vram, 0x2000 + 2 * i, (u16)(1 | (i % 16 < 8 ? 0 : 15u << 12)));
    WriteLE16(mmu.PaletteMemory, 0, 0x7C00);
    WriteLE16(mmu.PaletteMemory, 10, 0x03E0); // standard colour 5: green
    u8* const slot = mmu.bgExtPaletteSlots[0][2];
    mmu.bgExtPaletteSlots[0][2] = nullptr;
    DrawFrame();
    mmu.bgExtPaletteSlots[0][2] = slot;
    EXPECT_EQ(Pixel(0, 10, 10), 0x0000) << "palette 0";
    EXPECT_EQ(Pixel(0, 100, 10), 0x0000) << "palette 15";
    EXPECT_EQ(Pixel(0, 200, 150), 0x7C00) << "the backdrop beside the 128-dot layer";
}

// ---------------------------------------------------------------------------------------------
// Windows

class GpuWindows : public GpuFixture {};

TEST_F(GpuWindows, RectanglesAndTheirOrder) {
    struct Case {
        const char* what;
        u16 win0h, win0v, win1h, win1v;
        bool (*inside0)(u32 x, u32 y);
        bool (*inside1)(u32 x, u32 y);
    };
    const Case cases[] = {
        {"plain rectangles, window 0 over window 1", 0x1040, 0x2050, 0x3070, 0x3070,
         [](u32 x, u32 y) { return x >= 0x10 && x < 0x40 && y >= 0x20 && y < 0x50; },
         [](u32 x, u32 y) { return x >= 0x30 && x < 0x70 && y >= 0x30 && y < 0x70; }},
        {"X2 = 0 is the right edge; X1 = X2 = 0 is no window", 0xF000, 0x00C0, 0x0000, 0x00C0,
         [](u32 x, u32) { return x >= 0xF0; }, [](u32, u32) { return false; }},
        {"X1 > X2 and Y1 > Y2 wrap round the edges", 0xF010, 0xB010, 0x0000, 0x0000,
         [](u32 x, u32 y) { return (x >= 0xF0 || x < 0x10) && (y >= 0xB0 || y < 0x10); },
         [](u32, u32) { return false; }},
    };
    for (const Case& c : cases) {
        Init();
        W16(0x04000040, c.win0h);
        W16(0x04000044, c.win0v);
        W16(0x04000042, c.win1h);
        W16(0x04000046, c.win1v);
        W32(0x04000048, 0x0004 << 8 | 0x0021 | (0x0008u << 16)); // win0: BG0+effect, win1: BG2, out: BG3
        W32(0x04000000, (1u << 16) | (3u << 13));
        Engine2D& e = gpu->mainEngine;
        int wrong = 0;
        for (u32 y = 0; y < 192; ++y) {
            e.BeginLine(y);
            e.BuildWindowMasks(e.lineStates[y]);
            for (u32 x = 0; x < 256; ++x) {
                const bool in0 = c.inside0(x, y), in1 = !in0 && c.inside1(x, y);
                wrong += e.windowLayerMask[0][x] != (in0 ? 0xFF : 0);
                wrong += e.windowLayerMask[2][x] != (in1 ? 0xFF : 0);
                wrong += e.windowLayerMask[3][x] != (!in0 && !in1 ? 0xFF : 0);
                wrong += e.windowEffectMask[1][x] != (in0 ? 0xFF : 0);
            }
        }
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

// The OBJ window ranks below both rectangles and above outside; the scaled masks repeat each
// column's masks over its scaled run, for widths with and without a part group of 16.
TEST_F(GpuWindows, ObjWindowAndScaledMasks) {
    for (const u32 width : {256u, 768u, 600u}) {
        Init();
        gpu->SetFramebufferSize(width, 192 * width / 256);
        gpu->ApplyPendingFramebufferSettings();
        W16(0x04000040, 0x1040); // window 0: x 0x10-0x40, y 0x20-0x50
        W16(0x04000044, 0x2050);
        W16(0x04000042, 0xF020); // window 1: x wraps 0xF0-0x20, every line
        W16(0x04000046, 0x00C0);
        W32(0x04000048, 0x0201 | (0x2408u << 16)); // win0: BG0, win1: BG1, out: BG3, OBJ window: BG2+effect
        W32(0x04000000, (1u << 16) | (7u << 13));
        Engine2D& e = gpu->mainEngine;
        int wrong = 0;
        for (u32 y = 0; y < 192; y += 7) {
            e.BeginLine(y);
            for (u32 x = 0; x < 256; ++x)
                e.objWindowLines[y][x] = (x % 3 == 0 || (x >= 100 && x < 140)) ? 1 : 0;
            const LineCompositeState& st = e.lineStates[y];
            e.BuildWindowMasks(e.lineStates[y]);
            ASSERT_EQ(st.scaledWidth, width);
            for (u32 x = 0; x < 256; ++x) {
                const bool in0 = x >= 0x10 && x < 0x40 && y >= 0x20 && y < 0x50;
                const bool in1 = !in0 && (x >= 0xF0 || x < 0x20);
                const bool inObj = !in0 && !in1 && e.objWindowLines[y][x];
                const bool out = !in0 && !in1 && !inObj;
                const u8 want[6] = {
                    u8(in0 ? 0xFF : 0),  u8(in1 ? 0xFF : 0), u8(inObj ? 0xFF : 0), u8(out ? 0xFF : 0), 0,
                    u8(inObj ? 0xFF : 0)};
                for (u32 l = 0; l < 5; ++l) {
                    wrong += e.windowLayerMask[l][x] != want[l];
                    wrong += e.windowEffectMask[l][x] != want[5];
                    for (u32 i = 0; i < ScaledPixelCountTable[x]; ++i) {
                        const u32 sx = ScaledPixelIndexTable[x] + i;
                        wrong += e.scaledWindowLayerMask[l][sx] != want[l];
                        wrong += e.scaledWindowEffectMask[l][sx] != want[5];
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "width " << width;
    }
}

// An OBJ-window sprite opens BG0 over the backdrop; the user hiding the sprite layer hides the
// sprites, not the window they make.
TEST_F(GpuWindows, ObjWindowStaysWhenTheUserHidesSprites) {
    W8(0x04000240, 0x81);                                              // VRAM A: engine A backgrounds
    W8(0x04000241, 0x82);                                              // VRAM B: engine A sprites
    W32(0x04000000, (1u << 16) | (1u << 8) | (1u << 12) | (1u << 15)); // BG0, OBJ, OBJ window
    W16(0x04000008, (1u << 2) | (4u << 8));                            // tiles 0x4000, map 0x2000
    W16(0x0400004A, 0x0100);                                           // OBJ window: BG0; outside: none
    std::memset(mmu.vram + 0x4000 + 32, 0x11, 32);                     // BG tile 1: colour 1
    for (u32 i = 0; i < 32 * 32; ++i)
        WriteLE16(mmu.vram, 0x2000 + 2 * i, 1);
    std::memset(mmu.vram + 0x20000, 0x11, 32); // OBJ tile 0: every pixel set
    WriteLE16(mmu.OamMemory, 0, 2u << 10);     // 8x8 at (0, 0), OBJ-window mode
    WriteLE16(mmu.OamMemory, 2, 0);
    WriteLE16(mmu.OamMemory, 4, 0);
    for (u32 i = 1; i < 128; ++i)
        WriteLE16(mmu.OamMemory, 8 * i, 1u << 9); // the others off
    WriteLE16(mmu.PaletteMemory, 0, 0x7C00);
    WriteLE16(mmu.PaletteMemory, 2, 0x03E0);
    for (const bool hidden : {false, true}) {
        coreSettings.layerEnabled[0][4] = !hidden;
        DrawFrame();
        EXPECT_EQ(Pixel(0, 3, 3), 0x03E0) << "sprites hidden: " << hidden;
        EXPECT_EQ(Pixel(0, 12, 3), 0x7C00) << "sprites hidden: " << hidden;
    }
    coreSettings.layerEnabled[0][4] = true;
}

// ---------------------------------------------------------------------------------------------
// Capture, main-memory display, brightness

class GpuCapture : public GpuFixture {
  protected:
    static u16 PatternD(u32 x, u32 y) { return static_cast<u16>(0x8000 | ((x + 3 * y) & 0x7FFF)); }
    void FillBankD() {
        for (u32 y = 0; y < 256; ++y)
            for (u32 x = 0; x < 256; ++x)
                WriteLE16(mmu.vram, 3 * VRAM_BANK_SIZE_ABCD + (y * 256 + x) * 2, PatternD(x, y));
    }
    void CaptureFrame(u32 cnt) {
        W32(0x04000064, cnt | DISPCAPCNT_ENABLE);
        gpu->captureLatched = true;
        DrawFrame();
        gpu->captureLatched = false;
    }
    u16 BankC(u32 offset) const { return ReadLE16(mmu.vram, 2 * VRAM_BANK_SIZE_ABCD + (offset & 0x1FFFF)); }
};

TEST_F(GpuCapture, SourcesSizesAndOffsets) {
    const u16 backdrop = 0x1234;
    struct Case {
        const char* what;
        u32 cnt;
        u32 width, height;
        u32 writeOffset;
        u16 (*expected)(u32 x, u32 y, u16 backdrop);
    };
    const Case cases[] = {
        {"source A (the layers) 256x192", (2u << 16) | (3u << 20), 256, 192, 0,
         [](u32, u32, u16 bd) { return static_cast<u16>(bd | 0x8000); }},
        {"source B (VRAM D at read offset 0x8000) 128x128 at write offset 0x18000",
         (2u << 16) | (3u << 18) | (0u << 20) | (1u << 26) | (1u << 29), 128, 128, 0x18000,
         [](u32 x, u32 y, u16) { return PatternD(x, y + 64); }},
        {"A+B blended 8:8 into 256x64, the write position wraps at 128 KB",
         (2u << 16) | (3u << 18) | (1u << 20) | (2u << 29) | 8 | (8 << 8), 256, 64, 0x18000,
         [](u32 x, u32 y, u16 bd) {
             const u16 a = bd | 0x8000, b = PatternD(x, y);
             u16 out = 0x8000;
             for (u32 s = 0; s < 15; s += 5)
                 out |= static_cast<u16>(std::min<u32>(31, (((a >> s) & 31) * 8 + ((b >> s) & 31) * 8) >> 4)
                                         << s);
             return out;
         }},
    };
    for (const Case& c : cases) {
        Init();
        FillBankD();
        W16(0x05000000, backdrop);
        W32(0x04000000, (1u << 16) | (3u << 18)); // layers; VRAM read block D
        CaptureFrame(c.cnt);
        int wrong = 0;
        for (u32 y = 0; y < c.height; ++y)
            for (u32 x = 0; x < c.width; ++x)
                wrong += BankC(c.writeOffset + (y * c.width + x) * 2) != c.expected(x, y, backdrop);
        // Nothing beyond the capture size is written.
        wrong += c.height < 192 && BankC(c.writeOffset + c.height * c.width * 2) != 0;
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

// A forced-blank line in display mode 1 composes nothing and shows white; source A captures that
// white, not a line record never filled (or left from another frame).
TEST_F(GpuCapture, ForcedBlankLinesCaptureWhite) {
    for (const u32 width : {256u, 512u}) {
        Init();
        gpu->SetFramebufferSize(width, 192 * width / 256);
        gpu->ApplyPendingFramebufferSettings();
        W16(0x05000000, 0x1234);
        W32(0x04000000, (1u << 16) | (1u << 7)); // layers, forced blank
        CaptureFrame((2u << 16) | (3u << 20));
        int wrong = 0;
        for (u32 i = 0; i < 256 * 192; ++i)
            wrong += BankC(i * 2) != 0xFFFF;
        EXPECT_EQ(wrong, 0) << "width " << width;
    }
}

// In 32-bit formats the 3D layer moves the line to the scaled buffer; what is composited after it
// (a sprite above) exists only there, and the capture must take it from there.
TEST_F(GpuCapture, SourceATakesPromotedLinesFromTheScaledBuffer) {
    Renderer3D_CreateGlobals(); // the "None" renderer: an empty, transparent 3D frame
    gpu->SetOutputFormat(PIXEL_FORMAT_RGBA8888);
    W8(0x04000241, 0x82); // bank B: engine A OBJ
    for (u32 i = 0; i < 32; ++i)
        mmu.vram[0x20000 + i] = 0x11;
    W16(0x05000202, 0x03E0);
    W16(0x07000000, 0);
    W16(0x07000002, 0);
    W16(0x07000004, 0);
    for (u32 i = 1; i < 128; ++i)
        W16(0x07000000 + i * 8, 0x0200);
    W16(0x05000000, 0x1234);
    W16(0x04000008, 3); // BG0 (the 3D layer) at priority 3, below the sprite
    W32(0x04000000, (1u << 16) | (1u << 3) | (1u << 8) | (1u << 12) | (1u << 4));
    CaptureFrame((2u << 16) | (3u << 20));
    EXPECT_EQ(BankC(0), 0x83E0) << "the sprite over the 3D layer";
    EXPECT_EQ(BankC((10 * 256 + 100) * 2), 0x1234 | 0x8000) << "the backdrop";
}

TEST_F(GpuCapture, VramDisplayIgnoresTheReadOffsetAndMainMemoryDisplayShowsTheFifo) {
    FillBankD();
    W32(0x04000000, (2u << 16) | (3u << 18)); // VRAM display of bank D
    CaptureFrame((2u << 16) | (3u << 20) | (1u << 29) | (2u << 26));
    EXPECT_EQ(BankC(0), PatternD(0, 0));
    EXPECT_EQ(BankC((100 * 256 + 7) * 2), PatternD(7, 100));
    EXPECT_EQ(Pixel(0, 7, 100), PatternD(7, 100) & 0x7FFF);

    Init();
    W32(0x04000000, 3u << 16);
    DispFifo_Clear();
    for (u32 line = 0; line < 192; ++line) {
        for (u32 i = 0; i < 128; ++i)
            DispFifo_Push(((2 * i + line) & 0x7FFF) | ((2 * i + 1 + line) & 0x7FFF) << 16);
        gpu->DrawScanline(line);
    }
    gpu->FinishFrame();
    int wrong = 0;
    for (u32 y = 0; y < 192; ++y)
        for (u32 x = 0; x < 256; ++x)
            wrong += Pixel(0, x, y) != ((x + y) & 0x7FFF);
    EXPECT_EQ(wrong, 0);
}

TEST_F(GpuCapture, MasterBrightnessPerLineAndScreen) {
    W16(0x05000000, 0x4210);
    W16(0x05000400, 0x4210);
    W32(0x04000000, 1u << 16);
    W32(0x04001000, 1u << 16);
    W16(0x0400006C, 0x4008); // A: up by 8/16
    W16(0x0400106C, 0x8010); // B: down by 16/16: black
    for (u32 line = 0; line < 192; ++line) {
        if (line == 96) W16(0x0400006C, 0xC00F); // mode 3 is reserved: no change
        gpu->DrawScanline(line);
    }
    gpu->FinishFrame();
    const u16 up = static_cast<u16>(0x10 + ((31 - 0x10) * 8 >> 4)) * 0x0421;
    EXPECT_EQ(Pixel(0, 5, 10), up);
    EXPECT_EQ(Pixel(0, 5, 150), 0x4210);
    EXPECT_EQ(Pixel(1, 5, 10), 0x0000);
    // A disabled engine leaves its screen black.
    gpu->subEngine.engineEnabled = false;
    DrawFrame();
    EXPECT_EQ(gpu->ScreenPixels(1)[5], 0x0000);
    EXPECT_EQ(Pixel(0, 5, 150), 0x4210);
}

// ---------------------------------------------------------------------------------------------
// Frame hand-off

struct PageListener final : GpuFrameListener {
    std::vector<std::string> events;
    std::vector<u32> widths;
    void FrameBegin(u64, bool, u64 pages, u8* index) override {
        events.push_back("begin");
        *index = static_cast<u8>((*index + 1) % pages);
    }
    void FrameEnd(bool, const DisplayInfo& info) override {
        events.push_back("end " + std::to_string(info.pageIndex) + "/" + std::to_string(info.pageCount));
        widths.push_back(info.customWidth);
    }
    void FramebufferChangeBegin() override { events.push_back("change"); }
};

class GpuFrames : public GpuFixture {};

TEST_F(GpuFrames, ThreePagesAndResizeAtTheNextFrame) {
    PageListener listener;
    gpu->SetPageCount(3);
    gpu->SetFrameListener(&listener);
    W16(0x05000000, 0x0011);
    W32(0x04000000, 1u << 16);
    DrawFrame();
    DrawFrame();
    gpu->DrawScanline(0);
    EXPECT_TRUE(gpu->SetFramebufferSize(512, 384)); // inside a frame: waits for the next line 0
    EXPECT_EQ(gpu->scaledWidth, 256u);
    for (u32 line = 1; line < 192; ++line)
        gpu->DrawScanline(line);
    gpu->FinishFrame();
    DrawFrame();
    const std::vector<std::string> want = {"begin",   "end 1/3", "begin", "end 2/3", "begin",
                                           "end 0/3", "change",  "begin", "end 1/3"};
    EXPECT_EQ(listener.events, want);
    EXPECT_EQ(listener.widths, (std::vector<u32>{256, 256, 256, 512}));
    // The scaled picture repeats each native pixel over 2x2.
    const u16* scaled = static_cast<const u16*>(gpu->PresentedPixels(0));
    EXPECT_EQ(scaled[0] & 0x7FFF, 0x0011);
    EXPECT_EQ(scaled[383 * 512 + 511] & 0x7FFF, 0x0011);
    gpu->SetFrameListener(nullptr);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Savestate chunk

namespace gpu_state {

std::vector<u8> Save(GpuCore& g) {
    std::vector<u8> bytes;
    EMUFILE_MEMORY os(&bytes);
    g.WriteSavestate(os);
    return bytes;
}

bool Load(GpuCore& g, const std::vector<u8>& bytes) {
    EMUFILE_MEMORY is(bytes.data(), static_cast<s32>(bytes.size()));
    return g.ReadSavestate(is, static_cast<u32>(bytes.size()));
}

} // namespace gpu_state

class GpuState : public GpuFixture {};

TEST_F(GpuState, SaveLoadSaveGivesTheSameBytesAndBadChunksChangeNothing) {
    W16(0x05000000, 0x0123);
    W32(0x04000000, (1u << 16) | 2 | (1u << 10));
    W32(0x04000028, 0x00012345);
    DrawFrame();
    gpu->screens[0].AttachEngine(1);
    gpu->screens[1].AttachEngine(0);
    gpu->screens[1].backlightLevel = 2;
    gpu->AccumulateBacklight();
    const std::vector<u8> first = gpu_state::Save(*gpu);

    Init(); // a fresh core over cleared registers
    const std::vector<u8> blank = gpu_state::Save(*gpu);
    // A chunk with an engine number the core cannot take, and one cut short, are refused whole.
    std::vector<u8> bad = first;
    const u8 tag[4] = {'U', 'P', 'E', 'N'};
    auto at = std::search(bad.begin(), bad.end(), std::begin(tag), std::end(tag));
    ASSERT_NE(at, bad.end());
    at[12] = 2;
    EXPECT_FALSE(gpu_state::Load(*gpu, bad));
    EXPECT_FALSE(gpu_state::Load(*gpu, std::vector<u8>(first.begin(), first.end() - 5)));
    EXPECT_EQ(gpu_state::Save(*gpu), blank);

    ASSERT_TRUE(gpu_state::Load(*gpu, first));
    EXPECT_EQ(gpu_state::Save(*gpu), first);
    EXPECT_EQ(gpu->MainEngineScreen(), 1);
    EXPECT_EQ(gpu->mainEngine.affineOrigin[0][0], 0x00012345);
    EXPECT_EQ(Pixel(0, 0, 0), 0x0123); // the saved picture shows until the next frame
}
