// Entries into a compiled block's middle, and an attempt's prologue (block_compile.h).
#include "recompiler/block_entries.h"

#include "core/corestate.h"
#include "cpu/armcpu.h"
#include "recompiler/block_compile.h"
#include "recompiler/dispatch.h"

using namespace asmjit;

namespace {
const ArmCpu* RecordOf(int cpuIndex) {
    return cpuIndex == ARMCPU_ARM9 ? &arm9Cpu : &arm7Cpu;
}

// The test in front of an entry into a straight run (the cycles in the argument register, no
// register of the block's in use yet): where the run does not fit, a jump in its place to
// stepOne, which takes the entry's instruction through the interpreter's step and returns to
// the block's caller.
void EmitRunFits(x86::Emitter& e, u32 runCycles, u64 stepOne) {
    const Label fits = e.newLabel();
    e.lea(x86::ecx, x86::ptr(x86::rdi, (s32)runCycles));
    jit_emit::MovAddress(e, x86::rax, &jitWindow.budget);
    e.cmp(x86::ecx, x86::dword_ptr(x86::rax));
    e.short_().jb(fits); // over the two instructions below
    jit_emit::MovAddress(e, x86::rax, reinterpret_cast<const void*>(stepOne));
    e.jmp(x86::rax);
    e.bind(fits);
}
} // namespace

// The entries into a block's middle, after its code: the instruction where a budget cut leaves
// the flow (after each budget test: every instruction outside a straight run, and each run's
// first) entered with the cycles spent (as a block is) sets up what the code after that
// instruction's start holds in registers and jumps there. Entered anywhere the interpreter's
// runners would step from, they give its results: the code at an instruction's start reads
// nothing that the ones before it left in registers, and its pipeline fields are in the record
// (a budget exit stores them, a link stores them with its fetch) or pending for the code to
// store. A run runs to its end without a budget test: its entry goes on only where the run fits
// in the budget, as the test before it (added with the prolog, see AddEntryPrologs).
MidEntryCode PlanMidEntries(x86::Compiler& cc, const std::vector<u8>& inRun,
                            const std::vector<u32>& memberCost, u32 count) {
    MidEntryCode e{std::vector<Label>(count), std::vector<u32>(count, 0)};
    for (u32 k = 1; k < count; ++k) {
        if (inRun[k] && inRun[k - 1]) continue;
        e.labels[k] = cc.newLabel();
        for (u32 j = k; j < count && inRun[j]; ++j)
            e.runCycles[k] += memberCost[j];
    }
    return e;
}

