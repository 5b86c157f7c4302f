// The shared pieces of the ARM data-processing emitters and their registration: every class of
// the sixteen operations in its nine operand forms, with and without S, has an emitter.
#include "recompiler/arm_dataproc.h"

#include "cpu/arm_common.h"
#include "cpu/arm_table.h"
#include "recompiler/emit_cycles.h"

using namespace asmjit;
using namespace jit_emit;

namespace {
// The exception return after R15 got the result: as the interpreter's handler does it.
void JitHelper_ReturnFromException(ArmCpu* cpu) {
    arm_detail::RestoreCpsrFromSpsr(*cpu);
    cpu->R[15] &= (cpu->CPSR & CPSR_T) ? 0xFFFFFFFEu : 0xFFFFFFFCu;
    cpu->nextFetchAddress = cpu->R[15];
}

// f = (a << 1 | b) of two 0/1 variables, as a 64-bit variable.
x86::Gp Pair(x86::Compiler& cc, const x86::Gp& a, const x86::Gp& b) {
    x86::Gp f = cc.newUInt64("f");
    cc.lea(f, x86::ptr(b.r64(), a.r64(), 1));
    return f;
}

// A host flag as a 0/1 variable. setcc writes a byte variable of its own, so the register
// allocator sees a whole write and loads nothing before it.
x86::Gp SetBit(x86::Compiler& cc, void (*set)(x86::Compiler&, const x86::Gp&)) {
    x86::Gp b = cc.newUInt8("flag8"), v = cc.newUInt32("flag");
    set(cc, b);
    cc.movzx(v, b);
    return v;
}

// The CPSR's flag bits above keepMask's replaced by f.
void MergeFlags(JitEmitContext& c, const x86::Gp& f, u32 keepMask) {
    c.cc.and_(Cpsr(c), (s32)keepMask);
    c.cc.or_(Cpsr(c), f.r32());
}
} // namespace

namespace jit_dp {

void StoreLogicalFlags(JitEmitContext& c, const x86::Gp& res, const Operand2& op) {
    x86::Compiler& cc = c.cc;
    cc.test(res, res);
    if (op.carryKind == CARRY_KEEP) {
        Jit_EmitStoreNZ(c);
        return;
    }
    const x86::Gp n = SetBit(cc, [](x86::Compiler& e, const x86::Gp& r) { e.sets(r); });
    const x86::Gp z = SetBit(cc, [](x86::Compiler& e, const x86::Gp& r) { e.setz(r); });
    x86::Gp f = Pair(cc, n, z);
    if (op.carryKind == CARRY_VAR) {
        cc.lea(f, x86::ptr(op.carry.r64(), f, 1));
        cc.shl(f.r32(), 29);
    } else {
        cc.shl(f.r32(), 30);
        if (op.carryConst) cc.or_(f.r32(), 1u << 29);
    }
    MergeFlags(c, f, 0x1FFFFFFFu);
}

void StoreArithFlags(JitEmitContext& c, bool subtraction) {
    x86::Compiler& cc = c.cc;
    const x86::Gp n = SetBit(cc, [](x86::Compiler& e, const x86::Gp& r) { e.sets(r); });
    const x86::Gp z = SetBit(cc, [](x86::Compiler& e, const x86::Gp& r) { e.setz(r); });
    const x86::Gp cf = subtraction ? SetBit(cc, [](x86::Compiler& e, const x86::Gp& r) { e.setnc(r); })
                                   : SetBit(cc, [](x86::Compiler& e, const x86::Gp& r) { e.setc(r); });
    const x86::Gp v = SetBit(cc, [](x86::Compiler& e, const x86::Gp& r) { e.seto(r); });
    x86::Gp f = Pair(cc, n, z);
    cc.lea(f, x86::ptr(cf.r64(), f, 1));
    cc.lea(f, x86::ptr(v.r64(), f, 1));
    cc.shl(f.r32(), 28);
    MergeFlags(c, f, 0x0FFFFFFFu);
}

void FinishR15Result(JitEmitContext& c, const x86::Gp& res, bool restoreStatus, u32 cycles) {
    x86::Compiler& cc = c.cc;
    cc.mov(Reg(c, 15), res);
    if (restoreStatus) {
        InvokeNode* call;
        cc.invoke(&call, imm(reinterpret_cast<uintptr_t>(&JitHelper_ReturnFromException)),
                  FuncSignatureT<void, ArmCpu*>(CallConvId::kHost));
        call->setArg(0, c.cpu);
    } else {
        cc.mov(Field(c, offsetof(ArmCpu, nextFetchAddress)), res);
    }
    FinishFlow(c, cycles + 2);
}

} // namespace jit_dp

void JitRegister_ArmDataProc(JitArmEmitterTable& t) {
    jit_dp::ClassEmitters byClass{};
    jit_dp::RegisterLogical(byClass);
    jit_dp::RegisterArithmetic(byClass);
    for (u32 index = 0; index < t.size(); ++index)
        if (const JitEmitter e = byClass[ArmDecodeClass(index)]) t[index] = e;
}
