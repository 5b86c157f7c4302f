/*
 * Paints one corner of an enlarged pixel's F x F block, with one specialisation per factor from 2
 * to 6; the general template has no body, so another factor does not compile. Cells are addressed
 * by row and column in the rotated frame, and ROT lets the same code serve all four corners. A
 * blended cell mixes with what it already holds, so the block must be filled beforehand, and
 * earlier corners show through. No method names a cell twice, so the order of its lines is free.
 * The fractions follow the area that an ideal line or arc cuts from each cell.
 */
#pragma once
// The cells each xBRZ output kernel paints in the rotated frame (the handled corner bottom-right),
// by factor: a fraction M/N blends the kernel's colour into the cell, 1 sets the cell outright.
// Included by xbrz.cpp inside its namespace, after XbrzCell and XbrzBlendInto.

template <class P, int F, int ROT> struct XbrzKernels;

// With only four cells, the bottom-right one carries most of each shape, and the top-left one is
// never painted in this frame.
template <class P, int ROT> struct XbrzKernels<P, 2, ROT> {
    // The union of Shallow and Steep, painted once. Calling those two in turn would leave 1/4 x
    // 1/4 of the old colour in the shared cell, a 15/16 blend; the area both lines really cover
    // there is 5/6.
    static void SteepAndShallow(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 1, 4>(XbrzCell<2, ROT>(b, pitch, 0, 1), col);
        XbrzBlendInto<P, 1, 4>(XbrzCell<2, ROT>(b, pitch, 1, 0), col);
        XbrzBlendInto<P, 5, 6>(XbrzCell<2, ROT>(b, pitch, 1, 1), col);
    }
    // A line climbing one cell for every two across, from the bottom-left of the block: it covers
    // 1/4 of the first cell it crosses and 3/4 of the next. The sum is 1 of 4 cells, and this
    // quarter of the block holds for Shallow at the other factors too.
    static void Shallow(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 1, 4>(XbrzCell<2, ROT>(b, pitch, 1, 0), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<2, ROT>(b, pitch, 1, 1), col);
    }
    // Shallow with row and column swapped: (1, 0) becomes (0, 1). The two must stay mirror images,
    // at every factor, or lines would look different after a quarter turn.
    static void Steep(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 1, 4>(XbrzCell<2, ROT>(b, pitch, 0, 1), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<2, ROT>(b, pitch, 1, 1), col);
    }
    // A 45-degree cut through the middles of the two outer sides. It takes an eighth of the block:
    // half of one cell in four.
    static void Diagonal(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 1, 2>(XbrzCell<2, ROT>(b, pitch, 1, 1), col);
    }
    // Rounds the corner off lightly, painting about 5 percent of the block: 0.21 of one cell in
    // four. The mix truncates, so channel 255 over 0 gives 53.
    static void Corner(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 21, 100>(XbrzCell<2, ROT>(b, pitch, 1, 1), col);
    }
};

template <class P, int ROT> struct XbrzKernels<P, 3, ROT> {
    // Each cell takes the larger of its Shallow and Steep fractions: (1, 2) has 1/4 in one and 3/4
    // in the other, and gets 3/4.
    static void SteepAndShallow(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 1, 4>(XbrzCell<3, ROT>(b, pitch, 0, 2), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<3, ROT>(b, pitch, 1, 2), col);
        XbrzBlendInto<P, 1, 4>(XbrzCell<3, ROT>(b, pitch, 2, 0), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<3, ROT>(b, pitch, 2, 1), col);
        // An outright set replaces all 32 bits of the cell, alpha included, and ignores what an
        // earlier corner left there.
        XbrzCell<3, ROT>(b, pitch, 2, 2) = col;
    }
    // The odd width makes the line end halfway up a cell: the fractions add up to 2.25 of 9 cells,
    // still a quarter.
    static void Shallow(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 1, 4>(XbrzCell<3, ROT>(b, pitch, 1, 2), col);
        XbrzBlendInto<P, 1, 4>(XbrzCell<3, ROT>(b, pitch, 2, 0), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<3, ROT>(b, pitch, 2, 1), col);
        XbrzCell<3, ROT>(b, pitch, 2, 2) = col;
    }
    // Mirror of Shallow: its 3/4 at (2, 1) is found here at (1, 2), and its 1/4 at (1, 2) here at
    // (2, 1).
    static void Steep(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 1, 4>(XbrzCell<3, ROT>(b, pitch, 0, 2), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<3, ROT>(b, pitch, 1, 2), col);
        XbrzBlendInto<P, 1, 4>(XbrzCell<3, ROT>(b, pitch, 2, 1), col);
        XbrzCell<3, ROT>(b, pitch, 2, 2) = col;
    }
    // The cut starts in the middle of a cell side here, so it clips 1/8 off two cells and leaves
    // 1/8 of the last one uncovered: 9/8 of 9 cells in all.
    static void Diagonal(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 1, 8>(XbrzCell<3, ROT>(b, pitch, 1, 2), col);
        XbrzBlendInto<P, 1, 8>(XbrzCell<3, ROT>(b, pitch, 2, 1), col);
        XbrzBlendInto<P, 7, 8>(XbrzCell<3, ROT>(b, pitch, 2, 2), col);
    }
    // One cell is enough for the arc at this size; 0.45 of 9 cells is again 5 percent.
    static void Corner(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 45, 100>(XbrzCell<3, ROT>(b, pitch, 2, 2), col);
    }
};

