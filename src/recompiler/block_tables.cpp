// The block tables, the ownership of compiled blocks and the reset. The reset clears only the
// entries and counters stored since the last one (cheats reset every frame; walking the whole
// tables would cost ~70 MB of memory traffic each time). Publishing a compiled block's code
// (block_compile.h) ends here too.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/corestate.h"
#include "core/jitclear.h"
#include "core/settings.h"
#include "recompiler/block_compile.h"
#include "recompiler/block_tables.h"
#include "recompiler/dispatch.h"
#include "recompiler/jit.h"
#include "recompiler/runtime.h"
#include "wifi/link_manager.h"

u8 JitCompileCounters[4 * 1024 * 1024];

namespace jit_detail {
JitSlot* firstLevel[2][0x4000];
JitSlot mainRamSlots[0x800000];
void* mainRamTable[0x800000];
void* itcmTable[0x4000];
void* sharedWramTable[0x4000];
void* arm7WramTable[0x8000];
u8 mainRamCodeMap[0x10000];
void* vramTable[sizeof(MmuState::vram) / 2];
void* wirelessTable[0x1000];
void* bios9Table[0x4000];
void* bios7Table[0x2000];
bool wirelessPublished = false;
} // namespace jit_detail

size_t jitCodeBytes = 0;
u32 jitFiledMainRamMask = 0;
u32 jitSavedBlockSize = 12;
bool jitBlockSizeLowered = false;

