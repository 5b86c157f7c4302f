#pragma once
// Where compiled blocks are found: one entry per guest halfword of every memory whose mapping
// to addresses the memory writers clear by (main RAM by its masked offset, the ITCM, shared
// WRAM and the ARM7's WRAM by their physical offsets, VRAM by its offset in the banks' store,
// the wireless RAM by its offset, the BIOS images). VRAM code is looked up only through the
// ARM9's LCDC view and the ARM7's own view, the wireless RAM only at its first window while the
// unit is powered, each BIOS at its base alone; code elsewhere (IO, mirrors, the engines' VRAM
// views) is interpreted one instruction per dispatch and never cached. Each entry holds the list
// of the blocks compiled there; main RAM's and the BIOS images' entries also keep their first
// block in a slot (JitSlot) that the runners and compiled code read first.
#include "core/MMU.h"
#include "core/spi.h"
#include "core/wram_arm7.h"
#include "cpu/armcpu.h"
#include "types.h"

#include <vector>

// A block's code: runs from the cycles already spent (0 from the runners; a linked block's
// caller, which jumps there in its place, passes its own) and returns the total. Compiled code
// keeps none of the host's callee-saved registers (a block and the links it jumps through save
// and restore nothing): the runners enter it through jitEnter, which saves them once.
using JitBlockFn = u32 (*)(u32 cycles);
using JitEnterFn = u32 (*)(JitBlockFn code);
extern JitEnterFn jitEnter;

// A table entry. The tag names the processor, the instruction set and the timing mode the
// block was compiled for. Both processors share the main-RAM and shared-WRAM rows, so an entry
// holds a list of the blocks compiled at its address, one per tag: code run by both processors
// keeps a block for each, and a write that clears the entry drops them all.
struct JitBlock {
    JitBlockFn code = nullptr;
    // An entry into a block's middle: the code links from other blocks jump to, made at the
    // first link (Jit_MakeLinkEntry; a branch that links leaves its target's fields to the
    // target, and only a block's start stores them itself), and its instruction's word.
    JitBlockFn linkCode = nullptr;
    u32 word = 0;
    u32 tag = 0;
    u32 address = 0;
    u32 instructions = 0;      // guest instructions compiled
    bool owned = false;        // code from the runtime, released at the reset
    JitBlock* other = nullptr; // the entry's next block, of another tag
    // Compiled blocks: the entry holding it, and the bytes its instructions cover in their
    // region ([begin, end) in the offsets the writers pass). dropped: a write covered them, the
    // block is out of its entry and never entered again (its code stays until the reset, as it
    // may be running).
    void** slot = nullptr;
    u32 region = 0, begin = 0, end = 0;
    bool dropped = false;
    bool selfBranch = false; // a branch to itself alone, which the runners must enter themselves
    u32 linkTag = 0;         // the tag where other blocks may call this one, else 0
    // An entry into a compiled block's middle runs its owner's code from there (it owns none and
    // goes with its owner); a compiled block lists its entries.
    JitBlock* owner = nullptr;
    std::vector<JitBlock*> entries;
    // The link cells of other blocks that jump straight into this one: emptied when it is
    // dropped.
    std::vector<JitBlockFn*> incoming;
};

// The look-up the runners and the emitted indirect exits make first: the block a table entry
// starts with, in one 16-byte slot read with no pointer to follow. key is the address the block
// was compiled at, bit 0 set for Thumb; kind is its tag without the Thumb bit, with JIT_SLOT_LINK
// added where other blocks may jump into it (its linkTag). An empty slot matches nothing.
struct JitSlot {
    JitBlockFn code;
    u32 key;
    u32 kind;
};
static_assert(sizeof(JitSlot) == 16);
constexpr u32 JIT_SLOT_LINK = 0x10000;
// Compiled code finds the slots through a first level of one pointer per 16 KiB page of address
// bits 14-27, per processor, to that page's 8192 slots: main RAM's pages (every mirror at its
// masked offset), the BIOS images' and the ARM7's own WRAM's from 0x03800000 (every repeat of its
// 64 KB); every other page points to one shared run of empty slots, so a look-up never tests for
// null. The runners, which tell main RAM apart first anyway, read its slots by the masked offset.
// Addresses that differ in bits 28-31 share a page; the key tells them apart. Code in the other
// memories (whose mapping moves with WRAMCNT, VRAMCNT, the TCM settings and the wireless unit's
// power) is looked up through its region's entries.
constexpr u32 JIT_PAGE_SLOTS = 0x2000;

namespace jit_detail {
extern JitSlot* firstLevel[2][0x4000];
extern JitSlot mainRamSlots[0x800000];
extern void* mainRamTable[0x800000];
extern void* itcmTable[0x4000];
extern void* sharedWramTable[0x4000];
extern void* arm7WramTable[0x8000];
extern u8 mainRamCodeMap[0x10000]; // jitBlocks.mainRamCode
extern void* vramTable[sizeof(MmuState::vram) / 2];
extern void* wirelessTable[0x1000];
extern void* bios9Table[0x4000];
extern void* bios7Table[0x2000];
extern bool wirelessPublished; // the wireless unit exists (its window reads its RAM)

} // namespace jit_detail

