// ARM branch emitters: B, BL and their BLX-immediate form (condition 15), BX and BLX by
// register. Each does what its handler does, with the target folded where the handler's R15
// (the instruction's address + 8) makes it a constant, and ends the block through the run-time
// prefetch of the target.
#include "cpu/step_inline.h"
#include "recompiler/emit_common.h"
#include "recompiler/runtime.h"

using namespace asmjit;
using namespace jit_emit;

namespace {

constexpr u32 DEBUG_MARK_MOV = 0xE1A0C00C; // MOV R12, R12 before a B over a debug message
constexpr u32 DEBUG_MARK_HALF = 0x6464;

u32 BranchOffset(u32 w) {
    return (u32)(((s32)(w << 8)) >> 6);
}

// The interpreter prints the debug message of a marked B; such a branch stays with it.
bool DebugMarked(const JitEmitContext& c) {
    const u32 before = c.cpuIndex == ARMCPU_ARM9 ? step_detail::FetchRead<ARMCPU_ARM9, 4>(c.address - 4)
                                                 : step_detail::FetchRead<ARMCPU_ARM7, 4>(c.address - 4);
    const u32 after = c.cpuIndex == ARMCPU_ARM9 ? step_detail::FetchRead<ARMCPU_ARM9, 2>(c.address + 4)
                                                : step_detail::FetchRead<ARMCPU_ARM7, 2>(c.address + 4);
    return before == DEBUG_MARK_MOV || after == DEBUG_MARK_HALF;
}

// The debugger's run-to-return disarm at a call: rearmed at the return address + 4.
void DisarmRunToReturn(JitEmitContext& c, const Operand& rearm) {
    x86::Compiler& cc = c.cc;
    const Label idle = cc.newLabel();
    cc.cmp(Field8(c, offsetof(ArmCpu, runToReturnArmed)), 0);
    cc.je(idle);
    cc.mov(Field8(c, offsetof(ArmCpu, runToReturnArmed)), 0);
    if (rearm.isImm()) {
        cc.mov(Field(c, offsetof(ArmCpu, runToReturnRearmAddress)), rearm.as<Imm>());
    } else {
        x86::Gp t = jit_emit::NewU32(cc, "rearm");
        cc.lea(t, x86::ptr(rearm.as<x86::Gp>(), 4));
        cc.mov(Field(c, offsetof(ArmCpu, runToReturnRearmAddress)), t);
    }
    cc.bind(idle);
}

void SetFlowTarget(JitEmitContext& c, u32 target) {
    c.cc.mov(Reg(c, 15), target);
    c.cc.mov(Field(c, offsetof(ArmCpu, nextFetchAddress)), target);
}

// R14 = nextFetchAddress: the next instruction's address (the fields maybe still pending).
void LinkFromNextFetch(JitEmitContext& c) {
    c.cc.mov(Reg(c, 14), c.address + 4);
}

bool EmitB(JitEmitContext& c, u32 w) {
    if (DebugMarked(c)) return false;
    x86::Compiler& cc = c.cc;
    const bool blx = (w >> 28) == 0xF;
    if (blx) {
        cc.or_(Field8(c, offsetof(ArmCpu, CPSR)), (u32)CPSR_T);
        LinkFromNextFetch(c);
    }
    const u32 target = (c.address + 8 + BranchOffset(w)) & (blx ? 0xFFFFFFFE : 0xFFFFFFFC);
    EmitBranchNotes(c, target, w == 0xEAFFFFFE);
    if (blx) {
        SetFlowTarget(c, target);
        FinishFlow(c, 3u);
    } else {
        FinishBranch(c, target, 3u);
    }
    return true;
}

bool EmitBl(JitEmitContext& c, u32 w) {
    const bool blx = (w >> 28) == 0xF;
    const u32 target = (c.address + 8 + (blx ? 2 : 0) + BranchOffset(w)) & (blx ? 0xFFFFFFFE : 0xFFFFFFFC);
    DisarmRunToReturn(c, imm(target + 4));
    if (blx) {
        c.cc.or_(Field8(c, offsetof(ArmCpu, CPSR)), (u32)CPSR_T);
        LinkFromNextFetch(c);
        SetFlowTarget(c, target);
        FinishFlow(c, 3u);
    } else {
        c.cc.mov(Reg(c, 14), c.address + 4); // nextFetchAddress, maybe still pending
        FinishBranch(c, target, 3u);
    }
    return true;
}

bool EmitBx(JitEmitContext& c, u32 w) {
    x86::Gp t = jit_emit::NewU32(c.cc, "target");
    c.cc.mov(t, Reg(c, w & 15));
    EmitExchange(c, t);
    FinishFlow(c, 3u);
    return true;
}

bool EmitBlxReg(JitEmitContext& c, u32 w) {
    x86::Gp t = jit_emit::NewU32(c.cc, "target");
    c.cc.mov(t, Reg(c, w & 15)); // before the link, so BLX LR works
    LinkFromNextFetch(c);
    const x86::Gp pc = EmitExchange(c, t);
    DisarmRunToReturn(c, pc);
    FinishFlow(c, 3u);
    return true;
}

} // namespace

x86::Gp EmitExchange(JitEmitContext& c, const x86::Gp& target) {
    x86::Compiler& cc = c.cc;
    x86::Gp bit = jit_emit::NewU32(cc, "bit"), mask = jit_emit::NewU32(cc, "mask"),
            pc = jit_emit::NewU32(cc, "pc");
    cc.mov(bit, target);
    cc.and_(bit, 1);
    cc.lea(mask, x86::ptr(bit, bit, 0, -4)); // ~3 for ARM, ~1 for Thumb
    cc.mov(pc, target);
    cc.and_(pc, mask);
    SetThumbFromBit0(c, target);
    cc.mov(Reg(c, 15), pc);
    cc.mov(Field(c, offsetof(ArmCpu, nextFetchAddress)), pc);
    return pc;
}

void EmitBranchNotes(JitEmitContext& c, u32 target, bool self) {
    x86::Compiler& cc = c.cc;
    if (self) {
        cc.mov(Field8(c, offsetof(ArmCpu, selfBranchTaken)), 1);
        RequestCheck(c);
    }
    if (c.cpuIndex == ARMCPU_ARM9 && c.address - target - 1 < 16) {
        const Label rejected = cc.newLabel();
        cc.bt(x86::qword_ptr(c.cpu, (s32)offsetof(ArmCpu, loopRejected)), (target >> 1) & 63);
        cc.jc(rejected);
        cc.mov(Field8(c, offsetof(ArmCpu, loopBranchTaken)), 1);
        cc.mov(Field(c, offsetof(ArmCpu, loopBranchAddress)), c.address);
        RequestCheck(c);
        cc.bind(rejected);
    }
}

void JitRegister_ArmBranch(JitArmEmitterTable& t) {
    JitSetArmClass(t, ARMCLS_OP_B, EmitB);
    JitSetArmClass(t, ARMCLS_OP_BL, EmitBl);
    JitSetArmClass(t, ARMCLS_OP_BX, EmitBx);
    JitSetArmClass(t, ARMCLS_OP_BLX_REG, EmitBlxReg);
}
