// The HQ2x, HQ2xS, HQ4x, HQ4xS, LQ2x and LQ2xS row kernels. Each source pixel's eight neighbours
// give an 8-bit pattern of the ones that differ from it; a case grid per output position (held
// as the top-left quarter's grids, the other positions read them on the mirrored neighbourhood)
// says which pixel or blend each output pixel takes. The grids are resolved once into one table
// per output position and pattern, so a kernel makes one look-up and at most one pair test per
// output pixel.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "filters/scalers.h"

namespace {

// Blends per channel of bytes 0-2 on two lanes (bytes 0 and 2 together, byte 1 alone); the
// weights total 16 at most, so no lane overflows. Byte 3 of the result is 0.
template <u32 WA, u32 WB, u32 WC, u32 SHIFT> VL_FORCEINLINE u32 Mix(u32 a, u32 b, u32 c) {
    const u32 rb = ((a & 0xFF00FF) * WA + (b & 0xFF00FF) * WB + (c & 0xFF00FF) * WC) >> SHIFT;
    const u32 g = ((a & 0x00FF00) * WA + (b & 0x00FF00) * WB + (c & 0x00FF00) * WC) >> SHIFT;
    return (rb & 0xFF00FF) | (g & 0x00FF00);
}

enum MixKind : u8 { MIX_COPY, MIX_31, MIX_211, MIX_611, MIX_521, MIX_233, MIX_1411, MIX_53, MIX_11, MIX_71 };

// A blend of up to three of the pixels w[0..9] (w[1]-w[9] the neighbourhood, w[0] the LQ
// kernels' reference pixel).
struct Op {
    u8 kind = MIX_COPY, a = 5, b = 5, c = 5;
};
// An output pixel's choice for one pattern: diff when the pair (tx, ty) differs, else same
// (tx 0: no pair test, same always).
struct Entry {
    u8 tx = 0, ty = 0;
    Op diff, same;
};

// The form the kernels run: every blend as weights out of 16 (the same floor: numerator and
// denominator scaled alike), a copy as weight 16 keeping byte 3, applied without a branch.
struct FastOp {
    u8 a, b, c, wa, wb, wc, keepTop, pad;
};
// The pair tests all compare two edge neighbours: w2-w4, w2-w6, w4-w8 or w6-w8.
struct FastEntry {
    u8 pair;      // 0-3, or 4: no test
    FastOp op[2]; // [1] when the pair differs
};

FastOp Fast(const Op& op) {
    static const u8 WEIGHTS[][3] = {{16, 0, 0}, {12, 4, 0}, {8, 4, 4},  {12, 2, 2}, {10, 4, 2},
                                    {4, 6, 6},  {14, 1, 1}, {10, 6, 0}, {8, 8, 0},  {14, 2, 0}};
    const u8* wt = WEIGHTS[op.kind];
    return FastOp{op.a, op.b, op.c, wt[0], wt[1], wt[2], (u8)(op.kind == MIX_COPY), 0};
}

u8 PairIndex(u8 x, u8 y) {
    if (x == 0) return 4;
    const u8 lo = x < y ? x : y, hi = x < y ? y : x;
    return lo == 2 ? (hi == 4 ? 0 : 1) : (lo == 4 ? 2 : 3);
}

// Bytes 0-2 spread over 16-bit lanes of a 64-bit word (byte 1 in bits 32-39), so one multiply
// weighs all three.
VL_FORCEINLINE u64 Spread(u32 p) {
    return (p & 0x00FF00FFu) | (u64)(p & 0xFF00u) << 24;
}

VL_FORCEINLINE u32 ApplySpread(const FastOp& op, const u32* w, const u64* s) {
    if (op.keepTop) return w[op.a];
    const u64 m = (s[op.a] * op.wa + s[op.b] * op.wb + s[op.c] * op.wc) >> 4;
    return ((u32)m & 0x00FF00FFu) | ((u32)(m >> 24) & 0xFF00u);
}

VL_FORCEINLINE u32 Apply(const FastOp& op, const u32* w) {
    const u32 a = w[op.a], b = w[op.b], c = w[op.c];
    const u32 rb = ((a & 0xFF00FF) * op.wa + (b & 0xFF00FF) * op.wb + (c & 0xFF00FF) * op.wc) >> 4;
    const u32 g = ((a & 0x00FF00) * op.wa + (b & 0x00FF00) * op.wb + (c & 0x00FF00) * op.wc) >> 4;
    return (rb & 0xFF00FF) | (g & 0x00FF00) | (a & (0u - op.keepTop) & 0xFF000000u);
}

enum Family { FAMILY_HQ2X, FAMILY_HQ4X, FAMILY_LQ2X };
enum GridId { GRID_HQ2X, GRID_HQ4X_A, GRID_HQ4X_B, GRID_HQ4X_C, GRID_LQ2X };

const char* const HQ2X_GRID[16] = {
    "B B 1 4 B B 1 4 1 2 1/B C/B 1 2 1/F C/F", "B B 1 P B B 1 P 1 2 C/B C/B 1 2 1 C/B",
    "B B 1 4 B B 1 4 1 2 1/F C/F 1 2 1/D C/G", "B B 1 P B B 1 P 1 2 1/D C/B 1 2 1 C/G",
    "B B 1 4 B B 1 4 1 Q C/B C/B 1 Q 1/D C/B", "B B 1 4 B B 1 4 1 2 1/D C/B 1 2 1/D C/B",
    "B B 1 4 B B 1 4 1 Q 1 C/B 1 Q 1 C/G",     "B B 1 4 B B 1 P 1 2 1/D C/B 1 Q 1 C/G",
    "B B 1 4 B B 1 4 1 2 1/B C/B 1 2 1/F C/F", "B B 1 4 B B 1 4 1 2 1/D C/B 1 2 1/D C/B",
    "B B 1 4 B B 1 4 1 2 1/F C/F 1 2 1/D C/G", "B B 1 4 B B 1 4 1 2 1/D C/F 1 2 1 C/G",
    "B B 1 4 B B 1 4 1 2 1/D C/B 1 2 1/D C/F", "B B 1 4 B B 1 4 1 2 1/D C/B 1 2 1 C/B",
    "B B 1 4 B B 1 4 1 2 1/D C/B 1 2 1 C/G",   "B B 1 4 B B 1 4 1 2 1 C/B 1 2 1 C/G",
};

const char* const HQ4X_GRID_A[16] = {
    "B B 1 4 B B 1 4 1 2 1/H C/H 1 2 1/H C/H", "B B 1 P B B 1 P 1 2 C/H C/H 1 2 1 C/H",
    "B B 1 4 B B 1 4 1 2 1/H C/H 1 2 1/B C/B", "B B 1 P B B 1 P 1 2 1/B C/H 1 2 1 C/B",
    "B B 1 4 B B 1 4 1 Q C/H C/H 1 Q 1/B C/H", "B B 1 4 B B 1 4 1 2 1/B C/H 1 2 1/B C/H",
    "B B 1 4 B B 1 4 1 Q 1 C/H 1 Q 1 C/B",     "B B 1 4 B B 1 P 1 2 1/B C/H 1 Q 1 C/B",
    "B B 1 4 B B 1 4 1 2 1/H C/H 1 2 1/H C/H", "B B 1 4 B B 1 4 1 2 1/B C/H 1 2 1/B C/H",
    "B B 1 4 B B 1 4 1 2 1/H C/H 1 2 1/B C/B", "B B 1 4 B B 1 4 1 2 1/B C/H 1 2 1 C/B",
    "B B 1 4 B B 1 4 1 2 1/B C/H 1 2 1/B C/H", "B B 1 4 B B 1 4 1 2 1/B C/H 1 2 1 C/H",
    "B B 1 4 B B 1 4 1 2 1/B C/H 1 2 1 C/B",   "B B 1 4 B B 1 4 1 2 1 C/H 1 2 1 C/B",
};

const char* const HQ4X_GRID_B[16] = {
    "E E a s E E a s k 2 a/h C/h k 2 a/m C/m", "E E a P E E a P k 2 C/h C/h k 2 a C/h",
    "E E a s E E a s k 2 a/n C/n k 2 a/u C",   "E E a P E E a P k 2 a/u C/h k 2 a C",
    "E E a s E E a s k 2 C/h C/h k 2 a/u C/h", "E E a s E E a s k 2 a/u C/h k 2 a/u C/h",
    "E E a s E E a s k 2 a C/h k 2 a C",       "E E a s E E a P k 2 a/u C/h k 2 a C",
    "E E a s E E a s k 2 a/h C/h k 2 a/m C/m", "E E a s E E a s k 2 a/u C/h k 2 a/u C/h",
    "E E a s E E a s k 2 a/n C/n k 2 a/u C",   "E E a s E E a s k 2 a/u C/n k 2 a C",
    "E E a s E E a s k 2 a/u C/h k 2 a/u C/m", "E E a s E E a s k 2 a/u C/h k 2 a C/h",
    "E E a s E E a s k 2 a/u C/h k 2 a C",     "E E a s E E a s k 2 a C/h k 2 a C",
};

const char* const HQ4X_GRID_C[16] = {
    "D D 1 4 D D 1 4 1 2 1/C C 1 2 1/D C/D", "D D 1 4 D D 1 4 1 2 C C 1 2 1 C",
    "D D 1 4 D D 1 4 1 2 1/D C/D 1 2 1/C C", "D D 1 4 D D 1 4 1 2 1/C C 1 2 1 C",
    "D D 1 4 D D 1 4 1 2 C C 1 2 1/C C",     "D D 1 4 D D 1 4 1 2 1/C C 1 2 1/C C",
    "D D 1 4 D D 1 4 1 2 1 C 1 2 1 C",       "D D 1 4 D D 1 4 1 2 1/C C 1 2 1 C",
    "D D 1 4 D D 1 4 1 2 1/C C 1 2 1/D C/D", "D D 1 4 D D 1 4 1 2 1/C C 1 2 1/C C",
    "D D 1 4 D D 1 4 1 2 1/D C/D 1 2 1/C C", "D D 1 4 D D 1 4 1 2 1/C C/D 1 2 1 C",
    "D D 1 4 D D 1 4 1 2 1/C C 1 2 1/C C/D", "D D 1 4 D D 1 4 1 2 1/C C 1 2 1 C",
    "D D 1 4 D D 1 4 1 2 1/C C 1 2 1 C",     "D D 1 4 D D 1 4 1 2 1 C 1 2 1 C",
};

const char* const LQ2X_GRID[16] = {
    "C C C C C C C C C C B B C C F F", "C C C H C C C H C C B B C C C B", "C C C C C C C C C C F F C C D G",
    "C C C H C C C H C C D B C C C G", "C C C C C C C C C V B B C V D B", "C C C C C C C C C C D B C C D B",
    "C C C C C C C C C V C B C V C G", "C C C C C C C H C C D B C V C G", "C C C C C C C C C C B B C C F F",
    "C C C C C C C C C C D B C C D B", "C C C C C C C C C C F F C C D G", "C C C C C C C C C C D F C C C G",
    "C C C C C C C C C C D B C C D F", "C C C C C C C C C C D B C C C B", "C C C C C C C C C C D B C C C G",
    "C C C C C C C C C C C B C C C G",
};

const char* const* GridRows(GridId g) {
    switch (g) {
    case GRID_HQ2X:
        return HQ2X_GRID;
    case GRID_HQ4X_A:
        return HQ4X_GRID_A;
    case GRID_HQ4X_B:
        return HQ4X_GRID_B;
    case GRID_HQ4X_C:
        return HQ4X_GRID_C;
    default:
        return LQ2X_GRID;
    }
}

constexpr Op O(u8 kind, u8 a, u8 b = 5, u8 c = 5) {
    return Op{kind, a, b, c};
}

Entry Plain(Op op) {
    Entry e;
    e.diff = e.same = op;
    return e;
}

Entry Tested(u8 x, u8 y, Op diff, Op same) {
    Entry e;
    e.tx = x;
    e.ty = y;
    e.diff = diff;
    e.same = same;
    return e;
}

// One symbol of a grid, in the names of the neighbourhood it is read on.
Entry Symbol(GridId g, char s) {
    switch (g) {
    case GRID_HQ2X:
        switch (s) {
        case '1':
            return Plain(O(MIX_31, 5, 1));
        case '2':
            return Plain(O(MIX_31, 5, 2));
        case '4':
            return Plain(O(MIX_31, 5, 4));
        case 'B':
            return Plain(O(MIX_211, 5, 2, 4));
        case 'D':
            return Plain(O(MIX_611, 5, 2, 4));
        case 'F':
            return Plain(O(MIX_233, 5, 2, 4));
        case 'G':
            return Plain(O(MIX_1411, 5, 2, 4));
        case 'P':
            return Tested(2, 6, O(MIX_31, 5, 4), O(MIX_521, 5, 2, 4));
        case 'Q':
            return Tested(4, 8, O(MIX_31, 5, 2), O(MIX_521, 5, 4, 2));
        default:
            return Plain(O(MIX_COPY, 5));
        }
    case GRID_HQ4X_A:
        switch (s) {
        case '1':
            return Plain(O(MIX_53, 5, 1));
        case '2':
            return Plain(O(MIX_53, 5, 2));
        case '4':
            return Plain(O(MIX_53, 5, 4));
        case 'B':
            return Plain(O(MIX_211, 5, 2, 4));
        case 'H':
            return Plain(O(MIX_11, 2, 4));
        case 'P':
            return Tested(2, 6, O(MIX_53, 5, 4), O(MIX_31, 5, 2));
        case 'Q':
            return Tested(4, 8, O(MIX_53, 5, 2), O(MIX_31, 5, 4));
        default:
            return Plain(O(MIX_COPY, 5));
        }
    case GRID_HQ4X_B:
        switch (s) {
        case 'E':
            return Plain(O(MIX_521, 5, 2, 4));
        case 'a':
            return Plain(O(MIX_31, 5, 1));
        case 'k':
            return Plain(O(MIX_521, 5, 2, 1));
        case '2':
            return Plain(O(MIX_53, 5, 2));
        case 's':
            return Plain(O(MIX_71, 5, 4));
        case 'h':
            return Plain(O(MIX_11, 5, 2));
        case 'u':
            return Plain(O(MIX_31, 5, 2));
        case 'm':
            return Plain(O(MIX_53, 2, 4));
        case 'n':
            return Plain(O(MIX_211, 2, 4, 5));
        case 'P':
            return Tested(2, 6, O(MIX_71, 5, 4), O(MIX_31, 2, 5));
        default:
            return Plain(O(MIX_COPY, 5));
        }
    case GRID_HQ4X_C:
        switch (s) {
        case '1':
            return Plain(O(MIX_71, 5, 1));
        case '2':
            return Plain(O(MIX_71, 5, 2));
        case '4':
            return Plain(O(MIX_71, 5, 4));
        case 'D':
            return Plain(O(MIX_611, 5, 2, 4));
        default:
            return Plain(O(MIX_COPY, 5));
        }
    default: // LQ2x: blends of the reference pixel w[0], each behind at most one exact pair test
        switch (s) {
        case 'B':
            return Tested(2, 4, O(MIX_COPY, 0), O(MIX_211, 0, 2, 4));
        case 'D':
            return Tested(2, 4, O(MIX_COPY, 0), O(MIX_611, 0, 2, 4));
        case 'F':
            return Tested(2, 4, O(MIX_COPY, 0), O(MIX_233, 0, 2, 4));
        case 'G':
            return Tested(2, 4, O(MIX_COPY, 0), O(MIX_1411, 0, 2, 4));
        case 'H':
            return Tested(2, 6, O(MIX_COPY, 0), O(MIX_31, 0, 2));
        case 'V':
            return Tested(4, 8, O(MIX_COPY, 0), O(MIX_31, 0, 4));
        default:
            return Plain(O(MIX_COPY, 0));
        }
    }
}

// A grid cell: a symbol, or "X/Y" (X when w2 and w4 differ, else Y).
Entry Cell(GridId g, const char* token, size_t len) {
    if (len == 3 && token[1] == '/') {
        const Entry x = Symbol(g, token[0]), y = Symbol(g, token[2]);
        return Tested(2, 4, x.same, y.same);
    }
    return Symbol(g, token[0]);
}

// Relabellings of the neighbourhood, as name -> the name whose pixel it takes.
using Relabel = u8[10];
constexpr Relabel ID = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr Relabel MIRROR_LR = {0, 3, 2, 1, 6, 5, 4, 9, 8, 7};
constexpr Relabel MIRROR_TB = {0, 7, 8, 9, 4, 5, 6, 1, 2, 3};
constexpr Relabel MIRROR_BOTH = {0, 9, 8, 7, 6, 5, 4, 3, 2, 1};
constexpr Relabel TRANSPOSE = {0, 1, 4, 7, 2, 5, 8, 3, 6, 9};

// The pattern bit of each neighbour name (w5 has none).
constexpr int BIT_OF[10] = {-1, 0, 1, 2, 3, -1, 4, 5, 6, 7};

// Per pattern the entries of every output position of the block together, so one pixel's
// look-ups share a few cache lines.
template <int OUTPUTS> struct PatternTable { FastEntry e[256][OUTPUTS]; };

// Output position o of the table: grid g read on the neighbourhood relabelled by m.
template <int OUTPUTS> void Build(PatternTable<OUTPUTS>& t, int o, GridId g, const u8* m) {
    const char* const* rows = GridRows(g);
    for (u32 p = 0; p < 256; ++p) {
        u32 q = 0; // the pattern of the relabelled neighbourhood
        for (int k = 1; k <= 9; ++k)
            if (k != 5 && (p >> BIT_OF[m[k]] & 1)) q |= 1u << BIT_OF[k];
        const char* row = rows[q >> 4];
        for (u32 col = 0; col < (q & 15); ++col)
            row = std::strchr(row, ' ') + 1;
        const char* end = std::strchr(row, ' ');
        Entry e = Cell(g, row, end ? (size_t)(end - row) : std::strlen(row));
        for (Op* op : {&e.diff, &e.same}) {
            op->a = m[op->a];
            op->b = m[op->b];
            op->c = m[op->c];
        }
        e.tx = m[e.tx];
        e.ty = m[e.ty];
        t.e[p][o] = FastEntry{PairIndex(e.tx, e.ty), {Fast(e.same), Fast(e.diff)}};
    }
}

struct CaseTables {
    PatternTable<4> hq2x, lq2x;
    PatternTable<16> hq4x;
    CaseTables() {
        const u8* corners[4] = {ID, MIRROR_LR, MIRROR_TB, MIRROR_BOTH};
        for (int o = 0; o < 4; ++o) {
            Build(hq2x, o, GRID_HQ2X, corners[o]);
            Build(lq2x, o, GRID_LQ2X, corners[o]);
        }
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                const u8* m = corners[(c >= 2 ? 1 : 0) | (r >= 2 ? 2 : 0)];
                const int qc = c >= 2 ? 3 - c : c, qr = r >= 2 ? 3 - r : r;
                const int o = r * 4 + c;
                if (qc == 0 && qr == 0)
                    Build(hq4x, o, GRID_HQ4X_A, m);
                else if (qc == 1 && qr == 0)
                    Build(hq4x, o, GRID_HQ4X_B, m);
                else if (qc == 1 && qr == 1)
                    Build(hq4x, o, GRID_HQ4X_C, m);
                else {
                    u8 mt[10]; // transposed after the mirroring
                    for (int k = 0; k < 10; ++k)
                        mt[k] = m[TRANSPOSE[k]];
                    Build(hq4x, o, GRID_HQ4X_B, mt);
                }
            }
    }
};

