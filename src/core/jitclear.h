#pragma once
// Where the memory map clears compiled-block entries. The recompiler keeps one entry per
// emulated halfword; every writer of emulated memory nulls the entries it writes so that a
// stale block is never run. The recompiler publishes its tables here while it is enabled; with
// the interpreter they stay null and clearing costs one test.
#include "types.h"

struct JitBlockTableView {
    void** mainRam = nullptr;    // indexed by (masked main-RAM offset >> 1)
    // One byte per 256 bytes of main RAM (masked offset >> 8), nonzero once an entry there held
    // a block: stores to data keep off the 64 MB entry table, whose lines they would otherwise
    // pull through the caches, evicting the entries of the code that runs. Null: every chunk
    // may hold code.
    const u8* mainRamCode = nullptr;
    void** itcm = nullptr;       // 16384 entries, (addr & 0x7FFF) >> 1
    void** sharedWram = nullptr; // 16384 entries, by offset in shared WRAM >> 1
    void** arm7Wram = nullptr;   // 32768 entries, by offset in the ARM7's WRAM >> 1
    // Per processor, per 16 KB page of address bits 14-27: a table of 8192 entries or null.
    void** const* pages[2] = {nullptr, nullptr};
};
extern JitBlockTableView jitBlocks;

// Main RAM: null the entry of the halfword at offset (and the next one for a word).
template <int W> VL_FORCEINLINE void Jit_ClearMainRam(u32 offset) {
    void** t = jitBlocks.mainRam;
    if (VL_LIKELY(t == nullptr)) return;
    const u8* code = jitBlocks.mainRamCode; // null: any chunk may hold code
    if (VL_LIKELY(code != nullptr) && code[offset >> 8] == 0) return; // a word never spans two
    t[offset >> 1] = nullptr;
    if constexpr (W == 4) t[(offset >> 1) + 1] = nullptr;
}

VL_FORCEINLINE void Jit_ClearItcm(u32 addr, u32 width) {
    void** t = jitBlocks.itcm;
    if (VL_LIKELY(t == nullptr)) return;
    const u32 i = (addr & 0x7FFF) >> 1;
    t[i] = nullptr;
    if (width == 4) t[(i + 1) & 0x3FFF] = nullptr;
}

// A work RAM by the physical offset written (the address maps there by WRAMCNT).
VL_FORCEINLINE void Jit_ClearWram(void** t, u32 offset, u32 width) {
    if (VL_LIKELY(t == nullptr)) return;
    t[offset >> 1] = nullptr;
    if (width == 4) t[(offset >> 1) + 1] = nullptr;
}

// Any other RAM-like region, through the processor's page table; a page without a table is
// skipped.
VL_FORCEINLINE void Jit_ClearPage(int cpu, u32 addr, u32 width) {
    void** const* pt = jitBlocks.pages[cpu];
    if (VL_LIKELY(pt == nullptr)) return;
    void** page = pt[(addr & 0x0FFFFFFF) >> 14];
    if (page == nullptr) return;
    const u32 i = (addr & 0x3FFF) >> 1;
    page[i] = nullptr;
    if (width == 4 && i + 1 < 0x2000) page[i + 1] = nullptr;
}
