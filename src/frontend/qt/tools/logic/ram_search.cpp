/*
 * Narrows blocks of ARM9 memory down to the items that keep passing the user's comparisons.
 * Candidates are a list of address ranges; current bytes, previous bytes and change counters sit
 * in arrays indexed through each range's offset. Reset fills them, UpdateValues brings in new
 * memory, ValidateParams prepares the numbers and RunPass removes the items that fail. Passes
 * compare the arrays and not the memory, so UpdateValues has to run first for new values to count.
 * Rows are numbered by an item table, rebuilt once ranges or the item step change.
 */
#include "frontend/qt/tools/logic/ram_search.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

// In the order of the blocks array. The DTCM is filed under a fixed home address because its base
// can change; ItemAddress and the address pass translate to dtcmBase.
constexpr u32 BLOCK_ADDRESS[3] = {0x02000000, 0x01000000, RAM_SEARCH_DTCM_HOME};
constexpr u32 BLOCK_SIZE[3] = {RAM_SEARCH_MAIN_SIZE, RAM_SEARCH_ITCM_SIZE, RAM_SEARCH_DTCM_SIZE};

// Bytes up to the next multiple of step: 0x02000001 with step 4 gives (4 - 1) % 4 = 3. The outer
// modulo turns the 4 of an aligned address into 0.
u32 AlignmentSkip(u32 address, u32 step) {
    return (step - (address % step)) % step;
}

u32 Load32(const u8* p) {
    return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24);
}

// Builds the item from single bytes, lowest first, so odd addresses work on any host byte order.
// The cast to T decides the sign: FF FF is -1 as s16 and 65535 as u16.
template <typename T> T LoadAs(const u8* p) {
    if constexpr (sizeof(T) == 1) return (T)p[0];
    if constexpr (sizeof(T) == 2) return (T)(u16)(p[0] | (p[1] << 8));
    if constexpr (sizeof(T) == 4) return (T)Load32(p);
}

// x relates to y as the operator says; i is the operand of "different by" and "modulo".
template <char OP, typename V> inline bool Compare(V x, V y, V i) {
    if constexpr (OP == '<') return x < y;
    if constexpr (OP == '>') return x > y;
    if constexpr (OP == 'l') return x <= y;
    if constexpr (OP == 'm') return x >= y;
    if constexpr (OP == '=') return x == y;
    if constexpr (OP == '!') return x != y;
    // Unsigned subtraction in both directions avoids signed overflow and ignores which side is
    // larger: for x = 3, y = 5, i = 2 the second difference matches.
    if constexpr (OP == 'd') return (u32)x - (u32)y == (u32)i || (u32)y - (u32)x == (u32)i;
    if constexpr (OP == '%') {
        if (i == 0) return false;
        // The remainder by -1 is 0 for every value (the most negative one would trap).
        if constexpr (std::is_signed_v<V>)
            if (i == -1) return y == 0;
        return x % i == y;
    }
    return false;
}

template <typename V> bool CompareAny(char op, V x, V y, V i) {
    switch (op) {
    case '<':
        return Compare<'<'>(x, y, i);
    case '>':
        return Compare<'>'>(x, y, i);
    case 'l':
        return Compare<'l'>(x, y, i);
    case 'm':
        return Compare<'m'>(x, y, i);
    case '=':
        return Compare<'='>(x, y, i);
    case '!':
        return Compare<'!'>(x, y, i);
    case 'd':
        return Compare<'d'>(x, y, i);
    case '%':
        return Compare<'%'>(x, y, i);
    default:
        return true;
    }
}

enum PassKind : int { KIND_PREVIOUS, KIND_VALUE, KIND_ADDRESS, KIND_CHANGES };

int KindOf(char compareTo) {
    switch (compareTo) {
    case 'r':
        return KIND_PREVIOUS;
    case 'a':
        return KIND_ADDRESS;
    case 'n':
        return KIND_CHANGES;
    default:
        return KIND_VALUE;
    }
}

} // namespace

