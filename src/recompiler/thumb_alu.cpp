// Thumb emitters: moves, logical operations, additions and subtractions (with carry too),
// comparisons and shifts by an immediate. Each leaves the registers, the flags and the prefetch
// as the interpreter's handler and step do; all of them cost 1 cycle.
#include "recompiler/emit_common.h"
#include "recompiler/emit_cycles.h"

using namespace asmjit;
using namespace jit_emit;

namespace {

constexpr u32 SET_NZ = 0x3FFFFFFF; // the CPSR bits N and Z leave

// Ra + b or Ra - b (ARM carry: no borrow) with all four flags; the result is returned.
enum ArithOp { ARITH_ADD, ARITH_SUB };
template <class Operand> x86::Gp Arith(JitEmitContext& c, ArithOp op, u32 ra, const Operand& b) {
    x86::Compiler& cc = c.cc;
    x86::Gp res = jit_emit::NewU32(cc, "res");
    cc.mov(res, Reg(c, ra));
    if (op == ARITH_ADD)
        cc.add(res, b);
    else
        cc.sub(res, b);
    Jit_EmitStoreHostFlags(c, op == ARITH_ADD ? HostFlags::NZCV_ADD : HostFlags::NZCV_SUB);
    return res;
}

// Rd + b or Rd - b written back in place (CMP: compared only), with all four flags.
template <class Operand>
void ArithInPlace(JitEmitContext& c, ArithOp op, u32 rd, const Operand& b, bool compare) {
    x86::Compiler& cc = c.cc;
    if (compare)
        cc.cmp(Reg(c, rd), b);
    else if (op == ARITH_ADD)
        cc.add(Reg(c, rd), b);
    else
        cc.sub(Reg(c, rd), b);
    Jit_EmitStoreHostFlags(c, op == ARITH_ADD ? HostFlags::NZCV_ADD : HostFlags::NZCV_SUB);
}

// N and Z of a constant result.
void StoreConstantNZ(JitEmitContext& c, u32 value) {
    if (c.flagsDead) return;
    const HeldFlags h{true, {}, nullptr, (value & 0x80000000u) | (value == 0 ? 0x40000000u : 0), SET_NZ};
    if (c.flagsAtExit && !c.heldFlags.held)
        c.heldFlags = h;
    else
        StoreHeldFlags(c, h);
}

bool AddSubReg(JitEmitContext& c, u32 w) {
    const u32 d = w & 7, s = (w >> 3) & 7, n = (w >> 6) & 7;
    const bool sub = (w >> 9) & 1, imm = (w >> 10) & 1;
    const ArithOp op = sub ? ARITH_SUB : ARITH_ADD;
    if (imm && d == s) {
        ArithInPlace(c, op, d, asmjit::imm(n), false);
    } else if (imm) {
        c.cc.mov(Reg(c, d), Arith(c, op, s, asmjit::imm(n)));
    } else if (d == s && n != d) {
        x86::Gp b = jit_emit::NewU32(c.cc, "b");
        c.cc.mov(b, Reg(c, n));
        ArithInPlace(c, op, d, b, false);
    } else {
        c.cc.mov(Reg(c, d), Arith(c, op, s, Reg(c, n)));
    }
    ThumbAdvance(c, 1);
    return true;
}

bool Imm8(JitEmitContext& c, u32 w) {
    const u32 d = (w >> 8) & 7, imm = w & 0xFF, op = (w >> 11) & 3;
    x86::Compiler& cc = c.cc;
    if (op == 0) { // MOV
        cc.mov(Reg(c, d), imm);
        StoreConstantNZ(c, imm);
    } else {
        ArithInPlace(c, op == 2 ? ARITH_ADD : ARITH_SUB, d, asmjit::imm(imm), op == 1); // CMP keeps Rd
    }
    ThumbAdvance(c, 1);
    return true;
}

bool ShiftImm(JitEmitContext& c, u32 w) {
    const u32 d = w & 7, s = (w >> 3) & 7, amount = (w >> 6) & 31, type = (w >> 11) & 3;
    x86::Compiler& cc = c.cc;
    x86::Gp v = jit_emit::NewU32(cc, "v");
    cc.mov(v, Reg(c, s));
    if (type == 0 && amount == 0) { // LSL #0: a move, C unchanged
        cc.mov(Reg(c, d), v);
        cc.test(v, v);
        Jit_EmitStoreNZ(c);
        ThumbAdvance(c, 1);
        return true;
    }
    if (amount == 0) { // LSR #32, ASR #32: C is bit 31
        x86::Gp cf = jit_emit::NewU32(cc, "cf");
        cc.mov(cf, v);
        cc.shr(cf, 31);
        if (type == 1)
            cc.xor_(v, v);
        else
            cc.sar(v, 31);
        cc.mov(Reg(c, d), v);
        cc.test(v, v); // clears CF: C comes from cf
        Jit_EmitStoreHostFlags(c, HostFlags::NZC, cf);
        ThumbAdvance(c, 1);
        return true;
    }
    // A shift by 1-31 leaves the last bit out in the host carry.
    if (type == 0)
        cc.shl(v, amount);
    else if (type == 1)
        cc.shr(v, amount);
    else
        cc.sar(v, amount);
    cc.mov(Reg(c, d), v);
    Jit_EmitStoreHostFlags(c, HostFlags::NZC);
    ThumbAdvance(c, 1);
    return true;
}

bool ShiftReg(JitEmitContext& c, u32 w);
bool Mul(JitEmitContext& c, u32 w);

// The register operations (shifts and MUL in their own emitters below).
bool AluReg(JitEmitContext& c, u32 w) {
    const u32 d = w & 7, s = (w >> 3) & 7, op = (w >> 6) & 15;
    x86::Compiler& cc = c.cc;
    x86::Gp v = jit_emit::NewU32(cc, "v");
    switch (op) {
    case 0x0:
    case 0x1:
    case 0x8:
    case 0xC:
    case 0xE: { // AND EOR TST ORR BIC, on Rd in place
        cc.mov(v, Reg(c, s));
        if (op == 0xE) cc.not_(v);
        if (op == 0x1)
            cc.xor_(Reg(c, d), v);
        else if (op == 0xC)
            cc.or_(Reg(c, d), v);
        else if (op == 0x8)
            cc.test(Reg(c, d), v);
        else
            cc.and_(Reg(c, d), v);
        Jit_EmitStoreNZ(c); // the host operation's own SF and ZF
        break;
    }
    case 0xF: // MVN
        cc.mov(v, Reg(c, s));
        cc.not_(v);
        cc.mov(Reg(c, d), v);
        cc.test(v, v);
        Jit_EmitStoreNZ(c);
        break;
    case 0x9: { // NEG: 0 - Rs
        x86::Gp res = jit_emit::NewU32(cc, "res");
        cc.xor_(res, res);
        cc.sub(res, Reg(c, s));
        Jit_EmitStoreHostFlags(c, HostFlags::NZCV_SUB);
        cc.mov(Reg(c, d), res);
        break;
    }
    case 0x5:
    case 0x6: { // ADC, SBC on Rd in place: the guest C into the host carry (inverted for SBC's borrow)
        cc.mov(v, Reg(c, s));
        cc.bt(Cpsr(c), 29);
        if (op == 0x5) {
            cc.adc(Reg(c, d), v);
        } else {
            cc.cmc();
            cc.sbb(Reg(c, d), v);
        }
        Jit_EmitStoreHostFlags(c, op == 0x5 ? HostFlags::NZCV_ADD : HostFlags::NZCV_SUB);
        break;
    }
    case 0xA: // CMP
        cc.mov(v, Reg(c, s));
        ArithInPlace(c, ARITH_SUB, d, v, true);
        break;
    case 0xB: // CMN
        Arith(c, ARITH_ADD, d, Reg(c, s));
        break;
    case 0x2:
    case 0x3:
    case 0x4:
    case 0x7:
        return ShiftReg(c, w);
    case 0xD:
        return Mul(c, w);
    default:
        return false;
    }
    ThumbAdvance(c, 1);
    return true;
}

// LSL, LSR, ASR, ROR by the low byte of Rs (2 cycles): an amount of 0 keeps Rd and C. The shift
// runs on 64 bits, so the carry is the bit shifted out next to the result.
bool ShiftReg(JitEmitContext& c, u32 w) {
    const u32 d = w & 7, s = (w >> 3) & 7, op = (w >> 6) & 15;
    x86::Compiler& cc = c.cc;
    x86::Gp v = jit_emit::NewU32(cc, "v"), n = jit_emit::NewU32(cc, "n"), res = jit_emit::NewU32(cc, "res"),
            cf = jit_emit::NewU32(cc, "cf");
    x86::Gp wide = jit_emit::NewU64(cc, "wide");
    const Label none = cc.newLabel(), flags = cc.newLabel(), done = cc.newLabel();
    cc.mov(v, Reg(c, d));
    cc.mov(n, Reg(c, s));
    cc.and_(n, 0xFF);
    cc.jz(none);
    if (op == 0x7) { // ROR: C is bit 31 of the rotated value
        cc.mov(res, v);
        cc.ror(res, n.r8());
        cc.mov(cf, res);
        cc.shr(cf, 31);
    } else {
        const Label big = cc.newLabel(), shifted = cc.newLabel();
        if (op == 0x4) { // ASR: amounts past 32 shift as 32
            x86::Gp k = jit_emit::NewU32(cc, "k");
            cc.mov(k, 32);
            cc.cmp(n, 32);
            cc.cmova(n, k);
        } else {
            cc.cmp(n, 32);
            cc.ja(big);
        }
        if (op == 0x2) { // LSL: result low, carry bit 32
            cc.mov(wide.r32(), v);
            cc.shl(wide, n.r8());
            cc.mov(res, wide.r32());
            cc.shr(wide, 32);
            cc.mov(cf, wide.r32());
            cc.and_(cf, 1);
        } else { // LSR, ASR: v in the high half, result high, carry bit 31
            cc.mov(wide.r32(), v);
            cc.shl(wide, 32);
            if (op == 0x3)
                cc.shr(wide, n.r8());
            else
                cc.sar(wide, n.r8());
            cc.mov(cf, wide.r32());
            cc.shr(cf, 31);
            cc.shr(wide, 32);
            cc.mov(res, wide.r32());
        }
        cc.jmp(shifted);
        cc.bind(big);
        cc.xor_(res, res);
        cc.xor_(cf, cf);
        cc.bind(shifted);
    }
    cc.jmp(flags);
    // Two ways store flags: none of them may be held for the exit after the join.
    const bool atExit = c.flagsAtExit;
    const u8 pend = c.flagsPend;
    c.flagsAtExit = false;
    c.flagsPend = 0;
    cc.bind(none);
    cc.test(v, v);
    Jit_EmitStoreNZ(c);
    cc.jmp(done);
    cc.bind(flags);
    cc.mov(Reg(c, d), res);
    cc.test(res, res); // clears CF: C comes from cf
    Jit_EmitStoreHostFlags(c, HostFlags::NZC, cf);
    cc.bind(done);
    c.flagsAtExit = atExit;
    c.flagsPend = pend;
    FinishStraight(c, 2u);
    return true;
}

// MUL: N and Z from the product, C and V kept; the ARM9 stops early by the multiplier's bytes.
bool Mul(JitEmitContext& c, u32 w) {
    const u32 d = w & 7, s = (w >> 3) & 7;
    x86::Compiler& cc = c.cc;
    x86::Gp m = jit_emit::NewU32(cc, "m"), r = jit_emit::NewU32(cc, "r");
    cc.mov(m, Reg(c, s));
    cc.mov(r, Reg(c, d));
    cc.imul(r, m);
    cc.mov(Reg(c, d), r);
    cc.test(r, r); // IMUL leaves SF and ZF undefined
    Jit_EmitStoreNZ(c);
    if (c.cpuIndex == ARMCPU_ARM9)
        FinishStraight(c, Jit_EmitMultiplyCycles(c, m, true, 1));
    else
        FinishStraight(c, 4u);
    return true;
}

u32 HiRd(u32 w) {
    return (w & 7) | ((w >> 4) & 8);
}

// ADD, MOV of high registers: into R15 the sum is the next fetch address (3 cycles).
bool HiAddMov(JitEmitContext& c, u32 w) {
    const u32 d = HiRd(w), s = (w >> 3) & 15;
    const bool add = ((w >> 8) & 3) == 0;
    x86::Gp v = jit_emit::NewU32(c.cc, "v");
    c.cc.mov(v, Reg(c, s));
    if (d != 15) {
        if (add)
            c.cc.add(Reg(c, d), v); // in place
        else
            c.cc.mov(Reg(c, d), v);
        FinishStraight(c, 1u);
        return true;
    }
    if (add) c.cc.add(v, Reg(c, d));
    c.cc.mov(Reg(c, d), v);
    c.cc.mov(Field(c, offsetof(ArmCpu, nextFetchAddress)), v);
    FinishFlow(c, 3u);
    return true;
}

bool HiCmp(JitEmitContext& c, u32 w) {
    Arith(c, ARITH_SUB, HiRd(w), Reg(c, (w >> 3) & 15));
    FinishStraight(c, 1u);
    return true;
}

// ADD Rd, PC/SP, #imm*4 (PC word-aligned, folded) and ADD/SUB SP, #imm*4.
bool AddressOf(JitEmitContext& c, u32 w) {
    const u32 d = (w >> 8) & 7, offset = (w & 0xFF) * 4;
    if (!(w & 0x0800)) {
        c.cc.mov(Reg(c, d), ((c.address + 4) & ~3u) + offset);
    } else {
        x86::Gp v = jit_emit::NewU32(c.cc, "v");
        c.cc.mov(v, Reg(c, 13));
        c.cc.add(v, offset);
        c.cc.mov(Reg(c, d), v);
    }
    FinishStraight(c, 1u);
    return true;
}

bool AdjustSp(JitEmitContext& c, u32 w) {
    const u32 offset = (w & 0x7F) * 4;
    if (w & 0x80)
        c.cc.sub(Reg(c, 13), offset);
    else
        c.cc.add(Reg(c, 13), offset);
    FinishStraight(c, 1u);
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
        else if (slot < 0x114 || (slot >= 0x118 && slot < 0x11C))
            t[slot] = HiAddMov;
        else if (slot < 0x118)
            t[slot] = HiCmp;
        else if (slot >= 0x280 && slot < 0x2C0)
            t[slot] = AddressOf;
        else if (slot >= 0x2C0 && slot < 0x2C4)
            t[slot] = AdjustSp;
    }
}
