#pragma once
// What the instruction emitters share: the compile context of the instruction and the operands
// of guest state. An emitter returns false, before emitting anything, to leave the instruction
// to its interpreter handler.
//
// Emitter families, one file each: thumb_alu.cpp (moves, logical operations, additions,
// subtractions, comparisons, shifts). Planned for the ARM families: arm_branch.cpp,
// arm_dataproc.cpp, arm_multiply.cpp, arm_ldrstr.cpp, arm_halfword.cpp, arm_block.cpp,
// arm_swap.cpp, arm_psr.cpp, arm_coproc_swi.cpp; Thumb branches, loads and stores and the stack
// in thumb_branch.cpp, thumb_mem.cpp and thumb_stack.cpp.
#include <asmjit/x86.h>
#include <array>
#include <cstddef>

#include "cpu/armcpu.h"
#include "types.h"

struct JitEmitContext {
    asmjit::x86::Compiler& cc;
    asmjit::x86::Gp cpu;    // address of the processor's record
    asmjit::x86::Gp cycles; // the block's cycles so far (32-bit)
    int cpuIndex = 0;
    bool advanced = false; // advanced timing: fetch costs come from the run-time state
    u32 address = 0;       // of the instruction
    u32 nextWord = 0;      // the instruction after it, as the block compiled it
};

// An emitter of one Thumb class; only called for an instruction that is not the block's last.
using JitThumbEmitter = bool (*)(JitEmitContext&, u32 word);
extern const std::array<JitThumbEmitter, 1024> JitThumbEmitters;

namespace jit_emit {
inline asmjit::x86::Mem Reg(const JitEmitContext& c, u32 r) {
    return asmjit::x86::dword_ptr(c.cpu, (s32)(offsetof(ArmCpu, R) + 4 * r));
}
inline asmjit::x86::Mem Field(const JitEmitContext& c, size_t offset) {
    return asmjit::x86::dword_ptr(c.cpu, (s32)offset);
}
inline asmjit::x86::Mem Cpsr(const JitEmitContext& c) {
    return Field(c, offsetof(ArmCpu, CPSR));
}

// The end of a Thumb instruction as the interpreter's step leaves it: the next instruction
// prefetched (the block's own next word), its cycles added (basic timing: the fetch costs 1
// and the step costs its execute cycles).
inline void ThumbAdvance(JitEmitContext& c, u32 execCycles) {
    const u32 next = c.address + 2;
    c.cc.mov(Field(c, offsetof(ArmCpu, instructionAddress)), next);
    c.cc.mov(Reg(c, 15), next + 4);
    c.cc.mov(Field(c, offsetof(ArmCpu, nextFetchAddress)), next + 2);
    c.cc.mov(Field(c, offsetof(ArmCpu, instruction)), c.nextWord);
    c.cc.add(c.cycles, execCycles);
}
} // namespace jit_emit
