#pragma once
// Run-time helpers called by compiled code, and the block compiler's entry points.
#include "core/corestate.h"
#include "recompiler/block_tables.h"
#include "recompiler/jit.h"

// One instruction through its interpreter handler, as the interpreter's step runs it: the
// condition (ARM), the handler, the prefetch of the next instruction and the cycle combination.
template <int P, int KIND, bool THUMB> u32 JitHelper_Step(u64 handler, u32 word);
// The interpreter's step of the instruction at the processor's address after cycles spent in
// the runners' window (currentTime set as they would): cycles plus its cycles. Where an entry
// into a block's middle cannot run the block's code, it jumps here in its place.
template <int P, int KIND> u32 JitHelper_StepAt(u32 cycles);
// What the step does after a handler that took execCycles: the prefetch of the next instruction
// from the record's fields and the cycle combination. Ends emitted instructions whose prefetch
// is not folded at compile time.
template <int P, int KIND> u32 JitHelper_Advance(u32 execCycles);

// The block of the processor's current address: compiled (or, past the compile limit or after a
// compile error, the interpreter's step) and run.
template <int P, int KIND> u32 Jit_Miss(void** slot);
// A step at an address outside every cached memory.
template <int P, int KIND> u32 Jit_Uncached();

// Counts a compile of the span holding addr; false once the span is spent.
bool Jit_CountCompile(u32 addr);
// The dispatches of cold code at each halfword's address (bits 1-23) towards the warm-up (a
// nonzero count is listed for the reset), and where the count's current span began, in units of
// 2^JIT_WARM_STAMP_SHIFT ARM9 cycles (wrapping: a stamp from about 3,800 frames before reads as
// recent, which only compiles a block sooner); side by side, one cache line for both.
struct JitVisitCount {
    u16 visits, since;
};
extern JitVisitCount jitVisitCounts[0x800000];
constexpr u32 JIT_WARM_STAMP_SHIFT = 16;

// Jit_WarmAt's visits that start a count or end a span.
bool Jit_WarmAnew(u32 addr, u32 visits, u64 spanCycles, u64 now);
// Counts a visit at time now of the dispatch to cold code at addr; true once addr has had visits
// of them. The count halves for each span of spanCycles ARM9 cycles (0: never). Every step of
// cold code comes here: a visit within its count's span is counted in line.
VL_FORCEINLINE bool Jit_WarmAt(u32 addr, u32 visits, u64 spanCycles, u64 now) {
    JitVisitCount& count = jitVisitCounts[(addr >> 1) & 0x7FFFFF];
    if (count.visits >= visits) return true;
    const u32 since = (u16)((u16)(now >> JIT_WARM_STAMP_SHIFT) - count.since);
    if (VL_UNLIKELY(count.visits == 0 || since >= (u32)(spanCycles >> JIT_WARM_STAMP_SHIFT)))
        return Jit_WarmAnew(addr, visits, spanCycles, now);
    ++count.visits;
    return false;
}
// The same at the current time.
inline bool Jit_WarmOver(u32 addr, u32 visits, u64 spanCycles) {
    return Jit_WarmAt(addr, visits, spanCycles, currentTime);
}
// The same over the ARM9's span.
inline bool Jit_Warm(u32 addr, u32 visits) {
    return Jit_WarmOver(addr, visits, jitWarmUpCycles);
}
// Whether the interpreter ran the instruction at addr at least an eighth of the warm-up's
// visits before it was compiled (always true without a warm-up).
bool Jit_HasRun(u32 addr);
// Whether the interpreter has run the instruction at addr since the reset (a decayed count that
// was not visited again still counts; always true without a warm-up).
bool Jit_HasEverRun(u32 addr);
void Jit_ReleaseCode(JitBlockFn code);
// The instruction word at a (the code memories read as the fetch reads them, no timing).
template <int P, bool THUMB> u32 JitHelper_CodeWord(u32 a);
