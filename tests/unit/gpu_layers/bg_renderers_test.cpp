// Text and rotated/bitmap background renderers, checked against pictures computed here from the
// hardware's map, tile and bitmap layouts (screen blocks, nibble order, flips, 20.8 reference points).
#include "bg_fixture.h"
#include "gpu/bg_affine.h"
#include "gpu/bg_scaled.h"
#include "gpu/bg_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

constexpr u32 MAP_BASE = 0x06000000;
constexpr u32 TILE_BASE = 0x06010000;
constexpr u16 BACKDROP = 0x1234; // bit 15 clear: never a drawn pixel
constexpr u32 LAYER = 1;

struct BgHarness {
    FixtureEngine engine;
    FixtureBgLayer layer;
    FixtureLineState st;
    u16 line[256];
    u8 ids[256];
    FixtureMosaicRow mosaicW, mosaicH;
    std::vector<u8> extSlot = std::vector<u8>(8192);
    u8* extSlotPtr = nullptr;

    BgHarness() {
        BuildColorEffectTables();
        MapEngineABackgroundToBanksAtoD();
        layer.id = LAYER;
        layer.extPalette = &extSlotPtr;
        extSlotPtr = extSlot.data();
        st.currentLayerId = LAYER;
        st.currentBgLayer = &layer;
        st.nativeColorLine = line;
        st.nativeLayerIdLine = ids;
        st.bgMosaicWidthRow = &mosaicW;
        st.bgMosaicHeightRow = &mosaicH;
        mosaicW.Build(1);
        mosaicH.Build(1);
        st.Latch();
        ClearLine();
    }
    void ClearLine() {
        std::fill(std::begin(line), std::end(line), BACKDROP);
        std::fill(std::begin(ids), std::end(ids), u8{5});
    }
};

// The colour number and colour a text layer shows at background (bx, by), by the hardware layout.
struct TextTexel {
    u32 index;
    u16 color;
};
TextTexel TextTexelAt(const BgHarness& h, u32 bx, u32 by, bool color256, bool ext) {
    const u32 w = h.layer.width, hgt = h.layer.height;
    bx &= w - 1;
    by &= hgt - 1;
    const u32 block = (bx >> 8) + (by >> 8) * (w >> 8);
    const u32 entryAddr = MAP_BASE + block * 0x800 + ((by & 255) >> 3) * 64 + ((bx & 255) >> 3) * 2;
    u16 entry;
    std::memcpy(&entry, VramAt(entryAddr), 2);
    u32 px = bx & 7, py = by & 7;
    if (entry & 0x400) px = 7 - px;
    if (entry & 0x800) py = 7 - py;
    const u32 tile = entry & 0x3FF, pal = entry >> 12;
    if (!color256) {
        const u8 b = *VramAt(TILE_BASE + tile * 32 + py * 4 + px / 2);
        const u32 idx = (px & 1) ? b >> 4 : b & 15;
        return {idx, h.engine.palette[pal * 16 + idx]};
    }
    const u32 idx = *VramAt(TILE_BASE + tile * 64 + py * 8 + px);
    u16 c;
    if (ext)
        std::memcpy(&c, h.extSlot.data() + (pal * 256 + idx) * 2, 2);
    else
        c = h.engine.palette[idx];
    return {idx, c};
}

// Random standard palette and extended-palette slot.
void FillRandomPalettes(BgHarness& h, std::mt19937& rng) {
    for (u16& c : h.engine.palette)
        c = static_cast<u16>(rng());
    for (u8& b : h.extSlot)
        b = static_cast<u8>(rng());
}

// A random text layer at MAP_BASE / TILE_BASE.
void FillRandomTextLayer(BgHarness& h, std::mt19937& rng) {
    h.layer.tileMapBase = MAP_BASE;
    h.layer.tileBase = TILE_BASE;
    for (u32 a = 0; a < 0x2000; a += 2)
        PokeVram16(MAP_BASE + a, static_cast<u16>(rng()));
    for (u32 a = 0; a < 0x10000; ++a)
        PokeVram8(TILE_BASE + a, static_cast<u8>(rng() % 5 == 0 ? 0 : rng())); // some transparent pixels
    FillRandomPalettes(h, rng);
}

// Screen size 0-3 (256x256, 512x256, 256x512, 512x512) and colour mode 0-2 (16 colours, 256 colours,
// 256 colours with extended palettes) of the text layer.
void SetTextLayout(BgHarness& h, u32 size, u32 mode) {
    const u16 sizes[4][2] = {{256, 256}, {512, 256}, {256, 512}, {512, 512}};
    h.layer.control = static_cast<u16>((size << 14) | (mode ? BGCNT_256_COLORS : 0));
    h.layer.width = sizes[size][0];
    h.layer.height = sizes[size][1];
    WriteLE32(h.engine.io, 0, mode == 2 ? DISPCNT_BG_EXT_PALETTES : 0);
}

