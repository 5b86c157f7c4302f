// The first display path of the graphics core: display modes 0 (off), 1 (backdrop until the
// layers exist) and 2 (VRAM bank picture), screen assignment, and the frame events.
#include "core/MMU.h"
#include "gpu/gpu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// The value is stored straight into the ARM9 register memory, so a core that has latched its
// display control learns of it only through a later latch; SetMode pairs the two.
void WriteDispCnt(int engine, u32 value) {
    WriteLE32(mmu.arm9Io, (engine == 0 ? 0 : IO_ENGINE_B) + REG_DISPCNT, value);
}

// The mask keeps bit 15 clear, so a test that expects bit 15 set also checks that the display path
// adds it. Bank 2 at x 255, y 191 gives 35544, which wraps to 2776.
u16 Pattern(u32 bank, u32 x, u32 y) {
    return static_cast<u16>((x * 7 + y * 131 + bank * 0x1111) & 0x7FFF);
}

class GpuDisplay : public testing::Test {
  protected:
    // The memories are global and outlive a test, so they are cleared here, and both control
    // registers are zeroed before the new core is built.
    void SetUp() override {
        std::memset(mmu.vram, 0, sizeof mmu.vram);
        std::memset(mmu.PaletteMemory, 0, sizeof mmu.PaletteMemory);
        WriteDispCnt(0, 0);
        WriteDispCnt(1, 0);
        gpu = std::make_unique<GpuCore>();
    }
    void SetMode(int engine, u32 dispcnt) {
        WriteDispCnt(engine, dispcnt);
        gpu->EngineOf(engine).LatchDisplayControl();
    }
    void DrawFrame() {
        for (u32 line = 0; line < GPU_SCREEN_HEIGHT; ++line)
            gpu->DrawScanline(line);
        gpu->FinishFrame();
    }
    std::unique_ptr<GpuCore> gpu;
};

TEST_F(GpuDisplay, VramModeShowsTheSelectedBank) {
    // All four banks are filled before the first frame, so showing a wrong bank gives wrong pixels
    // instead of zeros.
    for (u32 bank = 0; bank < 4; ++bank)
        for (u32 y = 0; y < 192; ++y)
            for (u32 x = 0; x < 256; ++x)
                WriteLE16(mmu.vram, bank * VRAM_BANK_SIZE_ABCD + (y * 256 + x) * 2, Pattern(bank, x, y));
    for (u32 bank = 0; bank < 4; ++bank) {
        // The mode sits from bit 16 and the bank from bit 18: bank 3 gives 0xE0000.
        SetMode(0, (2u << 16) | (bank << 18));
        DrawFrame();
        const u16* upper = gpu->ScreenPixels(0);
        // Mismatches are counted so that a bad bank reports one failure, not up to 49152.
        int wrong = 0;
        for (u32 y = 0; y < 192; ++y)
            for (u32 x = 0; x < 256; ++x)
                wrong += upper[y * 256 + x] != (Pattern(bank, x, y) | 0x8000);
        EXPECT_EQ(wrong, 0) << "bank " << bank;
    }
}

TEST_F(GpuDisplay, DisplayModesPerEngine) {
    WriteLE16(mmu.PaletteMemory, 0x000, 0x1234); // engine A backdrop
    WriteLE16(mmu.PaletteMemory, 0x400, 0x0567); // engine B backdrop
    // Just the first pixel of bank A is set; the last one stays 0 and must show as 0x8000, which
    // is why the second check below has its own expectation.
    WriteLE16(mmu.vram, 0, 0x7C1F);
    struct Case {
        const char* what;
        int engine;
        u32 dispcnt;
        u16 firstPixel;
    };
    const Case cases[] = {
        {"A off is white", 0, 0u << 16, 0xFFFF},
        {"A layers show the backdrop", 0, 1u << 16, 0x1234 | 0x8000},
        {"A VRAM bank A", 0, 2u << 16, 0x7C1F | 0x8000},
        {"B off is white", 1, 0u << 16, 0xFFFF},
        {"B layers show its own backdrop", 1, 1u << 16, 0x0567 | 0x8000},
        {"B has no VRAM mode: bit 17 is ignored", 1, 2u << 16, 0xFFFF},
    };
    for (const Case& c : cases) {
        // Both engines go back to mode 0 so that no mode carries over from the previous case.
        SetMode(0, 0);
        SetMode(1, 0);
        SetMode(c.engine, c.dispcnt);
        DrawFrame();
        const u16* screen = gpu->ScreenPixels(c.engine == 0 ? 0 : 1);
        EXPECT_EQ(screen[0], c.firstPixel) << c.what;
        EXPECT_EQ(screen[191 * 256 + 255], c.engine == 0 && c.dispcnt == (2u << 16) ? 0x8000 : c.firstPixel)
            << c.what;
    }
}

