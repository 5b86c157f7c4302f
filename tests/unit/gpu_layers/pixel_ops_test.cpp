// Pixel rules of the compositor: the colour-effect tables, the per-pixel decision, the 16-pixel SIMD
// bodies against their one-pixel rule, master brightness and the capture blend kernels.
#include "gpu/capture_blend.h"
#include "gpu/master_brightness.h"
#include "gpu/pixel_ops_ref.h"
#include "gpu/pixel_ops_simd.h"
#include "line_state_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// GoogleTest runs SetUp of a global environment once, before the first test of the program, so the
// lookup tables are filled before any test here reads them or latches a row.
struct TablesOnce : ::testing::Environment {
    void SetUp() override { BuildColorEffectTables(); }
};
// Registration has to happen before RUN_ALL_TESTS, which the initializer of this namespace-scope
// constant achieves. GoogleTest takes ownership of the object, so it must not be deleted here.
const auto* const tablesEnv = ::testing::AddGlobalTestEnvironment(new TablesOnce);

// Packs 5-bit channels with red lowest and leaves bit 15 clear. Arguments must stay within 0 to
// 31, since nothing is masked and a red of 32 would land in green.
constexpr u16 Rgb5(u32 r, u32 g, u32 b) {
    return static_cast<u16>(r | (g << 5) | (b << 10));
}

TEST(ColorEffectTables, WorkedBrightnessAndBlendValues) {
    // Red 10, green 0, blue 31 under BLDY 0, 8 and 16.
    const u16 c = Rgb5(10, 0, 31);
    // At EVY 8, brightening adds ((31 - c) * 8) >> 4: red 10 + 10 = 20, green 0 + 15 = 15, blue 31
    // + 0 = 31. Darkening subtracts (c * 8) >> 4: 10 - 5 = 5, 0, and 31 - 15 = 16. EVY 0 is the
    // identity, and 16 reaches full white or black.
    struct Case {
        u32 evy;
        u16 up, down;
    } cases[] = {{0, c, c}, {8, Rgb5(20, 15, 31), Rgb5(5, 0, 16)}, {16, 0x7FFF, 0x0000}};
    for (const Case& k : cases) {
        EXPECT_EQ(brightUpTables16[k.evy][c], k.up) << k.evy;
        EXPECT_EQ(brightDownTables16[k.evy][c], k.down) << k.evy;
    }
    // The 32-bit rows widen the 5-bit result: 20 -> 2*20+1 = 41 and (20<<3)|(20>>2) = 165.
    EXPECT_EQ(brightUpTables6665[8][c], 41u | (31u << 8) | (63u << 16));
    // The top byte of these brightness rows is zero, so code that uses them has to supply alpha
    // itself.
    EXPECT_EQ(brightUpTables8888[8][c], 165u | (123u << 8) | (255u << 16));
    // Blend of two whites with EVA = EVB = 16 saturates at 31; EVA = EVB = 0 gives black.
    EXPECT_EQ(BlendTableBlock(16, 16)[31 * 32 + 31], 31);
    EXPECT_EQ(BlendTableBlock(0, 0)[31 * 32 + 31], 0);
    // Unequal factors and colours pin the index order: the first factor goes with the colour in
    // the high part of the index. This entry is (160 + 48) >> 4 = 13, while swapped colours would
    // give (96 + 80) >> 4 = 11.
    EXPECT_EQ(BlendTableBlock(8, 4)[20 * 32 + 12], (20 * 8 + 12 * 4) >> 4);
    // The conversion tables, unlike the brightness rows, do carry alpha, and it is opaque even
    // though bit 15 of the index is clear.
    EXPECT_EQ(ColorTable5551To6665[0x7FFF], 0x1F3F3F3Fu);
    // The 6-bit widening is 2c + 1 for a nonzero channel but keeps 0 at 0, so red 1 becomes 3
    // while green and blue stay black.
    EXPECT_EQ(ColorTable5551To6665[Rgb5(1, 0, 0)], 0x1F000003u);
    EXPECT_EQ(ColorTable5551To8888[Rgb5(1, 0, 31)], 0xFFFF0008u);
}

