// The layer compositors in the engine's layer loop, driven through the bus on a whole graphics core:
// the 3D layer (scroll over its 512-pixel width, blend by its alpha, a missing or mis-sized frame),
// line promotion (backdrop-only fill, widening, idempotence) and the sprite blends (semi-transparent
// and bitmap sprites with their alpha). Expected pixels come from the hardware's rules.
#include "gfx3d/renderer.h"
#include "unit/gpu/gpu_fixture.h"

#include "gpu/layer_hooks.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr u16 BACKDROP = 0x1234;

// A renderer whose finished frame is a buffer of the test's.
class FrameRenderer final : public Renderer3D {
  public:
    const u32* GetReadBuffer32() override { return missing ? nullptr : frame.data(); }
    std::vector<u32> frame;
    bool missing = false;
};

u16 Blend5(u16 a, u16 b, u32 eva, u32 evb) {
    u16 r = 0;
    for (u32 s = 0; s < 15; s += 5)
        r |= static_cast<u16>(std::min<u32>(31, (((a >> s) & 31) * eva + ((b >> s) & 31) * evb) >> 4) << s);
    return r;
}
u16 Halve6665(u32 p) {
    return static_cast<u16>(((p & 0x3F) >> 1) | ((((p >> 8) & 0x3F) >> 1) << 5) |
                            ((((p >> 16) & 0x3F) >> 1) << 10));
}

class Layers : public GpuFixture {
  protected:
    void SetUp() override {
        GpuFixture::SetUp();
        previousRenderer = renderer3DView;
        renderer = std::make_unique<FrameRenderer>();
        renderer3DView = renderer.get();
        W16(0x05000000, BACKDROP);
    }
    void TearDown() override {
        renderer3DView = previousRenderer;
        GpuFixture::TearDown();
    }
    // A 256x192 RGBA6665 frame: pixel x of every row has channels x, 3x, 5x (6 bits) and alpha(x).
    void FillFrame(u32 (*alpha)(u32)) {
        renderer->frame.assign(256 * 192, 0);
        for (u32 y = 0; y < 192; ++y)
            for (u32 x = 0; x < 256; ++x)
                renderer->frame[y * 256 + x] =
                    (x & 63) | (((x * 3) & 63) << 8) | (((x * 5) & 63) << 16) | (alpha(x) << 24);
    }
    std::unique_ptr<FrameRenderer> renderer;
    Renderer3DView* previousRenderer = nullptr;
};

TEST_F(Layers, ThreeDLayerScrollsOverItsVirtualWidth) {
    FillFrame([](u32 x) { return x % 3 ? 31u : 0u; });
    W32(0x04000000, 0x10000 | 0x0100 | 0x0008); // layers, BG0 shown as the 3D layer
    for (u16 scroll : {u16{0}, u16{1}, u16{256}, u16{511}}) {
        W16(0x04000010, scroll);
        DrawFrame();
        for (u32 x = 0; x < 256; ++x) {
            u32 d = x + scroll;
            if (d >= 512) d -= 512;
            const bool drawn = d < 256 && d % 3 != 0;
            const u16 want = drawn ? Halve6665(renderer->frame[d]) : BACKDROP;
            ASSERT_EQ(Pixel(0, x, 100), want) << "scroll " << scroll << " x " << x;
        }
    }
}

