#pragma once
// The ARM7's steps ahead of the ARM9 in lock-step passes with the recompiler: the window they are
// kept in, how they are taken, and how they are taken back when the ARM9 reaches what they saw.
// The invariants: docs/runners.md.
#include <cstring>

#include "recompiler/block_tables.h"
#include "recompiler/mem_helpers.h"
#include "system/arm7_ahead.h"
#include "system/runner_steps.h"

namespace {

ahead::Window aheadWindow;
RunnerAheadCounts aheadCounts;

// The main-RAM chunks the window's steps read or wrote: marked in mainRamCode while they are
// ahead.
VL_FORCEINLINE void MarkChunk(ahead::Window& w, u32 offset, u8 bit) {
    u8& m = jit_detail::mainRamCodeMap[offset >> 8];
    if (!(m & JIT_CHUNK_AHEAD)) w.marked[w.marks++] = offset >> 8;
    m |= bit;
}
VL_FORCEINLINE void ClearMarks(ahead::Window& w) {
    if (VL_LIKELY(w.marks == 0)) return;
    for (u32 k = 0; k < w.marks; ++k)
        jit_detail::mainRamCodeMap[w.marked[k]] &= (u8)~JIT_CHUNK_AHEAD;
    w.marks = 0;
    w.fetchChunk = ~0u;
    mainRamAheadWritten = 0;
    arm9MainRamLoads = 0x02000000;
}

// The ARM9 has passed the window's steps (or no step went ahead): they stand, and a window
// that stood makes the next try come sooner.
VL_FORCEINLINE void CloseWindow() {
    ahead::Window& w = aheadWindow;
    if (w.steps != 0) w.penalty >>= 1;
    w.steps = 0;
    w.io = false;
    ClearMarks(w);
}

// Takes the ARM7 back to before the window's first step and steps again those that started at
// or before last (the start of the ARM9's last instruction): lock-step runs them before the
// runner check that instruction asked for. The steps read nothing the ARM9 wrote meanwhile, so
// they come out as they did. Steps taken back cost twice: the next tries wait longer each time.
template <int KIND> __attribute__((noinline)) void Arm7Rewind(s32& a7, u32& last7, s32 last, u64 start) {
    ahead::Window& w = aheadWindow;
    for (u32 k = w.words; k-- > 0;) {
        const u32 o = w.offset[k];
        std::memcpy((o & ahead::Window::MAIN_WORD) ? mmu.mainRam + (o & ~ahead::Window::MAIN_WORD)
                                                   : mmu.arm7Wram + o,
                    &w.value[k], 4);
    }
    ClearMarks(w);
    std::memcpy(static_cast<void*>(&arm7Cpu), w.cpu, offsetof(ArmCpu, R13_usr));
    memTiming.lastFetchAddress7 = w.lastFetch;
    memTiming.lastDataAddress7 = w.lastData;
    a7 = w.origin;
    last7 = w.last7;
    u32 k = w.steps;
    for (; k > 0 && a7 <= last; --k) {
        currentTime = start + (u64)a7;
        last7 = step_detail::Step<ARMCPU_ARM7, KIND>();
        a7 += 2 * (s32)last7;
    }
    w.steps = 0;
    w.io = false;
    if (k != 0) {
        w.penalty =
            w.penalty * 2 + 1 < ahead::Window::MAX_PENALTY ? w.penalty * 2 + 1 : ahead::Window::MAX_PENALTY;
        w.cooldown = w.penalty;
    }
}

// A runner check an ARM9 step asked for that lock-step takes before the ARM7's next steps and
// that can change them: a reschedule or a stop (the pass ends there, the ARM7's interrupts come
// between passes), or a stall. The others (the ARM9's short loops, branches to itself, halt)
// look at the ARM9 alone, and the ARM7's steps ahead see nothing of the ARM9: they stand.
VL_FORCEINLINE bool CheckSeesArm7() {
    if (!executeEnabled.load(std::memory_order_relaxed) || cpuStallMask != 0 || IsStalled(arm7Cpu) ||
        IsStalled(arm9Cpu) || (arm7Cpu.haltFlags & 5) != 0)
        return true;
    if (!rescheduleRequested.load(std::memory_order_relaxed)) return false;
    // A reschedule ends the pass, and the ARM7 takes interrupts between passes: the steps ahead
    // stand unless the ARM9 changed the ARM7's interrupt registers or moved an event that reaches
    // the ARM7 before their last. Steps that read or wrote main RAM never outlive the pass: the
    // events between passes (DMA, the display's and the sound unit's reads) reach it.
    const ahead::Window& w = aheadWindow;
    return w.marks != 0 || irq.iflags[ARMCPU_ARM7] != w.irq7[0] || irq.ie[ARMCPU_ARM7] != w.irq7[1] ||
           irq.ime[ARMCPU_ARM7] != w.irq7[2] ||
           scheduler.NextArm7EventTime() <= w.start + (u64)(s64)w.lastStart;
}

// The running pass's thread: only its ARM9 steps settle the window.
thread_local bool runnerThread = false;

// An ARM9 IO access at currentTime (the start of its instruction) that changes what the steps
// ahead read: lock-step runs the ARM7's steps that start before it first and those at or after
// it later, so the rest are taken back before the access, and the running block leaves after it.
template <int KIND> void Arm9IoSettle() {
    if (!runnerThread) return;
    ahead::Window& w = aheadWindow;
    arm9IoSettle = nullptr;
    const u64 now = currentTime;
    Arm7Rewind<KIND>(w.runnerA7, w.runnerLast7, (s32)((s64)now - (s64)w.start) - 1, w.start);
    currentTime = now;
    jitWindow.budget = 0;
}

// An access of a main-RAM chunk the steps ahead marked, by anything but those steps (an ARM9
// store into a chunk they read or wrote, an ARM9 load of one they wrote), before it is made:
// lock-step makes the ARM7's steps that start before the ARM9's instruction first, and those at
// or after it later, so the rest are taken back before the access and the running block leaves
// after it.
template <int KIND> void MainRamConflict(u32, u32) {
    ahead::Window& w = aheadWindow;
    if (w.steps == 0 || !w.arm9Step || !runnerThread) return;
    const u64 now = currentTime;
    Arm7Rewind<KIND>(w.runnerA7, w.runnerLast7, (s32)((s64)now - (s64)w.start) - 1, w.start);
    currentTime = now;
    jitWindow.budget = 0;
}

// The chunks the ARM9's next step may fetch from, against those the steps ahead wrote: the
// ARM9's instruction fields were fetched by its last instruction, and a block compiled there
// reads the words from a loop's start up to a block before it to a block past its end.
VL_FORCEINLINE u32 Arm9BlockBytes() {
    return (Jit_UnitLimit() + 2) * 4;
}
VL_FORCEINLINE bool Arm9CodeNear(u32 offset) {
    const u32 ia = arm9Cpu.instructionAddress;
    if (!ahead::Main(ia)) return false;
    const u32 lo = (ia - Arm9BlockBytes()) & mmu.mainRamMask32;
    return (((offset >> 8) - (lo >> 8)) & (mmu.mainRamMask8 >> 8)) <= ((lo & 0xFF) + 3 * Arm9BlockBytes()) >>
           8;
}
VL_FORCEINLINE bool Arm9FetchSeesWrites() {
    const u32 ia = arm9Cpu.instructionAddress;
    if (!ahead::Main(ia)) return false;
    const u8* map = jit_detail::mainRamCodeMap;
    const u32 lo = ia - Arm9BlockBytes();
    for (u32 o = 0, span = 3 * Arm9BlockBytes() + 0xFF; o <= span; o += 0x100)
        if (map[((lo + o) & mmu.mainRamMask32) >> 8] & JIT_CHUNK_AHEAD_WRITE) return true;
    return false;
}

// Between passes, a window a reschedule left open (the ARM9 has not passed its steps) taken back to
// the lock-step order before a pass that cannot keep it or where the frame loop stops.
template <int KIND> void SettleWindow() {
    ahead::Window& w = aheadWindow;
    const u64 now = currentTime;
    s32 a7 = (s32)(arm7Time - w.start);
    u32 last7 = 0;
    Arm7Rewind<KIND>(a7, last7, w.last9Start, w.start);
    arm7Time = w.start + (s64)a7;
    currentTime = now;
}

// Steps the ARM7 ahead while its next instruction keeps apart from the ARM9 and starts before
// limit. A step that asks for a runner check (none that keeps apart should) is taken back with
// the rest of the window.
// The ARM7's next step looked at in full (Next), before it is taken ahead: false where it does
// not keep apart or the window has no room for it. Notes what it overwrites, and its main-RAM
// bytes for AfterStep; the window's first step records the state to take back to.
template <int KIND> VL_FORCEINLINE bool BeforeStep(s32 at, u32 cost, u32 steps) {
    ahead::Window& w = aheadWindow;
    const ahead::Effect e = ahead::Next(arm7Cpu);
    if (!e.apart || w.words + e.bytes / 4 > ahead::Window::MAX_WORDS) return false;
    const bool mainStore = e.main && e.bytes != 0 && ahead::Main(e.lo);
    if (e.main) {
        // Room for its marks (a fetch, two read chunks, two written ones); a store keeps off
        // compiled code and the ARM9's next fetches.
        if (w.marks + 5 > ahead::Window::MAX_MARKS) return false;
        for (u32 o = 0; mainStore && o < e.bytes; o += 4) {
            const u32 off = (e.lo + o) & mmu.mainRamMask32;
            if ((jit_detail::mainRamCodeMap[off >> 8] & JIT_CHUNK_CODE) || Arm9CodeNear(off)) return false;
        }
    }
    if (steps == 0) {
        std::memcpy(w.cpu, static_cast<const void*>(&arm7Cpu), offsetof(ArmCpu, R13_usr));
        w.origin = at;
        w.last7 = cost;
        w.lastFetch = memTiming.lastFetchAddress7;
        w.lastData = memTiming.lastDataAddress7;
        w.words = 0;
        w.irq7[0] = irq.iflags[ARMCPU_ARM7];
        w.irq7[1] = irq.ie[ARMCPU_ARM7];
        w.irq7[2] = irq.ime[ARMCPU_ARM7];
        w.settle = &SettleWindow<KIND>;
        mainRamAheadConflict = &MainRamConflict<KIND>;
    }
    w.io |= e.io;
    for (u32 o = 0; o < e.bytes; o += 4) {
        w.offset[w.words] =
            mainStore ? ahead::Window::MAIN_WORD | ((e.lo + o) & mmu.mainRamMask32) : (e.lo + o) & 0xFFFC;
        w.value[w.words++] = ahead::OwnWord(e.lo + o);
    }
    w.storeBytes = mainStore ? e.bytes : 0;
    w.storeLo = e.lo;
    w.readBytes = e.readBytes;
    w.readLo = e.readLo;
    w.marking = mainStore || e.readBytes != 0;
    return true;
}
// The marks of the main-RAM bytes a step read and wrote (BeforeStep).
__attribute__((noinline)) void AfterStep() {
    ahead::Window& w = aheadWindow;
    w.marking = false;
    for (u32 o = 0; o < w.storeBytes; o += 4)
        MarkChunk(w, (w.storeLo + o) & mmu.mainRamMask32, JIT_CHUNK_AHEAD_WRITE);
    if (w.storeBytes != 0) {
        mainRamAheadWritten = 1;
        arm9MainRamLoads = ~0u; // no region: the ARM9's compiled loads test the chunk
    }
    if (w.readBytes != 0) {
        MarkChunk(w, w.readLo & mmu.mainRamMask32, JIT_CHUNK_AHEAD_READ);
        MarkChunk(w, (w.readLo + w.readBytes - 1) & mmu.mainRamMask32, JIT_CHUNK_AHEAD_READ);
    }
}

// The ARM7's next step of a known class (ahead::KnownNext) after the window's first, looked at
// without Next: QUICK_STOP where it does not keep apart or the window has no room for it,
// QUICK_FULL where Next must look (a class it does not take). Its main-RAM data is marked before
// the step, which nothing but its own store sees (the ARM7's stores look at code alone); the
// runners leave room for a data chunk and a fetch. main: its fetches may be in main RAM; counted:
// it fetches, reads or writes main RAM.
enum Quick : u8 { QUICK_STOP, QUICK_TAKEN, QUICK_FULL };
VL_FORCEINLINE Quick QuickStep(const ahead::Class& c, bool& main, bool& counted) {
    using ahead::Class;
    using ahead::Window;
    ahead::Window& w = aheadWindow;
    const ArmCpu& cpu = arm7Cpu;
    main = counted = c.main;
    if (c.kind == Class::APART || (c.conditional && !ArmConditionPasses(cpu.CPSR, c.insn)))
        return QUICK_TAKEN;
    if (c.kind == Class::BRANCH) {
        // The handler reads the word before it for a debug message, which it would print.
        const u32 before = c.address - 4;
        if (ahead::OwnWord(before) == 0xE1A0C00C) return QUICK_STOP;
        main = true;
        if (ahead::Main(before)) {
            MarkChunk(w, before & mmu.mainRamMask32, JIT_CHUNK_AHEAD_READ);
            counted = true;
        }
        return QUICK_TAKEN;
    }
    if (c.kind != Class::TRANSFER) return QUICK_FULL;
    const u32 at = (cpu.R[c.base] + c.offset) & ~3u;
    if (ahead::Main(at)) {
        main = counted = true;
        const u32 off = at & mmu.mainRamMask32;
        if (c.load) {
            MarkChunk(w, off, JIT_CHUNK_AHEAD_READ);
            return QUICK_TAKEN;
        }
        // A store keeps off compiled code and the ARM9's next fetches.
        if (w.words + 1 > Window::MAX_WORDS || (jit_detail::mainRamCodeMap[off >> 8] & JIT_CHUNK_CODE) ||
            Arm9CodeNear(off))
            return QUICK_STOP;
        w.offset[w.words] = Window::MAIN_WORD | off;
        std::memcpy(&w.value[w.words++], mmu.mainRam + off, 4);
        MarkChunk(w, off, JIT_CHUNK_AHEAD_WRITE);
        mainRamAheadWritten = 1;
        arm9MainRamLoads = ~0u; // no region: the ARM9's compiled loads test the chunk
        return QUICK_TAKEN;
    }
    if (ahead::Own(at)) {
        if (!c.load) {
            if (w.words + 1 > Window::MAX_WORDS) return QUICK_STOP;
            w.offset[w.words] = at & 0xFFFC;
            std::memcpy(&w.value[w.words++], mmu.arm7Wram + (at & 0xFFFC), 4);
        }
        return QUICK_TAKEN;
    }
    if (c.load && c.single && ahead::StableIo(at)) {
        w.io = true;
        return QUICK_TAKEN;
    }
    return QUICK_STOP;
}

// A short loop the ARM7 runs ahead (a wait on a word the ARM9 will write) that came back to its
// start as it was there before (registers, flags, the last fetch and data addresses) and stored
// nothing repeats itself: what it reads stays as it is while its steps are ahead (an ARM9 access
// that changes it takes them back first), so every further iteration takes the same steps and
// cycles. Arm7Ahead takes the whole iterations up to its limit at once.
constexpr u32 AHEAD_LOOP_BYTES = 64;
struct AheadLoop {
    u32 address = 1; // the loop's start at its last visit (odd: none)
    u32 R[16];
    u32 CPSR, lastFetch, lastData, words, steps, mainTaken;
    s32 at;
    VL_FORCEINLINE bool Repeats(u32 words7) const {
        return CPSR == arm7Cpu.CPSR && words == words7 && lastFetch == memTiming.lastFetchAddress7 &&
               lastData == memTiming.lastDataAddress7 && std::memcmp(R, arm7Cpu.R, sizeof R) == 0;
    }
    VL_FORCEINLINE void Take(u32 to, s32 at7, u32 words7, u32 steps7, u32 main7) {
        address = to;
        std::memcpy(R, arm7Cpu.R, sizeof R);
        CPSR = arm7Cpu.CPSR;
        lastFetch = memTiming.lastFetchAddress7;
        lastData = memTiming.lastDataAddress7;
        words = words7;
        steps = steps7;
        mainTaken = main7;
        at = at7;
    }
};

// Aligned: most of a lock-step pass's time is this loop's, whose speed moved by 5 % with where
// the code before it happened to end.
template <int KIND>
__attribute__((noinline, aligned(64))) void Arm7Ahead(s32& a7, u32& last7, s32 limit, u64 start) {
    ahead::Window& w = aheadWindow;
    // The offset and the counts in registers; the window's copies written back before anything
    // that reads them.
    // The last step's start is the offset before its cost.
    s32 at = a7;
    u32 cost = last7, steps = w.steps, mainTaken = 0;
    const u32 first = steps;
    const auto sync = [&] {
        const u32 taken = steps - first;
        a7 = at;
        last7 = cost;
        w.steps = steps;
        w.passSteps += taken;
        if (taken != 0) w.lastStart = at - 2 * (s32)cost;
        aheadCounts.steps += taken;
        aheadCounts.mainSteps += mainTaken;
    };
    AheadLoop loop;
    while (at < limit && steps < ahead::Window::MAX_STEPS) {
        // Room for a step's marks: two data chunks and its fetch (BeforeStep asks for more).
        if (VL_UNLIKELY(w.marks + 3 > ahead::Window::MAX_MARKS)) break;
        // Most steps are register operations classified before: their memory is their fetch.
        // main: the step's fetch may be in main RAM; full: its main-RAM bytes are marked after it
        // (BeforeStep's look); counted: it fetched, read or wrote main RAM.
        bool main, counted = false, full = false;
        const ahead::Class* c = steps != 0 ? ahead::KnownNext(arm7Cpu) : nullptr;
        const Quick q = VL_LIKELY(c != nullptr) ? QuickStep(*c, main, counted) : QUICK_FULL;
        if (VL_UNLIKELY(q != QUICK_TAKEN)) {
            if (q == QUICK_STOP || !BeforeStep<KIND>(at, cost, steps)) break;
            main = full = true;
            counted = w.marking || ahead::Main(arm7Cpu.instructionAddress);
        }
        ++steps;
        currentTime = start + (u64)at;
        const u32 from = arm7Cpu.instructionAddress;
        // A known class's handler is called straight (the interpreter's step without its
        // condition test and decode).
        if (VL_LIKELY(!full) && c->handler != nullptr) {
            const u32 cycles = c->handler(c->insn);
            cost = MemTiming_CombineFetchExecute<ARMCPU_ARM7, step_detail::TimingOf<KIND>()>(
                cycles, step_detail::Prefetch<ARMCPU_ARM7, KIND>());
        } else {
            cost = step_detail::Step<ARMCPU_ARM7, KIND>();
        }
        at += 2 * (s32)cost;
        if (VL_UNLIKELY(full) && w.marking) AfterStep();
        // The fetch the step made, marked once for each run of fetches in one chunk.
        if (main) {
            const u32 ia = arm7Cpu.instructionAddress;
            if (VL_UNLIKELY((ia >> 8) != w.fetchChunk)) {
                if (ahead::Main(ia)) MarkChunk(w, ia & mmu.mainRamMask32, JIT_CHUNK_AHEAD_READ);
                w.fetchChunk = ia >> 8;
            }
        }
        mainTaken += counted;
        if (VL_UNLIKELY(CheckRequested())) {
            sync();
            Arm7Rewind<KIND>(a7, last7, w.origin - 1, start);
            return;
        }
        // A branch back to a loop's start: the iterations that end by the limit and the window's
        // most steps at once where the last one repeated itself.
        const u32 to = arm7Cpu.instructionAddress;
        if (VL_UNLIKELY(from - to - 1 < AHEAD_LOOP_BYTES)) {
            if (loop.address == to && loop.Repeats(w.words) && at < limit) {
                const s32 period = at - loop.at;
                const u32 n = steps - loop.steps, byLimit = (u32)((limit - at) / period),
                          byCount = (ahead::Window::MAX_STEPS - steps) / n;
                const u32 k = byLimit < byCount ? byLimit : byCount;
                at += (s32)k * period;
                steps += k * n;
                mainTaken += k * (mainTaken - loop.mainTaken);
            }
            loop.Take(to, at, w.words, steps, mainTaken);
        }
    }
    sync();
    // An ARM7 that cannot go ahead now (code or data the ARM9 can reach) is tried less often
    // while it stays so.
    if (w.steps == 0) {
        w.misses =
            w.misses * 2 + 1 < ahead::Window::MAX_MISSES ? w.misses * 2 + 1 : ahead::Window::MAX_MISSES;
        w.cooldown = w.misses;
    } else {
        w.misses = 0;
    }
}

// How far ahead of the ARM9 the ARM7 goes: to the pass's end, so that the ARM9's blocks are cut
// there and not at a window's end (take-backs are rare: see CheckSeesArm7).
constexpr s32 AHEAD_ROOM = 4000;
VL_FORCEINLINE s32 AheadLimit(s32 a9, s32 target) {
    return a9 + AHEAD_ROOM < target ? a9 + AHEAD_ROOM : target;
}

// Whether the ARM9's next step finds a block in its entry (compiled, or the interpreter's record
// of code that would not compile).
VL_FORCEINLINE u32 Arm9Compiled() {
    void** entry = Jit_SlotOf<ARMCPU_ARM9>(arm9Cpu.instructionAddress);
    return entry != nullptr && *entry != nullptr;
}

// The ARM9's step while the ARM7 has steps ahead; returns the start of its last instruction.
// Lock-step runs the ARM7's steps that start by then before a runner check that instruction
// asked for, and none after.
template <int KIND>
__attribute__((noinline)) s32 Arm9StepBesideWindow(s32& a9, s32 target, u32& last9, s32& a7, u32& last7,
                                                   u64 start) {
    ahead::Window& w = aheadWindow;
    if (a7 - a9 < JitMinBudget - 1) {
        Arm7Ahead<KIND>(a7, last7, AheadLimit(a9, target), start);
        currentTime = start + (u64)a9;
        if (w.steps == 0) return a9;
    }
    w.runnerA7 = a7;
    w.runnerLast7 = last7;
    if (w.io) arm9IoSettle = &Arm9IoSettle<KIND>;
    w.arm9Step = true;
    // An instruction fetched before the ARM7 wrote over it (a step of lock-step's own, beside the
    // window) runs as fetched, as the interpreter's step runs it; a block compiled there now
    // would run the new word.
    const u32 ia = arm9Cpu.instructionAddress;
    const bool stale =
        ahead::Main(ia) &&
        arm9Cpu.instruction != ((arm9Cpu.CPSR & CPSR_T) ? bus::Load<2>(mmu.mainRam, ia & mmu.mainRamMask16)
                                                        : bus::Load<4>(mmu.mainRam, ia & mmu.mainRamMask32));
    w.passCompiled += Arm9Compiled();
    last9 = VL_UNLIKELY(stale)
                ? step_detail::Step<ARMCPU_ARM9, KIND>()
                : StepCpu<ARMCPU_ARM9, true, KIND>(Arm9Budget(a9, a7, target), start + (u64)a9);
    a9 += (s32)last9;
    // The steps lock-step makes next while the window stays open with room for a block, no check
    // is asked for and the steps ahead wrote no main RAM (nothing the ARM9's fetches or blocks must
    // look at): where the ARM9's code is cold, the interpreter's steps, counted as the miss path
    // counts them (which would find the code so again), without the rest of the loop.
    while (w.steps != 0 && a9 <= w.lastStart && a9 < target && a7 - a9 >= JitMinBudget - 1 &&
           !CheckRequested() && mainRamAheadWritten == 0) {
        if (target - a9 >= JitMinBudget) {
            const u32 addr = arm9Cpu.instructionAddress;
            void** entry = Jit_SlotOf<ARMCPU_ARM9>(addr);
            if (entry == nullptr || *entry != nullptr ||
                Jit_WarmAt(addr, jitWarmUpVisits, jitWarmUpCycles, start + (u64)a9))
                break;
        }
        currentTime = start + (u64)a9;
        last9 = step_detail::Step<ARMCPU_ARM9, KIND>();
        a9 += (s32)last9;
    }
    w.arm9Step = false;
    a7 = w.runnerA7;
    last7 = w.runnerLast7;
    arm9IoSettle = nullptr;
    const s32 last = (s32)((s64)currentTime - (s64)start);
    // The ARM9's next instruction, fetched by its last one, or the block compiled there reads
    // what the steps ahead wrote: lock-step has the steps that start before that instruction
    // first, the rest after; the fields are fetched again.
    if (VL_UNLIKELY(mainRamAheadWritten != 0) && w.steps != 0 && Arm9FetchSeesWrites()) {
        Arm7Rewind<KIND>(a7, last7, last - 1, start);
        const u32 ia = arm9Cpu.instructionAddress;
        arm9Cpu.instruction = (arm9Cpu.CPSR & CPSR_T) ? bus::Load<2>(mmu.mainRam, ia & mmu.mainRamMask16)
                                                      : bus::Load<4>(mmu.mainRam, ia & mmu.mainRamMask32);
        return last;
    }
    // An IO access may have settled the window already.
    if (w.steps != 0) {
        if (CheckRequested() && w.lastStart > last && CheckSeesArm7()) {
            Arm7Rewind<KIND>(a7, last7, last, start);
        } else if (a9 > w.lastStart) {
            CloseWindow();
        }
    }
    return last;
}

// The ARM9 left with too little room for a block: the ARM7's steps that keep apart first. Steps
// that start before the ARM9's next one are lock-step's own: only a window reaching past it stays
// open (the ARM7 steps no more until then).
template <int KIND>
__attribute__((noinline)) void TryArm7Ahead(s32& a7, u32& last7, s32 a9, s32 target, u64 start) {
    ahead::Window& w = aheadWindow;
    if (w.cooldown != 0) {
        --w.cooldown;
        return;
    }
    Arm7Ahead<KIND>(a7, last7, AheadLimit(a9, target), start);
    if (w.steps != 0 && w.lastStart < a9) CloseWindow();
}

// Passes that let the ARM7 go ahead cost a little more each step: they are taken where the ARM7
// runs from its own RAM or main RAM, its stores run no hook or watch, and the last such passes took enough
// steps ahead; a pass that took fewer makes the next tries wait longer. The steps ahead give the
// ARM9 room for its blocks: where it found none beside them (code run too rarely to compile, an
// interrupt handler run a few times a frame, whose every step there takes the recompiler's
// miss path) the tries wait up to 16,383 passes: the halted passes count too, and a frame of
// such code has about a thousand.
VL_FORCEINLINE bool AheadPass() {
    ahead::Window& w = aheadWindow;
    if (w.passCooldown != 0) {
        --w.passCooldown;
        return false;
    }
    if (!ahead::Reach(arm7Cpu.instructionAddress) || (arm7Cpu.haltFlags & 5) != 0 || !MemAccess_WritesPlain())
        return false;
    w.passSteps = 0;
    w.passCompiled = 0;
    return true;
}
// The end of a pass of AheadPass. Steps still ahead (a reschedule ended the pass before the ARM9
// passed them) stay in the window: the next pass goes on with it, or it is taken back before a
// pass that cannot (Runners_SettleAhead).
VL_FORCEINLINE void EndAheadPass() {
    ahead::Window& w = aheadWindow;
    runnerThread = false;
    const bool cold = w.passSteps != 0 && w.passCompiled == 0;
    if (w.passSteps < ahead::Window::PASS_STEPS_WORTH || cold) {
        const u32 most = cold ? ahead::Window::MAX_COLD_PASS_PENALTY : ahead::Window::MAX_PASS_PENALTY;
        w.passPenalty = w.passPenalty * 2 + 1 < most ? w.passPenalty * 2 + 1 : most;
        w.passCooldown = w.passPenalty;
    } else {
        w.passPenalty = 0;
    }
}

} // namespace
