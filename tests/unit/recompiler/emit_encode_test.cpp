// The own encoding of the commonest instruction forms gives the assembler's bytes exactly: each
// form it takes over every host register, memory at every base with displacements at the edges
// of the 8- and 32-bit forms, and immediates at the edges of the short forms; an immediate the
// instruction cannot hold and the forms it leaves to the assembler encode to nothing.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiler/emit_common.h"

namespace {
using namespace asmjit;
using Bytes = std::vector<u8>;

Bytes Assembled(InstId id, const Operand& a, const Operand& b) {
    CodeHolder code;
    code.init(Environment::host());
    x86::Assembler as(&code);
    if (as.emit(id, a, b) != kErrorOk) return {};
    const CodeBuffer& buf = code.textSection()->buffer();
    return Bytes(buf.data(), buf.data() + buf.size());
}

Bytes Own(InstId id, const Operand& a, const Operand& b) {
    const Operand ops[2] = {a, b};
    u8 out[16] = {};
    const u32 n = jit_emit::EncodeCommon(id, ops, 2, out);
    return Bytes(out, out + n);
}

enum Shape { R16, R32, R64, M8, M16, M32, M64, M, I };

const s32 DISPS[] = {0, 1, -1, 127, 128, -128, -129, 0x12345678, INT32_MIN};
const s64 IMMS[] = {0,   1,   -1,         2,         31,         127,        128,         -128,        -129,
                    255, 256, 0x7FFFFFFF, INT32_MIN, 0x80000000, 0xFFFFFFFF, 0x123456789, -0x123456789};

std::vector<Operand> OperandsOf(Shape s) {
    std::vector<Operand> ops;
    if (s == I) {
        for (s64 v : IMMS)
            ops.push_back(Imm(v));
        return ops;
    }
    for (u32 r = 0; r < 16; ++r) {
        if (s == R16) ops.push_back(x86::gpw(r));
        if (s == R32) ops.push_back(x86::gpd(r));
        if (s == R64) ops.push_back(x86::gpq(r));
        if (s >= M8 && s <= M)
            for (s32 d : DISPS) {
                const u32 size = s == M8 ? 1 : s == M16 ? 2 : s == M32 ? 4 : s == M64 ? 8 : 0;
                ops.push_back(x86::ptr(x86::gpq(r), d, size));
            }
    }
    return ops;
}

struct Form {
    InstId id;
    Shape first, second;
};

std::string Name(InstId id) {
    String s;
    InstAPI::instIdToString(Arch::kX64, id, s);
    return s.data();
}

TEST(JitEncode, TheCommonFormsEncodeAsTheAssemblerEncodesThem) {
    using namespace x86;
    const Form forms[] = {
        {Inst::kIdMov, R32, R32},  {Inst::kIdMov, R64, R64},  {Inst::kIdMov, M32, R32},
        {Inst::kIdMov, M64, R64},  {Inst::kIdMov, M16, R16},  {Inst::kIdMov, R32, M32},
        {Inst::kIdMov, R64, M64},  {Inst::kIdMov, M32, I},    {Inst::kIdMov, R32, I},
        {Inst::kIdMov, R64, I},    {Inst::kIdAdd, R32, I},    {Inst::kIdOr, R32, R32},
        {Inst::kIdAdc, R32, M32},  {Inst::kIdSbb, M32, R32},  {Inst::kIdAnd, R32, I},
        {Inst::kIdSub, M32, I},    {Inst::kIdXor, R32, R32},  {Inst::kIdCmp, R32, M32},
        {Inst::kIdCmp, M32, R32},  {Inst::kIdCmp, M32, I},    {Inst::kIdCmp, M8, I},
        {Inst::kIdAdd, R64, M64},  {Inst::kIdSub, R64, R64},  {Inst::kIdCmp, M64, R64},
        {Inst::kIdTest, R32, R32}, {Inst::kIdTest, R64, R64}, {Inst::kIdTest, R32, I},
        {Inst::kIdShl, R32, I},    {Inst::kIdShr, R32, I},    {Inst::kIdSar, R32, I},
        {Inst::kIdRol, R32, I},    {Inst::kIdRor, R32, I},    {Inst::kIdMovzx, R32, M16},
        {Inst::kIdMovzx, R32, M8}, {Inst::kIdLea, R32, M},    {Inst::kIdLea, R64, M},
    };
    for (const Form& f : forms) {
        const std::vector<Operand> firsts = OperandsOf(f.first), seconds = OperandsOf(f.second);
        u32 own = 0;
        for (const Operand& a : firsts)
            for (const Operand& b : seconds) {
                const Bytes mine = Own(f.id, a, b);
                if (mine.empty()) continue;
                ++own;
                ASSERT_EQ(mine, Assembled(f.id, a, b))
                    << Name(f.id) << " form " << f.first << "," << f.second << " case " << own;
            }
        // Each form is taken wherever its immediate fits (shifts: counts of 0-255).
        u32 fitting = 0;
        for (const Operand& b : seconds) {
            const s64 v = b.isImm() ? b.as<Imm>().value() : 0;
            const bool shift = f.id == Inst::kIdShl || f.id == Inst::kIdShr || f.id == Inst::kIdSar ||
                               f.id == Inst::kIdRol || f.id == Inst::kIdRor;
            const bool fits = !b.isImm() || (shift                            ? v >= 0 && v <= 255
                                             : f.second == I && f.first == M8 ? v >= -128 && v <= 255
                                             : f.first == R64 && f.id == Inst::kIdMov
                                                 ? true
                                                 : v >= INT32_MIN && v <= (s64)UINT32_MAX);
            fitting += fits;
        }
        EXPECT_EQ(own, firsts.size() * fitting) << Name(f.id) << " form " << f.first << "," << f.second;
    }
}

TEST(JitEncode, OtherFormsAreLeftToTheAssembler) {
    using namespace x86;
    const Label l;
    const struct {
        InstId id;
        Operand a, b;
    } cases[] = {
        {Inst::kIdLea, r12d, ptr(r15d)},             // a 32-bit base (an address-size prefix)
        {Inst::kIdMov, eax, dword_ptr(rbx, rcx, 2)}, // an index
        {Inst::kIdMov, eax, dword_ptr(0x1000u)},     // no base
        {Inst::kIdMov, byte_ptr(rbx), al},           // a byte register
        {Inst::kIdMov, ax, word_ptr(rbx)},           // a 16-bit load
        {Inst::kIdAdd, rax, Imm(1)},                 // 64-bit arithmetic with an immediate
        {Inst::kIdShl, eax, cl},                     // a count in CL
        {Inst::kIdMovzx, eax, cx},                   // from a register
        {Inst::kIdAdd, eax, Imm(0x123456789)},       // an immediate too wide
        {Inst::kIdMov, dword_ptr(rbx), Imm(-0x123456789)},
        {Inst::kIdJmp, l, Operand()},     // a label
        {Inst::kIdMov, xmm0, xmm1},       // vector registers
        {Inst::kIdMov, eax, Operand(fs)}, // a segment register
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Own(c.id, c.a, c.b).empty()) << Name(c.id);
    // A virtual register (before assignment) is not a host register.
    CodeHolder code;
    code.init(Environment::host());
    x86::Compiler cc(&code);
    cc.addFunc(FuncSignatureT<void>());
    const Gp v = cc.newUInt32("v");
    EXPECT_TRUE(Own(Inst::kIdMov, v, eax).empty());
    EXPECT_TRUE(Own(Inst::kIdMov, eax, dword_ptr(cc.newUIntPtr("p"))).empty());
}

} // namespace

