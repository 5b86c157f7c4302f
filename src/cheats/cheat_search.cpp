/*
 * Finds where the running game keeps a value by thinning out a bitmap of candidate items. Start
 * marks everything and copies the RAM; FindExact and CompareWithSnapshot then run Pass, which
 * clears the bits of items that fail a test, and NextResult walks over what is left. Items do not
 * overlap: a 32-bit search looks only at offsets divisible by 4. PassOfSize turns the run-time
 * size into a template argument, so the loop in Pass carries no switch.
 */
#include "cheats/cheat_search.h"

#include <cstring>
#include "core/MMU.h"

namespace {
constexpr u32 CANDIDATE_BYTES = CHEAT_SEARCH_RANGE / 8;

template <u32 SIZE> u32 ValueAt(const u8* ram, u32 p) {
    if constexpr (SIZE == CHEAT_SEARCH_U8) return ram[p];
    if constexpr (SIZE == CHEAT_SEARCH_U16) return (u32)ram[p] | (u32)ram[p + 1] << 8;
    // Three-byte items start at every third byte, so they are read where they start.
    if constexpr (SIZE == CHEAT_SEARCH_U24) return (u32)ram[p] | (u32)ram[p + 1] << 8 | (u32)ram[p + 2] << 16;
    return (u32)ram[p] | (u32)ram[p + 1] << 8 | (u32)ram[p + 2] << 16 | (u32)ram[p + 3] << 24;
}

// The items that fit whole in the searched range.
constexpr u32 EndOf(u32 size) {
    return CHEAT_SEARCH_RANGE - size;
}

// Bits beyond bit 7 of the candidate byte are not used.
template <u32 SIZE> u8 BitsOf(u32 p) {
    // One bit for each byte of the item, inside candidate byte p / 8. A 16-bit item at p = 6 gives
    // 3 << 6 = 0xC0; a 24-bit item there gives 7 << 6 = 0x1C0, cut to 0xC0. The bit of the item's
    // first byte always survives the cut, so no item is left without a bit.
    return (u8)(((1u << (SIZE + 1)) - 1) << (p & 7));
}

u32 ValueAtSize(u32 size, const u8* ram, u32 p) {
    switch (size) {
    case CHEAT_SEARCH_U8:
        return ValueAt<CHEAT_SEARCH_U8>(ram, p);
    case CHEAT_SEARCH_U16:
        return ValueAt<CHEAT_SEARCH_U16>(ram, p);
    case CHEAT_SEARCH_U24:
        return ValueAt<CHEAT_SEARCH_U24>(ram, p);
    default:
        return ValueAt<CHEAT_SEARCH_U32>(ram, p);
    }
}
} // namespace

bool CheatSearch::Start(u8 k, u8 s, u8 sg) {
    if (IsOpen()) return false;
    candidates.reset(new u8[CANDIDATE_BYTES]);
    std::memset(candidates.get(), 0xFF, CANDIDATE_BYTES);
    snapshot.reset(new u8[CHEAT_SEARCH_RANGE]);
    std::memcpy(snapshot.get(), mmu.mainRam, CHEAT_SEARCH_RANGE);
    kind = k;
    // Masked to 0-3, so the default case of the size switches means 32 bits and nothing else.
    size = s & 3;
    sign = sg;
    // No pass has run yet: ResultCount gives 0 although every item is still a candidate.
    count = 0;
    walk = 0;
    return true;
}

template <typename Test> u32 CheatSearch::PassOfSize(Test test) {
    switch (size) {
    case CHEAT_SEARCH_U8:
        return Pass<CHEAT_SEARCH_U8>(test);
    case CHEAT_SEARCH_U16:
        return Pass<CHEAT_SEARCH_U16>(test);
    case CHEAT_SEARCH_U24:
        return Pass<CHEAT_SEARCH_U24>(test);
    default:
        return Pass<CHEAT_SEARCH_U32>(test);
    }
}

template <u32 SIZE, typename Test> u32 CheatSearch::Pass(Test test) {
    const u8* ram = mmu.mainRam;
    const u8* old = snapshot.get();
    u8* cand = candidates.get();
    u32 n = 0;
    for (u32 p = 0; p < EndOf(SIZE); p += SIZE + 1) {
        const u8 bits = BitsOf<SIZE>(p);
        u8& c = cand[p >> 3];
        // An item dropped by an earlier pass is not tested again, so results only shrink until the
        // next Start.
        if (!(c & bits)) continue;
        if (test(ValueAt<SIZE>(ram, p), ValueAt<SIZE>(old, p))) {
            c |= bits;
            n++;
        } else {
            c &= (u8)~bits;
        }
    }
    return count = n;
}

u32 CheatSearch::FindExact(u32 value) {
    if (!IsOpen()) return 0;
    return PassOfSize([value](u32 now, u32) { return now == value; });
}

u32 CheatSearch::CompareWithSnapshot(u32 comparison) {
    if (!IsOpen()) return 0;
    u32 n = 0;
    auto pass = [this](auto test) { return PassOfSize(test); };
    switch (comparison) {
    case CHEAT_SEARCH_GREATER:
        n = pass([](u32 now, u32 was) { return now > was; });
        break;
    case CHEAT_SEARCH_LESS:
        n = pass([](u32 now, u32 was) { return now < was; });
        break;
    case CHEAT_SEARCH_EQUAL:
        n = pass([](u32 now, u32 was) { return now == was; });
        break;
    case CHEAT_SEARCH_CHANGED:
        n = pass([](u32 now, u32 was) { return now != was; });
        break;
    default:
        // An unknown comparison drops every candidate.
        n = pass([](u32, u32) { return false; });
        break;
    }
    // Renewed only after the pass has read the old copy; the next comparison is then against RAM
    // as it is now. FindExact leaves the copy alone.
    std::memcpy(snapshot.get(), mmu.mainRam, CHEAT_SEARCH_RANGE);
    return n;
}

bool CheatSearch::NextResult(u32& offset, u32& value) {
    if (!IsOpen()) return false;
    const u32 step = size + 1u;
    // walk carries the position between calls: after a hit at 0x100 in a 32-bit search the next
    // call starts at 0x104. A pass does not rewind it, so call ResetResults to list from the start
    // again.
    for (u32 p = walk; p < EndOf(size); p += step) {
        u8 bits;
        switch (size) {
        case CHEAT_SEARCH_U8:
            bits = BitsOf<CHEAT_SEARCH_U8>(p);
            break;
        case CHEAT_SEARCH_U16:
            bits = BitsOf<CHEAT_SEARCH_U16>(p);
            break;
        case CHEAT_SEARCH_U24:
            bits = BitsOf<CHEAT_SEARCH_U24>(p);
            break;
        default:
            bits = BitsOf<CHEAT_SEARCH_U32>(p);
            break;
        }
        if (candidates[p >> 3] & bits) {
            offset = p;
            value = ValueAtSize(size, mmu.mainRam, p);
            walk = p + step;
            return true;
        }
    }
    walk = 0;
    return false;
}

void CheatSearch::Close() {
    candidates.reset();
    snapshot.reset();
    count = 0;
    walk = 0;
}