TEST(TextBackground, ScrollSizesFlipsAndPalettesFollowTheMapLayout) {
    std::mt19937 rng(11);
    BgHarness h;
    FillRandomTextLayer(h, rng);
    h.layer.tileMapBase = MAP_BASE;
    h.layer.tileBase = TILE_BASE;
    for (u32 size = 0; size < 4; ++size)
        for (u32 mode = 0; mode < 3; ++mode) { // 16 colours, 256 colours, 256 colours + extended palettes
            SetTextLayout(h, size, mode);
            for (u16 scrollX : {u16{0}, u16{3}, u16{300}, u16{500}})
                for (u16 scrollY : {u16{0}, u16{7}, u16{300}, u16{500}}) {
                    const u32 lineNo = (scrollX * 7 + scrollY) % 192;
                    h.ClearLine();
                    h.st.nativeLine = lineNo;
                    const u16 bgY = static_cast<u16>(scrollY + lineNo);
                    DrawTextBgLine<EffectMode::Copy, false, false, false>(h.engine, h.st, scrollX, bgY);
                    DrawTextBgLine<EffectMode::Copy, false, true, false>(h.engine, h.st, scrollX, bgY);
                    for (u32 x = 0; x < 256; ++x) {
                        const TextTexel t = TextTexelAt(h, scrollX + x, bgY, mode != 0, mode == 2);
                        const u16 expect = t.index ? static_cast<u16>(t.color | 0x8000) : BACKDROP;
                        ASSERT_EQ(h.line[x], expect) << "size " << size << " mode " << mode << " scroll "
                                                     << scrollX << "," << scrollY << " x " << x;
                        ASSERT_EQ(h.ids[x], t.index ? LAYER : 5u);
                        // The scaled member keeps every pixel, transparent ones included, raw.
                        ASSERT_EQ(h.engine.bgOpacityLine[x], t.index);
                        ASSERT_EQ(h.engine.bgColorLine[x], t.color);
                    }
                }
        }
}

TEST(TextBackground, NativeMosaicRepeatsBlockSamplesAcrossLines) {
    std::mt19937 rng(12);
    BgHarness h;
    FillRandomTextLayer(h, rng);
    h.layer.tileMapBase = MAP_BASE;
    h.layer.tileBase = TILE_BASE;
    h.layer.control = 0;
    // Horizontal size 3 (blocks 0, 3, ..., 252, 255) and vertical size 2.
    h.mosaicW.Build(3);
    h.mosaicH.Build(2);
    for (u32 lineNo = 10; lineNo <= 13; ++lineNo) {
        h.ClearLine();
        h.st.nativeLine = lineNo;
        DrawTextBgLine<EffectMode::Copy, true, false, false>(h.engine, h.st, 5, static_cast<u16>(lineNo));
        const u32 sampleLine = lineNo - lineNo % 2;
        for (u32 x = 0; x < 256; ++x) {
            const TextTexel t = TextTexelAt(h, 5 + x - x % 3, sampleLine, false, false);
            ASSERT_EQ(h.line[x], t.index ? static_cast<u16>(t.color | 0x8000) : BACKDROP)
                << lineNo << " " << x;
        }
    }
}

// --- Rotated and bitmap backgrounds.

s32 IntCoord(s32 v) {
    s32 t = v & 0x0FFFFFFF; // 28 bits
    if (t & 0x08000000) t -= 0x10000000;
    return t >> 8; // floor of the 20.8 value
}