// The pass loops: one per value type, kind and operator, so that the loop itself decides nothing.
struct RamSearchPass {
    // Removes the items that fail the comparison and returns how many. V is the 32-bit type
    // compared in: signed for signed values, unsigned for addresses and change counts whatever the
    // type setting.
    template <typename T, int KIND, char OP> static s32 Loop(RamSearch& s) {
        using V = std::conditional_t<(KIND == KIND_ADDRESS || KIND == KIND_CHANGES), u32,
                                     std::conditional_t<std::is_signed_v<T>, s32, u32>>;
        const u32 step = s.settings.Step();
        V y0 = 0, i = 0;
        // Cut to the item's size and widened again to match LoadAs: 0xFFFFFFFF becomes 255 for u8
        // and -1 for s8.
        if constexpr (KIND == KIND_VALUE) y0 = (V)(T)s.compareValue;
        if constexpr (KIND == KIND_ADDRESS) y0 = s.compareValue;
        if constexpr (KIND == KIND_CHANGES) y0 = (u16)s.compareValue;
        if constexpr (KIND == KIND_CHANGES)
            i = (u16)s.operand;
        else if constexpr (KIND == KIND_ADDRESS)
            i = s.operand;
        else
            i = (V)(T)s.operand;
        const u8* cur = s.current.get();
        const u8* prev = s.previous.get();
        const u16* counts = s.counters.get();
        s32 removed = 0;
        auto it = s.regions.begin();
        while (it != s.regions.end()) {
            // The items of the region as it was when the walk reached it.
            const SearchRegion r = *it;
            bool moved = false;
            // k counts from the copied region's start, so it stays right while RemoveRange trims
            // the live region at either end.
            for (u32 k = AlignmentSkip(r.address, step); k < r.size; k += step) {
                const u32 o = r.offset + k;
                V x, y = y0;
                if constexpr (KIND == KIND_PREVIOUS) {
                    x = (V)LoadAs<T>(cur + o);
                    y = (V)LoadAs<T>(prev + o);
                } else if constexpr (KIND == KIND_VALUE) {
                    x = (V)LoadAs<T>(cur + o);
                } else if constexpr (KIND == KIND_ADDRESS) {
                    const u32 a = r.address + k;
                    // Compared at the DTCM's present place: home address 0x027C0010 with base
                    // 0x0B000000 becomes 0x0B000010.
                    x = r.followsDtcm ? ((a & 0x3FFF) | s.dtcmBase) : a;
                } else {
                    x = counts[o];
                }
                if (Compare<OP, V>(x, y, i)) continue;
                removed++;
                // After a split or deletion the iterator already stands on the following region,
                // which the copy doesn't describe. The walk restarts there without advancing; a
                // split's tail holds just the items not yet tested.
                if (s.RemoveRange(it, r.address + k, step) == 2) {
                    moved = true;
                    break;
                }
            }
            if (!moved) ++it;
        }
        return removed;
    }

    template <typename T, int KIND> static s32 WithOp(RamSearch& s) {
        switch (s.settings.op) {
        case '<':
            return Loop<T, KIND, '<'>(s);
        case '>':
            return Loop<T, KIND, '>'>(s);
        case 'l':
            return Loop<T, KIND, 'l'>(s);
        case 'm':
            return Loop<T, KIND, 'm'>(s);
        case '=':
            return Loop<T, KIND, '='>(s);
        case '!':
            return Loop<T, KIND, '!'>(s);
        case 'd':
            return Loop<T, KIND, 'd'>(s);
        case '%':
            return Loop<T, KIND, '%'>(s);
        default:
            return 0;
        }
    }

    template <typename T> static s32 WithKind(RamSearch& s) {
        switch (KindOf(s.settings.compareTo)) {
        case KIND_PREVIOUS:
            return WithOp<T, KIND_PREVIOUS>(s);
        case KIND_ADDRESS:
            return WithOp<u8, KIND_ADDRESS>(s);
        case KIND_CHANGES:
            return WithOp<u8, KIND_CHANGES>(s);
        default:
            return WithOp<T, KIND_VALUE>(s);
        }
    }

    static s32 Run(RamSearch& s) {
        const bool sign = s.settings.Signed();
        switch (s.settings.Bytes()) {
        case 1:
            return sign ? WithKind<s8>(s) : WithKind<u8>(s);
        case 2:
            return sign ? WithKind<s16>(s) : WithKind<u16>(s);
        default:
            return sign ? WithKind<s32>(s) : WithKind<u32>(s);
        }
    }
};

RamSearch::RamSearch() {
    previous = std::make_unique<u8[]>(RAM_SEARCH_SNAPSHOT);
    current = std::make_unique<u8[]>(RAM_SEARCH_SNAPSHOT);
    counters = std::make_unique<u16[]>(RAM_SEARCH_SNAPSHOT);
    // Sized once for the worst case, a step of 1 with every byte an item, so BuildItemTable can
    // write by index.
    itemTable.assign(RAM_SEARCH_SNAPSHOT, nullptr);
}

