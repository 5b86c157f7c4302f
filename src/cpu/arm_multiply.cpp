// Multiplies, the ARMv5TE signed halfword multiplies, saturating arithmetic and CLZ. Both
// processors run the ARMv5TE classes alike.
#include <bit>
#include "cpu/arm_common.h"

using namespace arm_detail;

namespace {

// Early-termination cycles from Rs: signed significance (leading ones or zeros) and unsigned.
VL_FORCEINLINE u32 SignedSteps(u32 rs) {
    // A mask fits when the bits it covers are all zeros or all ones, so small negative values
    // finish as early as small positive ones: 0xFFFFFF80 takes 1 step, 0x1234 takes 2.
    auto fits = [rs](u32 mask) { return (rs & mask) == 0 || (rs & mask) == mask; };
    if (fits(0xFFFFFF00)) return 1;
    if (fits(0xFFFF0000)) return 2;
    if (fits(0xFF000000)) return 3;
    return 4;
}
// Leading ones count as significant here: 0xFFFFFF80 takes 4 steps, against 1 in the signed
// version.
VL_FORCEINLINE u32 UnsignedSteps(u32 rs) {
    if (rs < 0x100) return 1;
    if (rs < 0x10000) return 2;
    if (rs < 0x1000000) return 3;
    return 4;
}

// MUL/MLA: Rd bits 19-16, Rn (accumulator) bits 15-12.
template <int P, bool ACC, bool S> VL_FORCEINLINE u32 Mul32(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    // Rs is kept in a local because the destination may be the same register, and the cycle count
    // needs the original value.
    const u32 rs = cpu.R[RsField(i)];
    u32 res = cpu.R[RmField(i)] * rs;
    if constexpr (ACC) res += cpu.R[RdField(i)];
    // The field helpers are named for the usual layout; in multiplies RnField yields the
    // destination and RdField the accumulator.
    cpu.R[RnField(i)] = res;
    // Only N and Z change; C and V keep their values. With Rs = 0x1234, a multiply-accumulate
    // costs 2 + 2 = 4 cycles.
    if constexpr (S) SetNZ(cpu, res);
    return SignedSteps(rs) + (ACC ? 2 : 1);
}

// Long multiplies: RdHi bits 19-16, RdLo bits 15-12.
template <int P, bool SIGNED, bool ACC, bool S> VL_FORCEINLINE u32 Mul64(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 rs = cpu.R[RsField(i)], rm = cpu.R[RmField(i)];
    const u32 hi = RnField(i), lo = RdField(i);
    // The signed case must sign-extend both factors before multiplying: 0xFFFFFFFF times 2 is
    // 0xFFFFFFFFFFFFFFFE signed but 0x1FFFFFFFE unsigned.
    u64 res = SIGNED ? (u64)((s64)(s32)rm * (s64)(s32)rs) : (u64)rm * rs;
    if constexpr (ACC) {
        // The whole 64-bit sum first, then RdHi, then RdLo: with RdHi == RdLo the register ends
        // as the low word of the sum.
        res += ((u64)cpu.R[hi] << 32) | cpu.R[lo];
        cpu.R[hi] = (u32)(res >> 32);
        cpu.R[lo] = (u32)res;
    } else {
        // Low word first, the reverse of the accumulating case: with RdHi equal to RdLo the
        // register ends as the high word.
        cpu.R[lo] = (u32)res;
        cpu.R[hi] = (u32)(res >> 32);
    }
    // N is bit 63, and Z needs all 64 bits to be zero: 0x100000000 leaves Z clear although its low
    // word is 0.
    if constexpr (S) {
        cpu.CPSR =
            (cpu.CPSR & ~(CPSR_N | CPSR_Z)) | ((u32)(res >> 32) & CPSR_N) | (res == 0 ? (u32)CPSR_Z : 0u);
    }
    const u32 steps = SIGNED ? SignedSteps(rs) : UnsignedSteps(rs);
    return steps + (ACC ? 3 : 2);
}

// Sign-extends the selected half: 0x8000FFFF gives -32768 for the top and -1 for the bottom.
VL_FORCEINLINE s32 Half(u32 v, bool top) {
    return top ? (s32)(s16)(v >> 16) : (s32)(s16)v;
}

// The sum wraps instead of saturating, and overflow is only recorded in Q: 0x7FFFFFFF + 1 stores
// 0x80000000 and sets Q. Q is never cleared here, so it stays set across later additions that do
// not overflow.
VL_FORCEINLINE void AddWithQ(ArmCpu& cpu, u32 rd, u32 a, u32 b) {
    const u32 r = a + b;
    if (OverflowFromAdd(a, b, r)) cpu.CPSR |= CPSR_Q;
    cpu.R[rd] = r;
}

// SMLAxy / SMULxy: Rd bits 19-16, Rn bits 15-12; x the half of Rm (bit 5), y of Rs (bit 6).
template <int P, bool ACC, bool XT, bool YT> VL_FORCEINLINE u32 MulHalf(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    // The product cannot overflow 32 bits; its largest value is -32768 squared, 0x40000000. Only
    // the accumulation can set Q.
    const u32 prod = (u32)(Half(cpu.R[RmField(i)], XT) * Half(cpu.R[RsField(i)], YT));
    if constexpr (ACC)
        AddWithQ(cpu, RnField(i), prod, cpu.R[RdField(i)]);
    else
        cpu.R[RnField(i)] = prod;
    return 2;
}

// Adds a signed halfword product to the 64-bit value in RdHi:RdLo. The product is sign-extended
// first, so a negative one borrows from the high word. The sum wraps modulo 2^64 and leaves Q
// alone.
template <int P, bool XT, bool YT> VL_FORCEINLINE u32 MulHalfLong(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const s64 prod = (s64)(Half(cpu.R[RmField(i)], XT) * Half(cpu.R[RsField(i)], YT));
    const u32 hi = RnField(i), lo = RdField(i);
    const u64 sum = (((u64)cpu.R[hi] << 32) | cpu.R[lo]) + (u64)prod;
    cpu.R[lo] = (u32)sum;
    cpu.R[hi] = (u32)(sum >> 32);
    return 2;
}

template <int P, bool ACC, bool YT> VL_FORCEINLINE u32 MulWord(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    // The product is formed in 64 bits, as it can need 48, and its low 16 bits are then dropped:
    // 0x00010000 times 3 gives 3. The shift rounds towards minus infinity, so -1 times 1 stays -1.
    const u32 prod = (u32)(((s64)(s32)cpu.R[RmField(i)] * Half(cpu.R[RsField(i)], YT)) >> 16);
    if constexpr (ACC)
        AddWithQ(cpu, RnField(i), prod, cpu.R[RdField(i)]);
    else
        cpu.R[RnField(i)] = prod;
    return 2;
}

// Clamps to the signed 32-bit range. The flag is set on clamping but not reset otherwise, so
// callers must start it at false.
VL_FORCEINLINE u32 Saturate(s64 v, bool& saturated) {
    if (v > 0x7FFFFFFF) {
        saturated = true;
        return 0x7FFFFFFF;
    }
    // The cast has to come before the minus sign: 0x80000000 is an unsigned literal, and negating
    // it in 32 bits would give the same positive value.
    if (v < -(s64)0x80000000) {
        saturated = true;
        return 0x80000000;
    }
    return (u32)v;
}

// QADD/QSUB/QDADD/QDSUB: Rd bits 15-12, Rn bits 19-16. A result written to R15 branches in
// ARM state whether or not it saturated, as every other ALU write of R15 does.
template <int P, bool SUB, bool DOUBLE> VL_FORCEINLINE u32 SaturatingOp(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    bool saturated = false;
    s64 n = (s32)cpu.R[RnField(i)];
    if constexpr (DOUBLE) {
        bool doubled = false;
        // Doubling saturates separately and sets Q even if the final step stays in range: Rn =
        // 0x40000000 doubles to 0x7FFFFFFF with Q set, and subtracting that from Rm = 0x7FFFFFFF
        // gives 0.
        n = (s32)Saturate(n * 2, doubled);
        if (doubled) cpu.CPSR |= CPSR_Q;
    }
    const s64 m = (s32)cpu.R[RmField(i)];
    // Subtraction takes Rn from Rm, not the reverse. Working in 64 bits keeps the exact result
    // available for clamping.
    const u32 res = Saturate(SUB ? m - n : m + n, saturated);
    if (saturated) cpu.CPSR |= CPSR_Q;
    const u32 rd = RdField(i);
    if (VL_UNLIKELY(rd == 15)) {
        cpu.R[15] = res & 0xFFFFFFFC;
        cpu.nextFetchAddress = cpu.R[15];
        return 3;
    }
    cpu.R[rd] = res;
    return 2;
}

} // namespace