void EmitMidEntries(JitEmitContext& c, const MidEntryCode& e, const std::vector<Label>& startOf,
                    const Label& dispatch, const jit_emit::Near& check) {
    x86::Compiler& cc = c.cc;
    JumpAnnotation* targets = cc.newJumpAnnotation();
    for (const Label& l : e.labels)
        if (l.isValid()) targets->addLabel(l);
    if (targets->labelIds().empty()) return;
    cc.bind(dispatch);
    cc.jmp(c.cpu, targets);
    for (size_t k = 1; k < e.labels.size(); ++k) {
        if (!e.labels[k].isValid()) continue;
        cc.bind(e.labels[k]);
        // The block's argument, with the cycles of the run the entry starts (added in front of
        // its first member).
        if (e.runCycles[k] != 0)
            cc.lea(c.cycles, x86::ptr(x86::rdi, (s32)e.runCycles[k]));
        else
            cc.mov(c.cycles, x86::edi);
        jit_emit::MovAddress(cc, c.cpu, RecordOf(c.cpuIndex));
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
}

// Each mid entry starts with the block's prolog, as its first instruction does, behind the test
// that its run fits.
bool AddEntryPrologs(x86::Compiler& cc, FuncNode* func, const MidEntryCode& e, u64 stepOne, bool prolog) {
    for (size_t k = 0; k < e.labels.size(); ++k) {
        if (!e.labels[k].isValid()) continue;
        LabelNode* node = nullptr;
        if (cc.labelNodeOf(&node, e.labels[k]) != kErrorOk || node == nullptr) return false;
        cc.setCursor(node);
        if (e.runCycles[k] != 0) EmitRunFits(*cc.as<x86::Emitter>(), e.runCycles[k], stepOne);
        if (prolog && cc.emitProlog(func->frame()) != kErrorOk) return false;
    }
    return true;
}

void AssembleMidEntries(x86::Assembler& a, const MidEntryCode& e, const std::vector<Label>& startOf,
                        int cpuIndex, u32 cpu, u32 cycles, u64 stepOne) {
    for (size_t k = 1; k < e.labels.size(); ++k) {
        if (!e.labels[k].isValid()) continue;
        a.bind(e.labels[k]);
        if (e.runCycles[k] != 0) EmitRunFits(*a.as<x86::Emitter>(), e.runCycles[k], stepOne);
        if (e.runCycles[k] != 0)
            a.lea(x86::gpd(cycles), x86::ptr(x86::rdi, (s32)e.runCycles[k]));
        else if (cycles != x86::Gp::kIdDi)
            a.mov(x86::gpd(cycles), x86::edi);
        jit_emit::MovAddress(a, x86::gpq(cpu), RecordOf(cpuIndex));
        a.jmp(startOf[k]);
    }
}

namespace jit_compile {
// Entries and prologue, first half: a fresh code holder (the log's block header written) for
// this attempt. Runs before cc attaches, so the emitter sees the logger.
template <int P, int KIND, bool THUMB> bool BlockCompile<P, KIND, THUMB>::ResetCode() {
    code.reset();
    code.init(rt.environment());
    code.setErrorHandler(&eh);
    if (CodeLog()) {
        fprintf(CodeLog(), "=== block %08X %c%d\n", start, THUMB ? 'T' : 'A', P);
        logger.addFlags(FormatFlags::kMachineCode);
        code.setLogger(&logger);
    }
    return true;
}

// The block's function: one argument (the cycles) and nothing saved.
template <int P, int KIND, bool THUMB> FuncNode* BlockCompile<P, KIND, THUMB>::AddFunc() {
#ifndef NDEBUG
    cc.addDiagnosticOptions(DiagnosticOptions::kValidateIntermediate);
#endif
    FuncNode* f = cc.addFunc(FuncSignatureT<uint32_t, uint32_t>());
    // Nothing to save: jitEnter keeps the callee-saved registers for the whole chain of blocks.
    f->frame()._preservedRegs[RegGroup::kGp] &= Support::bitMask(x86::Gp::kIdSp);
    return f;
}

// Entries and prologue: the record's register, the runners' globals, begin and the label a
// loop back to the start jumps to. The virtual registers are made in this order (cpu, cycles,
// begin) before any instruction's: the assignment and the log depend on it.
template <int P, int KIND, bool THUMB> void BlockCompile<P, KIND, THUMB>::Prologue() {
    func->setArg(0, c.cycles);
    c.blockStart = start;
    c.cpuIndex = P;
    c.thumb = THUMB;
    c.advanced = KIND == STEP_FAST_ADVANCED;
    c.advanceHelper = reinterpret_cast<u64>(&JitHelper_Advance<P, KIND>);
    c.codeWordHelper = reinterpret_cast<u64>(&JitHelper_CodeWord<P, THUMB>);
    jit_emit::MovAddress(cc, c.cpu, &CpuOf<P>());
    cpuSet = cc.cursor()->as<InstNode>();
    exit = cc.newLabel();
    // The runners' globals reached from the record's register, as the others the code reads.
    c.window = jit_emit::NearGlobal(c, &jitWindow, sizeof jitWindow);
    c.now = jit_emit::NearGlobal(c, &currentTime, sizeof currentTime);
    c.check = jit_emit::NearGlobal(c, &runnerCheckRequested, sizeof runnerCheckRequested);
    // currentTime at the exit is the start of the instruction the block leaves after, as the
    // runners would have set it (the first's too: a link or a loop back entering the block
    // leaves it to the block). begin holds those cycles on the way to exit; each instruction's
    // exits go through exitOf[i], which sets it.
    begin = jit_emit::NewU32(cc, "begin");
    top = cc.newLabel();
    cc.bind(top);
}

#define VL_INSTANTIATE(P, KIND, THUMB)                                                                       \
    template bool BlockCompile<P, KIND, THUMB>::ResetCode();                                                 \
    template FuncNode* BlockCompile<P, KIND, THUMB>::AddFunc();                                              \
    template void BlockCompile<P, KIND, THUMB>::Prologue();
VL_EACH_BLOCK_KIND(VL_INSTANTIATE)
#undef VL_INSTANTIATE
} // namespace jit_compile