const CaseTables& Tables() {
    static const CaseTables tables;
    return tables;
}

// The pattern of the brightness test: bit k when wk's brightness is further from w5's than the
// limit the neighbourhood's spread allows.
VL_FORCEINLINE u32 BrightnessPattern(const int* b, bool lq) {
    int lo = b[1], hi = b[1];
    for (int k = 2; k <= 9; ++k) {
        lo = b[k] < lo ? b[k] : lo;
        hi = b[k] > hi ? b[k] : hi;
    }
    const int spread = hi - lo;
    const int limit = lq ? spread >> 4 : (spread * 7) >> 4;
    if (limit <= (lq ? 1 : 7)) return 0;
    u32 p = 0;
    for (int k = 1; k <= 9; ++k)
        if (k != 5 && std::abs(b[k] - b[5]) > limit) p |= 1u << BIT_OF[k];
    return p;
}

// The sixteen outputs of the HQ4x kernels for recently seen neighbourhoods. Text, tiles and
// sprites repeat the same 3 x 3 neighbourhoods over and over, and an output depends on nothing
// else, so a neighbourhood met before copies its block. Direct-mapped by a hash of the nine
// pixels; one per thread and kernel, made on the first call. A slot with an all-zero key is
// never hit: a flat neighbourhood takes its own path before the look-up.
struct BlockMemo {
    static constexpr int BITS = 11;
    struct Slot {
        u32 key[9];
        u32 out[16];
    };
    Slot slots[1 << BITS] = {};