#define VL_DEFINE(name, body)                                                                                \
    template <int P> u32 name(u32 instr) {                                                                   \
        return body;                                                                                         \
    }                                                                                                        \
    VL_ARM_INSTANTIATE(name)

// The bodies are wrapped in parentheses so that the commas in their template arguments do not
// split the macro argument. In the two-letter halfword names, the first letter picks the half of
// Rm and the second the half of Rs.
VL_DEFINE(OP_MUL, (Mul32<P, false, false>(instr)))
VL_DEFINE(OP_MUL_S, (Mul32<P, false, true>(instr)))
VL_DEFINE(OP_MLA, (Mul32<P, true, false>(instr)))
VL_DEFINE(OP_MLA_S, (Mul32<P, true, true>(instr)))
VL_DEFINE(OP_UMULL, (Mul64<P, false, false, false>(instr)))
VL_DEFINE(OP_UMULL_S, (Mul64<P, false, false, true>(instr)))
VL_DEFINE(OP_UMLAL, (Mul64<P, false, true, false>(instr)))
VL_DEFINE(OP_UMLAL_S, (Mul64<P, false, true, true>(instr)))
VL_DEFINE(OP_SMULL, (Mul64<P, true, false, false>(instr)))
VL_DEFINE(OP_SMULL_S, (Mul64<P, true, false, true>(instr)))
VL_DEFINE(OP_SMLAL, (Mul64<P, true, true, false>(instr)))
VL_DEFINE(OP_SMLAL_S, (Mul64<P, true, true, true>(instr)))
VL_DEFINE(OP_SMLA_B_B, (MulHalf<P, true, false, false>(instr)))
VL_DEFINE(OP_SMLA_T_B, (MulHalf<P, true, true, false>(instr)))
VL_DEFINE(OP_SMLA_B_T, (MulHalf<P, true, false, true>(instr)))
VL_DEFINE(OP_SMLA_T_T, (MulHalf<P, true, true, true>(instr)))
VL_DEFINE(OP_SMUL_B_B, (MulHalf<P, false, false, false>(instr)))
VL_DEFINE(OP_SMUL_T_B, (MulHalf<P, false, true, false>(instr)))
VL_DEFINE(OP_SMUL_B_T, (MulHalf<P, false, false, true>(instr)))
VL_DEFINE(OP_SMUL_T_T, (MulHalf<P, false, true, true>(instr)))
VL_DEFINE(OP_SMLAL_B_B, (MulHalfLong<P, false, false>(instr)))
VL_DEFINE(OP_SMLAL_T_B, (MulHalfLong<P, true, false>(instr)))
VL_DEFINE(OP_SMLAL_B_T, (MulHalfLong<P, false, true>(instr)))
VL_DEFINE(OP_SMLAL_T_T, (MulHalfLong<P, true, true>(instr)))
VL_DEFINE(OP_SMLAW_B, (MulWord<P, true, false>(instr)))
VL_DEFINE(OP_SMLAW_T, (MulWord<P, true, true>(instr)))
VL_DEFINE(OP_SMULW_B, (MulWord<P, false, false>(instr)))
VL_DEFINE(OP_SMULW_T, (MulWord<P, false, true>(instr)))
VL_DEFINE(OP_QADD, (SaturatingOp<P, false, false>(instr)))
VL_DEFINE(OP_QSUB, (SaturatingOp<P, true, false>(instr)))
VL_DEFINE(OP_QDADD, (SaturatingOp<P, false, true>(instr)))
VL_DEFINE(OP_QDSUB, (SaturatingOp<P, true, true>(instr)))

template <int P> u32 OP_CLZ(u32 instr) {
    ArmCpu& cpu = CpuOf<P>();
    // A zero operand is well defined and gives 32; 0x00010000 gives 15. No flags change.
    cpu.R[RdField(instr)] = (u32)std::countl_zero(cpu.R[RmField(instr)]);
    return 2;
}
VL_ARM_INSTANTIATE(OP_CLZ)