struct Texel {
    bool skip;
    u32 index;
    u16 color;
};
// The texel pixel i of an affine line samples, by the hardware rules.
Texel AffineTexelAt(const BgHarness& h, AffineFetch k, bool wrap, const FixtureAffine& p, u32 i,
                    const u16* pal) {
    const s32 w = h.layer.width, hgt = h.layer.height;
    s32 tx = IntCoord(p.X + static_cast<s32>(i) * p.PA), ty = IntCoord(p.Y + static_cast<s32>(i) * p.PC);
    if (wrap) {
        tx &= w - 1;
        ty &= hgt - 1;
    } else if (tx < 0 || ty < 0 || tx >= w || ty >= hgt) {
        return {true, 0, 0};
    }
    const u32 cells = static_cast<u32>(w) / 8;
    switch (k) {
    case AffineFetch::AffineTiled: {
        const u32 tile = *VramAt(MAP_BASE + (ty / 8) * cells + tx / 8);
        const u32 idx = *VramAt(TILE_BASE + tile * 64 + (ty % 8) * 8 + tx % 8);
        return {false, idx, pal[idx]};
    }
    case AffineFetch::ExtTiled:
    case AffineFetch::ExtTiledExtPal: {
        u16 e;
        std::memcpy(&e, VramAt(MAP_BASE + 2 * ((ty / 8) * cells + tx / 8)), 2);
        const u32 px = (e & 0x400) ? 7 - tx % 8 : tx % 8, py = (e & 0x800) ? 7 - ty % 8 : ty % 8;
        const u32 idx = *VramAt(TILE_BASE + (e & 0x3FF) * 64 + py * 8 + px);
        return {false, idx, k == AffineFetch::ExtTiled ? pal[idx] : pal[(e >> 12) * 256 + idx]};
    }
    case AffineFetch::Bitmap256: {
        const u32 idx = *VramAt(MAP_BASE + static_cast<u32>(ty * w + tx));
        return {false, idx, pal[idx]};
    }
    case AffineFetch::BitmapDirect: {
        u16 c;
        std::memcpy(&c, VramAt(MAP_BASE + 2u * static_cast<u32>(ty * w + tx)), 2);
        return {false, static_cast<u32>(c >> 15), c};
    }
    }
    return {true, 0, 0};
}

template <AffineFetch K, bool Wrap>
void CheckAffineLine(BgHarness& h, const FixtureAffine& p, const char* what) {
    const u16* pal =
        K == AffineFetch::ExtTiledExtPal ? reinterpret_cast<const u16*>(h.extSlot.data()) : h.engine.palette;
    h.ClearLine();
    std::fill(std::begin(h.engine.bgOpacityLine), std::end(h.engine.bgOpacityLine), u8{0});
    RenderAffineBgPixels<K, Wrap, EffectMode::Copy, false, false, false>(h.engine, h.st, p, MAP_BASE,
                                                                         TILE_BASE, pal);
    RenderAffineBgPixels<K, Wrap, EffectMode::Copy, false, true, false>(h.engine, h.st, p, MAP_BASE,
                                                                        TILE_BASE, pal);
    for (u32 i = 0; i < 256; ++i) {
        const Texel t = AffineTexelAt(h, K, Wrap, p, i, pal);
        const bool drawn = !t.skip && t.index != 0;
        ASSERT_EQ(h.line[i], drawn ? static_cast<u16>(t.color | 0x8000) : BACKDROP)
            << what << " kind " << int(K) << " wrap " << Wrap << " pixel " << i << " PA " << p.PA << " PC "
            << p.PC << " X " << p.X << " Y " << p.Y;
        ASSERT_EQ(h.engine.bgOpacityLine[i], t.skip ? 0u : t.index) << what << " pixel " << i;
        if (!t.skip) {
            ASSERT_EQ(h.engine.bgColorLine[i], t.color) << what << " pixel " << i;
        }
    }
}

template <AffineFetch K> void CheckAffineKind(BgHarness& h, const FixtureAffine& p, const char* what) {
    CheckAffineLine<K, true>(h, p, what);
    CheckAffineLine<K, false>(h, p, what);
}

void FillRandomAffineLayer(BgHarness& h, std::mt19937& rng) {
    for (u32 a = 0; a < 0x80000 - 0x10000; ++a) // maps and bitmaps below the tiles, tiles above
        PokeVram8(MAP_BASE + a, static_cast<u8>(rng() % 6 == 0 ? 0 : rng()));
    for (u32 a = 0; a < 0x10000; ++a)
        PokeVram8(TILE_BASE + a, static_cast<u8>(rng() % 6 == 0 ? 0 : rng()));
    FillRandomPalettes(h, rng);
}

TEST(AffineBackground, FastAndGeneralPathsFollowTheReferenceWalk) {
    std::mt19937 rng(21);
    BgHarness h;
    FillRandomAffineLayer(h, rng);
    const u16 sizes[] = {128, 256, 512};
    for (int iter = 0; iter < 60; ++iter) {
        h.layer.width = h.layer.height = sizes[iter % 3];
        FixtureAffine p;
        const bool fast = iter % 2 == 0;
        p.PA = fast ? 0x100 : static_cast<s16>(rng() % 1024 - 512);
        p.PC = fast ? 0 : static_cast<s16>(rng() % 1024 - 512);
        p.X = static_cast<s32>(rng() % (1200 << 8)) - (300 << 8);
        p.Y = static_cast<s32>(rng() % (1200 << 8)) - (300 << 8);
        if (iter % 5 == 0) p.X |= 0x30000000; // bits 28-31 never count
        CheckAffineKind<AffineFetch::AffineTiled>(h, p, "random");
        CheckAffineKind<AffineFetch::ExtTiled>(h, p, "random");
        CheckAffineKind<AffineFetch::ExtTiledExtPal>(h, p, "random");
        CheckAffineKind<AffineFetch::Bitmap256>(h, p, "random");
        CheckAffineKind<AffineFetch::BitmapDirect>(h, p, "random");
    }
}

