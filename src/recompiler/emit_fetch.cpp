// The prefetch of an instruction at an address known while compiling, emitted inline: the word
// (the block's own, or read from main RAM or the instruction TCM at run time), the pipeline fields
// and, with advanced timing, the fetch cost with the timing state the interpreter's fetch leaves
// (the last fetch address, the instruction cache's tags, fill order and last set). Where the
// region or the TCM window rules a fetch out at run time, the run-time prefetch does it.
#include "core/MMU.h"
#include "core/memtiming.h"
#include "recompiler/emit_common.h"

using namespace asmjit;

namespace {

constexpr u32 MAIN_RAM = 0x02000000;

using jit_emit::At;

// The word of a global.
x86::Mem Global(JitEmitContext& c, const u32* p) {
    return At(jit_emit::NearGlobal(c, p), 0, 4);
}

bool InMainRam(u32 a) {
    return (a & 0x0F000000) == MAIN_RAM;
}

// cycles += max(exec, fetch), the advanced step's merge.
void AddAtLeast(JitEmitContext& c, const Operand_& exec, u32 fetch) {
    x86::Compiler& cc = c.cc;
    if (exec.isImm()) {
        const u32 e = (u32)exec.as<Imm>().value();
        cc.add(c.cycles, e > fetch ? e : fetch);
        return;
    }
    x86::Gp e = cc.newUInt32("exec");
    cc.mov(e, exec.as<x86::Gp>());
    if (fetch == 1) { // 0 borrows one
        cc.cmp(e, 1);
        cc.adc(e, 0);
    } else {
        x86::Gp f = cc.newUInt32("fetch");
        cc.mov(f, fetch);
        cc.cmp(e, fetch);
        cc.cmovb(e, f);
    }
    cc.add(c.cycles, e);
}

void AddExec(JitEmitContext& c, const Operand_& exec) {
    if (exec.isImm())
        c.cc.add(c.cycles, exec.as<Imm>());
    else
        c.cc.add(c.cycles, exec.as<x86::Gp>());
}

// The fields of the instruction at address: left pending (the block's next instruction, its word
// known) or stored with the word read at run time (from main RAM, or the instruction TCM when
// the address lies below main RAM; the caller checked the TCM window).
void PlaceFields(JitEmitContext& c, u32 address, bool inBlock) {
    if (inBlock) {
        c.fieldsPending = true;
        c.pendingAddress = address;
        c.pendingWord = c.nextWord;
        return;
    }
    x86::Compiler& cc = c.cc;
    const u32 size = c.thumb ? 2 : 4;
    const jit_emit::Near m = jit_emit::NearGlobal(c, &mmu, sizeof mmu);
    x86::Gp word = cc.newUInt32("word");
    if (InMainRam(address)) {
        x86::Gp off = cc.newUIntPtr("off");
        cc.mov(off.r32(), address);
        cc.and_(
            off.r32(),
            At(m, (s32)(c.thumb ? offsetof(MmuState, mainRamMask16) : offsetof(MmuState, mainRamMask32)), 4));
        cc.emit(c.thumb ? x86::Inst::kIdMovzx : x86::Inst::kIdMov, word,
                At(m, off, 0, (s32)offsetof(MmuState, mainRam), size));
    } else {
        const s32 at = (s32)(offsetof(MmuState, itcm) + (address & (c.thumb ? 0x7FFE : 0x7FFC)));
        cc.emit(c.thumb ? x86::Inst::kIdMovzx : x86::Inst::kIdMov, word, At(m, at, size));
    }
    using jit_emit::Field;
    cc.mov(Field(c, offsetof(ArmCpu, instructionAddress)), address);
    cc.mov(jit_emit::Reg(c, 15), address + 2 * size);
    cc.mov(Field(c, offsetof(ArmCpu, nextFetchAddress)), address + size);
    cc.mov(Field(c, offsetof(ArmCpu, instruction)), word);
    c.fieldsPending = false; // older pending fields are overwritten
}

// The last fetch address a fetch inside the block left pending with the fields of address.
void StorePendingFetch(JitEmitContext& c, u32 address) {
    if (!c.advanced) return;
    x86::Compiler& cc = c.cc;
    if (c.cpuIndex == ARMCPU_ARM9 && !InMainRam(address)) return;
    if (c.cpuIndex == ARMCPU_ARM9)
        cc.mov(Global(c, &memTiming.lastFetchAddress9), address & ~3u);
    else
        cc.mov(Global(c, &memTiming.lastFetchAddress7), address);
}
} // namespace