template <class P, int ROT> struct XbrzKernels<P, 4, ROT> {
    // The two lines cross inside cell (2, 2). Each covers 1/4 of it and they share 1/6, so the
    // union is 1/4 + 1/4 - 1/6 = 1/3; the other cells take the larger fraction.
    static void SteepAndShallow(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 1, 4>(XbrzCell<4, ROT>(b, pitch, 0, 3), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<4, ROT>(b, pitch, 1, 3), col);
        XbrzBlendInto<P, 1, 3>(XbrzCell<4, ROT>(b, pitch, 2, 2), col);
        XbrzCell<4, ROT>(b, pitch, 2, 3) = col;
        XbrzBlendInto<P, 1, 4>(XbrzCell<4, ROT>(b, pitch, 3, 0), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<4, ROT>(b, pitch, 3, 1), col);
        XbrzCell<4, ROT>(b, pitch, 3, 2) = col;
        XbrzCell<4, ROT>(b, pitch, 3, 3) = col;
    }
    // The 1/4, 3/4 pair repeats one row up and two columns to the right, as the slope of one in
    // two demands. The total is 4 of 16 cells.
    static void Shallow(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 1, 4>(XbrzCell<4, ROT>(b, pitch, 2, 2), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<4, ROT>(b, pitch, 2, 3), col);
        XbrzBlendInto<P, 1, 4>(XbrzCell<4, ROT>(b, pitch, 3, 0), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<4, ROT>(b, pitch, 3, 1), col);
        XbrzCell<4, ROT>(b, pitch, 3, 2) = col;
        XbrzCell<4, ROT>(b, pitch, 3, 3) = col;
    }
    // Mirror of Shallow; cell (2, 2) lies on the mirror axis and keeps its 1/4.
    static void Steep(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 1, 4>(XbrzCell<4, ROT>(b, pitch, 0, 3), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<4, ROT>(b, pitch, 1, 3), col);
        XbrzBlendInto<P, 1, 4>(XbrzCell<4, ROT>(b, pitch, 2, 2), col);
        XbrzCell<4, ROT>(b, pitch, 2, 3) = col;
        XbrzBlendInto<P, 3, 4>(XbrzCell<4, ROT>(b, pitch, 3, 2), col);
        XbrzCell<4, ROT>(b, pitch, 3, 3) = col;
    }
    // At even factors the cut runs from cell corner to cell corner, so crossed cells are exactly
    // half covered.
    static void Diagonal(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 1, 2>(XbrzCell<4, ROT>(b, pitch, 2, 3), col);
        XbrzBlendInto<P, 1, 2>(XbrzCell<4, ROT>(b, pitch, 3, 2), col);
        XbrzCell<4, ROT>(b, pitch, 3, 3) = col;
    }
    // The arc now reaches the two neighbours: 0.09 + 0.09 + 0.68 is 0.86 of 16 cells.
    static void Corner(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 9, 100>(XbrzCell<4, ROT>(b, pitch, 2, 3), col);
        XbrzBlendInto<P, 9, 100>(XbrzCell<4, ROT>(b, pitch, 3, 2), col);
        XbrzBlendInto<P, 68, 100>(XbrzCell<4, ROT>(b, pitch, 3, 3), col);
    }
};

