#pragma once
// A block's ways out into other compiled code: the tests every way into a block makes, the link
// to a block at a fixed or a run-time target, the loop back into the block's own code, and the
// tail jumps that links become after register allocation.
#include <asmjit/x86.h>
#include <vector>

#include "recompiler/block_tables.h"
#include "recompiler/emit_common.h"

namespace jit_block {
// The table entry the runners would look the block at start up in, as a constant, and the test
// that the memory is still mapped there; null where the mapping depends on more (shared WRAM,
// the ARM7's WRAM below 0x03800000, where WRAMCNT maps either). From 0x03800000 the ARM7 always
// sees its own WRAM, and below 0x4000 its BIOS (which nothing writes: the reset empties it).
template <int P> void** FixedSlotOf(u32 start) {
    if ((start & 0x0F000000) == 0x02000000) return Jit_SlotOf<P>(start);
    if (P == ARMCPU_ARM9 && start < 0x02000000) return Jit_SlotOf<P>(start);
    if (P == ARMCPU_ARM7 && ((start & 0x0F800000) == 0x03800000 || start < 0x4000))
        return Jit_SlotOf<P>(start);
    return nullptr;
}

// What every way into a compiled block other than the runners' own tests first: the check byte
// clear and the cycles below budget, the test between a block's own instructions. Where the
// runners would step the interpreter (room under their minimum) the block gives the same
// results, and jumping on costs less than going back to them.
void EmitEntryTest(JitEmitContext& c, const jit_emit::Near& check, const asmjit::Label& fail);

// For a block at the fixed address mapped (main RAM, the instruction TCM or the ARM7's WRAM):
// the memory still mapped where the block was compiled from. Main RAM's size never changes while
// blocks exist (Jit_NotePassStart) and the ARM7's WRAM stays, so only the TCM's limit is tested.
void EmitMappingTest(JitEmitContext& c, u32 mapped, const asmjit::Label& fail);

// currentTime as the runners set it before an instruction cycles into the block: the time base
// and those cycles (the ARM7's count twice).
template <int P> void EmitEntryTime(JitEmitContext& c, const asmjit::x86::Gp& cycles);

// The jump to a linked block's code fn with the cycles so far, whose total this block returns:
// emitted as a call, which MakeTailJumps turns into this block's epilogue and a jump (calls).
void EmitLinkCall(JitEmitContext& c, std::vector<asmjit::InvokeNode*>& calls, const asmjit::x86::Gp& fn);

// After register allocation: each link's call, whose total the block returns as it stands,
// becomes the block's epilogue and a jump to the callee, which then returns to this block's
// caller. Chains of linked blocks run without growing the host stack or returning through each
// other. False when a call is not followed by the return (nothing changed then for it).
bool MakeTailJumps(asmjit::x86::Compiler& cc, asmjit::FuncNode* func,
                   const std::vector<asmjit::InvokeNode*>& calls);

// After the prologs and epilogs are in: compiled code is entered with the host stack aligned for
// a call (jitEnter calls the first block from an aligned stack, and links jump with it as they
// found it), so a block's frame reserves only its own stack area, most often none: no
// adjustment at its entries and before its links' jumps. False where the frame asks for more
// than a plain adjustment (nothing changed then).
bool AlignedEntryFrame(asmjit::x86::Compiler& cc, asmjit::FuncNode* func);

// A block whose last instruction branches back to its start runs again inside its own code when
// the runners would enter it next with the same state: the flow reached its start, the check
// byte is clear, the cycles are below budget and its table entry still holds it.
// taken: the flow is known to have gone back (an unconditional branch, or the taken way of a
// conditional one), so the address needs no test.
// A branch into the block's own body (target, whose code starts at into) goes there the same way,
// where its entry would run the code: while the block holds its own entry it holds that one,
// and an entry inside a straight run tests that the rest of the run fits (runRest, its cycles,
// added on the way in: the run's one add stands in front of its first member).
template <int P>
void EmitLoopBack(JitEmitContext& c, const jit_emit::Near& check, u32 start, const JitBlock* self,
                  const asmjit::Label& top, const asmjit::Label& exit, bool taken, u32 target = 0,
                  u32 runRest = 0);

// An exit to target, a fixed address: when the flow went there and the block of this tag
// compiled there may go on (as for the loop back), that block is entered straight from here
// with the cycles so far, through a link cell that holds it while it is compiled, and returns
// to this block's caller; else (and for the code of a branch to itself, which runs alone) fail.
// target 0: the flow's address and instruction set at run time (a return, a load into R15),
// whose entry in main RAM is looked up here as the runners would: its first block is entered
// when it is a compiled one of that tag (its linkTag) and address.
// flowKnown: the flow is known to be at target in this instruction set.
template <int P>
void EmitLink(JitEmitContext& c, const jit_emit::Near& check, std::vector<asmjit::InvokeNode*>& calls,
              u32 target, u32 tag, const asmjit::Label& fail, bool flowKnown = false);
} // namespace jit_block