TEST_F(Layers, ThreeDLayerBlendsByItsAlphaAndIsSkippedWithoutAFrame) {
    FillFrame([](u32 x) { return x < 128 ? 15u : 31u; });
    W32(0x04000000, 0x10000 | 0x0100 | 0x0008);
    W16(0x04000050, 0x0040 | 0x2000); // alpha blend, the backdrop a second target; BLDALPHA ignored
    W16(0x04000052, 0x0010);
    DrawFrame();
    for (u32 x = 0; x < 256; ++x) {
        const u32 s = renderer->frame[x];
        u16 want;
        if (x < 128) { // w = alpha + 1 = 16: (s6 * 16 + 2 * t5 * 16) >> 6
            want = 0;
            for (u32 c = 0; c < 3; ++c)
                want |= static_cast<u16>(
                    ((((s >> (8 * c)) & 63) * 16 + 2 * ((BACKDROP >> (5 * c)) & 31) * 16) >> 6) << (5 * c));
        } else {
            want = Halve6665(s); // alpha 31: the 3D colour alone
        }
        ASSERT_EQ(Pixel(0, x, 7), want) << x;
    }
    // No finished frame, or one of another size: BG0 is not shown and the line stays native.
    for (int k = 0; k < 2; ++k) {
        renderer->missing = k == 0;
        renderer->width = k == 0 ? 256 : 512;
        renderer->height = k == 0 ? 192 : 384;
        DrawFrame();
        for (u32 x = 0; x < 256; ++x)
            ASSERT_EQ(Pixel(0, x, 50), BACKDROP) << "case " << k << " x " << x;
        EXPECT_EQ(gpu->mainEngine.lineIsNative[50], 1);
    }
}

// The "None" renderer's page, which nothing draws into, shows nothing over the backdrop; once a
// renderer has drawn into it (one whose own output could not be made) its pixels show.
TEST_F(Layers, ThreeDPageNothingDrewIntoShowsNothingUntilARendererDrawsThere) {
    Gfx3DFrameOutput output;
    auto none = std::make_unique<Renderer3D>();
    none->frameOutput = &output;
    renderer3DView = none.get();
    W32(0x04000000, 0x10000 | 0x0100 | 0x0008);
    DrawFrame();
    EXPECT_NE(none->TransparentFrame(), nullptr);
    for (u32 x = 0; x < 256; ++x)
        ASSERT_EQ(Pixel(0, x, 30), BACKDROP) << x;

    ASSERT_EQ(output.AcquireRenderPage(), 0u);
    const u32 drawn = 10 | (20 << 8) | (30 << 16) | (31u << 24);
    for (u32 x = 64; x < 80; ++x)
        output.pages32[0][30 * 256 + x] = drawn;
    output.FinishRenderPage(0);
    EXPECT_EQ(none->TransparentFrame(), nullptr);
    DrawFrame();
    for (u32 x = 0; x < 256; ++x)
        ASSERT_EQ(Pixel(0, x, 30), x >= 64 && x < 80 ? Halve6665(drawn) : BACKDROP) << x;

    // In a 32-bit format the page nothing drew into still moves the line to the scaled buffer, as
    // a transparent frame does.
    Gfx3DFrameOutput fresh;
    none->frameOutput = &fresh;
    gpu->SetOutputFormat(PIXEL_FORMAT_RGBA6665);
    gpu->ApplyPendingFramebufferSettings();
    gpu->DrawScanline(0);
    EXPECT_EQ(gpu->mainEngine.lineIsNative[0], 0);
    renderer3DView = renderer.get();
}