    static VL_FORCEINLINE u32 Index(const u32* w) {
        u64 q[4];
        std::memcpy(q, w, sizeof q);
        const u64 h = q[0] * 0x9E3779B97F4A7C15ull ^ q[1] * 0xC2B2AE3D27D4EB4Full ^
                      q[2] * 0x165667B19E3779F9ull ^ q[3] * 0xD6E8FEB86659FD93ull ^
                      w[8] * 0xFF51AFD7ED558CCDull;
        return (u32)(h >> (64 - BITS));
    }
};

template <bool S> BlockMemo& Memo() {
    thread_local std::unique_ptr<BlockMemo> memo;
    if (!memo) memo = std::make_unique<BlockMemo>();
    return *memo;
}

// One body for the six kernels: the family picks the tables and the tests, S the brightness
// pattern without pair tests.
template <Family F, bool S>
void Kernel(u32* const* dst, const u32* prev, const u32* cur, const u32* next, u32 width) {
    constexpr int SCALE = F == FAMILY_HQ4X ? 4 : 2;
    if (width == 0) return;
    const CaseTables& tables = Tables();
    BlockMemo* memo = nullptr;
    if constexpr (F == FAMILY_HQ4X) memo = &Memo<S>();
    const auto& out = [&]() -> const PatternTable<SCALE * SCALE>& {
        if constexpr (F == FAMILY_HQ4X)
            return tables.hq4x;
        else if constexpr (F == FAMILY_HQ2X)
            return tables.hq2x;
        else
            return tables.lq2x;
    }();
    // The three columns around x, left to right, slid along the row; the first column repeats.
    u32 w[10] = {0, prev[0], prev[0], 0, cur[0], cur[0], 0, next[0], next[0], 0};
    int b[10] = {};
    if (S)
        b[1] = b[2] = HqBrightness(prev[0]), b[4] = b[5] = HqBrightness(cur[0]),
        b[7] = b[8] = HqBrightness(next[0]);
    // Slide: this column becomes the left one, the right one the centre.
    const auto slide = [&] {
        w[1] = w[2], w[2] = w[3], w[4] = w[5], w[5] = w[6], w[7] = w[8], w[8] = w[9];
        if (S) b[1] = b[2], b[2] = b[3], b[4] = b[5], b[5] = b[6], b[7] = b[8], b[8] = b[9];
    };
    for (u32 x = 0; x < width; ++x, slide()) {
        const u32 r = x + 1 < width ? x + 1 : x;
        w[3] = prev[r], w[6] = cur[r], w[9] = next[r];
        if (S) b[3] = HqBrightness(w[3]), b[6] = HqBrightness(w[6]), b[9] = HqBrightness(w[9]);
        const u32 c = w[5];
        if (w[1] == c && w[2] == c && w[3] == c && w[4] == c && w[6] == c && w[7] == c && w[8] == c &&
            w[9] == c) {
            // A flat area: every output blends w5 with itself (byte 3 cleared), or copies it.
            const u32 v = F == FAMILY_LQ2X ? c : c & 0x00FFFFFF;
            for (int row = 0; row < SCALE; ++row)
                for (int col = 0; col < SCALE; ++col)
                    dst[row][(u64)x * SCALE + col] = v;
        } else {
            BlockMemo::Slot* slot = nullptr;
            if constexpr (F == FAMILY_HQ4X) {
                slot = &memo->slots[BlockMemo::Index(w + 1)];
                if (std::memcmp(slot->key, w + 1, sizeof slot->key) == 0) {
                    for (int row = 0; row < SCALE; ++row)
                        std::memcpy(dst[row] + (u64)x * SCALE, slot->out + row * SCALE, SCALE * 4);
                    continue;
                }
            }
            u32 p = 0;
            if (S) {
                p = BrightnessPattern(b, F == FAMILY_LQ2X);
            } else {
                for (int k = 1; k <= 9; ++k)
                    if (k != 5 && (F == FAMILY_LQ2X ? w[k] != c : HqColorDiff(w[k], c))) p |= 1u << BIT_OF[k];
            }
            if (F == FAMILY_LQ2X) {
                // The first of w1-w4 that counts as equal to w5 (its own colour taken), else w5.
                w[0] = !(p & 1) ? w[1] : !(p & 2) ? w[2] : !(p & 4) ? w[3] : !(p & 8) ? w[4] : w[5];
            }
            // The four pair tests at once (bit 4 stays clear: "no test" takes the same form).
            u32 pairs = 0;
            if (!S) {
                const auto differ = [&](u32 a, u32 b) {
                    return F == FAMILY_LQ2X ? (u32)(a != b) : (u32)HqColorDiff(a, b);
                };
                pairs = differ(w[2], w[4]) | differ(w[2], w[6]) << 1 | differ(w[4], w[8]) << 2 |
                        differ(w[6], w[8]) << 3;
            }
            const FastEntry* e = out.e[p];
            if constexpr (SCALE == 4) {
                // Sixteen outputs: worth spreading the ten pixels once.
                u64 sp[10];
                for (int k = 0; k < 10; ++k)
                    sp[k] = Spread(w[k]);
                std::memcpy(slot->key, w + 1, sizeof slot->key);
                for (int row = 0; row < SCALE; ++row) {
                    u32* d = dst[row] + (u64)x * SCALE;
                    for (int col = 0; col < SCALE; ++col, ++e)
                        d[col] = slot->out[row * SCALE + col] =
                            ApplySpread(e->op[(pairs >> e->pair) & 1], w, sp);
                }
            } else {
                for (int row = 0; row < SCALE; ++row) {
                    u32* d = dst[row] + (u64)x * SCALE;
                    for (int col = 0; col < SCALE; ++col, ++e)
                        d[col] = Apply(e->op[(pairs >> e->pair) & 1], w);
                }
            }
        }
    }
}

} // namespace

