// The inline access path and access timing, as every load, store and fetch runs them.
#include <benchmark/benchmark.h>
#include "core/MMU.h"
#include "core/io_registers.h"
#include "core/memaccess.h"
#include "core/memtiming.h"
#include "core/settings.h"
#include "iomap/iomap.h"

namespace {
void ResetForBench() {
    coreSettings.advancedTiming = true;
    IoMap_Install();
    ResetMmu();
}

void BM_MainRamRead32(benchmark::State& state) {
    ResetForBench();
    u32 addr = 0x02000000, sum = 0;
    for (auto _ : state) {
        sum += MemAccess_Read32<ARMCPU_ARM9, MEM_ACCESS_DATA>(addr);
        addr = 0x02000000 + ((addr + 4) & 0xFFFF);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_MainRamRead32);

void BM_MainRamWrite32(benchmark::State& state) {
    ResetForBench();
    u32 addr = 0x02000000, v = 0;
    for (auto _ : state) {
        MemAccess_Write32<ARMCPU_ARM7, MEM_ACCESS_DATA>(addr, v++);
        addr = 0x02000000 + ((addr + 4) & 0xFFFF);
    }
    benchmark::ClobberMemory();
}
BENCHMARK(BM_MainRamWrite32);

void BM_DtcmRead16(benchmark::State& state) {
    ResetForBench();
    u32 addr = 0x027C0000, sum = 0;
    for (auto _ : state) {
        sum += MemAccess_Read16<ARMCPU_ARM9, MEM_ACCESS_DATA>(addr);
        addr = 0x027C0000 + ((addr + 2) & 0x3FFF);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_DtcmRead16);

// A plain IO register (DISPCNT) and one with a rule (IE), through the whole path.
void BM_IoRead32(benchmark::State& state) {
    ResetForBench();
    u32 sum = 0;
    for (auto _ : state) {
        sum += MemAccess_Read32<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x04000000);
        sum += MemAccess_Read32<ARMCPU_ARM9, MEM_ACCESS_DATA>(IoAddress(REG_IE));
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_IoRead32);

// Writes that the decode sends to its different branches: a 2D engine register (stored and
// latched), a shared register (IME), a ranged one (a timer reload) and the ARM7's IME.
void BM_IoWrite16(benchmark::State& state) {
    ResetForBench();
    Mmu_Write16_Arm9(IoAddress(REG_POWCNT1), 0x820F);
    u16 v = 0;
    for (auto _ : state) {
        MemAccess_Write16<ARMCPU_ARM9, MEM_ACCESS_DATA>(IoAddress(REG_BLDY), v & 0x1F);
        MemAccess_Write16<ARMCPU_ARM9, MEM_ACCESS_DATA>(IoAddress(REG_IME), v & 1);
        MemAccess_Write16<ARMCPU_ARM9, MEM_ACCESS_DATA>(IoAddress(REG_TM0CNT_L), v);
        MemAccess_Write16<ARMCPU_ARM7, MEM_ACCESS_DATA>(IoAddress(REG_IME), v & 1);
        ++v;
    }
    benchmark::ClobberMemory();
}
BENCHMARK(BM_IoWrite16);

void BM_VramWrite16(benchmark::State& state) {
    ResetForBench();
    Mmu_Write8_Arm9(IoAddress(REG_VRAMCNT_A), 0x80); // bank A in the LCDC view
    u32 addr = 0x06800000;
    for (auto _ : state) {
        MemAccess_Write16<ARMCPU_ARM9, MEM_ACCESS_DATA>(addr, (u16)addr);
        addr = 0x06800000 + ((addr + 2) & 0x1FFFF);
    }
    benchmark::ClobberMemory();
}
BENCHMARK(BM_VramWrite16);

void BM_AccessCycles(benchmark::State& state) {
    ResetForBench();
    coreSettings.advancedTiming = state.range(0) != 0;
    u32 addr = 0x02000000, sum = 0;
    for (auto _ : state) {
        sum += MemTiming_AluMemCycles<ARMCPU_ARM9, 32, MEM_READ>(3, addr);
        sum += MemTiming_FetchCycles<ARMCPU_ARM9, 32>(addr + 0x100000);
        addr = 0x02000000 + ((addr + 4) & 0xFFFFF);
    }
    benchmark::DoNotOptimize(sum);
    coreSettings.advancedTiming = true;
}
BENCHMARK(BM_AccessCycles)->Arg(0)->Arg(1);
} // namespace
