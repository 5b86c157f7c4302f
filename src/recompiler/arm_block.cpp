// ARM load and store multiple in the four addressing modes, with and without writeback. The
// plain forms call the block-transfer helper with the list packed at compile time; the user-bank
// forms, an empty list, R15 as the base, a listed base with the processor's own store or
// writeback rule and a load of R15 (a jump or an exception return) call their handler.
#include "recompiler/arm_transfer.h"
#include "recompiler/emit_cycles.h"
#include "core/memtiming.h"
#include "recompiler/mem_helpers.h"

using namespace asmjit;
using namespace jit_transfer;

namespace {
// The words of an LDM from main RAM (or the ARM9's data TCM) read in the generated code with
// basic timing, as the helper does with no read hook or watch (none in the passes that run
// compiled code); cycles gets the instruction's cost. The range is tested at both ends: a window
// of 4 KB or more cannot start or end inside 64 bytes without one end in it. Anything else jumps
// to slow.
void EmitDirectLoadMultiple(JitEmitContext& c, const x86::Gp& first, u64 packed, u32 count, bool up, bool dtcm,
                            const Label& slow, const x86::Gp& cycles) {
    x86::Compiler& cc = c.cc;
    const bool arm9 = c.cpuIndex == ARMCPU_ARM9;
    const s32 span = 4 * (s32)(count - 1);
    x86::Gp m = cc.newUIntPtr("mmu"), a = cc.newUInt32("a"), t = cc.newUInt32("t");
    cc.mov(m, imm(reinterpret_cast<uintptr_t>(&mmu)));
    cc.mov(a, first);
    cc.and_(a, ~3u);
    for (s32 end : {0, up ? span : -span}) {
        if (arm9) {
            cc.lea(t, x86::ptr(a, end));
            cc.and_(t, x86::dword_ptr(m, offsetof(MmuState, dtcmReadMask)));
            cc.cmp(t, x86::dword_ptr(m, offsetof(MmuState, dtcmReadBase)));
            cc.j(dtcm ? x86::CondCode::kNE : x86::CondCode::kE, slow);
        }
        if (!dtcm) {
            cc.lea(t, x86::ptr(a, end));
            cc.and_(t, 0x0F000000u);
            cc.cmp(t, 0x02000000u);
            cc.jne(slow);
        }
    }
    const s32 bank = (s32)(dtcm ? offsetof(MmuState, dtcm) : offsetof(MmuState, mainRam));
    x86::Gp off = cc.newUIntPtr("off"), v = cc.newUInt32("v");
    for (u32 k = 0; k < count; ++k) {
        cc.lea(off.r32(), x86::ptr(a, up ? 4 * (s32)k : -4 * (s32)k));
        if (dtcm)
            cc.and_(off.r32(), 0x3FFCu);
        else
            cc.and_(off.r32(), x86::dword_ptr(m, offsetof(MmuState, mainRamMask32)));
        cc.mov(v, x86::dword_ptr(m, off, 0, bank));
        cc.mov(jit_emit::Reg(c, (u32)(packed >> (4 * k)) & 15), v);
    }
    x86::Gp last = cc.newUIntPtr("last");
    cc.mov(last, imm(reinterpret_cast<uintptr_t>(arm9 ? &memTiming.lastDataAddress9 : &memTiming.lastDataAddress7)));
    cc.lea(t, x86::ptr(a, up ? span : -span));
    cc.mov(x86::dword_ptr(last), t);
    // Basic timing: every word waits as its region does (main RAM's is fixed), then the base
    // cost of 2 merged as the processor does.
    if (dtcm) {
        x86::Gp tab = cc.newUIntPtr("waits");
        cc.mov(tab, imm(reinterpret_cast<uintptr_t>(&DataWaitTable.v[c.cpuIndex][1][0])));
        cc.mov(t, a);
        cc.shr(t, 24);
        cc.mov(off.r32(), t);
        cc.movzx(cycles, x86::byte_ptr(tab, off));
        cc.imul(cycles, cycles, (s32)count);
        Jit_EmitCombineCycles(c, 2, cycles, (s32)count);
    } else {
        const u32 sum = DataWaitTable.v[c.cpuIndex][1][2] * count;
        cc.mov(cycles, arm9 ? (sum > 2 ? sum : 2) : sum + 2);
    }
}

template <int L, int U, int B, int S, int W> bool EmitBlock(JitEmitContext& c, u32 w) {
    const u32 rn = (w >> 16) & 15, list = w & 0xFFFF;
    // A jump (the ARM7 loads R15 alone for an empty list), or with S an exception return.
    if (L && ((list & 0x8000) || list == 0)) {
        EmitHandlerCall(c, w, true);
        return true;
    }
    bool plain = !S && list != 0 && rn != 15;
    if (plain && (list & (1u << rn)) && W) {
        // A listed base: the ARM9 stores the old base, the ARM7 the old one only as the lowest
        // listed register; loads write back by the processor's rule.
        plain = !L && (c.cpuIndex == ARMCPU_ARM9 || (list & ((1u << rn) - 1)) == 0);
    }
    if (!plain) {
        EmitHandlerCall(c, w, false);
        return true;
    }
    x86::Compiler& cc = c.cc;
    u32 count = 0;
    const u64 packed = Jit_PackRegisterList(list, U, count);
    const x86::Gp base = GuestValue(c, rn, "base");
    x86::Gp first = base;
    if (B) {
        first = cc.newUInt32("first");
        cc.lea(first, x86::ptr(base, U ? 4 : -4));
    }
    const JitBlockTransferHelper fn = JitBlockTransferHelperTable[(c.cpuIndex * 2 + (L ? 0 : 1)) * 2 + U];
    const u32 region = Jit_ClassifyAddress(c.cpuIndex, CompileTimeValue(c, rn), false);
    const bool direct = L && !c.advanced && (region == JIT_REGION_MAIN_RAM || region == JIT_REGION_DTCM);
    const Label slow = cc.newLabel(), done = cc.newLabel();
    x86::Gp cycles = cc.newUInt32("cycles");
    if (direct) {
        EmitDirectLoadMultiple(c, first, packed, count, U, region == JIT_REGION_DTCM, slow, cycles);
        cc.jmp(done);
        cc.bind(slow);
    }
    jit_emit::StoreTime(c);
    x86::Gp packedList = cc.newUInt64("list");
    cc.mov(packedList, packed);
    const x86::Gp sum = CallHelper(c, reinterpret_cast<const void*>(fn),
                                   FuncSignatureT<uint32_t, uint32_t, uint64_t, uint32_t>(),
                                   {first, packedList, imm(count)});
    cc.mov(cycles, sum);
    Jit_EmitCombineCycles(c, L ? 2 : 1, cycles, (s32)count); // each word costs 1 or more
    if (direct) cc.bind(done);
    if (W) {
        if (U)
            cc.add(base, 4 * count);
        else
            cc.sub(base, 4 * count);
        cc.mov(jit_emit::Reg(c, rn), base);
    }
    TransferEnd(c, cycles);
    return true;
}
} // namespace

JitEmitter JitArm_BlockEmitter(ArmClassId id) {
    switch (id) {
#define VL_BLOCK_CASE(name, L, U, B, S, W)                                                                   \
    case ARMCLS_##name:                                                                                      \
        return &EmitBlock<L, U, B, S, W>;
        VL_ARM_BLOCK_CLASSES(VL_BLOCK_CASE)
#undef VL_BLOCK_CASE
    default:
        return nullptr;
    }
}