template <class P, int ROT> struct XbrzKernels<P, 5, ROT> {
    static void SteepAndShallow(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 1, 4>(XbrzCell<5, ROT>(b, pitch, 0, 4), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<5, ROT>(b, pitch, 1, 4), col);
        XbrzBlendInto<P, 1, 4>(XbrzCell<5, ROT>(b, pitch, 2, 3), col);
        XbrzCell<5, ROT>(b, pitch, 2, 4) = col;
        XbrzBlendInto<P, 1, 4>(XbrzCell<5, ROT>(b, pitch, 3, 2), col);
        XbrzBlendInto<P, 2, 3>(XbrzCell<5, ROT>(b, pitch, 3, 3), col);
        XbrzCell<5, ROT>(b, pitch, 3, 4) = col;
        XbrzBlendInto<P, 1, 4>(XbrzCell<5, ROT>(b, pitch, 4, 0), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<5, ROT>(b, pitch, 4, 1), col);
        XbrzCell<5, ROT>(b, pitch, 4, 2) = col;
        XbrzCell<5, ROT>(b, pitch, 4, 3) = col;
        XbrzCell<5, ROT>(b, pitch, 4, 4) = col;
    }
    // The line leaves the block halfway up row 2, hence the lone 1/4 at (2, 4); the total is 6.25
    // of 25 cells.
    static void Shallow(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 1, 4>(XbrzCell<5, ROT>(b, pitch, 2, 4), col);
        XbrzBlendInto<P, 1, 4>(XbrzCell<5, ROT>(b, pitch, 3, 2), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<5, ROT>(b, pitch, 3, 3), col);
        XbrzCell<5, ROT>(b, pitch, 3, 4) = col;
        XbrzBlendInto<P, 1, 4>(XbrzCell<5, ROT>(b, pitch, 4, 0), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<5, ROT>(b, pitch, 4, 1), col);
        XbrzCell<5, ROT>(b, pitch, 4, 2) = col;
        XbrzCell<5, ROT>(b, pitch, 4, 3) = col;
        XbrzCell<5, ROT>(b, pitch, 4, 4) = col;
    }
    // Mirror of Shallow, with the lone 1/4 at (4, 2).
    static void Steep(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 1, 4>(XbrzCell<5, ROT>(b, pitch, 0, 4), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<5, ROT>(b, pitch, 1, 4), col);
        XbrzBlendInto<P, 1, 4>(XbrzCell<5, ROT>(b, pitch, 2, 3), col);
        XbrzCell<5, ROT>(b, pitch, 2, 4) = col;
        XbrzBlendInto<P, 3, 4>(XbrzCell<5, ROT>(b, pitch, 3, 3), col);
        XbrzCell<5, ROT>(b, pitch, 3, 4) = col;
        XbrzBlendInto<P, 1, 4>(XbrzCell<5, ROT>(b, pitch, 4, 2), col);
        XbrzCell<5, ROT>(b, pitch, 4, 3) = col;
        XbrzCell<5, ROT>(b, pitch, 4, 4) = col;
    }
    // Cut as at factor 3, one step longer: three cells at 1/8, two at 7/8 and one full make 25/8,
    // an eighth of 25 cells.
    static void Diagonal(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 1, 8>(XbrzCell<5, ROT>(b, pitch, 2, 4), col);
        XbrzBlendInto<P, 1, 8>(XbrzCell<5, ROT>(b, pitch, 3, 3), col);
        XbrzBlendInto<P, 7, 8>(XbrzCell<5, ROT>(b, pitch, 3, 4), col);
        XbrzBlendInto<P, 1, 8>(XbrzCell<5, ROT>(b, pitch, 4, 2), col);
        XbrzBlendInto<P, 7, 8>(XbrzCell<5, ROT>(b, pitch, 4, 3), col);
        XbrzCell<5, ROT>(b, pitch, 4, 4) = col;
    }
    // Symmetric in row and column, as an arc must be: 0.23 twice and 0.86 give 1.32 of 25 cells.
    static void Corner(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 23, 100>(XbrzCell<5, ROT>(b, pitch, 3, 4), col);
        XbrzBlendInto<P, 23, 100>(XbrzCell<5, ROT>(b, pitch, 4, 3), col);
        XbrzBlendInto<P, 86, 100>(XbrzCell<5, ROT>(b, pitch, 4, 4), col);
    }
};

