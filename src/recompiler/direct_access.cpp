// Loads and stores of main RAM and the ARM9's data TCM done in the generated code, as the
// helpers' direct paths and the interpreter's access path do them, in both timing modes; every
// other case jumps to the caller's slow path, where the helper does the whole access.
#include <optional>

#include "core/memtiming.h"
#include "recompiler/arm_transfer.h"
#include "recompiler/block_tables.h"
#include "recompiler/emit_cycles.h"
#include "recompiler/mem_helpers.h"

using namespace asmjit;

namespace jit_transfer {
namespace {

using jit_emit::At;
using jit_emit::Near;
using jit_emit::NearGlobal;

// Jumps to skip unless the 256 bytes of main RAM at offset off ever held compiled code.
void EmitCodeChunkTest(JitEmitContext& c, const x86::Gp& off, const Label& skip) {
    x86::Compiler& cc = c.cc;
    if (jitBlocks.mainRamCode == nullptr) return;
    const Near map = NearGlobal(c, jitBlocks.mainRamCode, sizeof jit_detail::mainRamCodeMap);
    x86::Gp chunk = jit_emit::NewPtr(cc, "chunk");
    cc.mov(chunk.r32(), off.r32());
    cc.shr(chunk.r32(), 8);
    cc.cmp(x86::byte_ptr(map.base, chunk, 0, map.disp), 0);
    cc.je(skip);
}

// Jit_ClearMainRam past its chunk test, before the store: the recompiler's handling of a write
// over code (or over what the ARM7 stepped ahead over, which reads the instruction's time).
void EmitCodeWritten(JitEmitContext& c, const x86::Gp& off, u32 bytes) {
    jit_emit::StoreTime(c);
    InvokeNode* call;
    c.cc.invoke(&call, imm(reinterpret_cast<uintptr_t>(&Jit_CodeWritten)),
                FuncSignatureT<void, uint32_t, uint32_t, uint32_t>(CallConvId::kHost));
    call->setArg(0, imm((u32)JIT_CODE_MAIN_RAM));
    call->setArg(1, off.r32());
    call->setArg(2, imm(bytes));
}

// The compiled code's copy of the windows, within the record's one-byte reach (ARM9).
Near Windows(JitEmitContext& c) {
    return NearGlobal(c, &processorRecords.windows, sizeof processorRecords.windows);
}

} // namespace

void EmitDtcmWindowTest(JitEmitContext& c, const x86::Gp& a, const x86::Gp& t, bool store, u32 low,
                        x86::CondCode cond, const Label& target, bool repeats) {
    x86::Compiler& cc = c.cc;
    const Near w = Windows(c);
    const size_t mask = low == 0 ? (store ? offsetof(CompiledWindows, dtcmWriteMask)
                                          : offsetof(CompiledWindows, dtcmReadMask))
                                 : (store ? offsetof(CompiledWindows, dtcmWriteMaskAligned)
                                          : offsetof(CompiledWindows, dtcmReadMaskAligned)) +
                                       (low == 3 ? sizeof(u32) : 0);
    const size_t base = repeats ? (store ? offsetof(CompiledWindows, dtcmWriteRepeatsBase)
                                         : offsetof(CompiledWindows, dtcmReadRepeatsBase))
                                : (store ? offsetof(CompiledWindows, dtcmWriteBase)
                                         : offsetof(CompiledWindows, dtcmReadBase));
    cc.mov(t, a);
    cc.and_(t, At(w, (s32)mask, 4));
    cc.cmp(t, At(w, (s32)base, 4));
    cc.j(cond, target);
}

void EmitMainRamStoreTest(JitEmitContext& c, const x86::Gp& t, const Label& target) {
    c.cc.cmp(t, At(Windows(c), (s32)offsetof(CompiledWindows, mainRamStores), 4));
    c.cc.jne(target);
}

namespace {

struct Direct {
    Near m;      // mmu
    x86::Gp a;   // the address aligned down to the width (see Aligned)
    x86::Gp off; // the offset into the memory
    // The offset where the address is fixed while compiling (off unset; main RAM's size is the
    // one compiled for: a change of it empties the tables), else -1.
    s32 fixedOff = -1;
    // The bytes of width size at the offset into the memory from bank.
    x86::Mem At(s32 bank, u32 size) const {
        return fixedOff >= 0 ? jit_emit::At(m, bank + fixedOff, size) : jit_emit::At(m, off, 0, bank, size);
    }
};

// Whether an access takes the address as it stands, a misaligned one left to the slow path by
// its region and window tests (the address had no such bits at compile time): no aligning, no
// rotation of a word read.
bool Aligned(u32 bytes, std::optional<u32> known, u32 guess) {
    return bytes > 1 && !known && (guess & (bytes - 1)) == 0;
}

// The region tests of a direct access: main RAM off the ARM9's data TCM window of the direction,
// or (dtcm) inside it. Stores also need the write checks idle. known: the address, where it is
// fixed while compiling (its alignment and main RAM then tested here, not at run time).
// inDtcm: for a main-RAM access, where an address inside the window goes instead of slow.
// aligned: see Aligned (a misaligned address then matches neither the window nor main RAM).
// tested: the code before found the write checks idle (stores) and the address off the window.
Direct Address(JitEmitContext& c, const x86::Gp& address, u32 bytes, bool store, bool dtcm, const Label& slow,
               std::optional<u32> known, const Label* inDtcm = nullptr, bool aligned = false,
               bool tested = false) {
    x86::Compiler& cc = c.cc;
    const bool arm9 = c.cpuIndex == ARMCPU_ARM9;
    // An aligned access (and a byte's, which has no bits to clear) reads the address where it
    // is (nothing writes d.a).
    const bool inPlace = !known && (aligned || bytes == 1);
    Direct d{NearGlobal(c, &mmu, sizeof mmu), inPlace ? address : jit_emit::NewU32(cc, "a"),
             jit_emit::NewPtr(cc, "off")};
    x86::Gp t = jit_emit::NewU32(cc, "t");
    // The region test's mask: with aligned, a misaligned address matches no region.
    const u32 regionBits = 0x0F000000u | (aligned ? bytes - 1 : 0);
    if (known) {
        cc.mov(d.a, *known & ~(bytes - 1));
    } else if (!inPlace) {
        cc.mov(d.a, address);
        cc.and_(d.a, ~(bytes - 1));
    }
    if (arm9 && !tested) {
        // aligned: the window's mask with the low bits, which a misaligned address fails.
        EmitDtcmWindowTest(c, d.a, t, store, aligned ? bytes - 1 : 0,
                           dtcm ? x86::CondCode::kNE : x86::CondCode::kE,
                           dtcm || inDtcm == nullptr ? slow : *inDtcm);
    }
    if (dtcm) {
        if (known) {
            d.fixedOff = (s32)(*known & ~(bytes - 1) & 0x3FFFu);
        } else {
            cc.mov(d.off.r32(), d.a);
            cc.and_(d.off.r32(), 0x3FFFu);
        }
        return d;
    }
    // Main RAM's mask as compiled: a change of its size empties the tables.
    const u32 mask = bytes == 4 ? mmu.mainRamMask32 : bytes == 2 ? mmu.mainRamMask16 : mmu.mainRamMask8;
    if (known) d.fixedOff = (s32)(*known & ~(bytes - 1) & mask);
    // The ARM9's loads compare the region with arm9MainRamLoads, which matches none while the
    // ARM7 has written main RAM ahead: then the chunk is tested out of line.
    // The offset is formed before the region's compare: the chunk test out of line reads it,
    // as it reads the region's bits.
    const bool ahead = arm9 && !store && jitBlocks.mainRamCode != nullptr;
    const Label test = ahead ? cc.newLabel() : Label(), back = ahead ? cc.newLabel() : Label();
    if (!known) {
        cc.mov(t, d.a);
        cc.and_(t, regionBits);
    }
    if (!known) {
        cc.mov(d.off.r32(), d.a);
        cc.and_(d.off.r32(), mask);
        if (ahead) {
            const Near loads = NearGlobal(c, &arm9MainRamLoads);
            cc.cmp(t, At(loads, 0, 4));
            cc.jne(test);
        } else if (store) {
            EmitMainRamStoreTest(c, t, slow);
        } else {
            cc.cmp(t, 0x02000000u);
            cc.jne(slow);
        }
    } else if ((*known & 0x0F000000u) != 0x02000000u) {
        cc.jmp(slow);
    } else if (ahead) {
        const Near flag = NearGlobal(c, &mainRamAheadWritten);
        cc.cmp(x86::byte_ptr(flag.base, flag.disp), 0);
        cc.jne(test);
    }
    if (ahead) {
        cc.bind(back);
        jit_emit::Cold(c, [&c, t, off = d.off, fixedOff = d.fixedOff, slow, test, back] {
            x86::Compiler& k = c.cc;
            k.bind(test);
            const Near map = NearGlobal(c, jitBlocks.mainRamCode, sizeof jit_detail::mainRamCodeMap);
            if (fixedOff >= 0) {
                k.test(At(map, fixedOff >> 8, 1), JIT_CHUNK_AHEAD_WRITE);
            } else {
                k.cmp(t, 0x02000000u);
                k.jne(slow);
                x86::Gp chunk = jit_emit::NewPtr(k, "chunk");
                k.mov(chunk.r32(), off.r32());
                k.shr(chunk.r32(), 8);
                k.test(x86::byte_ptr(map.base, chunk, 0, map.disp), JIT_CHUNK_AHEAD_WRITE);
            }
            k.jnz(slow);
            k.jmp(back);
        });
    }
    return d;
}

// The ARM9's data cache for a main-RAM access with advanced timing, as MemTiming_WaitCycles
// models it: a hit (the set of the last hit or fill, or one of the set's four tags) waits 1 and
// makes the set the last one; a load that misses fills the set's next way (52 or 36 for a word,
// 42 or 34 for a halfword or byte, by the sequential test against the last data address), a store
// that misses fills nothing and waits the region's wait, twice that unless sequential. The last
// data address is set, and the wait merged with the base cycles.
// known: the address, where it is fixed while compiling (its set and tag then constants).
void DataCacheTiming(JitEmitContext& c, const x86::Gp& a, const x86::Mem& last, u32 bytes, u32 base,
                     bool store, const AccessCycles& cycles, std::optional<u32> known) {
    x86::Compiler& cc = c.cc;
    using Tags = ArmDataCacheTags;
    // The set bits: a constant where the address is known.
    const x86::Gp setBits = known ? x86::Gp() : jit_emit::NewPtr(cc, "set");
    const Operand setOp = known ? Operand(imm(*known & Tags::SETMASK)) : Operand(setBits.r32());
    const Near dc = NearGlobal(c, &memTiming.dcache, sizeof memTiming.dcache);
    if (!known) {
        cc.mov(setBits.r32(), a);
        cc.and_(setBits.r32(), Tags::SETMASK);
    }
    // The last set's hit here; the tags, the fill and the miss's wait out of line (which read
    // the last data address before they set it).
    const Label other = cc.newLabel(), done = cycles.join.isValid() ? cycles.join : cc.newLabel();
    const x86::Mem lastSet = At(dc, (s32)offsetof(Tags, lastSet), 4);
    cc.emit(x86::Inst::kIdCmp, lastSet, setOp);
    cc.jne(other);
    cc.mov(last, a);
    SetCycles(c, cycles, base); // the wait of 1 is below the base
    if (!cycles.join.isValid()) cc.bind(done);
    jit_emit::Cold(c, [&c, a, last, bytes, base, store, cycles, known, setBits, setOp, lastSet, dc, other,
                       done] {
        x86::Compiler& k = c.cc;
        k.bind(other);
        x86::Gp previous = jit_emit::NewU32(k, "previous");
        k.mov(previous, last);
        k.mov(last, a);
        // The set's record: (setBits >> 5) * sizeof(Set), sizeof(Set) being 20 = (setBits * 5) >> 3.
        static_assert(sizeof(Tags::Set) == 20 && offsetof(Tags::Set, nextWay) == 16);
        x86::Gp set = jit_emit::NewPtr(k, "record"), tag = jit_emit::NewU32(k, "tag");
        if (known) {
            k.lea(set,
                  x86::ptr(dc.base, dc.disp + (s32)((*known & Tags::SETMASK) >> 5) * (s32)sizeof(Tags::Set)));
            k.mov(tag, *known & Tags::TAGMASK);
        } else {
            k.lea(set.r32(), x86::ptr(setBits.r32(), setBits.r32(), 2));
            k.shr(set.r32(), 3);
            k.lea(set, x86::ptr(dc.base, set, 0, dc.disp));
            k.mov(tag, a);
            k.and_(tag, Tags::TAGMASK);
        }
        const Label hitWay = k.newLabel(), miss = k.newLabel();
        const s32 tags = (s32)offsetof(Tags, sets);
        for (s32 way = 0; way < 4; ++way) {
            k.cmp(x86::dword_ptr(set, tags + 4 * way), tag);
            if (way < 3)
                k.je(hitWay);
            else
                k.jne(miss);
        }
        k.bind(hitWay);
        k.emit(x86::Inst::kIdMov, lastSet, setOp);
        SetCycles(c, cycles, base);
        k.jmp(done);
        // A miss: further out still.
        jit_emit::Rare(
            c, [&c, a, bytes, base, store, cycles, setOp, lastSet, done, previous, set, tag, tags, miss] {
                x86::Compiler& k = c.cc;
                k.bind(miss);
                // The non-sequential cycles, replaced by the sequential ones where the access follows
                // the last one.
                x86::Gp sequential = jit_emit::NewU32(k, "sequential");
                const auto pick = [&k, &cycles, sequential, previous, a, bytes](u32 random, u32 sequent) {
                    k.mov(cycles.reg, random);
                    k.mov(sequential, sequent);
                    k.add(previous, bytes);
                    k.cmp(previous, a);
                    k.cmove(cycles.reg, sequential);
                };
                if (store) {
                    // twice the wait unless sequential
                    const u32 wait = DataWaitTable.v[ARMCPU_ARM9][bytes == 4 ? 1 : 0][2];
                    pick(2 * wait, wait);
                    Jit_EmitCombineCycles(c, (s32)base, cycles.reg, (s32)wait);
                    PassCycles(c, cycles);
                } else {
                    x86::Gp way = jit_emit::NewPtr(k, "way");
                    k.mov(way.r32(), x86::dword_ptr(set, tags + 16));
                    k.mov(x86::dword_ptr(set, way, 2, tags), tag);
                    k.inc(way.r32());
                    k.and_(way.r32(), 3);
                    k.mov(x86::dword_ptr(set, tags + 16), way.r32());
                    k.emit(x86::Inst::kIdMov, lastSet, setOp);
                    // both above the base
                    pick(bytes == 4 ? DCACHE_MISS_WORD : DCACHE_MISS_NARROW,
                         bytes == 4 ? DCACHE_MISS_WORD_SEQ : DCACHE_MISS_NARROW_SEQ);
                    PassCycles(c, cycles);
                }
                k.jmp(done);
            });
    });
}

// The last data address and the instruction's cycles (base 3 for loads, 2 for stores, merged
// with the access as the processor does). Basic timing: the region's wait (main RAM's fixed, the
// data TCM's by its address). Advanced: the ARM9's data TCM and cache hits cost 1; the ARM7's
// main RAM its wait plus 1 unless sequential.
void Timing(JitEmitContext& c, Direct& d, u32 bytes, u32 base, bool store, bool dtcm, const AccessCycles& k,
            std::optional<u32> known = {}) {
    const x86::Gp& cycles = k.reg;
    x86::Compiler& cc = c.cc;
    const bool arm9 = c.cpuIndex == ARMCPU_ARM9;
    const Near lastData = NearGlobal(c, arm9 ? &memTiming.lastDataAddress9 : &memTiming.lastDataAddress7);
    const x86::Mem last = x86::dword_ptr(lastData.base, lastData.disp);
    const u32 column = bytes == 4 ? 1 : 0;
    const u32 wait = DataWaitTable.v[c.cpuIndex][column][2];
    if (c.advanced && !arm9) {
        x86::Gp previous = jit_emit::NewU32(cc, "previous");
        cc.mov(previous, last);
        cc.add(previous, bytes);
        cc.mov(last, d.a);
        cc.xor_(cycles, cycles);
        cc.cmp(previous, d.a);
        cc.setne(cycles.r8());
        cc.add(cycles, base + wait);
        PassCycles(c, k);
        return;
    }
    if (c.advanced && !dtcm) {
        DataCacheTiming(c, d.a, last, bytes, base, store, k, known);
        return;
    }
    cc.mov(last, d.a);
    if (c.advanced) {
        SetCycles(c, k, base);
    } else if (dtcm) {
        const Near waits = NearGlobal(c, &DataWaitTable.v[c.cpuIndex][column][0], 256);
        if (known) {
            cc.movzx(cycles, At(waits, (s32)(*known >> 24), 1));
        } else {
            cc.mov(d.off.r32(), d.a);
            cc.shr(d.off.r32(), 24);
            cc.movzx(cycles, x86::byte_ptr(waits.base, d.off, 0, waits.disp));
        }
        Jit_EmitCombineCycles(c, (s32)base, cycles, 1);
        PassCycles(c, k);
    } else {
        SetCycles(c, k, arm9 ? (wait > base ? wait : base) : wait + base);
    }
}

// The read of a direct load whose tests d passed, its value to rd, and its timing.
// aligned: the address is aligned (a word is not rotated).
void LoadFrom(JitEmitContext& c, Direct& d, const x86::Gp& address, u32 bytes, bool sign, u32 rd, bool dtcm,
              const AccessCycles& cycles, u32 base, std::optional<u32> known, bool aligned) {
    x86::Compiler& cc = c.cc;
    const s32 bank = (s32)(dtcm ? offsetof(MmuState, dtcm) : offsetof(MmuState, mainRam));
    x86::Gp v = jit_emit::NewU32(cc, "v");
    if (bytes == 4) {
        cc.mov(v, d.At(bank, 4));
        if (known) {
            if (*known & 3) cc.ror(v, (*known & 3) * 8);
        } else if (!aligned) {
            x86::Gp n = jit_emit::NewU32(cc, "n");
            cc.mov(n, address);
            cc.shl(n, 3); // ror takes the count's low 5 bits: (address & 3) * 8
            cc.ror(v, n.r8());
        }
    } else if (bytes == 2) {
        if (sign)
            cc.movsx(v, d.At(bank, 2));
        else
            cc.movzx(v, d.At(bank, 2));
    } else {
        if (sign)
            cc.movsx(v, d.At(bank, 1));
        else
            cc.movzx(v, d.At(bank, 1));
    }
    cc.mov(jit_emit::Reg(c, rd), v);
    Timing(c, d, bytes, base, false, dtcm, cycles, known);
}

// The write of a direct store whose tests d passed (a main-RAM store over code drops the blocks
// there first), and its timing.
void StoreTo(JitEmitContext& c, Direct& d, u32 bytes, const x86::Gp& value, bool dtcm,
             const AccessCycles& cycles) {
    x86::Compiler& cc = c.cc;
    const s32 bank = (s32)(dtcm ? offsetof(MmuState, dtcm) : offsetof(MmuState, mainRam));
    if (!dtcm && jitBlocks.mainRam != nullptr) {
        const Label done = cc.newLabel();
        EmitCodeChunkTest(c, d.off, done);
        EmitCodeWritten(c, d.off, bytes);
        cc.bind(done);
    }
    if (bytes == 4)
        cc.mov(At(d.m, d.off, 0, bank, 4), value);
    else if (bytes == 2)
        cc.mov(At(d.m, d.off, 0, bank, 2), value.r16());
    else
        cc.mov(At(d.m, d.off, 0, bank, 1), value.r8());
    Timing(c, d, bytes, 2, true, dtcm, cycles);
}

// An access whose region the compiler could not guess: main RAM in line; on the ARM9 an address
// inside the data TCM's window goes out of line to the data TCM's access (the window tested
// already), then joins the main-RAM path's end.
// dtcmEntry: the code before tested the write checks and the window, and jumps there for an
// address inside it (else the main-RAM path's tests start here).
template <typename Body>
void EitherRegion(JitEmitContext& c, const x86::Gp& address, u32 bytes, bool store, const Label& slow,
                  bool aligned, Body body, const Label* dtcmEntry = nullptr) {
    x86::Compiler& cc = c.cc;
    if (c.cpuIndex != ARMCPU_ARM9) {
        Direct d = Address(c, address, bytes, store, false, slow, std::nullopt, nullptr, aligned);
        body(d, false, aligned);
        return;
    }
    const Label inDtcm = dtcmEntry ? *dtcmEntry : cc.newLabel(), back = cc.newLabel();
    Direct d =
        Address(c, address, bytes, store, false, slow, std::nullopt, &inDtcm, aligned, dtcmEntry != nullptr);
    body(d, false, aligned);
    cc.bind(back);
    jit_emit::Cold(c, [&c, m = d.m, address, bytes, inDtcm, back, body] {
        x86::Compiler& k = c.cc;
        k.bind(inDtcm);
        // From the address (the code before may have left it misaligned, or come from elsewhere).
        Direct t{m, jit_emit::NewU32(k, "a"), jit_emit::NewPtr(k, "off")};
        k.mov(t.a, address);
        if (bytes > 1) k.and_(t.a, ~(bytes - 1));
        k.mov(t.off.r32(), t.a);
        k.and_(t.off.r32(), 0x3FFFu);
        body(t, true, false);
        k.jmp(back);
    });
}

} // namespace

void SetCycles(JitEmitContext& c, const AccessCycles& k, u32 value) {
    if (!k.folded)
        c.cc.mov(k.reg, value);
    else if (value != k.hot)
        c.cc.add(c.cycles, (s32)(value - k.hot));
}

void PassCycles(JitEmitContext& c, const AccessCycles& k) {
    if (!k.folded) return;
    c.cc.lea(c.cycles, x86::ptr(c.cycles, k.reg, 0, -(s32)k.hot));
}

void EmitDirectLoad(JitEmitContext& c, const x86::Gp& address, u32 bytes, bool sign, u32 rd, bool dtcm,
                    const Label& slow, const AccessCycles& cycles, u32 base, std::optional<u32> known,
                    u32 guess) {
    const bool aligned = Aligned(bytes, known, guess);
    Direct d = Address(c, address, bytes, false, dtcm, slow, known, nullptr, aligned);
    LoadFrom(c, d, address, bytes, sign, rd, dtcm, cycles, base, known, aligned);
}

void EmitDirectStore(JitEmitContext& c, const x86::Gp& address, u32 bytes, const x86::Gp& value, bool dtcm,
                     const Label& slow, const AccessCycles& cycles, u32 guess) {
    const bool aligned = Aligned(bytes, std::nullopt, guess);
    Direct d = Address(c, address, bytes, true, dtcm, slow, std::nullopt, nullptr, aligned);
    StoreTo(c, d, bytes, value, dtcm, cycles);
}

void EmitEitherLoad(JitEmitContext& c, const x86::Gp& address, u32 bytes, bool sign, u32 rd,
                    const Label& slow, const AccessCycles& cycles, u32 base, u32 guess,
                    const Label* dtcmEntry) {
    EitherRegion(
        c, address, bytes, false, slow, Aligned(bytes, std::nullopt, guess),
        [&c, address, bytes, sign, rd, cycles, base](Direct& d, bool dtcm, bool aligned) {
            LoadFrom(c, d, address, bytes, sign, rd, dtcm, cycles, base, std::nullopt, aligned);
        },
        dtcmEntry);
}

void EmitEitherStore(JitEmitContext& c, const x86::Gp& address, u32 bytes, const x86::Gp& value,
                     const Label& slow, const AccessCycles& cycles, u32 guess, const Label* dtcmEntry) {
    EitherRegion(
        c, address, bytes, true, slow, Aligned(bytes, std::nullopt, guess),
        [&c, bytes, value, cycles](Direct& d, bool dtcm, bool) { StoreTo(c, d, bytes, value, dtcm, cycles); },
        dtcmEntry);
}

namespace {
// After a miss of a palette, VRAM or OAM path, which tested the write checks (stores) and the
// data TCM's window: main RAM (from regionMiss) or the data TCM (from dtcmMiss) out of line (an
// ARM9 routine that copies or fills those and main RAM alike), on to slow for the rest. Main-RAM
// and data-TCM paths take no such second try: it would double their compile cost.
template <typename Emit>
void MissedGuess(JitEmitContext& c, const Label& regionMiss, const Label& done, Emit emit) {
    jit_emit::Cold(c, [&c, regionMiss, done, emit] {
        c.cc.bind(regionMiss);
        emit();
        c.cc.jmp(done);
    });
}
// The paths a single access whose address had the value guess at compile time takes.
struct Paths {
    u32 region, device; // class; palette, VRAM or OAM (5-7), else 0
    bool direct, either, fallback;
    Label miss, dtcmMiss; // where the guessed path goes when it misses: off or in the data TCM's window
};
Paths PathsOf(JitEmitContext& c, u32 guess, bool store, const Label& slow) {
    Paths p{};
    p.region = Jit_ClassifyAddress(c.cpuIndex, guess, store);
    p.direct = p.region == JIT_REGION_MAIN_RAM || p.region == JIT_REGION_DTCM;
    p.device = p.direct ? 0 : DeviceRegionOf(c, guess);
    p.either = EitherServes(c, p.region, guess);
    p.fallback = c.cpuIndex == ARMCPU_ARM9 && p.device != 0;
    p.miss = p.fallback ? c.cc.newLabel() : slow;
    p.dtcmMiss = p.fallback ? c.cc.newLabel() : slow;
    return p;
}
} // namespace

AccessCycles SingleCycles(JitEmitContext& c, u32 guess, u32 bytes, bool store, u32 base, bool flow) {
    AccessCycles k{jit_emit::NewU32(c.cc, "cycles")};
    if (flow) return k;
    const bool arm9 = c.cpuIndex == ARMCPU_ARM9;
    const u32 region = Jit_ClassifyAddress(c.cpuIndex, guess, store);
    const bool direct = region == JIT_REGION_MAIN_RAM || region == JIT_REGION_DTCM;
    const u32 device = direct ? 0 : DeviceRegionOf(c, guess);
    const bool mainRam = region == JIT_REGION_MAIN_RAM || EitherServes(c, region, guess);
    const auto combine = [arm9, base](u32 wait) { return arm9 ? (wait > base ? wait : base) : wait + base; };
    const auto wait = [&c, bytes](u32 r) { return DataWaitTable.v[c.cpuIndex][bytes == 4 ? 1 : 0][r]; };
    // The straight path's cost: the ARM9's data TCM and the data cache's last set with advanced
    // timing; main RAM's and the devices' fixed waits with basic timing.
    std::optional<u32> hot;
    if (c.advanced) {
        if (arm9 && (mainRam || region == JIT_REGION_DTCM)) hot = base;
    } else if (mainRam) {
        hot = combine(wait(2));
    } else if (device != 0) {
        hot = combine(wait(device));
    }
    // Every path costs base or more.
    if (hot && jit_emit::FetchAddsExec(c, base)) {
        k.folded = true;
        k.hot = *hot;
        c.coldCycles = true;
    }
    return k;
}

bool EmitFastLoad(JitEmitContext& c, const x86::Gp& address, u32 bytes, bool sign, u32 rd, u32 guess,
                  const Label& slow, const Label& done, const AccessCycles& joined, u32 base,
                  std::optional<u32> known) {
    AccessCycles cycles = joined;
    cycles.join = done; // bound right after
    const Paths p = PathsOf(c, guess, false, slow);
    if (p.direct)
        EmitDirectLoad(c, address, bytes, sign, rd, p.region == JIT_REGION_DTCM, p.miss, cycles, base, known,
                       guess);
    else if (p.device)
        EmitDeviceLoad(c, address, bytes, sign, rd, p.device, slow, p.dtcmMiss, p.miss, cycles, base,
                       Aligned(bytes, known, guess));
    else if (p.either)
        EmitEitherLoad(c, address, bytes, sign, rd, slow, cycles, base, guess);
    else
        return false;
    // The straight path goes on at done, which the caller binds next.
    if (p.fallback)
        MissedGuess(c, p.miss, done, [&c, address, bytes, sign, rd, slow, cycles, base, guess, p] {
            EmitEitherLoad(c, address, bytes, sign, rd, slow, cycles, base, guess, &p.dtcmMiss);
        });
    return true;
}

bool EmitFastStore(JitEmitContext& c, const x86::Gp& address, u32 bytes, const x86::Gp& value, u32 guess,
                   const Label& slow, const Label& done, const AccessCycles& joined) {
    AccessCycles cycles = joined;
    cycles.join = done; // bound right after
    const Paths p = PathsOf(c, guess, true, slow);
    if (p.direct)
        EmitDirectStore(c, address, bytes, value, p.region == JIT_REGION_DTCM, p.miss, cycles, guess);
    else if (p.device)
        EmitDeviceStore(c, address, bytes, value, p.device, slow, p.dtcmMiss, p.miss, cycles,
                        Aligned(bytes, std::nullopt, guess));
    else if (p.either)
        EmitEitherStore(c, address, bytes, value, slow, cycles, guess);
    else
        return false;
    if (p.fallback)
        MissedGuess(c, p.miss, done, [&c, address, bytes, value, slow, cycles, guess, p] {
            EmitEitherStore(c, address, bytes, value, slow, cycles, guess, &p.dtcmMiss);
        });
    return true;
}

// The block transfer's memory at both ends (a window of 4 KB or more cannot start or end inside
// 64 bytes without one end in it): main RAM off the data TCM window, or (dtcm) inside it.
void EmitDirectBlock(JitEmitContext& c, const x86::Gp& first, u64 packed, u32 count, bool up, bool store,
                     bool dtcm, const Label& slow, const x86::Gp& cycles) {
    x86::Compiler& cc = c.cc;
    const bool arm9 = c.cpuIndex == ARMCPU_ARM9;
    const s32 span = up ? 4 * (s32)(count - 1) : -4 * (s32)(count - 1);
    const Near m = NearGlobal(c, &mmu, sizeof mmu);
    x86::Gp t = jit_emit::NewU32(cc, "t");
    if (!store && arm9 && !dtcm) {
        // The helper reads word by word while the ARM7 has written main RAM ahead.
        const Near flag = NearGlobal(c, &mainRamAheadWritten);
        cc.cmp(x86::byte_ptr(flag.base, flag.disp), 0);
        cc.jne(slow);
    }
    // The tests take the words' bits 0-1 with them (a misaligned address matches neither the
    // window nor main RAM and goes to the helper), so the address is used as it stands.
    const x86::Gp& a = first;
    x86::Gp other = a; // the word at the other end
    if (count > 1) {
        other = jit_emit::NewU32(cc, "end");
        cc.lea(other, x86::ptr(a, span));
    }
    const x86::Gp& lowest = up ? a : other;
    // A store's window and region tests fail while the write checks are on. In the data TCM
    // one end's test stands for both where the window holds whole 16 KB repeats (the offset's
    // test below keeps the words inside one); a smaller window leaves such transfers to the
    // helper.
    if (arm9 && dtcm) {
        EmitDtcmWindowTest(c, a, t, store, 3, x86::CondCode::kNE, slow, count > 1);
    } else if (arm9) {
        for (const x86::Gp& end : {a, other}) {
            EmitDtcmWindowTest(c, end, t, store, 3, x86::CondCode::kE, slow);
            if (count == 1) break;
        }
    }
    if (!dtcm) {
        // The lowest word in main RAM: the mirror's end, which the test below keeps the words
        // from crossing, lies at each 16 MiB region's end too, so the highest one is there too.
        cc.mov(t, lowest);
        cc.and_(t, 0x0F000003u);
        if (store) {
            EmitMainRamStoreTest(c, t, slow);
        } else {
            cc.cmp(t, 0x02000000u);
            cc.jne(slow);
        }
    }
    // The words addressed from the lowest one's offset, where the memory's mirror does not wrap
    // inside the transfer (else the helper moves them).
    const s32 bank = (s32)(dtcm ? offsetof(MmuState, dtcm) : offsetof(MmuState, mainRam));
    const u32 mask32 = mmu.mainRamMask32;
    x86::Gp off = jit_emit::NewPtr(cc, "off"), v = jit_emit::NewU32(cc, "v");
    cc.mov(off.r32(), lowest);
    if (dtcm)
        cc.and_(off.r32(), 0x3FFCu);
    else
        cc.and_(off.r32(), mask32);
    if (count > 1 && dtcm) {
        cc.cmp(off.r32(), 0x4000 - 4 * count);
        cc.ja(slow);
    } else if (count > 1) {
        cc.lea(t, x86::ptr(off, 4 * (s32)(count - 1)));
        cc.cmp(t, mask32);
        cc.ja(slow);
    }
    // Three words or more from one pointer to the lowest (one-byte displacements).
    x86::Gp words;
    if (count >= 3) {
        words = jit_emit::NewPtr(cc, "words");
        cc.lea(words, At(m, off, 0, bank, 0));
    }
    const auto word = [&c, m, off, words, bank, packed, count, up](u32 k) {
        const s32 at = 4 * (s32)(up ? k : count - 1 - k);
        return std::pair<x86::Mem, x86::Mem>{jit_emit::Reg(c, (u32)(packed >> (4 * k)) & 15),
                                             words.isValid() ? x86::dword_ptr(words, at)
                                                             : At(m, off, 0, bank + at, 4)};
    };
    // Stores over main RAM that held code or that the ARM7 stepped ahead over (the chunks of the
    // lowest and the highest word hold them all) go word by word out of line, each word's
    // chunk tested and the recompiler told before its store, as the helper does.
    const bool clear = store && !dtcm && jitBlocks.mainRam != nullptr && jitBlocks.mainRamCode != nullptr;
    const Label careful = clear ? cc.newLabel() : Label(), stored = clear ? cc.newLabel() : Label();
    if (clear) {
        const Near map = NearGlobal(c, jitBlocks.mainRamCode, sizeof jit_detail::mainRamCodeMap);
        x86::Gp chunk = jit_emit::NewPtr(cc, "chunk");
        for (s32 end : {0, 4 * (s32)(count - 1)}) {
            cc.lea(chunk.r32(), x86::ptr(off, end));
            cc.shr(chunk.r32(), 8);
            cc.cmp(x86::byte_ptr(map.base, chunk, 0, map.disp), 0);
            cc.jne(careful);
            if (count == 1) break;
        }
    }
    for (u32 k = 0; k < count; ++k) {
        const auto [reg, mem] = word(k);
        if (store) {
            cc.mov(v, reg);
            cc.mov(mem, v);
        } else {
            cc.mov(v, mem);
            cc.mov(reg, v);
        }
    }
    if (clear) {
        cc.bind(stored);
        jit_emit::Cold(c, [&c, careful, stored, word, off, count, up] {
            x86::Compiler& cc = c.cc;
            cc.bind(careful);
            x86::Gp at = jit_emit::NewPtr(cc, "at"), v = jit_emit::NewU32(cc, "v");
            for (u32 k = 0; k < count; ++k) {
                const auto [reg, mem] = word(k);
                const Label next = cc.newLabel();
                cc.lea(at.r32(), x86::ptr(off, 4 * (s32)(up ? k : count - 1 - k)));
                EmitCodeChunkTest(c, at, next);
                EmitCodeWritten(c, at, 4);
                cc.bind(next);
                cc.mov(v, reg);
                cc.mov(mem, v);
            }
            cc.jmp(stored);
        });
    }
    // The timing: the last word is the last data access; basic timing costs every word its
    // region's wait, advanced timing the ARM9's data TCM 1 a word and the ARM7's main RAM its
    // wait plus 1 for the first word unless it follows the last access, and for every later word
    // of a decreasing transfer (the words go downwards).
    const Near lastData = NearGlobal(c, arm9 ? &memTiming.lastDataAddress9 : &memTiming.lastDataAddress7);
    const x86::Mem last = x86::dword_ptr(lastData.base, lastData.disp);
    const u32 wait = DataWaitTable.v[c.cpuIndex][1][2];
    if (c.advanced && !arm9) {
        x86::Gp previous = jit_emit::NewU32(cc, "previous");
        cc.mov(previous, last);
        cc.add(previous, 4);
        cc.xor_(cycles, cycles);
        cc.cmp(previous, a);
        cc.setne(cycles.r8());
        cc.add(cycles, count * wait + (up ? 0 : count - 1));
    } else if (c.advanced) {
        cc.mov(cycles, count);
    } else if (dtcm) {
        const Near waits = NearGlobal(c, &DataWaitTable.v[c.cpuIndex][1][0], 256);
        x86::Gp top = jit_emit::NewPtr(cc, "top");
        cc.mov(top.r32(), a);
        cc.shr(top.r32(), 24);
        cc.movzx(cycles, x86::byte_ptr(waits.base, top, 0, waits.disp));
        if (count > 1) cc.imul(cycles, cycles, (s32)count);
    } else {
        cc.mov(cycles, count * wait);
    }
    cc.mov(last, other); // the last word moved: the highest going up, the lowest going down
}

bool DirectBlockServes(const JitEmitContext& c, u32 region) {
    if (region == JIT_REGION_DTCM) return true;
    return region == JIT_REGION_MAIN_RAM && !(c.advanced && c.cpuIndex == ARMCPU_ARM9); // the cache's lines
}

} // namespace jit_transfer
