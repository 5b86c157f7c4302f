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

// What the copy and checksum services cost, in the calling processor's cycles. The BIOS loops
// behind them take several cycles per unit; these are estimates per unit from those loops, so
// that a guest calling the services in a loop gets through as much work per emulated frame as
// the console would, not unbounded work.
constexpr u64 SERVICE_CALL_CYCLES = 20;
constexpr u64 CPUSET_UNIT_CYCLES = 8;        // load (once for a fill), store, count, branch
constexpr u64 FASTSET_BLOCK_WORD_CYCLES = 2; // 8-word LDMIA/STMIA blocks
constexpr u64 CRC16_HALFWORD_CYCLES = 32;    // four table steps per halfword

// CpuSet and CpuFastSet: count units of 4 (wide) or 2 bytes from src, or the one value read
// at the start (fill), to dest; done of them so far. CpuFastSet moves only the first quarter of
// the words in 8-word blocks (fastUnits, charged at the block rate); the rest go one by one.
struct CopyState {
    u32 src, dest, count, done, fill, value, wide, fastUnits;
};

template <int P, int W> bool CopyRun(CopyState& s, u64& cycles) {
    const u32 left = s.count - s.done;
    u32 fast = s.done < s.fastUnits ? s.fastUnits - s.done : 0;
    if (fast > left) fast = left;
    // This slice's units: fast ones first, then the others, up to the slice's cycles.
    const u64 fastTaken =
        fast < SLICE_CYCLES / FASTSET_BLOCK_WORD_CYCLES ? fast : SLICE_CYCLES / FASTSET_BLOCK_WORD_CYCLES;
    u64 taken = fastTaken, cost = fastTaken * FASTSET_BLOCK_WORD_CYCLES;
    if (fastTaken == fast) {
        const u64 room = (SLICE_CYCLES - cost + CPUSET_UNIT_CYCLES - 1) / CPUSET_UNIT_CYCLES;
        const u64 slow = left - fast < room ? left - fast : room;
        taken += slow;
        cost += slow * CPUSET_UNIT_CYCLES;
    }
    u32 dest = s.dest + s.done * W;
    if (s.fill) {
        for (u64 k = 0; k < taken; k++, dest += W)
            WriteUnit<P, W>(dest, s.value);
    } else {
        for (u32 k = 0, src = s.src + s.done * W; k < taken; k++, src += W, dest += W)
            WriteUnit<P, W>(dest, ReadUnit<P, W>(src));
    }
    s.done += (u32)taken;
    cycles += cost;
    return s.done == s.count;
}

template <int P> u32 CopySlice(u32 kind, CopyState& s, u64 cycles) {
    const bool done = s.wide ? CopyRun<P, 4>(s, cycles) : CopyRun<P, 2>(s, cycles);
    return EndSlice<P>(kind, s, done, cycles);
}

template <int P> u32 StartCopy(u32 kind, bool wide, bool fill, u32 count, u32 fastUnits) {
    const ArmCpu& cpu = CpuOf<P>();
    const u32 step = wide ? 4 : 2;
    CopyState s{cpu.R[0] & ~(step - 1), cpu.R[1] & ~(step - 1), count, 0, fill, 0, wide, fastUnits};
    if (fill) s.value = wide ? ReadUnit<P, 4>(s.src) : ReadUnit<P, 2>(s.src);
    return CopySlice<P>(kind, s, SERVICE_CALL_CYCLES);
}

// GetCRC16 over n halfwords from addr; the result goes to R0 (and the last halfword to R3) at the end.
struct Crc16State {
    u32 crc, addr, last, n, done;
};

template <int P> u32 Crc16Slice(Crc16State& s, u64 cycles) {
    const u64 room = SLICE_CYCLES / CRC16_HALFWORD_CYCLES;
    const u32 start = s.done, end = s.n - s.done > room ? s.done + (u32)room : s.n;
    u32 crc = s.crc;
    for (; s.done < end; s.done++, s.addr += 2) {
        u32 h = Read16<P>(s.addr);
        s.last = h;
        for (int nib = 0; nib < 4; nib++, h >>= 4)
            crc = (crc >> 4) ^ CRC_NIBBLE_TABLE[crc & 0xF] ^ CRC_NIBBLE_TABLE[h & 0xF];
    }
    s.crc = crc;
    cycles += (u64)(end - start) * CRC16_HALFWORD_CYCLES;
    const bool done = s.done == s.n;
    if (done) {
        ArmCpu& cpu = CpuOf<P>();
        cpu.R[0] = crc;
        cpu.R[3] = s.last;
    }
    return EndSlice<P>(SLICED_CRC16, s, done, cycles);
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
    const u32 control = CpuOf<P>().R[2];
    return StartCopy<P>(SLICED_CPUSET, control & (1u << 26), control & (1u << 24), control & 0x1FFFFF, 0);
}

template <int P> u32 CpuFastSet() {
    const u32 control = CpuOf<P>().R[2];
    const u32 count = control & 0x1FFFFF;
    return StartCopy<P>(SLICED_CPUFASTSET, true, control & (1u << 24), count, (count / 4) & ~7u);
}

template <int P> u32 GetCRC16() {
    const ArmCpu& cpu = CpuOf<P>();
    Crc16State s{cpu.R[0] & 0xFFFF, cpu.R[1], 0, cpu.R[2] >> 1, 0};
    return Crc16Slice<P>(s, SERVICE_CALL_CYCLES);
}

template <int P> u32 ContinueCopyService(u32 kind) {
    const BiosProgress& p = CpuOf<P>().biosProgress;
    if (kind == SLICED_CRC16) {
        Crc16State s = SliceState<Crc16State>(p);
        return Crc16Slice<P>(s, 0);
    }
    CopyState s = SliceState<CopyState>(p);
    return CopySlice<P>(kind, s, 0);
}
template u32 ContinueCopyService<ARMCPU_ARM9>(u32);
template u32 ContinueCopyService<ARMCPU_ARM7>(u32);

bool CopyProgressValid(const BiosProgress& p) {
    if (p.kind == SLICED_CRC16) {
        const Crc16State s = SliceState<Crc16State>(p);
        return s.done < s.n && s.crc <= 0xFFFF && s.last <= 0xFFFF;
    }
    const CopyState s = SliceState<CopyState>(p);
    return s.count <= 0x1FFFFF && s.done < s.count && s.fill <= 1 && s.wide <= 1 &&
           (p.kind == SLICED_CPUSET ? s.fastUnits == 0 : s.wide && s.fastUnits == ((s.count / 4) & ~7u));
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
