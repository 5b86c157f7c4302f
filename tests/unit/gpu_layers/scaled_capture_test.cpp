// Display capture at the scaled resolution, on a whole graphics core: a 3D frame of the scaled size
// captured alone, blended with a VRAM bank, and re-captured from a captured bank, then shown through
// the VRAM display mode, as a direct-colour bitmap layer and as bitmap sprites. Expected pixels come from the
// capture rules (5-bit channels of the 3D colour, EVA/EVB blend, bit 15; eight bits a channel for the
// RGBA8888 output) at each scaled pixel.
#include "gfx3d/renderer.h"
#include "unit/gpu/gpu_fixture.h"
#include "utils/emufile.h"
#include "utils/threads.h"

#include <functional>
#include <vector>

namespace {

class FrameRenderer final : public Renderer3D {
  public:
    const u32* GetReadBuffer32() override { return frame.data(); }
    std::vector<u32> frame;
};

constexpr u32 CAP_ENABLE = 1u << 31, CAP_A_3D = 1u << 24, CAP_SIZE_256x192 = 3u << 20;
constexpr u32 CAP_SRC_A = 0, CAP_SRC_B = 1u << 29, CAP_SRC_AB = 2u << 29;
constexpr u32 CapBank(u32 b) {
    return b << 16;
}
constexpr u32 DispLayers(u32 readBank) {
    return (1u << 16) | (readBank << 18);
}
constexpr u32 DispVram(u32 bank) {
    return (2u << 16) | (bank << 18);
}

// The 3D frame (RGBA6665, every pixel drawn) at scaled pixel (x, y).
u32 Frame3D(u32 x, u32 y) {
    return ((x * 5 + y) & 63) | (((x ^ (y * 3)) & 63) << 8) | (((y * 7 + x / 3) & 63) << 16) | (31u << 24);
}
u16 Captured3D(u32 x, u32 y) {
    const u32 p = Frame3D(x, y);
    return static_cast<u16>(0x8000 | ((p & 63) >> 1) | (((p >> 8) & 63) >> 1) << 5 |
                            (((p >> 16) & 63) >> 1) << 10);
}
u16 PatternD(u32 x, u32 y) {
    return static_cast<u16>(0x8000 | ((x * 3 + y * 5) & 0x7FFF));
}
u16 Blend(u16 a, u16 b, u32 eva, u32 evb) {
    u16 r = 0x8000;
    for (u32 s = 0; s < 15; s += 5)
        r |= static_cast<u16>(std::min<u32>(31, (((a >> s) & 31) * eva + ((b >> s) & 31) * evb) >> 4) << s);
    return r;
}

// The RGBA8888 output captures at eight bits a channel: the 3D frame's own 8-bit colour, VRAM
// colours widened (c << 3 | c >> 2), and the blend min(255, (a * EVA + b * EVB) >> 4).
u32 Widen6(u32 p) {
    u32 q = 0;
    for (u32 ch = 0; ch < 3; ++ch) {
        const u32 c = (p >> (8 * ch)) & 63;
        q |= ((c << 2) | (c >> 4)) << (8 * ch);
    }
    return q;
}
u32 Wide3D(u32 x, u32 y) {
    return Widen6(Frame3D(x, y));
}
u32 WideD(u32 x, u32 y) {
    const u16 c = PatternD(x, y);
    u32 q = 0;
    for (u32 ch = 0; ch < 3; ++ch) {
        const u32 v = (c >> (5 * ch)) & 31;
        q |= ((v << 3) | (v >> 2)) << (8 * ch);
    }
    return q;
}
u32 Blend32(u32 a, u32 b, u32 eva, u32 evb) {
    u32 r = 0;
    for (u32 ch = 0; ch < 3; ++ch)
        r |= std::min<u32>(255, (((a >> (8 * ch)) & 0xFF) * eva + ((b >> (8 * ch)) & 0xFF) * evb) >> 4)
             << (8 * ch);
    return r;
}

class ScaledCapture : public GpuFixture {
  protected:
    void SetUp() override {
        GpuFixture::SetUp();
        previousRenderer = renderer3DView;
        renderer = std::make_unique<FrameRenderer>();
    }
    void TearDown() override {
        renderer3DView = previousRenderer;
        GpuFixture::TearDown();
    }
    void Configure(u32 multiplier, OutputPixelFormat format) {
        renderer3DView = nullptr; // the test's renderer has no frame output to reset or resize
        Init();
        gpu->SetOutputFormat(format);
        ASSERT_TRUE(gpu->SetFramebufferSize(256 * multiplier, 192 * multiplier));
        gpu->ApplyPendingFramebufferSettings();
        renderer3DView = renderer.get();
        renderer->width = 256 * multiplier;
        renderer->height = 192 * multiplier;
        renderer->frame.resize(renderer->width * renderer->height);
        // The 3D frame comes in RGBA8888 for the 8888 output, else in RGBA6665.
        const bool wide = format == PIXEL_FORMAT_RGBA8888;
        renderer->outputFormat = wide ? PIXEL_FORMAT_RGBA8888 : PIXEL_FORMAT_RGBA6665;
        for (u32 y = 0; y < renderer->height; ++y)
            for (u32 x = 0; x < renderer->width; ++x) {
                u32 p = Frame3D(x, y);
                if (wide) {
                    u32 q = 0xFF000000u;
                    for (u32 ch = 0; ch < 3; ++ch) {
                        const u32 c = (p >> (8 * ch)) & 63;
                        q |= ((c << 2) | (c >> 4)) << (8 * ch);
                    }
                    p = q;
                }
                renderer->frame[y * renderer->width + x] = p;
            }
        for (u32 bank = 0; bank < 4; ++bank)
            W8(0x04000240 + bank, 0x80); // A-D in LCDC mapping
        for (u32 y = 0; y < 256; ++y)
            for (u32 x = 0; x < 256; ++x)
                WriteLE16(mmu.vram, 3 * VRAM_BANK_SIZE_ABCD + (y * 256 + x) * 2, PatternD(x, y));
    }
    void Frame(u32 dispCnt, u32 capCnt) {
        W32(0x04000000, dispCnt);
        W32(0x04000064, capCnt);
        gpu->captureLatched = (capCnt & CAP_ENABLE) != 0;
        DrawFrame();
        gpu->captureLatched = false;
    }
    // The presented pixel of the main engine's screen as a 15-bit colour.
    u16 Shown(u32 x, u32 y) const {
        const u64 w = gpu->scaledWidth;
        if (gpu->outputFormat == PIXEL_FORMAT_RGBA5551)
            return static_cast<const u16*>(gpu->PresentedPixels(0))[y * w + x] & 0x7FFF;
        const u32 p = static_cast<const u32*>(gpu->PresentedPixels(0))[y * w + x];
        return static_cast<u16>(((p & 0xFF) >> 3) | (((p >> 8) & 0xFF) >> 3) << 5 |
                                (((p >> 16) & 0xFF) >> 3) << 10);
    }
    u32 Shown32(u32 x, u32 y) const {
        return static_cast<const u32*>(gpu->PresentedPixels(0))[y * gpu->scaledWidth + x] & 0xFFFFFF;
    }
    std::unique_ptr<FrameRenderer> renderer;
    Renderer3DView* previousRenderer = nullptr;
};

TEST_F(ScaledCapture, CapturedScaledPicturesShowAtTheScaledResolution) {
    struct Case {
        const char* what;
        u32 capCnt;
        u32 layers;                             // DISPCNT bits added while capturing
        u16 (*expected)(u32 x, u32 y, u32 m);   // scaled pixel (x, y) at multiplier m
        u32 (*expected32)(u32 x, u32 y, u32 m); // the same shown by the RGBA8888 output
    };
    const Case cases[] = {
        {"source A: the scaled 3D frame", CAP_SRC_A | CAP_A_3D, 0,
         [](u32 x, u32 y, u32) { return Captured3D(x, y); }, [](u32 x, u32 y, u32) { return Wide3D(x, y); }},
        {"source A: the layers, the 3D layer (opaque) on BG0", CAP_SRC_A, 0x0108,
         [](u32 x, u32 y, u32) { return Captured3D(x, y); }, [](u32 x, u32 y, u32) { return Wide3D(x, y); }},
        {"source B: VRAM D, widened", CAP_SRC_B, 0,
         [](u32 x, u32 y, u32 m) { return PatternD(x / m, y / m); },
         [](u32 x, u32 y, u32 m) { return WideD(x / m, y / m); }},
        {"A+B blended 11:6", CAP_SRC_AB | CAP_A_3D | 11 | (6 << 8), 0,
         [](u32 x, u32 y, u32 m) { return Blend(Captured3D(x, y), PatternD(x / m, y / m), 11, 6); },
         [](u32 x, u32 y, u32 m) { return Blend32(Wide3D(x, y), WideD(x / m, y / m), 11, 6); }},
        {"A+B with EVA 16 (from 20), EVB 3", CAP_SRC_AB | CAP_A_3D | 20 | (3 << 8), 0,
         [](u32 x, u32 y, u32 m) { return Blend(Captured3D(x, y), PatternD(x / m, y / m), 16, 3); },
         [](u32 x, u32 y, u32 m) { return Blend32(Wide3D(x, y), WideD(x / m, y / m), 16, 3); }},
    };
    const struct {
        u32 multiplier;
        OutputPixelFormat format;
    } setups[] = {{1, PIXEL_FORMAT_RGBA5551},
                  {1, PIXEL_FORMAT_RGBA8888},
                  {2, PIXEL_FORMAT_RGBA5551},
                  {2, PIXEL_FORMAT_RGBA6665},
                  {2, PIXEL_FORMAT_RGBA8888}};
    for (const auto& setup : setups) {
        const u32 m = setup.multiplier;
        for (const Case& c : cases) {
            for (int shownAs = 0; shownAs < 3; ++shownAs) {
                Configure(m, setup.format);
                Frame(DispLayers(3) | c.layers,
                      CAP_ENABLE | CapBank(0) | CAP_SIZE_256x192 | c.capCnt); // into A
                if (shownAs == 0) {
                    Frame(DispVram(0), 0);
                } else if (shownAs == 1) { // bank A as engine A's BG: a 256x256 direct-colour bitmap, BG2
                    W8(0x04000240, 0x81);
                    W16(0x0400000C, 0x80 | 0x04 | (1 << 14));
                    W16(0x04000020, 0x100);
                    W16(0x04000026, 0x100);
                    Frame((1u << 16) | 5 | 0x0400, 0);
                } else { // bank A as engine A's OBJ: twelve 64x64 bitmap sprites, 2D 256-dot layout
                    W8(0x04000240, 0x82);
                    for (u32 i = 0; i < 128; ++i)
                        W16(0x07000000 + i * 8, 0x0200); // hidden
                    for (u32 i = 0; i < 12; ++i) {
                        const u32 x0 = (i % 4) * 64, y0 = (i / 4) * 64;
                        W16(0x07000000 + i * 8, static_cast<u16>((3u << 10) | y0));
                        W16(0x07000002 + i * 8, static_cast<u16>((3u << 14) | x0));
                        W16(0x07000004 + i * 8, static_cast<u16>((15u << 12) | (x0 / 8 + (y0 / 8) * 32)));
                    }
                    Frame((1u << 16) | (1u << 12) | (1u << 5), 0);
                }
                int wrong = 0;
                const bool wide = setup.format == PIXEL_FORMAT_RGBA8888;
                for (u32 y = 0; y < 192 * m; ++y)
                    for (u32 x = 0; x < 256 * m; ++x)
                        wrong += wide ? Shown32(x, y) != c.expected32(x, y, m)
                                      : Shown(x, y) != (c.expected(x, y, m) & 0x7FFF);
                // The native VRAM holds the capture of the first scaled pixel of each pixel, the native
                // picture that scaled pixel as shown.
                for (u32 y = 0; y < 192; ++y)
                    for (u32 x = 0; x < 256; ++x) {
                        const u16 want = c.expected(x * m, y * m, m);
                        const u32 shown = c.expected32(x * m, y * m, m);
                        const u16 narrowed = static_cast<u16>(
                            ((shown & 0xFF) >> 3) | ((shown >> 11) & 31) << 5 | ((shown >> 19) & 31) << 10);
                        wrong += Pixel(0, x, y) != (wide ? narrowed : want & 0x7FFF);
                        wrong += ReadLE16(mmu.vram, (y * 256 + x) * 2) != want;
                    }
                EXPECT_EQ(wrong, 0) << c.what << " at " << m << "x, format " << std::hex << setup.format
                                    << (shownAs == 0   ? ", in VRAM display"
                                        : shownAs == 1 ? ", as a bitmap BG"
                                                       : ", as sprites");
            }
        }
    }
}

// A captured bank read back as source B keeps its scaled pixels; a line written after the capture
// is native again.
TEST_F(ScaledCapture, RecaptureKeepsScaledPixelsAndWrittenLinesTurnNative) {
    Configure(2, PIXEL_FORMAT_RGBA5551);
    Frame(DispLayers(3), CAP_ENABLE | CapBank(2) | CAP_SIZE_256x192 | CAP_SRC_A | CAP_A_3D);
    WriteLE16(mmu.vram, 2 * VRAM_BANK_SIZE_ABCD + (40 * 256 + 9) * 2, 0x801F);    // line 40 changed
    Frame(DispLayers(2), CAP_ENABLE | CapBank(0) | CAP_SIZE_256x192 | CAP_SRC_B); // C into A
    Frame(DispVram(0), 0);
    int wrong = 0;
    for (u32 y = 0; y < 384; ++y)
        for (u32 x = 0; x < 512; ++x) {
            u16 want = Captured3D(x, y);
            if (y / 2 == 40) want = x / 2 == 9 ? 0x801F : Captured3D(x & ~1u, 80);
            wrong += Shown(x, y) != (want & 0x7FFF);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(gpu->mainEngine.vramLineIsNative[0][100], 0);
    EXPECT_EQ(gpu->mainEngine.vramLineIsNative[2][40], 1);

    Frame(DispLayers(3), CAP_ENABLE | CapBank(0) | CAP_SRC_A | CAP_A_3D); // 128x128
    EXPECT_EQ(gpu->mainEngine.vramLineIsNative[0][10], 0);
    EXPECT_EQ(gpu->mainEngine.vramLineIsNative[0][100], 0) << "lines the capture did not reach";
}

} // namespace

namespace {
// After a savestate load the scaled picture is the loaded picture widened, and captured lines that
// still hold what this run captured keep their scaled copies.
TEST_F(ScaledCapture, StateLoadShowsTheLoadedPictureAndKeepsScaledCaptures) {
    constexpr u32 M = 2;
    for (OutputPixelFormat format : {PIXEL_FORMAT_RGBA5551, PIXEL_FORMAT_RGBA8888}) {
        Configure(M, format);
        Frame(DispLayers(3), CAP_ENABLE | CapBank(0) | CAP_SIZE_256x192 | CAP_SRC_A | CAP_A_3D);
        W16(0x05000000, 0x001F); // a red backdrop
        Frame(DispLayers(3), 0);
        std::vector<u8> bytes;
        EMUFILE_MEMORY os(&bytes);
        gpu->WriteSavestate(os);
        Frame(DispVram(0), 0); // the capture shown: another picture before the load

        EMUFILE_MEMORY is(bytes.data(), static_cast<s32>(bytes.size()));
        ASSERT_TRUE(gpu->ReadSavestate(is, static_cast<u32>(bytes.size())));
        gpu->AfterStateLoad();
        int wrong = 0;
        for (u32 y = 0; y < 192 * M; ++y)
            for (u32 x = 0; x < 256 * M; ++x)
                wrong += Shown(x, y) != 0x001F;
        EXPECT_EQ(wrong, 0) << "the picture shown after the load, format " << format;

        Frame(DispVram(0), 0);
        wrong = 0;
        for (u32 y = 0; y < 192 * M; ++y)
            for (u32 x = 0; x < 256 * M; ++x)
                wrong += Shown(x, y) != (Captured3D(x, y) & 0x7FFF);
        EXPECT_EQ(wrong, 0) << "the captured bank after the load, format " << format;
    }
}

// A captured line changed behind the capture's back before the load is native afterwards.
TEST_F(ScaledCapture, StateLoadMakesChangedCapturedLinesNative) {
    Configure(2, PIXEL_FORMAT_RGBA5551);
    Frame(DispLayers(3), CAP_ENABLE | CapBank(0) | CAP_SIZE_256x192 | CAP_SRC_A | CAP_A_3D);
    std::vector<u8> bytes;
    EMUFILE_MEMORY os(&bytes);
    gpu->WriteSavestate(os);
    WriteLE16(mmu.vram, (50 * 256 + 3) * 2, 0x83E0);
    EMUFILE_MEMORY is(bytes.data(), static_cast<s32>(bytes.size()));
    ASSERT_TRUE(gpu->ReadSavestate(is, static_cast<u32>(bytes.size())));
    gpu->AfterStateLoad();
    EXPECT_EQ(gpu->mainEngine.vramLineIsNative[0][50], 1);
    EXPECT_EQ(gpu->mainEngine.vramLineIsNative[0][51], 0);
    EXPECT_EQ(gpu->mainEngine.captureNativeLineCount[0], 256u - 191u);
}
} // namespace

namespace {
// The backdrop-fill worker: after a frame whose lines all promoted with the backdrop alone (the 3D
// layer over nothing), it fills the next frame's scaled lines ahead; the picture is the same as
// filled inline. A backdrop change mid-frame and a layer under the 3D one stop it.
TEST_F(ScaledCapture, BackdropFillWorkerGivesTheInlinePicture) {
    constexpr u32 M = 4;
    Configure(M, PIXEL_FORMAT_RGBA5551);
    // The 3D pixel is drawn where (x + y + frame) / 7 is odd; the rest shows the backdrop.
    const auto set3D = [&](u32 frame) {
        for (u32 y = 0; y < 192 * M; ++y)
            for (u32 x = 0; x < 256 * M; ++x) {
                u32& p = renderer->frame[y * 256 * M + x];
                p = ((x + y + frame) / 7) & 1 ? Frame3D(x, y) : Frame3D(x, y) & 0x00FFFFFF;
            }
    };
    const auto wrong = [&](u32 frame, auto backdrop) {
        int n = 0;
        for (u32 y = 0; y < 192 * M; ++y)
            for (u32 x = 0; x < 256 * M; ++x)
                n += Shown(x, y) != (((x + y + frame) / 7) & 1 ? Captured3D(x, y) & 0x7FFF : backdrop(y / M));
        return n;
    };
    W16(0x05000000, 0x7C00);
    bool workerRan = false;
    for (u32 frame = 0; frame < 4; ++frame) {
        set3D(frame);
        W32(0x04000000, DispLayers(0) | 0x0108);
        // Frames 2 and 3 change the backdrop at line 100; frame 3 shows BG1 (a blank text layer
        // below the 3D one) from line 150.
        for (u32 line = 0; line < 192; ++line) {
            if (frame >= 2 && line == 100) W16(0x05000000, 0x03E0);
            if (frame == 3 && line == 150) W32(0x04000000, DispLayers(0) | 0x0308);
            gpu->DrawScanline(line);
            if (line == 0) workerRan = workerRan || gpu->mainEngine.backdropFillActive;
        }
        gpu->FinishFrame();
        EXPECT_EQ(wrong(frame, [&](u32 y) { return frame >= 2 && y >= 100 ? 0x03E0 : 0x7C00; }), 0)
            << "frame " << frame;
        if (frame >= 2) W16(0x05000000, 0x7C00);
    }
    if (Threads_HostProcessorCount() >= 2) {
        EXPECT_TRUE(workerRan);
    }
}
} // namespace

namespace {
// A 128x128 capture is kept at the scaled resolution too: each captured line fills half a VRAM line
// (line 2k the first half of VRAM line k, 2k + 1 the second), shown scaled by the VRAM display
// mode, a 128x128 direct-colour bitmap and bitmap sprites of the 128-dot layout.
TEST_F(ScaledCapture, HalfWidthCapturesKeepTheirScaledPixels) {
    constexpr u32 CAP_SIZE_128x128 = 0;
    for (u32 m : {2u, 3u}) {
        for (OutputPixelFormat format : {PIXEL_FORMAT_RGBA5551, PIXEL_FORMAT_RGBA8888}) {
            for (int shownAs = 0; shownAs < 3; ++shownAs) {
                Configure(m, format);
                Frame(DispLayers(3), CAP_ENABLE | CapBank(0) | CAP_SIZE_128x128 | CAP_SRC_A | CAP_A_3D);
                // The captured picture at scaled (x, y) of its 128x128, or 0 where nothing shows.
                std::function<u32(u32, u32)> want;
                if (shownAs == 0) {
                    Frame(DispVram(0), 0);
                    want = [&](u32 x, u32 y) -> u32 {
                        const u32 line = y / m, second = x / m >= 128 ? 1 : 0;
                        if (line >= 64) return 0;
                        return 1u + ((x - second * 128 * m) | ((2 * line + second) * m + y % m) << 16);
                    };
                } else if (shownAs == 1) { // bank A as BG2: a 128x128 direct-colour bitmap
                    W8(0x04000240, 0x81);
                    W16(0x0400000C, 0x80 | 0x04);
                    W16(0x04000020, 0x100);
                    W16(0x04000026, 0x100);
                    Frame((1u << 16) | 5 | 0x0400, 0);
                    want = [&](u32 x, u32 y) -> u32 {
                        return x < 128 * m && y < 128 * m ? 1u + (x | y << 16) : 0;
                    };
                } else { // bank A as OBJ: four 64x64 bitmap sprites, 2D 128-dot layout
                    W8(0x04000240, 0x82);
                    for (u32 i = 0; i < 128; ++i)
                        W16(0x07000000 + i * 8, 0x0200);
                    for (u32 i = 0; i < 4; ++i) {
                        const u32 x0 = (i % 2) * 64, y0 = (i / 2) * 64;
                        W16(0x07000000 + i * 8, static_cast<u16>((3u << 10) | y0));
                        W16(0x07000002 + i * 8, static_cast<u16>((3u << 14) | x0));
                        W16(0x07000004 + i * 8, static_cast<u16>((15u << 12) | (x0 / 8 + (y0 / 8) * 16)));
                    }
                    Frame((1u << 16) | (1u << 12), 0);
                    want = [&](u32 x, u32 y) -> u32 {
                        return x < 128 * m && y < 128 * m ? 1u + (x | y << 16) : 0;
                    };
                }
                const bool wide = format == PIXEL_FORMAT_RGBA8888;
                int wrong = 0;
                for (u32 y = 0; y < 192 * m; ++y)
                    for (u32 x = 0; x < 256 * m; ++x) {
                        const u32 at = want(x, y);
                        const u32 cx = (at - 1) & 0xFFFF, cy = (at - 1) >> 16;
                        if (wide)
                            wrong += Shown32(x, y) != (at ? Wide3D(cx, cy) : 0);
                        else
                            wrong += Shown(x, y) != (at ? Captured3D(cx, cy) & 0x7FFF : 0);
                    }
                EXPECT_EQ(wrong, 0) << m << "x, format " << std::hex << format
                                    << (shownAs == 0   ? ", in VRAM display"
                                        : shownAs == 1 ? ", as a bitmap BG"
                                                       : ", as sprites");
            }
        }
    }
}
} // namespace
