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
// Kept in the ARM9's record (ArmCpu::runWindow), near the fields compiled code reads most.
inline constexpr JitRunWindow& jitWindow = arm9Cpu.runWindow;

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

// The runners' step into the block of entry (the first or second of its list whose tag and
// address are the processor's), else the miss path.
template <int P, int KIND> VL_FORCEINLINE u32 Jit_StepThroughEntry(void** entry) {
    const ArmCpu& cpu = CpuOf<P>();
    const JitBlock* b = static_cast<const JitBlock*>(*entry);
    if (VL_UNLIKELY(b == nullptr)) return Jit_Miss<P, KIND>(entry);
    const u32 tag = Jit_Tag<P>(cpu.CPSR, KIND == step_detail::STEP_FAST_ADVANCED);
    const u32 addr = cpu.instructionAddress;
    if (VL_LIKELY(b->tag == tag && b->address == addr)) return jitEnter(b->code);
    // Code both processors run: the other processor's block first in the entry (or the block of
    // another address that mirrors this one's memory).
    b = b->other;
    if (b != nullptr && b->tag == tag && b->address == addr) return jitEnter(b->code);
    return Jit_Miss<P, KIND>(entry);
}

template <int P, int KIND> VL_FORCEINLINE u32 Jit_Step() {
    if constexpr (KIND == step_detail::STEP_CHECKED) {
        return step_detail::Step<P, KIND>();
    } else {
        const ArmCpu& cpu = CpuOf<P>();
        const u32 addr = cpu.instructionAddress;
        // Main RAM: the slot of the entry first (the first level's page for addr holds it).
        if (VL_LIKELY((addr & 0x0F000000) == 0x02000000)) {
            const u32 index = (addr & mmu.mainRamMask8) >> 1;
            const JitSlot& s = jit_detail::mainRamSlots[index];
            constexpr u32 KIND_TAG = Jit_Tag<P>(0, KIND == step_detail::STEP_FAST_ADVANCED);
            if (VL_LIKELY(s.key == Jit_SlotKey(addr, cpu.CPSR) && (s.kind & ~JIT_SLOT_LINK) == KIND_TAG))
                return jitEnter(s.code);
            return Jit_StepThroughEntry<P, KIND>(&jit_detail::mainRamTable[index]);
        }
        void** entry = Jit_SlotOf<P>(addr);
        if (VL_UNLIKELY(entry == nullptr)) return Jit_Uncached<P, KIND>();
        return Jit_StepThroughEntry<P, KIND>(entry);
    }
}