void jit_emit::StoreFieldsOf(JitEmitContext& c, u32 address, u32 word) {
    const u32 size = c.thumb ? 2 : 4;
    c.cc.mov(Field(c, offsetof(ArmCpu, instructionAddress)), address);
    c.cc.mov(Reg(c, 15), address + 2 * size);
    c.cc.mov(Field(c, offsetof(ArmCpu, nextFetchAddress)), address + size);
    c.cc.mov(Field(c, offsetof(ArmCpu, instruction)), word);
    StorePendingFetch(c, address);
}

void jit_emit::StoreFieldsRead(JitEmitContext& c, u32 address) {
    x86::Compiler& cc = c.cc;
    if (InMainRam(address)) {
        PlaceFields(c, address, false);
        StorePendingFetch(c, address);
        return;
    }
    InvokeNode* call;
    cc.invoke(&call, imm(c.codeWordHelper), FuncSignatureT<uint32_t, uint32_t>(CallConvId::kHost));
    call->setArg(0, imm(address));
    x86::Gp w = cc.newUInt32("word");
    call->setRet(0, w);
    StoreFieldsOf(c, address, 0);
    cc.mov(Field(c, offsetof(ArmCpu, instruction)), w);
}

namespace {
// Where the TCM window does not cover an address below main RAM: the run-time prefetch from the
// record (which must name the instruction before it, as the step leaves it).
void EmitSlowFetch(JitEmitContext& c, u32 address, bool inBlock, const Operand_& exec) {
    if (inBlock) {
        c.cc.mov(jit_emit::Field(c, offsetof(ArmCpu, instructionAddress)), c.address);
        c.cc.mov(jit_emit::Field(c, offsetof(ArmCpu, nextFetchAddress)), address);
    }
    jit_emit::CallAdvance(c, exec);
}

using Tags = ArmInstructionCacheTags;
constexpr s32 LAST_SET = (s32)(offsetof(MemTimingState, icache) + offsetof(Tags, lastSet));

// The ARM9's instruction cache for a main-RAM word: a hit when the set (setBits, its record at
// base + set) is the last one looked up or one of its four tags matches, else the line is filled
// in the set's next way (out of line: a loop misses once). Every way leaves the set as the last
// one. t: memTiming. Adds the step's cycles of a hit or a fill.
void EmitICacheLookup(JitEmitContext& c, const jit_emit::Near& t, const jit_emit::Near& base, s32 set,
                      const Operand_& setBits, const Operand_& tag, const Operand_& exec) {
    x86::Compiler& cc = c.cc;
    const s32 tags = set + (s32)offsetof(Tags::Set, tag), nextWay = set + (s32)offsetof(Tags::Set, nextWay);
    const Label hit = cc.newLabel(), hitWay = cc.newLabel(), miss = cc.newLabel(), done = cc.newLabel();
    cc.emit(x86::Inst::kIdCmp, At(t, LAST_SET, 4), setBits);
    cc.je(hit);
    for (s32 way = 0; way < 4; ++way) {
        cc.emit(x86::Inst::kIdCmp, At(base, tags + 4 * way, 4), tag);
        if (way < 3)
            cc.je(hitWay);
        else
            cc.jne(miss);
    }
    cc.bind(hitWay);
    cc.emit(x86::Inst::kIdMov, At(t, LAST_SET, 4), setBits);
    cc.bind(hit);
    AddAtLeast(c, exec, 1);
    cc.bind(done);
    // Operands are copied: the cold body runs after this function returns.
    const Operand_ setOp = setBits, tagOp = tag, execOp = exec;
    const jit_emit::Near tr = t, br = base;
    c.coldCycles = true;
    jit_emit::Cold(c, [&c, tr, br, tags, nextWay, setOp, tagOp, execOp, miss, done] {
        x86::Compiler& cc = c.cc;
        cc.bind(miss);
        x86::Gp w = cc.newUIntPtr("way");
        cc.mov(w.r32(), At(br, nextWay, 4));
        cc.emit(x86::Inst::kIdMov, At(br, w, 2, tags, 4), tagOp);
        cc.inc(w.r32());
        cc.and_(w.r32(), 3);
        cc.mov(At(br, nextWay, 4), w.r32());
        cc.emit(x86::Inst::kIdMov, At(tr, LAST_SET, 4), setOp);
        AddAtLeast(c, execOp, ICACHE_MISS_CYCLES);
        cc.jmp(done);
    });
}

// The way each main-RAM line was last found in at a look-up below, as the byte offset of its tag
// in the set (4 x way), by line address. Only a guess: a line that has moved since goes the
// full way, which corrects it; lines that share a slot only cost each other that.
constexpr u32 LINE_WAY_SLOTS = 1u << 17; // 4 MiB of main RAM
alignas(64) u8 lineWays[LINE_WAY_SLOTS];

// The look-up of the main-RAM word wa fetched at an address known while compiling, the set
// of the last look-up not this word's. A hit in the line's remembered way (where a line stays
// while it is not replaced) is one compare; the other ways, the last set where it is not known
// and the fill go out of line. lastSetKnown: the last set is the instruction's own, whose line
// differs from wa's. t: memTiming.
void EmitICacheHinted(JitEmitContext& c, const jit_emit::Near& t, u32 wa, bool lastSetKnown,
                      const Operand_& exec) {
    x86::Compiler& cc = c.cc;
    const u32 setBits = wa & Tags::SETMASK, tag = wa & Tags::TAGMASK;
    const s32 set =
        (s32)(offsetof(MemTimingState, icache) + offsetof(Tags, sets) + (setBits >> 5) * sizeof(Tags::Set));
    const s32 tags = set + (s32)offsetof(Tags::Set, tag), nextWay = set + (s32)offsetof(Tags::Set, nextWay);
    const jit_emit::Near hint = jit_emit::NearGlobal(c, &lineWays[(wa >> 5) & (LINE_WAY_SLOTS - 1)], 1);
    const Label other = cc.newLabel(), hitWay = cc.newLabel(), done = cc.newLabel();
    x86::Gp way = cc.newUIntPtr("way");
    cc.movzx(way.r32(), At(hint, 0, 1));
    cc.cmp(At(t, way, 0, tags, 4), tag);
    cc.jne(other);
    cc.bind(hitWay);
    cc.mov(At(t, LAST_SET, 4), setBits);
    AddAtLeast(c, exec, 1);
    cc.bind(done);
    const Operand_ execOp = exec;
    const jit_emit::Near tr = t;
    c.coldCycles = true;
    jit_emit::Cold(c, [&c, tr, hint, tags, nextWay, setBits, tag, lastSetKnown, execOp, other, hitWay, done] {
        x86::Compiler& cc = c.cc;
        cc.bind(other);
        // A hit by the last set changes nothing (the set stays the last one).
        if (!lastSetKnown) {
            cc.cmp(At(tr, LAST_SET, 4), setBits);
            cc.je(hitWay);
        }
        // The four tags at once: the byte mask's lowest bit is 4 x the way.
        const Label miss = cc.newLabel();
        x86::Xmm ways = cc.newXmm("ways"), key = cc.newXmm("key");
        x86::Gp m = cc.newUInt32("mask");
        cc.mov(m, tag);
        cc.movd(key, m);
        cc.pshufd(key, key, 0);
        cc.movdqu(ways, At(tr, tags, 16));
        cc.pcmpeqd(ways, key);
        cc.pmovmskb(m, ways);
        cc.bsf(m, m);
        cc.jz(miss);
        cc.mov(At(hint, 0, 1), m.r8());
        cc.jmp(hitWay);
        // The fill in the set's next way, which the line is then remembered in.
        cc.bind(miss);
        x86::Gp w = cc.newUIntPtr("fill");
        cc.mov(w.r32(), At(tr, nextWay, 4));
        cc.mov(At(tr, w, 2, tags, 4), tag);
        cc.lea(m, x86::ptr(0, w.r32(), 2));
        cc.mov(At(hint, 0, 1), m.r8());
        cc.inc(w.r32());
        cc.and_(w.r32(), 3);
        cc.mov(At(tr, nextWay, 4), w.r32());
        cc.mov(At(tr, LAST_SET, 4), setBits);
        AddAtLeast(c, execOp, ICACHE_MISS_CYCLES);
        cc.jmp(done);
    });
}

// The fetch of the main-RAM word wa at an address known while compiling. Known: the last set is
// this word's for sure; lastSetKnown: it is another one's for sure.
void EmitICacheFetch(JitEmitContext& c, u32 wa, bool known, bool lastSetKnown, bool inBlock,
                     const Operand_& exec) {
    x86::Compiler& cc = c.cc;
    if (known && inBlock) {
        AddAtLeast(c, exec, 1);
        return;
    }
    const jit_emit::Near t = jit_emit::NearGlobal(c, &memTiming, sizeof memTiming);
    if (!inBlock) cc.mov(At(t, (s32)offsetof(MemTimingState, lastFetchAddress9), 4), wa);
    if (known) {
        AddAtLeast(c, exec, 1);
        return;
    }
    EmitICacheHinted(c, t, wa, lastSetKnown, exec);
}

bool EmitArm9AdvancedFetch(JitEmitContext& c, u32 address, bool inBlock, const Operand_& exec) {
    x86::Compiler& cc = c.cc;
    // The upper halfword of a Thumb pair came with the word fetched before it: no fetch at all.
    if (c.thumb && (address & 2) && address == c.address + 2) {
        if (!inBlock && !InMainRam(address)) return false;
        PlaceFields(c, address, inBlock);
        AddExec(c, exec);
        return true;
    }
    const u32 wa = address & ~3u;
    if (InMainRam(wa)) {
        // The last set is the instruction's own when it comes from main RAM: the last fetch was
        // of its word (an upper halfword's came with the word before it, and an instruction runs
        // only after its own fetch, also the first of a block). A line in that set hits by it.
        const bool lastSetKnown = InMainRam(c.address);
        const bool known = lastSetKnown && (wa & Tags::SETMASK) == (c.address & Tags::SETMASK);
        EmitICacheFetch(c, wa, known, lastSetKnown, inBlock, exec);
        PlaceFields(c, address, inBlock);
        return true;
    }
    if (wa >= MAIN_RAM) {
        // The run-time prefetch reads the fields: those an upper halfword's fetch left pending
        // are stored first, as the slow path of the TCM does.
        if (!inBlock || !c.fieldsPending) return false;
        EmitSlowFetch(c, address, true, exec);
        c.fieldsPending = false;
        return true;
    }
    // The instruction TCM costs one cycle wherever its window covers the word.
    const Label slow = cc.newLabel(), done = cc.newLabel();
    cc.cmp(Global(c, &mmu.itcmReadLimit), wa);
    cc.jbe(slow);
    cc.mov(Global(c, &memTiming.lastFetchAddress9), wa);
    PlaceFields(c, address, inBlock);
    AddAtLeast(c, exec, 1);
    cc.jmp(done);
    cc.bind(slow); // stores what it fetches: the fields the fast path leaves pending
    EmitSlowFetch(c, address, inBlock, exec);
    cc.bind(done);
    return true;
}

// The ARM7's fetch: DataWaitTable's wait of the region, 1 more unless it follows the last one,
// which is the fetch of the instruction before (an instruction runs only after its own fetch,
// also the first of a block).
bool EmitArm7AdvancedFetch(JitEmitContext& c, u32 address, bool inBlock, const Operand_& exec) {
    if (!inBlock && !InMainRam(address)) return false;
    x86::Compiler& cc = c.cc;
    const u32 size = c.thumb ? 2 : 4;
    const u32 wait = DataWaitTable.v[ARMCPU_ARM7][c.thumb ? 0 : 1][address >> 24];
    if (!inBlock) cc.mov(Global(c, &memTiming.lastFetchAddress7), address);
    PlaceFields(c, address, inBlock);
    AddAtLeast(c, exec, wait + (address == c.address + size ? 0 : 1));
    return true;
}

} // namespace

