// ARM multiply emitters: MUL/MLA and the long multiplies with their cycle count from the
// multiplier's value, the signed halfword and word multiplies and the saturating additions and
// subtractions with the sticky Q flag. Register fields, result order and cycles follow the
// interpreter's handlers exactly (a long accumulate with RdHi = RdLo leaves the low word of the
// sum).
#include "recompiler/emit_cycles.h"

using namespace asmjit;
using namespace jit_emit;

namespace {

constexpr u32 Field(u32 w, u32 lsb) {
    return (w >> lsb) & 15;
}

// MUL and MLA: Rd bits 19-16, the addend bits 15-12.
template <bool ACC, bool S> bool Mul32(JitEmitContext& c, u32 w) {
    x86::Compiler& cc = c.cc;
    x86::Gp l = jit_emit::NewU32(cc, "l"), s = jit_emit::NewU32(cc, "s");
    cc.mov(l, Reg(c, Field(w, 0)));
    cc.mov(s, Reg(c, Field(w, 8)));
    cc.imul(l, s);
    if constexpr (ACC) cc.add(l, Reg(c, Field(w, 12)));
    cc.mov(Reg(c, Field(w, 16)), l);
    if constexpr (S) {
        cc.test(l, l);
        Jit_EmitStoreNZ(c);
    }
    FinishStraight(c, Jit_EmitMultiplyCycles(c, s, true, ACC ? 2 : 1));
    return true;
}

// UMULL, UMLAL, SMULL, SMLAL: RdHi bits 19-16, RdLo bits 15-12. The product and sum are one
// 64-bit value; the accumulating forms store RdHi first, the others RdLo first.
template <bool SIGNED, bool ACC, bool S> bool Mul64(JitEmitContext& c, u32 w) {
    x86::Compiler& cc = c.cc;
    const u32 hi = Field(w, 16), lo = Field(w, 12);
    x86::Gp p = jit_emit::NewU64(cc, "p"), m = jit_emit::NewU64(cc, "m"), s = jit_emit::NewU32(cc, "s");
    cc.mov(s, Reg(c, Field(w, 8)));
    if constexpr (SIGNED) {
        cc.movsxd(p, Reg(c, Field(w, 0)));
        cc.movsxd(m, s);
    } else {
        cc.mov(p.r32(), Reg(c, Field(w, 0)));
        cc.mov(m.r32(), s);
    }
    cc.imul(p, m); // the low 64 bits of the product are exact for both readings
    if constexpr (ACC) {
        x86::Gp a = jit_emit::NewU64(cc, "a"), ah = jit_emit::NewU64(cc, "ah");
        cc.mov(a.r32(), Reg(c, lo));
        cc.mov(ah.r32(), Reg(c, hi));
        cc.shl(ah, 32);
        cc.or_(a, ah);
        cc.add(p, a);
    }
    x86::Gp h = jit_emit::NewU64(cc, "h");
    cc.mov(h, p);
    cc.shr(h, 32);
    if constexpr (ACC) {
        cc.mov(Reg(c, hi), h.r32());
        cc.mov(Reg(c, lo), p.r32());
    } else {
        cc.mov(Reg(c, lo), p.r32());
        cc.mov(Reg(c, hi), h.r32());
    }
    if constexpr (S) {
        cc.test(p, p); // N is bit 63, Z the whole value
        Jit_EmitStoreNZ(c);
    }
    FinishStraight(c, Jit_EmitMultiplyCycles(c, s, SIGNED, ACC ? 3 : 2));
    return true;
}

// CPSR's Q from the host overflow flag of the last addition; never cleared.
void StoreQFromOverflow(JitEmitContext& c) {
    x86::Compiler& cc = c.cc;
    x86::Gp q = jit_emit::NewU32(cc, "q");
    cc.seto(q.r8());
    cc.shl(q.r8(), 3);
    cc.or_(CpsrFlagsByte(c), q.r8());
}

// SMULxy and SMLAxy: Rd bits 19-16, the addend bits 15-12; bit 5 picks the half of Rm, bit 6
// the half of Rs.
template <bool ACC> bool MulHalf(JitEmitContext& c, u32 w) {
    x86::Compiler& cc = c.cc;
    x86::Gp a = jit_emit::NewU32(cc, "a"), b = jit_emit::NewU32(cc, "b");
    cc.movsx(a, RegHalf(c, Field(w, 0), (w >> 5) & 1));
    cc.movsx(b, RegHalf(c, Field(w, 8), (w >> 6) & 1));
    cc.imul(a, b); // at most 0x40000000: no overflow
    if constexpr (ACC) {
        cc.add(a, Reg(c, Field(w, 12)));
        StoreQFromOverflow(c);
    }
    cc.mov(Reg(c, Field(w, 16)), a);
    FinishStraight(c, 2u);
    return true;
}

// SMULWy and SMLAWy: bits 47-16 of Rm times a half of Rs (bit 6), plus the addend.
template <bool ACC> bool MulWord(JitEmitContext& c, u32 w) {
    x86::Compiler& cc = c.cc;
    x86::Gp a = jit_emit::NewU64(cc, "a"), b = jit_emit::NewU64(cc, "b");
    cc.movsx(a, RegHalf(c, Field(w, 8), (w >> 6) & 1));
    cc.movsxd(b, Reg(c, Field(w, 0)));
    cc.imul(a, b);
    cc.sar(a, 16);
    if constexpr (ACC) {
        cc.add(a.r32(), Reg(c, Field(w, 12)));
        StoreQFromOverflow(c);
    }
    cc.mov(Reg(c, Field(w, 16)), a.r32());
    FinishStraight(c, 2u);
    return true;
}

// SMLALxy: RdHi:RdLo plus the product of two halves; RdLo is stored first.
bool MulHalfLong(JitEmitContext& c, u32 w) {
    x86::Compiler& cc = c.cc;
    const u32 hi = Field(w, 16), lo = Field(w, 12);
    x86::Gp a = jit_emit::NewU32(cc, "a"), b = jit_emit::NewU32(cc, "b");
    cc.movsx(a, RegHalf(c, Field(w, 0), (w >> 5) & 1));
    cc.movsx(b, RegHalf(c, Field(w, 8), (w >> 6) & 1));
    cc.imul(a, b);
    x86::Gp p = jit_emit::NewU64(cc, "p"), h = jit_emit::NewU64(cc, "h");
    cc.movsxd(p, a);
    cc.mov(h, p);
    cc.shr(h, 32);
    cc.add(p.r32(), Reg(c, lo));
    cc.adc(h.r32(), Reg(c, hi));
    cc.mov(Reg(c, lo), p.r32());
    cc.mov(Reg(c, hi), h.r32());
    FinishStraight(c, 2u);
    return true;
}

// v saturated where the host's overflow flag is set (sat: the bound of the true result's sign),
// the flag or-ed into CPSR's sticky Q.
void SaturateOnOverflow(JitEmitContext& c, const x86::Gp& v, const x86::Gp& sat) {
    x86::Compiler& cc = c.cc;
    x86::Gp q = jit_emit::NewU32(cc, "q");
    cc.seto(q.r8());
    cc.cmovo(v, sat);
    cc.shl(q.r8(), 3);
    cc.or_(CpsrFlagsByte(c), q.r8());
}

// The bound a result of x's sign saturates to: 0x7FFFFFFF, or 0x80000000 for a negative x.
x86::Gp BoundOf(JitEmitContext& c, const x86::Gp& x) {
    x86::Compiler& cc = c.cc;
    x86::Gp b = jit_emit::NewU32(cc, "bound");
    cc.mov(b, x);
    cc.shr(b, 31);
    cc.add(b, 0x7FFFFFFF);
    return b;
}

// QADD, QSUB, QDADD, QDSUB: Rd bits 15-12, Rn (doubled first, saturating) bits 19-16. An overflow
// of Rm + Rn or Rm - Rn has the sign of Rm, of Rn + Rn that of Rn. A result to R15 stays with
// the interpreter's handler.
template <bool SUB, bool DOUBLE> bool Saturating(JitEmitContext& c, u32 w) {
    x86::Compiler& cc = c.cc;
    const u32 rd = Field(w, 12);
    if (rd == 15) return false;
    x86::Gp n = jit_emit::NewU32(cc, "n"), m = jit_emit::NewU32(cc, "m");
    cc.mov(n, Reg(c, Field(w, 16)));
    if constexpr (DOUBLE) {
        const x86::Gp bound = BoundOf(c, n);
        cc.add(n, n);
        SaturateOnOverflow(c, n, bound);
    }
    cc.mov(m, Reg(c, Field(w, 0)));
    const x86::Gp bound = BoundOf(c, m);
    if constexpr (SUB)
        cc.sub(m, n);
    else
        cc.add(m, n);
    SaturateOnOverflow(c, m, bound);
    cc.mov(Reg(c, rd), m);
    FinishStraight(c, 2u);
    return true;
}

} // namespace

