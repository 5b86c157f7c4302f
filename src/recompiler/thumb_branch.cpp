// Thumb branch emitters: B<cond>, B, the BL pair, BLX (both halves' second form and by
// register), BX and SWI. Targets relative to R15 (the instruction's address + 4) are folded;
// the ones from R14 or a register are computed at run time. Each ends as its handler does, the
// taken branches through the run-time prefetch of the target.
#include <algorithm>

#include "core/memaccess.h"
#include "recompiler/emit_common.h"

using namespace asmjit;
using namespace jit_emit;

namespace {

void SetTarget(JitEmitContext& c, const Operand& target) {
    if (target.isImm()) {
        c.cc.mov(Reg(c, 15), target.as<Imm>());
        c.cc.mov(Field(c, offsetof(ArmCpu, nextFetchAddress)), target.as<Imm>());
    } else {
        c.cc.mov(Reg(c, 15), target.as<x86::Gp>());
        c.cc.mov(Field(c, offsetof(ArmCpu, nextFetchAddress)), target.as<x86::Gp>());
    }
}

// R14 = nextFetchAddress | 1, the return into Thumb state (the next instruction's address, the
// fields maybe still pending).
void Link(JitEmitContext& c) {
    c.cc.mov(Reg(c, 14), (c.address + 2) | 1);
}

bool BCond(JitEmitContext& c, u32 w) {
    x86::Compiler& cc = c.cc;
    const u32 cond = (w >> 8) & 15;
    const u32 target = c.address + 4 + (u32)((s32)(s8)(w & 0xFF) * 2);
    const Label notTaken = cc.newLabel(), done = cc.newLabel();
    const bool away = c.takenExit.isValid() && cond != 14;
    const PendingFields pending = SavePending(c);
    if (cond != 14) EmitConditionTest(c, cond, notTaken);
    // The taken way stores pending flags; they stay pending where it is not taken.
    const HeldFlags flags = c.pendingFlags;
    FlushPendingFlags(c);
    EmitBranchNotes(c, target, false);
    FinishBranch(c, target, 3u);
    if (away) {
        TakeExit(c);
        cc.bind(notTaken);
        RestorePending(c, pending);
        c.pendingFlags = flags;
        FinishStraight(c, 1u);
        return true;
    }
    if (cond != 14) {
        cc.jmp(done);
        cc.bind(notTaken);
        c.pendingFlags = flags;
        FlushPendingFlags(c);
        FinishStraight(c, 1u);
        FlushFields(c); // the taken path stored its own
        cc.bind(done);
    }
    return true;
}

bool B(JitEmitContext& c, u32 w) {
    // A branch between MOV R12, R12 and the marker 0x6464 prints its debug message: the handler's.
    const u32 before = c.cpuIndex == ARMCPU_ARM9
                           ? MemAccess_Read16<ARMCPU_ARM9, MEM_ACCESS_DEBUG>(c.address - 2)
                           : MemAccess_Read16<ARMCPU_ARM7, MEM_ACCESS_DEBUG>(c.address - 2);
    const u32 after = c.cpuIndex == ARMCPU_ARM9
                          ? MemAccess_Read16<ARMCPU_ARM9, MEM_ACCESS_DEBUG>(c.address + 2)
                          : MemAccess_Read16<ARMCPU_ARM7, MEM_ACCESS_DEBUG>(c.address + 2);
    if (before == 0x46E4 || after == 0x6464) return false;
    const u32 target = c.address + 4 + (u32)(((s32)(w << 21)) >> 20);
    EmitBranchNotes(c, target, w == 0xE7FE);
    FinishBranch(c, target, 1u);
    return true;
}

// BL, first half: R14 = R15 + the high part of the offset.
bool BlHigh(JitEmitContext& c, u32 w) {
    c.cc.mov(Reg(c, 14), c.address + 4 + (u32)(((s32)(w << 21)) >> 9));
    FinishStraight(c, 1u);
    return true;
}

// BL and BLX, second half: the target from R14 and the low part of the offset.
bool BlLow(JitEmitContext& c, u32 w) {
    const bool exchange = (w & 0xF800) == 0xE800;
    x86::Gp t = jit_emit::NewU32(c.cc, "target");
    c.cc.mov(t, Reg(c, 14));
    c.cc.add(t, (w & 0x7FF) * 2);
    if (exchange) {
        c.cc.and_(t, ~3u);
        c.cc.and_(Cpsr(c), ~(u32)CPSR_T);
    }
    Link(c);
    SetTarget(c, t);
    FinishFlow(c, exchange ? 3u : 4u);
    return true;
}

bool Bx(JitEmitContext& c, u32 w) {
    x86::Gp t = jit_emit::NewU32(c.cc, "target");
    c.cc.mov(t, Reg(c, (w >> 3) & 15));
    EmitExchange(c, t);
    FinishFlow(c, 3u);
    return true;
}

// BLX by register: the target keeps bit 1 even into ARM state, as the handler has it.
bool BlxReg(JitEmitContext& c, u32 w) {
    x86::Compiler& cc = c.cc;
    x86::Gp v = jit_emit::NewU32(cc, "v");
    cc.mov(v, Reg(c, (w >> 3) & 15)); // before the link, so BLX LR works
    Link(c);
    SetThumbFromBit0(c, v);
    cc.and_(v, ~1u);
    SetTarget(c, v);
    FinishFlow(c, 4u);
    return true;
}

} // namespace

void JitRegister_ThumbBranch(JitThumbEmitterTable& t) {
    t[0x11C] = t[0x11D] = Bx;
    t[0x11E] = t[0x11F] = BlxReg;
    std::fill(t.begin() + 0x340, t.begin() + 0x37C, BCond);
    std::fill(t.begin() + 0x37C, t.begin() + 0x380, JitEmit_Swi);
    std::fill(t.begin() + 0x380, t.begin() + 0x3A0, B);
    std::fill(t.begin() + 0x3A0, t.begin() + 0x3C0, BlLow);
    std::fill(t.begin() + 0x3C0, t.begin() + 0x3E0, BlHigh);
    std::fill(t.begin() + 0x3E0, t.begin() + 0x400, BlLow);
}
