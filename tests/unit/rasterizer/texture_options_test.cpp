// Texture upscaling and deposterizing in the software renderer: an 8 x 8 direct-colour texture
// drawn over 32 x 32 pixels samples the texels the filters make from its decoded form.
#include <vector>

#include "filters/deposterize.h"
#include "filters/xbrz.h"
#include "raster_fixture.h"

namespace {

// All three 5-bit colour fields at 31, with bit 15 clear.
constexpr u16 WHITE15 = 0x7FFF;

class TextureOptionsTest : public RasterTest {
  protected:
    // The settings live outside the fixture and would carry over into later tests. Resetting them
    // here also covers a body that a failed ASSERT left early.
    void TearDown() override {
        render3DSettings.textureScalingFactor = 1;
        render3DSettings.textureDeposterize = false;
        RasterTest::TearDown();
    }
};

// A diagonal edge: the scaler rounds it; every screen pixel shows its own upscaled texel.
TEST_F(TextureOptionsTest, UpscaledTexturesAreSampledAtTheirSize) {
    u16 texels[64];
    std::vector<u32> decoded(64);
    for (int i = 0; i < 64; ++i) {
        // White where the column exceeds the row: i = 10 (row 1, column 2) is white, i = 9 (row 1,
        // column 1) is 0x001F.
        texels[i] = (i % 8) > (i / 8) ? WHITE15 : 0x001F;
        decoded[i] = Decoded(texels[i]);
    }
    LoadTexture(texels);
    // The texture is loaded once, so the second pass also checks that changing the factor alone
    // gives a newly scaled image.
    for (u32 factor : {2u, 4u}) {
        render3DSettings.textureScalingFactor = factor;
        std::vector<u32> scaled(64 * factor * factor);
        (factor == 2 ? XbrzScaleImage_BinaryAlpha2x : XbrzScaleImage_BinaryAlpha4x)(
            decoded.data(), scaled.data(), 8, 8, XbrzConfig(), 0, 0x7FFFFFFF);
        const u32* pic = DrawTexturedQuad();
        ASSERT_NE(pic, nullptr);
        EXPECT_NE(Soft().upscaleBuffer, nullptr)
            << "the shared buffer for one 1024 x 1024 texture at the factor";
        const auto& t = *static_cast<SoftRasterizerTexture*>(Soft().polygonTexture[0]);
        EXPECT_EQ(t.samplingWidth, 8 * factor);
        // The shift is log2 of the width: 16 texels give 4, 32 give 5.
        EXPECT_EQ(t.samplingWidthShift, factor == 2 ? 4u : 5u);
        int wrong = 0, blended = 0;
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 31; ++x) {
                // A source texel covers 4 pixels, so multiply before dividing: at 2x, x = 6 gives
                // 12 / 4 = 3, while 6 / 4 * 2 would give 2.
                const u32 texel = scaled[(y * factor / 4) * 8 * factor + x * factor / 4];
                // Counts pixels whose scaled texel differs from the source texel; plain
                // enlargement would leave this at 0.
                blended += texel != decoded[(y / 4) * 8 + x / 4];
                // wrong grows only on a mismatch, and just the first four are printed.
                if (pic[y * 256 + x] != To6665(texel) && ++wrong < 5)
                    ADD_FAILURE() << factor << "x at " << x << "," << y << ": " << std::hex
                                  << pic[y * 256 + x] << " want " << To6665(texel);
            }
        EXPECT_EQ(wrong, 0) << factor << "x";
        EXPECT_GT(blended, 0) << "the diagonal is smoothed at " << factor << "x";
    }
}

// Two shades 17 apart in red pull each other; blue 255 apart stays.
TEST_F(TextureOptionsTest, DeposterizedTexturesSampleTheFilteredTexels) {
    u16 texels[64];
    std::vector<u32> decoded(64), filtered(64), work(64);
    for (int i = 0; i < 64; ++i) {
        // A checkerboard of red 12 and 10, with blue at 31 in the left four columns: i = 0 gives
        // 0x7C0C, i = 5 gives 10.
        texels[i] = (u16)(((i / 8 + i) % 2 ? 10 : 12) | ((i % 8) < 4 ? 0x7C00 : 0));
        decoded[i] = Decoded(texels[i]);
    }
    DeposterizeTexture({decoded.data(), 16, 8, 8, nullptr}, {filtered.data(), 16, 8, 8, work.data()});
    // If the filter changed nothing, both runs below would expect the same picture and prove
    // nothing about the setting.
    ASSERT_NE(filtered, decoded);
    LoadTexture(texels);
    render3DSettings.textureDeposterize = true;
    // Run 0 draws with the filter on, run 1 with it off and the same texture still loaded.
    for (int run = 0; run < 2; ++run) {
        const u32* pic = DrawTexturedQuad();
        int wrong = 0;
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 31; ++x) {
                const u32 want =
                    To6665(run == 0 ? filtered[(y / 4) * 8 + x / 4] : decoded[(y / 4) * 8 + x / 4]);
                wrong += pic[y * 256 + x] != want;
            }
        EXPECT_EQ(wrong, 0) << (run == 0 ? "deposterized" : "switched off again");
        const FilterSurface& shared = Soft().deposterizeTarget;
        EXPECT_EQ(shared.pixels != nullptr, run == 0);
        // The work area starts 1024 * 1024 texels after the pixels, and both pointers are null
        // again once the filter is off.
        EXPECT_EQ(shared.workBuffer, run == 0 ? shared.pixels + 1024 * 1024 : nullptr);
        render3DSettings.textureDeposterize = false; // the next frame decodes every texture anew
    }
}

} // namespace