bool jit_emit::EmitFetchAt(JitEmitContext& c, u32 address, bool inBlock, const Operand_& exec) {
    if (c.advanced)
        return c.cpuIndex == ARMCPU_ARM9 ? EmitArm9AdvancedFetch(c, address, inBlock, exec)
                                         : EmitArm7AdvancedFetch(c, address, inBlock, exec);
    // Basic timing: a fetch costs nothing beyond the execute cycles.
    if (!inBlock && !InMainRam(address)) return false;
    PlaceFields(c, address, inBlock);
    AddExec(c, exec);
    return true;
}

namespace {
// The run-time prefetch's registers: the target address, its word, a scratch, an offset; mmu.
struct FlowRegs {
    x86::Gp a, word, r, off;
    jit_emit::Near m;
};

// The instruction's address from the target and its word from main RAM (else slow).
void FlowLoadWord(JitEmitContext& c, const FlowRegs& g, u32 size, const Label& slow) {
    x86::Compiler& cc = c.cc;
    cc.and_(g.a, ~(size - 1));
    cc.mov(g.r, g.a);
    cc.and_(g.r, 0x0F000000);
    cc.cmp(g.r, MAIN_RAM);
    cc.jne(slow);
    cc.mov(g.off.r32(), g.a);
    cc.and_(
        g.off.r32(),
        At(g.m, (s32)(size == 2 ? offsetof(MmuState, mainRamMask16) : offsetof(MmuState, mainRamMask32)), 4));
    cc.emit(size == 2 ? x86::Inst::kIdMovzx : x86::Inst::kIdMov, g.word,
            At(g.m, g.off, 0, (s32)offsetof(MmuState, mainRam), size));
}

void FlowStoreFields(JitEmitContext& c, const FlowRegs& g, u32 size) {
    x86::Compiler& cc = c.cc;
    cc.mov(jit_emit::Field(c, offsetof(ArmCpu, instructionAddress)), g.a);
    cc.lea(g.r, x86::ptr(g.a, (s32)(2 * size)));
    cc.mov(jit_emit::Reg(c, 15), g.r);
    cc.lea(g.r, x86::ptr(g.a, (s32)size));
    cc.mov(jit_emit::Field(c, offsetof(ArmCpu, nextFetchAddress)), g.r);
    cc.mov(jit_emit::Field(c, offsetof(ArmCpu, instruction)), g.word);
}

// A Thumb target: on to cost for its fetch, or done where it is the upper halfword right after
// the instruction before, whose word came with it (no fetch).
void FlowThumb(JitEmitContext& c, const FlowRegs& g, const Operand_& exec, const Label& slow,
               const Label& cost, const Label& done) {
    x86::Compiler& cc = c.cc;
    FlowLoadWord(c, g, 2, slow);
    x86::Gp previous = cc.newUInt32("previous");
    cc.mov(previous, jit_emit::Field(c, offsetof(ArmCpu, instructionAddress)));
    FlowStoreFields(c, g, 2);
    cc.test(g.a, 2);
    cc.jz(cost);
    cc.add(previous, 2);
    cc.cmp(g.a, previous);
    cc.jne(cost);
    AddExec(c, exec);
    cc.jmp(done);
}
} // namespace