// Makes one region per block that is set and packs the snapshot offsets: all three give 0,
// 0x400000 and 0x408000. A null block takes no room, so later ones move down.
void RamSearch::BuildRegions() {
    regions.clear();
    u32 offset = 0;
    for (int b = 0; b < 3; b++) {
        if (!blocks[b]) continue;
        SearchRegion r;
        r.address = BLOCK_ADDRESS[b];
        r.size = BLOCK_SIZE[b];
        r.memory = blocks[b];
        r.followsDtcm = b == 2;
        r.offset = offset;
        regions.push_back(r);
        offset += BLOCK_SIZE[b];
    }
    itemsStale = true;
}

// Numbers the items in list order and points each slot at the region holding the item. List nodes
// stay put on insertion but die on erase, so the table must be rebuilt before use after a removal.
void RamSearch::BuildItemTable(u32 step) {
    s32 n = 0;
    for (SearchRegion& r : regions) {
        r.firstItem = (u32)n;
        for (u32 k = AlignmentSkip(r.address, step); k < r.size; k += step)
            itemTable[(size_t)n++] = &r;
    }
    itemCount = n;
    itemsStep = step;
    itemsStale = false;
}

s32 RamSearch::Recount() {
    BuildItemTable(settings.Step());
    return itemCount;
}

// Rebuilds a stale table first, so the row getters work right after a settings change. A row
// outside the list gives null.
const SearchRegion* RamSearch::RegionOf(s32 i) {
    if (itemsStale || itemsStep != settings.Step()) Recount();
    if (i < 0 || i >= itemCount) return nullptr;
    return itemTable[(size_t)i];
}

// With region address 0x02000001, step 4 and firstItem 10, row 12 lies at r->offset + 3 + 8. A row
// outside the list gives 0, so the value getters then read the snapshot's first bytes.
u32 RamSearch::ItemOffset(s32 i) {
    const SearchRegion* r = RegionOf(i);
    if (!r) return 0;
    const u32 step = itemsStep;
    return r->offset + AlignmentSkip(r->address, step) + step * ((u32)i - r->firstItem);
}

u32 RamSearch::ItemAddress(s32 i) {
    const SearchRegion* r = RegionOf(i);
    if (!r) return 0;
    const u32 step = itemsStep;
    const u32 a = r->address + AlignmentSkip(r->address, step) + step * ((u32)i - r->firstItem);
    return r->followsDtcm ? ((a & 0x3FFF) | dtcmBase) : a;
}

u32 RamSearch::ValueAt(const u8* array, u32 offset) const {
    const u8* p = array + offset;
    const bool sign = settings.Signed();
    switch (settings.Bytes()) {
    case 1:
        return sign ? (u32)(s32)(s8)p[0] : p[0];
    case 2:
        return sign ? (u32)(s32)LoadAs<s16>(p) : LoadAs<u16>(p);
    default:
        return Load32(p);
    }
}

u32 RamSearch::CurrentValue(s32 i) {
    return ValueAt(current.get(), ItemOffset(i));
}

u32 RamSearch::PreviousValue(s32 i) {
    return ValueAt(previous.get(), ItemOffset(i));
}

u16 RamSearch::ChangeCount(s32 i) {
    return counters[ItemOffset(i)];
}

s32 RamSearch::AddressToItem(u32 address) {
    if ((address & ~0x3FFFu) == dtcmBase) address = (address & 0x3FFF) | RAM_SEARCH_DTCM_HOME;
    if (itemsStale || itemsStep != settings.Step()) Recount();
    // The step as a shift: in a region from 0x02000000 with step 4, address 0x0200000A gives 10 >>
    // 2 = 2, its third item.
    const u32 shift = itemsStep == 4 ? 2 : (itemsStep == 2 ? 1 : 0);
    for (const SearchRegion& r : regions)
        if (r.address <= address && address - r.address < r.size)
            return (s32)(r.firstItem + ((address - r.address) >> shift));
    return -1;
}

void RamSearch::ClearChangeCounts() {
    std::memset(counters.get(), 0, RAM_SEARCH_SNAPSHOT * sizeof(u16));
}