TEST(AffineBackground, ClipAndWrapEdges) {
    std::mt19937 rng(22);
    BgHarness h;
    FillRandomAffineLayer(h, rng);
    h.layer.width = 512;
    h.layer.height = 256;
    struct Case {
        s16 pa, pc;
        s32 x, y;
        const char* what;
    } cases[] = {
        {0x100, 0, 256 << 8, 10 << 8, "fast path at the right edge"},
        {0x100, 0, 257 << 8, 10 << 8, "one past: general path, last pixel clipped"},
        {0x100, 0, -256, 10 << 8, "X = -1.0"},
        {0x100, 1, 0, (10 << 8) + 128, "Y grows by 1/256 per pixel"},
        {-0x100, 0, 255 << 8, 3 << 8, "mirrored"},
        {0, 0, 40 << 8, 3 << 8, "one column"},
        {0x100, 0, 0x08000000, 0, "only bit 27: -524288"},
        {0x100, 0, 0, 255 << 8, "last row"},
        {0x100, 0, 0, 256 << 8, "row past the bottom"},
    };
    for (const Case& c : cases) {
        FixtureAffine p;
        p.PA = c.pa;
        p.PC = c.pc;
        p.X = c.x;
        p.Y = c.y;
        CheckAffineKind<AffineFetch::Bitmap256>(h, p, c.what);
        CheckAffineKind<AffineFetch::BitmapDirect>(h, p, c.what);
        CheckAffineKind<AffineFetch::AffineTiled>(h, p, c.what);
    }
}

// Clipped lines entering and leaving the layer at every slope, sign and fraction, and lines whose
// 28-bit reference value wraps within the line.
TEST(AffineBackground, ClippedLinesEnterAndLeaveAtTheEdges) {
    std::mt19937 rng(25);
    BgHarness h;
    FillRandomAffineLayer(h, rng);
    const s16 steps[] = {0, 1, -1, 0x100, -0x100, 0x7FFF, -0x8000, 37, -211, 0x180, -0x97};
    const u16 sizes[][2] = {{128, 128}, {256, 512}, {512, 256}, {1024, 512}};
    for (int iter = 0; iter < 400; ++iter) {
        const auto& size = sizes[iter % 4];
        h.layer.width = size[0];
        h.layer.height = size[1];
        FixtureAffine p;
        p.PA = iter % 3 ? steps[rng() % std::size(steps)] : static_cast<s16>(rng());
        p.PC = iter % 5 ? steps[rng() % std::size(steps)] : static_cast<s16>(rng());
        const s32 span = 3 * std::max(size[0], size[1]);
        p.X = static_cast<s32>((rng() % (2 * span)) << 8) - (span << 8) + static_cast<s32>(rng() % 256);
        p.Y = static_cast<s32>((rng() % (2 * span)) << 8) - (span << 8) + static_cast<s32>(rng() % 256);
        if (iter % 7 == 0) p.X = (iter % 2 ? 0x07FFFFFF : 0x08000000) - static_cast<s32>(rng() % 0x20000);
        if (iter % 11 == 0) p.Y = (iter % 2 ? -0x10 : 0x08000000) + static_cast<s32>(rng() % 0x800);
        CheckAffineLine<AffineFetch::Bitmap256, false>(h, p, "edges");
        CheckAffineLine<AffineFetch::AffineTiled, false>(h, p, "edges");
    }
}

TEST(AffineBackground, LargeBitmapWithUndefinedSizeIsZeroByZero) {
    std::mt19937 rng(23);
    BgHarness h;
    FillRandomAffineLayer(h, rng);
    h.layer.width = h.layer.height = 0;
    FixtureAffine p;
    p.X = 5 << 8;
    p.Y = 9 << 8;
    // Clip skips every pixel.
    h.ClearLine();
    RenderAffineBgPixels<AffineFetch::Bitmap256, false, EffectMode::Copy, false, false, false>(
        h.engine, h.st, p, MAP_BASE, 0, h.engine.palette);
    for (u16 c : h.line)
        ASSERT_EQ(c, BACKDROP);
    // Wrap leaves the coordinates unmasked and the row stride 0: the first row at tx.
    h.ClearLine();
    RenderAffineBgPixels<AffineFetch::Bitmap256, true, EffectMode::Copy, false, false, false>(
        h.engine, h.st, p, MAP_BASE, 0, h.engine.palette);
    for (u32 i = 0; i < 256; ++i) {
        const u32 idx = *VramAt(MAP_BASE + 5 + i);
        ASSERT_EQ(h.line[i], idx ? static_cast<u16>(h.engine.palette[idx] | 0x8000) : BACKDROP) << i;
    }
}

