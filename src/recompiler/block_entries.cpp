// Entries into a compiled block's middle.
#include "recompiler/block_entries.h"

#include "core/corestate.h"
#include "cpu/armcpu.h"
#include "recompiler/dispatch.h"

using namespace asmjit;

// The entries into a block's middle, after its code: the instruction where a budget cut leaves
// the flow (after each budget test: every instruction outside a straight run, and each run's
// first) entered with the cycles spent (as a block is) sets up what the code after that
// instruction's start holds in registers and jumps there. Entered anywhere the interpreter's
// runners would step from, they give its results: the code at an instruction's start reads
// nothing that the ones before it left in registers, and its pipeline fields are in the record
// (a budget exit stores them, a link stores them with its fetch) or pending for the code to
// store. A run runs to its end without a budget test: its entry goes on only where the run fits
// in the budget, as the test before it (added with the prolog, see AddEntryPrologs).
MidEntryCode EmitMidEntries(JitEmitContext& c, const std::vector<u8>& inRun,
                            const std::vector<Label>& startOf, const std::vector<u32>& memberCost,
                            const Label& dispatch, const jit_emit::Near& check, u32 count) {
    x86::Compiler& cc = c.cc;
    MidEntryCode e{std::vector<Label>(count), std::vector<u32>(count, 0)};
    JumpAnnotation* targets = cc.newJumpAnnotation();
    for (u32 k = 1; k < count; ++k) {
        if (inRun[k] && inRun[k - 1]) continue;
        e.labels[k] = cc.newLabel();
        targets->addLabel(e.labels[k]);
        for (u32 j = k; j < count && inRun[j]; ++j)
            e.runCycles[k] += memberCost[j];
    }
    if (targets->labelIds().empty()) return e;
    cc.bind(dispatch);
    cc.jmp(c.cpu, targets);
    for (u32 k = 1; k < count; ++k) {
        if (!e.labels[k].isValid()) continue;
        cc.bind(e.labels[k]);
        cc.mov(c.cycles, x86::edi); // the block's argument
        cc.mov(c.cpu, imm(reinterpret_cast<uintptr_t>(c.cpuIndex == ARMCPU_ARM9 ? &arm9Cpu : &arm7Cpu)));
        // The runners' globals are reached from the record's register (a register of their own
        // only beyond its reach).
        const auto reload = [&](const jit_emit::Near& n, const void* p) {
            if (n.base.id() != c.cpu.id()) cc.mov(n.base, imm(reinterpret_cast<uintptr_t>(p)));
        };
        reload(check, &runnerCheckRequested);
        reload(c.window, &jitWindow);
        reload(c.now, &currentTime);
        cc.jmp(startOf[k]);
    }
    return e;
}

// Each mid entry starts with the block's prolog, as its first instruction does. An entry into a straight run
// first tests that the run fits (the cycles in the argument register, no register of the block's in use yet);
// where it does not, it jumps in its place to stepOne, which takes the entry's instruction through the
// interpreter's step and returns to the block's caller.
bool AddEntryPrologs(x86::Compiler& cc, FuncNode* func, const MidEntryCode& e, u64 stepOne, bool prolog) {
    for (size_t k = 0; k < e.labels.size(); ++k) {
        if (!e.labels[k].isValid()) continue;
        LabelNode* node = nullptr;
        if (cc.labelNodeOf(&node, e.labels[k]) != kErrorOk || node == nullptr) return false;
        cc.setCursor(node);
        if (e.runCycles[k] != 0) {
            const Label fits = cc.newLabel();
            cc.lea(x86::ecx, x86::ptr(x86::rdi, (s32)e.runCycles[k]));
            cc.mov(x86::rax, imm(reinterpret_cast<uintptr_t>(&jitWindow.budget)));
            cc.cmp(x86::ecx, x86::dword_ptr(x86::rax));
            cc.jb(fits);
            cc.mov(x86::rax, imm(stepOne));
            cc.jmp(x86::rax);
            cc.bind(fits);
        }
        if (prolog && cc.emitProlog(func->frame()) != kErrorOk) return false;
    }
    return true;
}
