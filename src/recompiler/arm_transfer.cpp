// Shared pieces of the ARM transfer emitters: guest operands, helper calls, the instruction end.
#include "recompiler/arm_transfer.h"

#include "core/corestate.h"
#include "recompiler/dispatch.h"

#include "cpu/arm_table.h"
#include "recompiler/emit_cycles.h"
#include "recompiler/mem_helpers.h"

using namespace asmjit;
using namespace jit_emit;

namespace jit_transfer {

x86::Gp GuestValue(JitEmitContext& c, u32 r, const char* name) {
    x86::Gp v = jit_emit::NewU32(c.cc, name);
    if (r == 15)
        c.cc.mov(v, c.address + 8);
    else
        c.cc.mov(v, Reg(c, r));
    return v;
}

x86::Gp ScaledOffset(JitEmitContext& c, u32 word, int kind) {
    x86::Compiler& cc = c.cc;
    x86::Gp v = GuestValue(c, word & 15, "rm");
    const u32 n = (word >> 7) & 31;
    switch (kind) {
    case OFF_LSL:
        if (n) cc.shl(v, n);
        break;
    case OFF_LSR:
        if (n)
            cc.shr(v, n);
        else
            cc.xor_(v, v);
        break;
    case OFF_ASR:
        cc.sar(v, n ? n : 31);
        break;
    default:
        if (n) {
            cc.ror(v, n);
        } else { // RRX: the guest carry (CPSR bit 29) into bit 31
            x86::Gp t = jit_emit::NewU32(cc, "carry");
            cc.mov(t, Cpsr(c));
            cc.shl(t, 2);
            cc.and_(t, 0x80000000u);
            cc.shr(v, 1);
            cc.or_(v, t);
        }
        break;
    }
    return v;
}

namespace {
void SetArg(InvokeNode* call, u32 k, const Operand& a) {
    if (a.isImm())
        call->setArg(k, a.as<Imm>());
    else
        call->setArg(k, a.as<BaseReg>());
}

} // namespace

x86::Gp CallHelper(JitEmitContext& c, const void* fn, const FuncSignature& signature,
                   std::initializer_list<Operand> args, const x86::Gp& into) {
    InvokeNode* call;
    c.cc.invoke(&call, imm(reinterpret_cast<uintptr_t>(fn)), signature);
    u32 k = 0;
    for (const Operand& a : args)
        SetArg(call, k++, a);
    const x86::Gp r = into.isValid() ? into : jit_emit::NewU32(c.cc, "t");
    call->setRet(0, r);
    return r;
}

Imm RegisterSlot(const JitEmitContext& c, u32 r) {
    ArmCpu& cpu = c.cpuIndex == ARMCPU_ARM9 ? arm9Cpu : arm7Cpu;
    return imm(reinterpret_cast<uintptr_t>(&cpu.R[r]));
}

u32 CompileTimeValue(const JitEmitContext& c, u32 r) {
    if (r == 15) return c.address + 8;
    return (c.cpuIndex == ARMCPU_ARM9 ? arm9Cpu : arm7Cpu).R[r];
}

namespace {
// What SlowCall reads of the context, as the instruction left it.
struct SlowState {
    bool fieldsPending;
    u32 pendingAddress, pendingWord;
    HeldFlags flags; // pending flags: stored for the helper, still pending after it
};
SlowState SlowStateOf(const JitEmitContext& c) {
    return {c.fieldsPending, c.pendingAddress, c.pendingWord,
            c.helperReadsFlags ? c.pendingFlags : jit_emit::HeldFlags{}};
}

// into: the register for the helper's result (else a new one).
x86::Gp SlowCallFrom(JitEmitContext& c, const SlowState& s, const void* fn, const FuncSignature& signature,
                     std::initializer_list<Operand> args, const x86::Gp& into = x86::Gp()) {
    if (s.fieldsPending) StoreFieldsOf(c, s.pendingAddress, s.pendingWord);
    if (s.flags.held) StoreHeldFlagsInPlace(c, s.flags, true);
    StoreTime(c);
    // Where the access asked for the runners (an IO register) the helper spends the budget, so
    // the frame's budget test after the instruction leaves with the next instruction's fields.
    return CallHelper(c, fn, signature, args, into);
}
} // namespace

x86::Gp SlowCall(JitEmitContext& c, const void* fn, const FuncSignature& signature,
                 std::initializer_list<Operand> args, const x86::Gp& into) {
    return SlowCallFrom(c, SlowStateOf(c), fn, signature, args, into);
}

void ColdSlowCall(JitEmitContext& c, const Label& slow, const Label& done, const AccessCycles& cycles,
                  const void* fn, const FuncSignature& signature, const Operand& a0, const Operand& a1) {
    const FuncSignature sig = signature;
    jit_emit::Rare(c, [&c, state = SlowStateOf(c), slow, done, cycles, fn, sig, a0, a1] {
        c.cc.bind(slow);
        SlowCallFrom(c, state, fn, sig, {a0, a1}, cycles.reg);
        PassCycles(c, cycles);
        c.cc.jmp(done);
    });
}

void ColdSlowCall(JitEmitContext& c, const Label& slow, const Label& done, const x86::Gp& cycles,
                  const void* fn, const FuncSignature& signature, const Operand& a0, const Operand& a1,
                  const Operand& a2) {
    const FuncSignature sig = signature;
    jit_emit::Rare(c, [&c, state = SlowStateOf(c), slow, done, cycles, fn, sig, a0, a1, a2] {
        c.cc.bind(slow);
        SlowCallFrom(c, state, fn, sig, {a0, a1, a2}, cycles);
        c.cc.jmp(done);
    });
}

void EmitSingle(JitEmitContext& c, u32 w, bool load, u32 bytes, bool sign, bool up, int addressing,
                const x86::Gp& offset, u32 immediate) {
    x86::Compiler& cc = c.cc;
    const u32 rn = (w >> 16) & 15, rd = (w >> 12) & 15;
    const bool moved = offset.isValid() || immediate != 0;
    // The helper cell of the region the address has now (an immediate offset only; every cell
    // gives the same result).
    const u32 guessBase = CompileTimeValue(c, rn);
    const u32 guess = addressing == ADDR_POST || offset.isValid() ? guessBase
                      : up                                        ? guessBase + immediate
                                                                  : guessBase - immediate;
    const u32 region = Jit_ClassifyAddress(c.cpuIndex, guess, !load);
    // A PC-relative address is fixed while compiling; a load of main RAM or the data TCM there
    // reads it as a constant, and its helper takes it so.
    const std::optional<u32> known = rn == 15 && !offset.isValid() ? std::optional<u32>(guess) : std::nullopt;
    const bool fixed = load && known && (region == JIT_REGION_MAIN_RAM || region == JIT_REGION_DTCM);
    const x86::Gp base = fixed ? jit_emit::NewU32(cc, "unused") : GuestValue(c, rn, "base");
    x86::Gp updated = base;
    if (moved && !fixed) {
        // The offset form reads the base no more: the address is formed in place.
        if (addressing != ADDR_OFFSET) {
            updated = jit_emit::NewU32(cc, "updated");
            cc.mov(updated, base);
        }
        if (offset.isValid()) {
            if (up)
                cc.add(updated, offset);
            else
                cc.sub(updated, offset);
        } else {
            if (up)
                cc.add(updated, immediate);
            else
                cc.sub(updated, immediate);
        }
    }
    const x86::Gp addr = addressing == ADDR_POST ? base : updated;
    const Operand addrArg = fixed ? Operand(imm(guess)) : Operand(addr);
    // R15 written back is replaced by the prefetch of the next instruction: nothing to store
    // (but a store of R15 after a pre-indexed writeback of R15 stores the new base).
    const bool writeback = addressing != ADDR_OFFSET && rn != 15 && moved;
    const u32 own = !load ? 2 : rd == 15 ? 5 : 3;
    const AccessCycles cycles = SingleCycles(c, guess, bytes, !load, own, load && rd == 15);
    const Label slow = cc.newLabel(), done = cc.newLabel();
    if (load) {
        const JitLoadKind kind = bytes == 4   ? JIT_LOAD_32
                                 : bytes == 2 ? (sign ? JIT_LOAD_S16 : JIT_LOAD_U16)
                                              : (sign ? JIT_LOAD_S8 : JIT_LOAD_U8);
        const JitLoadHelper fn =
            (rd == 15 ? JitLoadPcHelperTable
                      : Jit_LoadHelperTable(kind))[c.cpuIndex * JIT_LOAD_CLASSES + region];
        const FuncSignatureT<uint32_t, uint32_t, uintptr_t> signature;
        if (writeback) cc.mov(Reg(c, rn), updated);
        if (EmitFastLoad(c, addr, bytes, sign, rd, guess, slow, done, cycles, own, known)) {
            ColdSlowCall(c, slow, done, cycles, reinterpret_cast<const void*>(fn), signature, addrArg,
                         RegisterSlot(c, rd));
        } else {
            SlowCall(c, reinterpret_cast<const void*>(fn), signature, {addrArg, RegisterSlot(c, rd)},
                     cycles.reg);
            PassCycles(c, cycles);
        }
    } else {
        const JitStoreHelper fn = Jit_StoreHelperTable(bytes)[c.cpuIndex * JIT_STORE_CLASSES + region];
        const FuncSignatureT<uint32_t, uint32_t, uint32_t> signature;
        if (writeback && addressing == ADDR_PRE) cc.mov(Reg(c, rn), updated);
        const x86::Gp value =
            rd == rn && addressing == ADDR_PRE && moved ? updated : GuestValue(c, rd, "value");
        if (EmitFastStore(c, addr, bytes, value, guess, slow, done, cycles)) {
            ColdSlowCall(c, slow, done, cycles, reinterpret_cast<const void*>(fn), signature, addr, value);
        } else {
            SlowCall(c, reinterpret_cast<const void*>(fn), signature, {addr, value}, cycles.reg);
            PassCycles(c, cycles);
        }
    }
    cc.bind(done);
    if (!load && writeback && addressing == ADDR_POST) cc.mov(Reg(c, rn), updated);
    if (load && rd == 15) {
        EmitLoadedPc(c);
        FinishFlow(c, cycles.reg);
        return;
    }
    FinishStraight(c, cycles.Exec());
}

void EmitLoadedPc(JitEmitContext& c) {
    x86::Compiler& cc = c.cc;
    x86::Gp v = jit_emit::NewU32(cc, "pc");
    cc.mov(v, Reg(c, 15));
    if (c.cpuIndex == ARMCPU_ARM9) SetThumbFromBit0(c, v);
    cc.and_(v, c.cpuIndex == ARMCPU_ARM9 ? ~1u : ~3u);
    cc.mov(Reg(c, 15), v);
    cc.mov(Field(c, offsetof(ArmCpu, nextFetchAddress)), v);
}

namespace {
void StopAfterReturn() {
    ClearExecuteEnabled();
}
} // namespace

void EmitRunToReturnStop(JitEmitContext& c) {
    x86::Compiler& cc = c.cc;
    const Label idle = cc.newLabel();
    cc.cmp(Field8(c, offsetof(ArmCpu, runToReturnArmed)), 0);
    cc.je(idle);
    cc.mov(Field8(c, offsetof(ArmCpu, runToReturnArmed)), 0);
    InvokeNode* call;
    cc.invoke(&call, imm(reinterpret_cast<uintptr_t>(&StopAfterReturn)),
              FuncSignatureT<void>(CallConvId::kHost));
    cc.bind(idle);
}

void EmitHandlerCall(JitEmitContext& c, u32 w, bool flow) {
    FlushFields(c); // the handler reads them
    // and CPSR: pending flags stored, still pending (a condition's failing way did not store them)
    if (c.pendingFlags.held) StoreHeldFlags(c, c.pendingFlags, true);
    StoreTime(c);
    const ArmOpHandler h = ArmHandlerTable[c.cpuIndex][ArmInstructionIndex(w)];
    const x86::Gp cycles =
        CallHelper(c, reinterpret_cast<const void*>(h), FuncSignatureT<uint32_t, uint32_t>(), {imm(w)});
    if (flow)
        FinishFlow(c, cycles);
    else
        TransferEnd(c, cycles);
}

void TransferEnd(JitEmitContext& c, const x86::Gp& cycles) {
    jit_emit::FinishStraight(c, cycles);
    c.exitTests = true; // a store may have reached an IO register that asks for the runners
}

} // namespace jit_transfer

void JitArm_RegisterTransfers(JitArmEmitterTable& table) {
    for (u32 index = 0; index < 4096; ++index) {
        const ArmClassId id = ArmDecodeClass(index);
        JitEmitter e = JitArm_LdrStrEmitter(id);
        if (!e) e = JitArm_HalfwordEmitter(id);
        if (!e) e = JitArm_BlockEmitter(id);
        if (!e) e = JitArm_SwapEmitter(id);
        if (e) table[index] = e;
    }
}