// Engine A's background pages mapped to banks A-D out of order (page i to bank page (i * m + a) & 31).
void ScrambleEngineABackgroundPages(u32 m, u32 a) {
    for (u32 i = 0; i < 128; ++i)
        mmu.vramPageMap[i] = static_cast<u8>((i * m + a) & 31);
}

// An untransformed row running over a VRAM page boundary reads each page through the page map
// (banks out of order here). Width 0 with wrap leaves the column unmasked, so the row runs on.
TEST(AffineBackground, UntransformedRowsFollowThePageMapAcrossPages) {
    std::mt19937 rng(24);
    BgHarness h;
    ScrambleEngineABackgroundPages(7, 3);
    FillRandomAffineLayer(h, rng);
    h.layer.width = h.layer.height = 0;
    for (const s32 column : {0x4000 - 100, 0x4000 - 255, 0x8000 - 1, 0x3C000 + 17, -3}) {
        FixtureAffine p;
        p.X = column << 8;
        p.Y = 7 << 8;
        CheckAffineLine<AffineFetch::Bitmap256, true>(h, p, "page split");
        CheckAffineLine<AffineFetch::BitmapDirect, true>(h, p, "page split");
    }
    MapEngineABackgroundToBanksAtoD();
}

// Draws a line of random colours and layer ids over by `reference`, then the same line by `tested`,
// and expects the same colours and ids.
template <class R, class T>
void ExpectSameLine(BgHarness& h, std::mt19937& rng, R reference, T tested, const std::string& what) {
    u16 before[256], expected[256];
    u8 beforeIds[256], expectedIds[256];
    for (u32 x = 0; x < 256; ++x) {
        before[x] = static_cast<u16>(rng());
        beforeIds[x] = static_cast<u8>(rng() % 6);
    }
    std::copy(std::begin(before), std::end(before), h.line);
    std::copy(std::begin(beforeIds), std::end(beforeIds), h.ids);
    reference();
    std::copy(std::begin(h.line), std::end(h.line), expected);
    std::copy(std::begin(h.ids), std::end(h.ids), expectedIds);
    std::copy(std::begin(before), std::end(before), h.line);
    std::copy(std::begin(beforeIds), std::end(beforeIds), h.ids);
    tested();
    for (u32 x = 0; x < 256; ++x) {
        ASSERT_EQ(h.line[x], expected[x]) << what << " x " << x;
        ASSERT_EQ(h.ids[x], expectedIds[x]) << what << " x " << x;
    }
}

// The 16-pixel composite of the work lines draws what the per-pixel step draws over a line of mixed
// colours and layer ids, for each effect and with and without windows.
template <EffectMode Mode, bool Win>
void CheckNativeComposite(BgHarness& h, std::mt19937& rng, const char* what) {
    for (u32 lineNo = 0; lineNo < 4; ++lineNo) {
        for (u32 x = 0; x < 256; ++x) {
            h.engine.windowLayerMask[LAYER][x] = rng() % 3 != 0;
            h.engine.windowEffectMask[LAYER][x] = rng() % 2 != 0;
        }
        const u16 bx = static_cast<u16>(rng()), by = static_cast<u16>(rng());
        ExpectSameLine(
            h, rng, [&] { DrawTextBgLine<Mode, false, false, Win>(h.engine, h.st, bx, by); },
            [&] {
                DrawTextBgLine<EffectMode::Copy, false, true, false>(h.engine, h.st, bx, by);
                CompositeBgNativeLine<Mode, Win>(h.engine, h.st);
            },
            std::string(what) + (Win ? " with windows" : ""));
    }
}