// One pixel composited at the cursors; returns the colour and id written.
template <OutputPixelFormat F, EffectMode Mode, CompositorLayerType K, bool Src32>
std::pair<u32, u8> OnePixel(TestLineState st, u32 dst, u8 dstId, u32 src, bool win = true, u8 alpha = 0xFF,
                            u8 mode = 0) {
    // The destination is held in both widths because the format decides which cursor is written.
    // The return statement reads back the matching one.
    u16 d16 = static_cast<u16>(dst);
    u32 d32 = dst;
    u8 id = dstId;
    // The state is passed by value, so pointing its cursors at locals leaves the caller's copy
    // without dangling pointers.
    st.colorCursor16 = &d16;
    st.colorCursor32 = &d32;
    st.layerIdCursor = &id;
    // Latching on each call lets a test change EVA, EVB or EVY between calls without latching
    // itself.
    st.Latch();
    CompositePixel<F, Mode, K, Src32>(st, src, win, alpha, mode);
    return {F == PIXEL_FORMAT_RGBA5551 ? d16 : d32, id};
}

TEST(PixelRules, PerPixelDecisionCases) {
    // One state is carried through the whole test and altered step by step, so the cases depend on
    // their order: a flag set for an early case is still set for later ones unless it is
    // overwritten.
    TestLineState st;
    st.blendEva = 4;
    st.blendEvb = 12;
    // With EVY 16 the brightness effects give plain white or black, so a pixel that takes the
    // wrong branch cannot be mistaken for the blended 13.
    st.brightnessEvy = 16;
    st.secondTarget[0] = 0xFF; // BG0 is a second target
    st.secondTarget[4] = 0xFF; // so are sprites
    const u16 white = 0x7FFF, grey = Rgb5(8, 8, 8);
    // (white*4 + 8*12) >> 4 = (124 + 96) >> 4 = 13 per channel.
    const u16 blended = Rgb5(13, 13, 13) | 0x8000;

    // Background BG1 over BG0, alpha blend, first target.
    st.currentLayerId = 1;
    // Effect 1 selects alpha blending, 2 brightening and 3 darkening in the cases of this test.
    st.colorEffect = 1;
    st.firstTarget[1] = 0xFF;
    // The id is checked along with the colour: a written pixel must take the id of its layer,
    // because the next layer's decision depends on it.
    EXPECT_EQ((OnePixel<PIXEL_FORMAT_RGBA5551, EffectMode::UnknownEffect, COMPOSITOR_LAYER_BG, false>(
                  st, grey, 0, white)),
              std::make_pair(u32{blended}, u8{1}));
    // The window forbids effects: plain copy.
    EXPECT_EQ((OnePixel<PIXEL_FORMAT_RGBA5551, EffectMode::UnknownEffect, COMPOSITOR_LAYER_BG, false>(
                   st, grey, 0, white, false))
                  .first,
              0xFFFFu);
    // Over a pixel of its own layer: never blended.
    EXPECT_EQ((OnePixel<PIXEL_FORMAT_RGBA5551, EffectMode::UnknownEffect, COMPOSITOR_LAYER_BG, false>(
                   st, grey, 1, white))
                  .first,
              0xFFFFu);
    // Over the backdrop, which is no second target: copied.
    EXPECT_EQ((OnePixel<PIXEL_FORMAT_RGBA5551, EffectMode::UnknownEffect, COMPOSITOR_LAYER_BG, false>(
                   st, grey, 5, white))
                  .first,
              0xFFFFu);

    // A semi-transparent sprite blends over a second target whatever the effect and first targets say.
    st.currentLayerId = 4;
    // Brightening is selected, the sprite is no first target and the window argument is false, yet
    // sprite mode 1 must still blend. Alpha 0xFF means the sprite has no alpha of its own, so EVA
    // 4 and EVB 12 apply.
    st.colorEffect = 2;
    st.firstTarget[4] = 0;
    EXPECT_EQ((OnePixel<PIXEL_FORMAT_RGBA5551, EffectMode::UnknownEffect, COMPOSITOR_LAYER_OBJ, false>(
                   st, grey, 0, white, false, 0xFF, 1))
                  .first,
              blended);
    // A bitmap sprite with alpha 12 uses 12 and 4: (31*12 + 8*4) >> 4 = 25.
    EXPECT_EQ((OnePixel<PIXEL_FORMAT_RGBA5551, EffectMode::UnknownEffect, COMPOSITOR_LAYER_OBJ, false>(
                   st, grey, 0, white, true, 12, 3))
                  .first,
              Rgb5(25, 25, 25) | 0x8000u);
    // ... but not over another sprite pixel.
    EXPECT_EQ((OnePixel<PIXEL_FORMAT_RGBA5551, EffectMode::UnknownEffect, COMPOSITOR_LAYER_OBJ, false>(
                   st, grey, 4, white, true, 12, 3))
                  .first,
              0xFFFFu);
    // A forced-blend sprite that is also a first target under brightness is blended, not brightened.
    st.firstTarget[4] = 0xFF;
    // Both rules now claim the sprite: darkening would give black and the forced blend gives 13
    // per channel. The call after this one changes just the mode to 0 and gets the black.
    st.colorEffect = 3;
    EXPECT_EQ((OnePixel<PIXEL_FORMAT_RGBA5551, EffectMode::UnknownEffect, COMPOSITOR_LAYER_OBJ, false>(
                   st, grey, 0, white, true, 0xFF, 1))
                  .first,
              blended);
    // A normal sprite over the same pixel is darkened to black (EVY 16).
    EXPECT_EQ((OnePixel<PIXEL_FORMAT_RGBA5551, EffectMode::UnknownEffect, COMPOSITOR_LAYER_OBJ, false>(
                   st, grey, 0, white, true, 0xFF, 0))
                  .first,
              0x8000u);

    // The 3D layer (id 0) over BG1 as second target, brightness selected: 3D blend by its alpha.
    st.currentLayerId = 0;
    // Ids 0, 1 and 4 are now second targets and 5 is not, which is what separates the 3D cases
    // below.
    st.secondTarget[1] = 0xFF;
    st.firstTarget[0] = 0xFF;
    // Brightening at EVY 16 would turn the pixel white, so the expected mix shows that the 3D
    // blend is chosen before the selected effect.
    st.colorEffect = 2;
    // Alpha 15 gives the 3D colour a weight of 16 out of 32. In RGBA6665, red is (1008 + 160) >> 5
    // = 36, green (320 + 160) >> 5 = 15 and blue (640 + 160) >> 5 = 25. The 16-bit output shifts
    // by one more bit and gets 18, 7 and 12.
    const u32 s3d = (15u << 24) | (40u << 16) | (20u << 8) | 63u; // RGBA6665, alpha 15
    const u32 t6665 = 0x1F0A0A0Au;
    // (s * 16 + t * 16) >> 5 per channel.
    const u32 expect6665 = 0x1F000000u | (((40 * 16 + 10 * 16) >> 5) << 16) |
                           (((20 * 16 + 10 * 16) >> 5) << 8) | ((63 * 16 + 10 * 16) >> 5);
    EXPECT_EQ((OnePixel<PIXEL_FORMAT_RGBA6665, EffectMode::UnknownEffect, COMPOSITOR_LAYER_3D, true>(
                   st, t6665, 1, s3d))
                  .first,
              expect6665);
    // RGBA5551 output: (s6 * 16 + 2 * t5 * 16) >> 6 with t5 = 5.
    EXPECT_EQ((OnePixel<PIXEL_FORMAT_RGBA5551, EffectMode::UnknownEffect, COMPOSITOR_LAYER_3D, true>(
                   st, Rgb5(5, 5, 5), 1, s3d))
                  .first,
              0x8000u | Rgb5((63 * 16 + 10 * 16) >> 6, (20 * 16 + 10 * 16) >> 6, (40 * 16 + 10 * 16) >> 6));
    // Alpha 31 over a second target: the 3D colour alone (halved in RGBA5551).
    EXPECT_EQ(
        (OnePixel<PIXEL_FORMAT_RGBA5551, EffectMode::Copy, COMPOSITOR_LAYER_3D, true>(st, 0, 1, 0x1F3F3F3Fu))
            .first,
        0xFFFFu);
    // Over a non-target with brightness up allowed: brightened to white.
    EXPECT_EQ((OnePixel<PIXEL_FORMAT_RGBA8888, EffectMode::UnknownEffect, COMPOSITOR_LAYER_3D, true>(
                   st, 0, 5, 0x80102030u))
                  .first,
              0xFFFFFFFFu);
}

