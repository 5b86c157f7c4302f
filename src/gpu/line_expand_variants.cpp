/*
 * Gives ordinary function names to fixed instances of the line templates: widening, narrowing,
 * constant-OR copies and row repeats. The functions hold no logic of their own; each fixes the
 * element size and mode and passes its arguments on. The table forms share the two scaled-pixel
 * tables, so RebuildScaledPixelTables must have run for the current width before they are used.
 */
#include "gpu/line_expand_variants.h"

// The hint is a template argument, so the path is chosen at compile time. Any hint above 4, 16383
// included, takes the table path, and its value is not used as a factor.
#define LINE_EXPAND_MEMBER(name, hint, elemSize, repeat)                                                     \
    void name(void* dst, const void* src, u64 destLineWidth, u64 destLineCount) {                            \
        LineExpandTemplate<hint, elemSize, repeat>(dst, src, destLineWidth, destLineCount);                  \
    }

LINE_EXPAND_MEMBER(CopyNativeLine8, LINE_HINT_NATIVE_COPY, 1, false)
LINE_EXPAND_MEMBER(WidenLine8x2Rows, 2, 1, true)
LINE_EXPAND_MEMBER(LineExpand8x3Rows, 3, 1, true)
LINE_EXPAND_MEMBER(WidenLine8x3, 3, 1, false)
LINE_EXPAND_MEMBER(WidenLine8x4Rows, 4, 1, true)
LINE_EXPAND_MEMBER(LineExpandTemplate_Byte_X4_OneLine, 4, 1, false)
LINE_EXPAND_MEMBER(LineExpand_U8_Table_Repeat, LINE_HINT_TABLE, 1, true)
LINE_EXPAND_MEMBER(WidenLine8ByTables, LINE_HINT_TABLE, 1, false)
LINE_EXPAND_MEMBER(WidenLine8ByTable, LINE_HINT_TABLE, 1, false)

LINE_EXPAND_MEMBER(CopyLineSpan16, LINE_HINT_PLAIN_COPY, 2, false)
LINE_EXPAND_MEMBER(LineExpandCopy16, LINE_HINT_NATIVE_COPY, 2, false)
LINE_EXPAND_MEMBER(WidenLine16x2, 2, 2, false)
LINE_EXPAND_MEMBER(WidenLine16Rows2x, 2, 2, true)
LINE_EXPAND_MEMBER(WidenLine16Rows_2x, 2, 2, true)
LINE_EXPAND_MEMBER(LineExpand16x3, 3, 2, false)
LINE_EXPAND_MEMBER(WidenLine16Rows_x3, 3, 2, true)
LINE_EXPAND_MEMBER(WidenLine16RowsX3, 3, 2, true)
LINE_EXPAND_MEMBER(WidenLine16x4, 4, 2, false)
LINE_EXPAND_MEMBER(WidenLine16Rows4x, 4, 2, true)
LINE_EXPAND_MEMBER(WidenLine16Rows_x4, 4, 2, true)
LINE_EXPAND_MEMBER(WidenLine16ByTable, LINE_HINT_TABLE, 2, false)
LINE_EXPAND_MEMBER(WidenLine16Rows_Table, LINE_HINT_TABLE, 2, true)
LINE_EXPAND_MEMBER(WidenLine16RowsByTable, LINE_HINT_TABLE, 2, true)
LINE_EXPAND_MEMBER(WidenLine16TableRows, LINE_HINT_TABLE, 2, true)

LINE_EXPAND_MEMBER(LineExpand32_X2_Repeat, 2, 4, true)
LINE_EXPAND_MEMBER(ExpandLine32x3, 3, 4, true)
LINE_EXPAND_MEMBER(WidenLine32RowsByTable, LINE_HINT_TABLE, 4, true)
LINE_EXPAND_MEMBER(LineExpand_Factor16383_Rows_32, 16383, 4, true)

#undef LINE_EXPAND_MEMBER

template void LineExpandTemplate<2, 1, false>(void*, const void*, u64, u64);
// Hints 6, 7 and 8 are above 4 too, so these three widen by whatever width the tables were built
// for, not by 6, 7 or 8.
template void LineExpandTemplate<6, 1, false>(void*, const void*, u64, u64);
template void LineExpandTemplate<7, 1, false>(void*, const void*, u64, u64);
template void LineExpandTemplate<8, 1, false>(void*, const void*, u64, u64);
// The native copy path has no repeat step, so the true flag changes nothing and one line is
// written.
template void LineExpandTemplate<1, 2, true>(void*, const void*, u64, u64);
template void LineExpandTemplate<0, 4, true>(void*, const void*, u64, u64);
// Each 16-byte unit becomes 64 bytes, stored on four lines that lie 4096 bytes apart.
template void LineExpandTemplate<4, 4, true>(void*, const void*, u64, u64);
template u64 LineExpandTemplateCounted<~0ull, 1, true>(void*, const void*, u64, u64);