TEST_F(Layers, PromotionFillsBackdropOnlyLinesAndWidensTheRest) {
    renderer3DView = nullptr; // the test's renderer has no frame output to resize
    gpu->SetOutputFormat(PIXEL_FORMAT_RGBA6665);
    gpu->ApplyPendingFramebufferSettings();
    renderer3DView = renderer.get();
    FillFrame([](u32) { return 0u; }); // a wholly transparent 3D layer still promotes the line
    // BG1: a text layer (map all tile 1, tile 1 colour 3 on even columns) below the 3D layer.
    W8(0x04000240, 0x81);
    for (u32 a = 0; a < 0x800; a += 2)
        W16(0x06000000 + a, 1);
    for (u32 row = 0; row < 8; ++row)
        W16(0x06004000 + 32 + row * 4, 0x0303), W16(0x06004000 + 34 + row * 4, 0x0303);
    const u16 c3 = 0x5A5A & 0x7FFF;
    W16(0x05000006, c3);
    W16(0x0400000A, 1 | (1 << 2)); // priority 1, tiles at 0x4000, map at 0
    W32(0x04000000, 0x10000 | 0x0100 | 0x0008);
    W16(0x04000008, 0); // BG0 (3D) priority 0

    auto wide = [](u16 c) {
        u32 r = 0x1F000000u;
        for (u32 ch = 0; ch < 3; ++ch) {
            const u32 v = (c >> (5 * ch)) & 31;
            r |= ((v << 1) | (v >> 4)) << (8 * ch);
        }
        return r;
    };
    auto tableWide = [](u16 c) {
        u32 r = 0;
        for (u32 ch = 0; ch < 3; ++ch) {
            const u32 v = (c >> (5 * ch)) & 31;
            r |= (v ? 2 * v + 1 : 0) << (8 * ch);
        }
        return r;
    };
    for (bool withBg1 : {false, true}) {
        W32(0x04000000, 0x10000 | 0x0100 | 0x0008 | (withBg1 ? 0x0200 : 0));
        gpu->DrawScanline(0);
        LineCompositeState& s = gpu->mainEngine.lineStates[0];
        ASSERT_EQ(gpu->mainEngine.lineIsNative[0], 0) << "the line was promoted";
        const u32* line = static_cast<const u32*>(s.scaledColorLine);
        for (u32 x = 0; x < 256; ++x) {
            // Backdrop only: the line's backdrop colour (widened by the conversion table, 0 or 2c + 1) with
            // alpha 0; else the native line widened by the computed rule and opaque.
            const u32 want = withBg1 ? wide((x & 1) ? BACKDROP : c3) : tableWide(BACKDROP);
            ASSERT_EQ(line[x], want) << "with BG1 " << withBg1 << " x " << x;
        }
        // A second promotion changes nothing.
        std::vector<u32> before(line, line + 256);
        ExpandLineToScaled<PIXEL_FORMAT_RGBA6665>(gpu->mainEngine, s);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), line));
        for (u32 l = 1; l < 192; ++l)
            gpu->DrawScanline(l);
        gpu->FinishFrame();
    }
}

TEST_F(Layers, SpriteBlendsUseTheirModeAndAlpha) {
    const u16 bgColor = 0x0C63, objColor = 0x7C1F, bitmapColor = 0x03FF;
    W8(0x04000240, 0x81); // A: BG
    W8(0x04000244, 0x82); // E: OBJ
    // BG0 opaque everywhere in bgColor (second target).
    for (u32 a = 0; a < 0x800; a += 2)
        W16(0x06000000 + a, 1);
    for (u32 b = 0; b < 32; b += 2)
        W16(0x06004000 + 32 + b, 0x3333);
    W16(0x05000006, bgColor);
    W16(0x04000008, 1 | (1 << 2));
    // OBJ tile 0 all colour 1; an 8x8 bitmap at bitmap tile 4 (1D, 128-byte steps).
    for (u32 b = 0; b < 32; b += 2)
        W16(0x06400000 + b, 0x1111);
    W16(0x05000202, objColor);
    for (u32 p = 0; p < 64; ++p)
        W16(0x06400200 + 2 * p, bitmapColor | 0x8000);
    struct Sprite {
        u16 a0, a1, a2;
    } sprites[] = {
        {0x0400, 0, 0},               // semi-transparent at x 0
        {0x0C00, 16, 4 | (12 << 12)}, // bitmap, alpha 12, not rotated, at x 16
        {0x0D00, 32, 4 | (12 << 12)}, // bitmap, alpha 12, rotated (identity matrix), at x 32
        {0x0000, 48, 0},              // normal
    };
    for (u32 i = 0; i < 4; ++i) {
        W16(0x07000000 + i * 8, sprites[i].a0);
        W16(0x07000002 + i * 8, sprites[i].a1);
        W16(0x07000004 + i * 8, sprites[i].a2);
    }
    for (u32 i = 4; i < 128; ++i)
        W16(0x07000000 + i * 8, 0x0200); // hidden
    W16(0x07000006, 0x100);
    W16(0x0700001E, 0x100);
    W16(0x04000050, 0x0100); // no effect, BG0 a second target
    W16(0x04000052, 6 | (10 << 8));
    W32(0x04000000, 0x10000 | 0x0100 | 0x1000 | 0x0010 | 0x0040);
    DrawFrame();
    for (u32 y = 0; y < 8; ++y) {
        for (u32 x = 0; x < 8; ++x) {
            EXPECT_EQ(Pixel(0, x, y), Blend5(objColor, bgColor, 6, 10)) << "semi-transparent " << x;
            EXPECT_EQ(Pixel(0, 16 + x, y), Blend5(bitmapColor, bgColor, 13, 3)) << "bitmap, alpha + 1";
            EXPECT_EQ(Pixel(0, 32 + x, y), Blend5(bitmapColor, bgColor, 12, 4)) << "rotated bitmap, alpha";
            EXPECT_EQ(Pixel(0, 48 + x, y), objColor) << "normal sprite";
        }
        EXPECT_EQ(Pixel(0, 60, y), bgColor);
    }
}