namespace {
JitSlot bios9Slots[0x4000];
JitSlot bios7Slots[0x2000];
JitSlot arm7WramSlots[0x8000];
JitSlot emptySlots[JIT_PAGE_SLOTS]; // never written: no entry maps to it
u32 firstLevelMask = 0;             // main RAM's size the first level maps (0: not built)
// Until the first reset builds it, the first level finds nothing.
const bool firstLevelEmpty = [] {
    for (auto& row : jit_detail::firstLevel)
        std::fill(std::begin(row), std::end(row), &emptySlots[0]);
    return true;
}();

u8 itcmCodeMap[0x80];
u8 sharedWramCodeMap[0x80];
u8 arm7WramCodeMap[0x100];
u8 vramCodeMap[sizeof(MmuState::vram) / 256];
u8 wirelessCodeMap[0x20];
u8 bios9CodeMap[0x80];
u8 bios7CodeMap[0x40];

struct Region {
    void** table;
    u8* map; // one byte per 256 bytes (128 entries)
    u32 entries;
    JitSlot* slots; // each entry's first block, where the first level reaches the region
};
const Region REGIONS[JIT_CODE_REGIONS] = {
    {jit_detail::mainRamTable, jit_detail::mainRamCodeMap, 0x800000, jit_detail::mainRamSlots},
    {jit_detail::itcmTable, itcmCodeMap, 0x4000, nullptr},
    {jit_detail::sharedWramTable, sharedWramCodeMap, 0x4000, nullptr},
    {jit_detail::arm7WramTable, arm7WramCodeMap, 0x8000, arm7WramSlots},
    {jit_detail::vramTable, vramCodeMap, sizeof(MmuState::vram) / 2, nullptr},
    {jit_detail::wirelessTable, wirelessCodeMap, 0x1000, nullptr},
    {jit_detail::bios9Table, bios9CodeMap, 0x4000, bios9Slots},
    {jit_detail::bios7Table, bios7CodeMap, 0x2000, bios7Slots},
};

// The slot of an entry, from the block its list starts with.
void Refresh(const Region& g, u32 index) {
    if (g.slots == nullptr) return;
    const JitBlock* b = static_cast<const JitBlock*>(g.table[index]);
    g.slots[index] = b == nullptr ? JitSlot{}
                                  : JitSlot{b->code, b->address | ((b->tag >> 1) & 1),
                                            (b->tag & ~2u) | (b->linkTag != 0 ? JIT_SLOT_LINK : 0)};
}

// Points each processor's first level at main RAM's slots for its size and at the BIOS images',
// the ARM7's also at its own WRAM's from 0x03800000 (its 64 KB repeated, whatever WRAMCNT maps
// below; an entry there of a block compiled below 0x03800000 holds another key). The slots are
// cleared with their entries, so the first level stays valid across resets.
void BuildFirstLevel() {
    using namespace jit_detail;
    if (firstLevelMask == mmu.mainRamMask8) return;
    firstLevelMask = mmu.mainRamMask8;
    for (auto& row : firstLevel)
        std::fill(std::begin(row), std::end(row), &emptySlots[0]);
    for (u32 page = 0x02000000 >> 14; page < 0x03000000 >> 14; ++page)
        firstLevel[0][page] = firstLevel[1][page] = &mainRamSlots[((page << 14) & firstLevelMask) >> 1];
    firstLevel[ARMCPU_ARM9][0xFFFF0000u >> 14 & 0x3FFF] = &bios9Slots[0];
    firstLevel[ARMCPU_ARM9][0xFFFF4000u >> 14 & 0x3FFF] = &bios9Slots[JIT_PAGE_SLOTS];
    firstLevel[ARMCPU_ARM7][0] = &bios7Slots[0];
    for (u32 page = 0x03800000 >> 14; page < 0x04000000 >> 14; ++page)
        firstLevel[ARMCPU_ARM7][page] = &arm7WramSlots[((page << 14) & 0xFFFF) >> 1];
}

constexpr u32 ChunkKey(u32 region, u32 chunk) {
    return region << 24 | chunk;
}

std::vector<u32> liveChunks; // marked since the reset, by ChunkKey
std::vector<u32> liveCounters;
std::vector<std::unique_ptr<JitBlock>> ownedBlocks;
// The compiled blocks covering each marked chunk, by ChunkKey; dropped ones are weeded out as
// the lists are walked.
std::unordered_map<u32, std::vector<JitBlock*>> covering;
std::deque<JitBlockFn> linkCells;
// The link cells of each entry, by the tag they wait for.
struct WaitingCell {
    u32 tag, address;
    JitBlockFn* cell;
};
std::unordered_map<void**, std::vector<WaitingCell>> waiting;

void Mark(u32 region, u32 chunk) {
    u8& m = REGIONS[region].map[chunk];
    if (!(m & JIT_CHUNK_CODE)) liveChunks.push_back(ChunkKey(region, chunk));
    m |= JIT_CHUNK_CODE;
}

// The region of an entry and its index there.
u32 RegionOf(void** slot, u32& index) {
    for (u32 r = 0; r < JIT_CODE_REGIONS; ++r)
        if (slot >= REGIONS[r].table && slot < REGIONS[r].table + REGIONS[r].entries) {
            index = (u32)(slot - REGIONS[r].table);
            return r;
        }
    index = 0;
    return JIT_CODE_REGIONS;
}

void Unlink(JitBlock* b);

// The nonzero counts of jitVisitCounts.
std::vector<u32> liveVisits;

// The code links into b jump to (null: none made yet).
JitBlockFn LinkCodeOf(const JitBlock* b) {
    return b->owner != nullptr ? b->linkCode : b->code;
}

// A compiled block leaves every link into it; its entries go with it. The words written over
// it are new code: its address warms up again before it is compiled (a program that patches a
// routine each time it runs would pay a compile for each run).
void Drop(JitBlock* b) {
    b->dropped = true;
    if (JitVisitCount& v = jitVisitCounts[(b->address >> 1) & 0x7FFFFF]; v.visits != 0)
        v = {1, (u16)(currentTime >> JIT_WARM_STAMP_SHIFT)}; // stays listed
    for (JitBlockFn* cell : b->incoming)
        if (*cell == LinkCodeOf(b)) *cell = nullptr;
    b->incoming.clear();
    for (JitBlock* e : b->entries)
        if (!e->dropped) Unlink(e);
    b->entries.clear();
}

// Empties entry index of region g; true when it held a compiled block.
bool EmptyEntry(const Region& g, u32 index) {
    void** slot = &g.table[index];
    bool compiled = false;
    for (JitBlock* b = static_cast<JitBlock*>(*slot); b != nullptr; b = b->other)
        if (b->owned || b->owner != nullptr) {
            Drop(b);
            compiled = true;
        }
    *slot = nullptr;
    Refresh(g, index);
    return compiled;
}

// Takes b out of its entry's list.
void Unlink(JitBlock* b) {
    Drop(b);
    if (*b->slot == b) {
        *b->slot = b->other;
        // By the entry itself: an entry into a block's middle notes no region.
        u32 index;
        if (const u32 r = RegionOf(b->slot, index); r < JIT_CODE_REGIONS) Refresh(REGIONS[r], index);
        return;
    }
    for (JitBlock* q = static_cast<JitBlock*>(*b->slot); q != nullptr; q = q->other)
        if (q->other == b) {
            q->other = b->other;
            return;
        }
}
} // namespace