// Stores the bytes that differ from the current values and raises the counter at each item start
// covering one. It walks the remaining regions only, so removed addresses keep their old values.
void RamSearch::UpdateValues() {
    const u32 k = settings.Bytes();
    const bool aligned = settings.aligned && k != 1;
    u8* cur = current.get();
    u16* counts = counters.get();
    for (auto it = regions.begin(); it != regions.end(); ++it) {
        const SearchRegion& r = *it;
        u32 s = r.offset, e = r.offset + r.size, length = r.size;
        // s moves up to the first aligned item and e to the end of the last, which may pass the
        // region's end. For words, a region from 0x02000001 of size 4 is compared from 0x02000002
        // through 0x02000005.
        if (k == 2 && aligned) {
            s += r.address & 1;
            e += (r.address + r.size) & 1;
        } else if (k == 4 && aligned) {
            s += (0u - r.address) & 3;
            e += (0u - (r.address + r.size)) & 3;
        } else if (k != 1) {
            e += k - 1;
            length += k - 1;
        }
        // Bytes read past the region's end are stored only below the next region's first item.
        u32 w = e;
        auto next = std::next(it);
        if (next != regions.end()) {
            const u32 skip = aligned ? AlignmentSkip(next->address, k) : 0;
            w = std::min(e, next->offset + skip);
        }
        // Must come before new bytes are stored, so that previous gets the values the last search
        // compared. Later updates leave it alone until RunPass or Reset sets the flag again.
        if (copyPrevious) std::memcpy(previous.get() + r.offset, cur + r.offset, length);
        u32 guard[4];
        // Starts that are k apart form a class whose items don't overlap. guard holds, per class,
        // the first byte that may count again, so an item with several changed bytes counts once.
        for (u32 c = 0; c < k; c++)
            guard[c] = s + c;
        const u32 lastStart = r.offset + r.size - 1;
        for (u32 o = s; o < e; o++) {
            // Most bytes stay put from frame to frame: equal runs are skipped eight at a time.
            while (o + 8 <= e && std::memcmp(r.memory + (o - r.offset), cur + o, 8) == 0)
                o += 8;
            if (o >= e) break;
            const u8 m = r.memory[o - r.offset];
            if (m == cur[o]) continue;
            if (o < w) cur[o] = m;
            if (k == 1) {
                counts[o]++;
                continue;
            }
            // Each item start covering the byte counts once per update.
            const u32 from = o + 1 >= s + k ? o + 1 - k : s;
            const u32 to = std::min(o, lastStart);
            for (u32 p = from; p <= to; p++) {
                u32& g = guard[(p - s) % k];
                if (o < g) continue;
                counts[p]++;
                g = p + k;
            }
        }
    }
    copyPrevious = false;
}

// Address, memory and offset move together, so a region still finds its bytes. Shrinking doesn't
// set itemsStale: RunPass recounts after its removals and Eliminate sets the flag itself.
int RamSearch::RemoveRange(SearchRegionList::iterator& it, u32 address, u32 length) {
    SearchRegion& r = *it;
    const u32 end = address + length, rEnd = r.address + r.size;
    if (r.address >= end || address >= rEnd) return 0;
    // The front part stays, and anything behind the range becomes a new region. Cutting bytes 4 to
    // 7 out of a 16-byte region leaves sizes 4 and 8, with the iterator on the second.
    if (r.address < address) {
        r.size = address - r.address;
        if (end >= rEnd) return 1;
        const u32 d = end - r.address;
        SearchRegion tail = r;
        tail.address = end;
        tail.size = rEnd - end;
        tail.memory = r.memory + d;
        tail.offset = r.offset + d;
        it = regions.insert(std::next(it), tail);
        itemsStale = true;
        return 2;
    }
    if (end < rEnd) {
        const u32 d = end - r.address;
        r.address += d;
        r.memory += d;
        r.offset += d;
        r.size -= d;
        return 1;
    }
    it = regions.erase(it);
    itemsStale = true;
    return 2;
}

// Rows become address runs while the table is still valid, because removing renumbers the rows.
// The runs are then cut in one forward walk that never goes back, which is why the rows have to be
// in increasing order.
void RamSearch::Eliminate(const std::vector<s32>& rows) {
    if (itemsStale || itemsStep != settings.Step()) Recount();
    const u32 step = itemsStep;
    struct Run {
        u32 start, length;
    };
    std::vector<Run> runs;
    for (s32 row : rows) {
        if (row < 0 || row >= itemCount) continue;
        u32 a = ItemAddress(row);
        if ((a & ~0x3FFFu) == dtcmBase) a = (a & 0x3FFF) | RAM_SEARCH_DTCM_HOME;
        if (!runs.empty() && runs.back().start + runs.back().length == a)
            runs.back().length += step;
        else
            runs.push_back({a, step});
    }
    auto it = regions.begin();
    for (const Run& run : runs) {
        bool removedSome = false;
        while (it != regions.end()) {
            const int result = RemoveRange(it, run.start, run.length);
            if (result == 2) {
                removedSome = true;
                continue;
            }
            if (result == 1) {
                removedSome = true;
                // Trimmed at its front: the run ended inside it and the next run may too.
                if (it->address >= run.start + run.length) break;
                ++it;
                continue;
            }
            // Regions in front of the run are skipped. Once something was removed, the first
            // region without overlap ends the run and is where the next one starts.
            if (removedSome) break;
            ++it;
        }
    }
    itemsStale = true;
}

