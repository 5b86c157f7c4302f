// BIOS decompression and unfilter services. Every loop is bounded by the output length
// the header gives, so a damaged stream ends the call instead of hanging the emulator.
#include <cstdio>
#include "cpu/bios_services.h"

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

// Output sinks: bytes straight to memory, or gathered in pairs for 16-bit-only memories.
template <int P> struct ByteSink {
    u32 dest;
    VL_FORCEINLINE void Put(u8 v) { Write8<P>(dest++, v); }
    VL_FORCEINLINE u32 WindowBase() const { return dest; }
};

template <int P> struct HalfwordSink {
    u32 dest;
    u32 pending = 0; // 0 or 1 byte waiting for its partner
    u32 low = 0;
    VL_FORCEINLINE void Put(u8 v) {
        if (!pending) {
            low = v;
            pending = 1;
        } else {
            Write16<P>(dest, (u16)(low | (v << 8)));
            dest += 2;
            pending = 0;
        }
    }
    // A byte still waiting counts for the window, but is read back from memory as it was.
    VL_FORCEINLINE u32 WindowBase() const { return dest + pending; }
};

template <int P, class Sink> u32 Lz77(Sink sink) {
    u32 src, remaining;
    if (!ReadStreamHeader<P>(src, remaining)) return 0;
    if (remaining == 0) return 1;
    const u32 cost = DecompCycles(remaining);
    for (;;) {
        u8 flags = Read8<P>(src++);
        for (int block = 0; block < 8; block++, flags <<= 1) {
            if (flags & 0x80) {
                const u8 b1 = Read8<P>(src), b2 = Read8<P>(src + 1);
                src += 2;
                const u32 disp = ((b1 & 0x0F) << 8) | b2;
                const u32 count = (b1 >> 4) + 3;
                u32 window = sink.WindowBase() - disp - 1;
                for (u32 k = 0; k < count; k++) {
                    sink.Put(Read8<P>(window++));
                    if (--remaining == 0) return cost;
                }
            } else {
                sink.Put(Read8<P>(src++));
                if (--remaining == 0) return cost;
            }
        }
    }
}

template <int P, class Sink> u32 RunLength(Sink sink) {
    u32 src, remaining;
    if (!ReadStreamHeader<P>(src, remaining)) return 0;
    if (remaining == 0) return 1;
    const u32 cost = DecompCycles(remaining);
    for (;;) {
        const u8 f = Read8<P>(src++);
        if (f & 0x80) {
            const u8 v = Read8<P>(src++);
            for (u32 k = 0, n = (f & 0x7F) + 3; k < n; k++) {
                sink.Put(v);
                if (--remaining == 0) return cost;
            }
        } else {
            for (u32 k = 0, n = (f & 0x7F) + 1; k < n; k++) {
                sink.Put(Read8<P>(src++));
                if (--remaining == 0) return cost;
            }
        }
    }
}

} // namespace

template <int P> u32 LZ77UnCompWram() {
    return Lz77<P>(ByteSink<P>{CpuOf<P>().R[1]});
}

template <int P> u32 LZ77UnCompVram() {
    return Lz77<P>(HalfwordSink<P>{CpuOf<P>().R[1]});
}

template <int P> u32 RLUnCompWram() {
    return RunLength<P>(ByteSink<P>{CpuOf<P>().R[1]});
}

template <int P> u32 RLUnCompVram() {
    return RunLength<P>(HalfwordSink<P>{CpuOf<P>().R[1]});
}

