// The two-page frame output: page states through drawing, finishing and reading.
#include "raster_fixture.h"

namespace {

TEST_F(RasterTest, PageSequence) {
    SoftRasterizerFrameOutput out(256, 192);
    out.renderer = currentRenderer3D;
    EXPECT_EQ(out.AcquireRenderPage(), 0u);
    out.FinishRenderPage(0);
    EXPECT_EQ(out.pageState[0], (u32)PAGE_READY);
    EXPECT_EQ(out.AcquireRenderPage(), 1u);
    EXPECT_EQ(out.pageState[0], (u32)PAGE_READY) << "the ready page stays while another is drawn";
    // A reader arriving while page 1 is drawn makes the renderer finish it (here nothing runs, so
    // page 1 is handed over as it is) and frees the older ready page.
    out.FinishRenderPage(1);
    EXPECT_EQ(out.pageState[0], (u32)PAGE_FREE);
    EXPECT_EQ(out.AcquireRead32(), 1u);
    EXPECT_EQ(out.pageState[1], (u32)PAGE_BEING_READ);
    // Page 1 read, page 0 drawn: no page left for drawing.
    EXPECT_EQ(out.AcquireRenderPage(), 0u);
    EXPECT_EQ(out.AcquireRenderPage(), PAGE_NONE) << "one page read, the other drawn";
    out.pageState[0] = PAGE_READY;
    out.readyPage = 0;
    EXPECT_EQ(out.AcquireRenderPage(), 0u);
    EXPECT_EQ(out.readyPage, PAGE_NONE);
}

TEST_F(RasterTest, ReadViewsConvertOncePerHandOver) {
    SoftRasterizerFrameOutput out(256, 192);
    out.renderer = currentRenderer3D;
    const u64 page = out.AcquireRenderPage();
    out.pages32[page][0] = Rgba6665(63, 0, 63, 31);
    out.FinishRenderPage(page);
    out.format = PIXEL_FORMAT_RGBA8888;
    EXPECT_EQ(out.AcquireRead32(), page);
    EXPECT_EQ(out.pages32[page][0], 0xFFFF00FFu);
    EXPECT_EQ(out.AcquireRead32(), page);
    EXPECT_EQ(out.pages32[page][0], 0xFFFF00FFu) << "a page already handed over is not converted again";
    out.format = PIXEL_FORMAT_RGBA6665;
    out.pages32[page][0] = Rgba6665(63, 0, 63, 31);
    out.AcquireRead16();
    EXPECT_EQ(out.pages16[page][0], 0xFC1F);
    EXPECT_EQ(out.SetSize(0, 10), 1u);
    EXPECT_EQ(out.SetSize(512, 384), 0u);
    EXPECT_EQ(out.pixelCount, 512u * 384u);
}

TEST_F(RasterTest, RendererListAndSwitch) {
    EXPECT_EQ(currentCore3DIndex, RENDERER3D_SOFT);
    EXPECT_STREQ(currentRenderer3D->name, "SoftRasterizer");
    EXPECT_EQ(currentRenderer3D->QueryClipMode(), CLIP_MODE_FULL_HIGH_RES_COLOR);
    Renderer3D* soft = currentRenderer3D;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Renderer3D_Switch(RENDERER3D_OPENGL_32)) << "not built: the switch fails";
    EXPECT_FALSE(Renderer3D_Switch(4));
    EXPECT_FALSE(Renderer3D_Switch(-1));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(currentRenderer3D, soft) << "a failed switch leaves the renderer alone";
    EXPECT_EQ(currentRenderer3D->SelectOutputFormat(PIXEL_FORMAT_RGBA5551), PIXEL_FORMAT_RGBA6665);
    EXPECT_EQ(currentRenderer3D->ResizeTargets(255, 192), 0u);
    EXPECT_EQ(currentRenderer3D->width, 256u);
    EXPECT_EQ(currentRenderer3D->ResizeTargets(512, 384), 0u);
    EXPECT_EQ(currentRenderer3D->pixelCount16, 512u * 384u);
    EXPECT_TRUE(Renderer3D_Switch(RENDERER3D_NONE));
    EXPECT_EQ(currentRenderer3D, baseRenderer3D);
    EXPECT_EQ(currentCore3DIndex, RENDERER3D_NONE);
}

TEST_F(RasterTest, ScaledFramebufferDrawsAtTheScaledSize) {
    ASSERT_EQ(currentRenderer3D->ResizeTargets(512, 384), 0u);
    Polygon(Attr(31, 1), 0x001F, {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    const u32* pic = Render();
    ASSERT_NE(pic, nullptr);
    // Each native pixel is two by two: the square covers 8 x 8 pixels of the 512-pixel rows.
    EXPECT_EQ(pic[7 * 512 + 7], Rgba6665(63, 0, 0, 31));
    EXPECT_EQ(pic[8 * 512 + 7], 0u);
    EXPECT_EQ(pic[7 * 512 + 8], 0u);
}

} // namespace
