#pragma once
// Where the memory map tells the recompiler that code may have changed. The recompiler keeps
// one entry per emulated halfword of the memories it compiles (main RAM, the ITCM, shared WRAM,
// the ARM7's WRAM, VRAM, the wireless RAM, both BIOS images) and one byte per 256 bytes of each,
// set while an entry there is stored or a compiled block covers those bytes. A write into a marked chunk goes
// to the recompiler, which drops every block whose range covers the written bytes, so a stale block is never
// run. The recompiler publishes its tables here while it is enabled; with the interpreter they stay null and
// a write costs one test.
#include "core/processor_records.h"
#include "types.h"

enum JitCodeRegion : u32 {
    JIT_CODE_MAIN_RAM = 0, // by masked main-RAM offset
    JIT_CODE_ITCM = 1,     // by addr & 0x7FFF
    JIT_CODE_SHARED_WRAM = 2,
    JIT_CODE_ARM7_WRAM = 3,
    JIT_CODE_VRAM = 4,     // by offset in the banks' store (whichever view wrote it)
    JIT_CODE_WIRELESS = 5, // by offset in the wireless RAM
    JIT_CODE_BIOS9 = 6,    // never written; cleared by the reset alone
    JIT_CODE_BIOS7 = 7,
    JIT_CODE_REGIONS = 8,
};

struct JitBlockTableView {
    void** mainRam = nullptr; // indexed by (masked main-RAM offset >> 1)
    // One byte per 256 bytes of main RAM (masked offset >> 8), nonzero while an entry there
    // holds a block or a block covers the chunk: stores to data keep off the 64 MB entry table,
    // whose lines they would otherwise pull through the caches. Null (test fixtures with a table
    // of their own): every chunk may hold code and a write nulls its entries itself.
    const u8* mainRamCode = nullptr;
    void** itcm = nullptr;       // 16384 entries, (addr & 0x7FFF) >> 1
    void** sharedWram = nullptr; // 16384 entries, by offset in shared WRAM >> 1
    void** arm7Wram = nullptr;   // 32768 entries, by offset in the ARM7's WRAM >> 1
    // The chunk maps of the three small regions, as mainRamCode; set whenever their table is.
    const u8* itcmCode = nullptr;
    const u8* sharedWramCode = nullptr;
    const u8* arm7WramCode = nullptr;
    const u8* vramCode = nullptr;
    const u8* wirelessCode = nullptr;
    // The recompiler's handling of a write of width bytes at offset of a marked chunk.
    void (*codeWritten)(u32 region, u32 offset, u32 width) = nullptr;
    // Called when the banks' mapping to the processors' code addresses changed: the blocks
    // compiled from VRAM were found by the old mapping.
    void (*vramRemapped)() = nullptr;
};
extern JitBlockTableView jitBlocks;

// The bits of a main-RAM chunk's byte in mainRamCode: code (an entry or a block there), and the
// ARM7's steps ahead of the ARM9 (system/arm7_ahead.h) reading or writing the chunk. A write into
// a chunk with either ahead bit, or a read by the ARM9 of one the ARM7 wrote ahead, sees the two
// processors out of lock-step order: it goes to mainRamAheadConflict (the runners' handling) first.
constexpr u8 JIT_CHUNK_CODE = 0x01, JIT_CHUNK_AHEAD_READ = 0x40, JIT_CHUNK_AHEAD_WRITE = 0x80;
constexpr u8 JIT_CHUNK_AHEAD = JIT_CHUNK_AHEAD_READ | JIT_CHUNK_AHEAD_WRITE;
// Nonzero while any chunk is marked JIT_CHUNK_AHEAD_WRITE. The ARM9's main-RAM loads compare the
// address's region with arm9MainRamLoads, main RAM's (0x02000000) or while such chunks exist none:
// they then leave their direct paths for the bus's, which tests the chunk (compiled loads test it
// out of line).
inline constexpr u8& mainRamAheadWritten = processorRecords.run.mainRamAheadWritten;
inline constexpr u32& arm9MainRamLoads = processorRecords.run.arm9MainRamLoads;
// Called before an access of width bytes at offset of a marked chunk is made (0: a read).
extern void (*mainRamAheadConflict)(u32 offset, u32 width);

