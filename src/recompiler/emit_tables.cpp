// The emitter tables: every family file fills its own slots through its registration function.
#include "arm/arm_table.h"
#include "core/MMU.h"
#include "core/corestate.h"
#include "core/memtiming.h"
#include "cpu/thumb.h"
#include "recompiler/arm_transfer.h"
#include "recompiler/emit_common.h"

void jit_emit::RequestCheck(JitEmitContext& c) {
    asmjit::x86::Gp p = c.cc.newUIntPtr("check");
    c.cc.mov(p, asmjit::imm(reinterpret_cast<uintptr_t>(&runnerCheckRequested)));
    c.cc.mov(asmjit::x86::byte_ptr(p), 1);
}

void JitSetArmClass(JitArmEmitterTable& t, ArmClassId cls, JitEmitter e) {
    for (u32 index = 0; index < 4096; ++index)
        if (ArmDecodeClass(index) == cls) t[index] = e;
}

namespace {
// The ARM7's fetch: DataWaitTable's wait of the region, 1 more unless it follows the last one.
void EmitArm7AdvancedFetch(JitEmitContext& c, const asmjit::Operand_& exec) {
    using namespace asmjit;
    x86::Compiler& cc = c.cc;
    const u32 size = c.thumb ? 2 : 4;
    const u32 next = c.address + size;
    const u32 wait = DataWaitTable.v[ARMCPU_ARM7][c.thumb ? 0 : 1][next >> 24];
    x86::Gp p = cc.newUIntPtr("last"), fetch = cc.newUInt32("fetch"), e = cc.newUInt32("exec");
    cc.mov(p, imm(reinterpret_cast<uintptr_t>(&memTiming.lastFetchAddress7)));
    cc.xor_(fetch, fetch);
    cc.cmp(x86::dword_ptr(p), c.address);
    cc.setne(fetch.r8());
    cc.add(fetch, wait);
    cc.mov(x86::dword_ptr(p), next);
    jit_emit::StoreNextFields(c);
    if (exec.isImm())
        cc.mov(e, exec.as<Imm>());
    else
        cc.mov(e, exec.as<x86::Gp>());
    cc.cmp(e, fetch);
    cc.cmovb(e, fetch);
    cc.add(c.cycles, e);
}
} // namespace

bool jit_emit::EmitAdvancedFetch(JitEmitContext& c, const asmjit::Operand_& exec) {
    if (c.cpuIndex == ARMCPU_ARM7) {
        EmitArm7AdvancedFetch(c, exec);
        return true;
    }
    using namespace asmjit;
    x86::Compiler& cc = c.cc;
    const u32 next = c.address + (c.thumb ? 2 : 4);
    auto addExec = [&](bool atLeastOne) {
        if (exec.isImm()) {
            const u32 e = (u32)exec.as<Imm>().value();
            cc.add(c.cycles, atLeastOne && e < 1 ? 1 : e);
            return;
        }
        x86::Gp e = cc.newUInt32("exec");
        cc.mov(e, exec.as<x86::Gp>());
        if (atLeastOne) { // max(exec, 1): 0 borrows one
            cc.cmp(e, 1);
            cc.adc(e, 0);
        }
        cc.add(c.cycles, e);
    };
    if (c.thumb && (next & 2)) { // came with the word fetched before: no fetch, no state change
        StoreNextFields(c);
        addExec(false);
        return true;
    }
    const u32 word = next & ~3u;
    const bool lowMemory = word < 0x02000000, mainRam = (word & 0x0F000000) == 0x02000000;
    if (!lowMemory && !mainRam) return false;
    const Label fast = cc.newLabel(), slow = cc.newLabel(), done = cc.newLabel();
    x86::Gp p = cc.newUIntPtr("timing");
    cc.mov(p, imm(reinterpret_cast<uintptr_t>(&mmu.itcmReadLimit)));
    cc.cmp(x86::dword_ptr(p), word);
    if (mainRam) {
        cc.ja(fast);
        cc.mov(p, imm(reinterpret_cast<uintptr_t>(&memTiming.icache.lastSet)));
        cc.cmp(x86::dword_ptr(p), word & ArmInstructionCacheTags::SETMASK);
        cc.jne(slow);
    } else {
        cc.jbe(slow);
    }
    cc.bind(fast);
    cc.mov(p, imm(reinterpret_cast<uintptr_t>(&memTiming.lastFetchAddress9)));
    cc.mov(x86::dword_ptr(p), word);
    StoreNextFields(c);
    addExec(true);
    cc.jmp(done);
    cc.bind(slow);
    CallAdvance(c, exec);
    cc.bind(done);
    return true;
}

bool jit_emit::EmitBasicFetchAt(JitEmitContext& c, u32 address, const asmjit::Operand_& exec) {
    using namespace asmjit;
    x86::Compiler& cc = c.cc;
    const u32 size = c.thumb ? 2 : 4;
    if ((address & 0x0F000000) != 0x02000000) return false; // the fetch reads main RAM first
    x86::Gp m = cc.newUIntPtr("mmu"), off = cc.newUIntPtr("off"), word = cc.newUInt32("word");
    cc.mov(m, imm(reinterpret_cast<uintptr_t>(&mmu)));
    cc.mov(off.r32(), address);
    cc.and_(off.r32(), x86::dword_ptr(m, (s32)(c.thumb ? offsetof(MmuState, mainRamMask16) : offsetof(MmuState, mainRamMask32))));
    if (c.thumb)
        cc.movzx(word, x86::word_ptr(m, off, 0, (s32)offsetof(MmuState, mainRam)));
    else
        cc.mov(word, x86::dword_ptr(m, off, 0, (s32)offsetof(MmuState, mainRam)));
    cc.mov(Field(c, offsetof(ArmCpu, instructionAddress)), address);
    cc.mov(Reg(c, 15), address + 2 * size);
    cc.mov(Field(c, offsetof(ArmCpu, nextFetchAddress)), address + size);
    cc.mov(Field(c, offsetof(ArmCpu, instruction)), word);
    if (exec.isImm())
        cc.add(c.cycles, exec.as<Imm>());
    else
        cc.add(c.cycles, exec.as<x86::Gp>());
    return true;
}

bool jit_emit::EmitBasicLastFetch(JitEmitContext& c, const asmjit::Operand_& exec) {
    return EmitBasicFetchAt(c, c.address + (c.thumb ? 2 : 4), exec);
}

asmjit::x86::Gp jit_emit::CallHandler(JitEmitContext& c, u32 word) {
    const u64 h = c.thumb ? reinterpret_cast<u64>(ThumbHandlerTable[c.cpuIndex][word >> 6])
                          : reinterpret_cast<u64>(ArmHandlerTable[c.cpuIndex][ArmInstructionIndex(word)]);
    asmjit::InvokeNode* call;
    c.cc.invoke(&call, asmjit::imm(h), asmjit::FuncSignatureT<uint32_t, uint32_t>(asmjit::CallConvId::kHost));
    call->setArg(0, asmjit::imm(word));
    asmjit::x86::Gp r = c.cc.newUInt32("handler");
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
