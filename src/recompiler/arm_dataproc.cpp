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

} // namespace

namespace jit_dp {

void StoreLogicalFlags(JitEmitContext& c, const x86::Gp& res, const Operand2& op) {
    if (c.flagsDead) return;
    c.cc.test(res, res); // clears CF: C comes from the shifter
    if (op.carryKind == CARRY_KEEP)
        Jit_EmitStoreNZ(c);
    else if (op.carryKind == CARRY_VAR)
        Jit_EmitStoreHostFlags(c, HostFlags::NZC, op.carry);
    else
        Jit_EmitStoreHostFlags(c, HostFlags::NZC, imm(op.carryConst));
}

void StoreArithFlags(JitEmitContext& c, bool subtraction) {
    Jit_EmitStoreHostFlags(c, subtraction ? HostFlags::NZCV_SUB : HostFlags::NZCV_ADD);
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
