// EPX and nearest-neighbour scalers: colours copied or picked, at most two of them averaged.
#include <cstdlib>

#include "filters/clamped_image.h"
#include "filters/scalers.h"

namespace {

ClampedImage Image(const FilterSurface& s) {
    return {s.pixels, s.RowPixels(), s.width, s.height};
}

u32 Min2(u32 a, u32 b) {
    return a < b ? a : b;
}
u32 Min3(u32 a, u32 b, u32 c) {
    return Min2(Min2(a, b), c);
}

// The 2 x 2 block at (x, y) with its ring of neighbours, for the one-and-a-half-times rules.
struct Block {
    // P0 P1 / P2 P3 are the block itself, U the row above, D the row below, L and R the columns
    // beside it. The top-left corner of the ring has no field because no rule reads it.
    u32 U0, U1, U2, L0, P0, P1, R0, L1, P2, P3, R1, L2, D0, D1, DR;
    // Reads go through At, so a block on the image's border sees the nearest edge pixel repeated
    // in place of the missing neighbours.
    Block(const ClampedImage& im, s32 x, s32 y) {
        U0 = im.At(x, y - 1), U1 = im.At(x + 1, y - 1), U2 = im.At(x + 2, y - 1);
        L0 = im.At(x - 1, y), P0 = im.At(x, y), P1 = im.At(x + 1, y), R0 = im.At(x + 2, y);
        L1 = im.At(x - 1, y + 1), P2 = im.At(x, y + 1), P3 = im.At(x + 1, y + 1), R1 = im.At(x + 2, y + 1);
        L2 = im.At(x - 1, y + 2), D0 = im.At(x, y + 2), D1 = im.At(x + 1, y + 2), DR = im.At(x + 2, y + 2);
    }
};

// Walks the 2 x 2 blocks of the source (whole blocks only) and writes each one's 3 x 3 cells.
template <class Rule> void Walk1_5x(const FilterSurface& src, const FilterSurface& dst, Rule rule) {
    const ClampedImage im = Image(src);
    const s64 dp = dst.RowPixels();
    // An odd last row or column forms no whole block, so no cells are written for it: a width of 5
    // gives blocks at x = 0 and 2 only.
    for (s32 y = 0; y + 1 < src.height; y += 2) {
        u32* d0 = dst.pixels + (s64)(y / 2 * 3) * dp;
        for (s32 x = 0; x + 1 < src.width; x += 2) {
            u32 o[3][3];
            // The array starts uninitialised and all nine cells are copied out, so a rule has to
            // set every one.
            rule(Block(im, x, y), o);
            // Two source columns become three, so the block at x = 4 starts at column 4 / 2 * 3 =
            // 6.
            u32* d = d0 + x / 2 * 3;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    d[r * dp + c] = o[r][c];
        }
    }
}

// The two-times scalers: each source pixel's block from it and its four orthogonal neighbours.
template <class Rule> void Walk2x(const FilterSurface& src, const FilterSurface& dst, Rule rule) {
    const ClampedImage im = Image(src);
    const s64 dp = dst.RowPixels();
    for (s32 y = 0; y < src.height; ++y) {
        // Row clamps its index, so the first row is its own upper neighbour and the last its own
        // lower one.
        const u32* up = im.Row(y - 1);
        const u32* row = im.Row(y);
        const u32* down = im.Row(y + 1);
        u32* d0 = dst.pixels + (s64)(2 * y) * dp;
        u32* d1 = d0 + dp;
        for (s32 x = 0; x < src.width; ++x) {
            const u32 l = row[x > 0 ? x - 1 : 0], r = row[x + 1 < src.width ? x + 1 : x];
            u32 o[4];
            // The rule fills its cells in the order top left, top right, bottom left, bottom
            // right.
            rule(row[x], l, r, up[x], down[x], o);
            d0[2 * x] = o[0];
            d0[2 * x + 1] = o[1];
            d1[2 * x] = o[2];
            d1[2 * x + 1] = o[3];
        }
    }
}

} // namespace

// Weighted sum of channel differences: blue counts 2, green and red 3 each, giving 0 to 2040.
// Alpha is ignored, so colours that differ only there are at distance 0. For 0x102030 and 0x112233
// it is 2 * 3 + 3 * 2 + 3 * 1 = 15.
u32 EpxColorDistance(u32 a, u32 b) {
    const auto ch = [&](int shift) {
        return (u32)std::abs((int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF));
    };
    return 2 * ch(0) + 3 * ch(8) + 3 * ch(16);
}

