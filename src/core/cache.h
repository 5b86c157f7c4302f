#pragma once
// Tag model of the ARM9 caches (4-way, 32-byte lines). Only hit or miss is modelled, to cost
// main-RAM accesses; the data itself always comes from memory.
#include "types.h"

#include <emmintrin.h>

template <u32 SETS, u32 SET_MASK, u32 TAG_MASK> struct ArmCacheTags {
    static constexpr u32 SET_COUNT = SETS;
    static constexpr u32 SETMASK = SET_MASK;
    static constexpr u32 TAGMASK = TAG_MASK;
    struct Set {
        u32 tag[4];
        u32 nextWay;
    };
    Set sets[SETS] = {};
    // Set bits of the last lookup that hit or filled. After the sets: the instruction cache's
    // ends the timing state, next to the ARM9's record (see core/processor_records.h).
    u32 lastSet = 0xFFFFFFFF;
};

// 8 KB instruction cache: 64 sets (address bits 5-10), 2 KB tag granule.
using ArmInstructionCacheTags = ArmCacheTags<64, 0x7E0, 0xFFFFF800>;
// 4 KB data cache: 32 sets (address bits 5-9), 1 KB tag granule.
using ArmDataCacheTags = ArmCacheTags<32, 0x3E0, 0xFFFFFC00>;

// Lookup proper (no last-set shortcut); setBits = addr & SET_MASK. True on a hit.
template <bool FILL, class C> VL_FORCEINLINE bool ArmCache_Lookup(C& c, u32 addr, u32 setBits) {
    const u32 tag = addr & C::TAGMASK;
    typename C::Set& s = c.sets[setBits >> 5];
    // The four tags at once: a loop over the ways costs a compare and a branch per way.
    const __m128i ways = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.tag));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(ways, _mm_set1_epi32((int)tag))) != 0) {
        c.lastSet = setBits;
        return true;
    }
    if constexpr (FILL) {
        s.tag[s.nextWay] = tag;
        s.nextWay = (s.nextWay + 1) & 3;
        c.lastSet = setBits;
    }
    return false;
}

template <class C> VL_FORCEINLINE bool ArmCache_AccessInstruction(C& c, u32 addr, u32 setBits) {
    return ArmCache_Lookup<true>(c, addr, setBits);
}
template <class C> VL_FORCEINLINE bool ArmCache_AccessData(C& c, u32 addr, u32 setBits) {
    return ArmCache_Lookup<true>(c, addr, setBits);
}
template <class C> VL_FORCEINLINE bool ArmCache_ProbeData(C& c, u32 addr, u32 setBits) {
    return ArmCache_Lookup<false>(c, addr, setBits);
}
template <class C> VL_FORCEINLINE bool ArmCache_ProbeInstruction(C& c, u32 addr, u32 setBits) {
    return ArmCache_Lookup<false>(c, addr, setBits);
}

// Address-only forms: mask the set bits and apply the last-set shortcut first (any access to
// the set of the previous hit or fill counts as a hit, whatever its tag).
template <class C> VL_FORCEINLINE bool ArmCache_AccessInstruction(C& c, u32 addr) {
    const u32 setBits = addr & C::SETMASK;
    if (setBits == c.lastSet) return true;
    return ArmCache_AccessInstruction(c, addr, setBits);
}
template <class C> VL_FORCEINLINE bool ArmCache_AccessData(C& c, u32 addr) {
    const u32 setBits = addr & C::SETMASK;
    if (setBits == c.lastSet) return true;
    return ArmCache_AccessData(c, addr, setBits);
}
template <class C> VL_FORCEINLINE bool ArmCache_ProbeData(C& c, u32 addr) {
    const u32 setBits = addr & C::SETMASK;
    if (setBits == c.lastSet) return true;
    return ArmCache_ProbeData(c, addr, setBits);
}

template <class C> void ArmCache_Reset(C& c) {
    c.lastSet = 0xFFFFFFFF;
    for (auto& s : c.sets)
        s = {};
}
