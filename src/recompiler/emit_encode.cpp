// The encoding of the commonest instruction forms of a block, byte for byte as the assembler
// encodes them: moves, arithmetic, compares, tests and shifts of general registers, memory at a
// 64-bit base register and a displacement, immediates. The assembler's general encoder looks up
// the instruction's database entry and matches its operands against every form it has, which
// made it most of the cost of a block's serialisation; these forms need a few table-free steps.
// Jumps to labels take the assembler's forms and its links. Anything else (labels, other
// operand forms or sizes, encoding options) is left to the assembler.
#include <cstring>

#include "recompiler/emit_common.h"

using namespace asmjit;

namespace {

enum Kind : u8 { OTHER, R16, R32, R64, M8, M16, M32, M64, MEM, IMM };

constexpr u32 SIG_R16 = x86::ax.signature().bits(), SIG_R32 = x86::eax.signature().bits(),
              SIG_R64 = x86::rax.signature().bits(), SIG_M8 = x86::byte_ptr(x86::rax).signature().bits(),
              SIG_M16 = x86::word_ptr(x86::rax).signature().bits(),
              SIG_M32 = x86::dword_ptr(x86::rax).signature().bits(),
              SIG_M64 = x86::qword_ptr(x86::rax).signature().bits(),
              SIG_M = x86::ptr(x86::rax).signature().bits(), SIG_IMM = Imm(0).signature().bits();

// The operand's kind and its register (a register's own, a memory operand's base: both are its
// id), which must be a host register.
inline Kind KindOf(const Operand_& op, u32& reg) {
    Kind k;
    switch (op.signature().bits()) {
    case SIG_IMM:
        return IMM;
    case SIG_R16:
        k = R16;
        break;
    case SIG_R32:
        k = R32;
        break;
    case SIG_R64:
        k = R64;
        break;
    case SIG_M8:
        k = M8;
        break;
    case SIG_M16:
        k = M16;
        break;
    case SIG_M32:
        k = M32;
        break;
    case SIG_M64:
        k = M64;
        break;
    case SIG_M:
        k = MEM;
        break;
    default:
        return OTHER;
    }
    reg = op.id();
    return reg < 16 ? k : OTHER;
}

bool IsMem(Kind k) {
    return k >= M8 && k <= MEM;
}

struct Writer {
    u8* p;
    // The REX prefix where one is needed (64-bit operand size, an extended register).
    void Rex(bool w, u32 reg, u32 rm) {
        const u32 rex = 0x40 | (u32)w << 3 | (reg >> 3 & 1) << 2 | (rm >> 3 & 1);
        if (rex != 0x40) *p++ = (u8)rex;
    }
    void Reg(u32 reg, u32 rm) { *p++ = (u8)(0xC0 | (reg & 7) << 3 | (rm & 7)); }
    // [base + disp]: no displacement where it is 0 (but rbp and r13 always take one), else 8 or
    // 32 bits; rsp and r12 need a SIB byte.
    void Mem(u32 reg, u32 base, s32 disp) {
        const u32 b = base & 7;
        const u32 mod = disp == 0 && b != 5 ? 0 : disp == (s8)disp ? 1 : 2;
        *p++ = (u8)(mod << 6 | (reg & 7) << 3 | b);
        if (b == 4) *p++ = 0x24;
        if (mod == 1) *p++ = (u8)disp;
        if (mod == 2) Imm32((u32)disp);
    }
    void Imm32(u32 v) {
        std::memcpy(p, &v, 4);
        p += 4;
    }
    void Imm64(u64 v) {
        std::memcpy(p, &v, 8);
        p += 8;
    }
};

// The ALU group's number for its 0x80-0x83 forms (and its opcode row), or -1.
int AluNumber(InstId id) {
    switch (id) {
    case x86::Inst::kIdAdd:
        return 0;
    case x86::Inst::kIdOr:
        return 1;
    case x86::Inst::kIdAdc:
        return 2;
    case x86::Inst::kIdSbb:
        return 3;
    case x86::Inst::kIdAnd:
        return 4;
    case x86::Inst::kIdSub:
        return 5;
    case x86::Inst::kIdXor:
        return 6;
    case x86::Inst::kIdCmp:
        return 7;
    default:
        return -1;
    }
}

int ShiftNumber(InstId id) {
    switch (id) {
    case x86::Inst::kIdRol:
        return 0;
    case x86::Inst::kIdRor:
        return 1;
    case x86::Inst::kIdShl:
        return 4;
    case x86::Inst::kIdShr:
        return 5;
    case x86::Inst::kIdSar:
        return 7;
    default:
        return -1;
    }
}

bool Fits32(s64 v) {
    return v >= INT32_MIN && v <= (s64)UINT32_MAX;
}

VL_FORCEINLINE u32 Encode(InstId id, const Operand_* ops, u32 count, u8* out) {
    if (count != 2) return 0;
    u32 r0 = 0, r1 = 0;
    const Kind k0 = KindOf(ops[0], r0), k1 = KindOf(ops[1], r1);
    if (k0 == OTHER || k1 == OTHER) return 0;
    Writer w{out};
    const s32 d0 = IsMem(k0) ? ops[0].as<BaseMem>().offsetLo32() : 0;
    const s32 d1 = IsMem(k1) ? ops[1].as<BaseMem>().offsetLo32() : 0;
    const s64 imm = k1 == IMM ? ops[1].as<Imm>().value() : 0;
    const bool wide = k0 == R64 || k0 == M64;
    if (id == x86::Inst::kIdMov) {
        if ((k0 == R32 && k1 == R32) || (k0 == R64 && k1 == R64)) {
            w.Rex(wide, r1, r0);
            *w.p++ = 0x89;
            w.Reg(r1, r0);
        } else if ((k0 == M32 && k1 == R32) || (k0 == M64 && k1 == R64) || (k0 == M16 && k1 == R16)) {
            if (k0 == M16) *w.p++ = 0x66;
            w.Rex(wide, r1, r0);
            *w.p++ = 0x89;
            w.Mem(r1, r0, d0);
        } else if ((k0 == R32 && k1 == M32) || (k0 == R64 && k1 == M64)) {
            w.Rex(wide, r0, r1);
            *w.p++ = 0x8B;
            w.Mem(r0, r1, d1);
        } else if (k0 == M32 && k1 == IMM && Fits32(imm)) {
            w.Rex(false, 0, r0);
            *w.p++ = 0xC7;
            w.Mem(0, r0, d0);
            w.Imm32((u32)imm);
        } else if (k0 == R32 && k1 == IMM && Fits32(imm)) {
            w.Rex(false, 0, r0);
            *w.p++ = (u8)(0xB8 + (r0 & 7));
            w.Imm32((u32)imm);
        } else if (k0 == R64 && k1 == IMM) {
            w.Rex(true, 0, r0);
            if (imm == (s32)imm) {
                *w.p++ = 0xC7;
                w.Reg(0, r0);
                w.Imm32((u32)imm);
            } else {
                *w.p++ = (u8)(0xB8 + (r0 & 7));
                w.Imm64((u64)imm);
            }
        } else {
            return 0;
        }
        return (u32)(w.p - out);
    }
    if (const int n = AluNumber(id); n >= 0) {
        if ((k0 == R32 && k1 == R32) || (k0 == R64 && k1 == R64)) {
            w.Rex(wide, r1, r0);
            *w.p++ = (u8)(n << 3 | 1);
            w.Reg(r1, r0);
        } else if ((k0 == M32 && k1 == R32) || (k0 == M64 && k1 == R64)) {
            w.Rex(wide, r1, r0);
            *w.p++ = (u8)(n << 3 | 1);
            w.Mem(r1, r0, d0);
        } else if ((k0 == R32 && k1 == M32) || (k0 == R64 && k1 == M64)) {
            w.Rex(wide, r0, r1);
            *w.p++ = (u8)(n << 3 | 3);
            w.Mem(r0, r1, d1);
        } else if ((k0 == R32 || k0 == M32) && k1 == IMM && Fits32(imm)) {
            const s32 v = (s32)imm;
            w.Rex(false, 0, r0);
            if (v == (s8)v) {
                *w.p++ = 0x83;
            } else if (k0 == R32 && r0 == 0) {
                *w.p++ = (u8)(n << 3 | 5);
                w.Imm32((u32)v);
                return (u32)(w.p - out);
            } else {
                *w.p++ = 0x81;
            }
            if (k0 == R32)
                w.Reg((u32)n, r0);
            else
                w.Mem((u32)n, r0, d0);
            if (v == (s8)v)
                *w.p++ = (u8)v;
            else
                w.Imm32((u32)v);
        } else if (k0 == M8 && k1 == IMM && imm >= -128 && imm <= 255) {
            w.Rex(false, 0, r0);
            *w.p++ = 0x80;
            w.Mem((u32)n, r0, d0);
            *w.p++ = (u8)imm;
        } else {
            return 0;
        }
        return (u32)(w.p - out);
    }
    if (id == x86::Inst::kIdTest) {
        if ((k0 == R32 && k1 == R32) || (k0 == R64 && k1 == R64)) {
            w.Rex(wide, r1, r0);
            *w.p++ = 0x85;
            w.Reg(r1, r0);
        } else if (k0 == R32 && k1 == IMM && Fits32(imm)) {
            w.Rex(false, 0, r0);
            if (r0 == 0) {
                *w.p++ = 0xA9;
            } else {
                *w.p++ = 0xF7;
                w.Reg(0, r0);
            }
            w.Imm32((u32)imm);
        } else {
            return 0;
        }
        return (u32)(w.p - out);
    }
    if (const int n = ShiftNumber(id); n >= 0) {
        if (k0 != R32 || k1 != IMM || imm < 0 || imm > 255) return 0;
        w.Rex(false, 0, r0);
        *w.p++ = imm == 1 ? 0xD1 : 0xC1;
        w.Reg((u32)n, r0);
        if (imm != 1) *w.p++ = (u8)imm;
        return (u32)(w.p - out);
    }
    if (id == x86::Inst::kIdMovzx) {
        if (k0 != R32 || (k1 != M8 && k1 != M16)) return 0;
        w.Rex(false, r0, r1);
        *w.p++ = 0x0F;
        *w.p++ = k1 == M8 ? 0xB6 : 0xB7;
        w.Mem(r0, r1, d1);
        return (u32)(w.p - out);
    }
    if (id == x86::Inst::kIdLea) {
        if ((k0 != R32 && k0 != R64) || !IsMem(k1)) return 0;
        w.Rex(wide, r0, r1);
        *w.p++ = 0x8D;
        w.Mem(r0, r1, d1);
        return (u32)(w.p - out);
    }
    return 0;
}

// The condition code of a conditional jump (its short form's opcode less 0x70), or -1.
int ConditionOf(InstId id) {
    using namespace x86;
    switch (id) {
    case Inst::kIdJo:
        return 0x0;
    case Inst::kIdJno:
        return 0x1;
    case Inst::kIdJb:
    case Inst::kIdJc:
    case Inst::kIdJnae:
        return 0x2;
    case Inst::kIdJae:
    case Inst::kIdJnb:
    case Inst::kIdJnc:
        return 0x3;
    case Inst::kIdJe:
    case Inst::kIdJz:
        return 0x4;
    case Inst::kIdJne:
    case Inst::kIdJnz:
        return 0x5;
    case Inst::kIdJbe:
    case Inst::kIdJna:
        return 0x6;
    case Inst::kIdJa:
    case Inst::kIdJnbe:
        return 0x7;
    case Inst::kIdJs:
        return 0x8;
    case Inst::kIdJns:
        return 0x9;
    case Inst::kIdJp:
    case Inst::kIdJpe:
        return 0xA;
    case Inst::kIdJnp:
    case Inst::kIdJpo:
        return 0xB;
    case Inst::kIdJl:
    case Inst::kIdJnge:
        return 0xC;
    case Inst::kIdJge:
    case Inst::kIdJnl:
        return 0xD;
    case Inst::kIdJle:
    case Inst::kIdJng:
        return 0xE;
    case Inst::kIdJg:
    case Inst::kIdJnle:
        return 0xF;
    default:
        return -1;
    }
}

// A jump to a label at offset at of the section, in the form the assembler picks: back to a
// bound label short where the displacement fits 8 bits, else long; forward short where the
// layout asked for it, else long, with a link the label's binding writes the displacement
// through. 0, with nothing written or linked, for any other jump or form.
u32 EncodeJump(CodeHolder& code, const Section& section, const InstNode& in, size_t at, u8* out) {
    if (in.opCount() != 1 || !in.op(0).isLabel() || in.hasExtraReg()) return 0;
    const InstOptions options = in.options();
    const bool shortForm = options == InstOptions::kShortForm;
    if (options != InstOptions::kNone && !shortForm) return 0;
    const bool always = in.id() == x86::Inst::kIdJmp;
    const int cond = always ? -1 : ConditionOf(in.id());
    if (!always && cond < 0) return 0;
    LabelEntry* label = code.labelEntry(in.op(0).id());
    if (label == nullptr) return 0;
    const u32 longSize = always ? 5 : 6;
    const auto longOpcode = [&](u8* p) {
        if (always) {
            *p = 0xE9;
            return p + 1;
        }
        p[0] = 0x0F;
        p[1] = (u8)(0x80 | cond);
        return p + 2;
    };
    if (label->isBound()) {
        if (!label->isBoundTo(const_cast<Section*>(&section))) return 0;
        const s64 back = (s64)label->offset() - (s64)(at + 2);
        if (back >= -128 && back <= 127) {
            out[0] = always ? 0xEB : (u8)(0x70 | cond);
            out[1] = (u8)back;
            return 2;
        }
        if (shortForm) return 0; // the assembler reports it
        const u32 rel = (u32)((s64)label->offset() - (s64)(at + longSize));
        std::memcpy(longOpcode(out), &rel, 4);
        return longSize;
    }
    const u32 size = shortForm ? 2 : longSize, field = shortForm ? 1 : 4;
    OffsetFormat format;
    format.resetToSimpleValue(OffsetType::kSignedOffset, field);
    if (code.newLabelLink(label, section.id(), at + size - field, -(intptr_t)field, format) == nullptr)
        return 0;
    if (shortForm) {
        out[0] = always ? 0xEB : (u8)(0x70 | cond);
        out[1] = 0;
    } else {
        std::memset(longOpcode(out), 0, 4);
    }
    return size;
}

// Whether the nodes from first on serialise through EncodeCommon: instructions, labels and
// markers alone, and no logger or encoding option that would change what the assembler does.
bool OwnEncoding(x86::Compiler& cc, BaseNode* first, const x86::Assembler& a) {
    if (cc.code()->logger() != nullptr || a.encodingOptions() != EncodingOptions::kNone ||
        Support::test(a.diagnosticOptions(), DiagnosticOptions::kValidateAssembler))
        return false;
    for (BaseNode* n = first; n != nullptr; n = n->next()) {
        switch (n->type()) {
        case NodeType::kInst:
        case NodeType::kJump:
        case NodeType::kLabel:
        case NodeType::kFunc:
        case NodeType::kSentinel:
        case NodeType::kComment:
        case NodeType::kSection:
            break;
        default:
            return false;
        }
    }
    return true;
}

// The builder's serialisation of such a block's nodes from first on, the common forms' and the
// jumps' bytes gathered and embedded in runs (a label or another instruction takes the
// assembler's own path).
Error SerializeNodes(x86::Compiler& cc, BaseNode* first, x86::Assembler& a) {
    static const Operand none[3];
    u8 run[256];
    u32 size = 0;
    const auto flush = [&]() {
        const Error err = size != 0 ? a.embed(run, size) : kErrorOk;
        size = 0;
        return err;
    };
    CodeHolder& code = *cc.code();
    const Section& section = *a.currentSection();
    for (BaseNode* n = first; n != nullptr; n = n->next()) {
        Error err = kErrorOk;
        if (n->isInst()) {
            const InstNode* in = n->as<InstNode>();
            if (size > sizeof run - 15 && (err = flush()) != kErrorOk) return err;
            if (in->options() == InstOptions::kNone && !in->hasExtraReg()) {
                if (const u32 bytes = Encode(in->id(), in->operands(), in->opCount(), run + size)) {
                    size += bytes;
                    continue;
                }
            }
            if (n->type() == NodeType::kInst)
                if (const u32 bytes = EncodeJump(code, section, *in, a.offset() + size, run + size)) {
                    size += bytes;
                    continue;
                }
            if ((err = flush()) != kErrorOk) return err;
            a.setInstOptions(in->options());
            a.setExtraReg(in->extraReg());
            const Operand_* op = in->operands();
            const u32 count = in->opCount();
            Operand ext[Globals::kMaxOpCount - 3];
            for (u32 k = 3; k < count; ++k)
                ext[k - 3] = op[k];
            err = a._emit(in->id(), op[0], op[1], op[2], count > 3 ? ext : none);
        } else if (n->isLabel()) {
            if ((err = flush()) == kErrorOk) err = a.bind(n->as<LabelNode>()->label());
        } else if (n->isSection()) {
            if ((err = flush()) == kErrorOk)
                err = a.section(cc.code()->sectionById(n->as<SectionNode>()->id()));
        }
        if (err != kErrorOk) return err;
    }
    return flush();
}

} // namespace

u32 jit_emit::EncodeCommon(InstId id, const Operand_* ops, u32 count, u8* out) {
    return Encode(id, ops, count, out);
}

bool jit_emit::SerializeCommon(x86::Compiler& cc, BaseNode* first, x86::Assembler& a, Error& err) {
    if (!OwnEncoding(cc, first, a)) return false;
    err = SerializeNodes(cc, first, a);
    return true;
}
