// The block tables, the ownership of compiled blocks and the reset. The reset clears only the
// entries and counters stored since the last one (cheats reset every frame; walking the whole
// tables would cost ~70 MB of memory traffic each time).
#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

#include "core/jitclear.h"
#include "core/settings.h"
#include "recompiler/block_tables.h"
#include "recompiler/jit.h"
#include "recompiler/runtime.h"

u8 JitCompileCounters[4 * 1024 * 1024];

namespace jit_detail {
void* mainRamTable[0x800000];
void* itcmTable[0x4000];
void* sharedWramTable[0x4000];
void* arm7WramTable[0x8000];
u8 mainRamCodeMap[0x10000];
} // namespace jit_detail

size_t jitCodeBytes = 0;

namespace {
std::vector<void**> liveSlots;
std::vector<u32> liveCounters;
std::vector<u32> liveCodeChunks;
std::vector<std::unique_ptr<JitBlock>> ownedBlocks;
} // namespace

void Jit_StoreEntry(void** slot, JitBlock* b) {
    using namespace jit_detail;
    if (slot >= mainRamTable && slot < mainRamTable + std::size(mainRamTable)) {
        const u32 chunk = (u32)(slot - mainRamTable) >> 7;
        if (mainRamCodeMap[chunk] == 0) liveCodeChunks.push_back(chunk);
        mainRamCodeMap[chunk] = 1;
    }
    if (*slot == nullptr) liveSlots.push_back(slot);
    *slot = b;
}

JitBlock* Jit_NewBlock() {
    ownedBlocks.push_back(std::make_unique<JitBlock>());
    return ownedBlocks.back().get();
}

u32 jitWarmUpVisits = 64;
namespace {
u16 visitCounters[0x800000];
std::vector<u32> liveVisits;
} // namespace

u32 Jit_MidBlockVisits() {
    return jitWarmUpVisits * 16 < 512 ? jitWarmUpVisits * 16 : 512;
}

bool Jit_Warm(u32 addr, u32 visits) {
    const u32 halfword = (addr >> 1) & 0x7FFFFF;
    u16& v = visitCounters[halfword];
    if (v >= visits) return true;
    if (v == 0) liveVisits.push_back(halfword);
    ++v;
    return false;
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
    if (enable && !quiet) std::printf("JIT: max block size %u instruction(s)\n", coreSettings.jitBlockSize);
    for (void** s : liveSlots)
        *s = nullptr;
    liveSlots.clear();
    for (u32 i : liveCounters)
        JitCompileCounters[i] = 0;
    liveCounters.clear();
    for (u32 i : liveVisits)
        visitCounters[i] = 0;
    liveVisits.clear();
    for (u32 i : liveCodeChunks)
        jit_detail::mainRamCodeMap[i] = 0;
    liveCodeChunks.clear();
    for (const auto& b : ownedBlocks)
        if (b->owned) Jit_ReleaseCode(b->code);
    ownedBlocks.clear();
    jitCodeBytes = 0;
    using namespace jit_detail;
    jitBlocks.mainRam = enable ? mainRamTable : nullptr;
    jitBlocks.mainRamCode = mainRamCodeMap;
    jitBlocks.itcm = enable ? itcmTable : nullptr;
    jitBlocks.sharedWram = enable ? sharedWramTable : nullptr;
    jitBlocks.arm7Wram = enable ? arm7WramTable : nullptr;
}
