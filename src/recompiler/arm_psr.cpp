// ARM status-register move emitters: MRS, and MSR to CPSR or SPSR from a register or a rotated
// immediate. Like the interpreter's handlers: User mode writes only the flags byte of CPSR and
// nothing of the SPSR (System mode neither, having no SPSR); every write requests a reschedule,
// so the block leaves after it, and a CPSR write of the control byte switches mode (banking)
// before the write and may switch to Thumb state, which the end of the instruction follows.
#include "core/corestate.h"
#include "recompiler/emit_cycles.h"

using namespace asmjit;
using namespace jit_emit;

namespace {

u32 WriteMask(u32 w) {
    u32 mask = 0;
    for (u32 k = 0; k < 4; ++k)
        if (w & (1u << (16 + k))) mask |= 0xFFu << (8 * k);
    return mask;
}

template <bool SPSR> bool Mrs(JitEmitContext& c, u32 w) {
    x86::Gp t = jit_emit::NewU32(c.cc, "psr");
    c.cc.mov(t, Field(c, SPSR ? offsetof(ArmCpu, SPSR) : offsetof(ArmCpu, CPSR)));
    c.cc.mov(Reg(c, (w >> 12) & 15), t);
    FinishStraight(c, 1u);
    return true;
}

// The reschedule request, as the interpreter's RequestReschedule stores it.
void EmitRequestReschedule(JitEmitContext& c) {
    x86::Gp p = jit_emit::NewPtr(c.cc, "flag");
    c.cc.mov(p, imm(reinterpret_cast<uintptr_t>(&rescheduleRequested)));
    c.cc.mov(x86::byte_ptr(p), 1);
    RequestCheck(c);
}

// dst = (value & mask) | (dst & ~mask); value is changed.
void EmitMerge(JitEmitContext& c, size_t field, const x86::Gp& value, u32 mask) {
    x86::Compiler& cc = c.cc;
    if (mask == 0) return;
    if (mask == 0xFFFFFFFF) {
        cc.mov(Field(c, field), value);
        return;
    }
    x86::Gp a = jit_emit::NewU32(cc, "old");
    cc.mov(a, Field(c, field));
    cc.and_(a, ~mask);
    cc.and_(value, mask);
    cc.or_(a, value);
    cc.mov(Field(c, field), a);
}

void LoadSource(JitEmitContext& c, u32 w, bool immediate, const x86::Gp& v) {
    if (immediate) {
        const u32 amount = ((w >> 8) & 15) * 2, imm8 = w & 0xFF;
        c.cc.mov(v, amount ? (imm8 >> amount) | (imm8 << (32 - amount)) : imm8);
    } else {
        c.cc.mov(v, Reg(c, w & 15));
    }
}

template <bool IMMEDIATE> bool MsrCpsr(JitEmitContext& c, u32 w) {
    x86::Compiler& cc = c.cc;
    const u32 mask = WriteMask(w), userMask = mask & 0xFF000000;
    const bool control = (w >> 16) & 1;
    x86::Gp v = jit_emit::NewU32(cc, "v"), mode = jit_emit::NewU32(cc, "mode");
    LoadSource(c, w, IMMEDIATE, v);
    const Label user = cc.newLabel(), written = cc.newLabel();
    cc.mov(mode, Cpsr(c));
    cc.and_(mode, CPSR_MODE_MASK);
    cc.cmp(mode, MODE_USR);
    cc.je(user);
    if (control) {
        x86::Gp m = jit_emit::NewU32(cc, "newMode");
        cc.mov(m, v);
        cc.and_(m, CPSR_MODE_MASK);
        InvokeNode* call;
        cc.invoke(&call, imm(reinterpret_cast<uintptr_t>(&switchMode)),
                  FuncSignatureT<u8, ArmCpu*, u8>(CallConvId::kHost));
        call->setArg(0, c.cpu);
        call->setArg(1, m);
    }
    EmitMerge(c, offsetof(ArmCpu, CPSR), v, mask);
    cc.jmp(written);
    cc.bind(user);
    EmitMerge(c, offsetof(ArmCpu, CPSR), v, userMask);
    cc.bind(written);
    EmitRequestReschedule(c);
    // The control byte may have switched to Thumb state: the next fetch follows T at run time.
    if (control)
        FinishFlow(c, 1u);
    else
        FinishStraight(c, 1u);
    c.exitTests = true; // the reschedule request asks for the runners
    return true;
}

template <bool IMMEDIATE> bool MsrSpsr(JitEmitContext& c, u32 w) {
    x86::Compiler& cc = c.cc;
    x86::Gp v = jit_emit::NewU32(cc, "v"), mode = jit_emit::NewU32(cc, "mode");
    LoadSource(c, w, IMMEDIATE, v);
    const Label none = cc.newLabel();
    cc.mov(mode, Cpsr(c));
    cc.and_(mode, CPSR_MODE_MASK);
    cc.cmp(mode, MODE_USR);
    cc.je(none);
    cc.cmp(mode, MODE_SYS);
    cc.je(none);
    EmitRequestReschedule(c);
    EmitMerge(c, offsetof(ArmCpu, SPSR), v, WriteMask(w));
    cc.bind(none);
    FinishStraight(c, 1u);
    c.exitTests = true;
    return true;
}

} // namespace

void JitRegister_ArmPsr(JitArmEmitterTable& t) {
    JitSetArmClass(t, ARMCLS_OP_MRS_CPSR, &Mrs<false>);
    JitSetArmClass(t, ARMCLS_OP_MRS_SPSR, &Mrs<true>);
    JitSetArmClass(t, ARMCLS_OP_MSR_CPSR, &MsrCpsr<false>);
    JitSetArmClass(t, ARMCLS_OP_MSR_SPSR, &MsrSpsr<false>);
    JitSetArmClass(t, ARMCLS_OP_MSR_CPSR_IMM_VAL, &MsrCpsr<true>);
    JitSetArmClass(t, ARMCLS_OP_MSR_SPSR_IMM_VAL, &MsrSpsr<true>);
}