TEST(BackgroundNativeComposite, EqualsThePerPixelStep) {
    std::mt19937 rng(32);
    BgHarness h;
    FillRandomTextLayer(h, rng);
    h.layer.width = h.layer.height = 512;
    h.st.firstTarget[LAYER] = 1;
    h.st.secondTarget[0] = h.st.secondTarget[2] = h.st.secondTarget[5] = 1;
    h.st.blendEva = 7;
    h.st.blendEvb = 9;
    h.st.brightnessEvy = 9;
    h.st.Latch();
    CheckNativeComposite<EffectMode::Copy, false>(h, rng, "copy");
    CheckNativeComposite<EffectMode::Copy, true>(h, rng, "copy");
    h.st.colorEffect = 2;
    CheckNativeComposite<EffectMode::BrightUp, false>(h, rng, "brighter");
    h.st.colorEffect = 3;
    CheckNativeComposite<EffectMode::BrightDown, true>(h, rng, "darker");
    h.st.colorEffect = 1;
    CheckNativeComposite<EffectMode::UnknownEffect, false>(h, rng, "blend");
    CheckNativeComposite<EffectMode::UnknownEffect, true>(h, rng, "blend");
}

// An untransformed direct-colour row copied straight into the native line draws what the work lines
// and the native copy draw, wrapping and clipped, over a line of mixed colours and layer ids.
template <bool Wrap> void CheckDirectRowToNative(BgHarness& h, const FixtureAffine& p, std::mt19937& rng) {
    ExpectSameLine(
        h, rng,
        [&] {
            RenderAffineBgPixels<AffineFetch::BitmapDirect, Wrap, EffectMode::Copy, false, true, false>(
                h.engine, h.st, p, MAP_BASE, 0, nullptr);
            CompositeBgNativeLine<EffectMode::Copy, false>(h.engine, h.st);
        },
        [&] { CopyDirectBitmapRowToNative<Wrap>(h.st, p, MAP_BASE); },
        "wrap " + std::to_string(Wrap) + " X " + std::to_string(p.X) + " Y " + std::to_string(p.Y));
    // Over a backdrop not yet in the line: as if the line had been filled with it first.
    ExpectSameLine(
        h, rng,
        [&] {
            h.ClearLine();
            RenderAffineBgPixels<AffineFetch::BitmapDirect, Wrap, EffectMode::Copy, false, true, false>(
                h.engine, h.st, p, MAP_BASE, 0, nullptr);
            CompositeBgNativeLine<EffectMode::Copy, false>(h.engine, h.st);
        },
        [&] {
            h.st.backdropPending = 1;
            CopyDirectBitmapRowToNative<Wrap>(h.st, p, MAP_BASE);
        },
        "over the backdrop, wrap " + std::to_string(Wrap) + " X " + std::to_string(p.X) + " Y " +
            std::to_string(p.Y));
    EXPECT_EQ(h.st.backdropPending, 0);
}

TEST(BackgroundNativeComposite, DirectRowsStraightToTheLineEqualTheTwoSteps) {
    std::mt19937 rng(33);
    BgHarness h;
    h.st.backdropColor16 = BACKDROP;
    ScrambleEngineABackgroundPages(5, 1);
    FillRandomAffineLayer(h, rng);
    // Spans of drawn, transparent and mixed colours, so that whole steps of 16 and 32 of each occur.
    for (u32 a = 0, kind = 0, left = 0; a < 0x70000; a += 2, --left) {
        if (left == 0) {
            kind = rng() % 3;
            left = 8 + rng() % 64;
        }
        const u16 c = static_cast<u16>(rng());
        PokeVram16(MAP_BASE + a, kind == 0 ? c | 0x8000 : kind == 1 ? c & 0x7FFF : c);
    }
    const u16 sizes[][2] = {{128, 128}, {256, 256}, {512, 256}, {0, 0}};
    for (int iter = 0; iter < 80; ++iter) {
        h.layer.width = sizes[iter % 4][0];
        h.layer.height = sizes[iter % 4][1];
        FixtureAffine p;
        p.X = static_cast<s32>(rng() % (1400 << 8)) - (400 << 8);
        p.Y = static_cast<s32>(rng() % (700 << 8)) - (200 << 8);
        CheckDirectRowToNative<true>(h, p, rng);
        CheckDirectRowToNative<false>(h, p, rng);
    }
    MapEngineABackgroundToBanksAtoD();
}

// The byte shuffle widths the host has, NONE (the colour pairs) first.
std::vector<ByteShuffle> ShufflesUpToTheHosts() {
    std::vector<ByteShuffle> widths{ByteShuffle::NONE};
    for (const ByteShuffle w : {ByteShuffle::BY_16, ByteShuffle::BY_32})
        if (HostByteShuffle() >= w) widths.push_back(w);
    return widths;
}