int HqColorDiff(u32 a, u32 b) {
    if (((a ^ b) & 0x00F8F8F8) == 0) return 0;
    const int d0 = (int)(a & 0xFF) - (int)(b & 0xFF);
    const int d1 = (int)((a >> 8) & 0xFF) - (int)((b >> 8) & 0xFF);
    const int d2 = (int)((a >> 16) & 0xFF) - (int)((b >> 16) & 0xFF);
    return (std::abs(d2 + d1 + d0) > 192 || std::abs(d2 - d0) > 28 || std::abs(2 * d1 - d2 - d0) > 48) ? 1
                                                                                                       : 0;
}

int HqBrightness(u32 p) {
    return 3 * (int)((p >> 16) & 0xF8) + 3 * (int)((p >> 8) & 0xF8) + 2 * (int)(p & 0xF8);
}

u32 HqMix31(u32 a, u32 b) {
    return Mix<3, 1, 0, 2>(a, b, 0);
}
u32 HqMix211(u32 a, u32 b, u32 c) {
    return Mix<2, 1, 1, 2>(a, b, c);
}
u32 HqMix611(u32 a, u32 b, u32 c) {
    return Mix<6, 1, 1, 3>(a, b, c);
}
u32 HqMix521(u32 a, u32 b, u32 c) {
    return Mix<5, 2, 1, 3>(a, b, c);
}
u32 HqMix233(u32 a, u32 b, u32 c) {
    return Mix<2, 3, 3, 3>(a, b, c);
}
u32 HqMix1411(u32 a, u32 b, u32 c) {
    return Mix<14, 1, 1, 4>(a, b, c);
}
u32 HqMix53(u32 a, u32 b) {
    return Mix<5, 3, 0, 3>(a, b, 0);
}
u32 HqMix11(u32 a, u32 b) {
    return Mix<1, 1, 0, 1>(a, b, 0);
}
u32 HqMix71(u32 a, u32 b) {
    return Mix<7, 1, 0, 3>(a, b, 0);
}

