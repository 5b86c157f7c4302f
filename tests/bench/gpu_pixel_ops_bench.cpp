// Per-line cost of the compositor's 16-pixel bodies (one 256-pixel line per iteration) and of master
// brightness over a whole native screen.
#include "gpu/master_brightness.h"
#include "gpu/pixel_ops_simd.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
// Supplies by member name what CompositePixels16 reads from its state argument, so a renamed field
// stops the template from compiling. The table pointers stay null throughout this file.
struct BenchLineState {
    int colorEffect = 1;
    u8 blendEva = 8, blendEvb = 8, brightnessEvy = 6;
    const u8* blendTable = nullptr;
    const u16 *brightUpTable16 = nullptr, *brightDownTable16 = nullptr;
    const u32 *brightUpTable6665 = nullptr, *brightDownTable6665 = nullptr;
    const u32 *brightUpTable8888 = nullptr, *brightDownTable8888 = nullptr;
    // Six entries, one for each layer id from 0 to 5; the current layer, 1, is set here.
    u8 firstTarget[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    // Set for ids 0, 2 and 5 only, so the ids cycling below give a line that mixes both cases.
    u8 secondTarget[6] = {0xFF, 0, 0xFF, 0, 0, 0xFF};
    s32 currentLayerId = 1;
    u16* colorCursor16 = nullptr;
    u32* colorCursor32 = nullptr;
    u8* layerIdCursor = nullptr;
};

template <OutputPixelFormat F, EffectMode Mode> void BM_CompositeLine(benchmark::State& state) {
    BuildColorEffectTables();
    std::vector<u16> src(256), dst16(256, 0x1234);
    std::vector<u32> dst32(256, 0x1F102030u);
    std::vector<u8> ids(256), pass(256);
    for (u32 i = 0; i < 256; ++i) {
        // The cast wraps the product to 16 bits: i = 68 gives 66436, stored as 900.
        src[i] = static_cast<u16>(i * 977);
        ids[i] = static_cast<u8>(i % 6);
        // Clears 37 of the 256 pixels. As 7 does not divide 16, each group of 16 holds two or
        // three cleared pixels and is never uniform.
        pass[i] = (i % 7) ? 0xFF : 0;
    }
    BenchLineState st;
    for (auto _ : state) {
        for (u32 x = 0; x < 256; x += 16) {
            // Both colour cursors move, whichever pixel width F uses. The buffers are not refilled
            // between iterations, so later passes start from what earlier ones left.
            st.colorCursor16 = dst16.data() + x;
            st.colorCursor32 = dst32.data() + x;
            st.layerIdCursor = ids.data() + x;
            CompositePixels16<F, Mode, COMPOSITOR_LAYER_BG, false, false>(st, pass.data() + x,
                                                                          src.data() + x);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_CompositeLine<PIXEL_FORMAT_RGBA5551, EffectMode::Copy>);
BENCHMARK(BM_CompositeLine<PIXEL_FORMAT_RGBA5551, EffectMode::UnknownEffect>);
BENCHMARK(BM_CompositeLine<PIXEL_FORMAT_RGBA6665, EffectMode::UnknownEffect>);
BENCHMARK(BM_CompositeLine<PIXEL_FORMAT_RGBA8888, EffectMode::Copy>);
BENCHMARK(BM_CompositeLine<PIXEL_FORMAT_RGBA8888, EffectMode::UnknownEffect>);

void BM_MasterBrightnessScreen5551(benchmark::State& state) {
    BuildColorEffectTables();
    std::vector<u16> px(256 * 192, 0x4210);
    for (auto _ : state) {
        // One call covers all 49152 pixels as a single long line, and 0x4210 is the sure input of
        // the first iteration only.
        ScaleLineBrightness_5551(px.data(), px.size(), 1, 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * px.size());
}
BENCHMARK(BM_MasterBrightnessScreen5551);

void BM_MasterBrightnessScreen32(benchmark::State& state) {
    std::vector<u32> px(256 * 192, 0xFF404040u);
    for (auto _ : state) {
        ScaleLineBrightness_32(px.data(), px.size(), 2, 1);
        benchmark::ClobberMemory();
    }
    // Items are pixels, so the reported rate compares directly with the 5551 run.
    state.SetItemsProcessed(state.iterations() * px.size());
}
BENCHMARK(BM_MasterBrightnessScreen32);
} // namespace
