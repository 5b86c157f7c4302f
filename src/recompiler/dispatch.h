#pragma once
// The runners' step with the recompiler: the block at the processor's address, compiled on a
// miss. Passes with hooks, watch lists or debugger checks keep the interpreter's step.
#include "cpu/step_inline.h"
#include "recompiler/runtime.h"

// Set by the runners before each block: a block starts another instruction only while its cycles
// are below budget, so it stops exactly where the interpreter's runners would step the other
// processor or end the pass, and it keeps currentTime as those runners would (timeBase + its
// cycles, doubled on the ARM7) for the handlers that read the time. A block zeroes budget to
// leave after the current instruction (a memory helper's access that asked for the runners).
struct JitRunWindow {
    u32 budget = 0;
    u64 timeBase = 0;
};
extern JitRunWindow jitWindow;

// Below this many cycles of room a compiled block would run a few instructions, and entering
// it costs more than the interpreter's steps (which give the same result). In lock-step most
// rooms are small: 16 halves the cost of the two processors' passes against 8.
constexpr s32 JitMinBudget = 16;

// Main RAM's size the compiled blocks were filed under. A savestate sets the size after the
// load's reset: a pass that finds another size starts with empty tables (links into main RAM do
// not test it).
extern u32 jitFiledMainRamMask;
void Jit_MainRamResized();
inline void Jit_NotePassStart() {
    if (VL_UNLIKELY(mmu.mainRamMask8 != jitFiledMainRamMask)) Jit_MainRamResized();
}

template <int P, int KIND> VL_FORCEINLINE u32 Jit_Step() {
    if constexpr (KIND == step_detail::STEP_CHECKED) {
        return step_detail::Step<P, KIND>();
    } else {
        const ArmCpu& cpu = CpuOf<P>();
        void** slot = Jit_SlotOf<P>(cpu.instructionAddress);
        if (VL_UNLIKELY(slot == nullptr)) return Jit_Uncached<P, KIND>();
        const JitBlock* b = static_cast<const JitBlock*>(*slot);
        if (VL_UNLIKELY(b == nullptr)) return Jit_Miss<P, KIND>(slot);
        const u32 tag = Jit_Tag<P>(cpu.CPSR, KIND == step_detail::STEP_FAST_ADVANCED);
        const u32 addr = cpu.instructionAddress;
        if (VL_LIKELY(b->tag == tag && b->address == addr)) return jitEnter(b->code);
        // Code both processors run: the other processor's block first in the entry (or the
        // block of another address that mirrors this one's memory).
        b = b->other;
        if (b != nullptr && b->tag == tag && b->address == addr) return jitEnter(b->code);
        return Jit_Miss<P, KIND>(slot);
    }
}
