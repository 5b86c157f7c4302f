#include "recompiler/block_plan.h"

#include <bitset>

#include "recompiler/block_tables.h"
#include "recompiler/jit.h"

namespace jit_block {
bool EndsBlock(bool thumb, u32 w) {
    if (thumb) {
        if ((w & 0xF000) == 0xD000) return ((w >> 8) & 15) >= 14;          // SWI, UND; B<cond> goes on
        if ((w & 0xF800) == 0xE000) return true;                           // B
        if ((w & 0xF800) == 0xF800 || (w & 0xF800) == 0xE800) return true; // BL, BLX second half
        if ((w & 0xFF00) == 0x4700 || (w & 0xFF00) == 0xBD00 || (w & 0xFF00) == 0xBE00) return true;
        if ((w & 0xFC00) == 0x4400 && (((w >> 4) & 8) | (w & 7)) == 15 && (w & 0x0300) != 0x0100) return true;
        return false;
    }
    const u32 cls = (w >> 25) & 7;
    if (cls == 5) return (w >> 28) >= 14;                  // B, BL, BLX; conditional ones go on
    if ((w & 0x0F000000) == 0x0F000000) return true;       // SWI
    if ((w & 0x0FFFFFD0) == 0x012FFF10) return true;       // BX, BLX
    if (cls == 4) return (w & (1u << 20)) && (w & 0x8000); // LDM with R15
    if (cls == 6 || cls == 7) return true;                 // coprocessor, undefined
    return ((w >> 12) & 15) == 15;                         // any write of R15
}

bool ThumbHighOrAddress(u32 w) {
    if ((w & 0xFC00) == 0x4400)
        return (w & 0x0300) != 0x0300 && (((w >> 4) & 8) | (w & 7)) != 15 && ((w >> 3) & 15) != 15;
    return (w & 0xF000) == 0xA000 || (w & 0xFF00) == 0xB000;
}

bool LeavesFieldsAlone(bool thumb, u32 w) {
    if (thumb) // low registers only, PC-relative loads, PUSH, POP without PC, LDMIA, STMIA
        return w < 0x4400 || ThumbHighOrAddress(w) || (w >= 0x4800 && w < 0xA000) || (w & 0xFE00) == 0xB400 ||
               (w & 0xFF00) == 0xBC00 || (w & 0xF000) == 0xC000 ||
               ((w & 0xF000) == 0xD000 && ((w >> 8) & 15) < 14) || (w & 0xF800) == 0xE000 ||
               (w & 0xF800) == 0xF000;
    if ((w >> 28) == 15) return false;
    if ((w & 0x0E000000) == 0x0A000000) return true; // B, BL
    if ((w & 0x0E000000) == 0x08000000)              // LDM, STM without the user bank
        return !(w & (1u << 22)) && ((w >> 16) & 15) != 15 && !(w & 0x8000);
    // A load from R15 plus an offset (a literal) takes R15 as the constant it is: it reads no field.
    const bool literal = ((w >> 16) & 15) == 15 && (w & (1u << 20)) && (w & 0x01200000) == 0x01000000;
    if ((w & 0x0C000000) == 0x04000000) // LDR, STR, LDRB, STRB
        return ((w >> 12) & 15) != 15 && (((w >> 16) & 15) != 15 || literal) &&
               (!(w & (1u << 25)) || (w & 15) != 15) && (w & 0x02000010) != 0x02000010;
    if ((w & 0x0E000090) == 0x00000090 && (w & 0x60) != 0 &&
        !((w & 0x40) && !(w & (1u << 20)))) // LDRH, STRH, LDRSB, LDRSH
        return ((w >> 12) & 15) != 15 && (((w >> 16) & 15) != 15 || literal) &&
               ((w & (1u << 22)) || (w & 15) != 15);
    if ((w & 0x0C000000) != 0) return false;
    const bool imm = (w & (1u << 25)) != 0;
    if (!imm && (w & 0x90) == 0x90) return false;                       // multiply, swap, halfword
    if ((w & 0x01900000) == 0x01000000) return false;                   // MRS, MSR, BX, CLZ, saturating
    if (((w >> 12) & 15) == 15 || ((w >> 16) & 15) == 15) return false; // Rd, Rn
    if (imm) return true;
    if ((w & 15) == 15) return false;            // Rm
    return !(w & 0x10) || ((w >> 8) & 15) != 15; // Rs
}

bool FlowTakesFields(bool thumb, u32 w) {
    if (thumb)
        return (w & 0xF800) == 0xF800 || (w & 0xF800) == 0xE800 ||
               ((w & 0xFF00) == 0x4700 && ((w >> 3) & 15) != 15);
    return (w & 0xFFFFFFD0) == 0xE12FFF10 && (w & 15) != 15;
}

bool ReturnsOrJumps(bool thumb, u32 w) {
    if (thumb)
        return (w & 0xFF00) == 0x4700 || (w & 0xFF00) == 0xBD00 ||
               ((w & 0xFC00) == 0x4400 && (w & 0x0300) != 0x0100) || (w & 0xF800) == 0xF800;
    const u32 cls = (w >> 25) & 7;
    if ((w >> 28) == 15 || (w & 0x0F000000) == 0x0F000000 || cls == 5 || cls == 6 || cls == 7) return false;
    return true;
}

bool WritesNoMemory(bool thumb, u32 w) {
    if (thumb) return w < 0x4800 || ThumbHighOrAddress(w) || ((w & 0xF000) == 0xD000 && ((w >> 8) & 15) < 14);
    if ((w & 0x0F000000) == 0x0A000000 && (w >> 28) != 15) return true; // B
    if ((w >> 28) == 15 || (w & 0x0C000000) != 0) return false;
    return (w & (1u << 25)) || (w & 0x90) != 0x90;
}

u32 FixedBranchTarget(bool thumb, u32 w, u32 a) {
    if (thumb) {
        if ((w & 0xF000) == 0xD000 && ((w >> 8) & 15) < 14) return a + 4 + (u32)((s32)(s8)(w & 0xFF) * 2);
        if ((w & 0xF800) == 0xE000) return a + 4 + (u32)(((s32)(w << 21)) >> 20);
        return 1;
    }
    if (((w >> 25) & 7) != 5 || (w >> 28) == 15) return 1;
    return a + 8 + (u32)(((s32)(w << 8)) >> 6);
}

namespace {
// Single and block transfers that name no R15 (see LeavesFieldsAlone): their code reads no flag
// but an ARM offset by RRX's carry, and their helper calls store pending flags first.
bool IsPlainTransfer(bool thumb, u32 w) {
    if (!LeavesFieldsAlone(thumb, w)) return false;
    if (thumb)
        return (w >= 0x4800 && w < 0xA000) || (w & 0xFE00) == 0xB400 || (w & 0xFF00) == 0xBC00 ||
               (w & 0xF000) == 0xC000;
    return (w & 0x0C000000) == 0x04000000 || (w & 0x0E000000) == 0x08000000 ||
           ((w & 0x0E000090) == 0x00000090 && (w & 0x60) != 0);
}

// Whether such a transfer stores (else it loads).
bool StoresMemory(bool thumb, u32 w) {
    if (!thumb) return !(w & (1u << 20));
    if ((w & 0xF000) == 0x5000) return !(w & 0x0800) && (w & 0x0600) != 0x0600; // STR, STRB, STRH
    if ((w & 0xFE00) == 0xB400) return true;                                    // PUSH
    return w >= 0x6000 && w < 0xD000 && (w & 0xF000) != 0xB000 && !(w & 0x0800);
}

// The members a straight run may hold.
constexpr u32 MAX_RUN = 8;

// What a register-only instruction does with the flags (N 8, Z 4, C 2, V 1): those it always
// sets, those it may set, those it reads. pure: it reads and writes registers and flags only,
// costs a fixed count of cycles (exec) and leaves the fields and the flow alone, so that its
// emitted code has no exit and one constant add of cycles.
// conditional: it may not run, so it sets no flag for sure and its held flags would be unset
// where it does not.
struct FlagUse {
    bool pure = false, conditional = false;
    u8 setsAlways = 0, setsMaybe = 0, reads = 15;
    u8 dataReads = 15; // those of reads not through its condition
    u32 exec = 1;
};
constexpr u8 NZ = 12, NZC = 14, NZCV = 15;

FlagUse ThumbFlagUse(u32 w) {
    FlagUse f;
    if (ThumbHighOrAddress(w)) { // ADD, CMP, MOV of high registers, ADD Rd, PC/SP, ADD SP
        f.pure = true;
        f.reads = 0;
        if ((w & 0xFF00) == 0x4500) f.setsAlways = f.setsMaybe = NZCV;
        return f;
    }
    if (w >= 0x4400 || (w & 0xFFC0) == 0x4340) return f; // MUL: its cycles depend on the value
    f.pure = true;
    f.reads = 0;
    if (w < 0x1800) { // shifts by an immediate; LSL #0 keeps C
        f.setsAlways = (w & 0xF800) == 0 && ((w >> 6) & 31) == 0 ? NZ : NZC;
        f.setsMaybe = NZC;
    } else if (w < 0x2000 || w >= 0x2800) {
        f.setsAlways = f.setsMaybe = w < 0x4000 ? NZCV : 0;
    } else {
        f.setsAlways = f.setsMaybe = NZ; // MOV #imm
    }
    if (w >= 0x4000) { // register operations
        switch ((w >> 6) & 15) {
        case 0x2:
        case 0x3:
        case 0x4:
        case 0x7: // shifts by a register: 0 keeps C
            f.setsAlways = NZ;
            f.setsMaybe = NZC;
            f.exec = 2;
            break;
        case 0x5:
        case 0x6: // ADC, SBC
            f.setsAlways = f.setsMaybe = NZCV;
            f.reads = 2;
            break;
        case 0x9:
        case 0xA:
        case 0xB:
            f.setsAlways = f.setsMaybe = NZCV;
            break;
        default:
            f.setsAlways = f.setsMaybe = NZ;
        }
    }
    return f;
}

// The flags a condition (0-13) reads.
constexpr u8 CONDITION_READS[14] = {4, 4, 2, 2, 8, 8, 1, 1, 6, 6, 9, 9, 13, 13};

FlagUse ArmFlagUse(u32 w) {
    FlagUse f;
    const u32 cond = w >> 28;
    if (cond == 15 || (w & 0x0C000000) != 0) return f; // no data processing
    const bool imm = (w & (1u << 25)) != 0, byRegister = !imm && (w & 0x10);
    // A failed condition costs 1 cycle as the passing instruction does, unless it shifts by a
    // register (2).
    if (cond != 14 && byRegister) return f;
    if (!imm && (w & 0x90) == 0x90) return f;                       // multiply, swap, halfword
    if ((w & 0x01900000) == 0x01000000) return f;                   // MRS, MSR, BX, CLZ, saturating
    if (((w >> 12) & 15) == 15 || ((w >> 16) & 15) == 15) return f; // Rd, Rn
    if (!imm && ((w & 15) == 15 || (byRegister && ((w >> 8) & 15) == 15))) return f;
    f.pure = true;
    f.exec = byRegister ? 2 : 1;
    const u32 op = (w >> 21) & 15;
    const bool rrx = !imm && !byRegister && ((w >> 5) & 3) == 3 && ((w >> 7) & 31) == 0;
    f.reads = f.dataReads = (op == 5 || op == 6 || op == 7 || rrx) ? 2 : 0;
    if (w & (1u << 20)) {
        const bool logical = op <= 1 || op == 8 || op == 9 || op >= 12;
        f.setsAlways = logical ? NZ : NZCV;
        f.setsMaybe = logical ? NZC : NZCV;
    }
    if (cond != 14) {
        f.conditional = true;
        f.reads |= CONDITION_READS[cond];
        f.setsAlways = 0;
    }
    return f;
}

// Whether the inline prefetch of the instruction after the one at a (not its block's last)
// adds a constant (as EmitFetchAt emits it): no cache lookup, no call.
template <int P, bool THUMB, bool ADVANCED> bool ConstantFetch(u32 a) {
    if (!ADVANCED) return true;
    if (P == ARMCPU_ARM7) return true;
    const u32 next = a + (THUMB ? 2 : 4);
    if (THUMB && (next & 2)) return true; // the upper halfword of the word fetched before
    const u32 wa = next & ~3u;
    if ((wa & 0x0F000000) != 0x02000000) return false;
    return (wa & ~31u) == (a & ~31u);
}

// Whether the flags instruction i sets are each set again by the pure instructions after it
// before one reads it or the block may leave: no exit follows a member, and the first
// instruction after the run that is pure runs its code before its own exit.
bool SetAgainUnread(const std::vector<FlagUse>& use, const std::vector<u8>& inRun, u32 i) {
    u8 live = use[i].setsMaybe;
    for (u32 j = i + 1; j < use.size() && use[j].pure && (use[j].reads & live) == 0; ++j) {
        live &= (u8)~use[j].setsAlways;
        if (live == 0 || !inRun[j]) break;
    }
    return live == 0;
}
} // namespace

template <int P, bool THUMB, bool ADVANCED> RunPlan PlanRuns(const std::vector<u32>& words, u32 start) {
    constexpr u32 SIZE = THUMB ? 2 : 4;
    const u32 n = (u32)words.size();
    RunPlan plan{std::vector<u8>(n, 0),          std::vector<u8>(n, 0), std::vector<u8>(n, 0),
                 std::vector<u8>(n, NO_PENDING), std::vector<u8>(n, 0), std::vector<u8>(n, 0),
                 std::vector<u8>(n, 0),          std::vector<u8>(n, 0)};
    std::vector<FlagUse> use(n);
    for (u32 i = 0; i < n; ++i) {
        use[i] = THUMB ? ThumbFlagUse(words[i]) : ArmFlagUse(words[i]);
        if (THUMB && use[i].pure) use[i].dataReads = use[i].reads; // Thumb ALU forms have no condition
    }
    u32 length = 0;
    // The first instruction always runs; the last keeps its own exit.
    for (u32 i = 1; i + 1 < n; ++i) {
        const bool member =
            use[i].pure && ConstantFetch<P, THUMB, ADVANCED>(start + i * SIZE) && length < MAX_RUN;
        length = member ? length + 1 : 0;
        plan.inRun[i] = member;
    }
    // Such flags of a member are dead; those of a pure instruction outside a run are stored only
    // where the budget test after it leaves.
    for (u32 i = 0; i + 1 < n; ++i) {
        if (!use[i].pure || use[i].setsMaybe == 0 || (use[i].conditional && !plan.inRun[i]) ||
            !SetAgainUnread(use, plan.inRun, i))
            continue;
        (plan.inRun[i] ? plan.flagsDead : plan.flagsAtExit)[i] = 1;
    }
    for (u32 i = 0; i < n; ++i) {
        const u32 w = words[i];
        // A conditional flag setter would store its flags over pending ones only where it runs.
        if (use[i].pure && !(use[i].conditional && use[i].setsMaybe != 0))
            plan.flagReads[i] = use[i].dataReads;
        // A conditional branch reads its condition from pending flags and stores them on its taken way.
        const bool conditionalBranch = THUMB ? (w & 0xF000) == 0xD000 && ((w >> 8) & 15) < 14
                                             : (w & 0x0E000000) == 0x0A000000 && (w >> 28) < 14;
        plan.flagSetsAlways[i] = use[i].pure ? use[i].setsAlways : 0;
        plan.flagSetsMaybe[i] = use[i].pure ? use[i].setsMaybe : 15;
        if (conditionalBranch) plan.flagReads[i] = plan.flagSetsMaybe[i] = 0;
        if (IsPlainTransfer(THUMB, w)) {
            plan.flagReads[i] = !THUMB && (w & 0x02000FF0) == 0x02000060 ? 2 : 0; // RRX: C
            plan.flagSetsMaybe[i] = 0;
            plan.transfer[i] = StoresMemory(THUMB, w) ? 2 : 1;
        }
    }
    // Held where that pays: the instructions after go on with them up to one that sets them all
    // again (their store left out) or a condition of several flags (tested in the index); any
    // other end stores them as the setter would have.
    // Across loads and stores (2) only up to an instruction that sets them all again: each
    // transfer's exit and helper call would store them.
    const auto pays = [&](u32 i) -> u8 {
        const u8 sets = use[i].setsMaybe;
        bool crossed = false;
        for (u32 j = i + 1; j + 1 < n; ++j) {
            if (plan.flagReads[j] == NO_PENDING || (plan.flagReads[j] & sets) != 0) return 0;
            if (plan.flagSetsMaybe[j] != 0)
                return (plan.flagSetsAlways[j] & sets) != sets ? 0 : crossed ? 2 : 1;
            const u32 cond =
                THUMB ? ((words[j] & 0xF000) == 0xD000 ? (words[j] >> 8) & 15 : 14) : words[j] >> 28;
            if (cond >= 8 && cond < 14 && !crossed) return 1;
            if (plan.transfer[j] != 0 && crossed) return 0;
            crossed |= plan.transfer[j] != 0;
        }
        return 0;
    };
    for (u32 i = 0; i + 1 < n; ++i) {
        const u32 w = words[i];
        // Not a constant's flags (Thumb MOV #imm: an entry after it could not load them).
        const bool constant = THUMB && (w & 0xF800) == 0x2000;
        plan.pendFlags[i] = use[i].pure && !use[i].conditional && use[i].setsMaybe != 0 && !constant &&
                                    !plan.flagsDead[i] && !plan.flagsAtExit[i]
                                ? pays(i)
                                : 0;
    }
    return plan;
}

namespace {
// A branch to a fixed target that keeps the instruction set and saves no return address.
bool PlainBranch(bool thumb, u32 w) {
    return thumb ? (w & 0xF000) == 0xD000 || (w & 0xF800) == 0xE000
                 : (w & 0x0F000000) == 0x0A000000 && (w >> 28) != 15;
}

// The first plain branch back to from or before it that the straight line from from reaches, as
// LoopEndOf reads the line: its index and target (1: none before the line ends).
struct BranchBack {
    u32 index, target;
};
template <int P, bool THUMB> BranchBack FirstBranchBack(u32 from) {
    constexpr u32 SIZE = THUMB ? 2 : 4;
    constexpr u32 MOST = 128;
    const u32 limit = Jit_UnitLimit();
    if (Jit_BlockSize() < 12 || limit > MOST) return {0, 1};
    std::bitset<MOST> targeted; // instructions a branch earlier in the line goes to
    for (u32 i = 0; i < limit; ++i) {
        const u32 a = from + i * SIZE;
        if (((a ^ from) & ~0x3FFFu) != 0) break;
        const u32 w = Fetch<P, THUMB>(a);
        if (w == (THUMB ? THUMB_B_SELF : ARM_B_SELF)) break;
        const bool plain = PlainBranch(THUMB, w);
        const u32 t = plain ? FixedBranchTarget(THUMB, w, a) : 1;
        if (plain && t <= from) return {i, t};
        if (plain && t > a && (t - from) % SIZE == 0 && (t - from) / SIZE < limit)
            targeted.set((t - from) / SIZE);
        if (EndsBlock(THUMB, w) && !(plain && i + 1 < limit && targeted.test(i + 1))) break;
    }
    return {0, 1};
}
} // namespace

template <int P, bool THUMB> u32 LoopEndOf(u32 start) {
    const BranchBack b = FirstBranchBack<P, THUMB>(start);
    return b.target == start ? b.index : 0;
}

template <int P, bool THUMB> u32 LoopStartOf(u32 start) {
    constexpr u32 SIZE = THUMB ? 2 : 4;
    const u32 limit = Jit_UnitLimit();
    for (u32 i = 0; i < limit; ++i) {
        const u32 a = start + i * SIZE;
        if (((a ^ start) & ~0x3FFFu) != 0) return 1;
        const u32 w = Fetch<P, THUMB>(a);
        const u32 t = FixedBranchTarget(THUMB, w, a);
        if (t != 1 && t < start) {
            if (((t ^ a) & ~0x3FFFu) != 0 || (a - t) / SIZE >= limit || Jit_SlotOf<P>(t) == nullptr) return 1;
            bool straight = true;
            for (u32 b = t; b < start && straight; b += SIZE) {
                const u32 bw = Fetch<P, THUMB>(b);
                straight = !EndsBlock(THUMB, bw) && bw != (THUMB ? THUMB_B_SELF : ARM_B_SELF);
            }
            if (straight) return t;
            break;
        }
        if (EndsBlock(THUMB, w)) break;
    }
    // A loop whose line goes on past a branch ahead (see LoopEndOf), start inside its body.
    const BranchBack b = FirstBranchBack<P, THUMB>(start);
    if (b.target == 1 || b.target == start || Jit_SlotOf<P>(b.target) == nullptr) return 1;
    const u32 end = LoopEndOf<P, THUMB>(b.target);
    return end != 0 && b.target + end * SIZE == start + b.index * SIZE ? b.target : 1;
}

template RunPlan PlanRuns<ARMCPU_ARM9, false, false>(const std::vector<u32>&, u32);
template RunPlan PlanRuns<ARMCPU_ARM9, false, true>(const std::vector<u32>&, u32);
template RunPlan PlanRuns<ARMCPU_ARM9, true, false>(const std::vector<u32>&, u32);
template RunPlan PlanRuns<ARMCPU_ARM9, true, true>(const std::vector<u32>&, u32);
template RunPlan PlanRuns<ARMCPU_ARM7, false, false>(const std::vector<u32>&, u32);
template RunPlan PlanRuns<ARMCPU_ARM7, false, true>(const std::vector<u32>&, u32);
template RunPlan PlanRuns<ARMCPU_ARM7, true, false>(const std::vector<u32>&, u32);
template RunPlan PlanRuns<ARMCPU_ARM7, true, true>(const std::vector<u32>&, u32);
template u32 LoopStartOf<ARMCPU_ARM9, false>(u32);
template u32 LoopStartOf<ARMCPU_ARM9, true>(u32);
template u32 LoopStartOf<ARMCPU_ARM7, false>(u32);
template u32 LoopStartOf<ARMCPU_ARM7, true>(u32);
template u32 LoopEndOf<ARMCPU_ARM9, false>(u32);
template u32 LoopEndOf<ARMCPU_ARM9, true>(u32);
template u32 LoopEndOf<ARMCPU_ARM7, false>(u32);
template u32 LoopEndOf<ARMCPU_ARM7, true>(u32);
} // namespace jit_block
