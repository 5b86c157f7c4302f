#pragma once
// The ARM7 ahead of the ARM9 in lock-step. An ARM7 instruction fetched from the ARM7's own work
// RAM (0x03800000 and up, which the ARM9 cannot reach) or main RAM that reads and writes nothing
// but its registers and those RAMs, keeps its mode and asks the runners for nothing can only be
// seen by the ARM9 through main RAM, so its step may come before ARM9 steps it follows in
// lock-step. The runners take such steps ahead, which gives the ARM9 room for compiled blocks,
// and mark the 256-byte main-RAM chunks the steps read or write (mainRamCode's ahead bits); they
// undo the steps that went past an ARM9 step whose runner check, IO access or access to a marked
// chunk can change them or be changed by them (they keep the words the steps overwrote),
// stepping again only those that lock-step would have run before. Where undoing is common, or
// the ARM7 finds few steps to take ahead, the runners try less often.
#include <cstddef>
#include <cstring>

#include "core/MMU.h"
#include "cpu/arm_table.h"
#include "cpu/armcpu.h"
#include "cpu/thumb.h"

namespace ahead {

// The ARM7's own work RAM, whatever WRAMCNT maps below it.
VL_FORCEINLINE bool Own(u32 a) {
    return (a >> 23) == 0x07;
}
VL_FORCEINLINE bool OwnRange(u32 lo, u32 bytes) {
    return Own(lo) && Own(lo + bytes - 1);
}
// Main RAM through any of its mirrors.
VL_FORCEINLINE bool Main(u32 a) {
    return (a & 0x0F000000) == 0x02000000;
}
VL_FORCEINLINE bool MainRange(u32 lo, u32 bytes) {
    return Main(lo) && Main(lo + bytes - 1);
}
// Where the ARM7 may fetch, load and store ahead.
VL_FORCEINLINE bool Reach(u32 a) {
    return Own(a) || Main(a);
}
// The word at a of its own RAM or main RAM.
VL_FORCEINLINE u32 OwnWord(u32 a) {
    u32 v;
    if (Main(a))
        std::memcpy(&v, mmu.mainRam + (a & mmu.mainRamMask32), 4);
    else
        std::memcpy(&v, mmu.arm7Wram + (a & 0xFFFC), 4);
    return v;
}

// What an instruction the ARM7 may take ahead does to memory: nothing, or a store over
// [lo, lo + bytes) of its own RAM or main RAM (aligned to words); and the main-RAM bytes it
// reads, [readLo, readLo + readBytes) (its fetch aside). main: it fetches, reads or writes main
// RAM.
struct Effect {
    bool apart = false;
    u32 lo = 0, bytes = 0;
    bool io = false; // reads an IO register an ARM9 IO access can change
    u32 readLo = 0, readBytes = 0;
    bool main = false;
};

VL_FORCEINLINE Effect Load(u32 a, u32 bytes) {
    a &= ~3u;
    if (MainRange(a, bytes)) return {true, 0, 0, false, a, bytes, true};
    return {OwnRange(a, bytes), 0, 0};
}
// The IO registers the ARM7 polls that reading leaves alone and that only an ARM9 IO access
// (or an event, between passes) changes: IPCSYNC, IPCFIFOCNT, VRAMSTAT and WRAMSTAT.
VL_FORCEINLINE bool StableIo(u32 word) {
    return word == 0x04000180 || word == 0x04000184 || word == 0x04000240;
}
// A load of one register or value.
VL_FORCEINLINE Effect SingleLoad(u32 a) {
    a &= ~3u;
    if (StableIo(a)) return {true, 0, 0, true};
    if (Main(a)) return {true, 0, 0, false, a, 4, true};
    return {OwnRange(a, 4), 0, 0};
}
VL_FORCEINLINE Effect Store(u32 a, u32 bytes) {
    a &= ~3u;
    if (MainRange(a, bytes)) return {true, a, bytes, false, 0, 0, true};
    return {OwnRange(a, bytes), a, bytes};
}
// A branch to target (a fetch there), not to the instruction itself (a spin, which the runners
// look at).
VL_FORCEINLINE Effect BranchTo(u32 target, u32 self) {
    return {Reach(target) && target != self, 0, 0, false, 0, 0, Main(target)};
}
// A return that loads its target: the branch, with the main-RAM reads of the load.
VL_FORCEINLINE Effect ReturnAfter(Effect branch, const Effect& load) {
    branch.readLo = load.readLo;
    branch.readBytes = load.readBytes;
    branch.main |= load.main;
    return branch;
}
// The branch at a, whose handler reads the word before it (from) for a debug message.
VL_FORCEINLINE Effect DebugRead(Effect e, u32 from) {
    if (e.apart && Main(from)) {
        e.readLo = from & ~3u;
        e.readBytes = 4;
        e.main = true;
    }
    return e;
}

// The Thumb instruction i at a (R15 reads a + 4), or not apart.
VL_FORCEINLINE Effect Thumb(const ArmCpu& cpu, u32 i, u32 a) {
    const u32* R = cpu.R;
    const u32 top = i >> 8;
    const u32 b = (i >> 3) & 7, imm5 = (i >> 6) & 31;
    if (top < 0x44) return {Reach(a + 2), 0, 0}; // shifts, add/sub, immediates, ALU operations
    if (top < 0x47) {
        const u32 rd = (i & 7) | ((i >> 4) & 8);
        return {Reach(a + 2) && (((i >> 8) & 3) == 1 || rd != 15), 0, 0};
    }
    if (top == 0x47) {
        if (i & 0x80) return {};
        const u32 v = R[(i >> 3) & 15];
        return BranchTo(v & ((v & 1) ? ~1u : ~3u), a);
    }
    if (!Reach(a + 2)) return {};
    if (top < 0x50) return SingleLoad(((a + 4) & ~3u) + (i & 0xFF) * 4);
    if (top < 0x60) {
        const u32 at = R[b] + R[(i >> 6) & 7];
        return ((i >> 9) & 7) < 3 ? Store(at, 4) : SingleLoad(at);
    }
    if (top < 0x80) {
        const u32 at = R[b] + imm5 * ((i & 0x1000) ? 1 : 4);
        return (i & 0x800) ? SingleLoad(at) : Store(at, 4);
    }
    if (top < 0x90) return (i & 0x800) ? SingleLoad(R[b] + imm5 * 2) : Store(R[b] + imm5 * 2, 4);
    if (top < 0xA0) {
        const u32 at = R[13] + (i & 0xFF) * 4;
        return (i & 0x800) ? Load(at, 4) : Store(at, 4);
    }
    if (top < 0xB1) return {true, 0, 0}; // ADD to PC or SP, SP adjust
    const u32 n = (u32)__builtin_popcount(i & 0x1FF);
    if ((top & 0xFE) == 0xB4) return n ? Store(R[13] - 4 * n, 4 * n) : Effect{};
    if ((top & 0xFE) == 0xBC) {
        if (n == 0) return {};
        const Effect e = Load(R[13], 4 * n);
        if (!e.apart || !(i & 0x100)) return e;
        return ReturnAfter(BranchTo(OwnWord(R[13] + 4 * (n - 1)) & ~1u, a), e);
    }
    if (top < 0xC0) return {};
    if (top < 0xD0) {
        const u32 m = (u32)__builtin_popcount(i & 0xFF);
        if (m == 0) return {};
        return (i & 0x800) ? Load(R[(i >> 8) & 7], 4 * m) : Store(R[(i >> 8) & 7], 4 * m);
    }
    if (top < 0xDE) {
        if (!((arm_table_detail::CONDITION_MASKS.v[cpu.CPSR >> 28] >> (top & 0xF)) & 1)) return {true, 0, 0};
        return BranchTo(a + 4 + (u32)((s32)(s8)i * 2), a);
    }
    if (top < 0xE0) return {};
    if (top < 0xE8) {
        // The branch reads the halfwords around it for a debug message, which it would print.
        if (!Reach(a - 2) || (OwnWord(a - 2) >> ((a - 2) & 2) * 8 & 0xFFFF) == 0x46E4) return {};
        return DebugRead(BranchTo(a + 4 + (u32)(((s32)(i << 21)) >> 20), a), a - 2);
    }
    if (top < 0xF0) return {};
    if (top < 0xF8) return {true, 0, 0}; // the first half of BL sets LR alone
    return BranchTo(R[14] + (i & 0x7FF) * 2, a);
}

// The offset of an ARM single transfer with a register operand shifted by an immediate.
VL_FORCEINLINE u32 ShiftedOffset(const ArmCpu& cpu, u32 i) {
    const u32 v = cpu.R[i & 15], amount = (i >> 7) & 31;
    switch ((i >> 5) & 3) {
    case 0:
        return v << amount;
    case 1:
        return amount ? v >> amount : 0;
    case 2:
        return (u32)((s32)v >> (amount ? amount : 31));
    default:
        return amount ? (v >> amount) | (v << (32 - amount)) : ((cpu.CPSR & 0x20000000) << 2) | (v >> 1);
    }
}

// The ARM instruction i at a (R15 reads a + 8), or not apart.
VL_FORCEINLINE Effect Arm(const ArmCpu& cpu, u32 i, u32 a) {
    const u32* R = cpu.R;
    if ((i >> 28) == 0xF || !Reach(a + 4)) return {};
    if (!ArmConditionPasses(cpu.CPSR, i)) return {true, 0, 0};
    const u32 rn = (i >> 16) & 15, rd = (i >> 12) & 15;
    switch ((i >> 25) & 7) {
    case 0:
        if ((i & 0x0FC000F0) == 0x00000090) return {rn != 15, 0, 0};             // MUL, MLA
        if ((i & 0x0F8000F0) == 0x00800090) return {rn != 15 && rd != 15, 0, 0}; // long multiplies
        if ((i & 0x0FB00FF0) == 0x01000090) { // SWP: a read of the word it writes
            if (rd == 15) return {};
            Effect e = Store(R[rn], 4);
            if (e.apart && Main(e.lo)) {
                e.readLo = e.lo;
                e.readBytes = 4;
            }
            return e;
        }
        if ((i & 0x0FFFFFF0) == 0x012FFF10) { // BX
            const u32 v = R[i & 15];
            return BranchTo(v & ((v & 1) ? ~1u : ~3u), a);
        }
        if ((i & 0x90) == 0x90) {
            if ((i & 0x60) == 0) return {};
            const bool load = (i >> 20) & 1, pre = (i >> 24) & 1;
            if (load ? rd == 15 : (i & 0x60) != 0x20) return {};
            if ((!pre || rn == 15) && (i & (1u << 21))) return {};
            if (!pre && rn == 15) return {};
            const u32 off = (i & (1u << 22)) ? ((i >> 4) & 0xF0) | (i & 0xF) : R[i & 15];
            const u32 at = pre ? ((i & (1u << 23)) ? R[rn] + off : R[rn] - off) : R[rn];
            return load ? SingleLoad(at) : Store(at, 4);
        }
        [[fallthrough]];
    case 1: {
        const u32 op = (i >> 21) & 15;
        if (op >= 8 && op <= 11 && !(i & (1u << 20))) return {}; // status transfers
        // MOV PC, Rm (a return): a branch, no state change on the ARM7.
        if ((i & 0x0FFFFFF0) == 0x01A0F000 && (i & 15) != 15) return BranchTo(R[i & 15] & ~3u, a);
        return {rd != 15, 0, 0};
    }
    case 2:
    case 3: {
        if ((i & 0x02000010) == 0x02000010) return {};
        const bool load = (i >> 20) & 1, pre = (i >> 24) & 1;
        if ((load && rd == 15) || ((!pre || rn == 15) && (i & (1u << 21))) || (!pre && rn == 15)) return {};
        const u32 off = (i & 0x02000000) ? ShiftedOffset(cpu, i) : i & 0xFFF;
        const u32 at = pre ? ((i & (1u << 23)) ? R[rn] + off : R[rn] - off) : R[rn];
        return load ? SingleLoad(at) : Store(at, 4);
    }
    case 4: {
        const u32 n = (u32)__builtin_popcount(i & 0xFFFF);
        const bool load = (i >> 20) & 1;
        if (n == 0 || rn == 15 || (i & (1u << 22))) return {};
        const u32 base = R[rn];
        const u32 lo =
            (i & (1u << 23)) ? base + ((i & (1u << 24)) ? 4 : 0) : base - 4 * n + ((i & (1u << 24)) ? 0 : 4);
        if (!load) return Store(lo, 4 * n);
        const Effect e = Load(lo, 4 * n);
        if (!e.apart || !(i & 0x8000)) return e;
        // A load of R15 without the S bit (a return): a branch to the last word, no state change.
        return ReturnAfter(BranchTo(OwnWord(lo + 4 * (n - 1)) & ~3u, a), e);
    }
    case 5: {
        // The branch reads the words around it for a debug message, which it would print.
        if (!Reach(a - 4) || OwnWord(a - 4) == 0xE1A0C00C) return {};
        return DebugRead(BranchTo(a + 8 + (u32)(((s32)(i << 8)) >> 6), a), a - 4);
    }
    default:
        return {};
    }
}

// What Next finds of an instruction from the instruction and its address alone, kept per
// address: the ARM7's hot loops ask again at every step, and the registers' part is then a few
// operations.
struct Class {
    enum : u8 {
        DECODE,   // ask Arm or Thumb
        APART,    // keeps apart whatever the registers and flags hold
        TRANSFER, // a single load or store of [R[base] + offset]
        BRANCH,   // B to its own RAM, not to itself: apart unless the word before is the debug mark
    };
    u32 address = 1; // odd: no instruction
    u32 insn = 0;
    u32 thumb = 0;
    u8 kind = DECODE;
    u8 base = 0;
    bool load = false;
    bool single = false;      // a load of one register (IO registers of StableIo allowed)
    bool conditional = false; // ARM: a failed condition keeps apart before anything else
    u32 offset = 0;
    u32 key = ~0u;     // address | 1 in Thumb state where APART, TRANSFER or BRANCH, else no address's
    bool main = false; // in main RAM: its fetches are marked
    // The instruction's handler where it runs whatever the flags hold (not conditional), else null.
    u32 (*handler)(u32) = nullptr;
};

inline Class ArmClass(u32 i, u32 a) {
    Class c{a, i, 0};
    if ((i >> 28) == 0xF || !Reach(a) || !Reach(a + 4)) return c;
    c.conditional = (i >> 28) != 0xE;
    const u32 rn = (i >> 16) & 15, rd = (i >> 12) & 15;
    if ((i & 0x0FC000F0) == 0x00000090) {
        if (rn != 15) c.kind = Class::APART; // MUL, MLA
        return c;
    }
    const bool dataProcessing =
        (i & 0x0E000000) == 0x02000000 || ((i & 0x0E000000) == 0 && (i & 0x90) != 0x90);
    const u32 op = (i >> 21) & 15;
    if (dataProcessing) {
        if (rd != 15 && !(op >= 8 && op <= 11 && !(i & (1u << 20)))) c.kind = Class::APART;
        return c;
    }
    if ((i & 0x0E000000) == 0x04000000) {
        // Immediate offset; the index and write-back forms Arm takes apart read R[rn] alone.
        const bool load = (i >> 20) & 1, pre = (i >> 24) & 1, writeBack = (i >> 21) & 1;
        if ((load && rd == 15) || ((!pre || rn == 15) && writeBack) || (!pre && rn == 15) || rn == 15)
            return c;
        const u32 off = i & 0xFFF;
        c.kind = Class::TRANSFER;
        c.base = (u8)rn;
        c.load = load;
        c.single = true;
        c.offset = pre ? ((i & (1u << 23)) ? off : 0u - off) : 0u;
        return c;
    }
    if ((i & 0x0E000000) == 0x0A000000) { // B, BL
        const u32 target = a + 8 + (u32)(((s32)(i << 8)) >> 6);
        if (Reach(a - 4) && Reach(target) && target != a) c.kind = Class::BRANCH;
    }
    return c;
}

inline Class ThumbClass(u32 i, u32 a) {
    Class c{a, i, CPSR_T};
    if (!Reach(a) || !Reach(a + 2)) return c;
    const u32 top = i >> 8;
    if (top < 0x44 || (top >= 0xA0 && top < 0xB1) || (top >= 0xF0 && top < 0xF8)) {
        c.kind = Class::APART;
    } else if (top < 0x47) {
        if (((i >> 8) & 3) == 1 || ((i & 7) | ((i >> 4) & 8)) != 15) c.kind = Class::APART;
    } else if (top >= 0x60 && top < 0xA0) {
        const u32 imm5 = (i >> 6) & 31;
        c.kind = Class::TRANSFER;
        c.load = (i & 0x800) != 0;
        c.base = top >= 0x90 ? 13 : (u8)((i >> 3) & 7);
        c.single = top < 0x90;
        c.offset = top >= 0x90 ? (i & 0xFF) * 4 : top >= 0x80 ? imm5 * 2 : imm5 * ((i & 0x1000) ? 1 : 4);
    } else if (top >= 0xD0 && top < 0xDE) {
        const u32 target = a + 4 + (u32)((s32)(s8)i * 2);
        if (Reach(target) && target != a) c.kind = Class::APART; // taken or not
    }
    return c;
}
inline Class classCache[1024];
VL_FORCEINLINE Class Keyed(Class c) {
    c.key = c.kind != Class::DECODE ? c.address | (c.thumb >> 5) : ~0u;
    c.main = Main(c.address);
    if (c.kind != Class::DECODE && !c.conditional)
        c.handler = c.thumb ? ThumbHandlerTable[ARMCPU_ARM7][ThumbSlot(c.insn)]
                            : ArmHandlerTable[ARMCPU_ARM7][ArmInstructionIndex(c.insn)];
    return c;
}

// The next instruction's class as last classified where the runners take it from the class alone
// (its fetch aside), else null: their quick path, which skips Next.
VL_FORCEINLINE const Class* KnownNext(const ArmCpu& cpu) {
    const u32 a = cpu.instructionAddress;
    const Class& c = classCache[(a >> 1) & 1023];
    return c.key == (a | ((cpu.CPSR >> 5) & 1)) && c.insn == cpu.instruction ? &c : nullptr;
}

// The instruction the ARM7 is about to step, at a (in reach).
VL_FORCEINLINE Effect NextAt(const ArmCpu& cpu, u32 a) {
    const u32 i = cpu.instruction, t = cpu.CPSR & CPSR_T;
    Class& c = classCache[(a >> 1) & 1023];
    if (VL_UNLIKELY(c.address != a || c.insn != i || c.thumb != t))
        c = Keyed(t ? ThumbClass(i, a) : ArmClass(i, a));
    switch (c.kind) {
    case Class::APART:
        return {true, 0, 0};
    case Class::TRANSFER: {
        if (c.conditional && !ArmConditionPasses(cpu.CPSR, i)) return {true, 0, 0};
        const u32 at = cpu.R[c.base] + c.offset;
        return !c.load ? Store(at, 4) : c.single ? SingleLoad(at) : Load(at, 4);
    }
    case Class::BRANCH:
        if (c.conditional && !ArmConditionPasses(cpu.CPSR, i)) return {true, 0, 0};
        return DebugRead({OwnWord(a - 4) != 0xE1A0C00C, 0, 0}, a - 4);
    default:
        return t ? Thumb(cpu, i, a) : Arm(cpu, i, a);
    }
}
VL_FORCEINLINE Effect Next(const ArmCpu& cpu) {
    const u32 a = cpu.instructionAddress;
    if (!Reach(a)) return {};
    Effect e = NextAt(cpu, a);
    e.main |= Main(a);
    return e;
}

// The steps taken ahead that the ARM9 has not passed yet: the state before the first, the
// offset each started at, and the words their stores overwrote.
struct Window {
    static constexpr u32 MAX_STEPS = 1024, MAX_WORDS = 1024, MAX_PENALTY = 1023, MAX_MISSES = 63,
                         MAX_PASS_PENALTY = 63, MAX_COLD_PASS_PENALTY = 16383;
    static constexpr u32 PASS_STEPS_WORTH = 64;
    u32 steps = 0;
    s32 origin = 0;    // the ARM7's pass offset before the first step
    s32 lastStart = 0; // the start of the last step
    u32 last7 = 0;     // the runner's last ARM7 cost before the first step
    u32 words = 0;
    bool io = false; // a step read a register of StableIo
    // Where windows were taken back, the ARM7's chances to go ahead left out before the next try
    // (cooldown), and how many a take-back costs (penalty: doubled by each, halved by a window
    // that stands).
    u32 cooldown = 0, penalty = 0;
    u32 misses = 0; // the like for tries that found no step to take
    // Passes: steps taken ahead in the running one, passes left out before the next try, and
    // how many a pass with fewer than PASS_STEPS_WORTH steps ahead costs, or one whose ARM9 found
    // no block beside them (passCompiled: its steps beside the window that did; up to
    // MAX_COLD_PASS_PENALTY).
    u32 passSteps = 0, passCooldown = 0, passPenalty = 0, passCompiled = 0;
    s32 last9Start = 0;         // the start of the ARM9's last instruction while steps are ahead
    void (*settle)() = nullptr; // takes the window back between passes (the timing of its steps)
    u32 irq7[3] = {};           // the ARM7's interrupt flags, enables and master enable at the first step
    u32 lastFetch = 0, lastData = 0;
    // The main-RAM chunks the steps marked (their bytes in mainRamCode hold the ahead bits).
    static constexpr u32 MAX_MARKS = 64;
    u32 marks = 0;
    u32 marked[MAX_MARKS];
    u32 fetchChunk = ~0u; // the address >> 8 of the last fetch looked at, its chunk marked in main RAM
    // The main-RAM bytes the step being taken reads and writes, marked after it (marking: some).
    bool marking = false;
    u32 storeLo = 0, storeBytes = 0, readLo = 0, readBytes = 0;
    bool arm9Step = false;             // an ARM9 step beside the window is running (runnerA7 is the runner's)
    u8 cpu[offsetof(ArmCpu, R13_usr)]; // the fields a step that keeps apart may change
    // The running pass's start, and the runner's ARM7 offset and last cost during an ARM9 step,
    // for the ARM9's IO accesses to settle the window.
    u64 start = 0;
    s32 runnerA7 = 0;
    u32 runnerLast7 = 0;
    u32 offset[MAX_WORDS]; // in its own RAM, or MAIN_WORD | the masked main-RAM offset
    u32 value[MAX_WORDS];
    static constexpr u32 MAIN_WORD = 0x80000000u;
};

} // namespace ahead
