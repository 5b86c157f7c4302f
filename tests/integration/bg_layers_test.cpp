// Background layers of both engines through our guest program bglayers: text layers with scroll,
// flips and 16/256 colours, a window with alpha blending, brightness, mosaic, rotated and scaled
// tiled layers, an extended tiled layer with extended palettes, 256-colour and direct-colour bitmaps
// (also over the 3D layer, blended) and the large bitmap. Every expected pixel is
// computed here from the program's formulas and the hardware's layer rules, at 1x and scaled widths
// and in the three output formats.
#include "rom_runner.h"
#include "screen_compare.h"

#include "gpu/gpu.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

constexpr u32 SCENE_ADDR = 0x027FF008; // mailbox argument 0
constexpr u16 BACKDROP_A = 0x2108, BACKDROP_B = 0x0421;

// The program's formulas (tests/roms/bglayers/arm9.c).
u16 PalColor(u32 i) {
    return static_cast<u16>(((i * 7) & 31) | (((i * 13) & 31) << 5) | (((i * 3 + 5) & 31) << 10));
}
u32 Tile4Index(u32 t, u32 x, u32 y) {
    return (t + x + 2 * y) & 15;
}
u16 Map0Entry(u32 c, u32 r) {
    u32 e = (c + r * 3) & 63;
    if (((c + r) & 3) == 1) e |= 0x400;
    if (((c + r) & 3) == 2) e |= 0x800;
    return static_cast<u16>(e | (((c * 5 + r) & 15) << 12));
}
u32 Tile8Index(u32 t, u32 x, u32 y) {
    const u32 i = (t * 17 + x * 3 + y * 5) & 255;
    return i % 9 == 0 ? 0 : i;
}
u16 Map1Entry(u32 c, u32 r) {
    return static_cast<u16>(((c * 7 + r) & 31) | ((c & 1) ? 0x400 : 0));
}
u32 AffineMap(u32 c, u32 r) {
    return (c * 3 + r * 5) & 31;
}
u32 Bitmap8(u32 x, u32 y) {
    return (x ^ (y * 3)) & 255;
}
u16 Bitmap16(u32 x, u32 y) {
    const u16 c = static_cast<u16>(((x * 3) & 31) | ((y & 31) << 5) | (((x + y) & 31) << 10));
    return (((x >> 4) + (y >> 4)) & 1) ? static_cast<u16>(c | 0x8000) : c;
}

u16 Map16Entry(u32 c, u32 r) {
    u32 e = (c * 5 + r * 3) & 31;
    if (c & 2) e |= 0x400;
    if (r & 1) e |= 0x800;
    return static_cast<u16>(e | (((c + r) & 15) << 12));
}
u16 ExtColor(u32 pal, u32 idx) {
    return PalColor((idx + pal * 37) & 255);
}

struct Px {
    bool opaque;
    u16 color;
};
Px Transparent() {
    return {false, 0};
}

// Text layer with 16-colour tiles (map 32x32 entries), background coordinates (bx, by).
Px Text16(u32 bx, u32 by, u16 (*pal)(u32)) {
    bx &= 255;
    by &= 255;
    const u16 e = Map0Entry(bx >> 3, by >> 3);
    u32 px = bx & 7, py = by & 7;
    if (e & 0x400) px = 7 - px;
    if (e & 0x800) py = 7 - py;
    const u32 idx = Tile4Index(e & 0x3FF, px, py);
    if (!idx) return Transparent();
    return {true, pal((e >> 12) * 16 + idx)};
}
u16 PalA(u32 i) {
    return PalColor(i);
}
u16 PalB(u32 i) {
    return PalColor(255 - i);
}
Px Bg0(u32 x, u32 y) {
    return Text16(x + 3, y + 5, PalA);
}
// 256-colour text layer, 512x256 (two screen blocks side by side).
Px Bg1(u32 x, u32 y) {
    const u32 bx = (x + 300) & 511, by = (y + 7) & 255;
    const u16 e = Map1Entry(bx >> 3, by >> 3);
    u32 px = bx & 7;
    if (e & 0x400) px = 7 - px;
    const u32 idx = Tile8Index(e & 0x3FF, px, by & 7);
    if (!idx) return Transparent();
    return {true, PalColor(idx)};
}
Px Over(Px top, Px below) {
    return top.opaque ? top : below;
}
u16 Or(Px p, u16 backdrop) {
    return p.opaque ? p.color : backdrop;
}
u16 Blend(u16 a, u16 b, u32 eva, u32 evb) {
    u16 r = 0;
    for (u32 s = 0; s < 15; s += 5)
        r |= static_cast<u16>(std::min<u32>(31, (((a >> s) & 31) * eva + ((b >> s) & 31) * evb) >> 4) << s);
    return r;
}
u16 BrightUp(u16 c, u32 evy) {
    u16 r = 0;
    for (u32 s = 0; s < 15; s += 5) {
        const u32 v = (c >> s) & 31;
        r |= static_cast<u16>((v + (((31 - v) * evy) >> 4)) << s);
    }
    return r;
}
s32 Floor256(s32 v) {
    return v >= 0 ? v / 256 : -((-v + 255) / 256);
}
// Tiled affine layer: 8-bit map bytes written 32 per row at the map base, 256-colour tiles.
Px AffineTiled(s32 tx, s32 ty, u32 size) {
    const u32 k = static_cast<u32>((ty >> 3) * static_cast<s32>(size / 8) + (tx >> 3));
    const u32 tile = AffineMap(k & 31, k >> 5);
    const u32 idx = Tile8Index(tile, tx & 7, ty & 7);
    if (!idx) return Transparent();
    return {true, PalColor(idx)};
}

