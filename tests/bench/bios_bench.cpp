// The BIOS services that run in slices: bytes a second of a whole call of 1 MiB (every slice, as
// the frame loop would run them).
#include <benchmark/benchmark.h>

#include "core/MMU.h"
#include "core/settings.h"
#include "cpu/armcpu.h"
#include "cpu/bios.h"
#include "iomap/iomap.h"

namespace {
constexpr u32 SRC = 0x200000, DST = 0x300000, LENGTH = 0x100000;

void WholeCall(benchmark::State& state, u32 service, void (*setup)(), u32 r2) {
    coreSettings.advancedTiming = false;
    IoMap_Install();
    ResetMmu();
    setup();
    for (auto _ : state) {
        arm9Cpu.R[0] = 0x02000000 + SRC, arm9Cpu.R[1] = 0x02000000 + DST, arm9Cpu.R[2] = r2;
        u64 cycles = SwiTable[ARMCPU_ARM9][service]();
        while (arm9Cpu.biosProgress.kind)
            cycles += Bios_ContinueService<ARMCPU_ARM9>();
        benchmark::DoNotOptimize(cycles);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * LENGTH);
}

void BM_BiosLz77Wram(benchmark::State& state) {
    WholeCall(
        state, 0x11,
        [] {
            // Pairs of a literal and a copy of 18 from one back.
            WriteLE32(mmu.mainRam, SRC, 0x10 | (LENGTH << 8));
            for (u32 g = 0, a = SRC + 4; g < LENGTH / 19 + 1; g += 4, a += 13) {
                mmu.mainRam[a] = 0x55;
                for (u32 k = 0; k < 4; k++) {
                    mmu.mainRam[a + 1 + 3 * k] = (u8)(g + k);
                    mmu.mainRam[a + 2 + 3 * k] = 0xF0;
                    mmu.mainRam[a + 3 + 3 * k] = 0x00;
                }
            }
        },
        0);
}
BENCHMARK(BM_BiosLz77Wram)->Unit(benchmark::kMillisecond);

void BM_BiosHuffman(benchmark::State& state) {
    WholeCall(
        state, 0x13,
        [] {
            WriteLE32(mmu.mainRam, SRC, 0x28 | (LENGTH << 8));
            WriteLE32(mmu.mainRam, SRC + 4, 0x7978C001); // two symbols of one bit
            for (u32 w = 0; w < LENGTH / 32; w++)
                WriteLE32(mmu.mainRam, SRC + 8 + 4 * w, 0x0F0F0F0F * (w | 1));
        },
        0);
}
BENCHMARK(BM_BiosHuffman)->Unit(benchmark::kMillisecond);

void BM_BiosCpuFastSet(benchmark::State& state) {
    WholeCall(
        state, 0x0C, [] {}, LENGTH / 4);
}
BENCHMARK(BM_BiosCpuFastSet)->Unit(benchmark::kMillisecond);
} // namespace