// An ARM9 read of main RAM at offset (masked) on the bus's path, before it reads.
VL_FORCEINLINE void Jit_AheadRead(u32 offset) {
    if (VL_UNLIKELY(mainRamAheadWritten != 0) && (jitBlocks.mainRamCode[offset >> 8] & JIT_CHUNK_AHEAD_WRITE))
        mainRamAheadConflict(offset, 0);
}

// Main RAM: the write of W bytes at offset (a word never spans two chunks) by processor P (or by
// its DMA), before the bytes are stored. The ARM7's writes look at code alone: while chunks are
// marked ahead, it writes only in its own steps ahead, which keep off code.
template <int W, int P = -1> VL_FORCEINLINE void Jit_ClearMainRam(u32 offset) {
    void** t = jitBlocks.mainRam;
    if (VL_LIKELY(t == nullptr)) return;
    const u8* code = jitBlocks.mainRamCode;
    if (VL_LIKELY(code != nullptr)) {
        const u8 m = code[offset >> 8];
        if (VL_UNLIKELY(P == 1 ? (m & JIT_CHUNK_CODE) != 0 : m != 0))
            jitBlocks.codeWritten(JIT_CODE_MAIN_RAM, offset, W);
        return;
    }
    t[offset >> 1] = nullptr;
    if constexpr (W == 4) t[(offset >> 1) + 1] = nullptr;
}

VL_FORCEINLINE void Jit_ClearItcm(u32 addr, u32 width) {
    if (VL_LIKELY(jitBlocks.itcm == nullptr)) return;
    const u32 o = addr & 0x7FFF;
    if (VL_UNLIKELY(jitBlocks.itcmCode[o >> 8] != 0)) jitBlocks.codeWritten(JIT_CODE_ITCM, o, width);
}

// A work RAM (JIT_CODE_SHARED_WRAM or JIT_CODE_ARM7_WRAM) by the physical offset written (the
// address maps there by WRAMCNT).
VL_FORCEINLINE void Jit_ClearWram(u32 region, u32 offset, u32 width) {
    const u8* code = region == JIT_CODE_SHARED_WRAM ? jitBlocks.sharedWramCode : jitBlocks.arm7WramCode;
    if (VL_LIKELY(code == nullptr)) return;
    if (VL_UNLIKELY(code[offset >> 8] != 0)) jitBlocks.codeWritten(region, offset, width);
}

// VRAM by its offset in the banks' store.
VL_FORCEINLINE void Jit_ClearVram(u32 offset, u32 width) {
    const u8* code = jitBlocks.vramCode;
    if (VL_LIKELY(code == nullptr)) return;
    if (VL_UNLIKELY(code[offset >> 8] != 0)) jitBlocks.codeWritten(JIT_CODE_VRAM, offset, width);
}

// The wireless RAM by its offset (0-0x1FFF).
VL_FORCEINLINE void Jit_ClearWireless(u32 offset, u32 width) {
    const u8* code = jitBlocks.wirelessCode;
    if (VL_LIKELY(code == nullptr)) return;
    if (VL_UNLIKELY(code[offset >> 8] != 0)) jitBlocks.codeWritten(JIT_CODE_WIRELESS, offset, width);
}

// A write of bytes at offset of VRAM or the wireless RAM that may span chunks (a captured line,
// a transmitted frame, a script's write).
inline void Jit_ClearSpan(u32 region, u32 offset, u32 bytes) {
    const u8* code = region == JIT_CODE_VRAM ? jitBlocks.vramCode : jitBlocks.wirelessCode;
    if (VL_LIKELY(code == nullptr)) return;
    for (u32 at = offset, end = offset + bytes; at < end;) {
        const u32 next = (at | 0xFF) + 1 < end ? (at | 0xFF) + 1 : end;
        if (VL_UNLIKELY(code[at >> 8] != 0)) jitBlocks.codeWritten(region, at, next - at);
        at = next;
    }
}