// --- SIMD bodies against their rule, on random groups.

template <OutputPixelFormat F, EffectMode Mode, CompositorLayerType K, bool Win, bool Src32>
void CheckBodyAgainstRule(u32 seed) {
    using Pixel = typename PixelFormatTraits<F>::Pixel;
    // A fixed seed makes a failure come back with the same groups when the same build runs again.
    std::mt19937 rng(seed);
    // Yields 0 to n - 1, so n must not be zero, and a range that includes 16 has to ask for 17.
    auto rnd = [&](u32 n) { return static_cast<u32>(rng() % n); };
    // RGBA6665 channels are kept in range, with 6 bits per colour and 5 for alpha. RGBA8888 may
    // use all 32 bits.
    auto colour32 = [&]() {
        if (F == PIXEL_FORMAT_RGBA8888) return static_cast<u32>(rng());
        return rnd(64) | (rnd(64) << 8) | (rnd(64) << 16) | (rnd(32) << 24);
    };
    // Each pass draws one set of registers for the group and fresh data for its 16 pixels, so
    // neighbouring lanes often take different branches under the same registers.
    for (int iter = 0; iter < 300; ++iter) {
        TestLineState st;
        st.colorEffect = static_cast<int>(rnd(4));
        // 17 possible values cover 0 to 16 inclusive, both ends being the no-effect and
        // full-weight cases.
        st.blendEva = static_cast<u8>(rnd(17));
        st.blendEvb = static_cast<u8>(rnd(17));
        st.brightnessEvy = static_cast<u8>(rnd(17));
        for (int k = 0; k < 6; ++k) {
            // Target flags are whole-byte masks, 0xFF or 0, the same form the single-pixel cases
            // use.
            st.firstTarget[k] = rnd(2) ? 0xFF : 0;
            st.secondTarget[k] = rnd(2) ? 0xFF : 0;
        }
        // The id has to suit the layer kind: 4 for sprites, 0 for 3D and 0 to 3 for backgrounds.
        // Destination ids run from 0 to 5, so pixels over their own layer and over the backdrop
        // both turn up.
        st.currentLayerId = K == COMPOSITOR_LAYER_OBJ  ? 4
                            : K == COMPOSITOR_LAYER_3D ? 0
                                                       : static_cast<s32>(rnd(4));
        // This must follow the random factors, because the copies made below inherit the row
        // pointers and are not latched again.
        st.Latch();
        Pixel dst[16];
        u8 ids[16], pass[16], win[16], alpha[16], mode[16];
        u16 src16[16];
        u32 src32[16];
        for (int i = 0; i < 16; ++i) {
            dst[i] = F == PIXEL_FORMAT_RGBA5551 ? static_cast<Pixel>(rng()) : static_cast<Pixel>(colour32());
            ids[i] = static_cast<u8>(rnd(6));
            pass[i] = rnd(4) ? 0xFF : 0;
            win[i] = rnd(2) ? 0xFF : 0;
            // About two draws in three give an own alpha of 1 to 16, and the rest give 0xFF, the
            // value for a sprite without one.
            alpha[i] = rnd(3) ? static_cast<u8>(1 + rnd(16)) : 0xFF;
            mode[i] = static_cast<u8>(rnd(4));
            src16[i] = static_cast<u16>(rng());
            // Only RGBA8888 output takes an 8-bit source. For RGBA5551 output the 32-bit source is
            // still RGBA6665, as in the single-pixel 3D cases.
            src32[i] = (F == PIXEL_FORMAT_RGBA8888)
                           ? static_cast<u32>(rng())
                           : rnd(64) | (rnd(64) << 8) | (rnd(64) << 16) | (rnd(32) << 24);
        }
        // About one group in five passes a null mask, which stands for every pixel passing. Both
        // forms have to accept it.
        const bool allPass = rnd(5) == 0;
        // Both forms write in place, so each gets its own copy of the same colours and ids.
        Pixel refDst[16], simdDst[16];
        u8 refIds[16], simdIds[16];
        std::copy(dst, dst + 16, refDst);
        std::copy(dst, dst + 16, simdDst);
        std::copy(ids, ids + 16, refIds);
        std::copy(ids, ids + 16, simdIds);
        const void* src = Src32 ? static_cast<const void*>(src32) : src16;
        // Alpha and mode arrays exist for sprites alone. Other layer kinds get null, so neither
        // form may read them there.
        const u8* sa = K == COMPOSITOR_LAYER_OBJ ? alpha : nullptr;
        const u8* sm = K == COMPOSITOR_LAYER_OBJ ? mode : nullptr;

        TestLineState a = st;
        // Both cursors are aimed at the one buffer, and the format parameter decides which is
        // used, so no branch on the pixel type is needed here.
        a.colorCursor16 = reinterpret_cast<u16*>(refDst);
        a.colorCursor32 = reinterpret_cast<u32*>(refDst);
        a.layerIdCursor = refIds;
        // The reference has to widen a 16-bit source the way the SIMD body does. The one-pixel
        // rule differs from the body by a step in some 32-bit cases, as a later test shows, and
        // would not match here.
        CompositePixels16Ref<F, Mode, K, Win, Src32>(a, allPass ? nullptr : pass, src, win, sa, sm);
        TestLineState b = st;
        b.colorCursor16 = reinterpret_cast<u16*>(simdDst);
        b.colorCursor32 = reinterpret_cast<u32*>(simdDst);
        b.layerIdCursor = simdIds;
        CompositePixels16<F, Mode, K, Win, Src32>(b, allPass ? nullptr : pass, src, win, sa, sm);
        for (int i = 0; i < 16; ++i) {
            // A failed ASSERT returns from this function alone, so a broken body reports one
            // mismatch and CheckFormat still goes on to the next combination.
            ASSERT_EQ(refDst[i], simdDst[i])
                << "pixel " << i << " iteration " << iter << " effect " << st.colorEffect;
            // A wrong id can hide behind a correct colour and would show up only when another
            // layer is composited on top.
            ASSERT_EQ(refIds[i], simdIds[i]) << "pixel " << i << " iteration " << iter;
        }
    }
}

