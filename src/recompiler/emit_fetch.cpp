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
    x86::Gp e = jit_emit::NewU32(cc, "exec");
    cc.mov(e, exec.as<x86::Gp>());
    if (fetch == 1) { // 0 borrows one
        cc.cmp(e, 1);
        cc.adc(e, 0);
    } else {
        x86::Gp f = jit_emit::NewU32(cc, "fetch");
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
// known) or stored with the word read at run time (from main RAM, the ARM7's own WRAM or BIOS,
// or the instruction TCM when the address lies below main RAM; the caller checked the TCM window).
void PlaceFields(JitEmitContext& c, u32 address, bool inBlock) {
    if (inBlock || (c.fetchDefers && jit_emit::FetchReadsInline(c, address))) {
        c.fieldsPending = true;
        c.pendingAddress = address;
        c.pendingWord = inBlock ? c.nextWord : 0;
        c.pendingReread = c.pendingFetchKept = !inBlock;
        return;
    }
    x86::Compiler& cc = c.cc;
    const u32 size = c.thumb ? 2 : 4;
    const jit_emit::Near m = jit_emit::NearGlobal(c, &mmu, sizeof mmu);
    x86::Gp word = jit_emit::NewU32(cc, "word");
    if (InMainRam(address)) {
        // Main RAM's size is the one compiled for: a change of it empties the tables.
        const u32 off = address & (c.thumb ? mmu.mainRamMask16 : mmu.mainRamMask32);
        cc.emit(c.thumb ? x86::Inst::kIdMovzx : x86::Inst::kIdMov, word,
                At(m, (s32)(offsetof(MmuState, mainRam) + off), size));
    } else if (c.cpuIndex == ARMCPU_ARM7) {
        const bool bios = address < 0x4000;
        const s32 at = (s32)((bios ? offsetof(MmuState, arm7Bios) : offsetof(MmuState, arm7Wram)) +
                             (address & (bios ? 0x3FFF : 0xFFFF) & (c.thumb ? ~1u : ~3u)));
        cc.emit(c.thumb ? x86::Inst::kIdMovzx : x86::Inst::kIdMov, word, At(m, at, size));
    } else {
        const s32 at = (s32)(offsetof(MmuState, itcm) + (address & (c.thumb ? 0x7FFE : 0x7FFC)));
        cc.emit(c.thumb ? x86::Inst::kIdMovzx : x86::Inst::kIdMov, word, At(m, at, size));
    }
    using jit_emit::Field;
    cc.mov(Field(c, offsetof(ArmCpu, instructionAddress)), address);
    cc.mov(jit_emit::Reg(c, 15), address + 2 * size);
    cc.mov(Field(c, offsetof(ArmCpu, nextFetchAddress)), address + size);
    cc.mov(Field(c, offsetof(ArmCpu, instruction)), word);
    c.fieldsPending = c.pendingReread = c.pendingFetchKept = false; // older pending fields are overwritten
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

jit_emit::FieldStores jit_emit::FieldStoresOf(const JitEmitContext& c, u32 address, u32 word, bool read,
                                              bool fetchKept) {
    FieldStores f;
    const u32 size = c.thumb ? 2 : 4;
    const intptr_t cpu = reinterpret_cast<intptr_t>(c.cpuIndex == ARMCPU_ARM9 ? &arm9Cpu : &arm7Cpu);
    const auto near = [&](const void* p, size_t bytes, s32& disp) {
        const intptr_t d = reinterpret_cast<intptr_t>(p) - cpu;
        disp = (s32)d;
        return d == (intptr_t)(s32)d && d + (intptr_t)bytes == (intptr_t)(s32)(d + (intptr_t)bytes);
    };
    if (read) {
        // From main RAM, as PlaceFields reads it (main RAM's size is the one compiled for), or
        // from the ARM7's own WRAM, which it always sees from 0x03800000 (as the step's fetch).
        s32 m = 0;
        if (!near(&mmu, sizeof mmu, m)) return f;
        if (InMainRam(address))
            f.wordAt = m + (s32)(offsetof(MmuState, mainRam) +
                                 (address & (c.thumb ? mmu.mainRamMask16 : mmu.mainRamMask32)));
        else if (c.cpuIndex == ARMCPU_ARM7 && (address & 0x0F800000) == 0x03800000)
            f.wordAt = m + (s32)(offsetof(MmuState, arm7Wram) + (address & 0xFFFF));
        else
            return f;
        f.wordSize = size;
    }
    u32 n = 0;
    f.stores[n++] = {(s32)offsetof(ArmCpu, instructionAddress), address};
    f.stores[n++] = {(s32)(offsetof(ArmCpu, R) + 4 * 15), address + 2 * size};
    f.stores[n++] = {(s32)offsetof(ArmCpu, nextFetchAddress), address + size};
    f.stores[n++] = {(s32)offsetof(ArmCpu, instruction), word}; // FieldStores::WORD
    // The last fetch address a fetch inside the block left pending (see StorePendingFetch).
    if (!fetchKept && c.advanced && !(c.cpuIndex == ARMCPU_ARM9 && !InMainRam(address))) {
        const u32* last =
            c.cpuIndex == ARMCPU_ARM9 ? &memTiming.lastFetchAddress9 : &memTiming.lastFetchAddress7;
        s32 d = 0;
        if (!near(last, 4, d)) return f;
        f.stores[n++] = {d, c.cpuIndex == ARMCPU_ARM9 ? address & ~3u : address};
    }
    f.count = n;
    return f;
}

void jit_emit::EmitFieldStores(JitEmitContext& c, const FieldStores& f) {
    x86::Compiler& cc = c.cc;
    x86::Gp word;
    if (f.wordSize != 0) {
        word = jit_emit::NewU32(cc, "word");
        cc.emit(f.wordSize == 2 ? x86::Inst::kIdMovzx : x86::Inst::kIdMov, word,
                x86::ptr(c.cpu, f.wordAt, f.wordSize));
    }
    for (u32 k = 0; k < f.count; ++k) {
        const x86::Mem at = x86::dword_ptr(c.cpu, f.stores[k].disp);
        if (k == FieldStores::WORD && f.wordSize != 0)
            cc.mov(at, word);
        else
            cc.mov(at, f.stores[k].value);
    }
}

void jit_emit::StoreFieldsOf(JitEmitContext& c, u32 address, u32 word, bool fetchKept) {
    if (const FieldStores f = FieldStoresOf(c, address, word, false, fetchKept); f.count != 0) {
        EmitFieldStores(c, f);
        return;
    }
    const u32 size = c.thumb ? 2 : 4;
    c.cc.mov(Field(c, offsetof(ArmCpu, instructionAddress)), address);
    c.cc.mov(Reg(c, 15), address + 2 * size);
    c.cc.mov(Field(c, offsetof(ArmCpu, nextFetchAddress)), address + size);
    c.cc.mov(Field(c, offsetof(ArmCpu, instruction)), word);
    StorePendingFetch(c, address);
}

void jit_emit::StorePendingFetchOnly(JitEmitContext& c) {
    if (!c.fieldsPending || c.pendingFetchKept) return;
    StorePendingFetch(c, c.pendingAddress);
    c.pendingFetchKept = true;
}

void jit_emit::StoreFieldsRead(JitEmitContext& c, u32 address, bool fetchKept) {
    x86::Compiler& cc = c.cc;
    if (FetchReadsInline(c, address)) {
        PlaceFields(c, address, false);
        if (!fetchKept) StorePendingFetch(c, address);
        return;
    }
    if (const FieldStores f = FieldStoresOf(c, address, 0, true, fetchKept); f.count != 0) {
        EmitFieldStores(c, f);
        return;
    }
    InvokeNode* call;
    cc.invoke(&call, imm(c.codeWordHelper), FuncSignatureT<uint32_t, uint32_t>(CallConvId::kHost));
    call->setArg(0, imm(address));
    x86::Gp w = jit_emit::NewU32(cc, "word");
    call->setRet(0, w);
    StoreFieldsOf(c, address, 0, fetchKept);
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
constexpr s32 SETS = (s32)(offsetof(MemTimingState, icache) + offsetof(Tags, sets));
constexpr s32 TAG0 = SETS + (s32)offsetof(Tags::Set, tag);
constexpr s32 NEXT_WAY = SETS + (s32)offsetof(Tags::Set, nextWay);
static_assert(Tags::SETMASK == 0x7E0 && sizeof(Tags::Set) == 20, "64 sets of four tags and the next way");

// Where each main-RAM line was last found at a look-up below: the offset in memTiming of the tag
// word holding it, by line address bits 5-21 (whose low six bits are the line's set, so that
// every value names a way of the line's own set). Only a guess: a line that has moved since goes
// the full way, which corrects it; lines that share a slot only cost each other that.
constexpr u32 LINE_SLOTS = 1u << 17; // 4 MiB of main RAM
struct LineTags {
    u16 at[LINE_SLOTS];
    LineTags() {
        for (u32 i = 0; i < LINE_SLOTS; ++i)
            at[i] = (u16)(TAG0 + (s32)((i & 63) * sizeof(Tags::Set)));
    }
};
alignas(64) LineTags lineTags;

// A look-up's operands: constants where the address is fixed while compiling, else registers.
struct LineLookup {
    Operand_ setBits, tag; // the address's set bits and tag
    x86::Mem slot;         // its line's word in lineTags
    s32 record = 0;        // a fixed set's offset from the first set's
};

// The ARM9's instruction cache for a main-RAM word: a hit in the way the line was last found
// in (where a line stays while it is not replaced) is one compare; the set of the last look-up
// (a hit whatever the tags, which changes nothing), the other ways and the fill in the set's
// next way go out of line. Every way leaves the set as the last one. lastSetKnown: the last set
// is known not to be this one. t: memTiming. Adds the step's cycles of a hit or a fill.
void EmitICacheLookup(JitEmitContext& c, const jit_emit::Near& t, const LineLookup& l, bool lastSetKnown,
                      const Operand_& exec) {
    x86::Compiler& cc = c.cc;
    const Label other = cc.newLabel(), hitWay = cc.newLabel(), done = cc.newLabel();
    x86::Gp at = jit_emit::NewPtr(cc, "at");
    cc.movzx(at.r32(), l.slot);
    cc.emit(x86::Inst::kIdCmp, At(t, at, 0, 0, 4), l.tag);
    cc.jne(other);
    cc.bind(hitWay);
    cc.emit(x86::Inst::kIdMov, At(t, LAST_SET, 4), l.setBits);
    AddAtLeast(c, exec, 1);
    cc.bind(done);
    // Operands are copied: the cold body runs after this function returns.
    const Operand_ execOp = exec;
    const jit_emit::Near tr = t;
    c.coldCycles = true;
    jit_emit::Cold(c, [&c, tr, l, lastSetKnown, execOp, other, hitWay, done] {
        x86::Compiler& cc = c.cc;
        cc.bind(other);
        if (!lastSetKnown) {
            cc.emit(x86::Inst::kIdCmp, At(tr, LAST_SET, 4), l.setBits);
            cc.je(hitWay);
        }
        // The set's record: fixed, or (setBits >> 5) * 5 words from the first set's.
        x86::Gp index;
        if (!l.setBits.isImm()) {
            index = jit_emit::NewPtr(cc, "record");
            cc.mov(index.r32(), l.setBits.as<x86::Gp>());
            cc.shr(index.r32(), 5);
            cc.lea(index, x86::ptr(index, index, 2));
        }
        auto record = [&](s32 extra, u32 size) {
            return index.isValid() ? At(tr, index, 2, extra, size) : At(tr, l.record + extra, size);
        };
        // The four tags at once: the byte mask's lowest bit is 4 x the way.
        const Label miss = cc.newLabel();
        x86::Xmm ways = jit_emit::NewXmm(cc, "ways"), key = jit_emit::NewXmm(cc, "key");
        x86::Gp m = jit_emit::NewPtr(cc, "mask");
        cc.emit(x86::Inst::kIdMov, m.r32(), l.tag);
        cc.movd(key, m.r32());
        cc.pshufd(key, key, 0);
        cc.movdqu(ways, record(TAG0, 16));
        cc.pcmpeqd(ways, key);
        cc.pmovmskb(m.r32(), ways);
        cc.bsf(m.r32(), m.r32());
        cc.jz(miss);
        if (index.isValid())
            cc.lea(m, x86::ptr(m, index, 2, TAG0));
        else
            cc.add(m.r32(), TAG0 + l.record);
        cc.mov(l.slot, m.r16());
        cc.jmp(hitWay);
        // The fill in the set's next way, where the line is then found: further out still.
        jit_emit::Rare(c, [&c, tr, l, execOp, done, miss, index, m] {
            x86::Compiler& cc = c.cc;
            auto record = [&](s32 extra, u32 size) {
                return index.isValid() ? At(tr, index, 2, extra, size) : At(tr, l.record + extra, size);
            };
            cc.bind(miss);
            x86::Gp w = jit_emit::NewPtr(cc, "fill");
            cc.mov(w.r32(), record(NEXT_WAY, 4));
            if (index.isValid())
                cc.lea(m, x86::ptr(index, w));
            else
                cc.mov(m.r32(), w.r32());
            cc.shl(m.r32(), 2);
            cc.add(m.r32(), index.isValid() ? TAG0 : TAG0 + l.record);
            cc.emit(x86::Inst::kIdMov, At(tr, m, 0, 0, 4), l.tag);
            cc.mov(l.slot, m.r16());
            cc.inc(w.r32());
            cc.and_(w.r32(), 3);
            cc.mov(record(NEXT_WAY, 4), w.r32());
            cc.emit(x86::Inst::kIdMov, At(tr, LAST_SET, 4), l.setBits);
            AddAtLeast(c, execOp, ICACHE_MISS_CYCLES);
            cc.jmp(done);
        });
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
    const u32 setBits = wa & Tags::SETMASK, line = (wa >> 5) & (LINE_SLOTS - 1);
    const jit_emit::Near slot = jit_emit::NearGlobal(c, &lineTags.at[line], 2);
    EmitICacheLookup(
        c, t,
        {imm(setBits), imm(wa & Tags::TAGMASK), At(slot, 0, 2), (s32)((setBits >> 5) * sizeof(Tags::Set))},
        lastSetKnown, exec);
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
        c.fieldsPending = c.pendingReread = c.pendingFetchKept = false;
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
    if (!inBlock && !jit_emit::FetchReadsInline(c, address)) return false;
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
    if (!inBlock && !FetchReadsInline(c, address)) return false;
    PlaceFields(c, address, inBlock);
    AddExec(c, exec);
    return true;
}

bool jit_emit::FetchAddsExec(const JitEmitContext& c, u32 execMin) {
    const u32 size = c.thumb ? 2 : 4, address = c.address + size;
    const bool inBlock = !c.last;
    if (!inBlock && !FetchReadsInline(c, address)) return false; // the run-time prefetch merges them
    if (!c.advanced) return true;
    if (c.cpuIndex != ARMCPU_ARM9) {
        const u32 wait = DataWaitTable.v[ARMCPU_ARM7][c.thumb ? 0 : 1][address >> 24];
        return execMin >= wait; // the fetch right after the instruction is sequential
    }
    if (c.thumb && (address & 2)) return true; // no fetch: the upper halfword came with the word
    const u32 wa = address & ~3u;
    // As EmitArm9AdvancedFetch: a main-RAM word in the instruction's own set costs 1.
    return InMainRam(wa) && InMainRam(c.address) && (wa & Tags::SETMASK) == (c.address & Tags::SETMASK) &&
           execMin >= 1;
}

namespace {
// The run-time prefetch's registers: the target address, its word, a scratch, an offset; mmu.
// own: the flow left its own fields (of the instruction at c.address) pending, the last fetch
// address among them unless ownKept (the record's names their word already).
struct FlowRegs {
    x86::Gp a, word, r, off;
    jit_emit::Near m;
    bool own = false, ownKept = false;
};

// The last fetch address the flow's own pending fields hold, where a way keeps it (no fetch).
void StoreOwnFetch(JitEmitContext& c, const FlowRegs& g) {
    if (g.own && !g.ownKept) StorePendingFetch(c, c.address);
}
// What the run-time prefetch reads of the flow's own pending fields: the ARM9's instruction
// address (a Thumb fetch tests the halfword after it) and the last fetch address.
void StoreOwnForPrefetch(JitEmitContext& c, const FlowRegs& g) {
    if (!g.own) return;
    if (c.cpuIndex == ARMCPU_ARM9)
        c.cc.mov(jit_emit::Field(c, offsetof(ArmCpu, instructionAddress)), c.address);
    StoreOwnFetch(c, g);
}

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
    x86::Gp previous;
    if (!g.own) { // else the instruction before the target is the flow itself
        previous = jit_emit::NewU32(cc, "previous");
        cc.mov(previous, jit_emit::Field(c, offsetof(ArmCpu, instructionAddress)));
    }
    FlowStoreFields(c, g, 2);
    cc.test(g.a, 2);
    cc.jz(cost);
    if (g.own) {
        cc.cmp(g.a, c.address + 2);
    } else {
        cc.add(previous, 2);
        cc.cmp(g.a, previous);
    }
    cc.jne(cost);
    StoreOwnFetch(c, g);
    AddExec(c, exec);
    cc.jmp(done);
}
} // namespace

namespace {
// The ARM7's prefetch of a flow's target in the memory the block lies in (main RAM or its own
// WRAM), in the instruction set of size; any other memory goes to slow. Advanced timing costs
// the region's wait, 1 more unless the fetch follows the last one.
void Arm7FlowFetchIn(JitEmitContext& c, const FlowRegs& g, u32 size, bool wram, const Operand_& exec,
                     const Label& slow) {
    x86::Compiler& cc = c.cc;
    cc.and_(g.a, ~(size - 1));
    cc.mov(g.r, g.a);
    cc.and_(g.r, wram ? 0x0F800000u : 0x0F000000u);
    cc.cmp(g.r, wram ? 0x03800000u : MAIN_RAM);
    cc.jne(slow);
    cc.mov(g.off.r32(), g.a);
    if (wram)
        cc.and_(g.off.r32(), size == 2 ? 0xFFFEu : 0xFFFCu);
    else
        cc.and_(g.off.r32(),
                At(g.m,
                   (s32)(size == 2 ? offsetof(MmuState, mainRamMask16) : offsetof(MmuState, mainRamMask32)),
                   4));
    const s32 bank = (s32)(wram ? offsetof(MmuState, arm7Wram) : offsetof(MmuState, mainRam));
    cc.emit(size == 2 ? x86::Inst::kIdMovzx : x86::Inst::kIdMov, g.word, At(g.m, g.off, 0, bank, size));
    FlowStoreFields(c, g, size);
    if (!c.advanced) {
        AddExec(c, exec);
        return;
    }
    const x86::Mem last = Global(c, &memTiming.lastFetchAddress7);
    const u32 wait = DataWaitTable.v[ARMCPU_ARM7][size == 2 ? 0 : 1][wram ? 3 : 2];
    x86::Gp fetch = jit_emit::NewU32(cc, "fetch"), e = jit_emit::NewU32(cc, "exec");
    if (!g.own) {
        cc.mov(g.r, last);
        cc.add(g.r, size);
    }
    cc.mov(last, g.a);
    cc.xor_(fetch, fetch);
    if (g.own) // the last fetch was the flow's own
        cc.cmp(g.a, c.address + size);
    else
        cc.cmp(g.r, g.a);
    cc.setne(fetch.r8());
    cc.add(fetch, wait);
    if (exec.isImm())
        cc.mov(e, exec.as<Imm>());
    else
        cc.mov(e, exec.as<x86::Gp>());
    cc.cmp(e, fetch);
    cc.cmovb(e, fetch);
    cc.add(c.cycles, e);
}

void EmitArm7FlowFetch(JitEmitContext& c, const Operand_& exec, bool own, bool ownKept) {
    // From the BIOS a flow goes to a handler or returns to the code it interrupted: its WRAM.
    const bool wram = (c.address & 0x0F800000) == 0x03800000 || c.address < 0x4000;
    x86::Compiler& cc = c.cc;
    const FlowRegs g{jit_emit::NewU32(cc, "a"),
                     jit_emit::NewU32(cc, "word"),
                     jit_emit::NewU32(cc, "r"),
                     jit_emit::NewPtr(cc, "off"),
                     jit_emit::NearGlobal(c, &mmu, sizeof mmu),
                     own,
                     ownKept};
    if (!wram && !InMainRam(c.address)) {
        StoreOwnForPrefetch(c, g);
        jit_emit::CallAdvance(c, exec);
        return;
    }
    const Label other = cc.newLabel(), slow = cc.newLabel(), done = cc.newLabel();
    cc.mov(g.a, jit_emit::Field(c, offsetof(ArmCpu, nextFetchAddress)));
    cc.test(jit_emit::Field8(c, offsetof(ArmCpu, CPSR)), (u32)CPSR_T);
    if (c.thumb)
        cc.jz(other);
    else
        cc.jnz(other);
    const u32 size = c.thumb ? 2 : 4;
    Arm7FlowFetchIn(c, g, size, wram, exec, slow);
    cc.bind(done);
    const Operand_ execOp = exec;
    c.coldCycles = true;
    jit_emit::Cold(c, [&c, g, size, wram, execOp, other, slow, done] {
        c.cc.bind(other);
        Arm7FlowFetchIn(c, g, 6 - size, wram, execOp, slow);
        c.cc.jmp(done);
    });
    jit_emit::Rare(c, [&c, g, execOp, slow, done] {
        c.cc.bind(slow);
        StoreOwnForPrefetch(c, g);
        jit_emit::CallAdvance(c, execOp);
        c.cc.jmp(done);
    });
}
} // namespace

// The flow mostly stays in the block's instruction set: the other one's fields and the slow
// path go out of line.
void jit_emit::EmitFlowFetch(JitEmitContext& c, const Operand_& exec) {
    // Pending fields here are the flow's own (jit_block::FlowTakesFields): every way below
    // overwrites them or stores what it reads of them.
    const bool own = c.fieldsPending, ownKept = c.pendingFetchKept;
    c.fieldsPending = c.pendingReread = c.pendingFetchKept = false;
    if (c.cpuIndex != ARMCPU_ARM9) {
        EmitArm7FlowFetch(c, exec, own, ownKept);
        return;
    }
    x86::Compiler& cc = c.cc;
    const Label other = cc.newLabel(), cost = cc.newLabel(), slow = cc.newLabel(), done = cc.newLabel();
    const FlowRegs g{jit_emit::NewU32(cc, "a"),
                     jit_emit::NewU32(cc, "word"),
                     jit_emit::NewU32(cc, "r"),
                     jit_emit::NewPtr(cc, "off"),
                     NearGlobal(c, &mmu, sizeof mmu),
                     own,
                     ownKept};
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
        // The instruction cache with the set, tag and line slot of the run-time word.
        const Near t = NearGlobal(c, &memTiming, sizeof memTiming);
        const Near slots = NearGlobal(c, &lineTags, sizeof lineTags);
        x86::Gp set = jit_emit::NewU32(cc, "set"), line = jit_emit::NewPtr(cc, "line");
        cc.and_(g.a, ~3u);
        cc.mov(At(t, (s32)offsetof(MemTimingState, lastFetchAddress9), 4), g.a);
        cc.mov(set, g.a);
        cc.and_(set, Tags::SETMASK);
        cc.mov(line.r32(), g.a);
        cc.shr(line.r32(), 5);
        cc.and_(line.r32(), LINE_SLOTS - 1);
        cc.and_(g.a, Tags::TAGMASK);
        EmitICacheLookup(c, t, {set, g.a, At(slots, line, 1, 0, 2)}, false, exec);
    }
    cc.bind(done);
    c.coldCycles = true;
    Rare(c, [&c, g, execOp, slow, done] {
        c.cc.bind(slow);
        StoreOwnForPrefetch(c, g);
        CallAdvance(c, execOp);
        c.cc.jmp(done);
    });
}
