// BIOS arithmetic, copy, checksum and table services.
#include <cmath>
#include <cstdio>
#include "cpu/bios.h"
#include "cpu/bios_services.h"

namespace bios {

namespace {
constexpr u16 CRC_NIBBLE_TABLE[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
                                      0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400};

template <int P, int W> VL_FORCEINLINE u32 ReadUnit(u32 a) {
    if constexpr (W == 4)
        return Read32<P>(a);
    else
        return Read16<P>(a);
}
template <int P, int W> VL_FORCEINLINE void WriteUnit(u32 a, u32 v) {
    if constexpr (W == 4)
        Write32<P>(a, v);
    else
        Write16<P>(a, (u16)v);
}
// Copies `count` units of W bytes from src to dest; with `fill`, repeats the one unit at src.
template <int P, int W> void CopyOrFill(u32 src, u32 dest, u32 count, bool fill) {
    if (fill) {
        const u32 v = ReadUnit<P, W>(src);
        for (u32 k = 0; k < count; k++, dest += W)
            WriteUnit<P, W>(dest, v);
    } else {
        for (u32 k = 0; k < count; k++, src += W, dest += W)
            WriteUnit<P, W>(dest, ReadUnit<P, W>(src));
    }
}

// What the copy and checksum services cost, in the calling processor's cycles. The BIOS loops
// behind them take several cycles per unit; these are estimates per unit from those loops, so
// that a guest calling the services in a loop gets through as much work per emulated frame as
// the console would, not unbounded work.
constexpr u64 SERVICE_CALL_CYCLES = 20;
constexpr u64 CPUSET_UNIT_CYCLES = 8; // load (once for a fill), store, count, branch
constexpr u64 FASTSET_BLOCK_WORD_CYCLES = 2; // 8-word LDMIA/STMIA blocks
constexpr u64 CRC16_HALFWORD_CYCLES = 32;     // four table steps per halfword

// CpuFastSet moves only the first quarter of the words in 8-word blocks; the rest go one by one.
u64 CpuFastSetCycles(u32 count) {
    const u64 fast = (count / 4) & ~7u;
    return SERVICE_CALL_CYCLES + fast * FASTSET_BLOCK_WORD_CYCLES + (count - fast) * CPUSET_UNIT_CYCLES;
}
} // namespace

template <int P> u32 Div() {
    ArmCpu& cpu = CpuOf<P>();
    if (cpu.R[1] == 0) return 0;
    // In 64 bits, 0x80000000 / -1 has its quotient 0x80000000 and remainder 0 without the
    // overflow trap the 32-bit host division would raise.
    const s64 n = (s32)cpu.R[0], d = (s32)cpu.R[1];
    const s64 q = n / d, r = n % d;
    cpu.R[0] = (u32)q;
    cpu.R[1] = (u32)r;
    cpu.R[3] = (u32)(q < 0 ? -q : q);
    return 6;
}

template <int P> u32 Sqrt() {
    ArmCpu& cpu = CpuOf<P>();
    cpu.R[0] = (u32)std::sqrt((double)cpu.R[0]);
    return 1;
}

template <int P> u32 CpuSet() {
    const ArmCpu& cpu = CpuOf<P>();
    const u32 control = cpu.R[2];
    const bool words = control & (1u << 26);
    const bool fill = control & (1u << 24);
    const u32 count = control & 0x1FFFFF;
    const u32 step = words ? 4 : 2;
    const u32 src = cpu.R[0] & ~(step - 1), dest = cpu.R[1] & ~(step - 1);
    if (words)
        CopyOrFill<P, 4>(src, dest, count, fill);
    else
        CopyOrFill<P, 2>(src, dest, count, fill);
    return SaturateCycles(SERVICE_CALL_CYCLES + (u64)count * CPUSET_UNIT_CYCLES);
}

template <int P> u32 CpuFastSet() {
    const ArmCpu& cpu = CpuOf<P>();
    const u32 control = cpu.R[2];
    const u32 count = control & 0x1FFFFF;
    CopyOrFill<P, 4>(cpu.R[0] & ~3u, cpu.R[1] & ~3u, count, control & (1u << 24));
    return SaturateCycles(CpuFastSetCycles(count));
}

template <int P> u32 GetCRC16() {
    ArmCpu& cpu = CpuOf<P>();
    u32 crc = cpu.R[0] & 0xFFFF;
    u32 addr = cpu.R[1];
    u32 last = 0;
    const u32 n = cpu.R[2] >> 1;
    for (u32 k = 0; k < n; k++, addr += 2) {
        u32 h = Read16<P>(addr);
        last = h;
        for (int nib = 0; nib < 4; nib++, h >>= 4)
            crc = (crc >> 4) ^ CRC_NIBBLE_TABLE[crc & 0xF] ^ CRC_NIBBLE_TABLE[h & 0xF];
    }
    cpu.R[0] = crc;
    cpu.R[3] = last;
    return SaturateCycles(SERVICE_CALL_CYCLES + (u64)n * CRC16_HALFWORD_CYCLES);
}

namespace {
template <int P, class T, u32 N> VL_FORCEINLINE u32 TableLookup(const T (&table)[N], const char* message) {
    ArmCpu& cpu = CpuOf<P>();
    if (cpu.R[0] < N)
        cpu.R[0] = table[cpu.R[0]];
    else
        std::printf(message, cpu.R[0]);
    return 1;
}
} // namespace

template <int P> u32 GetSineTable() {
    return TableLookup<P>(BiosSineTable, "Invalid SWI getSineTab: %08X\n");
}

template <int P> u32 GetPitchTable() {
    return TableLookup<P>(BiosPitchTable, "Invalid SWI getPitchTab: %08X\n");
}

template <int P> u32 GetVolumeTable() {
    return TableLookup<P>(BiosVolumeTable, "Invalid SWI getVolumeTab: %08X\n");
}

BIOS_MATH_SERVICES(BIOS_INSTANTIATE)

} // namespace bios