// Runs the combinations of effect, layer and window for one format. Backgrounds and sprites use
// 16-bit sources and 3D uses 32-bit ones. The offsets 1 to 12 give each combination its own random
// sequence.
template <OutputPixelFormat F> void CheckFormat(u32 seed) {
    CheckBodyAgainstRule<F, EffectMode::Copy, COMPOSITOR_LAYER_BG, false, false>(seed + 1);
    CheckBodyAgainstRule<F, EffectMode::BrightUp, COMPOSITOR_LAYER_BG, false, false>(seed + 2);
    CheckBodyAgainstRule<F, EffectMode::BrightDown, COMPOSITOR_LAYER_BG, false, false>(seed + 3);
    CheckBodyAgainstRule<F, EffectMode::UnknownEffect, COMPOSITOR_LAYER_BG, false, false>(seed + 4);
    CheckBodyAgainstRule<F, EffectMode::UnknownEffect, COMPOSITOR_LAYER_BG, true, false>(seed + 5);
    CheckBodyAgainstRule<F, EffectMode::UnknownEffect, COMPOSITOR_LAYER_OBJ, false, false>(seed + 6);
    CheckBodyAgainstRule<F, EffectMode::UnknownEffect, COMPOSITOR_LAYER_OBJ, true, false>(seed + 7);
    CheckBodyAgainstRule<F, EffectMode::Copy, COMPOSITOR_LAYER_3D, false, true>(seed + 8);
    CheckBodyAgainstRule<F, EffectMode::BrightUp, COMPOSITOR_LAYER_3D, false, true>(seed + 9);
    CheckBodyAgainstRule<F, EffectMode::BrightDown, COMPOSITOR_LAYER_3D, false, true>(seed + 10);
    CheckBodyAgainstRule<F, EffectMode::UnknownEffect, COMPOSITOR_LAYER_3D, false, true>(seed + 11);
    CheckBodyAgainstRule<F, EffectMode::UnknownEffect, COMPOSITOR_LAYER_3D, true, true>(seed + 12);
}

