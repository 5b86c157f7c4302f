#pragma once
// Further fixed forms of the line expansion and a few small line routines beside it. The running
// program does not call them; the 2D engine's own line paths do the same work. Each widening or copy
// form is one instance of LineExpandTemplate. All take (dst, src, destLineWidth, destLineCount); the
// fixed-factor and native-copy forms read neither count, the table forms read the tables, and pointers
// need no alignment.
#include "gpu/line_expand.h"

#include <emmintrin.h>

using LineExpandFn = void (*)(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);

// --- one-byte elements
void CopyNativeLine8(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void WidenLine8x2Rows(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void LineExpand8x3Rows(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void WidenLine8x3(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void WidenLine8x4Rows(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void LineExpandTemplate_Byte_X4_OneLine(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void LineExpand_U8_Table_Repeat(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void WidenLine8ByTables(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void WidenLine8ByTable(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);

// --- two-byte elements
void CopyLineSpan16(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void LineExpandCopy16(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void WidenLine16x2(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void WidenLine16Rows2x(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void WidenLine16Rows_2x(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void LineExpand16x3(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void WidenLine16Rows_x3(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void WidenLine16RowsX3(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void WidenLine16x4(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void WidenLine16Rows4x(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void WidenLine16Rows_x4(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void WidenLine16ByTable(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void WidenLine16Rows_Table(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void WidenLine16RowsByTable(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void WidenLine16TableRows(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);

// --- four-byte elements
void LineExpand32_X2_Repeat(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void ExpandLine32x3(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void WidenLine32RowsByTable(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);
void LineExpand_Factor16383_Rows_32(void* dst, const void* src, u64 destLineWidth, u64 destLineCount);

// Forms kept only under their template arguments (built once in line_expand_variants.cpp).
extern template void LineExpandTemplate<2, 1, false>(void*, const void*, u64, u64);
extern template void LineExpandTemplate<6, 1, false>(void*, const void*, u64, u64);
extern template void LineExpandTemplate<7, 1, false>(void*, const void*, u64, u64);
extern template void LineExpandTemplate<8, 1, false>(void*, const void*, u64, u64);
extern template void LineExpandTemplate<1, 2, true>(void*, const void*, u64, u64);
extern template void LineExpandTemplate<0, 4, true>(void*, const void*, u64, u64);
extern template void LineExpandTemplate<4, 4, true>(void*, const void*, u64, u64);
// One-byte table form with line repeat that answers the line count (destLineWidth is then also the
// line's byte length).
extern template u64 LineExpandTemplateCounted<~0ull, 1, true>(void*, const void*, u64, u64);

// --- narrowing: scaled line of W pixels -> 256 native pixels; native pixel i takes the first scaled
// pixel it covers. Forward and element by element, so the destination may be the source itself or lie
// before it in the same buffer.
enum class NarrowMode { Table, Step, By2, By3, By4 };

template <size_t ElementSize, NarrowMode Mode>
void NarrowLineTemplate(void* dst, const void* src, u64 width) {
    static_assert(ElementSize == 2 || ElementSize == 4, "element size 2 or 4");
    u8* d = static_cast<u8*>(dst);
    const u8* s = static_cast<const u8*>(src);
    const u64 step = Mode == NarrowMode::By2   ? 2
                     : Mode == NarrowMode::By3 ? 3
                     : Mode == NarrowMode::By4 ? 4
                                               : width >> 8;
    u64 pos = 0;
    for (size_t i = 0; i < LINE_NATIVE_WIDTH; ++i) {
        const u64 from = Mode == NarrowMode::Table ? static_cast<u64>(ScaledPixelIndexTable[i]) : pos;
        u8 value[ElementSize];
        std::memcpy(value, s + from * ElementSize, ElementSize);
        std::memcpy(d + i * ElementSize, value, ElementSize);
        pos += step;
    }
}

// Which narrowing serves a scaled width: 512, 768, 1024 by their factor; widths off a multiple of 256
// through the table; other multiples of 256 by the whole step.
constexpr NarrowMode NarrowLine_ModeForWidth(u64 width) {
    if (width == 512) return NarrowMode::By2;
    if (width == 768) return NarrowMode::By3;
    if (width == 1024) return NarrowMode::By4;
    if (width & 0xFF) return NarrowMode::Table;
    return NarrowMode::Step;
}

void NarrowLine16_Table(void* dst, const void* src);
void NarrowLine16_Step(void* dst, const void* src, u64 width);
void NarrowLine16_x2(void* dst, const void* src);
void NarrowLine16_x3(void* dst, const void* src);
void NarrowLine16_x4(void* dst, const void* src);
void NarrowLine16ByTable(void* dst, const void* src);
void NarrowLine16ByStep(void* dst, const void* src, u64 width);
void NarrowLine16By2(void* dst, const void* src);
void NarrowLine16By3(void* dst, const void* src);
void NarrowLine16By4(void* dst, const void* src);
void NarrowLine32ByTable(void* dst, const void* src);
void NarrowLine32ByFactor(void* dst, const void* src, u64 width);
void NarrowLine32By2(void* dst, const void* src);
void NarrowLine32By3(void* dst, const void* src);
void NarrowLine32By4(void* dst, const void* src);

// --- constant-OR copies: dst pixel = src pixel | value, over exactly byteCount bytes (a trailing part
// pixel takes the value's matching low-order bytes). dst may equal src; no other overlap.
template <typename Pixel> void CopyOrMaskTemplate(void* dst, const void* src, u64 byteCount, Pixel value) {
    u8* d = static_cast<u8*>(dst);
    const u8* s = static_cast<const u8*>(src);
    const u64 whole = byteCount / sizeof(Pixel);
    // 16 bytes at a time, then pixel by pixel: the frame's opaque pass runs over whole screens.
    constexpr u64 PER_VECTOR = 16 / sizeof(Pixel);
    const __m128i wide = sizeof(Pixel) == 2 ? _mm_set1_epi16(static_cast<short>(value))
                                            : _mm_set1_epi32(static_cast<int>(value));
    const u64 vectors = whole / PER_VECTOR;
#pragma GCC unroll 4
    for (u64 v = 0; v < vectors; ++v) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + v * 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + v * 16), _mm_or_si128(p, wide));
    }
    for (u64 i = vectors * PER_VECTOR; i < whole; ++i) {
        Pixel p;
        std::memcpy(&p, s + i * sizeof(Pixel), sizeof(Pixel));
        p = static_cast<Pixel>(p | value);
        std::memcpy(d + i * sizeof(Pixel), &p, sizeof(Pixel));
    }
    for (u64 b = whole * sizeof(Pixel); b < byteCount; ++b)
        d[b] = static_cast<u8>(s[b] | static_cast<u8>(value >> (8 * (b % sizeof(Pixel)))));
}

void CopyOrMask16_512(void* dst, const void* src, u16 value);
void CopyOrMask16_256(void* dst, const void* src, u16 value);
void CopyOrMask16(void* dst, const void* src, u64 byteCount, u16 value);
void CopyOrMask32(void* dst, const void* src, u64 byteCount, u32 value);

// --- row repeat: rows 1..rowCount-1 of a gapless block become copies of row 0 (width elements each).
template <size_t ElementSize> void RepeatRowsTemplate(void* buffer, u64 width, u64 rowCount) {
    if (rowCount <= 1) return;
    u8* b = static_cast<u8*>(buffer);
    const u64 pitch = width * ElementSize;
    for (u64 k = 1; k < rowCount; ++k)
        std::memcpy(b + k * pitch, b, pitch);
}

void RepeatRows16(void* buffer, u64 width, u64 rowCount);
void RepeatRows32(void* buffer, u64 width, u64 rowCount);
void RepeatFirstLine(void* buffer, u64 lineBytes, u64 lineCount);
