// Thumb single loads and stores: PC- and SP-relative words, register and immediate offsets,
// words, halfwords and bytes, signed loads. The emitted code forms the address; accesses of main
// RAM, the data TCM, palette, VRAM and OAM are made in the generated code, every other access
// calls the run-time helper of its kind (mem_helpers.h), whose result is the instruction's execute cycles as
// the interpreter's handler returns them.
#include <algorithm>

#include "recompiler/arm_transfer.h"
#include "recompiler/mem_helpers.h"

using namespace asmjit;
using namespace jit_emit;
using namespace jit_transfer;

namespace {

// Register-offset forms by bits 11-9.
enum Access : u32 { STR, STRH, STRB, LDRSB, LDR, LDRH, LDRB, LDRSH };

constexpr u32 Width(Access a) {
    return (a == STR || a == LDR) ? 4 : (a == STRH || a == LDRH || a == LDRSH) ? 2 : 1;
}
constexpr JitLoadKind KindOf(Access a) {
    return a == LDRSB   ? JIT_LOAD_S8
           : a == LDRB  ? JIT_LOAD_U8
           : a == LDRSH ? JIT_LOAD_S16
           : a == LDRH  ? JIT_LOAD_U16
                        : JIT_LOAD_32;
}

// Whether a load of the fixed address guess reads it as a constant (main RAM, the data TCM):
// the address need not be formed, the helper takes the constant.
bool FixedDirect(const JitEmitContext& c, u32 guess) {
    const u32 region = Jit_ClassifyAddress(c.cpuIndex, guess, false);
    return region == JIT_REGION_MAIN_RAM || region == JIT_REGION_DTCM;
}

// The access of register rd at address, whose value at compile time was guess (the region of
// the helper cell and of the direct read); fixed: the address is guess whenever it runs (and
// address is unset where FixedDirect).
void Transfer(JitEmitContext& c, Access a, const x86::Gp& address, u32 guess, u32 rd, bool fixed = false) {
    x86::Compiler& cc = c.cc;
    const bool store = a == STR || a == STRH || a == STRB;
    const u32 region = Jit_ClassifyAddress(c.cpuIndex, guess, store);
    const Operand addressArg = fixed && FixedDirect(c, guess) ? Operand(imm(guess)) : Operand(address);
    const Label slow = cc.newLabel(), done = cc.newLabel();
    const AccessCycles cycles = SingleCycles(c, guess, Width(a), store, store ? 2 : 3, false);
    if (store) {
        const JitStoreHelper fn = Jit_StoreHelperTable(Width(a))[c.cpuIndex * JIT_STORE_CLASSES + region];
        x86::Gp v = jit_emit::NewU32(cc, "v");
        cc.mov(v, Reg(c, rd));
        const FuncSignatureT<uint32_t, uint32_t, uint32_t> signature;
        if (EmitFastStore(c, address, Width(a), v, guess, slow, done, cycles)) {
            ColdSlowCall(c, slow, done, cycles, reinterpret_cast<const void*>(fn), signature, address, v);
        } else {
            SlowCall(c, reinterpret_cast<const void*>(fn), signature, {address, v}, cycles.reg);
            PassCycles(c, cycles);
        }
    } else {
        const JitLoadHelper fn = Jit_LoadHelperTable(KindOf(a))[c.cpuIndex * JIT_LOAD_CLASSES + region];
        const FuncSignatureT<uint32_t, uint32_t, uintptr_t> signature;
        if (EmitFastLoad(c, address, Width(a), a == LDRSB || a == LDRSH, rd, guess, slow, done, cycles, 3,
                         fixed ? std::optional<u32>(guess) : std::nullopt)) {
            ColdSlowCall(c, slow, done, cycles, reinterpret_cast<const void*>(fn), signature, addressArg,
                         RegisterSlot(c, rd));
        } else {
            SlowCall(c, reinterpret_cast<const void*>(fn), signature, {addressArg, RegisterSlot(c, rd)},
                     cycles.reg);
            PassCycles(c, cycles);
        }
    }
    cc.bind(done);
    FinishStraight(c, cycles.Exec());
}

// address := Rb + offset (a register, or an immediate added only when not 0).
x86::Gp BasePlus(JitEmitContext& c, u32 rb, u32 offset, bool offsetIsRegister, u32& guess) {
    x86::Gp address = jit_emit::NewU32(c.cc, "address");
    c.cc.mov(address, Reg(c, rb));
    guess = CompileTimeValue(c, rb);
    if (offsetIsRegister) {
        c.cc.add(address, Reg(c, offset));
        guess += CompileTimeValue(c, offset);
    } else if (offset != 0) {
        c.cc.add(address, offset);
        guess += offset;
    }
    return address;
}

bool RegisterOffset(JitEmitContext& c, u32 w) {
    u32 guess;
    const x86::Gp address = BasePlus(c, (w >> 3) & 7, (w >> 6) & 7, true, guess);
    Transfer(c, (Access)((w >> 9) & 7), address, guess, w & 7);
    return true;
}

// Word, byte and halfword immediate forms: the offset field scaled by the width.
template <u32 WIDTH> bool ImmediateOffset(JitEmitContext& c, u32 w) {
    const bool load = (w >> 11) & 1;
    const Access a = WIDTH == 4   ? (load ? LDR : STR)
                     : WIDTH == 2 ? (load ? LDRH : STRH)
                                  : (load ? LDRB : STRB);
    u32 guess;
    const x86::Gp address = BasePlus(c, (w >> 3) & 7, ((w >> 6) & 31) * WIDTH, false, guess);
    Transfer(c, a, address, guess, w & 7);
    return true;
}

// SP-relative: the word at R13 + imm8 * 4; loads take the aligned word unrotated.
bool SpRelative(JitEmitContext& c, u32 w) {
    const bool load = (w >> 11) & 1;
    u32 guess;
    const x86::Gp address = BasePlus(c, 13, (w & 0xFF) * 4, false, guess);
    if (load) {
        c.cc.and_(address, ~3u);
        guess &= ~3u;
    }
    Transfer(c, load ? LDR : STR, address, guess, (w >> 8) & 7);
    return true;
}

// PC-relative: a constant address, the instruction's + 4 with bit 1 cleared, plus imm8 * 4.
bool PcRelative(JitEmitContext& c, u32 w) {
    const u32 a = ((c.address + 4) & ~3u) + (w & 0xFF) * 4;
    x86::Gp address = jit_emit::NewU32(c.cc, "address");
    if (!FixedDirect(c, a)) c.cc.mov(address, a);
    Transfer(c, LDR, address, a, (w >> 8) & 7, true);
    return true;
}

} // namespace

void JitRegister_ThumbMem(JitThumbEmitterTable& t) {
    std::fill(t.begin() + 0x120, t.begin() + 0x140, PcRelative);
    std::fill(t.begin() + 0x140, t.begin() + 0x180, RegisterOffset);
    std::fill(t.begin() + 0x180, t.begin() + 0x1C0, ImmediateOffset<4>);
    std::fill(t.begin() + 0x1C0, t.begin() + 0x200, ImmediateOffset<1>);
    std::fill(t.begin() + 0x200, t.begin() + 0x240, ImmediateOffset<2>);
    std::fill(t.begin() + 0x240, t.begin() + 0x280, SpRelative);
}