// The base seeds of the three formats lie 100 apart, so their offsets never overlap.
TEST(PixelBodies, Rgba5551EqualsRule) {
    CheckFormat<PIXEL_FORMAT_RGBA5551>(100);
}
TEST(PixelBodies, Rgba6665EqualsRule) {
    CheckFormat<PIXEL_FORMAT_RGBA6665>(200);
}
TEST(PixelBodies, Rgba8888EqualsRule) {
    CheckFormat<PIXEL_FORMAT_RGBA8888>(300);
}

// The body widens a 16-bit source before computing, the one-pixel form after: kept as documented.
TEST(PixelBodies, DocumentedOneStepDifferencesOfThe32BitForms) {
    // The format arrives as the type of a tag object, because a template argument cannot come from
    // the value of a function parameter. The mode is a run-time value, hence the chain of ifs that
    // picks the instantiation.
    auto body = [](auto fmtTag, EffectMode mode, u16 src, u8 evy) {
        constexpr OutputPixelFormat F = decltype(fmtTag)::value;
        TestLineState st;
        st.brightnessEvy = evy;
        st.Latch();
        u32 dst[16] = {};
        u8 ids[16] = {};
        u16 s[16];
        std::fill(s, s + 16, src);
        st.colorCursor32 = dst;
        st.layerIdCursor = ids;
        if (mode == EffectMode::Copy)
            CompositePixels16<F, EffectMode::Copy, COMPOSITOR_LAYER_BG, false, false>(st, nullptr, s);
        if (mode == EffectMode::BrightUp)
            CompositePixels16<F, EffectMode::BrightUp, COMPOSITOR_LAYER_BG, false, false>(st, nullptr, s);
        if (mode == EffectMode::BrightDown)
            CompositePixels16<F, EffectMode::BrightDown, COMPOSITOR_LAYER_BG, false, false>(st, nullptr, s);
        // Red is the low byte in both 32-bit formats, and the 16 source pixels are equal, so the
        // first one stands for the group.
        return dst[0] & 0xFF;
    };
    // No latch is needed here, since OnePixel does it on its own copy of the state.
    auto single = [](auto fmtTag, EffectMode mode, u16 src, u8 evy) {
        constexpr OutputPixelFormat F = decltype(fmtTag)::value;
        TestLineState st;
        st.brightnessEvy = evy;
        u32 r = 0;
        if (mode == EffectMode::Copy)
            r = OnePixel<F, EffectMode::Copy, COMPOSITOR_LAYER_BG, false>(st, 0, 5, src).first;
        if (mode == EffectMode::BrightUp)
            r = OnePixel<F, EffectMode::BrightUp, COMPOSITOR_LAYER_BG, false>(st, 0, 5, src).first;
        if (mode == EffectMode::BrightDown)
            r = OnePixel<F, EffectMode::BrightDown, COMPOSITOR_LAYER_BG, false>(st, 0, 5, src).first;
        return r & 0xFF;
    };
    using F6 = std::integral_constant<OutputPixelFormat, PIXEL_FORMAT_RGBA6665>;
    using F8 = std::integral_constant<OutputPixelFormat, PIXEL_FORMAT_RGBA8888>;
    // The body widens first. Red 10 becomes 82 in 8 bits, then 82 + ((173 * 8) >> 4) = 168, while
    // the single form brightens 10 to 20 and widens that to 165. Darkening in 6 bits gives 20 - 10
    // = 10 against 5 widened to 11. For a plain copy, red 1 becomes 2 in the body and 3 in the
    // single form, and both agree on 31.
    struct Case {
        bool is8888;
        EffectMode mode;
        u16 red;
        u8 evy;
        u32 bodyValue, singleValue;
    } cases[] = {
        {false, EffectMode::Copy, 1, 0, 2, 3},         {false, EffectMode::Copy, 31, 0, 63, 63},
        {true, EffectMode::Copy, 1, 0, 8, 8},          {true, EffectMode::Copy, 31, 0, 255, 255},
        {true, EffectMode::BrightUp, 10, 8, 168, 165}, {false, EffectMode::BrightDown, 10, 8, 10, 11},
    };
    // Red sits in the lowest five bits, so the bare red value is already a valid 16-bit colour
    // with green and blue at zero.
    for (const Case& c : cases) {
        const u32 b = c.is8888 ? body(F8{}, c.mode, c.red, c.evy) : body(F6{}, c.mode, c.red, c.evy);
        const u32 s = c.is8888 ? single(F8{}, c.mode, c.red, c.evy) : single(F6{}, c.mode, c.red, c.evy);
        EXPECT_EQ(b, c.bodyValue) << "red " << c.red;
        EXPECT_EQ(s, c.singleValue) << "red " << c.red;
    }
}

