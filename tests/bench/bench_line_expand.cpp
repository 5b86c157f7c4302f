// Cost of widening one native 16-bit line: the table form at a width off a multiple of 256 (640, three
// lines), beside the fixed two-fold form with its two lines; and the opaque pass over a whole native
// screen that ends each frame.
#include "gpu/line_expand.h"
#include "gpu/line_expand_variants.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_LineExpandTable16Rows640(benchmark::State& state) {
    constexpr u64 WIDTH = 640, LINES = 3;
    RebuildScaledPixelTables(WIDTH);
    std::vector<u16> src(LINE_NATIVE_WIDTH);
    for (u32 i = 0; i < LINE_NATIVE_WIDTH; ++i)
        src[i] = static_cast<u16>(i * 0x0101);
    std::vector<u16> dst(WIDTH * LINES);
    for (auto _ : state) {
        LineExpandTemplate<LINE_HINT_TABLE, 2, true>(dst.data(), src.data(), WIDTH, LINES);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * WIDTH * LINES * 2);
}
BENCHMARK(BM_LineExpandTable16Rows640);

static void BM_LineExpandFixed16x2Rows(benchmark::State& state) {
    std::vector<u16> src(LINE_NATIVE_WIDTH, 0x7FFF);
    std::vector<u16> dst(512 * 2);
    for (auto _ : state) {
        LineExpandTemplate<2, 2, true>(dst.data(), src.data(), 512, 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 512 * 2 * 2);
}
BENCHMARK(BM_LineExpandFixed16x2Rows);

static void BM_CopyOrMask16Screen(benchmark::State& state) {
    constexpr u64 PIXELS = 256 * 192;
    std::vector<u16> screen(PIXELS);
    for (u64 i = 0; i < PIXELS; ++i)
        screen[i] = static_cast<u16>(i * 37);
    for (auto _ : state) {
        CopyOrMask16(screen.data(), screen.data(), PIXELS * 2, 0x8000);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PIXELS * 2));
}
BENCHMARK(BM_CopyOrMask16Screen);
