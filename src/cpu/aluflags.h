#pragma once
// Flag arithmetic and the barrel shifter shared by the ARM and Thumb handlers of both processors.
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

// Barrel shifter: shift types as instruction bits 6-5 encode them.
enum ShiftType : int { SHIFT_LSL = 0, SHIFT_LSR, SHIFT_ASR, SHIFT_ROR };

struct Shifted {
    u32 value;
    u32 carry; // shifter carry-out, 0 or 1
};

// Shift by an amount encoded in the instruction (0-31): LSL #0 leaves value and carry, LSR #0 and
// ASR #0 mean #32, ROR #0 is RRX (rotate right by one through the carry).
template <int TYPE> VL_FORCEINLINE Shifted ShiftByImmediate(u32 v, u32 n, u32 carryIn) {
    if constexpr (TYPE == SHIFT_LSL) {
        if (n == 0) return {v, carryIn};
        return {v << n, (v >> (32 - n)) & 1};
    } else if constexpr (TYPE == SHIFT_LSR) {
        if (n == 0) return {0, v >> 31};
        return {v >> n, (v >> (n - 1)) & 1};
    } else if constexpr (TYPE == SHIFT_ASR) {
        if (n == 0) return {(u32)((s32)v >> 31), v >> 31};
        return {(u32)((s32)v >> n), (v >> (n - 1)) & 1};
    } else {
        if (n == 0) return {(carryIn << 31) | (v >> 1), v & 1};
        return {Ror32(v, n), (v >> (n - 1)) & 1};
    }
}

// Shift by a register: only the low byte of the amount counts, 0 leaves value and carry, and
// amounts of 32 and more shift everything out (ROR rotates by the amount modulo 32).
template <int TYPE> VL_FORCEINLINE Shifted ShiftByRegister(u32 v, u32 amount, u32 carryIn) {
    const u32 n = amount & 0xFF;
    if (n == 0) return {v, carryIn};
    if constexpr (TYPE == SHIFT_LSL) {
        if (n < 32) return {v << n, (v >> (32 - n)) & 1};
        return {0, n == 32 ? (v & 1) : 0};
    } else if constexpr (TYPE == SHIFT_LSR) {
        if (n < 32) return {v >> n, (v >> (n - 1)) & 1};
        return {0, n == 32 ? (v >> 31) : 0};
    } else if constexpr (TYPE == SHIFT_ASR) {
        if (n < 32) return {(u32)((s32)v >> n), (v >> (n - 1)) & 1};
        return {(u32)((s32)v >> 31), v >> 31};
    } else {
        const u32 r = n & 0x1F;
        if (r == 0) return {v, v >> 31};
        return {Ror32(v, r), (v >> (r - 1)) & 1};
    }
}