// Alpha blend of two 5-bit colours as a line in `format` computes it: RGBA5551 on 5-bit channels; a
// promoted 32-bit line on the widened channels ((c << 3) | (c >> 2), or (c << 1) | (c >> 4) with the
// backdrop widened by the conversion table as 2c + 1), read back as five bits.
u16 BlendIn(OutputPixelFormat format, u16 a, u16 b, bool bIsBackdrop, u32 eva, u32 evb) {
    if (format == PIXEL_FORMAT_RGBA5551) return Blend(a, b, eva, evb);
    u16 r = 0;
    for (u32 s = 0; s < 15; s += 5) {
        const u32 ca = (a >> s) & 31, cb = (b >> s) & 31;
        u32 v;
        if (format == PIXEL_FORMAT_RGBA8888) {
            v = std::min<u32>(255, (((ca << 3) | (ca >> 2)) * eva + ((cb << 3) | (cb >> 2)) * evb) >> 4) >> 3;
        } else {
            const u32 wb = bIsBackdrop ? (cb ? 2 * cb + 1 : 0) : ((cb << 1) | (cb >> 4));
            v = std::min<u32>(63, (((ca << 1) | (ca >> 4)) * eva + wb * evb) >> 4) >> 1;
        }
        r |= static_cast<u16>(v << s);
    }
    return r;
}

u16 Scene(u32 n, u32 x, u32 y, OutputPixelFormat format = PIXEL_FORMAT_RGBA5551) {
    const s32 sx = static_cast<s32>(x), sy = static_cast<s32>(y);
    switch (n) {
    case 1:
        return Or(Over(Bg1(x, y), Bg0(x, y)), BACKDROP_A);
    case 2: {
        const u16 below = Or(Bg0(x, y), BACKDROP_A);
        const bool inside = x >= 40 && x < 200 && y >= 30 && y < 150;
        const Px top = Bg1(x, y);
        return inside && top.opaque ? Blend(top.color, below, 9, 7) : below;
    }
    case 3:
        return BrightUp(Or(Bg0(x, y), BACKDROP_A), 6);
    case 4:
        return Bg0(x, y).opaque ? 0 : BACKDROP_A;
    case 5:
        return Or(Bg0(x - x % 4, y - y % 3), BACKDROP_A);
    case 6: {
        const s32 x2 = (10 << 8) + sy * 0x40 + sx * 0xF0, y2 = -(20 << 8) + sy * 0x100 + sx * -0x30;
        const Px bg2 = AffineTiled(Floor256(x2) & 255, Floor256(y2) & 255, 256);
        const s32 tx3 = sx - 64, ty3 = sy - 30;
        const Px bg3 =
            tx3 >= 0 && tx3 < 128 && ty3 >= 0 && ty3 < 128 ? AffineTiled(tx3, ty3, 128) : Transparent();
        return Or(Over(bg2, bg3), BACKDROP_A);
    }
    case 7:
    case 9:
    case 10: {
        const u16 d = Bitmap16(20 + x / 2, 16 + y / 2);
        const u32 idx = Bitmap8(x, y);
        const Px bg3 = idx ? Px{true, PalColor(idx)} : Transparent();
        if (n == 10 && (d & 0x8000))
            return BlendIn(format, d & 0x7FFF, Or(bg3, BACKDROP_A), !bg3.opaque, 11, 5);
        return Or(Over((d & 0x8000) ? Px{true, static_cast<u16>(d & 0x7FFF)} : Transparent(), bg3),
                  BACKDROP_A);
    }
    case 11: {
        const u32 tx = (x - 16) & 127, ty = y & 127;
        const u16 e = Map16Entry(tx >> 3, ty >> 3);
        const u32 px = (e & 0x400) ? 7 - (tx & 7) : (tx & 7), py = (e & 0x800) ? 7 - (ty & 7) : (ty & 7);
        const u32 idx = Tile8Index(e & 0x3FF, px, py);
        return idx ? ExtColor(e >> 12, idx) : BACKDROP_A;
    }
    case 8: {
        const u32 idx = ((100 + x) + (600 + y) * 3) & 255;
        return idx ? PalColor(idx) : BACKDROP_A;
    }
    }
    return 0;
}
u16 SubScene(u32 x, u32 y) {
    return Or(Text16(x + 77, y + 301, PalB), BACKDROP_B);
}

