#pragma once
// Run-time helpers called by compiled code, and the block compiler's entry points.
#include "recompiler/block_tables.h"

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
// Counts a visit of the dispatch to cold code at addr; true once addr has had visits of them.
bool Jit_Warm(u32 addr, u32 visits);
// The same with a count that halves for each span of spanCycles ARM9 cycles (0: never).
bool Jit_WarmOver(u32 addr, u32 visits, u64 spanCycles);
// Whether the interpreter ran the instruction at addr at least an eighth of the warm-up's
// visits before it was compiled (always true without a warm-up).
bool Jit_HasRun(u32 addr);
// Whether the interpreter has run the instruction at addr since the reset (a decayed count that
// was not visited again still counts; always true without a warm-up).
bool Jit_HasEverRun(u32 addr);
void Jit_ReleaseCode(JitBlockFn code);
// The instruction word at a (the code memories read as the fetch reads them, no timing).
template <int P, bool THUMB> u32 JitHelper_CodeWord(u32 a);