// Map kinds of the text tests: random entries; each map row of one palette (its own) and no flip,
// as a screen of text is; or such rows with one entry in each that flips or names another palette,
// anywhere in the row's two halves.
enum MapKind { MAP_RANDOM, MAP_PLAIN_ROWS, MAP_PLAIN_ROWS_BUT_ONE };
void FillTextMap(std::mt19937& rng, MapKind kind) {
    for (u32 e = 0; e < 0x1000; ++e) {
        u16 v = static_cast<u16>(rng());
        if (kind != MAP_RANDOM) {
            const u32 block = e >> 10, row = (e >> 5) & 31, column = e & 31;
            v = static_cast<u16>((v & 0x3FF) | (((row * 3 + block) % 16) << 12));
            if (kind == MAP_PLAIN_ROWS_BUT_ONE && column == (row * 7) % 32 && block % 2 == row % 2)
                v ^= row % 3 == 0 ? 0x0400 : row % 3 == 1 ? 0x0800 : 0x5000;
        }
        PokeVram16(MAP_BASE + 2 * e, v);
    }
}

// A text line copied straight into the native line draws what the per-pixel step draws, over a line
// of mixed colours and layer ids and over a backdrop not yet filled: every sub-tile scroll, the wraps
// at 256 and 512 in both directions, flips, 16 and 256 colours with and without extended palettes,
// tile rows wholly transparent, map rows of one palette without flips (by the colour pairs and by
// byte shuffles) and the character pages in order in the store or scattered.
TEST(BackgroundNativeComposite, TextLinesStraightToTheLineEqualThePerPixelStep) {
    std::mt19937 rng(34);
    BgHarness h;
    FillRandomTextLayer(h, rng);
    for (u32 tile = 0; tile < 1024; ++tile) // whole clear rows among drawn ones, at both depths
        for (u32 row = tile % 2; row < 8; row += 2) {
            if (tile % 3 == 0)
                for (u32 b = 0; b < 8; ++b)
                    PokeVram8(TILE_BASE + tile * 64 + row * 8 + b, 0);
            if (tile % 3 == 1)
                for (u32 b = 0; b < 4; ++b)
                    PokeVram8(TILE_BASE + tile * 32 + row * 4 + b, 0);
        }
    std::vector<u16> scrolls;
    for (u16 x = 0; x < 9; ++x)
        scrolls.insert(scrolls.end(), {x, static_cast<u16>(250 + x), static_cast<u16>(503 + x)});
    for (const MapKind kind : {MAP_RANDOM, MAP_PLAIN_ROWS, MAP_PLAIN_ROWS_BUT_ONE})
        for (const bool inOrder : {true, false}) { // the character pages in a row in the store, or not
            if (!inOrder)
                ScrambleEngineABackgroundPages(7, 3);
            else
                MapEngineABackgroundToBanksAtoD();
            FillTextMap(rng, kind);
            ASSERT_EQ(TextBgCharPages(TILE_BASE, 0x10000).flat != nullptr, inOrder);
            for (u32 size = 0; size < 4; ++size)
                for (u32 mode = 0; mode < 3;
                     ++mode) { // 16 colours, 256 colours, 256 colours + extended palettes
                    SetTextLayout(h, size, mode);
                    for (u16 bx : scrolls)
                        for (u16 by : {u16{0}, u16{5}, u16{255}, u16{263}, u16{511}, u16{600}}) {
                            const std::string what = "map " + std::to_string(kind) +
                                                     (inOrder ? " " : " scattered ") + "size " +
                                                     std::to_string(size) + " mode " + std::to_string(mode) +
                                                     " at " + std::to_string(bx) + "," + std::to_string(by);
                            auto perPixel = [&] {
                                DrawTextBgLine<EffectMode::Copy, false, false, false>(h.engine, h.st, bx, by);
                            };
                            for (const ByteShuffle width : ShufflesUpToTheHosts()) {
                                h.engine.textColorPairs.shuffle = width;
                                const std::string how = what + " shuffle " + std::to_string(int(width));
                                ExpectSameLine(
                                    h, rng, perPixel, [&] { CopyTextBgLineToNative(h.engine, h.st, bx, by); },
                                    how);
                                // Over a backdrop not yet in the line: as if the line had been filled
                                // with it first (opaque or not).
                                h.st.backdropColor16 = static_cast<u16>(rng() & 0x7FFF);
                                h.st.backdropOpaqueBit = rng() % 2 ? 0x8000 : 0;
                                const u16 backdrop = h.st.backdropColor16 | h.st.backdropOpaqueBit;
                                ExpectSameLine(
                                    h, rng,
                                    [&] {
                                        std::fill(std::begin(h.line), std::end(h.line), backdrop);
                                        std::fill(std::begin(h.ids), std::end(h.ids), LAYER_ID_BACKDROP);
                                        perPixel();
                                    },
                                    [&] {
                                        h.st.backdropPending = 1;
                                        CopyTextBgLineToNative(h.engine, h.st, bx, by);
                                    },
                                    how + " over the backdrop");
                                ASSERT_EQ(h.st.backdropPending, 0) << how;
                            }
                            ExpectSameLine(
                                h, rng, perPixel,
                                [&] {
                                    DrawTextBgLine<EffectMode::Copy, false, true, false>(h.engine, h.st, bx,
                                                                                         by);
                                    CompositeBgNativeLine<EffectMode::Copy, false>(h.engine, h.st);
                                },
                                what + " through the work lines");
                            for (u32 x = 0; x < 256;
                                 ++x) { // the work lines keep transparent texels' colours too
                                const TextTexel t = TextTexelAt(h, bx + x, by, mode != 0, mode == 2);
                                ASSERT_EQ(h.engine.bgOpacityLine[x], t.index) << what << " x " << x;
                                ASSERT_EQ(h.engine.bgColorLine[x], t.color) << what << " x " << x;
                            }
                        }
                }
        }
    MapEngineABackgroundToBanksAtoD();
    // A palette entry written between lines shows on the next: map rows of one palette or not, by
    // the colour pairs and by byte shuffles.
    h.layer.control = 0;
    h.layer.width = h.layer.height = 256;
    WriteLE32(h.engine.io, 0, 0);
    for (u16 n = 0; n < 80; ++n) {
        if (n % 20 == 0) FillTextMap(rng, n % 40 == 0 ? MAP_PLAIN_ROWS : MAP_PLAIN_ROWS_BUT_ONE);
        h.engine.textColorPairs.shuffle = ShufflesUpToTheHosts()[n % ShufflesUpToTheHosts().size()];
        h.engine.palette[rng() % 256] = static_cast<u16>(rng());
        ExpectSameLine(
            h, rng, [&] { DrawTextBgLine<EffectMode::Copy, false, false, false>(h.engine, h.st, n, n); },
            [&] { CopyTextBgLineToNative(h.engine, h.st, n, n); },
            "palette written, line " + std::to_string(n));
    }
}

