// Shared pieces of the ARM transfer emitters: guest operands, helper calls, the instruction end.
#include "recompiler/arm_transfer.h"

#include "core/corestate.h"

#include "arm/arm_table.h"
#include "recompiler/emit_cycles.h"
#include "recompiler/mem_helpers.h"

using namespace asmjit;
using namespace jit_emit;

namespace jit_transfer {

x86::Gp GuestValue(JitEmitContext& c, u32 r, const char* name) {
    x86::Gp v = c.cc.newUInt32(name);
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
            x86::Gp t = cc.newUInt32("carry");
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

x86::Gp CallHelper(JitEmitContext& c, const void* fn, const FuncSignature& signature, std::initializer_list<Operand> args) {
    InvokeNode* call;
    c.cc.invoke(&call, imm(reinterpret_cast<uintptr_t>(fn)), signature);
    u32 k = 0;
    for (const Operand& a : args)
        SetArg(call, k++, a);
    x86::Gp r = c.cc.newUInt32("t");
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

// A load of main RAM (or of the ARM9's data TCM) in the generated code, as the helper's direct
// path does it with basic timing; any other address, and an ARM9 main-RAM address under the data
// TCM window, jumps to slow. Passes that run compiled code have no read hook and no read watch
// (the runners take the checked step for them), so neither is tested here.
void EmitDirectLoad(JitEmitContext& c, const x86::Gp& address, u32 bytes, bool sign, u32 rd, bool dtcm,
                    const Label& slow, const x86::Gp& cycles) {
    x86::Compiler& cc = c.cc;
    const bool arm9 = c.cpuIndex == ARMCPU_ARM9;
    x86::Gp m = cc.newUIntPtr("mmu"), a = cc.newUInt32("a"), t = cc.newUInt32("t");
    cc.mov(m, imm(reinterpret_cast<uintptr_t>(&mmu)));
    cc.mov(a, address);
    if (bytes > 1) cc.and_(a, ~(bytes - 1));
    if (arm9) {
        cc.mov(t, a);
        cc.and_(t, x86::dword_ptr(m, offsetof(MmuState, dtcmReadMask)));
        cc.cmp(t, x86::dword_ptr(m, offsetof(MmuState, dtcmReadBase)));
        cc.j(dtcm ? x86::CondCode::kNE : x86::CondCode::kE, slow);
    }
    const size_t mask = bytes == 4 ? offsetof(MmuState, mainRamMask32)
                        : bytes == 2 ? offsetof(MmuState, mainRamMask16)
                                     : offsetof(MmuState, mainRamMask8);
    if (!dtcm) {
        cc.mov(t, a);
        cc.and_(t, 0x0F000000u);
        cc.cmp(t, 0x02000000u);
        cc.jne(slow);
        cc.mov(t, a);
        cc.and_(t, x86::dword_ptr(m, mask));
    } else {
        cc.mov(t, a);
        cc.and_(t, 0x3FFFu);
    }
    const size_t bank = dtcm ? offsetof(MmuState, dtcm) : offsetof(MmuState, mainRam);
    x86::Gp off = cc.newUIntPtr("off");
    cc.mov(off.r32(), t);
    x86::Gp v = cc.newUInt32("v");
    if (bytes == 4) {
        cc.mov(v, x86::dword_ptr(m, off, 0, (s32)bank));
        x86::Gp n = cc.newUInt32("n");
        cc.mov(n, address);
        cc.and_(n, 3);
        cc.shl(n, 3);
        cc.ror(v, n.r8());
    } else if (bytes == 2) {
        if (sign)
            cc.movsx(v, x86::word_ptr(m, off, 0, (s32)bank));
        else
            cc.movzx(v, x86::word_ptr(m, off, 0, (s32)bank));
    } else {
        if (sign)
            cc.movsx(v, x86::byte_ptr(m, off, 0, (s32)bank));
        else
            cc.movzx(v, x86::byte_ptr(m, off, 0, (s32)bank));
    }
    cc.mov(Reg(c, rd), v);
    x86::Gp last = cc.newUIntPtr("last");
    cc.mov(last, imm(reinterpret_cast<uintptr_t>(arm9 ? &memTiming.lastDataAddress9 : &memTiming.lastDataAddress7)));
    cc.mov(x86::dword_ptr(last), a);
    // Basic timing: the wait of the address's region (main RAM's is fixed), then the base cost
    // of 3 merged as the processor does.
    const u32 column = bytes == 4 ? 1 : 0;
    if (dtcm) {
        x86::Gp tab = cc.newUIntPtr("waits");
        cc.mov(tab, imm(reinterpret_cast<uintptr_t>(&DataWaitTable.v[c.cpuIndex][column][0])));
        cc.mov(t, a);
        cc.shr(t, 24);
        cc.mov(off.r32(), t);
        cc.movzx(cycles, x86::byte_ptr(tab, off));
        Jit_EmitCombineCycles(c, 3, cycles, 1);
    } else {
        const u32 wait = DataWaitTable.v[c.cpuIndex][column][2];
        cc.mov(cycles, arm9 ? (wait > 3 ? wait : 3) : wait + 3);
    }
}

x86::Gp SlowCall(JitEmitContext& c, const void* fn, const FuncSignature& signature, std::initializer_list<Operand> args) {
    if (c.fieldsPending) StoreFieldsOf(c, c.pendingAddress, c.pendingWord);
    StoreTime(c);
    return CallHelper(c, fn, signature, args);
}

void SlowExit(JitEmitContext& c, const x86::Gp& cycles) {
    if (c.last) return; // the block returns after it anyway
    x86::Compiler& cc = c.cc;
    const Label stay = cc.newLabel();
    x86::Gp check = cc.newUIntPtr("check");
    cc.mov(check, imm(reinterpret_cast<uintptr_t>(&runnerCheckRequested)));
    cc.cmp(x86::byte_ptr(check), 0);
    cc.je(stay);
    cc.add(c.cycles, cycles);
    StoreNextFields(c);
    cc.jmp(c.exit);
    cc.bind(stay);
}

// A store to main RAM (or to the ARM9's data TCM) in the generated code, as the helper's direct
// path does it with basic timing: the word written, the compiled-block entries under it cleared
// (Jit_ClearMainRam), the last data address and the cycles (base 2) set. A hook or watch of
// writes, any other region, and an ARM9 main-RAM address under the data TCM window jump to slow.
void EmitDirectStore(JitEmitContext& c, const x86::Gp& address, u32 bytes, const x86::Gp& value, bool dtcm,
                     const Label& slow, const x86::Gp& cycles) {
    x86::Compiler& cc = c.cc;
    const bool arm9 = c.cpuIndex == ARMCPU_ARM9;
    x86::Gp m = cc.newUIntPtr("mmu"), a = cc.newUInt32("a"), t = cc.newUInt32("t");
    cc.mov(m, imm(reinterpret_cast<uintptr_t>(&jitDirectStores)));
    cc.cmp(x86::byte_ptr(m), 0);
    cc.je(slow);
    cc.mov(m, imm(reinterpret_cast<uintptr_t>(&mmu)));
    cc.mov(a, address);
    if (bytes > 1) cc.and_(a, ~(bytes - 1));
    if (arm9) {
        cc.mov(t, a);
        cc.and_(t, x86::dword_ptr(m, offsetof(MmuState, dtcmWriteMask)));
        cc.cmp(t, x86::dword_ptr(m, offsetof(MmuState, dtcmWriteBase)));
        cc.j(dtcm ? x86::CondCode::kNE : x86::CondCode::kE, slow);
    }
    x86::Gp off = cc.newUIntPtr("off");
    if (!dtcm) {
        const size_t mask = bytes == 4 ? offsetof(MmuState, mainRamMask32)
                            : bytes == 2 ? offsetof(MmuState, mainRamMask16)
                                         : offsetof(MmuState, mainRamMask8);
        cc.mov(t, a);
        cc.and_(t, 0x0F000000u);
        cc.cmp(t, 0x02000000u);
        cc.jne(slow);
        cc.mov(off.r32(), a);
        cc.and_(off.r32(), x86::dword_ptr(m, mask));
    } else {
        cc.mov(off.r32(), a);
        cc.and_(off.r32(), 0x3FFFu);
    }
    const s32 bank = (s32)(dtcm ? offsetof(MmuState, dtcm) : offsetof(MmuState, mainRam));
    if (bytes == 4)
        cc.mov(x86::dword_ptr(m, off, 0, bank), value);
    else if (bytes == 2)
        cc.mov(x86::word_ptr(m, off, 0, bank), value.r16());
    else
        cc.mov(x86::byte_ptr(m, off, 0, bank), value.r8());
    if (!dtcm && jitBlocks.mainRam != nullptr) {
        // The entries of the halfwords written: (offset >> 1) * 8 bytes into the table.
        x86::Gp tab = cc.newUIntPtr("blocks");
        cc.mov(tab, imm(reinterpret_cast<uintptr_t>(jitBlocks.mainRam)));
        if (bytes == 1) cc.and_(off.r32(), ~1u);
        cc.mov(x86::qword_ptr(tab, off, 2), 0);
        if (bytes == 4) cc.mov(x86::qword_ptr(tab, off, 2, 8), 0);
    }
    x86::Gp last = cc.newUIntPtr("last");
    cc.mov(last, imm(reinterpret_cast<uintptr_t>(arm9 ? &memTiming.lastDataAddress9 : &memTiming.lastDataAddress7)));
    cc.mov(x86::dword_ptr(last), a);
    const u32 column = bytes == 4 ? 1 : 0;
    if (dtcm) {
        x86::Gp tab = cc.newUIntPtr("waits");
        cc.mov(tab, imm(reinterpret_cast<uintptr_t>(&DataWaitTable.v[c.cpuIndex][column][0])));
        cc.shr(a, 24);
        cc.mov(off.r32(), a);
        cc.movzx(cycles, x86::byte_ptr(tab, off));
        Jit_EmitCombineCycles(c, 2, cycles, 1);
    } else {
        const u32 wait = DataWaitTable.v[c.cpuIndex][column][2];
        cc.mov(cycles, arm9 ? (wait > 2 ? wait : 2) : wait + 2);
    }
}

void EmitSingle(JitEmitContext& c, u32 w, bool load, u32 bytes, bool sign, bool up, int addressing,
                const x86::Gp& offset, u32 immediate) {
    x86::Compiler& cc = c.cc;
    const u32 rn = (w >> 16) & 15, rd = (w >> 12) & 15;
    const x86::Gp base = GuestValue(c, rn, "base");
    x86::Gp updated = base;
    const bool moved = offset.isValid() || immediate != 0;
    if (moved) {
        updated = cc.newUInt32("updated");
        cc.mov(updated, base);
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
    // R15 written back is replaced by the prefetch of the next instruction: nothing to store
    // (but a store of R15 after a pre-indexed writeback of R15 stores the new base).
    const bool writeback = addressing != ADDR_OFFSET && rn != 15 && moved;
    // The helper cell of the region the address has now (an immediate offset only; every cell
    // gives the same result).
    const u32 guessBase = CompileTimeValue(c, rn);
    const u32 guess = addressing == ADDR_POST || offset.isValid() ? guessBase
                      : up                                          ? guessBase + immediate
                                                                    : guessBase - immediate;
    const u32 region = Jit_ClassifyAddress(c.cpuIndex, guess, !load);
    // Basic timing's waits: main RAM and the data TCM in the generated code, the helper behind.
    const bool direct = !c.advanced && (region == JIT_REGION_MAIN_RAM || region == JIT_REGION_DTCM);
    if (!direct) FlushFields(c);
    const x86::Gp cycles = cc.newUInt32("cycles");
    const Label slow = cc.newLabel(), done = cc.newLabel();
    if (load) {
        const JitLoadKind kind = bytes == 4 ? JIT_LOAD_32
                                 : bytes == 2 ? (sign ? JIT_LOAD_S16 : JIT_LOAD_U16)
                                              : (sign ? JIT_LOAD_S8 : JIT_LOAD_U8);
        const JitLoadHelper fn = Jit_LoadHelperTable(kind)[c.cpuIndex * JIT_LOAD_CLASSES + region];
        const FuncSignatureT<uint32_t, uint32_t, uintptr_t> signature;
        if (writeback) cc.mov(Reg(c, rn), updated);
        if (direct) {
            EmitDirectLoad(c, addr, bytes, sign, rd, region == JIT_REGION_DTCM, slow, cycles);
            cc.jmp(done);
            cc.bind(slow);
        }
        cc.mov(cycles, SlowCall(c, reinterpret_cast<const void*>(fn), signature, {addr, RegisterSlot(c, rd)}));
    } else {
        const JitStoreHelper fn = Jit_StoreHelperTable(bytes)[c.cpuIndex * JIT_STORE_CLASSES + region];
        const FuncSignatureT<uint32_t, uint32_t, uint32_t> signature;
        if (writeback && addressing == ADDR_PRE) cc.mov(Reg(c, rn), updated);
        const x86::Gp value = rd == rn && addressing == ADDR_PRE && moved ? updated : GuestValue(c, rd, "value");
        if (direct) {
            EmitDirectStore(c, addr, bytes, value, region == JIT_REGION_DTCM, slow, cycles);
            cc.jmp(done);
            cc.bind(slow);
        }
        cc.mov(cycles, SlowCall(c, reinterpret_cast<const void*>(fn), signature, {addr, value}));
    }
    if (direct) {
        SlowExit(c, cycles);
        cc.bind(done);
    }
    if (!load && writeback && addressing == ADDR_POST) cc.mov(Reg(c, rn), updated);
    if (direct)
        FinishStraight(c, cycles);
    else
        TransferEnd(c, cycles);
}

void EmitHandlerCall(JitEmitContext& c, u32 w, bool flow) {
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