// Display modes changed between the lines of one frame: each line shows its own mode's picture and
// the finished picture is opaque everywhere, the backdrop of the composited lines included (at 2x
// they are masked at the frame's end: runs of them at the top, in the middle and at the bottom,
// between lines of the other modes).
TEST_F(GpuDisplay, LinesOfMixedModesFinishOpaque) {
    WriteLE16(mmu.PaletteMemory, 0x000, 0x1234);
    for (u32 y = 0; y < 192; ++y)
        for (u32 x = 0; x < 256; ++x)
            WriteLE16(mmu.vram, (y * 256 + x) * 2, Pattern(0, x, y));
    enum Kind { LAYERS, OFF, VRAM, BLANK };
    auto kindOf = [](u32 y) {
        if (y < 10 || y >= 180) return LAYERS;
        if (y >= 100 && y < 140) return (y / 10) % 2 ? VRAM : LAYERS;
        return static_cast<Kind>(y % 4);
    };
    // Indexed by Kind, so the order must match the enum. BLANK is mode 1 with the forced blank bit
    // (0x80), which must give white instead of the backdrop.
    const u32 dispcnt[] = {1u << 16, 0u << 16, 2u << 16, (1u << 16) | 0x80};
    for (u32 scale : {1u, 2u}) {
        ASSERT_TRUE(gpu->SetFramebufferSize(256 * scale, 192 * scale));
        // The new size is only pending until this call, so it has to come before the first line is
        // drawn.
        gpu->ApplyPendingFramebufferSettings();
        SetMode(1, 0);
        for (u32 y = 0; y < GPU_SCREEN_HEIGHT; ++y) {
            SetMode(0, dispcnt[kindOf(y)]);
            gpu->DrawScanline(y);
        }
        gpu->FinishFrame();
        // The picture is read with a 256 pixel row at both scales, so the 2x pass checks the
        // native size result.
        const u16* upper = gpu->ScreenPixels(0);
        for (u32 y = 0; y < 192; ++y) {
            const Kind k = kindOf(y);
            for (u32 x = 0; x < 256; ++x) {
                const u16 expected = k == LAYERS ? 0x1234 | 0x8000
                                     : k == VRAM ? Pattern(0, x, y) | 0x8000
                                                 : 0xFFFF;
                ASSERT_EQ(upper[y * 256 + x], expected)
                    << "scale " << scale << " line " << y << " kind " << k << " x " << x;
            }
        }
    }
}

TEST_F(GpuDisplay, ScreenSwapMovesTheMainPicture) {
    WriteLE16(mmu.PaletteMemory, 0x400, 0x0567);
    SetMode(0, 2u << 16);
    SetMode(1, 1u << 16);
    WriteLE16(mmu.vram, 0, 0x0123);
    EXPECT_EQ(gpu->MainEngineScreen(), 0);
    // Both screens are reassigned, so engine A's picture moves to screen 1 and engine B's backdrop
    // to screen 0.
    gpu->screens[0].AttachEngine(1);
    gpu->screens[1].AttachEngine(0);
    EXPECT_EQ(gpu->MainEngineScreen(), 1);
    DrawFrame();
    EXPECT_EQ(gpu->ScreenPixels(0)[0], 0x0567 | 0x8000);
    EXPECT_EQ(gpu->ScreenPixels(1)[0], 0x0123 | 0x8000);
    // Reset restores the power-on assignment: engine A on the upper screen.
    gpu->Reset();
    EXPECT_EQ(gpu->MainEngineScreen(), 0);
}

