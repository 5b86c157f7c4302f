// Emitters of the software interrupt (both instruction sets), the ARM9's CP15 transfers and
// CLZ. The SWI enters supervisor mode through the shared exception entry, with the vector base
// read at run time; with the high-level BIOS services in force (also decided at run time, as the
// handler does) the handler runs the service. The CP15 transfers call the CP15 register access
// itself, so the user-mode rule and every side effect (TCM windows, region masks, WFI) stay its.
#include "cpu/arm_table.h"
#include "cpu/cp15.h"
#include "recompiler/emit_common.h"

using namespace asmjit;
using namespace jit_emit;

namespace {
constexpr u32 DEBUG_PRINT_SWI = 0xFC;

x86::Gp CallFn(JitEmitContext& c, const void* fn, const FuncSignature& sig,
               std::initializer_list<Operand> args) {
    InvokeNode* call;
    c.cc.invoke(&call, imm(reinterpret_cast<uintptr_t>(fn)), sig);
    u32 k = 0;
    for (const Operand& a : args) {
        if (a.isImm())
            call->setArg(k, a.as<Imm>());
        else
            call->setArg(k, a.as<BaseReg>());
        ++k;
    }
    x86::Gp r = jit_emit::NewU32(c.cc, "r");
    if (sig.hasRet()) call->setRet(0, r);
    return r;
}

bool EmitMrc(JitEmitContext& c, u32 w) {
    const u32 rd = (w >> 12) & 15, cp = (w >> 8) & 15;
    if (c.cpuIndex != ARMCPU_ARM9 || cp != 15 || rd == 15) return false;
    // The handler's value starts at 0 and is stored whether the read answered or not.
    c.cc.mov(Reg(c, rd), 0);
    x86::Gp slot = jit_emit::NewPtr(c.cc, "slot");
    c.cc.lea(slot, Reg(c, rd));
    CallFn(c, reinterpret_cast<const void*>(&Cp15_ReadRegister),
           FuncSignatureT<bool, u32*, u8, u8, u8, u8>(CallConvId::kHost),
           {slot, imm((w >> 16) & 15), imm(w & 15), imm((w >> 21) & 7), imm((w >> 5) & 7)});
    FinishStraight(c, 4u);
    return true;
}

bool EmitMcr(JitEmitContext& c, u32 w) {
    const u32 rd = (w >> 12) & 15, cp = (w >> 8) & 15;
    if (c.cpuIndex != ARMCPU_ARM9 || cp != 15) return false;
    x86::Gp v = jit_emit::NewU32(c.cc, "v");
    c.cc.mov(v, Reg(c, rd));
    CallFn(c, reinterpret_cast<const void*>(&Cp15_WriteRegister),
           FuncSignatureT<bool, u32, u8, u8, u8, u8>(CallConvId::kHost),
           {v, imm((w >> 16) & 15), imm(w & 15), imm((w >> 21) & 7), imm((w >> 5) & 7)});
    FinishStraight(c, 2u);
    c.exitTests = true; // WFI halts; a TCM or control change asks nothing of the block
    return true;
}

bool EmitClz(JitEmitContext& c, u32 w) {
    const u32 rd = (w >> 12) & 15, rm = w & 15;
    if (rd == 15) return false;
    x86::Compiler& cc = c.cc;
    x86::Gp v = jit_emit::NewU32(cc, "v"), n = jit_emit::NewU32(cc, "n"), zero = jit_emit::NewU32(cc, "zero");
    cc.mov(v, Reg(c, rm));
    cc.mov(zero, 63);
    cc.bsr(n, v);
    cc.cmovz(n, zero); // 0 has no set bit: 63 ^ 31 = 32
    cc.xor_(n, 31);
    cc.mov(Reg(c, rd), n);
    FinishStraight(c, 2u);
    return true;
}

bool EmitArmSwi(JitEmitContext& c, u32 w) {
    return JitEmit_Swi(c, w);
}
} // namespace

bool JitEmit_Swi(JitEmitContext& c, u32 w) {
    const u32 number = c.thumb ? (w & 0xFF) : ((w >> 16) & 0xFF);
    if (number == DEBUG_PRINT_SWI) return false;
    x86::Compiler& cc = c.cc;
    const Label bios = cc.newLabel(), done = cc.newLabel();
    // The high-level services stand in unless the vectors point where a loaded BIOS answers.
    const u32 biosVectorBase = c.cpuIndex == ARMCPU_ARM9 ? 0 : 0xFFFF0000u;
    cc.cmp(x86::qword_ptr(c.cpu, (s32)offsetof(ArmCpu, swiTable)), 0);
    cc.je(bios);
    cc.cmp(Field(c, offsetof(ArmCpu, vectorBase)), biosVectorBase);
    cc.je(bios);
    StoreTime(c); // the services may read the time
    const x86::Gp serviced = CallHandler(c, w);
    FinishFlow(c, serviced);
    cc.jmp(done);
    cc.bind(bios);
    x86::Gp link = jit_emit::NewU32(cc, "link");
    cc.mov(link, Field(c, offsetof(ArmCpu, nextFetchAddress)));
    CallFn(c, reinterpret_cast<const void*>(&ArmCpu_EnterException),
           FuncSignatureT<void, ArmCpu*, u8, u32, u32>(CallConvId::kHost),
           {c.cpu, imm(MODE_SVC), link, imm(8)});
    FinishFlow(c, 3u);
    cc.bind(done);
    return true;
}

void JitRegister_ArmCoprocSwi(JitArmEmitterTable& t) {
    JitSetArmClass(t, ARMCLS_OP_SWI, EmitArmSwi);
    JitSetArmClass(t, ARMCLS_OP_MRC, EmitMrc);
    JitSetArmClass(t, ARMCLS_OP_MCR, EmitMcr);
    JitSetArmClass(t, ARMCLS_OP_CLZ, EmitClz);
}
