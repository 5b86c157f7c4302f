// Shared cycle emission: the multiply count and the merge of memory and own cycles.
#include "recompiler/emit_cycles.h"

using namespace asmjit;

namespace jit_emit {

void Jit_EmitStoreNZ(JitEmitContext& c) {
    x86::Compiler& cc = c.cc;
    x86::Gp n = cc.newUInt32("n"), z = cc.newUInt32("z"), keep = cc.newUInt32("keep");
    cc.sets(n.r8());
    cc.setz(z.r8());
    cc.movzx(n, n.r8());
    cc.movzx(z, z.r8());
    cc.lea(n, x86::ptr(z, n, 1)); // Z + 2N
    cc.shl(n, 6);
    cc.movzx(keep, CpsrFlagsByte(c));
    cc.and_(keep, 0x3F);
    cc.or_(n, keep);
    cc.mov(CpsrFlagsByte(c), n.r8());
}

} // namespace jit_emit

x86::Gp Jit_EmitMultiplyCycles(JitEmitContext& c, const x86::Gp& multiplier, bool isSigned, u32 baseCycles) {
    x86::Compiler& cc = c.cc;
    if (isSigned) {
        x86::Gp sign = cc.newUInt32("sign");
        cc.mov(sign, multiplier);
        cc.sar(sign, 31);
        cc.xor_(multiplier, sign);
    }
    cc.or_(multiplier, 1); // never 0 for the scan; 0 and -1 count one byte
    x86::Gp count = cc.newUInt32("mulCycles");
    cc.bsr(count, multiplier);
    cc.shr(count, 3);
    cc.add(count, baseCycles + 1);
    return count;
}

void Jit_EmitCombineCycles(JitEmitContext& c, s32 aluCycles, const x86::Gp& cycles, s32 knownMinimum) {
    x86::Compiler& cc = c.cc;
    if (c.cpuIndex != ARMCPU_ARM9) {
        cc.add(cycles, aluCycles);
        return;
    }
    if (knownMinimum >= aluCycles) return;
    x86::Gp alu = cc.newUInt32("alu");
    cc.mov(alu, aluCycles);
    cc.cmp(cycles.r32(), aluCycles);
    cc.cmovl(cycles.r32(), alu);
}