TEST(PixelBodies, ZeroPassMaskLeavesTheGroup) {
    TestLineState st;
    st.colorEffect = 1;
    // BG2 over BG0 qualifies for blending here, so the mask is the one thing that keeps the pixels
    // from being written.
    st.firstTarget[2] = st.secondTarget[0] = 0xFF;
    st.currentLayerId = 2;
    st.Latch();
    u16 dst[16], src[16];
    // An array of zeros blocks every pixel, the opposite of a null mask, which lets them all
    // through.
    u8 ids[16], pass[16] = {};
    for (int i = 0; i < 16; ++i) {
        // The values differ per pixel and stay below 0x8000 (the largest is 16665). Written pixels
        // carry bit 15, so even a stray write would show.
        dst[i] = static_cast<u16>(i * 1111);
        src[i] = 0x7FFF;
        ids[i] = 0;
    }
    st.colorCursor16 = dst;
    st.layerIdCursor = ids;
    CompositePixels16<PIXEL_FORMAT_RGBA5551, EffectMode::UnknownEffect, COMPOSITOR_LAYER_BG, false, false>(
        st, pass, src);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(dst[i], static_cast<u16>(i * 1111));
        EXPECT_EQ(ids[i], 0);
    }
}

// --- Master brightness.

TEST(MasterBrightness, DocumentedValuesAndRuns) {
    // Mode 1 brightens and mode 2 darkens. At intensity 8 black rises to (31 * 8) >> 4 = 15 per
    // channel and white falls to 31 - 15 = 16, and bit 15 is set in both results.
    u16 up = 0x0000, down = 0x7FFF;
    ScaleLineBrightness_5551(&up, 1, 1, 8);
    ScaleLineBrightness_5551(&down, 1, 2, 8);
    EXPECT_EQ(up, 0xBDEF);
    EXPECT_EQ(down, 0xC210);

    // 13 pixels: 8 through the vector group, 5 one by one; each must follow the channel rule.
    for (int mode : {1, 2})
        for (u8 intensity : {u8{3}, u8{8}, u8{15}}) {
            std::vector<u16> px(13);
            for (u32 i = 0; i < px.size(); ++i)
                px[i] = static_cast<u16>(i * 2521 + 7);
            // Scaling works in place, so the expected values need the line as it was before.
            std::vector<u16> orig = px;
            ScaleLineBrightness_5551(px.data(), px.size(), mode, intensity);
            for (u32 i = 0; i < px.size(); ++i) {
                // The sources peak at 12 * 2521 + 7 = 30259, so none has bit 15 set, yet each
                // result must have it.
                u32 expect = 0x8000;
                for (u32 s = 0; s < 15; s += 5) {
                    // Pixel 1 is 2528, with channels 0, 15 and 2. Mode 1 at intensity 3 gives 0 +
                    // 5 = 5, 15 + 3 = 18 and 2 + 5 = 7, each product being shifted down before it
                    // is added.
                    const u32 c = (orig[i] >> s) & 31;
                    expect |= (mode == 1 ? c + (((31 - c) * intensity) >> 4) : c - ((c * intensity) >> 4))
                              << s;
                }
                EXPECT_EQ(px[i], expect) << "pixel " << i << " mode " << mode;
            }
        }

    // No change: intensity 0, modes 0 and 3. Intensity 16 and 31 give the plain fill.
    struct Case {
        int mode;
        u8 intensity;
        u16 expect;
    } cases[] = {{1, 0, 0x1234},  {2, 0, 0x1234},  {0, 8, 0x1234},  {3, 16, 0x1234},
                 {1, 16, 0xFFFF}, {1, 31, 0xFFFF}, {2, 16, 0x8000}, {2, 31, 0x8000}};
    for (const Case& c : cases) {
        std::vector<u16> px(9, 0x1234);
        ScaleLineBrightness_5551(px.data(), px.size(), c.mode, c.intensity);
        for (u16 p : px)
            EXPECT_EQ(p, c.expect) << "mode " << c.mode << " intensity " << int(c.intensity);
    }

    // Each channel rises from 0 to (255 * 8) >> 4 = 127, and alpha becomes 0xFF although the
    // source had 0.
    std::vector<u32> px32(7, 0x00000000u);
    ScaleLineBrightness_32(px32.data(), px32.size(), 1, 8);
    for (u32 p : px32)
        EXPECT_EQ(p, 0xFF7F7F7Fu);
    // The channels differ so that a swap would show: 255 - 63 = 192, 64 - 16 = 48 and 16 - 4 = 12.
    // The source alpha 0x80 is replaced by 0xFF.
    std::vector<u32> dark(6, 0x80FF4010u);
    ScaleLineBrightness_32(dark.data(), dark.size(), 2, 4);
    for (u32 p : dark)
        EXPECT_EQ(p, 0xFF000000u | ((0xFF - (0xFF * 4 >> 4)) << 16) | ((0x40 - (0x40 * 4 >> 4)) << 8) |
                         (0x10 - (0x10 * 4 >> 4)));
}