// Averages each colour channel, rounding down, and leaves the top byte zero. Red and blue are
// added in one word and green in another, so a carry has a free bit to go to. The masks drop each
// sum's lowest bit, which the shift would otherwise push into the channel below. Channel values 3
// and 6 sum to 9, are masked to 8 and give 4.
u32 EpxAverage(u32 a, u32 b) {
    return ((((a & 0xFF00FF) + (b & 0xFF00FF)) & 0x1FE01FE) | (((a & 0xFF00) + (b & 0xFF00)) & 0x1FE00)) >> 1;
}

void ScaleNearest2x(const FilterSurface& src, const FilterSurface& dst) {
    ForEach2x2Block(src, dst,
                    [](u32 c, u32* top, u32* bottom) { top[0] = top[1] = bottom[0] = bottom[1] = c; });
}

void ScaleNearest1_5x(const FilterSurface& src, const FilterSurface& dst) {
    // P0 gets one cell, P1 two side by side, P2 two stacked and P3 the remaining four, so the
    // second column and row of each block are doubled.
    Walk1_5x(src, dst, [](const Block& b, u32(&o)[3][3]) {
        o[0][0] = b.P0, o[0][1] = b.P1, o[0][2] = b.P1;
        o[1][0] = b.P2, o[1][1] = b.P3, o[1][2] = b.P3;
        o[2][0] = b.P2, o[2][1] = b.P3, o[2][2] = b.P3;
    });
}

void ScaleNearestPlus1_5x(const FilterSurface& src, const FilterSurface& dst) {
    Walk1_5x(src, dst, [](const Block& b, u32(&o)[3][3]) {
        o[0][0] = b.P0, o[0][1] = b.P1, o[1][0] = b.P2, o[1][1] = b.P3;
        // A cell on the doubled side takes the colour of the two neighbours that meet at its
        // corner when they are equal. If the pixel's own colour continues into the diagonal beyond
        // that corner, the cell keeps it, so thin diagonal lines are not cut.
        o[0][2] = (b.U1 == b.R0 && b.U2 != b.P1) ? b.R0 : b.P1;
        o[1][2] = (b.R1 == b.P1 && b.P3 != b.R0) ? b.R1 : b.P3;
        o[2][0] = (b.L1 == b.D0 && b.P2 != b.L2) ? b.L1 : b.P2;
        o[2][1] = (b.D1 == b.P2 && b.D0 != b.P3) ? b.P2 : b.P3;
        o[2][2] = (b.D1 == b.R1 && b.DR != b.P3) ? b.R1 : b.P3;
    });
}

void ScaleEpx(const FilterSurface& src, const FilterSurface& dst) {
    Walk2x(src, dst, [](u32 c, u32 l, u32 r, u32 u, u32 d, u32(&o)[4]) {
        o[0] = o[1] = o[2] = o[3] = c;
        // Equal neighbours on opposite sides mean a line or a flat area, and the pixel then fills
        // all four cells. This also covers three equal neighbours, since two of them must be
        // opposite. With l == u and r == d but l != r, the top left cell takes u and the bottom
        // right d.
        if (r != l && d != u) {
            if (l == u) o[0] = u;
            if (r == u) o[1] = r;
            if (l == d) o[2] = l;
            if (r == d) o[3] = d;
        }
    });
}

void ScaleEpxPlus(const FilterSurface& src, const FilterSurface& dst) {
    Walk2x(src, dst, [](u32 c, u32 l, u32 r, u32 u, u32 d, u32(&o)[4]) {
        const u32 lu = EpxColorDistance(l, u), ld = EpxColorDistance(l, d);
        const u32 ru = EpxColorDistance(r, u), rd = EpxColorDistance(r, d);
        // A corner is blended only if its two neighbours are strictly closer to each other than
        // the pairs at both adjoining corners. With lu = 10, ld = 40 and ru = 25 the top left cell
        // becomes the average of u and l. On a tie, as in a flat area where all distances are 0,
        // the pixel is kept.
        o[0] = lu < Min2(ld, ru) ? EpxAverage(u, l) : c;
        o[1] = ru < Min2(lu, rd) ? EpxAverage(u, r) : c;
        o[2] = ld < Min2(lu, rd) ? EpxAverage(l, d) : c;
        o[3] = rd < Min2(ld, ru) ? EpxAverage(r, d) : c;
    });
}