// Tag of a block of processor P in the state of cpsr, for timing mode advanced (0 or 1).
template <int P> VL_FORCEINLINE constexpr u32 Jit_Tag(u32 cpsr, u32 advanced) {
    return 0x100u | (u32)P | ((cpsr & CPSR_T) >> 4) | (advanced << 2);
}

// The slot of the code at addr on processor P.
template <int P> VL_FORCEINLINE const JitSlot& Jit_FirstSlot(u32 addr) {
    return jit_detail::firstLevel[P][(addr >> 14) & 0x3FFF][(addr >> 1) & (JIT_PAGE_SLOTS - 1)];
}
// The key a slot holds for the code at addr in the state of cpsr.
VL_FORCEINLINE u32 Jit_SlotKey(u32 addr, u32 cpsr) {
    return addr | ((cpsr & CPSR_T) >> 5);
}

// The table entry of the code at addr on processor P, or null where code is not cached.
template <int P> VL_FORCEINLINE void** Jit_SlotOf(u32 addr) {
    using namespace jit_detail;
    if ((addr & 0x0F000000) == 0x02000000) return &mainRamTable[(addr & mmu.mainRamMask8) >> 1];
    if constexpr (P == ARMCPU_ARM9) {
        if (addr < 0x02000000) return addr < mmu.itcmReadLimit ? &itcmTable[(addr & 0x7FFF) >> 1] : nullptr;
        if ((addr >> 24) == 3) {
            bool mapped;
            const u32 o = Arm9SharedWramOffset(addr, mapped);
            return mapped ? &sharedWramTable[o >> 1] : nullptr;
        }
        if (addr - 0x06800000u < 0xA4000u) {
            const u8 page = mmu.lcdcPageMap[(addr >> 14) & 0x3F];
            if (page == VRAM_PAGE_BLANK) return nullptr;
            return &vramTable[(page * VRAM_PAGE_SIZE + (addr & 0x3FFF)) >> 1];
        }
        if (addr >= 0xFFFF0000u && addr < 0xFFFF8000u) return &bios9Table[(addr & 0x7FFF) >> 1];
    } else {
        if ((addr >> 24) == 3) {
            u32 o;
            const u8* base = Arm7WramAt(addr, o);
            return base == mmu.arm7Wram ? &arm7WramTable[o >> 1] : &sharedWramTable[o >> 1];
        }
        if (addr < 0x4000) return &bios7Table[addr >> 1];
        if (addr - 0x06000000u < 0x40000u) {
            const u8 page = mmu.arm7VramMap[(addr >> 17) & 1];
            if (page == VRAM_PAGE_BLANK) return nullptr;
            return &vramTable[(page * VRAM_PAGE_SIZE + (addr & 0x1FFFF)) >> 1];
        }
        // Unpowered, the window reads 0 and takes no writes: its code is not the RAM's.
        if (addr - 0x04804000u < 0x2000u)
            return wirelessPublished && spi.power.wirelessEnable ? &wirelessTable[(addr & 0x1FFF) >> 1]
                                                                 : nullptr;
    }
    return nullptr;
}

// Stores b into slot, its chunk remembered for the reset (which clears only the chunks it
// marked).
void Jit_StoreEntry(void** slot, JitBlock* b);
// Notes the bytes the compiled block b (stored in its slot) covers, so that a write there drops
// it: size is the instruction size.
void Jit_NoteCovered(JitBlock* b, u32 size);
// Whether the code at slot (null: uncached) lies inside the bytes a compiled block of tag covers.
bool Jit_InsideBlock(void** slot, u32 tag);
// The writers' handling of a write into a marked chunk (jitBlocks.codeWritten): the entries of
// the halfwords written are emptied and every block covering a written byte is dropped; when
// any was, the running block leaves after the current instruction (its budget is zeroed).
void Jit_CodeWritten(u32 region, u32 offset, u32 width);
// The writers' notice of a change of VRAM's mapping to code addresses (jitBlocks.vramRemapped):
// every VRAM block is dropped, the running one leaving after its current instruction.
void Jit_VramRemapped();
// A link cell of a block being compiled, for the block of tag at slot compiled at address: it
// holds that block's code while one is compiled there (filled now or when it is compiled,
// emptied when it is dropped), else null. Cells live until the reset.
JitBlockFn* Jit_NewLinkCell(void** slot, u32 tag, u32 address);
// Fills the cells waiting for the compiled block b (stored in its slot).
void Jit_FillLinks(JitBlock* b);

// Takes ownership of a compiled block record.
JitBlock* Jit_NewBlock();
// The code links into entry m (in a block's middle) jump to: its fields stored, then its code;
// null where no code memory is left.
JitBlockFn Jit_MakeLinkEntry(const JitBlock* m);
// Bytes of compiled code handed out since the reset.
extern size_t jitCodeBytes;
