// Frames per second of a busy 2D scene on the main engine: four backgrounds (three text layers, one
// rotated 256-colour bitmap), 128 tiled sprites (some semi-transparent), two windows and alpha
// blending; the sub engine shows one text layer. Per output format at 1x and 4x.
#include "core/MMU.h"
#include "core/vram.h"
#include "gfx3d/renderer.h"
#include "gpu/bg_affine.h"
#include "gpu/bg_scaled.h"
#include "gpu/bg_text.h"
#include "gpu/engine2d.h"
#include "gpu/gpu.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void Poke16(u32 ioOff, u16 v) {
    WriteLE16(mmu.arm9Io, ioOff, v);
}
void Poke32(u32 ioOff, u32 v) {
    WriteLE32(mmu.arm9Io, ioOff, v);
}

void BuildBusyScene(GpuCore& gpu) {
    Vram_WriteBankControl(0, 0x81); // A: engine A BG
    Vram_WriteBankControl(1, 0x89); // B: engine A BG + 128 KB
    Vram_WriteBankControl(2, 0x84); // C: engine B BG
    Vram_WriteBankControl(4, 0x82); // E: engine A OBJ
    u8* bgA = mmu.vram;             // bank A is the store's first 128 KB
    for (u32 i = 0; i < 0x40000; ++i)
        bgA[i] = static_cast<u8>((i * 37) ^ (i >> 9));
    for (u32 i = 0; i < 0x20000; ++i)
        mmu.vram[0x40000 + i] = static_cast<u8>(i * 11); // bank C
    for (u32 i = 0; i < 0x10000; ++i)
        mmu.vram[0x80000 + i] = static_cast<u8>((i % 7) ? i * 5 : 0); // bank E: sprite tiles
    for (u32 i = 0; i < 0x800; i += 2)
        WriteLE16(mmu.PaletteMemory, i, static_cast<u16>(i * 0x1357));
    // 128 sprites of 32x32, 16 colours, over the whole screen, every fourth semi-transparent.
    for (u32 n = 0; n < 128; ++n) {
        const u16 a0 = static_cast<u16>(((n * 23) % 192) | ((n % 4 == 0) ? 0x0400 : 0));
        const u16 a1 = static_cast<u16>(((n * 41) % 256) | (2u << 14)); // size 32x32
        const u16 a2 = static_cast<u16>(((n * 16) & 0x3FF) | ((n & 3) << 10) | ((n & 15) << 12));
        WriteLE16(mmu.OamMemory, n * 8 + 0, a0);
        WriteLE16(mmu.OamMemory, n * 8 + 2, a1);
        WriteLE16(mmu.OamMemory, n * 8 + 4, a2);
    }
    Engine2D& a = gpu.mainEngine;
    // Mode 3: BG0-2 text (16 and 256 colours, 512-wide), BG3 extended 256-colour bitmap rotated.
    Poke16(0x08, 0 | (1 << 2) | (0 << 8));
    Poke16(0x0A, 1 | (2 << 2) | (4 << 8) | 0x80 | (1 << 14));
    Poke16(0x0C, 2 | (1 << 2) | (8 << 8) | (3 << 14));
    Poke16(0x0E, 3 | 0x80 | (8 << 8) | (1 << 14) | 0x2000);
    for (int bg = 0; bg < 3; ++bg) {
        Poke16(0x10 + 4 * bg, static_cast<u16>(17 * bg + 3));
        Poke16(0x12 + 4 * bg, static_cast<u16>(9 * bg + 1));
    }
    Poke16(0x30, 0x00F0);
    Poke16(0x32, 0x0030);
    Poke16(0x34, static_cast<u16>(-0x0030));
    Poke16(0x36, 0x00F0);
    Poke32(0x38, 12 << 8);
    Poke32(0x3C, 5 << 8);
    Poke16(0x40, (20 << 8) | 200);
    Poke16(0x44, (10 << 8) | 180);
    Poke16(0x42, (100 << 8) | 250);
    Poke16(0x46, (50 << 8) | 150);
    Poke16(0x48, 0x3F3F);
    Poke16(0x4A, 0x001F);
    Poke16(0x50, 0x0001 | 0x0010 | 0x0040 | 0x0E00 | 0x2000);
    Poke16(0x52, 10 | (6 << 8));
    Poke32(0x00, 0x10000 | 3 | 0x1F00 | 0x6000 | 0x10);
    a.LatchDisplayControl();
    for (int bg = 0; bg < 4; ++bg) {
        a.LatchBgControl(bg);
        a.LatchBgScroll(bg);
    }
    a.LatchAffineOrigin(0x38, 8);
    a.LatchWindowInside();
    a.LatchWindowOutside();
    a.LatchBlendControl();
    a.LatchBlendFactors();
    // Engine B: one text layer.
    WriteLE16(mmu.arm9Io, 0x1008, 1 << 2);
    WriteLE32(mmu.arm9Io, 0x1000, 0x10100);
    gpu.subEngine.LatchDisplayControl();
    gpu.subEngine.LatchBgControl(0);
}

