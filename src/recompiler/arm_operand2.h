#pragma once
// Operand 2 of the ARM data-processing emitters: the rotated immediate folded while compiling,
// the shifts by an immediate and by a register emitted branch-free on the guest registers, with
// the shifter carry-out when the instruction sets flags from it.
#include "cpu/aluflags.h"
#include "cpu/arm_classes.h"
#include "recompiler/emit_common.h"

namespace jit_dp {

constexpr bool IsRegShift(int form) {
    return form == DP_LSL_REG || form == DP_LSR_REG || form == DP_ASR_REG || form == DP_ROR_REG;
}

// What the shifter leaves in C: the old C, a value known while compiling, or a 0/1 variable.
enum CarryKind { CARRY_KEEP, CARRY_CONST, CARRY_VAR };

struct Operand2 {
    bool isImm = false;
    u32 imm = 0;           // the value when isImm
    asmjit::x86::Gp value; // 32-bit, otherwise
    CarryKind carryKind = CARRY_KEEP;
    u32 carryConst = 0;
    asmjit::x86::Gp carry; // 32-bit, 0 or 1, for CARRY_VAR
};

// d = d <op> operand 2, for a two-operand host instruction; d is a variable or a guest register.
inline void Apply(asmjit::x86::Compiler& cc, asmjit::InstId id, const asmjit::Operand_& d,
                  const Operand2& op) {
    if (op.isImm)
        cc.emit(id, d, asmjit::imm((s32)op.imm));
    else
        cc.emit(id, d, op.value);
}

// The host carry as a 0/1 variable, taken right after the shift that set it.
inline asmjit::x86::Gp TakeHostCarry(asmjit::x86::Compiler& cc) {
    asmjit::x86::Gp b = jit_emit::NewU8(cc, "cf8"), cf = jit_emit::NewU32(cc, "cf");
    cc.setc(b);
    cc.movzx(cf, b);
    return cf;
}

// The guest C flag as a 0/1 variable.
inline asmjit::x86::Gp GuestCarry(JitEmitContext& c) {
    asmjit::x86::Gp cf = jit_emit::NewU32(c.cc, "cin");
    c.cc.mov(cf, jit_emit::Cpsr(c));
    c.cc.shr(cf, 29);
    c.cc.and_(cf, 1);
    return cf;
}

template <int FORM> void ShiftByImmediate(JitEmitContext& c, u32 w, bool wantCarry, Operand2& op) {
    using namespace asmjit;
    x86::Compiler& cc = c.cc;
    const u32 n = (w >> 7) & 31, rm = w & 15;
    if (FORM == DP_LSR_IMM && n == 0) { // LSR #32: 0, C is bit 31
        op.isImm = true;
        op.imm = 0;
        if (wantCarry) {
            op.carryKind = CARRY_VAR;
            op.carry = jit_emit::NewU32(cc, "cf");
            cc.mov(op.carry, jit_emit::Reg(c, rm));
            cc.shr(op.carry, 31);
        }
        return;
    }
    op.value = jit_emit::NewU32(cc, "op2");
    cc.mov(op.value, jit_emit::Reg(c, rm));
    if (FORM == DP_LSL_IMM && n == 0) return; // a copy, C kept
    if (FORM == DP_ASR_IMM && n == 0) {       // ASR #32: bit 31 everywhere and in C
        if (wantCarry) {
            op.carryKind = CARRY_VAR;
            op.carry = jit_emit::NewU32(cc, "cf");
            cc.mov(op.carry, op.value);
            cc.shr(op.carry, 31);
        }
        cc.sar(op.value, 31);
        return;
    }
    if (FORM == DP_ROR_IMM && n == 0) { // RRX: C into bit 31, bit 0 into C
        cc.bt(jit_emit::Cpsr(c), 29);
        cc.rcr(op.value, 1);
    } else if (FORM == DP_LSL_IMM) {
        cc.shl(op.value, n);
    } else if (FORM == DP_LSR_IMM) {
        cc.shr(op.value, n);
    } else if (FORM == DP_ASR_IMM) {
        cc.sar(op.value, n);
    } else {
        cc.ror(op.value, n); // the host carry is the result's bit 31, the last bit rotated
    }
    if (wantCarry) {
        op.carryKind = CARRY_VAR;
        op.carry = TakeHostCarry(cc);
    }
}

// Only the low byte of Rs counts. Without the carry: LSL/LSR by 32 and more give 0, ASR by 32 and
// more is ASR by 31, ROR uses the count modulo 32 as the host does.
template <int FORM> void ShiftByRegister(JitEmitContext& c, u32 w, Operand2& op) {
    using namespace asmjit;
    x86::Compiler& cc = c.cc;
    const u32 rm = w & 15, rs = (w >> 8) & 15;
    x86::Gp count = jit_emit::NewU32(cc, "count");
    op.value = jit_emit::NewU32(cc, "op2");
    if (FORM == DP_ROR_REG) {
        cc.mov(op.value, jit_emit::Reg(c, rm));
        cc.movzx(count, x86::byte_ptr(c.cpu, (s32)(offsetof(ArmCpu, R) + 4 * rs)));
        cc.ror(op.value, count.r8());
        return;
    }
    x86::Gp limit = jit_emit::NewU32(cc, "limit");
    if (FORM == DP_ASR_REG)
        cc.mov(limit, 31);
    else
        cc.xor_(limit, limit);
    cc.movzx(count, x86::byte_ptr(c.cpu, (s32)(offsetof(ArmCpu, R) + 4 * rs)));
    cc.mov(op.value, jit_emit::Reg(c, rm));
    cc.cmp(count, 31);
    if (FORM == DP_ASR_REG) {
        cc.cmova(count, limit);
        cc.sar(op.value, count.r8());
    } else {
        cc.cmova(op.value, limit);
        if (FORM == DP_LSL_REG)
            cc.shl(op.value, count.r8());
        else
            cc.shr(op.value, count.r8());
    }
}

// With the carry, LSL/LSR/ASR shift a 64-bit value that holds the guest C next to the operand, so
// one shift gives both the value and the carry-out for every count: a count of 0 leaves C, 32
// gives bit 0 (LSL) or bit 31 (LSR, ASR), 33 and more give 0 (LSL, LSR) or bit 31 (ASR).
template <int FORM> void ShiftByRegisterWithCarry(JitEmitContext& c, u32 w, Operand2& op) {
    using namespace asmjit;
    x86::Compiler& cc = c.cc;
    const u32 rm = w & 15, rs = (w >> 8) & 15;
    const x86::Mem countByte = x86::byte_ptr(c.cpu, (s32)(offsetof(ArmCpu, R) + 4 * rs));
    x86::Gp count = jit_emit::NewU32(cc, "count");
    op.value = jit_emit::NewU32(cc, "op2");
    op.carryKind = CARRY_VAR;
    op.carry = jit_emit::NewU32(cc, "cf");
    if (FORM == DP_ROR_REG) { // C is the result's bit 31 unless the count is 0
        x86::Gp cin = GuestCarry(c);
        cc.mov(op.value, jit_emit::Reg(c, rm));
        cc.movzx(count, countByte);
        cc.ror(op.value, count.r8());
        cc.mov(op.carry, op.value);
        cc.shr(op.carry, 31);
        cc.test(count, count);
        cc.cmovz(op.carry, cin);
        return;
    }
    x86::Gp t = jit_emit::NewU64(cc, "wide"), limit = jit_emit::NewU32(cc, "limit");
    if (FORM == DP_LSL_REG) { // C << 32 | Rm, shifted left: the carry is bit 32
        x86::Gp cin = GuestCarry(c);
        cc.mov(t.r32(), jit_emit::Reg(c, rm));
        cc.shl(cin.r64(), 32);
        cc.or_(t, cin.r64());
    } else { // Rm << 1 | C, shifted right: the carry is bit 0
        if (FORM == DP_ASR_REG)
            cc.movsxd(t, jit_emit::Reg(c, rm));
        else
            cc.mov(t.r32(), jit_emit::Reg(c, rm));
        cc.bt(jit_emit::Cpsr(c), 29);
        cc.rcl(t, 1);
    }
    cc.mov(limit, 33);
    cc.movzx(count, countByte);
    cc.cmp(count, 33);
    cc.cmova(count, limit);
    if (FORM == DP_LSL_REG) {
        cc.shl(t, count.r8());
        cc.mov(op.value, t.r32());
        cc.shr(t, 32);
    } else {
        if (FORM == DP_ASR_REG)
            cc.sar(t, count.r8());
        else
            cc.shr(t, count.r8());
        cc.mov(op.carry, t.r32());
        cc.shr(t, 1);
        cc.mov(op.value, t.r32());
        cc.and_(op.carry, 1);
        return;
    }
    cc.mov(op.carry, t.r32());
    cc.and_(op.carry, 1);
}

// Operand 2 of form FORM; the carry-out only when wantCarry (flag-setting logical operations).
// R15 reads the record's R[15], the instruction's address + 8.
template <int FORM> Operand2 EmitOperand2(JitEmitContext& c, u32 w, bool wantCarry) {
    Operand2 op;
    if constexpr (FORM == DP_IMM_VAL) {
        const u32 rot = (w >> 7) & 0x1E;
        op.isImm = true;
        op.imm = Ror32(w & 0xFF, rot);
        if (wantCarry && rot) {
            op.carryKind = CARRY_CONST;
            op.carryConst = op.imm >> 31;
        }
    } else if constexpr (IsRegShift(FORM)) {
        if (wantCarry)
            ShiftByRegisterWithCarry<FORM>(c, w, op);
        else
            ShiftByRegister<FORM>(c, w, op);
    } else {
        ShiftByImmediate<FORM>(c, w, wantCarry, op);
    }
    return op;
}

} // namespace jit_dp