void ScaleEpx1_5x(const FilterSurface& src, const FilterSurface& dst) {
    Walk1_5x(src, dst, [](const Block& b, u32(&o)[3][3]) {
        const u32 U0 = b.U0, U1 = b.U1, U2 = b.U2, L0 = b.L0, P0 = b.P0, P1 = b.P1, R0 = b.R0, L1 = b.L1,
                  P2 = b.P2, P3 = b.P3, R1 = b.R1, L2 = b.L2, D0 = b.D0, D1 = b.D1;
        // The upper left 2 x 2 cells are exactly P0's block under the ScaleEpx rule, with P1 as
        // its right and P2 as its lower neighbour.
        o[0][0] = (L0 == U0 && P1 != U0 && L0 != P2) ? L0 : P0;
        o[0][1] = (P1 == U0 && L0 != U0 && P1 != P2) ? P1 : P0;
        // P1 has one cell for its upper half, so both upper corners are tried: left (P0 == U1),
        // then right (R0 == U1). The test against the diagonal on the other side, U2 or U0, keeps
        // P1 where its colour runs on that way.
        if (P0 == U1 && R0 != U1 && (P0 == P3 || P1 != U2))
            o[0][2] = P0 == P3 ? P1 : U1;
        else
            o[0][2] = (R0 == U1 && P0 != U1 && R0 != P3 && P1 != U0) ? U1 : P1;
        o[1][0] = (L0 == P2 && L0 != U0 && P1 != P2) ? L0 : P0;
        o[1][1] = (P1 == P2 && L0 != P2 && P1 != U0) ? P1 : P0;
        // P1's lower half: P0 == P3 is the left corner and R0 == P3 the right. A match at both
        // leaves P1.
        if (P0 != P3 || P0 == U1)
            o[1][2] = (R0 == P3 && P0 != P3 && R0 != U1 && P1 != P2) ? P3 : P1;
        else
            o[1][2] = (R0 != P3 && R1 != P1) ? P3 : P1;
        // P2's left half, with P0 == L1 as the upper corner and L1 == D0 as the lower; a match at
        // both leaves P2.
        if (P0 != L1 || P0 == P3 || (L1 != D0 && P2 == L2))
            o[2][0] = (L1 == D0 && P0 != L1 && P3 != D0 && L0 != P2) ? L1 : P2;
        else
            o[2][0] = L1 != D0 ? L1 : P2;
        o[2][1] =
            ((P0 == P3 && P0 != L1 && P3 != D0 && P2 != D1) || (P3 == D0 && L1 != D0 && P0 != P3 && P1 != P2))
                ? P3
                : P2;
        // P3 has this one cell only and is copied without an edge test.
        o[2][2] = P3;
    });
}

void ScaleEpxPlus1_5x(const FilterSurface& src, const FilterSurface& dst) {
    Walk1_5x(src, dst, [](const Block& b, u32(&o)[3][3]) {
        const auto d = EpxColorDistance;
        const auto m = EpxAverage;
        const u32 U0 = b.U0, U1 = b.U1, U2 = b.U2, L0 = b.L0, P0 = b.P0, P1 = b.P1, R0 = b.R0, L1 = b.L1,
                  P2 = b.P2, P3 = b.P3, R1 = b.R1, L2 = b.L2, D0 = b.D0, D1 = b.D1;
        o[0][0] = d(L0, U0) < Min2(d(U0, P1), d(L0, P2)) ? m(U0, L0) : P0;
        o[0][1] = d(U0, P1) < Min2(d(U0, L0), d(P1, P2)) ? m(U0, P1) : P0;
        // Same cell layout as ScaleEpx1_5x, with distances in place of equality. The third
        // distance in Min3 is P1's to a diagonal pixel: if P1 is at least as close to that one, no
        // blend is made. Each of the two conditions needs its own pair to be the strictly closer
        // one, so they cannot both hold.
        o[0][2] = d(P0, U1) < Min3(d(U1, R0), d(P0, P3), d(P1, U2))   ? m(U1, P0)
                  : d(U1, R0) < Min3(d(U1, P0), d(R0, P3), d(P1, U0)) ? m(U1, R0)
                                                                      : P1;
        o[1][0] = d(L0, P2) < Min2(d(L0, U0), d(P2, P1)) ? m(L0, P2) : P0;
        o[1][1] = d(P2, P1) < Min2(d(L0, P2), d(U0, P1)) ? m(P1, P2) : P0;
        o[1][2] = d(P0, P3) < Min3(d(P0, U1), d(R0, P3), d(P1, R1))   ? m(P0, P3)
                  : d(R0, P3) < Min3(d(P0, P3), d(U1, R0), d(P1, P2)) ? m(R0, P3)
                                                                      : P1;
        o[2][0] = d(L1, P0) < Min3(d(P0, P3), d(L1, D0), d(P2, L2))   ? m(P0, L1)
                  : d(L1, D0) < Min3(d(L1, P0), d(D0, P3), d(P2, L0)) ? m(D0, L1)
                                                                      : P2;
        o[2][1] = d(P0, P3) < Min3(d(P0, L1), d(P3, D0), d(P2, D1))   ? m(P0, P3)
                  : d(D0, P3) < Min3(d(L1, D0), d(P0, P3), d(P2, P1)) ? m(P3, D0)
                                                                      : P2;
        o[2][2] = P3;
    });
}