// --- Capture blends.

TEST(CaptureBlend, KernelsEqualTheirPixelRule) {
    std::mt19937 rng(7);
    // The lengths cover an empty line, a run shorter than eight, exactly eight, eight with a
    // remainder of five, and a long run.
    for (u32 count : {0u, 5u, 8u, 13u, 256u}) {
        for (int iter = 0; iter < 20; ++iter) {
            const u8 eva = static_cast<u8>(rng() % 17), evb = static_cast<u8>(rng() % 17);
            std::vector<u16> a(count), b(count), out(count), expect(count);
            for (u32 i = 0; i < count; ++i) {
                a[i] = static_cast<u16>(rng());
                b[i] = static_cast<u16>(rng());
                // The result is opaque if either source is.
                u32 r = (a[i] | b[i]) & 0x8000;
                for (u32 s = 0; s < 15; s += 5) {
                    // A source pixel with bit 15 clear adds nothing, whatever its colour bits
                    // hold, but the other source keeps its own factor and is not scaled up to make
                    // up for it.
                    const u32 ca = (a[i] & 0x8000) ? (a[i] >> s) & 31 : 0,
                              cb = (b[i] & 0x8000) ? (b[i] >> s) & 31 : 0;
                    // The factors may add up to 32, so two full channels reach 62 and have to be
                    // held at 31 before they spill into the next channel.
                    r |= std::min<u32>(31, (ca * eva + cb * evb) >> 4) << s;
                }
                expect[i] = static_cast<u16>(r);
            }
            BlendCaptureLine16_5551(a.data(), b.data(), out.data(), eva, evb, count);
            EXPECT_EQ(out, expect);
            // Both kernels work on 16-bit pixels here and must meet the same expected line.
            BlendCaptureLine16_6665(a.data(), b.data(), out.data(), eva, evb, count);
            EXPECT_EQ(out, expect);
        }
    }
    // Seven pixels are too few for a vector group, so the kernel must return 0 before it touches
    // the null pointers.
    EXPECT_EQ(BlendCaptureLine16Simd_5551(nullptr, nullptr, nullptr, 16, 0, 7), 0u);
    // With bit 15 clear in both sources the result is fully zero, even at full factors.
    EXPECT_EQ(BlendCapturePixel16(0x1234, 0x4321, 16, 16), 0);
    // Source A is transparent, so its factor 9 has no influence, and B at factor 16 comes through
    // unchanged.
    EXPECT_EQ(BlendCapturePixel16(0x7FFF, 0x8000 | Rgb5(3, 4, 5), 9, 16), 0x8000 | Rgb5(3, 4, 5));
}