template <class P, int ROT> struct XbrzKernels<P, 6, ROT> {
    // The lines meet exactly on a cell corner here, so no cell needs a union of its own: taking
    // the larger of the Shallow and Steep fractions is enough.
    static void SteepAndShallow(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 1, 4>(XbrzCell<6, ROT>(b, pitch, 0, 5), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<6, ROT>(b, pitch, 1, 5), col);
        XbrzBlendInto<P, 1, 4>(XbrzCell<6, ROT>(b, pitch, 2, 4), col);
        XbrzCell<6, ROT>(b, pitch, 2, 5) = col;
        XbrzBlendInto<P, 3, 4>(XbrzCell<6, ROT>(b, pitch, 3, 4), col);
        XbrzCell<6, ROT>(b, pitch, 3, 5) = col;
        XbrzBlendInto<P, 1, 4>(XbrzCell<6, ROT>(b, pitch, 4, 2), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<6, ROT>(b, pitch, 4, 3), col);
        XbrzCell<6, ROT>(b, pitch, 4, 4) = col;
        XbrzCell<6, ROT>(b, pitch, 4, 5) = col;
        XbrzBlendInto<P, 1, 4>(XbrzCell<6, ROT>(b, pitch, 5, 0), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<6, ROT>(b, pitch, 5, 1), col);
        XbrzCell<6, ROT>(b, pitch, 5, 2) = col;
        XbrzCell<6, ROT>(b, pitch, 5, 3) = col;
        XbrzCell<6, ROT>(b, pitch, 5, 4) = col;
        XbrzCell<6, ROT>(b, pitch, 5, 5) = col;
    }
    // Three steps of the 1/4, 3/4 pair, in rows 5, 4 and 3, with the cells to their right set
    // outright: 9 of 36 cells.
    static void Shallow(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 1, 4>(XbrzCell<6, ROT>(b, pitch, 3, 4), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<6, ROT>(b, pitch, 3, 5), col);
        XbrzBlendInto<P, 1, 4>(XbrzCell<6, ROT>(b, pitch, 4, 2), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<6, ROT>(b, pitch, 4, 3), col);
        XbrzCell<6, ROT>(b, pitch, 4, 4) = col;
        XbrzCell<6, ROT>(b, pitch, 4, 5) = col;
        XbrzBlendInto<P, 1, 4>(XbrzCell<6, ROT>(b, pitch, 5, 0), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<6, ROT>(b, pitch, 5, 1), col);
        XbrzCell<6, ROT>(b, pitch, 5, 2) = col;
        XbrzCell<6, ROT>(b, pitch, 5, 3) = col;
        XbrzCell<6, ROT>(b, pitch, 5, 4) = col;
        XbrzCell<6, ROT>(b, pitch, 5, 5) = col;
    }
    // Mirror of Shallow: the pairs run down columns 5, 4 and 3.
    static void Steep(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 1, 4>(XbrzCell<6, ROT>(b, pitch, 0, 5), col);
        XbrzBlendInto<P, 3, 4>(XbrzCell<6, ROT>(b, pitch, 1, 5), col);
        XbrzBlendInto<P, 1, 4>(XbrzCell<6, ROT>(b, pitch, 2, 4), col);
        XbrzCell<6, ROT>(b, pitch, 2, 5) = col;
        XbrzBlendInto<P, 3, 4>(XbrzCell<6, ROT>(b, pitch, 3, 4), col);
        XbrzCell<6, ROT>(b, pitch, 3, 5) = col;
        XbrzBlendInto<P, 1, 4>(XbrzCell<6, ROT>(b, pitch, 4, 3), col);
        XbrzCell<6, ROT>(b, pitch, 4, 4) = col;
        XbrzCell<6, ROT>(b, pitch, 4, 5) = col;
        XbrzBlendInto<P, 3, 4>(XbrzCell<6, ROT>(b, pitch, 5, 3), col);
        XbrzCell<6, ROT>(b, pitch, 5, 4) = col;
        XbrzCell<6, ROT>(b, pitch, 5, 5) = col;
    }
    // Three half cells on the cut and three full ones behind it: 4.5 of 36 cells.
    static void Diagonal(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 1, 2>(XbrzCell<6, ROT>(b, pitch, 3, 5), col);
        XbrzBlendInto<P, 1, 2>(XbrzCell<6, ROT>(b, pitch, 4, 4), col);
        XbrzCell<6, ROT>(b, pitch, 4, 5) = col;
        XbrzBlendInto<P, 1, 2>(XbrzCell<6, ROT>(b, pitch, 5, 3), col);
        XbrzCell<6, ROT>(b, pitch, 5, 4) = col;
        XbrzCell<6, ROT>(b, pitch, 5, 5) = col;
    }
    // Five cells along the arc add up to 1.93 of 36. Even the outermost keeps 3 percent of its old
    // colour, so no cell is set outright.
    static void Corner(u32 col, u32* b, s32 pitch) {
        XbrzBlendInto<P, 6, 100>(XbrzCell<6, ROT>(b, pitch, 3, 5), col);
        XbrzBlendInto<P, 42, 100>(XbrzCell<6, ROT>(b, pitch, 4, 5), col);
        XbrzBlendInto<P, 6, 100>(XbrzCell<6, ROT>(b, pitch, 5, 3), col);
        XbrzBlendInto<P, 42, 100>(XbrzCell<6, ROT>(b, pitch, 5, 4), col);
        XbrzBlendInto<P, 97, 100>(XbrzCell<6, ROT>(b, pitch, 5, 5), col);
    }
};