// The presented picture: every scaled pixel shows its native pixel's colour (32-bit pictures, which
// leave the core with 8-bit channels in both 32-bit formats, narrowed back to five bits).
int CountWrongPresented(int screen, const std::function<u16(u32, u32)>& expected) {
    const u64 w = gpuCore->scaledWidth, h = gpuCore->scaledHeight;
    const bool is16 = gpuCore->outputFormat == PIXEL_FORMAT_RGBA5551;
    const void* px = gpuCore->PresentedPixels(screen);
    int wrong = 0;
    for (u64 y = 0; y < h; ++y)
        for (u64 x = 0; x < w; ++x) {
            u16 got;
            if (is16) {
                got = static_cast<const u16*>(px)[y * w + x] & 0x7FFF;
            } else {
                const u32 p = static_cast<const u32*>(px)[y * w + x];
                const u32 sh = 3;
                got = static_cast<u16>(((p & 0xFF) >> sh) | ((((p >> 8) & 0xFF) >> sh) << 5) |
                                       ((((p >> 16) & 0xFF) >> sh) << 10));
            }
            wrong += got != expected(static_cast<u32>(x * 256 / w), static_cast<u32>(y * 192 / h));
        }
    return wrong;
}

struct ScreenSetup {
    u32 multiplier;
    OutputPixelFormat format;
};

// A case prints as its name, not as its bytes.
void PrintTo(const ScreenSetup& s, std::ostream* os) {
    *os << "x" << s.multiplier << " "
        << (s.format == PIXEL_FORMAT_RGBA5551   ? "5551"
            : s.format == PIXEL_FORMAT_RGBA6665 ? "6665"
                                                : "8888");
}

class BgLayers : public testing::TestWithParam<ScreenSetup> {};

TEST_P(BgLayers, EveryScenePixelByPixel) {
    const std::string path = std::string(VL_GUEST_ROMS_DIR) + "/bglayers.nds";
    VL_REQUIRE_TEST_IMAGE(path);
    const ScreenSetup setup = GetParam();
    RomRunner runner;
    std::string error;
    ASSERT_TRUE(runner.Load(path, &error)) << error;
    ASSERT_TRUE(gpuCore->SetFramebufferSize(256 * setup.multiplier, 192 * setup.multiplier));
    gpuCore->SetOutputFormat(setup.format);
    u32 frames = 0;
    for (u32 scene : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u, 10u, 11u, 8u}) {
        while (runner.Read32(SCENE_ADDR) != scene && frames < 600)
            frames += runner.Run(1);
        ASSERT_EQ(runner.Read32(SCENE_ADDR), scene) << "the program never reached scene " << scene;
        runner.Run(2); // a whole frame drawn with the finished set-up
        frames += 2;
        const auto upper = [scene, &setup](u32 x, u32 y) { return Scene(scene, x, y, setup.format); };
        if ((scene == 9 || scene == 10) && setup.format != PIXEL_FORMAT_RGBA5551) {
            // The 3D layer (BG0) promoted every line: BG2 and BG3 went through the scaled path.
            int native = 0;
            for (u32 line = 0; line < 192; ++line)
                native += gpuCore->screens[0].lineIsNative[line];
            EXPECT_EQ(native, 0) << "scene " << scene;
        }
        std::string first;
        EXPECT_EQ(CountWrong(runner.Screen(0), upper, &first), 0) << "scene " << scene << ", first " << first;
        if (scene != 8) {
            EXPECT_EQ(CountWrong(runner.Screen(1), SubScene, &first), 0)
                << "engine B, scene " << scene << ": " << first;
        }
        if (setup.multiplier > 1 || setup.format != PIXEL_FORMAT_RGBA5551) {
            EXPECT_EQ(CountWrongPresented(0, upper), 0) << "presented picture, scene " << scene;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, BgLayers,
                         testing::Values(ScreenSetup{1, PIXEL_FORMAT_RGBA5551},
                                         ScreenSetup{2, PIXEL_FORMAT_RGBA5551},
                                         ScreenSetup{3, PIXEL_FORMAT_RGBA5551},
                                         ScreenSetup{1, PIXEL_FORMAT_RGBA8888},
                                         ScreenSetup{2, PIXEL_FORMAT_RGBA6665}),
                         [](const testing::TestParamInfo<ScreenSetup>& info) {
                             const char* f = info.param.format == PIXEL_FORMAT_RGBA5551   ? "5551"
                                             : info.param.format == PIXEL_FORMAT_RGBA6665 ? "6665"
                                                                                          : "8888";
                             return "x" + std::to_string(info.param.multiplier) + "_" + f;
                         });

} // namespace