struct RecordingListener final : GpuFrameListener {
    int begins = 0, ends = 0;
    bool lastSkip = false;
    DisplayInfo lastInfo;
    u16 firstPixelAtEnd = 0;
    void FrameBegin(u64, bool skip, u64, u8*) override { ++begins, lastSkip = skip; }
    void FrameEnd(bool skip, const DisplayInfo& info) override {
        ++ends;
        lastSkip = skip;
        lastInfo = info;
        // The pixel is read inside the callback, which proves the picture is already complete when
        // the event arrives. The cast to u16 relies on the 16-bit colour format that the test
        // checks.
        firstPixelAtEnd = static_cast<const u16*>(info.masterFramebuffer)[0];
    }
};

TEST_F(GpuDisplay, FrameEventsAndSkippedFrames) {
    RecordingListener listener;
    gpu->SetFrameListener(&listener);
    gpu->FinishFrame(); // nothing begun: no frame end
    EXPECT_EQ(listener.ends, 0);

    SetMode(0, 0);
    DrawFrame();
    EXPECT_EQ(listener.begins, 1);
    EXPECT_EQ(listener.ends, 1);
    EXPECT_FALSE(listener.lastSkip);
    EXPECT_EQ(listener.firstPixelAtEnd, 0xFFFF);
    EXPECT_EQ(listener.lastInfo.colorFormat, PIXEL_FORMAT_RGBA5551);
    EXPECT_EQ(listener.lastInfo.upperEngine, 0);
    EXPECT_EQ(listener.lastInfo.masterFramebuffer, gpu->CurrentPage());
    gpu->FinishFrame(); // a second end of the same frame is not reported
    EXPECT_EQ(listener.ends, 1);

    // A skipped frame is begun and ended but draws nothing.
    WriteLE16(mmu.PaletteMemory, 0, 0x0042);
    SetMode(0, 1u << 16);
    gpu->skipFrame = true;
    DrawFrame();
    EXPECT_EQ(listener.begins, 2);
    EXPECT_EQ(listener.ends, 2);
    EXPECT_TRUE(listener.lastSkip);
    // The white of the previous frame is still there; a drawn frame would have shown 0x8042.
    EXPECT_EQ(gpu->ScreenPixels(0)[0], 0xFFFF);
    gpu->skipFrame = false;
    DrawFrame();
    EXPECT_EQ(gpu->ScreenPixels(0)[0], 0x0042 | 0x8000);
    // The listener is local to this test while the core lives on in the fixture, so it is detached
    // before it goes out of scope.
    gpu->SetFrameListener(nullptr);
}

TEST(GpuConvert, Rgba5551To8888And888) {
    // Red is in the low five bits and bit 15 is alpha. In 0x4210 each channel is 16, which widens
    // to (16 << 3) | (16 >> 2) = 0x84, and the clear bit 15 gives alpha 0.
    const u16 src[] = {0x0000, 0x801F, 0x83E0, 0xFC00, 0xFFFF, 0x4210};
    const u32 want8888[] = {0x00000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF, 0x00848484};
    u32 out[6];
    ConvertColor5551To8888(src, out, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], want8888[i]) << i;
    u8 rgb[18];
    ConvertColor5551To888(src, rgb, 6);
    // Three bytes per pixel, red first: index 3 is the red of pixel 1, 7 the green of pixel 2, 11
    // the blue of pixel 3 and 15 the red of pixel 5.
    EXPECT_EQ(rgb[3], 0xFF);
    EXPECT_EQ(rgb[4], 0x00);
    EXPECT_EQ(rgb[7], 0xFF);
    EXPECT_EQ(rgb[11], 0xFF);
    EXPECT_EQ(rgb[15], 0x84);
}

} // namespace
