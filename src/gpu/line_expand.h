#pragma once
// Native-to-scaled line expansion: the per-pixel start/count tables of the scaled width and the one
// templated body from which every copy and widening form is built.
#include "types.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

constexpr u32 LINE_NATIVE_WIDTH = 256;

// Per native pixel i: the first scaled pixel it covers, ceil(i * W / 256), and how many consecutive
// scaled pixels it covers. The runs tile a scaled line of W pixels in ascending order. All zero until
// the graphics core first builds them; rebuilt only between frames, never while lines are drawn.
extern u32 ScaledPixelIndexTable[LINE_NATIVE_WIDTH];
extern u32 ScaledPixelCountTable[LINE_NATIVE_WIDTH];

// Fills both tables for a scaled width (the caller refuses widths below 256).
void RebuildScaledPixelTables(u64 scaledWidth);

// Scale hints 0-4 pick a path of their own; every other value widens through the tables.
constexpr u64 LINE_HINT_PLAIN_COPY = 0;  // destLineWidth elements, unchanged
constexpr u64 LINE_HINT_NATIVE_COPY = 1; // the 256 native elements, unchanged
constexpr u64 LINE_HINT_TABLE = 5;

template <u64 ScaleHint> constexpr bool LineExpand_UsesTables = ScaleHint > 4;

// Widens one native line of 256 elements of ElementSize bytes.
//  hint 0: copies destLineWidth elements; hint 1: copies the 256 elements (16-byte units, ascending);
//  hint 2-4: each element F times in a row; with RepeatLines the widened line also goes to lines 1..F-1
//            at a pitch of 256*F elements (width and count are not read);
//  table:    each element over its run of the tables into line 0; with RepeatLines line 0 (destLineWidth
//            elements) is then copied to lines 1..destLineCount-1 at a pitch of destLineWidth elements.
// The fixed paths read a 16-byte source unit in full before storing anything it yields, and store each
// unit's output on every repeated line before reading the next unit, so partly overlapping buffers give
// the same bytes as the vector form.
template <u64 ScaleHint, size_t ElementSize, bool RepeatLines>
void LineExpandTemplate(void* dst, const void* src, u64 destLineWidth, u64 destLineCount) {
    static_assert(ElementSize == 1 || ElementSize == 2 || ElementSize == 4, "element size 1, 2 or 4");
    u8* d = static_cast<u8*>(dst);
    const u8* s = static_cast<const u8*>(src);
    constexpr size_t UNIT = 16;
    constexpr size_t LINE_BYTES = LINE_NATIVE_WIDTH * ElementSize;

    if constexpr (ScaleHint == LINE_HINT_PLAIN_COPY) {
        (void)destLineCount;
        std::memmove(d, s, destLineWidth * ElementSize);
    } else if constexpr (ScaleHint == LINE_HINT_NATIVE_COPY) {
        (void)destLineWidth, (void)destLineCount;
        for (size_t off = 0; off < LINE_BYTES; off += UNIT) {
            u8 unit[UNIT];
            std::memcpy(unit, s + off, UNIT);
            std::memcpy(d + off, unit, UNIT);
        }
    } else if constexpr (!LineExpand_UsesTables<ScaleHint>) {
        (void)destLineWidth, (void)destLineCount;
        constexpr size_t F = static_cast<size_t>(ScaleHint);
        constexpr size_t LINES = RepeatLines ? F : 1;
        constexpr size_t PITCH = LINE_BYTES * F;
        constexpr size_t ELEMS_PER_UNIT = UNIT / ElementSize;
        for (size_t off = 0; off < LINE_BYTES; off += UNIT) {
            u8 in[UNIT];
            u8 out[UNIT * F];
            std::memcpy(in, s + off, UNIT);
            for (size_t e = 0; e < ELEMS_PER_UNIT; ++e)
                for (size_t r = 0; r < F; ++r)
                    std::memcpy(out + (e * F + r) * ElementSize, in + e * ElementSize, ElementSize);
            for (size_t line = 0; line < LINES; ++line)
                std::memcpy(d + line * PITCH + off * F, out, UNIT * F);
        }
    } else {
        using Pixel =
            std::conditional_t<ElementSize == 1, u8, std::conditional_t<ElementSize == 2, u16, u32>>;
        for (size_t x = 0; x < LINE_NATIVE_WIDTH; ++x) {
            Pixel value;
            std::memcpy(&value, s + x * ElementSize, ElementSize);
            const u64 start = ScaledPixelIndexTable[x];
            const u64 count = ScaledPixelCountTable[x];
            u8* run = d + start * ElementSize;
            for (u64 j = 0; j < count; ++j)
                std::memcpy(run + j * ElementSize, &value, ElementSize);
        }
        if constexpr (RepeatLines) {
            const u64 pitch = destLineWidth * ElementSize;
            for (u64 k = 1; k < destLineCount; ++k)
                std::memcpy(d + k * pitch, d, pitch);
        }
    }
}

// The same body, answering the number of scaled lines it was given.
template <u64 ScaleHint, size_t ElementSize, bool RepeatLines>
u64 LineExpandTemplateCounted(void* dst, const void* src, u64 destLineWidth, u64 destLineCount) {
    LineExpandTemplate<ScaleHint, ElementSize, RepeatLines>(dst, src, destLineWidth, destLineCount);
    return destLineCount;
}