// The flow mostly stays in the block's instruction set: the other one's fields and the slow
// path go out of line.
void jit_emit::EmitFlowFetch(JitEmitContext& c, const Operand_& exec) {
    if (c.cpuIndex != ARMCPU_ARM9) {
        CallAdvance(c, exec);
        return;
    }
    x86::Compiler& cc = c.cc;
    const Label other = cc.newLabel(), cost = cc.newLabel(), slow = cc.newLabel(), done = cc.newLabel();
    const FlowRegs g{cc.newUInt32("a"), cc.newUInt32("word"), cc.newUInt32("r"), cc.newUIntPtr("off"),
                     NearGlobal(c, &mmu, sizeof mmu)};
    cc.mov(g.a, Field(c, offsetof(ArmCpu, nextFetchAddress)));
    cc.test(Field8(c, offsetof(ArmCpu, CPSR)), (u32)CPSR_T);
    const Operand_ execOp = exec;
    if (c.thumb) {
        cc.jz(other);
        FlowThumb(c, g, exec, slow, cost, done);
        Cold(c, [&c, g, slow, other, cost] {
            c.cc.bind(other);
            FlowLoadWord(c, g, 4, slow);
            FlowStoreFields(c, g, 4);
            c.cc.jmp(cost);
        });
    } else {
        cc.jnz(other);
        FlowLoadWord(c, g, 4, slow);
        FlowStoreFields(c, g, 4);
        Cold(c, [&c, g, execOp, slow, other, cost, done] {
            c.cc.bind(other);
            FlowThumb(c, g, execOp, slow, cost, done);
        });
    }
    cc.bind(cost);
    if (!c.advanced) {
        AddExec(c, exec);
    } else {
        // The instruction cache with the set and tag of the run-time word.
        const Near t = NearGlobal(c, &memTiming, sizeof memTiming);
        x86::Gp set = cc.newUInt32("set"), s = cc.newUIntPtr("s");
        cc.and_(g.a, ~3u);
        cc.mov(At(t, (s32)offsetof(MemTimingState, lastFetchAddress9), 4), g.a);
        cc.mov(set, g.a);
        cc.and_(set, Tags::SETMASK);
        static_assert(sizeof(Tags::Set) == 20, "a set is four tags and the next way");
        cc.mov(s.r32(), set);
        cc.shr(s.r32(), 5);
        cc.lea(s, x86::ptr(s, s, 2)); // * 5 words
        cc.lea(s, At(t, s, 2, (s32)(offsetof(MemTimingState, icache) + offsetof(Tags, sets)), 0));
        cc.and_(g.a, Tags::TAGMASK);
        EmitICacheLookup(c, t, Near{s, 0}, 0, set, g.a, exec);
    }
    cc.bind(done);
    c.coldCycles = true;
    Cold(c, [&c, execOp, slow, done] {
        c.cc.bind(slow);
        CallAdvance(c, execOp);
        c.cc.jmp(done);
    });
}