namespace {
using namespace asmjit;

// A block of jumps to labels serialised by the block's encoder (own) or by the builder into the
// assembler: each conditional jump and jmp back to the block's start (short while within reach,
// long beyond) and forward over 0-120 bytes (short where forward asks for it), then back over
// exactly 128 and 129 bytes, the edge of the short form. err: the serialisation's result.
Bytes Jumps(bool own, bool forward, u32 over, Error& err) {
    CodeHolder code;
    code.init(Environment::host());
    x86::Compiler cc(&code);
    const Label start = cc.newLabel();
    cc.bind(start);
    u32 k = 0;
    for (InstId id = x86::Inst::kIdJa; id <= x86::Inst::kIdJz; ++id) {
        if (id == x86::Inst::kIdJecxz) continue;
        const Label ahead = cc.newLabel();
        cc.emit(id, start);
        if (forward) cc.short_();
        cc.emit(id, ahead);
        for (u32 i = 0; i < over + k++ % 13; ++i)
            cc.mov(x86::rax, 0x123456789ull); // 10 bytes
        cc.bind(ahead);
    }
    for (u32 edge : {126u, 127u}) {
        const Label back = cc.newLabel();
        cc.bind(back);
        for (u32 i = 0; i < edge; ++i)
            cc.nop();
        cc.jz(back);
        cc.jmp(back);
    }
    x86::Assembler a(&code);
    err = kErrorOk;
    if (own)
        EXPECT_TRUE(jit_emit::SerializeCommon(cc, cc.firstNode(), a, err));
    else
        err = cc.serializeTo(&a);
    const CodeBuffer& buf = code.textSection()->buffer();
    return Bytes(buf.data(), buf.data() + buf.size());
}

TEST(JitEncode, JumpsToLabelsEncodeAsTheAssemblerEncodesThem) {
    const struct {
        bool forward;
        u32 over; // moves the forward jumps skip past 0-12
        Error error;
    } cases[] = {
        {false, 0, kErrorOk},                 // long forward
        {true, 0, kErrorOk},                  // short forward, within reach
        {true, 1, kErrorInvalidDisplacement}, // short forward, one out of reach (130 bytes)
    };
    for (const auto& c : cases) {
        Error ownError, assembledError;
        const Bytes own = Jumps(true, c.forward, c.over, ownError);
        const Bytes assembled = Jumps(false, c.forward, c.over, assembledError);
        EXPECT_EQ(assembledError, c.error);
        EXPECT_EQ(ownError, c.error);
        if (c.error == kErrorOk) {
            EXPECT_EQ(own, assembled) << "forward " << c.forward;
        }
    }
}

} // namespace
