#pragma once
// One attempt at compiling a block, shared by the files of its phases: the instruction loop and
// the driver (block_compiler.cpp), entries and prologue (block_entries.cpp), the exits
// (block_exits.cpp), the layout retry (emit_layout.cpp) and publishing (block_tables.cpp). Each
// file instantiates the members it defines for every kind of block (VL_EACH_BLOCK_KIND).
#include <asmjit/x86.h>
#include <cstdio>
#include <vector>

#include "cpu/step_inline.h"
#include "recompiler/block_entries.h"
#include "recompiler/block_exits.h"
#include "recompiler/block_plan.h"
#include "recompiler/block_tables.h"
#include "recompiler/emit_common.h"
#include "recompiler/emit_nodes.h"
#include "recompiler/runtime.h"

// The kinds of block (processor, timing, instruction set): X(P, KIND, THUMB) for each.
#define VL_EACH_BLOCK_KIND(X)                                                                                \
    X(ARMCPU_ARM9, STEP_FAST_BASIC, false)                                                                   \
    X(ARMCPU_ARM9, STEP_FAST_BASIC, true)                                                                    \
    X(ARMCPU_ARM9, STEP_FAST_ADVANCED, false)                                                                \
    X(ARMCPU_ARM9, STEP_FAST_ADVANCED, true)                                                                 \
    X(ARMCPU_ARM7, STEP_FAST_BASIC, false)                                                                   \
    X(ARMCPU_ARM7, STEP_FAST_BASIC, true)                                                                    \
    X(ARMCPU_ARM7, STEP_FAST_ADVANCED, false)                                                                \
    X(ARMCPU_ARM7, STEP_FAST_ADVANCED, true)