// An untransformed direct-colour bitmap whose VRAM lines a capture left at the scaled resolution is
// shown from the scaled copy; a line changed since the capture falls back to VRAM.
TEST_F(Layers, CapturedBitmapLinesComeFromTheScaledCopy) {
    renderer3DView = nullptr;
    ASSERT_TRUE(gpu->SetFramebufferSize(512, 384));
    gpu->ApplyPendingFramebufferSettings();
    W8(0x04000240, 0x81); // A: engine A BG
    auto native = [](u32 x, u32 y) { return static_cast<u16>(0x8000 | ((x & 31) | ((y & 31) << 5))); };
    auto scaled = [](u32 x, u32 r) { return static_cast<u16>(0x8000 | (((x * 7) & 31) << 10) | (r & 31)); };
    for (u32 y = 0; y < 192; ++y)
        for (u32 x = 0; x < 256; ++x)
            W16(0x06000000 + (y * 256 + x) * 2, native(x, y));
    MainEngine2D& main = gpu->mainEngine;
    for (u32 line = 10; line <= 20; ++line) { // a capture's scaled lines, unchanged since
        std::memcpy(main.captureSnapshot[0].data() + line * 512, mmu.vram + line * 512, 512);
        main.vramLineIsNative[0][line] = 0;
        --main.captureNativeLineCount[0]; // as a capture keeps the count
        const ScaledLineInfo& info = gpu->scaledLineInfo[line];
        u16* rows = reinterpret_cast<u16*>(main.scaledVramBanks[0].data()) + info.scaledLineIndex * 512;
        for (u32 r = 0; r < info.scaledLineCount; ++r)
            for (u32 x = 0; x < 512; ++x)
                rows[r * 512 + x] = scaled(x, static_cast<u32>(info.scaledLineIndex + r));
    }
    W16(0x06000000 + (15 * 256 + 7) * 2, 0x801F); // line 15 written after the capture
    W16(0x0400000C, 0x80 | 0x04 | (1 << 14));     // BG2: direct-colour bitmap at 0, 256x256
    W16(0x04000020, 0x100);
    W16(0x04000026, 0x100);
    W32(0x04000000, 0x10000 | 5 | 0x0400);
    DrawFrame();
    const u16* px = static_cast<const u16*>(gpu->PresentedPixels(0));
    for (u32 y = 0; y < 384; ++y) {
        const u32 line = y / 2;
        const bool fromCopy = line >= 10 && line <= 20 && line != 15;
        for (u32 x = 0; x < 512; ++x) {
            u16 want = fromCopy ? scaled(x, y) : native(x / 2, line);
            if (line == 15 && x / 2 == 7) want = 0x801F;
            ASSERT_EQ(px[y * 512 + x] & 0x7FFF, want & 0x7FFF) << "x " << x << " y " << y;
        }
    }
    EXPECT_EQ(main.vramLineIsNative[0][15], 1) << "the changed line is native again";
}