// --- Scaled path against the native path.

TEST(BackgroundScaledPath, MosaicAndStretchGiveTheNativePicture) {
    std::mt19937 rng(31);
    BgHarness h;
    FillRandomTextLayer(h, rng);
    h.layer.tileMapBase = MAP_BASE;
    h.layer.tileBase = TILE_BASE;
    h.mosaicW.Build(4);
    h.mosaicH.Build(3);
    for (u64 width : {256u, 512u, 768u, 640u}) {
        RebuildScaledPixelTables(width);
        h.engine.scaledBgColorLine.assign(width, 0);
        h.engine.scaledBgOpacityLine.assign(width, 0);
        h.st.scaledWidth = width;
        h.st.scaledLineCount = 2;
        std::vector<u16> scaled(width * 2);
        std::vector<u8> scaledIds(width * 2);
        for (u32 lineNo = 0; lineNo < 7; ++lineNo) {
            h.st.nativeLine = lineNo;
            // Native picture.
            h.ClearLine();
            DrawTextBgLine<EffectMode::Copy, true, false, false>(h.engine, h.st, 9, static_cast<u16>(lineNo));
            // Scaled picture from the same layer.
            std::fill(scaled.begin(), scaled.end(), BACKDROP);
            std::fill(scaledIds.begin(), scaledIds.end(), u8{5});
            h.st.targetColorLine = scaled.data();
            h.st.targetLayerIdLine = scaledIds.data();
            std::fill(std::begin(h.engine.bgOpacityLine), std::end(h.engine.bgOpacityLine), u8{0});
            DrawTextBgLine<EffectMode::Copy, true, true, false>(h.engine, h.st, 9, static_cast<u16>(lineNo));
            ApplyBgMosaicAndStretch(h.engine, h.st);
            CompositeBgScaledLine<EffectMode::Copy, false, PIXEL_FORMAT_RGBA5551>(
                h.engine, h.st, h.engine.scaledBgColorLine.data(), h.engine.scaledBgOpacityLine.data());
            for (u32 r = 0; r < 2; ++r)
                for (u32 x = 0; x < 256; ++x)
                    for (u32 k = 0; k < ScaledPixelCountTable[x]; ++k) {
                        const u64 p = r * width + ScaledPixelIndexTable[x] + k;
                        ASSERT_EQ(scaled[p], h.line[x])
                            << "width " << width << " line " << lineNo << " x " << x;
                        ASSERT_EQ(scaledIds[p], h.ids[x]);
                    }
        }
    }
    RebuildScaledPixelTables(256);
}

} // namespace
