#pragma once
// Widening of one native line over its scaled rows (layer ids, 16-bit and 32-bit pixels).
#include "gpu/line_expand.h"

inline void WidenLine8Rows(void* dst, const void* src, u64 width, u64 rows) {
    LineExpandTemplate<LINE_HINT_TABLE, 1, true>(dst, src, width, rows);
}
inline void WidenLine16Rows(void* dst, const void* src, u64 width, u64 rows) {
    LineExpandTemplate<LINE_HINT_TABLE, 2, true>(dst, src, width, rows);
}
inline void WidenLine32(void* dst, const void* src, u64 width, u64 rows) {
    LineExpandTemplate<LINE_HINT_TABLE, 4, true>(dst, src, width, rows);
}