// Semi-transparent sprites covering whole lines (the full-line 16-pixel loops) and part of a line
// (the column loop) blend over a text layer, on native lines and on lines the 3D layer promoted.
TEST_F(Layers, SpriteLinesBlendOnNativeAndPromotedLines) {
    const u16 bgColor = 0x0C63, objColor = 0x7C1F;
    struct Case {
        u32 scale;
        OutputPixelFormat format;
    } cases[] = {{1, PIXEL_FORMAT_RGBA5551},
                 {2, PIXEL_FORMAT_RGBA5551},
                 {2, PIXEL_FORMAT_RGBA8888},
                 {1, PIXEL_FORMAT_RGBA6665}};
    for (const Case& c : cases) {
        renderer3DView = nullptr; // the test's renderer has no frame output to reset or resize
        Init();
        ASSERT_TRUE(gpu->SetFramebufferSize(256 * c.scale, 192 * c.scale));
        gpu->SetOutputFormat(c.format);
        gpu->ApplyPendingFramebufferSettings();
        renderer3DView = renderer.get();
        renderer->width = 256 * c.scale;
        renderer->height = 192 * c.scale;
        renderer->frame.assign(renderer->width * renderer->height, 0); // nothing drawn: alpha 0
        W16(0x05000000, BACKDROP);
        W8(0x04000240, 0x81);
        W8(0x04000244, 0x82);
        for (u32 a = 0; a < 0x800; a += 2)
            W16(0x06000000 + a, 1);
        for (u32 b = 0; b < 32; b += 2)
            W16(0x06004000 + 32 + b, 0x3333);
        W16(0x05000006, bgColor);
        W16(0x0400000A, 1 | (1 << 2)); // BG1 text, priority 1
        W16(0x04000008, 3);            // BG0 (3D) priority 3: promotes where it must
        for (u32 b = 0; b < 64 * 32; b += 2)
            W16(0x06400000 + b, 0x1111);
        W16(0x05000202, objColor);
        for (u32 i = 0; i < 128; ++i)
            W16(0x07000000 + i * 8, 0x0200);
        // Lines 0-63: four 64x64 sprites side by side (a full line); lines 64-71: one 8x8 at x 100.
        for (u32 i = 0; i < 4; ++i) {
            W16(0x07000000 + i * 8, 0x0400 | 0);
            W16(0x07000002 + i * 8, static_cast<u16>((3u << 14) | (64 * i)));
            W16(0x07000004 + i * 8, 0);
        }
        W16(0x07000020, 0x0400 | 64);
        W16(0x07000022, 100);
        W16(0x07000024, 0);
        W16(0x04000050, 0x0200); // no effect, BG1 a second target
        W16(0x04000052, 7 | (9 << 8));
        W32(0x04000000, 0x10000 | 0x0300 | 0x1000 | 0x0010 | 0x0008);
        DrawFrame();
        // RGBA5551 blends the 5-bit channels; a promoted 32-bit line blends the widened source
        // (conversion table) over the widened BG1 pixel.
        u16 blended = 0;
        for (u32 s = 0; s < 15; s += 5) {
            const u32 a = (objColor >> s) & 31, b = (bgColor >> s) & 31;
            u32 v;
            if (c.format == PIXEL_FORMAT_RGBA8888)
                v = std::min<u32>(255, (((a << 3) | (a >> 2)) * 7 + ((b << 3) | (b >> 2)) * 9) >> 4) >> 3;
            else if (c.format == PIXEL_FORMAT_RGBA6665)
                v = std::min<u32>(63, ((a ? 2 * a + 1 : 0) * 7 + ((b << 1) | (b >> 4)) * 9) >> 4) >> 1;
            else
                v = std::min<u32>(31, (a * 7 + b * 9) >> 4);
            blended |= static_cast<u16>(v << s);
        }
        for (u32 y = 0; y < 72; ++y)
            for (u32 x = 0; x < 256; ++x) {
                const bool sprite = y < 64 || (x >= 100 && x < 108);
                ASSERT_EQ(Pixel(0, x, y), sprite ? blended : bgColor)
                    << "scale " << c.scale << " format " << c.format << " x " << x << " y " << y;
            }
        if (c.format != PIXEL_FORMAT_RGBA5551) {
            EXPECT_EQ(gpu->screens[0].lineIsNative[10], 0);
        }
    }
}

} // namespace

