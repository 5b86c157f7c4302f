#pragma once
// 16-colour text tile rows through byte shuffles (SSSE3): a palette's 16 colours as two 16-byte
// tables, their low and high bytes, give sixteen texels' colours in two shuffles where the colour
// pairs take eight look-ups. Hosts without the shuffle use the pairs.
#include "types.h"

// Whether the host shuffles bytes by a table of 16.
bool HostShufflesBytes();

// Where a line of text tiles goes: the native line's colours and layer ids, and what shows where a
// texel is 0: the line as it is, or (overBackdrop) the backdrop, drawn in the same pass.
struct TextTilesTarget {
    u16* dst;
    u8* ids;
    u8 layerId;
    bool overBackdrop;
    u16 backdrop;
};

// `tiles` whole tiles of one 16-colour palette (its 16 colours at `palette`), none flipped, into the
// line: tile k's row at rows + (entries[k] & 0x3FF) * 32. Texels not 0 take their colour, opaque,
// and the layer's id. Needs HostShufflesBytes().
void ShuffleTextTilesToNative(const u16* entries, u32 tiles, const u8* rows, const u16* palette,
                              const TextTilesTarget& target);