void ScaleHq2x(u32* dst0, u32* dst1, const u32* prev, const u32* cur, const u32* next, u32 width) {
    u32* const d[2] = {dst0, dst1};
    Kernel<FAMILY_HQ2X, false>(d, prev, cur, next, width);
}
void ScaleHq2xS(u32* dst0, u32* dst1, const u32* prev, const u32* cur, const u32* next, u32 width) {
    u32* const d[2] = {dst0, dst1};
    Kernel<FAMILY_HQ2X, true>(d, prev, cur, next, width);
}
void ScaleLq2x(u32* dst0, u32* dst1, const u32* prev, const u32* cur, const u32* next, u32 width) {
    u32* const d[2] = {dst0, dst1};
    Kernel<FAMILY_LQ2X, false>(d, prev, cur, next, width);
}
void ScaleLq2xS(u32* dst0, u32* dst1, const u32* prev, const u32* cur, const u32* next, u32 width) {
    u32* const d[2] = {dst0, dst1};
    Kernel<FAMILY_LQ2X, true>(d, prev, cur, next, width);
}
void ScaleHq4x(u32* dst0, u32* dst1, u32* dst2, u32* dst3, const u32* prev, const u32* cur, const u32* next,
               u32 width) {
    u32* const d[4] = {dst0, dst1, dst2, dst3};
    Kernel<FAMILY_HQ4X, false>(d, prev, cur, next, width);
}
void ScaleHq4xS(u32* dst0, u32* dst1, u32* dst2, u32* dst3, const u32* prev, const u32* cur, const u32* next,
                u32 width) {
    u32* const d[4] = {dst0, dst1, dst2, dst3};
    Kernel<FAMILY_HQ4X, true>(d, prev, cur, next, width);
}