namespace {

// Scenes on engine A's layers: a 16-colour text layer with clear texels and tiles (its map rows of
// mixed palettes, or each of one palette, as a screen of text is), a direct-colour bitmap with
// transparent pixels, both (the first drawn over the pending backdrop), and those with blending,
// brightness, semi-transparent sprites and a window.
enum SceneBits : u32 {
    SCENE_TEXT = 1,
    SCENE_DIRECT = 2,
    SCENE_BLEND = 4,
    SCENE_DARKEN = 8,
    SCENE_SPRITES = 16,
    SCENE_WINDOW = 32,
    SCENE_TEXT_ROWS_OF_ONE_PALETTE = 64,
};

void BuildScene(u32 bits, void (*w8)(u32, u8), void (*w16)(u32, u16), void (*w32)(u32, u32)) {
    w16(0x05000000, BACKDROP);
    w8(0x04000240, 0x81);      // A: engine A BG 0x06000000
    w8(0x04000241, 0x89);      // B: engine A BG 0x06020000
    w8(0x04000244, 0x82);      // E: engine A OBJ
    u32 dispcnt = 0x10000 | 3; // mode 3: BG3 extended
    if (bits & SCENE_TEXT) {
        // BG0: map at 0x0600F000 (screen base 30), tiles at 0x0601C000 (char base 7).
        const bool rowsOfOne = (bits & SCENE_TEXT_ROWS_OF_ONE_PALETTE) != 0;
        for (u32 i = 0; i < 32 * 32; ++i)
            w16(0x0600F000 + 2 * i,
                static_cast<u16>((i % 3 == 0 ? 0 : 1 + i % 4) | (((rowsOfOne ? i / 32 : i) % 5) << 12)));
        for (u32 t = 1; t < 5; ++t)
            for (u32 b = 0; b < 32; b += 2)
                w16(0x0601C000 + t * 32 + b, static_cast<u16>((b * 0x1357 + t * 0x0F0F) & 0xF0F7));
        for (u32 c = 0; c < 80; ++c)
            w16(0x05000000 + 2 * c + 2, static_cast<u16>(0x0421 * c + 0x1803));
        w16(0x04000008, static_cast<u16>(0 | (7 << 2) | (30 << 8)));
        w16(0x04000010, 3);
        w16(0x04000012, 5);
        dispcnt |= 0x0100;
    }
    if (bits & SCENE_DIRECT) {
        // BG3: a 256x256 direct-colour bitmap at 0x06020000, transparent (bit 15 clear) in places.
        for (u32 y = 0; y < 192; ++y)
            for (u32 x = 0; x < 256; ++x) {
                const bool clear = (x + y) % 37 < 6 || (x >= 120 && x < 150 && y % 8 < 3);
                w16(0x06020000 + 2 * (y * 256 + x),
                    static_cast<u16>((x * 0x21 + y * 0x401) & 0x7FFF) | (clear ? 0 : 0x8000));
            }
        w16(0x0400000E, static_cast<u16>(1 | 0x80 | 0x04 | (8 << 8) | (1 << 14)));
        w16(0x04000030, 0x100);
        w16(0x04000036, 0x100);
        dispcnt |= 0x0800;
    }
    if (bits & SCENE_SPRITES) {
        for (u32 b = 0; b < 32 * 16; b += 2)
            w16(0x06400000 + b, static_cast<u16>(b % 6 ? 0x2121 : 0));
        w16(0x05000202, 0x7C1F);
        w16(0x05000204, 0x03E0);
        for (u32 i = 0; i < 128; ++i)
            w16(0x07000000 + i * 8, 0x0200); // hidden
        for (u32 i = 0; i < 6; ++i) {
            w16(0x07000000 + i * 8, static_cast<u16>((i * 29) % 160 | (i % 2 ? 0x0400 : 0)));
            w16(0x07000002 + i * 8, static_cast<u16>((2u << 14) | ((i * 41) % 224)));
            w16(0x07000004 + i * 8, static_cast<u16>((i & 3) << 10));
        }
        dispcnt |= 0x1000 | 0x0010;
    }
    if (bits & SCENE_BLEND) {
        w16(0x04000050, 0x0001 | 0x0008 | 0x0010 | 0x0040 | 0x2800); // BG0, BG3, OBJ over BG3, backdrop
        w16(0x04000052, 9 | (6 << 8));
    } else if (bits & SCENE_DARKEN) {
        w16(0x04000050, 0x0008 | 0x0020 | 0x00C0); // BG3 and the backdrop darkened
        w16(0x04000054, 7);
    }
    if (bits & SCENE_WINDOW) {
        w16(0x04000040, static_cast<u16>((40 << 8) | 200));
        w16(0x04000044, static_cast<u16>((30 << 8) | 150));
        w16(0x04000048, 0x0001 | 0x0010); // inside: BG0 and sprites
        w16(0x0400004A, 0x0008 | 0x0020); // outside: BG3 with effects
        dispcnt |= 0x2000;
    }
    w32(0x04000000, dispcnt);
}

} // namespace

