#pragma once
// Flag arithmetic shared by the ARM and Thumb data-processing handlers of both processors.
#include "types.h"

// Carry out of a + b; borrow of a - b (no carry out).
VL_FORCEINLINE bool CarryFrom(u32 a, u32 b) {
    return (u32)(a + b) < a;
}
VL_FORCEINLINE bool BorrowFrom(u32 a, u32 b) {
    return a < b;
}
// Signed overflow of a + b = r and of a - b = r.
VL_FORCEINLINE bool OverflowFromAdd(u32 a, u32 b, u32 r) {
    return ((a ^ r) & (b ^ r)) >> 31;
}
VL_FORCEINLINE bool OverflowFromSub(u32 a, u32 b, u32 r) {
    return ((a ^ b) & (a ^ r)) >> 31;
}
// Rotate right by n & 31.
VL_FORCEINLINE u32 Ror32(u32 v, u32 n) {
    return n ? (v >> (n & 31)) | (v << ((32 - n) & 31)) : v;
}
