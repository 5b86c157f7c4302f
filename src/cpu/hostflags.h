#pragma once
// N, Z, C and V of an addition, a subtraction (either with the carry) or a shift by 1-31, in
// their status-register bits, taken from the host's own flags where it sets them as the ARM
// does: on x86-64 the operation itself, LAHF (sign, zero and carry in AH bits 7, 6 and 0) and
// SETO, and a 256-entry table that moves the AH bits into place. Packing the flags from compares
// and shifts took about half of a flag-setting Thumb handler. Other hosts (or VL_PORTABLE_FLAGS)
// compute the same bits in C.
#include "cpu/aluflags.h"
#include "cpu/armcpu.h"
#include "types.h"

namespace hostflags {

struct FlagResult {
    u32 value;
    u32 flags; // CPSR_N, CPSR_Z, CPSR_C, CPSR_V as set by the operation (V only where it sets V)
};

#if defined(__x86_64__) && !defined(VL_PORTABLE_FLAGS)
struct AhTable {
    u32 v[256];
    constexpr AhTable() : v{} {
        for (u32 ah = 0; ah < 256; ++ah)
            v[ah] = ((ah & 0x80) ? (u32)CPSR_N : 0u) | ((ah & 0x40) ? (u32)CPSR_Z : 0u) |
                    ((ah & 0x01) ? (u32)CPSR_C : 0u);
    }
};
inline constexpr AhTable AH_FLAGS{};

// ah: the AH byte, moved to the low byte by the asm (MOVZBL), so the register indexes the table as it is.
VL_FORCEINLINE u32 FromHost(u64 ah, u8 overflow) {
    return AH_FLAGS.v[ah] | ((u32)overflow << 28);
}

VL_FORCEINLINE FlagResult Add(u32 a, u32 b) {
    u64 ah;
    u8 o;
    asm("addl %[b], %[a]\n\tlahf\n\tseto %[o]\n\tmovzbl %%ah, %%eax"
        : [a] "+r"(a), "=a"(ah), [o] "=q"(o)
        : [b] "r"(b)
        : "cc");
    return {a, FromHost(ah, o)};
}
// The ARM's carry of a subtraction is the inverse of the x86 borrow: CMC before LAHF.
VL_FORCEINLINE FlagResult Sub(u32 a, u32 b) {
    u64 ah;
    u8 o;
    asm("subl %[b], %[a]\n\tcmc\n\tlahf\n\tseto %[o]\n\tmovzbl %%ah, %%eax"
        : [a] "+r"(a), "=a"(ah), [o] "=q"(o)
        : [b] "r"(b)
        : "cc");
    return {a, FromHost(ah, o)};
}
// a + b + carry (carry 0 or 1).
VL_FORCEINLINE FlagResult AddWithCarry(u32 a, u32 b, u32 carry) {
    u64 ah;
    u8 o;
    asm("btl $0, %[c]\n\tadcl %[b], %[a]\n\tlahf\n\tseto %[o]\n\tmovzbl %%ah, %%eax"
        : [a] "+r"(a), "=a"(ah), [o] "=q"(o)
        : [b] "r"(b), [c] "r"(carry)
        : "cc");
    return {a, FromHost(ah, o)};
}
// N, Z and C of a shift by n = 1-31 (the x86 leaves its flags alone for a count of 0).
template <int TYPE> VL_FORCEINLINE FlagResult ShiftImm(u32 v, u32 n) {
    static_assert(TYPE == SHIFT_LSL || TYPE == SHIFT_LSR || TYPE == SHIFT_ASR);
    u64 ah;
    if constexpr (TYPE == SHIFT_LSL)
        asm("shll %%cl, %[v]\n\tlahf\n\tmovzbl %%ah, %%eax" : [v] "+r"(v), "=a"(ah) : "c"(n) : "cc");
    else if constexpr (TYPE == SHIFT_LSR)
        asm("shrl %%cl, %[v]\n\tlahf\n\tmovzbl %%ah, %%eax" : [v] "+r"(v), "=a"(ah) : "c"(n) : "cc");
    else
        asm("sarl %%cl, %[v]\n\tlahf\n\tmovzbl %%ah, %%eax" : [v] "+r"(v), "=a"(ah) : "c"(n) : "cc");
    return {v, AH_FLAGS.v[ah]};
}
#else
VL_FORCEINLINE u32 NZ(u32 r) {
    return (r & CPSR_N) | (r == 0 ? (u32)CPSR_Z : 0u);
}
VL_FORCEINLINE FlagResult Add(u32 a, u32 b) {
    const u32 r = a + b;
    return {r, NZ(r) | (CarryFrom(a, b) ? (u32)CPSR_C : 0u) | (OverflowFromAdd(a, b, r) ? (u32)CPSR_V : 0u)};
}
VL_FORCEINLINE FlagResult Sub(u32 a, u32 b) {
    const u32 r = a - b;
    return {r, NZ(r) | (BorrowFrom(a, b) ? 0u : (u32)CPSR_C) | (OverflowFromSub(a, b, r) ? (u32)CPSR_V : 0u)};
}
VL_FORCEINLINE FlagResult AddWithCarry(u32 a, u32 b, u32 carry) {
    const u64 wide = (u64)a + b + carry;
    const u32 r = (u32)wide;
    return {r, NZ(r) | ((wide >> 32) ? (u32)CPSR_C : 0u) | (OverflowFromAdd(a, b, r) ? (u32)CPSR_V : 0u)};
}
template <int TYPE> VL_FORCEINLINE FlagResult ShiftImm(u32 v, u32 n) {
    const Shifted s = ShiftByImmediate<TYPE>(v, n, 0);
    return {s.value, NZ(s.value) | (s.carry ? (u32)CPSR_C : 0u)};
}
#endif

// a - b - (1 - carry), which the ARM computes as a + NOT b + carry: the same result, and its
// carry out is the not-borrow, its overflow that of the subtraction.
VL_FORCEINLINE FlagResult SubWithCarry(u32 a, u32 b, u32 carry) {
    return AddWithCarry(a, ~b, carry);
}

} // namespace hostflags