// Tries a plain decimal number first, then a looser reading with signs, prefixes and hex letters.
// forceHex skips the first try, so 10 gives 16. out is written only on success.
bool RamSearch::ReadEnteredNumber(const std::string& text, bool forceHex, u32& out) const {
    const bool sign = settings.Signed();
    if (!forceHex) {
        // A plain decimal number first (signed for the signed type), as a dialog's integer read.
        size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
        if (a != std::string::npos) {
            const std::string t = text.substr(a, b - a + 1);
            size_t d = sign && t[0] == '-' ? 1 : 0;
            bool digits = d < t.size();
            for (size_t k = d; k < t.size(); k++)
                if (!std::isdigit((unsigned char)t[k])) digits = false;
            if (digits && t.size() - d <= 10) {
                const long long v = std::strtoll(t.c_str(), nullptr, 10);
                if (sign ? (v >= INT32_MIN && v <= INT32_MAX) : (v >= 0 && v <= UINT32_MAX)) {
                    out = (u32)v;
                    return true;
                }
            }
        }
    }
    std::string t = text.substr(0, 15);
    if (t.empty()) return false;
    for (char& c : t)
        if (c == 'o' || c == 'O') c = '0';
    size_t p = 0;
    bool negate = false;
    // Each minus flips the sign, so two cancel out. It is applied last as a 32-bit complement:
    // -0x10 gives 0xFFFFFFF0.
    while (p < t.size() && t[p] == '-') {
        negate = !negate;
        p++;
    }
    if (p < t.size() && t[p] == '+') p++;
    bool hex = forceHex;
    if (t.compare(p, 2, "0x") == 0 || t.compare(p, 2, "0X") == 0) {
        p += 2;
        hex = true;
    }
    if (p < t.size() && t[p] == '$') {
        p++;
        hex = true;
    }
    const std::string rest = t.substr(p);
    for (char c : rest)
        if (std::isxdigit((unsigned char)c) && !std::isdigit((unsigned char)c)) hex = true;
    u32 v = 0;
    int got;
    if (hex) {
        unsigned int h = 0;
        got = std::sscanf(rest.c_str(), "%X", &h);
        v = h;
    } else if (sign) {
        int d = 0;
        got = std::sscanf(rest.c_str(), "%d", &d);
        v = (u32)d;
    } else {
        unsigned int u = 0;
        got = std::sscanf(rest.c_str(), "%u", &u);
        v = u;
    }
    if (got != 1) return false;
    out = negate ? 0u - v : v;
    return true;
}

// paramsValid is cleared first, so every early return leaves it false and WouldKeep then keeps
// each row.
bool RamSearch::ValidateParams(const RamSearchEntries& entries) {
    const u32 bytes = settings.Bytes();
    const bool sign = settings.Signed();
    u32 v = 0;
    paramsValid = false;
    switch (settings.compareTo) {
    case 'a':
        if (!ReadEnteredNumber(entries.address, true, v) || (s32)v < 0) return false;
        break;
    case 'n':
        if (!ReadEnteredNumber(entries.changes, false, v) || v > 0xFFFF) return false;
        break;
    case 's': {
        if (!ReadEnteredNumber(entries.value, settings.type == 'h', v)) return false;
        // Adding half the range turns the signed check into one unsigned comparison: for bytes
        // -128 becomes 0 and 127 becomes 255, both accepted, while 128 becomes 256 and is refused.
        const bool ok = bytes == 1 ? (sign ? v + 128 < 256 : v < 256)
                                   : (bytes == 2 ? (sign ? v + 0x8000 <= 0xFFFF : v <= 0xFFFF) : true);
        compareValue = v;
        if (!ok) return false;
        break;
    }
    default:
        v = 0;
        break;
    }
    compareValue = v;
    u32 i = 0;
    if (settings.op == '%') {
        if (!ReadEnteredNumber(entries.modulo, false, i)) return false;
        operand = i;
        if (i == 0) return false;
    } else if (settings.op == 'd') {
        if (!ReadEnteredNumber(entries.differentBy, false, i)) return false;
        // The comparison looks both ways, so the sign is dropped: -3 is kept as 3.
        if ((s32)i < 0) i = 0u - i;
    }
    operand = i;
    if (settings.compareTo == 'a') return paramsValid = true;
    if (settings.compareTo == 'n') return paramsValid = i <= 0xFFFF;
    return paramsValid = bytes == 1 ? i <= 255 : (bytes == 2 ? i <= 0xFFFF : true);
}

