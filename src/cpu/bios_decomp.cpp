// BIOS decompression and unfilter services. Every loop is bounded by the output length
// the header gives, so a damaged stream ends the call instead of hanging the emulator.
#include <cstdio>
#include "cpu/bios_services.h"
#include "utils/log.h"

namespace bios {

namespace {

// The source and its end must lie at or above 0x02000000 (not in the BIOS / TCM area).
// The services take at least this many cycles per byte they give (per bit read for Huffman), so
// a guest calling them in a loop gets through no more work per frame than the console could.
constexpr u64 DECOMP_UNIT_CYCLES = 2;
VL_FORCEINLINE u32 DecompCycles(u64 units) {
    return SaturateCycles(units * DECOMP_UNIT_CYCLES);
}

VL_FORCEINLINE bool SourceAccepted(u32 r0, u32 header) {
    const u32 p = r0 + 4;
    const u32 n = (header >> 8) & 0x1FFFFF;
    return (p & 0x0E000000) != 0 && ((n + p) & 0x0E000000) != 0;
}

// The header word of the stream at R0: where its data starts and how many bytes it gives;
// false when the source is refused.
template <int P> VL_FORCEINLINE bool ReadStreamHeader(u32& src, u32& remaining) {
    const u32 r0 = CpuOf<P>().R[0];
    const u32 header = Read32<P>(r0);
    if (!SourceAccepted(r0, header)) return false;
    src = r0 + 4;
    remaining = header >> 8;
    return true;
}

// Output bytes straight to memory, or (HALF) gathered in pairs for 16-bit-only memories: a byte
// waiting for its partner counts for the window, but is read back from memory as it was.
struct SinkState {
    u32 dest, pending, low;
};
template <int P, bool HALF> VL_FORCEINLINE void Put(SinkState& o, u8 v) {
    if constexpr (!HALF) {
        Write8<P>(o.dest++, v);
    } else if (!o.pending) {
        o.low = v;
        o.pending = 1;
    } else {
        Write16<P>(o.dest, (u16)(o.low | (v << 8)));
        o.dest += 2;
        o.pending = 0;
    }
}
VL_FORCEINLINE u32 WindowBase(const SinkState& o) {
    return o.dest + o.pending;
}

// A slice gives about this many bytes (Huffman: reads this many bits).
constexpr u32 SLICE_UNITS = (u32)(SLICE_CYCLES / DECOMP_UNIT_CYCLES);

// LZ77 and run-length streams: the output still to come; LZ77's flag byte and how many of its
// eight blocks are done (8: the next byte is a flag byte). Slices end between blocks or runs.
struct StreamState {
    u32 src, remaining, flags, block;
    SinkState out;
};

template <int P, bool HALF> bool Lz77Run(StreamState& s) {
    const u32 stopAt = s.remaining > SLICE_UNITS ? s.remaining - SLICE_UNITS : 0;
    while (s.remaining > stopAt) {
        if (s.block == 8) {
            s.flags = Read8<P>(s.src++);
            s.block = 0;
        }
        const bool copy = s.flags & 0x80;
        s.flags = (u8)(s.flags << 1);
        s.block++;
        if (copy) {
            const u8 b1 = Read8<P>(s.src), b2 = Read8<P>(s.src + 1);
            s.src += 2;
            const u32 disp = ((b1 & 0x0F) << 8) | b2;
            const u32 count = (b1 >> 4) + 3;
            u32 window = WindowBase(s.out) - disp - 1;
            for (u32 k = 0; k < count; k++) {
                Put<P, HALF>(s.out, Read8<P>(window++));
                if (--s.remaining == 0) return true;
            }
        } else {
            Put<P, HALF>(s.out, Read8<P>(s.src++));
            if (--s.remaining == 0) return true;
        }
    }
    return false;
}

template <int P, bool HALF> bool RunLengthRun(StreamState& s) {
    const u32 stopAt = s.remaining > SLICE_UNITS ? s.remaining - SLICE_UNITS : 0;
    while (s.remaining > stopAt) {
        const u8 f = Read8<P>(s.src++);
        if (f & 0x80) {
            const u8 v = Read8<P>(s.src++);
            for (u32 k = 0, n = (f & 0x7F) + 3; k < n; k++) {
                Put<P, HALF>(s.out, v);
                if (--s.remaining == 0) return true;
            }
        } else {
            for (u32 k = 0, n = (f & 0x7F) + 1; k < n; k++) {
                Put<P, HALF>(s.out, Read8<P>(s.src++));
                if (--s.remaining == 0) return true;
            }
        }
    }
    return false;
}

template <int P, bool HALF, bool LZ> u32 StreamSlice(StreamState& s) {
    const u32 before = s.remaining;
    const bool done = LZ ? Lz77Run<P, HALF>(s) : RunLengthRun<P, HALF>(s);
    constexpr u32 KIND =
        LZ ? (HALF ? SLICED_LZ77_VRAM : SLICED_LZ77_WRAM) : (HALF ? SLICED_RL_VRAM : SLICED_RL_WRAM);
    return EndSlice<P>(KIND, s, done, DecompCycles(before - s.remaining));
}

template <int P, bool HALF, bool LZ> u32 StartStream() {
    StreamState s{};
    if (!ReadStreamHeader<P>(s.src, s.remaining)) return 0;
    if (s.remaining == 0) return 1;
    s.block = 8;
    s.out.dest = CpuOf<P>().R[1];
    return StreamSlice<P, HALF, LZ>(s);
}

// Huffman: the tree, the bit stream and the output word being packed, and the walk in the tree.
// Each step moves at least 2 bytes further into the tree, which spans at most 512 bytes: a walk
// longer than that has left the tree and can never reach a symbol.
constexpr u32 MAX_WALK = 256;
struct HuffmanState {
    s32 remaining;
    u32 eightBit, root, tree, stream, bits;
    s32 bitPos;
    u32 dest, word, wordShift, nibblePending, nibbleLow, q, walk, node;
};

template <int P> u32 HuffmanSlice(HuffmanState& s) {
    u32 bitsRead = 0;
    bool done = true;
    while (s.remaining > 0) {
        if (bitsRead == SLICE_UNITS) {
            done = false;
            break;
        }
        if (s.bitPos < 0) {
            s.stream += 4;
            s.bits = Read32<P>(s.stream);
            s.bitPos = 31;
        }
        const u32 bit = (s.bits >> s.bitPos--) & 1;
        s.q = s.q == 0 ? 1 : s.q + (s.node & 0x3F) * 2 + 2;
        const bool isSymbol = bit ? (s.node & 0x40) : (s.node & 0x80);
        s.node = Read8<P>(s.tree + s.q + bit);
        ++bitsRead;
        if (!isSymbol) {
            if (++s.walk > MAX_WALK) break;
            continue;
        }
        s.q = 0;
        s.walk = 0;
        const u32 symbol = s.node;
        s.node = s.root;

        u32 outByte;
        if (s.eightBit) {
            outByte = symbol;
        } else {
            if (!s.nibblePending) {
                s.nibbleLow = symbol;
                s.nibblePending = 1;
                continue;
            }
            // The symbol bytes are combined unmasked, as the BIOS does.
            outByte = s.nibbleLow | (symbol << 4);
            s.nibblePending = 0;
        }
        s.word |= outByte << s.wordShift;
        s.wordShift += 8;
        if (s.wordShift == 32) {
            Write32<P>(s.dest, s.word);
            s.dest += 4;
            s.remaining -= 4;
            s.word = 0;
            s.wordShift = 0;
        }
    }
    return EndSlice<P>(SLICED_HUFFMAN, s, done, DecompCycles(bitsRead));
}

// BitUnPack: units of w bits of each source byte widened to v bits, offset added; n source bytes
// of length done.
struct BitUnpackState {
    u32 length, n, w, v, offset, offsetZeros, src, dest, out, pos;
};

template <int P> u32 BitUnpackSlice(BitUnpackState& s) {
    const u32 perByte = 8 / s.w, room = SLICE_UNITS / perByte;
    const u32 start = s.n, end = s.length - s.n > room ? s.n + room : s.length;
    const u32 unitMask = 0xFFu >> (8 - s.w);
    for (; s.n < end; s.n++) {
        u32 byte = Read8<P>(s.src++);
        for (u32 k = 0; k < perByte; k++, byte >>= s.w) {
            const u32 unit = byte & unitMask;
            const u32 value = unit ? unit + s.offset : (s.offsetZeros ? s.offset : 0);
            s.out |= value << s.pos;
            s.pos += s.v;
            if (s.pos >= 32) {
                Write32<P>(s.dest, s.out);
                s.dest += 4;
                s.out = 0;
                s.pos = 0;
            }
        }
    }
    return EndSlice<P>(SLICED_BITUNPACK, s, s.n == s.length, DecompCycles((u64)(end - start) * perByte));
}

// The difference unfilters: units of W bytes, done of length so far.
struct DiffState {
    u32 length, done, src, dest, value;
};

template <int P, int W> u32 DiffSlice(DiffState& s, u64 units) {
    const u32 start = s.done, left = s.length > s.done ? s.length - s.done : 0;
    const u32 end = left > SLICE_UNITS / W ? s.done + SLICE_UNITS / W : s.done + left;
    for (; s.done < end; s.done++) {
        if constexpr (W == 1) {
            s.value = (u8)(s.value + Read8<P>(s.src + s.done));
            Write8<P>(s.dest + s.done, (u8)s.value);
        } else {
            s.value = (u16)(s.value + Read16<P>(s.src + 2 * s.done));
            Write16<P>(s.dest + 2 * s.done, (u16)s.value);
        }
    }
    return EndSlice<P>(W == 1 ? SLICED_DIFF8 : SLICED_DIFF16, s, s.done >= s.length,
                       DecompCycles((units + end - start) * W));
}

// The first unit is always written; a length of 0 or 1 ends there.
template <int P, int W> u32 StartDiff(const char* name) {
    const ArmCpu& cpu = CpuOf<P>();
    const u32 header = Read32<P>(cpu.R[0]);
    if ((header & 0x0F) != (u32)W) VL_WARN_REPEATED("WARNING: incorrect header passed to %s\n", name);
    if ((header & 0xF0) != 0x80) VL_WARN_REPEATED("WARNING: incorrect header passed to %s\n", name);
    DiffState s{(header >> 8) / W, 1, cpu.R[0] + 4, cpu.R[1], 0};
    if constexpr (W == 1) {
        s.value = Read8<P>(s.src);
        Write8<P>(s.dest, (u8)s.value);
    } else {
        s.value = Read16<P>(s.src);
        Write16<P>(s.dest, (u16)s.value);
    }
    return DiffSlice<P, W>(s, 1);
}

} // namespace

template <int P> u32 LZ77UnCompWram() {
    return StartStream<P, false, true>();
}

template <int P> u32 LZ77UnCompVram() {
    return StartStream<P, true, true>();
}

template <int P> u32 RLUnCompWram() {
    return StartStream<P, false, false>();
}

template <int P> u32 RLUnCompVram() {
    return StartStream<P, true, false>();
}

template <int P> u32 HuffUnComp() {
    const ArmCpu& cpu = CpuOf<P>();
    const u32 base = cpu.R[0];
    const u32 header = Read32<P>(base);
    if (!SourceAccepted(base, header)) return 0;
    HuffmanState s{};
    s.remaining = (s32)(header >> 8);
    s.eightBit = (header & 0x0F) == 8;
    const u32 treeSize = Read8<P>(base + 4);
    s.root = s.node = Read8<P>(base + 5);
    s.tree = base + 5;
    s.stream = base + 6 + 2 * treeSize;
    s.bits = Read32<P>(s.stream);
    s.bitPos = 31;
    s.dest = cpu.R[1];
    return HuffmanSlice<P>(s);
}

template <int P> u32 BitUnPack() {
    const ArmCpu& cpu = CpuOf<P>();
    const u32 rec = cpu.R[2];
    BitUnpackState s{};
    s.length = Read16<P>(rec);
    s.w = Read8<P>(rec + 2);
    if (s.w != 1 && s.w != 2 && s.w != 4 && s.w != 8) return 0;
    s.v = Read8<P>(rec + 3);
    if (s.v != 1 && s.v != 2 && s.v != 4 && s.v != 8 && s.v != 16 && s.v != 32) return 0;
    const u32 o = Read32<P>(rec + 4);
    s.offset = o & 0x7FFFFFFF;
    s.offsetZeros = o >> 31;
    s.src = cpu.R[0];
    s.dest = cpu.R[1];
    return BitUnpackSlice<P>(s);
}

template <int P> u32 Diff8bitUnFilterWram() {
    return StartDiff<P, 1>("Diff8bitUnFilterWram");
}

template <int P> u32 Diff16bitUnFilter() {
    return StartDiff<P, 2>("Diff16bitUnFilter");
}

template <int P> u32 ContinueDecompService(u32 kind) {
    const BiosProgress& p = CpuOf<P>().biosProgress;
    switch (kind) {
    case SLICED_BITUNPACK: {
        BitUnpackState s = SliceState<BitUnpackState>(p);
        return BitUnpackSlice<P>(s);
    }
    case SLICED_HUFFMAN: {
        HuffmanState s = SliceState<HuffmanState>(p);
        return HuffmanSlice<P>(s);
    }
    case SLICED_DIFF8:
    case SLICED_DIFF16: {
        DiffState s = SliceState<DiffState>(p);
        return kind == SLICED_DIFF8 ? DiffSlice<P, 1>(s, 0) : DiffSlice<P, 2>(s, 0);
    }
    default: {
        StreamState s = SliceState<StreamState>(p);
        switch (kind) {
        case SLICED_LZ77_WRAM:
            return StreamSlice<P, false, true>(s);
        case SLICED_LZ77_VRAM:
            return StreamSlice<P, true, true>(s);
        case SLICED_RL_WRAM:
            return StreamSlice<P, false, false>(s);
        default:
            return StreamSlice<P, true, false>(s);
        }
    }
    }
}
template u32 ContinueDecompService<ARMCPU_ARM9>(u32);
template u32 ContinueDecompService<ARMCPU_ARM7>(u32);

bool DecompProgressValid(const BiosProgress& p) {
    switch (p.kind) {
    case SLICED_BITUNPACK: {
        const BitUnpackState s = SliceState<BitUnpackState>(p);
        const bool wOk = s.w == 1 || s.w == 2 || s.w == 4 || s.w == 8;
        const bool vOk = s.v == 1 || s.v == 2 || s.v == 4 || s.v == 8 || s.v == 16 || s.v == 32;
        return wOk && vOk && s.length <= 0xFFFF && s.n < s.length && s.pos < 32 && s.pos % s.v == 0 &&
               s.offsetZeros <= 1 && s.offset <= 0x7FFFFFFF;
    }
    case SLICED_HUFFMAN: {
        const HuffmanState s = SliceState<HuffmanState>(p);
        return s.remaining > 0 && s.eightBit <= 1 && s.root <= 0xFF && s.node <= 0xFF && s.bitPos >= -1 &&
               s.bitPos <= 31 && s.wordShift % 8 == 0 && s.wordShift < 32 && s.nibblePending <= 1 &&
               s.nibbleLow <= 0xFF && s.walk <= MAX_WALK;
    }
    case SLICED_DIFF8:
    case SLICED_DIFF16: {
        const DiffState s = SliceState<DiffState>(p);
        return s.length <= 0xFFFFFF && s.done >= 1 && s.done < s.length &&
               s.value <= (p.kind == SLICED_DIFF8 ? 0xFFu : 0xFFFFu);
    }
    default: {
        const StreamState s = SliceState<StreamState>(p);
        return s.remaining > 0 && s.remaining <= 0xFFFFFF && s.block <= 8 && s.flags <= 0xFF &&
               s.out.pending <= 1 && s.out.low <= 0xFF;
    }
    }
}

BIOS_DECOMP_SERVICES(BIOS_INSTANTIATE)

} // namespace bios
