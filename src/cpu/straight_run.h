#pragma once
// The ARM9 alone in a fast pass, in Thumb state: one loop whose common step is a straight
// instruction (one that cannot change the flow, the instruction set or the mode) followed by a
// fetch from the same cache line of main RAM. Such an instruction reads no pipeline field but R15
// and the instruction address (the register view of scripts and watch lists), so only those two
// are stored per step, the rest before any other instruction and at the exit. Each word is read
// from main RAM after the handler before it, as the interpreter's prefetch reads it, so stores
// over the code and DMA into it stay exact. The fetch costs are the prefetch's: the upper
// halfword of a word is free and a word of the line last looked up costs a cycle (the
// instruction cache's last-set rule); any other fetch is the interpreter's prefetch.
#include <array>

#include "core/corestate.h"
#include "cpu/step_inline.h"

namespace straight_detail {

// What a run asks before each instruction it steps. The interpreter's runs ask nothing; a visitor
// with ACTIVE set has Stop(a, now) called with the instruction's address and start time, and a
// true result ends the run before that instruction with every field in place, as after a step.
struct NoVisit {
    static constexpr bool ACTIVE = false;
    static bool Stop(u32, s64) { return false; }
};

// Thumb instruction classes (by bits 15-6) that leave the flow, the T bit and the mode alone.
constexpr bool ThumbSlotIsStraight(u32 x) {
    if (x < 0x110) return true; // shifts, add/sub, immediates, ALU operations
    if (x < 0x120) {            // high-register operations: ADD and MOV to R0-R7, CMP
        const u32 op = (x >> 2) & 3, h1 = (x >> 1) & 1;
        return op == 1 || (op != 3 && h1 == 0);
    }
    if (x < 0x2C0) return true; // loads and stores, ADD to PC and SP
    if (x < 0x300) {            // miscellaneous: SP adjust, PUSH, POP without PC
        const u32 form = (x >> 2) & 0xF;
        return form == 0x0 || form == 0x4 || form == 0x5 || form == 0xC;
    }
    return x < 0x340 || (x >> 5) == 0x1E; // LDMIA, STMIA; the first half of BL (sets LR only)
}

// The ARM9's Thumb handlers of the straight classes, null for the others.
extern const std::array<ThumbOpHandler, 1024> ThumbStraightHandlers;
// The ARM9's handlers of the plain classes below 0x4700; the hi-register ADD and MOV, which the
// runs take only when Rd is not R15, without the test for it.
extern const std::array<ThumbOpHandler, 0x11C> ThumbPlainHandlers;

// The fetch of the Thumb instruction at target after an instruction at previous, as the
// interpreter's prefetch makes it at time now. Returns its cost; sets a to the address fetched and
// lineEnd to where the loop may go on fetching without a lookup: the line's end when the word came
// from main RAM (advanced timing: through the instruction cache, which leaves its set the last
// one), else a + 2, which sends the next fetch here again. Main RAM is read straight and stores
// nothing (the loop stores the fields before any instruction that reads them and at its exits);
// elsewhere the interpreter's prefetch runs with every field it reads in place.
template <int KIND>
VL_FORCEINLINE u32 ThumbFetch(u32 previous, u32 target, s64 now, u32& a, u32& insn, u32& lineEnd) {
    using namespace step_detail;
    constexpr int MODE = TimingOf<KIND>();
    ArmCpu& cpu = arm9Cpu;
    a = target & ~1u;
    // The instruction TCM ends at main RAM at most, so main RAM is timed through the cache.
    if (VL_LIKELY((a & 0x0F000000) == 0x02000000)) {
        insn = bus::Load<2>(mmu.mainRam, a & mmu.mainRamMask16);
        lineEnd = (a | 31) + 1;
        if constexpr (MODE != TIMING_ADVANCED) {
            return 1;
        } else {
            if ((a & 2) && a == previous + 2) return 0;
            return ArmCache_AccessInstruction(memTiming.icache, a & ~3u) ? 1 : ICACHE_MISS_CYCLES;
        }
    }
    // The prefetch may read a device by the time.
    cpu.instructionAddress = previous;
    cpu.nextFetchAddress = target;
    if constexpr (MODE == TIMING_ADVANCED) memTiming.lastFetchAddress9 = previous & ~3u;
    currentTime = (u64)now;
    const u32 cost = PrefetchThumb<ARMCPU_ARM9, KIND>();
    insn = cpu.instruction & 0xFFFF;
    lineEnd = a + 2;
    return cost;
}

// Steps the ARM9 in Thumb state from now until end, a runner check or a switch to ARM state; the
// same steps, stores, cycles and currentTime as the interpreter's per-step loop. Returns the time.
// Between steps the processor's nextFetchAddress, instruction and last fetch address are left
// unstored while next (the address after the current instruction), insn and lineEnd hold them;
// every exit and every other instruction stores them. Instructions below 0x4400 (shifts, add/sub,
// immediates, ALU operations on R0-R7), the high-register ADD, CMP and MOV naming no R15 and a
// B<cond> not taken read nothing but registers and flags, and ask for no runner check: between two
// of them not even the instruction address, R15 and currentTime are stored.
template <int KIND, class Visit = NoVisit> __attribute__((noinline)) s64 ThumbRun(s64 now, s64 end) {
    using namespace step_detail;
    constexpr int MODE = TimingOf<KIND>();
    ArmCpu& cpu = arm9Cpu;
    u32 a = cpu.instructionAddress;
    u32 insn = cpu.instruction & 0xFFFF; // a halfword, so that every slot below is in its table
    // The current instruction was fetched by the interpreter's prefetch: fetch its line again only
    // when that prefetch would find it without a lookup.
    u32 lineEnd = a + 2;
    if ((a & 0x0F000000) == 0x02000000 &&
        (MODE != TIMING_ADVANCED || (a & ArmInstructionCacheTags::SETMASK) == memTiming.icache.lastSet))
        lineEnd = (a | 31) + 1;
    // Only the address after the current instruction is kept across the handler call.
    u32 next = a + 2;
    for (;;) {
        if constexpr (Visit::ACTIVE) {
            if (Visit::Stop(next - 2, now)) break;
        }
        u32 c, fetch;
        if (insn < 0x4400 || (insn < 0x4700 && (insn & 0x87) != 0x87 && (insn & 0x78) != 0x78)) {
            // A straight handler takes at least a cycle, which covers the fetch's cycle or none.
            c = ThumbPlainHandlers[insn >> 6](insn);
            if (VL_LIKELY(next != lineEnd)) {
                insn = bus::Load<2>(mmu.mainRam, next & mmu.mainRamMask16);
                next += 2;
                now += c;
                if (VL_UNLIKELY(now >= end)) break;
                continue;
            }
            fetch = ThumbFetch<KIND>(next - 2, next, now, a, insn, lineEnd);
            next = a + 2;
        } else if (const ThumbOpHandler straight = ThumbStraightHandlers[ThumbSlot(insn)];
                   straight != nullptr) {
            cpu.instructionAddress = next - 2;
            cpu.R[15] = next + 2;
            currentTime = (u64)now;
            c = straight(insn);
            if (VL_LIKELY(next != lineEnd)) {
                insn = bus::Load<2>(mmu.mainRam, next & mmu.mainRamMask16);
                next += 2;
                now += c;
                if (VL_UNLIKELY(now >= end) ||
                    VL_UNLIKELY(runnerCheckRequested.load(std::memory_order_relaxed) != 0))
                    break;
                continue;
            }
            fetch = ThumbFetch<KIND>(next - 2, next, now, a, insn, lineEnd);
            next = a + 2;
        } else {
            // Branches the loop takes itself. B<cond> (0xDFxx is SWI) not taken is a plain step.
            // Taken, B<cond>, the second half of BL and BX to Thumb code go straight to the fetch
            // with the handler's result, unless they branch to the next instruction or B<cond> goes
            // back over 1-16 bytes to a loop the runner has not rejected (one it may skip); BX PC
            // goes to ARM code.
            u32 branch = 0, target = 0;
            if (insn - 0xD000u < 0xF00u) {
                if (!((arm_table_detail::CONDITION_MASKS.v[cpu.CPSR >> 28] >> ((insn >> 8) & 0xF)) & 1)) {
                    branch = 1;
                } else {
                    target = next + 2 + (u32)((s32)(s8)insn * 2);
                    // As the handler's loop note: a loop the runner rejected is not noted again.
                    if (target != next &&
                        ((next - 2) - target - 1 >= 16 || ((cpu.loopRejected >> ((target >> 1) & 63)) & 1))) {
                        branch = 2;
                        c = 3;
                    }
                }
            } else if (insn >= 0xF800) {
                target = cpu.R[14] + (insn & 0x7FF) * 2;
                if (target != next) {
                    cpu.R[14] = next | 1;
                    branch = 2;
                    c = 4;
                }
            } else if ((insn & 0xFF80) == 0x4700 && (insn & 0x78) != 0x78) {
                const u32 v = cpu.R[(insn >> 3) & 0xF];
                if ((v & 1) && (v & ~1u) != next) {
                    target = v & ~1u;
                    branch = 2;
                    c = 3;
                }
            }
            if (branch == 1) {
                c = 1;
                if (VL_LIKELY(next != lineEnd)) {
                    insn = bus::Load<2>(mmu.mainRam, next & mmu.mainRamMask16);
                    next += 2;
                    now += c;
                    if (VL_UNLIKELY(now >= end)) break;
                    continue;
                }
                fetch = ThumbFetch<KIND>(next - 2, next, now, a, insn, lineEnd);
                next = a + 2;
            } else if (branch == 2) {
                fetch = ThumbFetch<KIND>(next - 2, target, now, a, insn, lineEnd);
                next = a + 2;
            } else {
                // Any other instruction: the interpreter's step with every field in place.
                cpu.instructionAddress = next - 2;
                cpu.R[15] = next + 2;
                currentTime = (u64)now;
                cpu.nextFetchAddress = next;
                cpu.instruction = insn;
                if constexpr (MODE == TIMING_ADVANCED) memTiming.lastFetchAddress9 = (next - 2) & ~3u;
                c = ThumbHandlerTable[ARMCPU_ARM9][ThumbSlot(insn)](insn);
                if (VL_UNLIKELY(!(cpu.CPSR & CPSR_T))) {
                    now +=
                        MemTiming_CombineFetchExecute<ARMCPU_ARM9, MODE>(c, PrefetchArm<ARMCPU_ARM9, KIND>());
                    currentTime = (u64)now;
                    return now;
                }
                if (VL_LIKELY(cpu.nextFetchAddress == next) && next != lineEnd) {
                    insn = bus::Load<2>(mmu.mainRam, next & mmu.mainRamMask16);
                    fetch = (next & 2) ? 0 : 1;
                    next += 2;
                } else {
                    fetch = ThumbFetch<KIND>(next - 2, cpu.nextFetchAddress, now, a, insn, lineEnd);
                    next = a + 2;
                }
            }
        }
        now += MemTiming_CombineFetchExecute<ARMCPU_ARM9, MODE>(c, fetch);
        if (VL_UNLIKELY(now >= end) || VL_UNLIKELY(runnerCheckRequested.load(std::memory_order_relaxed) != 0))
            break;
    }
    a = next - 2;
    cpu.instructionAddress = a;
    cpu.R[15] = a + 4;
    cpu.nextFetchAddress = next;
    cpu.instruction = insn;
    if constexpr (MODE == TIMING_ADVANCED) memTiming.lastFetchAddress9 = a & ~3u;
    currentTime = (u64)now;
    return now;
}

// The ARM9's ARM handlers (B in its form for passes without read hooks and watches, which are
// the only passes the loop runs in) with, by the same index, whether the class is plain: data
// processing. A plain handler reads no pipeline field but R15, asks for no runner check and
// returns 1 or 2 unless it wrote R15 (then 3 or 4, the only way it moves the flow, the T bit or
// the mode).
struct ArmRunTable {
    std::array<ArmOpHandler, 4096> handler;
    std::array<u8, 4096> plain;
};
extern const ArmRunTable ArmRunHandlers;

// The fetch of the ARM instruction at a by the loop below, after the instruction at previous, as
// the interpreter's prefetch makes it; returns its cost. A word of main RAM (advanced timing:
// through the instruction cache; the instruction TCM ends at main RAM at most) leaves the pipeline
// fields to the caller, with lineEnd set to the end of its cache line; any other is the
// interpreter's prefetch, with the fields in place and lineEnd set to a + 4, which sends the next
// fetch here again.
template <int KIND> VL_FORCEINLINE u32 ArmFetch(u32 a, u32 previous, s64 now, u32& insn, u32& lineEnd) {
    using namespace step_detail;
    ArmCpu& cpu = arm9Cpu;
    if (VL_LIKELY((a & 0x0F000000) == 0x02000000)) {
        insn = bus::Load<4>(mmu.mainRam, a & mmu.mainRamMask32);
        lineEnd = (a | 31) + 1;
        if constexpr (TimingOf<KIND>() != TIMING_ADVANCED) return 1;
        return ArmCache_AccessInstruction(memTiming.icache, a) ? 1 : ICACHE_MISS_CYCLES;
    }
    // The bus may read a device by the time.
    cpu.nextFetchAddress = a;
    if constexpr (TimingOf<KIND>() == TIMING_ADVANCED) memTiming.lastFetchAddress9 = previous;
    currentTime = (u64)now;
    const u32 cost = PrefetchArm<ARMCPU_ARM9, KIND>();
    insn = cpu.instruction;
    lineEnd = a + 4;
    return cost;
}

// The pipeline fields and the time as the interpreter's prefetch of the word insn at a leaves them.
template <bool ADVANCED> VL_FORCEINLINE void ArmStoreFields(u32 a, u32 insn, s64 now) {
    ArmCpu& cpu = arm9Cpu;
    cpu.instructionAddress = a;
    cpu.R[15] = a + 8;
    cpu.nextFetchAddress = a + 4;
    cpu.instruction = insn;
    if constexpr (ADVANCED) memTiming.lastFetchAddress9 = a;
    currentTime = (u64)now;
}

// The ARM9 alone in ARM state: the per-step loop, with the fetch's timing taken from the line
// last looked up. A word of that line in main RAM costs a cycle without a lookup (advanced
// timing: the instruction cache's last-set rule; only fetches move the last set, and every fetch
// in the loop is its own); any other word is looked up as the interpreter's prefetch does. The
// same steps, stores, cycles and currentTime as the per-step loop. Returns the time.
// Between steps the instruction address, R15, nextFetchAddress, instruction, the last fetch
// address and currentTime are left unstored while a, insn and now hold them: a plain step (or
// one whose condition fails) stores only R15, and costs its own cycles, which cover the fetch's
// one from the line. Every other instruction, a fetch outside main RAM and every exit store them.
template <int KIND, class Visit = NoVisit> __attribute__((noinline)) s64 ArmRun(s64 now, s64 end) {
    using namespace step_detail;
    constexpr int MODE = TimingOf<KIND>();
    static_assert(MODE != TIMING_SETTING);
    constexpr bool ADVANCED = MODE == TIMING_ADVANCED;
    ArmCpu& cpu = arm9Cpu;
    const ArmRunTable& table = ArmRunHandlers;
    u32 a = cpu.instructionAddress;
    u32 insn = cpu.instruction;
    // The current instruction was fetched by the interpreter's prefetch: fetch its line again only
    // when that prefetch would find it without a lookup.
    u32 lineEnd = a + 4;
    if ((a & 0x0F000000) == 0x02000000 &&
        (!ADVANCED || (a & ArmInstructionCacheTags::SETMASK) == memTiming.icache.lastSet))
        lineEnd = (a | 31) + 1;
    for (;;) {
        // Kept in a register of its own: paired with a in a vector register for one store, it
        // costs a spill around every handler call.
        asm("" : "+r"(insn));
        if constexpr (Visit::ACTIVE) {
            if (Visit::Stop(a, now)) break;
        }
        u32 c = 1;
        if (VL_LIKELY(ArmConditionPasses<true>(cpu.CPSR, insn))) {
            const u32 x = ArmInstructionIndex(insn);
            if (VL_LIKELY(table.plain[x])) {
                cpu.R[15] = a + 8;
                c = table.handler[x](insn);
                if (VL_UNLIKELY(c > 2)) {
                    cpu.instructionAddress = a;
                    cpu.instruction = insn;
                    if constexpr (ADVANCED) memTiming.lastFetchAddress9 = a;
                    currentTime = (u64)now;
                    goto moved;
                }
            } else {
                ArmStoreFields<ADVANCED>(a, insn, now);
                c = table.handler[x](insn);
                goto moved;
            }
        }
        {
            const u32 next = a + 4;
            if (VL_LIKELY(next != lineEnd)) {
                insn = bus::Load<4>(mmu.mainRam, next & mmu.mainRamMask32);
                a = next;
                now += c;
                if (VL_UNLIKELY(now >= end)) break;
                continue;
            }
            const u32 fetch = ArmFetch<KIND>(next, a, now, insn, lineEnd);
            a = next;
            now += MemTiming_CombineFetchExecute<ARMCPU_ARM9, MODE>(c, fetch);
            if (VL_UNLIKELY(now >= end) ||
                VL_UNLIKELY(runnerCheckRequested.load(std::memory_order_relaxed) != 0))
                break;
            continue;
        }
    moved : {
        if (VL_UNLIKELY(cpu.CPSR & CPSR_T)) {
            now += MemTiming_CombineFetchExecute<ARMCPU_ARM9, MODE>(c, PrefetchThumb<ARMCPU_ARM9, KIND>());
            currentTime = (u64)now;
            // On into the Thumb loop, as the runner would go with no check pending and time left.
            if (now < end && runnerCheckRequested.load(std::memory_order_relaxed) == 0)
                return ThumbRun<KIND, Visit>(now, end);
            return now;
        }
        const u32 na = cpu.nextFetchAddress & ~3u;
        u32 fetch;
        // Outside main RAM lineEnd is the fetch's a + 4: the region test keeps a word of that
        // line from being read from main RAM.
        if (VL_LIKELY((na & ~31u) + 32 == lineEnd) && (na & 0x0F000000) == 0x02000000) {
            insn = bus::Load<4>(mmu.mainRam, na & mmu.mainRamMask32);
            fetch = 1;
        } else {
            fetch = ArmFetch<KIND>(na, a, now, insn, lineEnd);
        }
        a = na;
        now += MemTiming_CombineFetchExecute<ARMCPU_ARM9, MODE>(c, fetch);
        if (VL_UNLIKELY(now >= end) || VL_UNLIKELY(runnerCheckRequested.load(std::memory_order_relaxed) != 0))
            break;
    }
    }
    ArmStoreFields<ADVANCED>(a, insn, now);
    return now;
}

} // namespace straight_detail
