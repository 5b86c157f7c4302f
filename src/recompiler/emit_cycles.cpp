// Shared cycle emission: the multiply count and the merge of memory and own cycles.
#include "recompiler/emit_cycles.h"

#include "cpu/arm_table.h"

using namespace asmjit;

namespace jit_emit {

namespace {
// CPSR's flag bits by LAHF's byte (SF ZF - AF - PF 1 CF), with OF in bit 8 for the kinds with V.
struct FlagTable {
    u32 bits[512];
    u32 keep; // the CPSR bits the kind leaves
};
constexpr FlagTable MakeFlagTable(HostFlags kind) {
    FlagTable t{};
    const bool carry = kind != HostFlags::NZ, overflow = kind >= HostFlags::NZCV_ADD;
    t.keep = overflow ? 0x0FFFFFFFu : carry ? 0x1FFFFFFFu : 0x3FFFFFFFu;
    for (u32 i = 0; i < 512; ++i) {
        u32 f = ((i >> 7) & 1) << 31 | ((i >> 6) & 1) << 30;
        if (carry) f |= ((i & 1) ^ (kind == HostFlags::NZCV_SUB ? 1 : 0)) << 29;
        if (overflow) f |= ((i >> 8) & 1) << 28;
        t.bits[i] = f;
    }
    return t;
}
constexpr FlagTable FLAG_TABLES[4] = {MakeFlagTable(HostFlags::NZ), MakeFlagTable(HostFlags::NZC),
                                      MakeFlagTable(HostFlags::NZCV_ADD), MakeFlagTable(HostFlags::NZCV_SUB)};

// Where each flag (N 8, Z 4, C 2, V 1) sits in a table's index.
constexpr u32 IndexBit(u32 flag) {
    return flag == 8 ? 0x80 : flag == 4 ? 0x40 : flag == 2 ? 0x01 : 0x100;
}
// An index of each kind by CPSR's flags (bits 31-28), for code entered where it holds them.
struct IndexTable {
    u16 index[16];
};
constexpr IndexTable MakeIndexTable(HostFlags kind) {
    IndexTable t{};
    for (u32 n = 0; n < 16; ++n) {
        u32 i = (n & 8 ? IndexBit(8) : 0) | (n & 4 ? IndexBit(4) : 0);
        if (kind != HostFlags::NZ && ((n & 2) != 0) != (kind == HostFlags::NZCV_SUB)) i |= IndexBit(2);
        if (kind >= HostFlags::NZCV_ADD && (n & 1)) i |= IndexBit(1);
        t.index[n] = (u16)i;
    }
    return t;
}
constexpr IndexTable INDEX_TABLES[4] = {MakeIndexTable(HostFlags::NZ), MakeIndexTable(HostFlags::NZC),
                                        MakeIndexTable(HostFlags::NZCV_ADD),
                                        MakeIndexTable(HostFlags::NZCV_SUB)};

// Whether conditions 8-13 hold, by a table's index.
struct ConditionRows {
    u8 holds[6][512];
};
constexpr ConditionRows MakeConditionRows(const FlagTable& t) {
    ConditionRows r{};
    for (u32 cond = 8; cond < 14; ++cond)
        for (u32 i = 0; i < 512; ++i)
            r.holds[cond - 8][i] = arm_table_detail::ConditionHolds(t.bits[i] >> 28, cond) ? 1 : 0;
    return r;
}
constexpr ConditionRows CONDITION_ROWS[4] = {
    MakeConditionRows(FLAG_TABLES[0]), MakeConditionRows(FLAG_TABLES[1]), MakeConditionRows(FLAG_TABLES[2]),
    MakeConditionRows(FLAG_TABLES[3])};
// The flags conditions 8-13 read.
constexpr u32 CONDITION_FLAGS[6] = {6, 6, 9, 9, 13, 13};

// The instruction just emitted that set the flags a capture reads, where it sets them from its
// operands alone (it reads none) and only flag-neutral moves follow it; else null.
InstNode* FlagSetterBefore(x86::Compiler& cc) {
    for (BaseNode* n = cc.cursor(); n != nullptr && n->type() == NodeType::kInst; n = n->prev()) {
        InstNode* in = n->as<InstNode>();
        switch (in->id()) {
        case x86::Inst::kIdMov:
        case x86::Inst::kIdMovzx:
        case x86::Inst::kIdMovsx:
        case x86::Inst::kIdLea:
            continue;
        case x86::Inst::kIdAdd:
        case x86::Inst::kIdSub:
        case x86::Inst::kIdCmp:
        case x86::Inst::kIdTest:
        case x86::Inst::kIdAnd:
        case x86::Inst::kIdOr:
        case x86::Inst::kIdXor:
        case x86::Inst::kIdNeg:
            return in;
        case x86::Inst::kIdShl:
        case x86::Inst::kIdShr:
        case x86::Inst::kIdSar: // by a count of 0 they would leave the flags
            return in->opCount() == 2 && in->op(1).isImm() && (in->op(1).as<Imm>().valueAs<u32>() & 31) != 0
                       ? in
                       : nullptr;
        default:
            return nullptr;
        }
    }
    return nullptr;
}

int KindOf(const HeldFlags& h) {
    for (int k = 0; k < 4; ++k)
        if (h.table == FLAG_TABLES[k].bits) return k;
    return -1;
}
} // namespace

void LoadHeldFlags(JitEmitContext& c, const HeldFlags& h) {
    x86::Compiler& cc = c.cc;
    const x86::Gp& f = h.index;
    cc.mov(f, Cpsr(c));
    cc.shr(f, 28);
    cc.movzx(f, At(NearGlobal(c, INDEX_TABLES[KindOf(h)].index, sizeof(IndexTable)), f.r64(), 1, 0, 2));
}

bool TestHeldCondition(JitEmitContext& c, const HeldFlags& h, u32 cond, const Label& fail) {
    if ((CONDITION_FLAGS[cond - 8] & ~HeldFlagBits(h)) != 0) return false;
    const ConditionRows& rows = CONDITION_ROWS[KindOf(h)];
    c.cc.cmp(At(NearGlobal(c, rows.holds[cond - 8], 512), h.index.r64(), 0, 0, 1), 0);
    c.cc.je(fail);
    return true;
}

void TestHeldFlag(JitEmitContext& c, const HeldFlags& h, u32 flag, bool failIfSet, const Label& fail) {
    // A subtraction's index holds the host borrow: C inverted.
    const bool inverted = flag == 2 && KindOf(h) == (int)HostFlags::NZCV_SUB;
    const bool failOnBit = failIfSet != inverted;
    if (flag == 1) { // V above the low byte: a bit test, no 32-bit immediate
        c.cc.bt(h.index, 8);
        if (failOnBit)
            c.cc.jc(fail);
        else
            c.cc.jnc(fail);
        return;
    }
    c.cc.test(h.index.r8(), IndexBit(flag));
    if (failOnBit)
        c.cc.jnz(fail);
    else
        c.cc.jz(fail);
}

void Jit_EmitStoreHostFlags(JitEmitContext& c, HostFlags kind, const Operand_& carry) {
    if (c.flagsDead) return;
    x86::Compiler& cc = c.cc;
    const FlagTable& table = FLAG_TABLES[(int)kind];
    // LAHF writes AH alone: the whole register defined first, by a clearing XOR in front of the
    // instruction that set the flags (2 bytes, no dependency on the register's old value), else
    // by a move, which leaves them.
    x86::Gp f = jit_emit::NewU32(cc, "hostFlags");
    if (InstNode* setter = FlagSetterBefore(cc)) {
        BaseNode* saved = cc.cursor();
        cc.setCursor(setter->prev());
        cc.xor_(f, f);
        cc.setCursor(saved);
    } else {
        cc.mov(f, 0);
    }
    cc.lahf(f.r8Hi());
    if (kind >= HostFlags::NZCV_ADD) {
        cc.seto(f.r8());
        // OF above the LAHF byte (2 bytes where a rotate takes 4, and the flags left as they
        // were); bits 16-63 stay clear from the clearing.
        cc.xchg(f.r8Lo(), f.r8Hi());
    } else {
        cc.movzx(f, f.r8Hi());
        if (carry.isReg())
            cc.or_(f, carry.as<x86::Gp>().r32());
        else if (carry.isImm() && carry.as<Imm>().value() != 0)
            cc.or_(f, 1);
    }
    if (c.flagsPend && !c.pendingFlags.held) {
        c.pendingFlags = {true, f, table.bits, 0, table.keep};
        c.pendingFlags.acrossTransfers = c.flagsPend == 2;
        return;
    }
    if (c.flagsAtExit && !c.heldFlags.held) {
        c.heldFlags = {true, f, table.bits, 0, table.keep};
        return;
    }
    StoreHeldFlags(c, {true, f, table.bits, 0, table.keep});
}

void StoreHeldFlagsInPlace(JitEmitContext& c, const HeldFlags& h, bool keepIndex) {
    x86::Compiler& cc = c.cc;
    const uintptr_t at = reinterpret_cast<uintptr_t>(h.table);
    if (h.table == nullptr || at + 512 * sizeof(u32) > 0x7FFFFFFFu) {
        StoreHeldFlags(c, h, keepIndex);
        return;
    }
    const x86::Gp f = keepIndex ? jit_emit::NewU32(cc, "flagBits") : h.index;
    cc.mov(f, x86::dword_ptr((u64)at, h.index.r64(), 2));
    cc.and_(Cpsr(c), (s32)h.keep);
    cc.or_(Cpsr(c), f);
}

void StoreHeldFlags(JitEmitContext& c, const HeldFlags& h, bool keepIndex) {
    x86::Compiler& cc = c.cc;
    // CPSR read once and written once: one store to forward to the next flag write, not two.
    x86::Gp t = jit_emit::NewU32(cc, "cpsr");
    if (h.table == nullptr) {
        cc.mov(t, Cpsr(c));
        cc.and_(t, (s32)h.keep);
        if (h.bits != 0) cc.or_(t, h.bits);
        cc.mov(Cpsr(c), t);
        return;
    }
    const x86::Gp& index = h.index;
    const x86::Gp f = keepIndex ? jit_emit::NewU32(cc, "flagBits") : index;
    const uintptr_t at = reinterpret_cast<uintptr_t>(h.table);
    cc.mov(t, Cpsr(c));
    if (at + 512 * sizeof(u32) <= 0x7FFFFFFFu) {
        cc.mov(f, x86::dword_ptr((u64)at, index.r64(), 2));
    } else { // position-independent builds
        x86::Gp base = jit_emit::NewPtr(cc, "flagTable");
        cc.mov(base, imm(at));
        cc.mov(f, x86::dword_ptr(base, index.r64(), 2));
    }
    cc.and_(t, (s32)h.keep);
    cc.or_(t, f);
    cc.mov(Cpsr(c), t);
}

} // namespace jit_emit

x86::Gp Jit_EmitMultiplyCycles(JitEmitContext& c, const x86::Gp& multiplier, bool isSigned, u32 baseCycles) {
    x86::Compiler& cc = c.cc;
    if (isSigned) {
        x86::Gp sign = jit_emit::NewU32(cc, "sign");
        cc.mov(sign, multiplier);
        cc.sar(sign, 31);
        cc.xor_(multiplier, sign);
    }
    cc.or_(multiplier, 1); // never 0 for the scan; 0 and -1 count one byte
    x86::Gp count = jit_emit::NewU32(cc, "mulCycles");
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
    x86::Gp alu = jit_emit::NewU32(cc, "alu");
    cc.mov(alu, aluCycles);
    cc.cmp(cycles.r32(), aluCycles);
    cc.cmovl(cycles.r32(), alu);
}
