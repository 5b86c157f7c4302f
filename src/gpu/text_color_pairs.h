#pragma once
// Colour pairs of 16-colour text tiles: a tile row's byte holds two texels (the left one in its low
// nibble), so one look-up gives both colours. The pairs of a palette are built from palette RAM and
// used only while its 16 entries still equal those they were built from (compared once a line, when
// the line first uses the palette), so they hold no state of their own.
#include "gpu/text_row_shuffle.h"
#include "types.h"

struct TextColorPairs {
    // pairs[p][b]: palette p, tile-row byte b: the colours of its low and high nibble's texels with
    // bit 15 in the low and high halves, 0 for a texel of colour 0 (transparent).
    alignas(16) u32 pairs[16][256];
    u16 source[16][16] = {}; // the entries each palette's pairs were built from
    u32 checked[16] = {};    // the pass that last compared them with palette RAM
    u8 built[16] = {};
    u32 pass = 0;
    // Rows of one palette take their colours from byte shuffles of the palette where the host has
    // them (tests set each width up to the host's, NONE for the pairs).
    ByteShuffle shuffle = HostByteShuffle();

    // A new line: each palette is compared again when the line first uses it.
    void BeginPass() {
        if (++pass == 0) { // wrapped: no palette counts as compared
            for (u32& c : checked)
                c = 0;
            pass = 1;
        }
    }
    // Palette p of the 16-colour palettes at `palette` compared in this pass (and its pairs built again
    // where it changed); due where checked[p] != pass.
    void Refresh(u32 p, const u16* palette);
};
