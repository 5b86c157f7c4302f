// Thumb PUSH, POP, LDMIA and STMIA. The list, the count and the stack-pointer or base
// adjustment are constants; the words move in the generated code where EmitDirectBlock serves
// the address (the helper called out of line where it does not), else through one
// block-transfer helper call, whose access cycles merge with the class's own cycles as the
// interpreter's handlers do. The forms the
// interpreter reports on the console (LDMIA or STMIA with an empty list, STMIA with the base
// listed) stay with their handlers.
#include <algorithm>
#include <bit>

#include "recompiler/arm_transfer.h"
#include "recompiler/emit_cycles.h"
#include "recompiler/mem_helpers.h"

using namespace asmjit;
using namespace jit_emit;
using namespace jit_transfer;

namespace {

// The words of list from address (guess: its value at compile time), merged with the own cycles
// base; an empty list costs the own cycles alone.
x86::Gp Transfer(JitEmitContext& c, bool store, bool up, const x86::Gp& address, u32 guess, u32 list,
                 u32 base) {
    x86::Compiler& cc = c.cc;
    if (list == 0) {
        x86::Gp r = jit_emit::NewU32(cc, "cycles");
        cc.mov(r, base);
        return r;
    }
    u32 count = 0;
    const u64 packed = Jit_PackRegisterList(list, up, count);
    const JitBlockTransferHelper fn = JitBlockTransferHelperTable[(c.cpuIndex * 2 + store) * 2 + up];
    const u32 region = Jit_ClassifyAddress(c.cpuIndex, guess, store);
    const bool direct = DirectBlockServes(c, region);
    const u32 device = direct ? 0 : DeviceRegionOf(c, guess);
    const Label slow = cc.newLabel(), done = cc.newLabel();
    const x86::Gp r = jit_emit::NewU32(cc, "cycles");
    const FuncSignatureT<uint32_t, uint32_t, uint64_t, uint32_t> signature;
    if (direct || device) {
        if (direct)
            EmitDirectBlock(c, address, packed, count, up, store, region == JIT_REGION_DTCM, slow, r);
        else
            EmitDeviceBlock(c, address, packed, count, up, store, device, slow, r);
        ColdSlowCall(c, slow, done, r, reinterpret_cast<const void*>(fn), signature, address, imm(packed),
                     imm(count));
        cc.bind(done);
    } else {
        SlowCall(c, reinterpret_cast<const void*>(fn), signature, {address, imm(packed), imm(count)}, r);
    }
    Jit_EmitCombineCycles(c, (s32)base, r, (s32)count);
    return r;
}

// PUSH {list} and PUSH {list, LR}: the highest register at SP - 4, downwards; SP lowered after.
bool Push(JitEmitContext& c, u32 w) {
    const bool lr = (w >> 8) & 1;
    const u32 list = (w & 0xFF) | (lr ? 1u << 14 : 0);
    x86::Gp address = GuestValue(c, 13, "address");
    c.cc.sub(address, 4);
    const x86::Gp r = Transfer(c, true, false, address, CompileTimeValue(c, 13) - 4, list, lr ? 4 : 3);
    if (list) c.cc.sub(Reg(c, 13), 4 * (u32)std::popcount(list));
    FinishStraight(c, r);
    return true;
}

// POP {list}, upwards from SP; SP raised after. POP {list, PC} loads PC last: its bit 0 picks
// the ARM9's instruction set (the ARM7 stays in Thumb state), and the block leaves.
bool Pop(JitEmitContext& c, u32 w) {
    x86::Compiler& cc = c.cc;
    const bool pc = (w >> 8) & 1;
    const u32 list = (w & 0xFF) | (pc ? 1u << 15 : 0);
    const x86::Gp address = GuestValue(c, 13, "address");
    const x86::Gp r = Transfer(c, false, true, address, CompileTimeValue(c, 13), list, pc ? 5 : 2);
    if (list) cc.add(Reg(c, 13), 4 * (u32)std::popcount(list));
    if (!pc) {
        FinishStraight(c, r);
        return true;
    }
    x86::Gp v = jit_emit::NewU32(cc, "pc");
    cc.mov(v, Reg(c, 15)); // the word the transfer loaded
    if (c.cpuIndex == ARMCPU_ARM9) SetThumbFromBit0(c, v);
    cc.and_(v, ~1u);
    cc.mov(Reg(c, 15), v);
    cc.mov(Field(c, offsetof(ArmCpu, nextFetchAddress)), v);
    FinishFlow(c, r);
    return true;
}

// LDMIA Rb!, {list} and STMIA Rb!, {list}, upwards from Rb; Rb written back after, except for
// a load that lists it (Rb keeps the loaded word).
bool Multiple(JitEmitContext& c, u32 w) {
    const bool load = (w >> 11) & 1;
    const u32 rb = (w >> 8) & 7, list = w & 0xFF;
    if (list == 0 || (!load && (list & (1u << rb)))) return false;
    const x86::Gp address = GuestValue(c, rb, "address");
    const x86::Gp r = Transfer(c, !load, true, address, CompileTimeValue(c, rb), list, load ? 3 : 2);
    if (!load || !(list & (1u << rb))) c.cc.add(Reg(c, rb), 4 * (u32)std::popcount(list));
    FinishStraight(c, r);
    return true;
}

} // namespace

void JitRegister_ThumbStack(JitThumbEmitterTable& t) {
    std::fill(t.begin() + 0x2D0, t.begin() + 0x2D8, Push);
    std::fill(t.begin() + 0x2F0, t.begin() + 0x2F8, Pop);
    std::fill(t.begin() + 0x300, t.begin() + 0x340, Multiple);
}
