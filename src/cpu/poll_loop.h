#pragma once
// Polling loops of the ARM9. A short loop whose instructions only compute on registers and load
// from memory that nothing changes during a pass (main RAM, the data TCM, KEYINPUT) repeats
// itself exactly once an iteration has left the registers, the flags and the ARM9's timing model
// as they were: every further iteration costs the same cycles and ends in the same state. The
// runners then move the ARM9 over whole iterations at once; the last, partial one is stepped.
// Only while the ARM7 writes nothing (halted, or spinning on a branch to itself); interrupts and
// DMA come between passes.
#include <cstring>

#include "core/memaccess.h"
#include "core/memtiming.h"
#include "cpu/armcpu.h"
#include "cpu/step_inline.h"

namespace pollloop {

struct Watch {
    u64 pass = 0;           // passSerial of the snapshot
    u32 start = 0xFFFFFFFF; // the loop's first instruction
    s32 time = 0;           // pass offset of the snapshot
    bool timingValid = false;
    u32 R[16] = {};
    u32 CPSR = 0;
    u32 lastFetch = 0, lastData = 0;
    ArmInstructionCacheTags icache;
    ArmDataCacheTags dcache;
};
inline Watch watch;
// Counts the runners' passes, so that a snapshot never outlives its pass (a pass may start at
// the same time as an earlier one after a reset or a savestate).
inline u64 passSerial = 1;
inline void NewPass() {
    ++passSerial;
}

// A load of the loop: base register (16: none, the address is fixed), offset, width.
struct Load {
    u32 base, offset, width;
};

// Loads that always give the same value within a pass and whose reading changes nothing:
// memory only the ARM9 writes, KEYINPUT (reading it clears the lag flag, which the first
// iteration did already) and DISPSTAT (changed by the line events, which come between passes).
inline bool StableLoad(u32 a, u32 width) {
    return (a & 0x0F000000) == 0x02000000 || memaccess_detail::InDtcmRead(a) || (a & ~3u) == 0x04000130 ||
           ((a & ~1u) == 0x04000004 && width <= 2);
}

// ARM: data processing with an immediate or an immediately shifted register (no PC result, no
// status transfer), loads with an immediate offset and no write-back, B. False for anything else.
inline bool ArmAllowed(u32 i, u32 addr, u32& written, Load& load, bool& isLoad) {
    isLoad = false;
    if ((i >> 28) == 0xF) return false;
    const u32 rd = (i >> 12) & 0xF;
    if ((i & 0x0C000000) == 0) {
        const bool imm = (i >> 25) & 1;
        if (!imm && (i & 0x10)) {
            // Halfword and signed loads, immediate offset, pre-indexed, no write-back.
            if ((i & 0x01700090) != 0x01500090 || (i & 0x60) == 0 || rd == 15) return false;
            const u32 off = ((i >> 4) & 0xF0) | (i & 0xF);
            load = {(i >> 16) & 0xF, (i & (1u << 23)) ? off : 0u - off, (i & 0x60) == 0x40 ? 1u : 2u};
            if (load.base == 15) load = {16, addr + 8 + load.offset, load.width};
            isLoad = true;
            written |= 1u << rd;
            return true;
        }
        const u32 op = (i >> 21) & 0xF;
        const bool s = (i >> 20) & 1;
        if (op >= 8 && op <= 11) return s && rd != 15 ? true : false;
        if (rd == 15) return false;
        written |= 1u << rd;
        return true;
    }
    if ((i & 0x0E000000) == 0x04000000) {
        if ((i & 0x01300000) != 0x01100000 || rd == 15) return false;
        const u32 off = i & 0xFFF;
        load = {(i >> 16) & 0xF, (i & (1u << 23)) ? off : 0u - off, (i & (1u << 22)) ? 1u : 4u};
        if (load.base == 15) load = {16, addr + 8 + load.offset, load.width};
        isLoad = true;
        written |= 1u << rd;
        return true;
    }
    return (i & 0x0F000000) == 0x0A000000; // B; BL links
}

// Thumb: shifts, add/subtract, the immediate and register ALU forms, hi-register ADD/CMP/MOV
// without a PC result, loads with an immediate or PC-relative address, B.
inline bool ThumbAllowed(u32 i, u32 addr, u32& written, Load& load, bool& isLoad) {
    isLoad = false;
    const u32 top = i >> 11;
    if (top <= 3) {
        written |= 1u << (i & 7);
        return true;
    }
    if (top <= 7) {
        if (top != 5) written |= 1u << ((i >> 8) & 7); // CMP writes no register
        return true;
    }
    if ((i >> 10) == 0x10) {
        const u32 op = (i >> 6) & 0xF;
        if (op != 8 && op != 10 && op != 11) written |= 1u << (i & 7);
        return true;
    }
    if ((i >> 10) == 0x11) {
        const u32 op = (i >> 8) & 3;
        const u32 rd = (i & 7) | ((i >> 4) & 8);
        if (op == 3 || rd == 15) return false;
        if (op != 1) written |= 1u << rd;
        return true;
    }
    if (top == 9) {
        load = {16, ((addr + 4) & ~3u) + (i & 0xFF) * 4, 4};
        written |= 1u << ((i >> 8) & 7);
        isLoad = true;
        return true;
    }
    const u32 imm5 = (i >> 6) & 0x1F;
    if (top == 0xD || top == 0xF || top == 0x11) {
        const u32 width = top == 0xD ? 4 : top == 0xF ? 1 : 2;
        load = {(i >> 3) & 7, imm5 * width, width};
        written |= 1u << (i & 7);
        isLoad = true;
        return true;
    }
    if (top == 0x1A || top == 0x1B) return ((i >> 8) & 0xF) < 14; // B cond
    return top == 0x1C;                                           // B
}

// The instructions from start to the branch back at end are all allowed and every load reads
// a stable address (its base register unchanged by the loop).
inline bool LoopIsPure(const ArmCpu& cpu, u32 start, u32 end) {
    const bool thumb = cpu.CPSR & CPSR_T;
    const u32 size = thumb ? 2 : 4;
    if (end < start || end - start > 16 || ((start | end) & (size - 1))) return false;
    if ((start & 0x0F000000) != 0x02000000 || (end & 0x0F000000) != 0x02000000) return false;
    Load loads[5];
    u32 n = 0, written = 0;
    for (u32 a = start; a <= end; a += size) {
        const u32 i =
            thumb ? step_detail::FetchRead<ARMCPU_ARM9, 2>(a) : step_detail::FetchRead<ARMCPU_ARM9, 4>(a);
        bool isLoad;
        Load l{};
        if (!(thumb ? ThumbAllowed(i, a, written, l, isLoad) : ArmAllowed(i, a, written, l, isLoad)))
            return false;
        if (isLoad) loads[n++] = l;
    }
    for (u32 k = 0; k < n; ++k) {
        const Load& l = loads[k];
        if (l.base != 16 && (written >> l.base) & 1) return false;
        const u32 a = (l.base == 16 ? 0 : cpu.R[l.base]) + l.offset;
        if (!StableLoad(a & ~(l.width - 1), l.width)) return false;
    }
    return true;
}

// The branch handlers no longer report a rejected loop. The filter is a hash of loop starts,
// emptied every 16 rejections so that a polling loop sharing a bit with others is seen again.
inline void Reject(ArmCpu& cpu, u32 start) {
    if (++cpu.loopRejectCount >= 16) {
        cpu.loopRejected = 0;
        cpu.loopRejectCount = 0;
    }
    cpu.loopRejected |= 1ull << ((start >> 1) & 63);
    watch.start = 0xFFFFFFFF;
}

inline bool SameTiming(const Watch& w) {
    return w.lastFetch == memTiming.lastFetchAddress9 && w.lastData == memTiming.lastDataAddress9 &&
           std::memcmp(&w.icache, &memTiming.icache, sizeof w.icache) == 0 &&
           std::memcmp(&w.dcache, &memTiming.dcache, sizeof w.dcache) == 0;
}
inline void TakeTiming(Watch& w) {
    w.lastFetch = memTiming.lastFetchAddress9;
    w.lastData = memTiming.lastDataAddress9;
    w.icache = memTiming.icache;
    w.dcache = memTiming.dcache;
    w.timingValid = true;
}

// At a runner check, before the ARM9's next step: after a branch back to a loop start, compares
// the state with that of the last time there in this pass and, when the loop repeats itself
// and nothing else can change what it reads (otherQuiet), moves the ARM9 over the whole
// iterations that end before the target. Returns the ARM9's new pass offset.
template <int KIND> __attribute__((noinline)) s32 Check(s32 a9, s32 target, bool otherQuiet) {
    ArmCpu& cpu = arm9Cpu;
    if (!cpu.loopBranchTaken) return a9;
    cpu.loopBranchTaken = 0;
    if constexpr (KIND == step_detail::STEP_CHECKED) return a9;
    Watch& w = watch;
    const u32 start = cpu.instructionAddress;
    const bool sameRegs = std::memcmp(w.R, cpu.R, sizeof w.R) == 0 && w.CPSR == cpu.CPSR;
    if (w.pass != passSerial || w.start != start || !sameRegs) {
        // A loop whose registers change, or two loops taking turns, do not poll.
        if (w.pass == passSerial && w.start != 0xFFFFFFFF) {
            const bool same = w.start == start;
            Reject(cpu, w.start);
            if (same) return a9;
        }
        if (!LoopIsPure(cpu, start, cpu.loopBranchAddress)) {
            Reject(cpu, start);
            return a9;
        }
        w.pass = passSerial;
        w.start = start;
        std::memcpy(w.R, cpu.R, sizeof w.R);
        w.CPSR = cpu.CPSR;
        w.time = a9;
        w.timingValid = false;
        return a9;
    }
    if (!otherQuiet) {
        w.time = a9;
        w.timingValid = false;
        return a9;
    }
    const s32 period = a9 - w.time;
    if (!w.timingValid || !SameTiming(w) || period <= 0) {
        TakeTiming(w);
        w.time = a9;
        return a9;
    }
    w.time = a9;
    const s32 k = (target - 1 - a9) / period;
    if (k <= 0) return a9;
    a9 += k * period;
    w.time = a9;
    return a9;
}

} // namespace pollloop