void Jit_StoreEntry(void** slot, JitBlock* b) {
    u32 index;
    const u32 r = RegionOf(slot, index);
    *slot = b;
    if (r < JIT_CODE_REGIONS) {
        Mark(r, index >> 7);
        Refresh(REGIONS[r], index);
    }
}

void Jit_NoteCovered(JitBlock* b, u32 size) {
    u32 index;
    b->region = RegionOf(b->slot, index);
    if (b->region >= JIT_CODE_REGIONS) return;
    b->begin = index * 2;
    b->end = b->begin + b->instructions * size;
    for (u32 chunk = b->begin >> 8; chunk <= (b->end - 1) >> 8; ++chunk) {
        Mark(b->region, chunk);
        covering[ChunkKey(b->region, chunk)].push_back(b);
    }
}

bool Jit_InsideBlock(void** slot, u32 tag) {
    u32 index;
    const u32 r = RegionOf(slot, index);
    if (r >= JIT_CODE_REGIONS) return false;
    const u32 offset = index * 2;
    const auto it = covering.find(ChunkKey(r, offset >> 8));
    if (it == covering.end()) return false;
    for (const JitBlock* b : it->second)
        if (!b->dropped && b->tag == tag && b->begin <= offset && offset < b->end) return true;
    return false;
}

void Jit_CodeWritten(u32 region, u32 offset, u32 width) {
    const Region& g = REGIONS[region];
    if (region == JIT_CODE_MAIN_RAM) {
        const u8 m = g.map[offset >> 8];
        if ((m & JIT_CHUNK_AHEAD) && mainRamAheadConflict) mainRamAheadConflict(offset, width);
        if (!(m & JIT_CHUNK_CODE)) return;
    }
    bool dropped = false;
    for (u32 i = offset >> 1; i <= (offset + width - 1) >> 1; ++i)
        dropped |= EmptyEntry(g, i);
    if (auto it = covering.find(ChunkKey(region, offset >> 8)); it != covering.end()) {
        std::vector<JitBlock*>& list = it->second;
        size_t kept = 0;
        for (JitBlock* b : list) {
            if (b->dropped) continue;
            if (b->begin < offset + width && offset < b->end) {
                Unlink(b);
                dropped = true;
                continue;
            }
            list[kept++] = b;
        }
        list.resize(kept);
    }
    // The running block may be one of them: it must not go on to its next instruction, compiled
    // from the old words.
    if (dropped) jitWindow.budget = 0;
}

void Jit_VramRemapped() {
    // Every VRAM block goes: it was compiled at the address the old mapping gave its bytes.
    bool dropped = false;
    for (u32 key : liveChunks) {
        if ((key >> 24) != JIT_CODE_VRAM) continue;
        const u32 chunk = key & 0xFFFFFF;
        for (u32 i = chunk * 128; i < chunk * 128 + 128; ++i)
            dropped |= EmptyEntry(REGIONS[JIT_CODE_VRAM], i);
        if (auto it = covering.find(key); it != covering.end()) {
            for (JitBlock* b : it->second)
                if (!b->dropped) {
                    Unlink(b);
                    dropped = true;
                }
            it->second.clear();
        }
    }
    if (dropped) jitWindow.budget = 0;
}