// Doesn't look at paramsValid and saves no undo copy, so ValidateParams and SaveUndo are for the
// caller to run beforehand.
s32 RamSearch::RunPass() {
    const s32 removed = RamSearchPass::Run(*this);
    // Lets the next UpdateValues move the values this pass used into previous, so 'r' compares
    // with the last search.
    copyPrevious = true;
    Recount();
    if (removed == 0) undoState = UNDO_NONE;
    return removed;
}

// Tests one row without removing it. It has to agree with RamSearchPass::Loop on kind, item size
// and signedness; an unknown operator keeps the row in both.
bool RamSearch::WouldKeep(s32 row) {
    if (!paramsValid) return true;
    const u32 bytes = settings.Bytes();
    const bool sign = settings.Signed();
    auto cut = [&](u32 v) -> u32 {
        if (bytes == 1) return sign ? (u32)(s32)(s8)v : (u8)v;
        if (bytes == 2) return sign ? (u32)(s32)(s16)v : (u16)v;
        return v;
    };
    switch (KindOf(settings.compareTo)) {
    case KIND_ADDRESS:
        return CompareAny<u32>(settings.op, ItemAddress(row), compareValue, operand);
    case KIND_CHANGES:
        return CompareAny<u32>(settings.op, ChangeCount(row), (u16)compareValue, (u16)operand);
    default: {
        const u32 x = CurrentValue(row);
        const u32 y = settings.compareTo == 'r' ? PreviousValue(row) : cut(compareValue);
        if (sign) return CompareAny<s32>(settings.op, (s32)x, (s32)y, (s32)cut(operand));
        return CompareAny<u32>(settings.op, x, y, cut(operand));
    }
    }
}

// The first update brings current up to memory and leaves previous alone; the second copies
// current into previous. The counters are cleared afterwards because the first update counts each
// difference from the old values as a change.
void RamSearch::Reset() {
    copyPrevious = false;
    BuildRegions();
    UpdateValues();
    copyPrevious = true;
    UpdateValues();
    ClearChangeCounts();
    Recount();
}

void RamSearch::ResetAll() {
    undoState = UNDO_NONE;
    undoCopy.clear();
    std::memcpy(previous.get(), current.get(), RAM_SEARCH_SNAPSHOT);
    Reset();
}

// For a long list UNDO_NONE also keeps Undo from using an older copy still held in undoCopy.
void RamSearch::SaveUndo() {
    if (regions.size() >= RAM_SEARCH_UNDO_REGION_LIMIT) {
        undoState = UNDO_NONE;
        return;
    }
    undoCopy = regions;
    undoState = UNDO_CAN_UNDO;
}

// Exchanges only the candidate list; values and counters stay. On a swap 3 - undoState turns 1
// into 2 and back, and the table is marked stale because it points into the list swapped out.
void RamSearch::Undo() {
    if (undoState != UNDO_CAN_UNDO && undoState != UNDO_CAN_REDO) return;
    if (regions.size() >= RAM_SEARCH_UNDO_REGION_LIMIT) {
        regions = undoCopy;
        undoState = UNDO_LOST;
    } else {
        regions.swap(undoCopy);
        undoState = 3 - undoState;
    }
    itemsStale = true;
}

// Three items in one region at 50 percent give " 50% ... 3 Possibilities (1 Region)".
std::string RamSearch::Title(s32 count, s32 regionCount, int percent) {
    if (count <= 0) return " RAM Search";
    char text[160];
    const char* ending = count == 1 ? "y" : "ies";
    const char* plural = regionCount == 1 ? "" : "s";
    if (percent > 0)
        std::snprintf(text, sizeof(text), " %d%% ... %d Possibilit%s (%d Region%s)", percent, count, ending,
                      regionCount, plural);
    else
        std::snprintf(text, sizeof(text), " RAM Search - %d Possibilit%s (%d Region%s)", count, ending,
                      regionCount, plural);
    return text;
}
