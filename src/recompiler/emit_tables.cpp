// The emitter tables: every family file fills its own slots through its registration function.
#include <array>

#include "core/MMU.h"
#include "core/corestate.h"
#include "cpu/arm_table.h"
#include "cpu/thumb.h"
#include "recompiler/arm_transfer.h"
#include "recompiler/emit_common.h"

void jit_emit::RequestCheck(JitEmitContext& c) {
    c.cc.mov(At(c.check, 0, 1), 1);
}

void JitSetArmClass(JitArmEmitterTable& t, ArmClassId cls, JitEmitter e) {
    // Each index's class decoded once for all the registrations (the first compile builds the
    // table: decoding all 4096 for each class cost that compile as much as thirty others).
    static const std::array<ArmClassId, 4096> classes = [] {
        std::array<ArmClassId, 4096> c{};
        for (u32 index = 0; index < 4096; ++index)
            c[index] = ArmDecodeClass(index);
        return c;
    }();
    for (u32 index = 0; index < 4096; ++index)
        if (classes[index] == cls) t[index] = e;
}

asmjit::x86::Gp jit_emit::CallHandler(JitEmitContext& c, u32 word) {
    const u64 h = c.thumb ? reinterpret_cast<u64>(ThumbHandlerTable[c.cpuIndex][ThumbSlot(word)])
                          : reinterpret_cast<u64>(ArmHandlerTable[c.cpuIndex][ArmInstructionIndex(word)]);
    asmjit::InvokeNode* call;
    c.cc.invoke(&call, asmjit::imm(h), asmjit::FuncSignatureT<uint32_t, uint32_t>(asmjit::CallConvId::kHost));
    call->setArg(0, asmjit::imm(word));
    asmjit::x86::Gp r = jit_emit::NewU32(c.cc, "handler");
    call->setRet(0, r);
    return r;
}

const JitThumbEmitterTable& JitThumbEmitters() {
    static const JitThumbEmitterTable table = [] {
        JitThumbEmitterTable t{};
        JitRegister_ThumbAlu(t);
        JitRegister_ThumbBranch(t);
        JitRegister_ThumbMem(t);
        JitRegister_ThumbStack(t);
        return t;
    }();
    return table;
}

const JitArmEmitterTable& JitArmEmitters() {
    static const JitArmEmitterTable table = [] {
        JitArmEmitterTable t{};
        JitRegister_ArmBranch(t);
        JitArm_RegisterTransfers(t);
        JitRegister_ArmMultiply(t);
        JitRegister_ArmPsr(t);
        JitRegister_ArmDataProc(t);
        JitRegister_ArmCoprocSwi(t);
        return t;
    }();
    return table;
}