void BM_Frame2DBusy(benchmark::State& state) {
    const u32 scale = static_cast<u32>(state.range(0));
    const OutputPixelFormat formats[] = {PIXEL_FORMAT_RGBA5551, PIXEL_FORMAT_RGBA6665, PIXEL_FORMAT_RGBA8888};
    const OutputPixelFormat format = formats[state.range(1)];
    auto gpu = std::make_unique<GpuCore>();
    GpuCore* previous = gpuCore;
    gpuCore = gpu.get();
    gpu->SetFramebufferSize(256 * scale, 192 * scale);
    gpu->SetOutputFormat(format);
    gpu->ApplyPendingFramebufferSettings();
    BuildBusyScene(*gpu);
    for (auto _ : state) {
        for (u32 line = 0; line < GPU_SCREEN_HEIGHT; ++line)
            gpu->DrawScanline(line);
        gpu->FinishFrame();
        benchmark::DoNotOptimize(gpu->ScreenPixels(0)[100]);
    }
    gpuCore = previous;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(scale) + "x " +
                   (state.range(1) == 0   ? "5551"
                    : state.range(1) == 1 ? "6665"
                                          : "8888"));
}
BENCHMARK(BM_Frame2DBusy)->Args({1, 0})->Args({1, 1})->Args({1, 2})->Args({4, 0})->Args({4, 1})->Args({4, 2});

// The busy scene drawn once as the current core, for the per-line figures (line 100's record); the
// previous core back at the end.
struct BusySceneLines {
    std::unique_ptr<GpuCore> gpu = std::make_unique<GpuCore>();
    GpuCore* previous = gpuCore;
    BusySceneLines() {
        gpuCore = gpu.get();
        BuildBusyScene(*gpu);
        for (u32 line = 0; line < GPU_SCREEN_HEIGHT; ++line)
            gpu->DrawScanline(line);
    }
    ~BusySceneLines() { gpuCore = previous; }
    BusySceneLines(const BusySceneLines&) = delete;
    BusySceneLines& operator=(const BusySceneLines&) = delete;
};