// A composited line of a picture with no scaled buffer goes in over an opaque backdrop and is not
// masked again at the frame's end: the native picture equals the one of a 2x core (whose lines are
// masked at the end), every pixel opaque, for every kind of layer and effect.
TEST_F(Layers, NativeLinesOverAnOpaqueBackdropEqualTheMaskedPicture) {
    const u32 scenes[] = {SCENE_TEXT,
                          SCENE_DIRECT,
                          SCENE_TEXT | SCENE_DIRECT,
                          SCENE_TEXT | SCENE_BLEND,
                          SCENE_DIRECT | SCENE_DARKEN,
                          SCENE_TEXT | SCENE_DIRECT | SCENE_BLEND | SCENE_SPRITES,
                          SCENE_TEXT | SCENE_SPRITES,
                          SCENE_TEXT | SCENE_DIRECT | SCENE_WINDOW | SCENE_DARKEN,
                          SCENE_DIRECT | SCENE_SPRITES | SCENE_WINDOW | SCENE_BLEND,
                          SCENE_TEXT | SCENE_TEXT_ROWS_OF_ONE_PALETTE,
                          SCENE_TEXT | SCENE_TEXT_ROWS_OF_ONE_PALETTE | SCENE_SPRITES,
                          SCENE_TEXT | SCENE_TEXT_ROWS_OF_ONE_PALETTE | SCENE_DIRECT};
    for (const u32 scene : scenes) {
        std::vector<u16> pictures[2];
        for (u32 scale : {1u, 2u}) {
            renderer3DView = nullptr;
            Init();
            ASSERT_TRUE(gpu->SetFramebufferSize(256 * scale, 192 * scale));
            gpu->ApplyPendingFramebufferSettings();
            BuildScene(scene, W8, W16, W32);
            DrawFrame();
            const u16* upper = gpu->ScreenPixels(0);
            pictures[scale - 1].assign(upper, upper + GPU_SCREEN_PIXELS);
            EXPECT_EQ(std::memchr(gpu->screens[0].lineNeedsOpaque, 1, 192) == nullptr, scale == 1)
                << "scene " << scene << " scale " << scale;
        }
        std::vector<u16> colors(pictures[0]);
        std::sort(colors.begin(), colors.end());
        EXPECT_GT(std::unique(colors.begin(), colors.end()) - colors.begin(), 50) << "scene " << scene;
        for (u32 i = 0; i < GPU_SCREEN_PIXELS; ++i) {
            ASSERT_TRUE(pictures[0][i] & 0x8000) << "scene " << scene << " pixel " << i;
            ASSERT_EQ(pictures[0][i], pictures[1][i]) << "scene " << scene << " pixel " << i;
        }
    }
}
