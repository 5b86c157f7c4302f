// Cost of widening one native 16-bit line: the table form at a width off a multiple of 256 (640, three
// lines), beside the fixed two-fold form with its two lines.
#include "gpu/line_expand.h"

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