namespace jit_compile {
using namespace asmjit;
using namespace jit_block;
using step_detail::STEP_FAST_ADVANCED;
using step_detail::STEP_FAST_BASIC;

JitRuntime& Runtime();

// The code holder and the compiler live on from compile to compile, keeping their memory (a
// fresh pair allocated its zones' blocks and tables each time).
struct CompileSpace {
    CodeHolder code;
};
CompileSpace& Space();

class ReportingErrorHandler : public ErrorHandler {
  public:
    Error error = kErrorOk;
    void handleError(Error err, const char*, BaseEmitter*) override {
        if (error == kErrorOk) error = err;
    }
};

// With VL_PERF_MAP set, each compiled block is listed in /tmp/perf-PID.map, where perf finds
// the names of generated code.
FILE* PerfMap();
// With VL_JIT_LOG set to a file name, the host code of each compiled block is written there
// with its bytes, for measuring what a block's instructions cost in code size.
FILE* CodeLog();

constexpr u32 NOT_CONSTANT = ~0u;

// An entry into a block's middle: the instruction it starts at and its code's offset from the
// block's.
struct MidEntry {
    u32 index, offset;
};

// One attempt at compiling a block: its phases share the code holder, the emit context and
// the ways out the instruction loop collects. A failed layout sets retry and the driver
// compiles the block again from scratch with the settings retry names.
template <int P, int KIND, bool THUMB> struct BlockCompile {
    static constexpr u32 SIZE = THUMB ? 2 : 4;
    struct PendingExit {
        Label label;
        u32 address, word;
        Label target;
        bool reread; // after an instruction that may write memory: the word read at run time
        u32 cost;    // where target is a begin exit, its cost; else NOT_CONSTANT (the exit)
    };
    struct FlagExit {
        Label label;
        jit_emit::HeldFlags flags;
        Label target;
    };
    // An instruction whose only change of the cycles is one constant add leaves begin to its
    // exits (cycles minus that constant); any other sets it before its code.
    struct BeginExit {
        Label label;
        u32 cost;
    };
    struct LoopBackExit {
        Label label, leave;
    };
    struct LinkExit {
        Label label, leave;
        u32 target;
        jit_emit::PendingFields fields{}; // what the way left pending (a taken way)
    };
    // Ways out that store a branch target's pending fields first (its word read from memory).
    struct TargetFieldsExit {
        Label label, target;
        jit_emit::PendingFields fields;
    };
    // The run's cycles are added in front of its first member, where its test reads them: the
    // add (merged into the one of the instruction before where that ends its code), the test's
    // lea where the instruction's flow tests come between the two, and the way out that takes
    // them back off first.
    struct RunFail {
        Label label, target;
        u32 cycles;
    };
    struct BehindStub {
        Label label;
        jit_emit::FieldStores fields;
        u32 cost;
    };

    BlockCompile(u32 start, u32& count, const JitBlock* self, bool shortJumps, bool allocator)
        : start(start), count(count), self(self), shortJumps(shortJumps), allocator(allocator) {}
    JitBlockFn Run(std::vector<MidEntry>& entries);

    u32 start;
    u32& count;
    const JitBlock* self;
    bool shortJumps, allocator;
    // Set where the attempt failed in a way another layout mends: compile again with these.
    bool retry = false, retryShortJumps = false, retryAllocator = false;

    JitRuntime& rt = Runtime();
    CodeHolder& code = Space().code;
    ReportingErrorHandler eh;
    FileLogger logger{CodeLog()};
    bool codeReady = ResetCode();
    jit_emit::NodeCompiler cc{&code};
    FuncNode* func = AddFunc();
    JitEmitContext c{cc, jit_emit::NewPtr(cc, "cpu"), jit_emit::NewU32(cc, "cycles")};
    const jit_emit::Near& check = c.check;
    std::vector<InvokeNode*> linkCalls;
    const u32 tag = Jit_Tag<P>(THUMB ? (u32)CPSR_T : 0u, KIND == STEP_FAST_ADVANCED);
    InstNode* cpuSet = nullptr; // names the record's host register once assigned
    Label exit, top;
    x86::Gp begin;

    std::vector<PendingExit> stubs;
    std::vector<FlagExit> flagExits;
    std::vector<BeginExit> beginExits;
    std::vector<Label> exitOf;
    std::vector<LoopBackExit> loopBacks;
    std::vector<LinkExit> links, takens;
    std::vector<TargetFieldsExit> targetFieldsExits;
    // Where each instruction's code starts, and the constant cost of each run member (for the
    // entries into the block's middle).
    std::vector<Label> startOf;
    std::vector<u32> memberCost;
    // The fields the straight line leaves pending where each instruction's code starts.
    std::vector<jit_emit::PendingFields> pendingAt;
    // The flags pending where each instruction's code starts: a way in from outside its straight
    // line (an entry, a loop back) loads their index from CPSR first (through loadFlagsOf).
    std::vector<jit_emit::HeldFlags> flagsAt;
    std::vector<Label> loadFlagsOf;

    u32 limit = 0, size = 0;
    bool exact = false;
    u32 loopEnd = 0;
    const JitBlock* through = nullptr;
    bool inside = false;
    std::vector<u32> words;
    RunPlan plan;
    std::vector<u32> deferredNodes, mainNodes;

    // The instruction loop's state from one instruction to the next.
    std::vector<RunFail> runFails;
    InstNode* runCheck = nullptr; // the add the current run's cycles go into
    InstNode* runLea = nullptr;
    u32 runCycles = 0, runBase = 0;
    size_t runFail = ~size_t(0);
    bool planKept = true;
    u32 word = 0, previousWord = 0;
    bool lastStraight = false; // the last instruction's emitted code goes straight on
    bool lastTaken = false;    // the last is a conditional branch whose taken way is in takens
    bool lastDeferred = false; // the last instruction is a branch whose target's fields are pending
    // The last instruction goes on straight into the next, whose fields are pending (its word read
    // where they are stored): the link into the next block leaves them to it.
    bool straightDeferred = false;

    // What the exits leave to the layout.
    BaseNode* exitStart = nullptr;
    const BaseNode* coldFrom = nullptr;
    Label dispatch;
    BaseNode* dispatchTest = nullptr;
    std::vector<Label> entryTargets;
    Label rareFrom, rareTo;
    MidEntryCode entryCode;
    u32 keptWords = 0;
    bool behind = false;
    std::vector<BehindStub> behindStubs;
    InstNode* cyclesUse = nullptr; // names the cycles' and begin's host registers once assigned
    bool assigned = false;
    const u64 stepOne = reinterpret_cast<u64>(&JitHelper_StepAt<P, KIND>);

    bool ResetCode();
    FuncNode* AddFunc();
    void Prologue();
    void ReadWords();
    void EmitInstructions();
    bool EmitInstruction(u32 i);
    void EmitBudgetTest(u32 i, u32 a, u32 nextWord, bool emitted, const Label& leave, BaseNode* before);
    void EmitEnd();
    void EmitOutOfLine();
    void EmitStubs();
    bool Layout();
    JitBlockFn Publish(std::vector<MidEntry>& entries);

    Label StoreFieldsFirst(const jit_emit::PendingFields& f, const Label& leave);
    Label BodyLabel(u32 k);
    bool LastBySize(u32 i, u32 a) const;
    bool EndsHere(u32 i, u32 a, u32 w, u32 nextWord, bool bySize);
    u32 BodyIndex(u32 target) const;
    u32 RunRestOf(u32 k) const;
    void Fail(const char* why) const {
        std::fprintf(stderr, "JIT error at %s%c-%08X: %s\n", THUMB ? "THUMB" : "ARM",
                     P == ARMCPU_ARM9 ? '9' : '7', start, why);
    }
    void Retry(bool withShortJumps, bool withAllocator) {
        retry = true;
        retryShortJumps = withShortJumps;
        retryAllocator = withAllocator;
    }
};

// Where a way into instruction k enters: past the load of the flags held there, if any.
template <int P, int KIND, bool THUMB> Label BlockCompile<P, KIND, THUMB>::BodyLabel(u32 k) {
    if (!flagsAt[k].held) return startOf[k];
    if (loadFlagsOf.size() <= k) loadFlagsOf.resize(k + 1);
    if (!loadFlagsOf[k].isValid()) loadFlagsOf[k] = cc.newLabel();
    return loadFlagsOf[k];
}

// Where a way out stores a pending target's fields before leaving (else leave itself).
template <int P, int KIND, bool THUMB>
Label BlockCompile<P, KIND, THUMB>::StoreFieldsFirst(const jit_emit::PendingFields& f, const Label& leave) {
    if (!f.pending) return leave;
    targetFieldsExits.push_back({cc.newLabel(), leave, f});
    return targetFieldsExits.back().label;
}

// The instruction of a target inside the block's body (0: none) and the cycles of the rest of
// the straight run it starts in, which its entry tests.
template <int P, int KIND, bool THUMB> u32 BlockCompile<P, KIND, THUMB>::BodyIndex(u32 target) const {
    return target > start && target < start + count * SIZE && (target - start) % SIZE == 0
               ? (target - start) / SIZE
               : 0;
}

template <int P, int KIND, bool THUMB> u32 BlockCompile<P, KIND, THUMB>::RunRestOf(u32 k) const {
    u32 rest = 0;
    for (u32 j = k; j < count && plan.inRun[j]; ++j)
        rest += memberCost[j];
    return rest;
}

} // namespace jit_compile