// Per-line figures of the background paths on the busy scene's layers: text lines (BG0, 16 colours;
// BG1, 256 colours, 512 wide; scrolled), one rotated 256-colour bitmap line (BG3), and the native
// 16-pixel composite.
void BM_BgLine(benchmark::State& state) {
    BusySceneLines scene;
    Engine2D& e = scene.gpu->mainEngine;
    LineCompositeState& s = e.lineStates[100];
    const int which = static_cast<int>(state.range(0));
    s.currentLayerId = which == 6 || which == 7 || which >= 10   ? 0
                       : which == 1 || (which >= 4 && which < 8) ? 3
                                                                 : 1;
    s.currentBgLayer = &e.bgLayers[s.currentLayerId];
    AffineBgParams p;
    std::memcpy(&p, e.ioRegisters + 0x30, sizeof p);
    const AffineBgParams straight{0x100, 0, 0, 0x100, 12 << 8, 100 << 8};
    if (which == 9) { // row 100 of BG3 as a picture: opaque, with a transparent span of 40 pixels
        const u32 row = s.currentBgLayer->bitmapBase + 100 * s.currentBgLayer->width * 2;
        for (u32 x = 0; x < s.currentBgLayer->width; ++x) {
            const u32 tx = (x + 12) & (s.currentBgLayer->width - 1);
            WriteLE16(const_cast<u8*>(VramPointer(row + 2 * x)), 0,
                      static_cast<u16>(tx >= 150 && tx < 190 ? 0x1234 : 0x8000 | (x * 0x111)));
        }
    }
    if (which >= 10) { // BG0's map row of line 100 as a text screen: one palette, no flips, a third
        // of the tiles clear on the line, the others' row half transparent (glyphs)
        const BgLayerState& bg0 = e.bgLayers[0];
        const u32 mapRow = bg0.tileMapBase + ((101 >> 3) & 31) * 64;
        for (u32 k = 0; k < 32; ++k) {
            const u32 tile = k % 3 == 0 ? 0 : 1 + (k * 5) % 200;
            WriteLE16(const_cast<u8*>(VramPointer(mapRow + 2 * k)), 0, static_cast<u16>(tile | (3u << 12)));
            WriteLE32(const_cast<u8*>(VramPointer(bg0.tileBase + tile * 32 + (101 & 7) * 4)), 0,
                      tile == 0 ? 0u : 0x01100110u * (tile % 7 + 1));
        }
    }
    for (auto _ : state) {
        if (which == 0)
            DrawTextBgLine<EffectMode::Copy, false, true, false>(e, s, 17, 101);
        else if (which == 1)
            RenderAffineBgPixels<AffineFetch::Bitmap256, true, EffectMode::Copy, false, true, false>(
                e, s, p, s.currentBgLayer->bitmapBase, 0, e.bgPalette);
        else if (which == 2)
            CompositeBgNativeLine<EffectMode::UnknownEffect, true>(e, s);
        else if (which == 3)
            CompositeBgNativeLine<EffectMode::Copy, false>(e, s);
        else if (which == 4 || which == 9)
            CopyDirectBitmapRowToNative<true>(s, straight, s.currentBgLayer->bitmapBase);
        else if (which == 6) {
            DrawTextBgLine<EffectMode::Copy, false, true, false>(e, s, 3, 101);
            CompositeBgNativeLine<EffectMode::Copy, false>(e, s);
        } else if (which == 7 || which == 8 || which >= 10) {
            s.backdropPending = which == 11; // the layer drawn first, the backdrop not yet in the line
            CopyTextBgLineToNative(e, s, which >= 10 ? 0 : 3, 101);
        } else {
            RenderAffineBgPixels<AffineFetch::BitmapDirect, true, EffectMode::Copy, false, true, false>(
                e, s, straight, s.currentBgLayer->bitmapBase, 0, e.bgPalette);
            CompositeBgNativeLine<EffectMode::Copy, false>(e, s);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 256);
    state.SetLabel(
        which == 0    ? "text line"
        : which == 1  ? "rotated bitmap line"
        : which == 2  ? "native composite, blend+window"
        : which == 3  ? "native composite, copy"
        : which == 4  ? "direct bitmap row straight to the native line"
        : which == 5  ? "direct bitmap row through the work lines"
        : which == 6  ? "16-colour text line through the work lines and the copy"
        : which == 7  ? "16-colour text line straight to the native line"
        : which == 8  ? "256-colour text line straight to the native line"
        : which == 9  ? "opaque direct bitmap row with a transparent span straight to the native line"
        : which == 10 ? "16-colour text screen line of one palette straight to the native line"
                      : "16-colour text screen line of one palette drawn first, with the backdrop");
}
BENCHMARK(BM_BgLine)->DenseRange(0, 11);

// One line of a rotated background into the work lines at 1x, by kind (256-colour bitmap, direct
// colour bitmap, rotated tiles, extended tiles), transform (untransformed row, rotated by about 11
// degrees and scaled) and edge (256 x 256 wrapping, or clipped with the line leaving the layer a
// third of the way along), over the busy scene's VRAM.
template <AffineFetch K, bool Wrap>
void RunAffineLine(Engine2D& e, LineCompositeState& s, const AffineBgParams& p) {
    const BgLayerState& l = *s.currentBgLayer;
    const bool bitmap = K == AffineFetch::Bitmap256 || K == AffineFetch::BitmapDirect;
    RenderAffineBgPixels<K, Wrap, EffectMode::Copy, false, true, false>(
        e, s, p, bitmap ? l.bitmapBase : l.tileMapBase, l.tileBase, e.bgPalette);
}
template <bool Wrap>
void RunAffineKind(int kind, Engine2D& e, LineCompositeState& s, const AffineBgParams& p) {
    switch (kind) {
    case 0:
        RunAffineLine<AffineFetch::Bitmap256, Wrap>(e, s, p);
        break;
    case 1:
        RunAffineLine<AffineFetch::BitmapDirect, Wrap>(e, s, p);
        break;
    case 2:
        RunAffineLine<AffineFetch::AffineTiled, Wrap>(e, s, p);
        break;
    default:
        RunAffineLine<AffineFetch::ExtTiled, Wrap>(e, s, p);
        break;
    }
}
void BM_AffineBgLine(benchmark::State& state) {
    BusySceneLines scene;
    Engine2D& e = scene.gpu->mainEngine;
    LineCompositeState& s = e.lineStates[100];
    BgLayerState layer = e.bgLayers[3];
    layer.width = layer.height = 256;
    const bool wrap = state.range(2) == 0;
    layer.wrap = wrap;
    s.currentLayerId = 3;
    s.currentBgLayer = &layer;
    const int kind = static_cast<int>(state.range(0));
    const s32 x0 = wrap ? 12 << 8 : 170 << 8;
    AffineBgParams p{0x100, 0, 0, 0x100, x0, 100 << 8};
    if (state.range(1)) p = AffineBgParams{0xF0, 0x30, -0x30, 0xF0, x0, 100 << 8};
    for (auto _ : state) {
        if (wrap)
            RunAffineKind<true>(kind, e, s, p);
        else
            RunAffineKind<false>(kind, e, s, p);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 256);
    static const char* const kinds[] = {"256-colour bitmap", "direct bitmap", "rotated tiles",
                                        "extended tiles"};
    state.SetLabel(std::string(kinds[kind]) + (state.range(1) ? ", rotated" : ", untransformed") +
                   (wrap ? ", wrap" : ", clip"));
}
BENCHMARK(BM_AffineBgLine)->ArgsProduct({{0, 1, 2, 3}, {0, 1}, {0, 1}});

} // namespace