TEST(CaptureBlend, Rgba8888AlphaIsOrInTheKernelAndForcedInTheTail) {
    // Five pixels: four through the kernel, one through the one-pixel rule; source A partly transparent.
    const u32 a = 0x40102030u, b = 0x00FFFFFFu;
    std::vector<u32> sa(5, a), sb(5, b), out(5);
    BlendCaptureLine32_8888(sa.data(), sb.data(), out.data(), 16, 16, 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], 0x40102030u) << i; // B does not count (alpha 0); alpha 0x40 | 0
    // The fifth pixel has the same colour as the others but alpha 0xFF, so the alpha of a partly
    // transparent source depends on where the pixel falls in the line.
    EXPECT_EQ(out[4], 0xFF102030u);
    // Both present, saturating at 255 in both forms.
    const u32 w = 0xFFF0F0F0u;
    // Six pixels give the kernel four and the tail two. Each channel is (240 * 32) >> 4 = 480,
    // held at 255, and with opaque sources the two alpha rules agree, so one expected value serves
    // for all.
    std::vector<u32> wa(6, w), wb(6, w), wo(6);
    BlendCaptureLine32_8888(wa.data(), wb.data(), wo.data(), 16, 16, 6);
    for (u32 p : wo)
        EXPECT_EQ(p, 0xFFFFFFFFu);
    // The tail rule does not force alpha when both sources are absent.
    EXPECT_EQ(BlendCapturePixel32_8888(0, 0, 16, 16), 0u);
    // Channels saturate at 63 here and alpha stays at 31, the full values of RGBA6665.
    EXPECT_EQ(BlendCapturePixel32_6665(0x1F3F3F3Fu, 0x1F3F3F3Fu, 16, 16), 0x1F3F3F3Fu);
    EXPECT_EQ(BlendCapturePixel32_8888(0, 0xFF102030u, 3, 16), 0xFF102030u);
}

} // namespace