namespace {
void Link(JitBlockFn* cell, JitBlock* b) {
    if (b->owner != nullptr && b->linkCode == nullptr) b->linkCode = Jit_MakeLinkEntry(b);
    if (LinkCodeOf(b) == nullptr) return;
    *cell = LinkCodeOf(b);
    b->incoming.push_back(cell);
}
} // namespace

JitBlockFn* Jit_NewLinkCell(void** slot, u32 tag, u32 address) {
    linkCells.push_back(nullptr);
    JitBlockFn* cell = &linkCells.back();
    waiting[slot].push_back({tag, address, cell});
    for (JitBlock* b = static_cast<JitBlock*>(*slot); b != nullptr; b = b->other)
        if (b->tag == tag && b->address == address && b->linkTag != 0) Link(cell, b);
    return cell;
}

void Jit_FillLinks(JitBlock* b) {
    if (b->linkTag == 0) return;
    if (auto it = waiting.find(b->slot); it != waiting.end())
        for (const WaitingCell& w : it->second)
            if (w.tag == b->tag && w.address == b->address) Link(w.cell, b);
}

JitBlock* Jit_NewBlock() {
    ownedBlocks.push_back(std::make_unique<JitBlock>());
    return ownedBlocks.back().get();
}

void Jit_MainRamResized() {
    if (jitCodeBytes != 0) Jit_Reset(true, true);
    jitFiledMainRamMask = mmu.mainRamMask8;
    BuildFirstLevel();
}

u32 jitWarmUpVisits = 64;
u64 jitWarmUpCycles = 8u << 20;
u64 jitWarmUpCycles7 = 64u << 20;

JitVisitCount jitVisitCounts[0x800000];

bool Jit_WarmAnew(u32 addr, u32 visits, u64 spanCycles, u64 now) {
    const u32 halfword = (addr >> 1) & 0x7FFFFF;
    JitVisitCount& count = jitVisitCounts[halfword];
    u16& v = count.visits;
    if (v >= visits) return true;
    const u16 stamp = (u16)(now >> JIT_WARM_STAMP_SHIFT);
    u16& since = count.since;
    const u32 span = (u32)(spanCycles >> JIT_WARM_STAMP_SHIFT);
    if (v == 0) {
        liveVisits.push_back(halfword);
        since = stamp;
    } else if (span != 0 && (u16)(stamp - since) >= span) {
        // The count halves for each whole span since its stamp: code that runs at a steady
        // rate settles at twice its visits a span.
        const u32 spans = (u16)(stamp - since) / span;
        v = spans >= 16 ? 0 : (u16)(v >> spans); // listed still: counted again below
        since = (u16)(since + spans * span);
    }
    ++v;
    return false;
}

bool Jit_HasRun(u32 addr) {
    return jitVisitCounts[(addr >> 1) & 0x7FFFFF].visits >= jitWarmUpVisits / 8;
}

bool Jit_HasEverRun(u32 addr) {
    return jitWarmUpVisits == 0 || jitVisitCounts[(addr >> 1) & 0x7FFFFF].visits != 0;
}

bool Jit_CountCompile(u32 addr) {
    const u32 span = (addr >> 4) & 0x7FFFFF;
    u8& byte = JitCompileCounters[span >> 1];
    const u32 shift = (span & 1) * 4;
    const u32 count = (byte >> shift) & 15;
    if (count >= 9) return false;
    if (byte == 0) liveCounters.push_back(span >> 1);
    byte = (u8)((byte & ~(15u << shift)) | ((count + 1) << shift));
    return true;
}

