#pragma once
// 16-colour text tile rows through byte shuffles: a palette's 16 colours as two 16-byte tables,
// their low and high bytes, give sixteen texels' colours in two shuffles (SSSE3; 32 texels with
// AVX2) where the colour pairs take eight look-ups. Hosts without the shuffle use the pairs.
#include "types.h"

// How many bytes the host shuffles at a time by a table of 16: none, 16 (SSSE3) or 32 (AVX2).
enum class ByteShuffle : u8 { NONE, BY_16, BY_32 };
ByteShuffle HostByteShuffle();

// Where a line of text tiles goes: the native line's colours and layer ids, and what shows where a
// texel is 0: the line as it is, or (overBackdrop) the backdrop, drawn in the same pass.
struct TextTilesTarget {
    u16* dst;
    u8* ids;
    u8 layerId;
    bool overBackdrop;
    u16 backdrop;
};

// A line of one 16-colour palette (its 16 colours at `palette`), no tile flipped, into the native line
// from texel `first` of entries[0]'s tile on: 32 tiles, or 33 where `first` is not 0; tile k's row at
// rows + (entries[k] & 0x3FF) * 32. Texels not 0 take their colour, opaque, and the layer's id.
// `width` is at most HostByteShuffle() and not NONE.
void ShuffleTextLineToNative(ByteShuffle width, const u16* entries, u32 first, const u8* rows,
                             const u16* palette, const TextTilesTarget& target);