void JitRegister_ArmMultiply(JitArmEmitterTable& t) {
    JitSetArmClass(t, ARMCLS_OP_MUL, &Mul32<false, false>);
    JitSetArmClass(t, ARMCLS_OP_MUL_S, &Mul32<false, true>);
    JitSetArmClass(t, ARMCLS_OP_MLA, &Mul32<true, false>);
    JitSetArmClass(t, ARMCLS_OP_MLA_S, &Mul32<true, true>);
    JitSetArmClass(t, ARMCLS_OP_UMULL, &Mul64<false, false, false>);
    JitSetArmClass(t, ARMCLS_OP_UMULL_S, &Mul64<false, false, true>);
    JitSetArmClass(t, ARMCLS_OP_UMLAL, &Mul64<false, true, false>);
    JitSetArmClass(t, ARMCLS_OP_UMLAL_S, &Mul64<false, true, true>);
    JitSetArmClass(t, ARMCLS_OP_SMULL, &Mul64<true, false, false>);
    JitSetArmClass(t, ARMCLS_OP_SMULL_S, &Mul64<true, false, true>);
    JitSetArmClass(t, ARMCLS_OP_SMLAL, &Mul64<true, true, false>);
    JitSetArmClass(t, ARMCLS_OP_SMLAL_S, &Mul64<true, true, true>);
    for (ArmClassId id : {ARMCLS_OP_SMUL_B_B, ARMCLS_OP_SMUL_T_B, ARMCLS_OP_SMUL_B_T, ARMCLS_OP_SMUL_T_T})
        JitSetArmClass(t, id, &MulHalf<false>);
    for (ArmClassId id : {ARMCLS_OP_SMLA_B_B, ARMCLS_OP_SMLA_T_B, ARMCLS_OP_SMLA_B_T, ARMCLS_OP_SMLA_T_T})
        JitSetArmClass(t, id, &MulHalf<true>);
    for (ArmClassId id : {ARMCLS_OP_SMLAL_B_B, ARMCLS_OP_SMLAL_T_B, ARMCLS_OP_SMLAL_B_T, ARMCLS_OP_SMLAL_T_T})
        JitSetArmClass(t, id, &MulHalfLong);
    JitSetArmClass(t, ARMCLS_OP_SMULW_B, &MulWord<false>);
    JitSetArmClass(t, ARMCLS_OP_SMULW_T, &MulWord<false>);
    JitSetArmClass(t, ARMCLS_OP_SMLAW_B, &MulWord<true>);
    JitSetArmClass(t, ARMCLS_OP_SMLAW_T, &MulWord<true>);
    JitSetArmClass(t, ARMCLS_OP_QADD, &Saturating<false, false>);
    JitSetArmClass(t, ARMCLS_OP_QSUB, &Saturating<true, false>);
    JitSetArmClass(t, ARMCLS_OP_QDADD, &Saturating<false, true>);
    JitSetArmClass(t, ARMCLS_OP_QDSUB, &Saturating<true, true>);
}