namespace {
// A 3D picture of the scaled size over an empty 2D scene (every line promoted with the backdrop
// alone): the frame with the backdrop-fill worker (1) and with every line filled inline (0).
class FixedFrame3D final : public Renderer3D {
  public:
    const u32* GetReadBuffer32() override { return frame.data(); }
    std::vector<u32> frame;
};

void BM_Frame3DOverBackdrop(benchmark::State& state) {
    const u32 scale = static_cast<u32>(state.range(0));
    auto gpu = std::make_unique<GpuCore>();
    GpuCore* previous = gpuCore;
    Renderer3DView* previousRenderer = renderer3DView;
    gpuCore = gpu.get();
    renderer3DView = nullptr;
    gpu->SetOutputFormat(PIXEL_FORMAT_RGBA8888);
    gpu->SetFramebufferSize(256 * scale, 192 * scale);
    gpu->ApplyPendingFramebufferSettings();
    FixedFrame3D renderer;
    renderer.width = 256 * scale;
    renderer.height = 192 * scale;
    renderer.outputFormat = PIXEL_FORMAT_RGBA8888;
    renderer.frame.resize(renderer.width * renderer.height);
    // A model in the middle of the picture, nothing around it.
    for (u64 y = 0; y < renderer.height; ++y)
        for (u64 x = 0; x < renderer.width; ++x) {
            const bool inside = x > renderer.width / 3 && x < renderer.width * 2 / 3;
            renderer.frame[y * renderer.width + x] = inside ? 0xFF000000u | static_cast<u32>(x * y) : 0;
        }
    renderer3DView = &renderer;
    for (Engine2D* e : {static_cast<Engine2D*>(&gpu->mainEngine), static_cast<Engine2D*>(&gpu->subEngine)})
        e->backdropFillAllowed = state.range(1) != 0;
    WriteLE16(mmu.PaletteMemory, 0, 0x1234);
    Poke32(0x00, 0x10000 | 0x0100 | 0x08); // BG0 = 3D
    gpu->mainEngine.LatchDisplayControl();
    gpu->mainEngine.LatchBgControl(0);
    for (auto _ : state) {
        for (u32 line = 0; line < GPU_SCREEN_HEIGHT; ++line)
            gpu->DrawScanline(line);
        gpu->FinishFrame();
        benchmark::DoNotOptimize(gpu->PresentedPixels(0));
    }
    renderer3DView = previousRenderer;
    gpuCore = previous;
    state.SetLabel(std::to_string(scale) + "x " + (state.range(1) ? "worker" : "inline"));
}
BENCHMARK(BM_Frame3DOverBackdrop)->Args({4, 0})->Args({4, 1})->Args({8, 0})->Args({8, 1});
} // namespace