// Narrowing. The two spellings of the 16-bit set are one routine each.
void NarrowLine16_Table(void* dst, const void* src) {
    // Table mode ignores the width, hence the 0. While the tables are still all zero, every native
    // pixel would take scaled pixel 0.
    NarrowLineTemplate<2, NarrowMode::Table>(dst, src, 0);
}
void NarrowLine16_Step(void* dst, const void* src, u64 width) {
    // The step is width / 256 rounded down: at 1280 it is 5, and native pixel 3 comes from scaled
    // pixel 15. A width off a multiple of 256 loses its remainder, so such widths belong to the
    // table form.
    NarrowLineTemplate<2, NarrowMode::Step>(dst, src, width);
}
void NarrowLine16_x2(void* dst, const void* src) {
    // Reads scaled pixels 0, 2, 4 up to 510, so the source must hold a line of at least 511
    // pixels.
    NarrowLineTemplate<2, NarrowMode::By2>(dst, src, 0);
}
void NarrowLine16_x3(void* dst, const void* src) {
    NarrowLineTemplate<2, NarrowMode::By3>(dst, src, 0);
}
void NarrowLine16_x4(void* dst, const void* src) {
    NarrowLineTemplate<2, NarrowMode::By4>(dst, src, 0);
}
void NarrowLine16ByTable(void* dst, const void* src) {
    NarrowLine16_Table(dst, src);
}
void NarrowLine16ByStep(void* dst, const void* src, u64 width) {
    NarrowLine16_Step(dst, src, width);
}
void NarrowLine16By2(void* dst, const void* src) {
    NarrowLine16_x2(dst, src);
}
void NarrowLine16By3(void* dst, const void* src) {
    NarrowLine16_x3(dst, src);
}
void NarrowLine16By4(void* dst, const void* src) {
    NarrowLine16_x4(dst, src);
}

void NarrowLine32ByTable(void* dst, const void* src) {
    // The 32-bit forms pick the same source positions as the 16-bit ones; only the bytes moved per
    // pixel differ.
    NarrowLineTemplate<4, NarrowMode::Table>(dst, src, 0);
}
void NarrowLine32ByFactor(void* dst, const void* src, u64 width) {
    NarrowLineTemplate<4, NarrowMode::Step>(dst, src, width);
}
void NarrowLine32By2(void* dst, const void* src) {
    NarrowLineTemplate<4, NarrowMode::By2>(dst, src, 0);
}
void NarrowLine32By3(void* dst, const void* src) {
    NarrowLineTemplate<4, NarrowMode::By3>(dst, src, 0);
}
void NarrowLine32By4(void* dst, const void* src) {
    NarrowLineTemplate<4, NarrowMode::By4>(dst, src, 0);
}

// Constant-OR copies.
void CopyOrMask16_512(void* dst, const void* src, u16 value) {
    // The 512 counts bytes, so this covers 256 pixels, and the 256 form below covers 128.
    CopyOrMaskTemplate<u16>(dst, src, 512, value);
}
void CopyOrMask16_256(void* dst, const void* src, u16 value) {
    CopyOrMaskTemplate<u16>(dst, src, 256, value);
}
void CopyOrMask16(void* dst, const void* src, u64 byteCount, u16 value) {
    // An odd byteCount ends in half a pixel, which takes the value's low byte: with 5 bytes and
    // 0x8000, two pixels get bit 15 and the fifth byte is ORed with 0.
    CopyOrMaskTemplate<u16>(dst, src, byteCount, value);
}
void CopyOrMask32(void* dst, const void* src, u64 byteCount, u32 value) {
    CopyOrMaskTemplate<u32>(dst, src, byteCount, value);
}

// Row repeat.
void RepeatRows16(void* buffer, u64 width, u64 rowCount) {
    // Width is in pixels and also sets the distance between rows, so rows with padding between
    // them do not fit. A rowCount of 0 or 1 leaves the buffer untouched.
    RepeatRowsTemplate<2>(buffer, width, rowCount);
}
void RepeatRows32(void* buffer, u64 width, u64 rowCount) {
    RepeatRowsTemplate<4>(buffer, width, rowCount);
}
void RepeatFirstLine(void* buffer, u64 lineBytes, u64 lineCount) {
    // With one-byte elements the width is the line's length in bytes, so this form serves any
    // pixel size.
    RepeatRowsTemplate<1>(buffer, lineBytes, lineCount);
}
