// Thumb emitters: moves, logical operations, additions and subtractions (with carry too),
// comparisons and shifts by an immediate. Each leaves the registers, the flags and the prefetch
// as the interpreter's handler and step do; all of them cost 1 cycle.
#include "recompiler/emit_common.h"

using namespace asmjit;
using namespace jit_emit;

namespace {

enum FlagSet : u32 { SET_NZ = 0x3FFFFFFF, SET_NZC = 0x1FFFFFFF, SET_NZCV = 0x0FFFFFFF }; // CPSR bits kept

// CPSR's N and Z from res, C and V from the variables given (0 or 1; invalid: unchanged).
void StoreFlags(JitEmitContext& c, const x86::Gp& res, FlagSet set, const x86::Gp& carry = x86::Gp(),
                const x86::Gp& overflow = x86::Gp()) {
    x86::Compiler& cc = c.cc;
    x86::Gp f = cc.newUInt32("f"), z = cc.newUInt32("z"), t = cc.newUInt32("t");
    cc.mov(f, res);
    cc.and_(f, 0x80000000u);
    cc.xor_(z, z);
    cc.test(res, res);
    cc.setz(z.r8());
    cc.shl(z, 30);
    cc.or_(f, z);
    if (carry.isValid()) {
        cc.shl(carry, 29);
        cc.or_(f, carry);
    }
    if (overflow.isValid()) {
        cc.shl(overflow, 28);
        cc.or_(f, overflow);
    }
    cc.mov(t, Cpsr(c));
    cc.and_(t, (u32)set);
    cc.or_(t, f);
    cc.mov(Cpsr(c), t);
}

// Ra + b or Ra - b (ARM carry: no borrow) with all four flags; the result is returned.
enum ArithOp { ARITH_ADD, ARITH_SUB };
template <class Operand> x86::Gp Arith(JitEmitContext& c, ArithOp op, u32 ra, const Operand& b) {
    x86::Compiler& cc = c.cc;
    x86::Gp res = cc.newUInt32("res"), cf = cc.newUInt32("cf"), vf = cc.newUInt32("vf");
    cc.mov(res, Reg(c, ra));
    cc.xor_(cf, cf);
    cc.xor_(vf, vf);
    if (op == ARITH_ADD) {
        cc.add(res, b);
        cc.setc(cf.r8());
    } else {
        cc.sub(res, b);
        cc.setnc(cf.r8());
    }
    cc.seto(vf.r8());
    StoreFlags(c, res, SET_NZCV, cf, vf);
    return res;
}

bool AddSubReg(JitEmitContext& c, u32 w) {
    const u32 d = w & 7, s = (w >> 3) & 7, n = (w >> 6) & 7;
    const bool sub = (w >> 9) & 1, imm = (w >> 10) & 1;
    x86::Gp b = c.cc.newUInt32("b");
    if (imm)
        c.cc.mov(b, n);
    else
        c.cc.mov(b, Reg(c, n));
    const x86::Gp r = Arith(c, sub ? ARITH_SUB : ARITH_ADD, s, b);
    c.cc.mov(Reg(c, d), r);
    ThumbAdvance(c, 1);
    return true;
}

bool Imm8(JitEmitContext& c, u32 w) {
    const u32 d = (w >> 8) & 7, imm = w & 0xFF, op = (w >> 11) & 3;
    x86::Compiler& cc = c.cc;
    if (op == 0) { // MOV
        cc.mov(Reg(c, d), imm);
        x86::Gp r = cc.newUInt32("r");
        cc.mov(r, imm);
        StoreFlags(c, r, SET_NZ);
    } else {
        const x86::Gp r = Arith(c, op == 2 ? ARITH_ADD : ARITH_SUB, d, imm);
        if (op != 1) cc.mov(Reg(c, d), r); // CMP keeps Rd
    }
    ThumbAdvance(c, 1);
    return true;
}

bool ShiftImm(JitEmitContext& c, u32 w) {
    const u32 d = w & 7, s = (w >> 3) & 7, amount = (w >> 6) & 31, type = (w >> 11) & 3;
    x86::Compiler& cc = c.cc;
    x86::Gp v = cc.newUInt32("v");
    cc.mov(v, Reg(c, s));
    if (type == 0 && amount == 0) { // LSL #0: a move, C unchanged
        cc.mov(Reg(c, d), v);
        StoreFlags(c, v, SET_NZ);
        ThumbAdvance(c, 1);
        return true;
    }
    x86::Gp cf = cc.newUInt32("cf");
    cc.xor_(cf, cf);
    if (type == 0) {
        cc.shl(v, amount);
        cc.setc(cf.r8());
    } else if (amount == 0) { // LSR #32, ASR #32: C is bit 31
        cc.mov(cf, v);
        cc.shr(cf, 31);
        if (type == 1)
            cc.xor_(v, v);
        else
            cc.sar(v, 31);
    } else {
        if (type == 1)
            cc.shr(v, amount);
        else
            cc.sar(v, amount);
        cc.setc(cf.r8());
    }
    cc.mov(Reg(c, d), v);
    StoreFlags(c, v, SET_NZC, cf);
    ThumbAdvance(c, 1);
    return true;
}

// The register operations without a shift or a multiply.
bool AluReg(JitEmitContext& c, u32 w) {
    const u32 d = w & 7, s = (w >> 3) & 7, op = (w >> 6) & 15;
    x86::Compiler& cc = c.cc;
    x86::Gp v = cc.newUInt32("v");
    switch (op) {
    case 0x0: case 0x1: case 0x8: case 0xC: case 0xE: { // AND EOR TST ORR BIC
        cc.mov(v, Reg(c, s));
        if (op == 0xE) cc.not_(v);
        x86::Gp r = cc.newUInt32("r");
        cc.mov(r, Reg(c, d));
        if (op == 0x1)
            cc.xor_(r, v);
        else if (op == 0xC)
            cc.or_(r, v);
        else
            cc.and_(r, v);
        if (op != 0x8) cc.mov(Reg(c, d), r);
        StoreFlags(c, r, SET_NZ);
        break;
    }
    case 0xF: // MVN
        cc.mov(v, Reg(c, s));
        cc.not_(v);
        cc.mov(Reg(c, d), v);
        StoreFlags(c, v, SET_NZ);
        break;
    case 0x9: { // NEG: 0 - Rs
        x86::Gp res = cc.newUInt32("res"), cf = cc.newUInt32("cf"), vf = cc.newUInt32("vf");
        cc.xor_(res, res);
        cc.xor_(cf, cf);
        cc.xor_(vf, vf);
        cc.sub(res, Reg(c, s));
        cc.setnc(cf.r8());
        cc.seto(vf.r8());
        StoreFlags(c, res, SET_NZCV, cf, vf);
        cc.mov(Reg(c, d), res);
        break;
    }
    case 0x5: case 0x6: { // ADC, SBC: the guest C into the host carry (inverted for SBC's borrow)
        x86::Gp res = cc.newUInt32("res"), cf = cc.newUInt32("cf"), vf = cc.newUInt32("vf");
        cc.mov(v, Reg(c, s));
        cc.mov(res, Reg(c, d));
        cc.xor_(cf, cf);
        cc.xor_(vf, vf);
        cc.bt(Cpsr(c), 29);
        if (op == 0x5) {
            cc.adc(res, v);
            cc.setc(cf.r8());
        } else {
            cc.cmc();
            cc.sbb(res, v);
            cc.setnc(cf.r8());
        }
        cc.seto(vf.r8());
        cc.mov(Reg(c, d), res);
        StoreFlags(c, res, SET_NZCV, cf, vf);
        break;
    }
    case 0xA: case 0xB: // CMP CMN
        cc.mov(v, Reg(c, s));
        Arith(c, op == 0xA ? ARITH_SUB : ARITH_ADD, d, v);
        break;
    default:
        return false;
    }
    ThumbAdvance(c, 1);
    return true;
}

} // namespace

void JitRegister_ThumbAlu(JitThumbEmitterTable& t) {
    for (u32 slot = 0; slot < 1024; ++slot) {
        if (slot < 0x60)
            t[slot] = ShiftImm;
        else if (slot < 0x80)
            t[slot] = AddSubReg;
        else if (slot < 0x100)
            t[slot] = Imm8;
        else if (slot < 0x110)
            t[slot] = AluReg;
    }
}