void Jit_Reset(bool enable, bool quiet) {
    enable = enable && JIT_AVAILABLE;
    if (!quiet) std::printf("CPU mode: %s\n", enable ? "JIT" : "Interpreter");
    jitSavedBlockSize = coreSettings.jitBlockSize;
    jitBlockSizeLowered = false;
    if (enable) std::printf("JIT: max block size %u instruction(s)\n", coreSettings.jitBlockSize);
    for (u32 key : liveChunks) {
        const Region& g = REGIONS[key >> 24];
        const u32 chunk = key & 0xFFFFFF;
        std::fill_n(g.table + chunk * 128, 128, nullptr);
        if (g.slots != nullptr) std::fill_n(g.slots + chunk * 128, 128, JitSlot{});
        g.map[chunk] &= JIT_CHUNK_AHEAD; // the runners clear their own marks
    }
    liveChunks.clear();
    covering.clear();
    linkCells.clear();
    waiting.clear();
    for (u32 i : liveCounters)
        JitCompileCounters[i] = 0;
    liveCounters.clear();
    for (u32 i : liveVisits)
        jitVisitCounts[i].visits = 0;
    liveVisits.clear();
    for (const auto& b : ownedBlocks) {
        if (b->owned) Jit_ReleaseCode(b->code);
        if (b->owner != nullptr && b->linkCode != nullptr) Jit_ReleaseCode(b->linkCode);
    }
    ownedBlocks.clear();
    jitCodeBytes = 0;
    jitFiledMainRamMask = mmu.mainRamMask8;
    BuildFirstLevel();
    using namespace jit_detail;
    jitBlocks.mainRam = enable ? mainRamTable : nullptr;
    jitBlocks.mainRamCode = mainRamCodeMap;
    jitBlocks.itcm = enable ? itcmTable : nullptr;
    jitBlocks.sharedWram = enable ? sharedWramTable : nullptr;
    jitBlocks.arm7Wram = enable ? arm7WramTable : nullptr;
    jitBlocks.itcmCode = enable ? itcmCodeMap : nullptr;
    jitBlocks.sharedWramCode = enable ? sharedWramCodeMap : nullptr;
    jitBlocks.arm7WramCode = enable ? arm7WramCodeMap : nullptr;
    jitBlocks.vramCode = enable ? vramCodeMap : nullptr;
    jitBlocks.wirelessCode = enable ? wirelessCodeMap : nullptr;
    jitBlocks.codeWritten = &Jit_CodeWritten;
    jitBlocks.vramRemapped = enable ? &Jit_VramRemapped : nullptr;
    wirelessPublished = wifiLinkManager != nullptr;
}

namespace jit_compile {
// Publishing: the code copied into the runtime, the counters, the entries' offsets and the logs.
template <int P, int KIND, bool THUMB>
JitBlockFn BlockCompile<P, KIND, THUMB>::Publish(std::vector<MidEntry>& entries) {
    JitBlockFn fn = nullptr;
    if (eh.error == kErrorOk) {
        const Error err = rt.add(&fn, &code);
        if (err != kErrorOk && eh.error == kErrorOk) eh.error = err;
    }
    if (eh.error != kErrorOk) {
        std::fprintf(stderr, "JIT error at %s%c-%08X: %s\n", THUMB ? "THUMB" : "ARM",
                     P == ARMCPU_ARM9 ? '9' : '7', start, DebugUtils::errorAsString(eh.error));
        return nullptr;
    }
    jitCodeBytes += code.codeSize();
    ++jitBlocksCompiled;
    jitBlocksAllocated += !assigned;
    entries.clear();
    for (u32 k = 1; k < count; ++k)
        if (entryCode.labels[k].isValid())
            entries.push_back({k, (u32)code.labelOffsetFromBase(entryCode.labels[k])});
    if (FILE* log = CodeLog())
        fprintf(log, "=== size %zx at %p count %u\n", code.codeSize(), reinterpret_cast<void*>(fn), count),
            fflush(log);
    if (FILE* map = PerfMap())
        fprintf(map, "%lx %zx block_%08X_%c%d\n", (unsigned long)reinterpret_cast<uintptr_t>(fn),
                code.codeSize(), start, THUMB ? 'T' : 'A', P),
            fflush(map);
    return fn;
}

#define VL_INSTANTIATE(P, KIND, THUMB)                                                                       \
    template JitBlockFn BlockCompile<P, KIND, THUMB>::Publish(std::vector<MidEntry>& entries);
VL_EACH_BLOCK_KIND(VL_INSTANTIATE)
#undef VL_INSTANTIATE
} // namespace jit_compile
