#pragma once
// Entries into a compiled block's middle: each instruction where a budget cut leaves the flow
// (after each budget test: every instruction outside a straight run, and each run's first)
// gets code that enters the block there, so that the runners and links resume inside the
// block instead of compiling another from that address.
#include <asmjit/x86.h>
#include <vector>

#include "recompiler/emit_common.h"

// The entries' labels by instruction (none for the first and inside runs) and the cycles of
// the straight run each starts (0: none).
struct MidEntryCode {
    std::vector<asmjit::Label> labels;
    std::vector<u32> runCycles;
};

// The block's entries, their labels new and not bound yet. inRun and memberCost by
// instruction: whether it belongs to a straight run, its cost as a run member.
MidEntryCode PlanMidEntries(asmjit::x86::Compiler& cc, const std::vector<u8>& inRun,
                            const std::vector<u32>& memberCost, u32 count);

// Emits the entries after the block's code (the compiler's cursor at its end), reached for the
// register allocator through an indirect jump at dispatch that never runs. startOf by
// instruction: the label its code starts at (or code that loads what it holds pending first);
// check: where the code reaches the runners' check byte.
void EmitMidEntries(JitEmitContext& c, const MidEntryCode& e, const std::vector<asmjit::Label>& startOf,
                    const asmjit::Label& dispatch, const jit_emit::Near& check);

// After register allocation: the block's prolog at each entry, behind a test that a run fits
// in the budget where the entry starts one; stepOne steps the instruction in its place where
// it does not (JitHelper_StepAt); prolog: the allocator's frame has one. False when a label or
// the prolog fails.
bool AddEntryPrologs(asmjit::x86::Compiler& cc, asmjit::FuncNode* func, const MidEntryCode& e, u64 stepOne,
                     bool prolog);

// The entries assembled after the block's serialized code, for a block whose own assignment
// holds the record's address and the cycles in one host register each throughout (cpu,
// cycles) and whose code reaches the runners' globals from the record's register: each the
// run's test as AddEntryPrologs adds it, the cycles from the argument register (with those of
// the run it starts, added in front of the run's first member), the record's address, a jump to
// its instruction's code. Costs no node of the block's passes; errors go to the holder's handler.
void AssembleMidEntries(asmjit::x86::Assembler& a, const MidEntryCode& e,
                        const std::vector<asmjit::Label>& startOf, int cpuIndex, u32 cpu, u32 cycles,
                        u64 stepOne);
