// Flags taken from the host's own flags, against the ARM's rules computed in wide arithmetic:
// N bit 31, Z zero, C the unsigned carry out (not-borrow for subtractions, the last bit out for
// shifts), V the signed result outside 32 bits.
#include <gtest/gtest.h>

#include "cpu/hostflags.h"

namespace {

// Runs the hostflags helpers over every pair of these edge values and compares each result and
// flag word with one worked out in plain 64-bit arithmetic. Nz supplies the two flags shared by
// all operations, Arith adds carry and overflow, and the shift test adds its own carry bit. The
// values sit around zero and the signed and unsigned limits, where C and V change.
constexpr u32 VALUES[] = {0, 1, 2, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFE, 0xFFFFFFFF, 0x12345678};

u32 Nz(u32 r) {
    return (r >> 31 ? (u32)CPSR_N : 0u) | (r == 0 ? (u32)CPSR_Z : 0u);
}
// V is set when the exact signed result differs from the 32-bit one: 0x7FFFFFFF + 1 is 2147483648
// in wide, but r reads back as -2147483648.
u32 Arith(u32 r, bool c, s64 wide) {
    return Nz(r) | (c ? (u32)CPSR_C : 0u) | (wide != (s64)(s32)r ? (u32)CPSR_V : 0u);
}

TEST(HostFlags, ArithmeticMatchesTheArmRules) {
    for (u32 a : VALUES)
        for (u32 b : VALUES)
            for (u32 cin : {0u, 1u}) {
                const auto where = ::testing::Message() << std::hex << a << ", " << b << ", carry " << cin;
                const s64 sa = (s32)a, sb = (s32)b;
                if (cin == 0) {
                    const u32 r = a + b, d = a - b;
                    EXPECT_EQ(hostflags::Add(a, b).value, r) << where;
                    EXPECT_EQ(hostflags::Add(a, b).flags, Arith(r, (u64)a + b > 0xFFFFFFFFu, sa + sb))
                        << where;
                    EXPECT_EQ(hostflags::Sub(a, b).value, d) << where;
                    EXPECT_EQ(hostflags::Sub(a, b).flags, Arith(d, a >= b, sa - sb)) << where;
                }
                // A carry in of 1 means no borrow, so the subtraction takes one more off only when
                // cin is 0.
                const u32 r = a + b + cin, d = a - b - (1 - cin);
                EXPECT_EQ(hostflags::AddWithCarry(a, b, cin).value, r) << where;
                EXPECT_EQ(hostflags::AddWithCarry(a, b, cin).flags,
                          Arith(r, (u64)a + b + cin > 0xFFFFFFFFu, sa + sb + cin))
                    << where;
                EXPECT_EQ(hostflags::SubWithCarry(a, b, cin).value, d) << where;
                // The sum must be 64 bits wide: with b 0xFFFFFFFF and cin 0, a 32-bit b + 1 would
                // wrap to 0 and wrongly report no borrow.
                EXPECT_EQ(hostflags::SubWithCarry(a, b, cin).flags,
                          Arith(d, (u64)a >= (u64)b + (1 - cin), sa - sb - (1 - cin)))
                    << where;
            }
}

TEST(HostFlags, ShiftsByOneTo31SetNzAndTheLastBitOut) {
    for (u32 v : VALUES)
        for (u32 n : {1u, 2u, 15u, 31u}) {
            const auto where = ::testing::Message() << std::hex << v << " by " << std::dec << n;
            const u32 lsl = v << n, lsr = v >> n, asr = (u32)((s32)v >> n);
            EXPECT_EQ(hostflags::ShiftImm<SHIFT_LSL>(v, n).value, lsl) << where;
            // LSL by 1 of 0x80000001 gives 2 with C set from bit 31. V is absent from the expected
            // word.
            EXPECT_EQ(hostflags::ShiftImm<SHIFT_LSL>(v, n).flags,
                      Nz(lsl) | (((v >> (32 - n)) & 1) ? (u32)CPSR_C : 0u))
                << where;
            EXPECT_EQ(hostflags::ShiftImm<SHIFT_LSR>(v, n).value, lsr) << where;
            EXPECT_EQ(hostflags::ShiftImm<SHIFT_LSR>(v, n).flags,
                      Nz(lsr) | (((v >> (n - 1)) & 1) ? (u32)CPSR_C : 0u))
                << where;
            EXPECT_EQ(hostflags::ShiftImm<SHIFT_ASR>(v, n).value, asr) << where;
            EXPECT_EQ(hostflags::ShiftImm<SHIFT_ASR>(v, n).flags,
                      Nz(asr) | (((v >> (n - 1)) & 1) ? (u32)CPSR_C : 0u))
                << where;
        }
}

} // namespace