template <int P> u32 HuffUnComp() {
    const ArmCpu& cpu = CpuOf<P>();
    const u32 base = cpu.R[0];
    const u32 header = Read32<P>(base);
    if (!SourceAccepted(base, header)) return 0;
    s32 remaining = (s32)(header >> 8);
    const bool eightBit = (header & 0x0F) == 8;

    const u32 treeSize = Read8<P>(base + 4);
    const u8 root = Read8<P>(base + 5);
    const u32 tree = base + 5;
    u32 stream = base + 6 + 2 * treeSize;
    u32 bits = Read32<P>(stream);
    int bitPos = 31;

    u32 dest = cpu.R[1];
    u32 word = 0, wordShift = 0; // symbols packed into the output word
    u32 nibblePending = 0, nibbleLow = 0;

    // Each step moves at least 2 bytes further into the tree, which spans at most 512 bytes:
    // a walk longer than that has left the tree and can never reach a symbol.
    constexpr u32 MAX_WALK = 256;
    u32 q = 0, walk = 0;
    u64 bitsRead = 0;
    u8 node = root;
    while (remaining > 0) {
        if (bitPos < 0) {
            stream += 4;
            bits = Read32<P>(stream);
            bitPos = 31;
        }
        const u32 bit = (bits >> bitPos--) & 1;
        q = q == 0 ? 1 : q + (node & 0x3F) * 2 + 2;
        const bool isSymbol = bit ? (node & 0x40) : (node & 0x80);
        node = Read8<P>(tree + q + bit);
        ++bitsRead;
        if (!isSymbol) {
            if (++walk > MAX_WALK) return DecompCycles(bitsRead);
            continue;
        }
        q = 0;
        walk = 0;
        const u8 symbol = node;
        node = root;

        u32 outByte;
        if (eightBit) {
            outByte = symbol;
        } else {
            if (!nibblePending) {
                nibbleLow = symbol;
                nibblePending = 1;
                continue;
            }
            // The symbol bytes are combined unmasked, as the BIOS does.
            outByte = nibbleLow | ((u32)symbol << 4);
            nibblePending = 0;
        }
        word |= outByte << wordShift;
        wordShift += 8;
        if (wordShift == 32) {
            Write32<P>(dest, word);
            dest += 4;
            remaining -= 4;
            word = 0;
            wordShift = 0;
        }
    }
    return DecompCycles(bitsRead);
}

template <int P> u32 BitUnPack() {
    const ArmCpu& cpu = CpuOf<P>();
    const u32 rec = cpu.R[2];
    const u32 length = Read16<P>(rec);
    const u32 w = Read8<P>(rec + 2);
    if (w != 1 && w != 2 && w != 4 && w != 8) return 0;
    const u32 v = Read8<P>(rec + 3);
    if (v != 1 && v != 2 && v != 4 && v != 8 && v != 16 && v != 32) return 0;
    const u32 o = Read32<P>(rec + 4);
    const u32 offset = o & 0x7FFFFFFF;
    const bool offsetZeros = (o >> 31) != 0;

    u32 src = cpu.R[0], dest = cpu.R[1];
    u32 out = 0, pos = 0;
    const u32 unitMask = 0xFFu >> (8 - w);
    for (u32 n = 0; n < length; n++) {
        u32 byte = Read8<P>(src++);
        for (u32 k = 0; k < 8 / w; k++, byte >>= w) {
            const u32 unit = byte & unitMask;
            const u32 value = unit ? unit + offset : (offsetZeros ? offset : 0);
            out |= value << pos;
            pos += v;
            if (pos >= 32) {
                Write32<P>(dest, out);
                dest += 4;
                out = 0;
                pos = 0;
            }
        }
    }
    return DecompCycles((u64)length * (8 / w));
}

template <int P> u32 Diff8bitUnFilterWram() {
    const ArmCpu& cpu = CpuOf<P>();
    const u32 header = Read32<P>(cpu.R[0]);
    if ((header & 0x0F) != 1) std::printf("WARNING: incorrect header passed to Diff8bitUnFilterWram\n");
    if ((header & 0xF0) != 0x80) std::printf("WARNING: incorrect header passed to Diff8bitUnFilterWram\n");
    const u32 length = header >> 8;
    const u32 src = cpu.R[0] + 4, dest = cpu.R[1];
    u8 value = Read8<P>(src);
    Write8<P>(dest, value);
    // The first unit is always written; a length of 0 or 1 ends there.
    for (u32 k = 1; k < length; k++) {
        value = (u8)(value + Read8<P>(src + k));
        Write8<P>(dest + k, value);
    }
    return DecompCycles(length ? length : 1);
}

template <int P> u32 Diff16bitUnFilter() {
    const ArmCpu& cpu = CpuOf<P>();
    const u32 header = Read32<P>(cpu.R[0]);
    if ((header & 0x0F) != 2) std::printf("WARNING: incorrect header passed to Diff16bitUnFilter\n");
    if ((header & 0xF0) != 0x80) std::printf("WARNING: incorrect header passed to Diff16bitUnFilter\n");
    const u32 units = (header >> 8) / 2;
    const u32 src = cpu.R[0] + 4, dest = cpu.R[1];
    u16 value = Read16<P>(src);
    Write16<P>(dest, value);
    // The first unit is always written; a length of 0 or 1 ends there.
    for (u32 k = 1; k < units; k++) {
        value = (u16)(value + Read16<P>(src + 2 * k));
        Write16<P>(dest + 2 * k, value);
    }
    return DecompCycles(2 * (u64)(units ? units : 1));
}

BIOS_DECOMP_SERVICES(BIOS_INSTANTIATE)

} // namespace bios
