#pragma once
// How the block compiler reads the guest words it compiles: where a block ends, which
// instructions touch the pipeline fields, memory or the flow, where a fixed branch goes, the
// plan of a block's straight runs and the start of the loop a block runs in.
#include <vector>

#include "cpu/step_inline.h"
#include "types.h"

namespace jit_block {
constexpr u32 ARM_B_SELF = 0xEAFFFFFE;
constexpr u32 THUMB_B_SELF = 0xE7FE;

// Flow the straight line cannot follow past: the block ends after such an instruction. This
// only shortens blocks; the run-time exit test is what keeps them exact. A conditional branch
// with a fixed target does not end it: where it is not taken the block goes on, where it is the
// exit test after it leaves.
bool EndsBlock(bool thumb, u32 w);

// Instructions whose emitted code reads none of the pipeline fields and calls nothing: data
// processing and the Thumb ALU forms that name no R15. The fields a straight instruction
// before them left pending stay so across them. The single and block transfers that name no
// R15 (Thumb: all but POP {PC}) too, and the loads of a literal (R15 plus an offset, a constant
// to their emitters): their emitters store the pending fields on the paths that call a helper or
// a handler. So do the branches to a fixed target in the instruction set
// (FinishBranch) and the first half of a Thumb BL.
bool LeavesFieldsAlone(bool thumb, u32 w);

// Flows to a register target that leave their own pending fields to the prefetch of the target
// (jit_emit::EmitFlowFetch), which overwrites them or stores what its other paths read: the
// Thumb BL and BLX second halves, BX and BLX by a register other than R15, and the ARM BX and
// BLX by such a register without a condition.
bool FlowTakesFields(bool thumb, u32 w);

// The Thumb register operations beyond the low registers that name no R15 (ADD, CMP and MOV of
// high registers) and the address forms (ADD Rd, PC/SP, #imm; ADD/SUB SP, #imm): they read and
// write registers only, as the low-register ALU forms do (ADD Rd, PC folds the address).
bool ThumbHighOrAddress(u32 w);

// Flow to an address only known at run time within the instruction set or out of it: BX, a
// load or a write of R15 (not an exception entry).
bool ReturnsOrJumps(bool thumb, u32 w);

// Data processing and branches to a fixed target, which write no memory (a stub after them may
// keep the compiled word).
bool WritesNoMemory(bool thumb, u32 w);

// The target of a branch whose target is fixed by its word and which keeps the instruction set
// (ARM B and BL, Thumb B and B<cond>), or 1 (no such target).
u32 FixedBranchTarget(bool thumb, u32 w, u32 a);

// The instruction word at a, read without timing, as the compiler reads code.
template <int P, bool THUMB> u32 Fetch(u32 a) {
    return THUMB ? step_detail::FetchRead<P, 2>(a) : step_detail::FetchRead<P, 4>(a);
}

// The plan of a block's straight runs: a run of pure instructions with constant costs has no
// budget test of its own; the test after the instruction before it takes their cycles in, so
// that it leaves there whenever one of theirs would have left (the runners step those
// instructions then). Within a run, flags that the instructions after set again unread are not
// stored; those of a pure instruction outside a run that the ones after set again unread are
// stored only where the budget test after it leaves (flagsAtExit).
//
// Flags may also stay pending in a register from one instruction to the next ones (see
// JitEmitContext::pendingFlags): flagReads tells of each instruction whether its code can run with
// flags pending (NO_PENDING where not) and which flags (N 8, Z 4, C 2, V 1) it reads from CPSR
// itself, not through its condition; flagSets the flags it always sets (0 where conditional) and
// may set; pendFlags whether the flags it sets may be left pending for the instruction after it
// (2: also across loads and stores); transfer: a load (1) or a store (2) that may call a helper
// with flags pending (only a store's runs hooks that may read CPSR: a read hook keeps the runners
// off compiled code).
struct RunPlan {
    std::vector<u8> inRun, flagsDead, flagsAtExit, flagReads, flagSetsAlways, flagSetsMaybe, pendFlags,
        transfer;
};
constexpr u8 NO_PENDING = 0xFF;
template <int P, bool THUMB, bool ADVANCED> RunPlan PlanRuns(const std::vector<u32>& words, u32 start);

// The start of the loop that code at start runs in: the target of the first fixed branch back
// past start that a block from there would reach, the straight run from that target to start
// holding nothing that ends a block. 1 where there is none. Which address of a loop warms up
// first depends on where budget cuts fell; a block compiled from mid-loop ends at the branch
// back and the loop's own start, compiled after it, would end where that block starts: two
// blocks and two dispatches every time round instead of one block looping back.
template <int P, bool THUMB> u32 LoopStartOf(u32 start);

// The index of the branch that closes the loop a block at start runs in (0: no such loop): the
// first branch back to start that the straight line from there reaches within the unit limit and
// start's 16 KiB page, going on past a branch that always goes elsewhere where a branch before it
// in the line goes to the instruction after it (a loop whose rarely taken way lies before its
// usual one, as compilers lay out an if without an else). From the default block size up the
// block holds the whole loop, run or not: each way round then runs inside it instead of through
// a block for each of its pieces, a dispatch and a prolog each.
template <int P, bool THUMB> u32 LoopEndOf(u32 start);
} // namespace jit_block
