#pragma once
// What the instruction emitters share: the compile context of the instruction, the operands of
// guest state, the end of an instruction and the emitter tables.
//
// An emitter returns false, before emitting anything, to leave the instruction to its
// interpreter handler. It performs the instruction's effect as the handler does and then ends
// it with one of the Finish calls below, which do what the interpreter's step does after the
// handler: prefetch the next instruction and combine the cycles. For an ARM instruction the
// frame has already emitted the condition test (a failed condition costs 1 cycle and prefetches,
// as the step does); the emitter only emits the passing path.
//
// Instructions that change the flow (a branch, a write of R15, an exception entry) store the
// new address into nextFetchAddress and, for a switch of instruction set, T into CPSR, exactly
// as the handler does, and end with FinishFlow: the prefetch then runs at run time from those
// fields and the block leaves. Instructions that may switch T or mode, or set the runners'
// check byte (WFI, a write of CPSR, an IRQ request), set c.exitTests so the frame tests for that
// after them, as it does after every interpreter call.
//
// Families register their emitters in a table, one registration function per file (listed at
// the end); emit_tables.cpp calls each once.
#include <array>
#include <asmjit/x86.h>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <vector>

#include "cpu/arm_classes.h"
#include "cpu/armcpu.h"
#include "types.h"

namespace jit_emit {
// New virtual registers, each named as given: AsmJit's own calls pass every name through its
// formatting (vsnprintf) and name an unnamed one by printing its number, which cost a compile
// several percent.
inline asmjit::x86::Gp NewGp(asmjit::x86::Compiler& cc, asmjit::TypeId type, const char* name) {
    asmjit::x86::Gp r(asmjit::Globals::NoInit);
    cc._newReg(&r, type, name);
    return r;
}
inline asmjit::x86::Gp NewU32(asmjit::x86::Compiler& cc, const char* name) {
    return NewGp(cc, asmjit::TypeId::kUInt32, name);
}
inline asmjit::x86::Gp NewU64(asmjit::x86::Compiler& cc, const char* name) {
    return NewGp(cc, asmjit::TypeId::kUInt64, name);
}
inline asmjit::x86::Gp NewU8(asmjit::x86::Compiler& cc, const char* name) {
    return NewGp(cc, asmjit::TypeId::kUInt8, name);
}
inline asmjit::x86::Gp NewPtr(asmjit::x86::Compiler& cc, const char* name) {
    return NewGp(cc, asmjit::TypeId::kUIntPtr, name);
}
inline asmjit::x86::Xmm NewXmm(asmjit::x86::Compiler& cc, const char* name) {
    asmjit::x86::Xmm r(asmjit::Globals::NoInit);
    cc._newReg(&r, asmjit::TypeId::kInt32x4, name);
    return r;
}
// A global reached from a register and a displacement (see NearGlobal).
struct Near {
    asmjit::x86::Gp base;
    s32 disp;
};
// Flags an instruction computed but did not store: CPSR's bits from a flag table's entry at
// index, or the constant bits; keep: the CPSR bits they leave.
struct HeldFlags {
    bool held = false;
    asmjit::x86::Gp index{};
    const u32* table = nullptr;
    u32 bits = 0, keep = 0;
    bool anyRegister = false;     // index may take any host register (not LAHF's four)
    bool acrossTransfers = false; // pending: they may stay so across loads and stores
};
// The compile-time record of the pending fields (see JitEmitContext::fieldsPending).
struct PendingFields {
    bool pending;
    u32 address, word;
    bool reread, fetchKept;
};
// Where an operand holds a register: the register operand itself, or a memory operand's base or
// index. The register passes rewrite the id there.
enum : u8 { OPERAND_REG, OPERAND_BASE, OPERAND_INDEX };
inline void SetOperandRegId(asmjit::Operand_& op, u8 part, u32 id) {
    if (part == OPERAND_REG)
        op.as<asmjit::BaseReg>().setId(id);
    else if (part == OPERAND_BASE)
        op.as<asmjit::BaseMem>().setBaseId(id);
    else
        op.as<asmjit::BaseMem>().setIndexId(id);
}
} // namespace jit_emit

struct JitEmitContext {
    asmjit::x86::Compiler& cc;
    asmjit::x86::Gp cpu;     // address of the processor's record
    asmjit::x86::Gp cycles;  // the block's cycles so far (32-bit)
    jit_emit::Near window{}; // jitWindow
    jit_emit::Near now{};    // currentTime
    jit_emit::Near check{};  // runnerCheckRequested
    asmjit::Label exit{};    // the block's exit (currentTime set, the cycles returned)
    int cpuIndex = 0;
    bool thumb = false;
    bool advanced = false;  // advanced timing: fetch costs come from the run-time state
    bool last = false;      // the block's last instruction
    u32 index = 0;          // of the instruction in the block
    u32 blockStart = 0;     // the block's first instruction
    u32 address = 0;        // of the instruction
    u32 nextWord = 0;       // the instruction after it, as the block compiled it (0 when last)
    u64 advanceHelper = 0;  // JitHelper_Advance of the block's processor and timing
    u64 codeWordHelper = 0; // JitHelper_CodeWord of the block's processor and state
    bool exitTests = false; // set by an emitter: test flow, T and the check byte after it
    // The flags this instruction sets are set again by the next one before anything reads them
    // or the block can leave: the emitter leaves them out.
    bool flagsDead = false;
    // They are set again before anything reads them, but the budget test after the instruction
    // may leave first: the emitter leaves them in heldFlags, which that exit's path stores.
    bool flagsAtExit = false;
    jit_emit::HeldFlags heldFlags{};
    // The flags of an earlier instruction not in CPSR yet (their index still in a register):
    // the instructions after it read them from there until one sets them all again, and the
    // frame stores them where anything else may read CPSR or the block leaves.
    jit_emit::HeldFlags pendingFlags{};
    // Set by the frame: the flags this instruction sets may become pendingFlags (the next
    // instruction reads or sets them without going through CPSR); 2: also across loads and
    // stores.
    u8 flagsPend = 0;
    // Set by the frame for a store: its helper calls store pending flags first (a write hook may
    // read CPSR).
    bool helperReadsFlags = false;
    // Valid for a conditional branch to a fixed target inside the block: the taken way jumps
    // here with its fields stored (takenUsed set), the block goes on straight where it is not
    // taken, the fields left pending as after a straight instruction.
    asmjit::Label takenExit{};
    bool takenUsed = false;
    jit_emit::PendingFields takenFields{}; // the fields the taken way left pending
    // The pipeline fields of the instruction at pendingAddress (its word pendingWord) are not in
    // the record yet: a straight instruction left them to the frame, which stores them at a
    // budget exit and before any instruction that reads them.
    bool fieldsPending = false;
    u32 pendingAddress = 0;
    u32 pendingWord = 0;
    // The pending fields are a branch target's outside the block: its word is read from memory
    // where they are stored (the way out of the block when it does not go on into the target's
    // block, which stores its own where it needs them).
    bool pendingReread = false;
    // The last fetch address names the pending fields' word already (the block's first
    // instruction, a branch target's fetched outside the block): their store leaves it.
    bool pendingFetchKept = false;
    // Set by the frame for a branch whose way out stores pending fields (the taken way of a
    // conditional branch, the block's last branch when it is always taken): FinishBranch to a
    // main-RAM target then leaves the target's fields pending with pendingReread.
    bool deferBranchFields = false;
    bool fetchDefers = false; // FinishBranch's fetch of such a target
    // Set by the frame for the block's last instruction where the block links on into the next
    // one: FinishStraight's fetch of it leaves its fields pending with pendingReread as well.
    bool deferStraightFields = false;
    // The passing path of a conditional ARM instruction whose prefetch is a cache lookup: the
    // frame emits that prefetch once after both paths meet, FinishStraight only moves the exec
    // cycles into deferredExec. The counts tell the frame which Finish calls the path made.
    bool deferFetch = false;
    u32 straightFinishes = 0, otherFinishes = 0;
    asmjit::x86::Gp deferredExec{};
    // Code the block rarely runs, emitted after its straight line (see jit_emit::Cold), and code
    // it almost never runs, after that (jit_emit::Rare).
    std::vector<std::function<void()>> cold{}, rare{};
    // Set by an emitter whose cold code adds cycles: the instruction's cost is not the one
    // constant its straight line adds.
    bool coldCycles = false;
    // With the compile log on: the nodes each instruction's deferred code emitted, by its index
    // (deferOwner: the instruction whose deferred code is being emitted).
    std::vector<u32>* deferredNodes = nullptr;
    u32 deferOwner = ~0u;
};

// An emitter of one class; both tables serve both processors (c.cpuIndex tells which).
using JitEmitter = bool (*)(JitEmitContext&, u32 word);
using JitThumbEmitterTable = std::array<JitEmitter, 1024>; // by word >> 6
using JitArmEmitterTable = std::array<JitEmitter, 4096>;   // by ArmInstructionIndex
const JitThumbEmitterTable& JitThumbEmitters();
const JitArmEmitterTable& JitArmEmitters();

// Fills every slot of an ARM class.
void JitSetArmClass(JitArmEmitterTable& t, ArmClassId cls, JitEmitter e);

// Registration, one per family file.
void JitRegister_ThumbAlu(JitThumbEmitterTable& t);
void JitRegister_ThumbMem(JitThumbEmitterTable& t);
void JitRegister_ThumbStack(JitThumbEmitterTable& t);
void JitRegister_ArmBranch(JitArmEmitterTable& t);
void JitRegister_ArmCoprocSwi(JitArmEmitterTable& t);
void JitRegister_ThumbBranch(JitThumbEmitterTable& t);
void JitRegister_ArmMultiply(JitArmEmitterTable& t);
void JitRegister_ArmPsr(JitArmEmitterTable& t);
void JitRegister_ArmDataProc(JitArmEmitterTable& t);

// Jumps to fail when condition cond (0-13, ARM or Thumb B<cond>) does not hold for the guest flags.
void EmitConditionTest(JitEmitContext& c, u32 cond, const asmjit::Label& fail);
// What the handlers' branch bookkeeping does for a branch at c.address to target: an
// unconditional branch to itself (self) tells the runners; a short branch back of the ARM9 marks a
// possible polling loop unless rejected before.
void EmitBranchNotes(JitEmitContext& c, u32 target, bool self);
// BranchExchange of a run-time target: T from bit 0, R15 and nextFetchAddress masked by
// 0xFFFFFFFC + 2 * bit 0. Returns the masked target.
asmjit::x86::Gp EmitExchange(JitEmitContext& c, const asmjit::x86::Gp& target);

// The software interrupt of both instruction sets (the comment field as each encodes it).
bool JitEmit_Swi(JitEmitContext& c, u32 word);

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

inline asmjit::x86::Mem Field8(const JitEmitContext& c, size_t offset) {
    return asmjit::x86::byte_ptr(c.cpu, (s32)offset);
}

// CPSR's T bit from bit 0 of value (value unchanged), as an exchanging branch or load sets it.
inline void SetThumbFromBit0(JitEmitContext& c, const asmjit::x86::Gp& value) {
    asmjit::x86::Compiler& cc = c.cc;
    asmjit::x86::Gp bit = jit_emit::NewU32(cc, "tbit"), cpsr = jit_emit::NewU32(cc, "cpsr");
    cc.mov(bit, value);
    cc.and_(bit, 1);
    cc.shl(bit, 5);
    cc.mov(cpsr, Cpsr(c));
    cc.and_(cpsr, ~(u32)CPSR_T);
    cc.or_(cpsr, bit);
    cc.mov(Cpsr(c), cpsr);
}

// Sets r to the address p: the move of 32 bits where the address fits them (it clears the upper
// half, in two bytes fewer than the move of a sign-extended 32-bit immediate).
template <class Emitter> inline void MovAddress(Emitter& e, const asmjit::x86::Gp& r, const void* p) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if (a <= 0xFFFFFFFFu)
        e.mov(r.r32(), asmjit::imm(a));
    else
        e.mov(r.r64(), asmjit::imm(a));
}

// A global of the image addressed from the processor's record (c.cpu): the image's globals
// lie within a 32-bit displacement of each other, which saves loading each one's address into
// a register of its own (the fallback, for a global beyond that reach). size: the bytes from p
// that the code reaches, indexed or not.
inline Near NearGlobal(JitEmitContext& c, const void* p, size_t size = 4) {
    const intptr_t cpu = (intptr_t)(c.cpuIndex == ARMCPU_ARM9 ? &arm9Cpu : &arm7Cpu);
    const intptr_t d = reinterpret_cast<intptr_t>(p) - cpu;
    if (d == (intptr_t)(s32)d && d + (intptr_t)size == (intptr_t)(s32)(d + (intptr_t)size))
        return {c.cpu, (s32)d};
    asmjit::x86::Gp r = jit_emit::NewPtr(c.cc, "global");
    MovAddress(c.cc, r, p);
    return {r, 0};
}
// The bytes at n plus extra, of width size.
inline asmjit::x86::Mem At(const Near& n, s32 extra, u32 size) {
    return asmjit::x86::ptr(n.base, n.disp + extra, size);
}
inline asmjit::x86::Mem At(const Near& n, const asmjit::x86::Gp& index, u32 shift, s32 extra, u32 size) {
    return asmjit::x86::ptr(n.base, index, shift, n.disp + extra, size);
}

// Deferred code as it is kept: with the compile log on, counting the nodes it emits for the
// instruction that deferred it.
inline std::function<void()> Counted(JitEmitContext& c, std::function<void()> body) {
    if (c.deferredNodes == nullptr) return body;
    const u32 owner = c.deferOwner != ~0u ? c.deferOwner : c.index;
    return [&c, owner, body = std::move(body)] {
        asmjit::BaseNode* from = c.cc.cursor();
        const u32 outer = c.deferOwner;
        c.deferOwner = owner;
        body();
        c.deferOwner = outer;
        u32 n = 0;
        for (asmjit::BaseNode* k = from; k != nullptr && k != c.cc.cursor(); k = k->next())
            ++n;
        if (c.deferredNodes->size() <= owner) c.deferredNodes->resize(owner + 1);
        (*c.deferredNodes)[owner] += n;
    };
}
// Emits body after the block's straight line instead of here, so that the code a block runs
// every time stays short and dense in the host's instruction cache. body binds its own entry
// label and jumps back where it must; it may defer more code.
inline void Cold(JitEmitContext& c, std::function<void()> body) {
    c.cold.push_back(Counted(c, std::move(body)));
}
// The same for code that runs only where the block's usual way fails (a helper called where
// the inline access does not serve the address): emitted after the other deferred code, so that
// the ways the block takes often (a cache look-up out of line, a link) lie close to its
// straight line.
inline void Rare(JitEmitContext& c, std::function<void()> body) {
    c.rare.push_back(Counted(c, std::move(body)));
}
// Emits the deferred code of Cold (the compiler's cursor at the block's end).
inline void EmitCold(JitEmitContext& c) {
    for (size_t i = 0; i < c.cold.size(); ++i) {
        std::function<void()> body = std::move(c.cold[i]);
        body();
    }
    c.cold.clear();
}
// Emits the deferred code of Rare, and what it defers in turn.
inline void EmitRare(JitEmitContext& c) {
    while (!c.rare.empty() || !c.cold.empty()) {
        EmitCold(c);
        std::vector<std::function<void()>> bodies = std::move(c.rare);
        c.rare.clear();
        for (std::function<void()>& body : bodies)
            body();
    }
}

// The stretch of a block's nodes laid out behind all its other code, the code assembled after
// it included: the ways the block almost never takes, so that the lines of the code it runs
// often hold none of theirs.
struct ApartNodes {
    asmjit::BaseNode *first = nullptr, *last = nullptr;
};
// After the passes: the nodes from label from up to label to (to the end where to is not bound);
// none where the code before them or their own last code would run on into the node after.
ApartNodes PlaceApart(asmjit::x86::Compiler& cc, const asmjit::Label& from, const asmjit::Label& to);
// Serializes the block, its passes run, into its holder; shortJumps: each forward jump whose
// target is near by the size bounds of the nodes in between in its short form (a jump to a
// label that after binds is not). after: code assembled behind the block's.
asmjit::Error Serialize(asmjit::x86::Compiler& cc, bool shortJumps,
                        const std::function<void(asmjit::x86::Assembler&)>& after = {},
                        const ApartNodes& apart = {});
// Before register allocation: general-purpose virtual registers of one type whose uses lie in
// stretches of the node list that do not overlap, each entered only at its start, become one
// (fewer registers for the allocator to track). Returns how many were merged into another.
u32 ShareVirtualRegisters(asmjit::x86::Compiler& cc);
// In place of AsmJit's register allocator: host registers for every virtual one (see
// emit_assign.cpp), the calls and returns lowered, links (their calls) made jumps. False, with
// nothing changed, where the block needs the allocator.
bool AssignRegisters(asmjit::x86::Compiler& cc, asmjit::FuncNode* func,
                     const std::vector<asmjit::InvokeNode*>& links);
// An upper bound of the bytes the instruction encodes to, from its operands alone.
u32 EncodedSizeBound(const asmjit::InstNode& in);
// The bytes of an instruction of the commonest forms (see emit_encode.cpp), as the assembler
// encodes them, into out (room for 15); 0, with nothing written, for any other form.
u32 EncodeCommon(asmjit::InstId id, const asmjit::Operand_* ops, u32 count, u8* out);
// Serialises the block's nodes from first on (its own list, or a stretch unlinked from it) into
// a, the common forms by EncodeCommon and the jumps to labels in the assembler's forms (err: the
// result); false, with nothing serialised, where a node or a logger or option of the assembler
// leaves them to the assembler.
bool SerializeCommon(asmjit::x86::Compiler& cc, asmjit::BaseNode* first, asmjit::x86::Assembler& a,
                     asmjit::Error& err);

// Stores flags an instruction held (see JitEmitContext::flagsAtExit) into CPSR.
// keepIndex: a table's index stays in its register (the flags go on pending after the store).
void StoreHeldFlags(JitEmitContext& c, const HeldFlags& h, bool keepIndex = false);
// The same by operations on CPSR in memory: shorter, for code that rarely runs.
void StoreHeldFlagsInPlace(JitEmitContext& c, const HeldFlags& h, bool keepIndex = false);
// Stores the pending flags (see JitEmitContext::pendingFlags), if any, and forgets them.
inline void FlushPendingFlags(JitEmitContext& c) {
    if (!c.pendingFlags.held) return;
    StoreHeldFlags(c, c.pendingFlags);
    c.pendingFlags = {};
}
// The CPSR flags (N 8, Z 4, C 2, V 1) that held flags give.
inline u32 HeldFlagBits(const HeldFlags& h) {
    return h.held ? (~h.keep >> 28) & 15 : 0;
}
// The index of held flags of a table from CPSR (an entry into code that holds them pending).
void LoadHeldFlags(JitEmitContext& c, const HeldFlags& h);
// Jumps to fail where the flag bit (N 8, Z 4, C 2, V 1) of held flags of a table is clear
// (clear: is set).
void TestHeldFlag(JitEmitContext& c, const HeldFlags& h, u32 flag, bool failIfSet, const asmjit::Label& fail);
// Jumps to fail where condition cond (8-13) does not hold for held flags of a table; false, with
// nothing emitted, where the condition reads a flag they do not give.
bool TestHeldCondition(JitEmitContext& c, const HeldFlags& h, u32 cond, const asmjit::Label& fail);

// The words of the processor's record (its address in cpu) worth keeping in registers across
// the block's code as it stands (0: none). Code without accesses of CPSR added later (jumps into
// the block's middle, stores of pipeline fields) leaves them as they are. The code after the
// node coldFrom runs rarely, from the label rareFrom on almost never: their uses weigh less.
u32 RecordWordsToKeep(asmjit::x86::Compiler& cc, const asmjit::x86::Gp& cpu, const asmjit::BaseNode* coldFrom,
                      const asmjit::Label& rareFrom);
// Keeps those words (RecordWordsToKeep's) in registers across its code, written back where
// anything may read the record; coldStart: the label from which on the block's code is its
// rarely run end. Run once the function is ended, before its passes.
void KeepRecordInRegisters(asmjit::x86::Compiler& cc, const asmjit::x86::Gp& cpu,
                           const asmjit::Label& coldStart, u32 words);

// Sets the runners' check byte (RequestRunnerCheck).
void RequestCheck(JitEmitContext& c);

// A call of the instruction's own interpreter handler (no step around it: the condition is the
// frame's, the prefetch the Finish call's); returns its cycles.
asmjit::x86::Gp CallHandler(JitEmitContext& c, u32 word);

// currentTime as the runners would have set it at this instruction's start, for handlers and
// helpers that read the time.
inline void StoreTime(JitEmitContext& c) {
    asmjit::x86::Gp t = jit_emit::NewU64(c.cc, "t");
    c.cc.mov(t.r32(), c.cycles);
    if (c.cpuIndex == ARMCPU_ARM7) c.cc.add(t, t);
    c.cc.add(t, At(c.window, 8, 8)); // JitRunWindow::timeBase
    c.cc.mov(At(c.now, 0, 8), t);
}

// The prefetch and cycle combination of the step at run time; the exec cycles are a constant
// or a 32-bit variable.
inline void CallAdvance(JitEmitContext& c, const asmjit::Operand_& exec) {
    asmjit::InvokeNode* call;
    c.cc.invoke(&call, asmjit::imm(c.advanceHelper),
                asmjit::FuncSignatureT<uint32_t, uint32_t>(asmjit::CallConvId::kHost));
    if (exec.isImm())
        call->setArg(0, exec.as<asmjit::Imm>());
    else
        call->setArg(0, exec.as<asmjit::BaseReg>());
    asmjit::x86::Gp r = jit_emit::NewU32(c.cc, "adv");
    call->setRet(0, r);
    c.cc.add(c.cycles, r);
}

// The pending fields, kept across a way that stores them (the taken way of a conditional
// branch) for the way that does not.
inline PendingFields SavePending(const JitEmitContext& c) {
    return {c.fieldsPending, c.pendingAddress, c.pendingWord, c.pendingReread, c.pendingFetchKept};
}
inline void RestorePending(JitEmitContext& c, const PendingFields& p) {
    c.fieldsPending = p.pending;
    c.pendingAddress = p.address;
    c.pendingWord = p.word;
    c.pendingReread = p.reread;
    c.pendingFetchKept = p.fetchKept;
}
// The end of a conditional branch's taken way, its fields stored or left pending (in
// c.takenFields for that way's exits): on to c.takenExit.
inline void TakeExit(JitEmitContext& c) {
    c.takenFields = SavePending(c);
    c.cc.jmp(c.takenExit);
    c.takenUsed = true;
    c.exitTests = false;
}

// The pipeline fields of the instruction at address, as its prefetch leaves them, with the last
// fetch address that a fetch inside the block left to them (see EmitFetchAt) unless fetchKept
// (that address names their word already).
void StoreFieldsOf(JitEmitContext& c, u32 address, u32 word, bool fetchKept = false);
// The stores StoreFieldsOf makes (read: StoreFieldsRead's of main RAM, the word read first), each
// a word at a displacement from the record's register and its value; count 0 where a global
// among them lies beyond the register's reach (or read outside main RAM). With wordSize set,
// the word is loaded from wordAt and stored by the store WORD in place of its value.
struct FieldStores {
    static constexpr u32 WORD = 3;
    struct Store {
        s32 disp;
        u32 value;
    } stores[5];
    u32 count = 0;
    s32 wordAt = 0;
    u32 wordSize = 0;
};
FieldStores FieldStoresOf(const JitEmitContext& c, u32 address, u32 word, bool read, bool fetchKept);
// Emits those stores.
void EmitFieldStores(JitEmitContext& c, const FieldStores& f);

// The pipeline fields of the next instruction of the block, as its prefetch leaves them.
inline void StoreNextFields(JitEmitContext& c) {
    StoreFieldsOf(c, c.address + (c.thumb ? 2 : 4), c.nextWord);
}

// The pipeline fields of the instruction at address with its word read at run time: after a
// store that may have written it (the block then leaves, dropped).
void StoreFieldsRead(JitEmitContext& c, u32 address, bool fetchKept = false);

// Stores the last fetch address among the pending fields (where they hold one), which are then
// pending without it: for a way that overwrites the rest unread.
void StorePendingFetchOnly(JitEmitContext& c);

// Stores the fields a straight instruction or a branch left pending, where the code is about to
// read them.
inline void FlushFields(JitEmitContext& c) {
    if (!c.fieldsPending) return;
    if (c.pendingReread)
        StoreFieldsRead(c, c.pendingAddress, c.pendingFetchKept);
    else
        StoreFieldsOf(c, c.pendingAddress, c.pendingWord, c.pendingFetchKept);
    c.fieldsPending = c.pendingReread = c.pendingFetchKept = false;
}

// The prefetch of the instruction at address (a constant) with the exec cycles merged, inline:
// inBlock, it is the block's next instruction (its word c.nextWord) and its fields are left
// pending, and so is the last fetch address of a main-RAM fetch of the ARM9 or any fetch of the
// ARM7 (only the interpreter's fetches read it, and they come after the fields are stored);
// else its word is read at run time (FetchReadsInline, the ARM9's instruction TCM) and the fields
// stored. Advanced timing costs the fetch from the run-time timing state (the ARM7's fetch
// after one inside the block is sequential for sure). False, with nothing emitted, where only
// the run-time prefetch can do it (CallAdvance).
bool EmitFetchAt(JitEmitContext& c, u32 address, bool inBlock, const asmjit::Operand_& exec);

// Whether the prefetch FinishStraight emits after this instruction adds exec cycles of at least
// execMin as they stand (no fetch cost larger than them to merge with, no run-time prefetch):
// then a path that costs more than the straight line may add the difference itself.
bool FetchAddsExec(const JitEmitContext& c, u32 execMin);

// The end of an instruction that went on in a straight line, as the interpreter's step leaves
// it: the next instruction prefetched and the cycles added, inline where EmitFetchAt can (always
// for the block's next instruction in main RAM or the instruction TCM).
inline void FinishStraight(JitEmitContext& c, const asmjit::Operand_& exec) {
    if (c.deferFetch) {
        ++c.straightFinishes;
        if (exec.isImm())
            c.cc.mov(c.deferredExec, exec.as<asmjit::Imm>());
        else
            c.cc.mov(c.deferredExec, exec.as<asmjit::x86::Gp>());
        return;
    }
    c.fetchDefers = c.deferStraightFields;
    const bool fetched = EmitFetchAt(c, c.address + (c.thumb ? 2 : 4), !c.last, exec);
    c.fetchDefers = false;
    if (!fetched) CallAdvance(c, exec);
}
inline void FinishStraight(JitEmitContext& c, u32 execCycles) {
    FinishStraight(c, asmjit::imm(execCycles));
}
inline void FinishStraight(JitEmitContext& c, const asmjit::x86::Gp& execCycles) {
    FinishStraight(c, static_cast<const asmjit::Operand_&>(execCycles));
}
// Whether the generated code reads the word of a fetch at the fixed address outside the block
// itself: main RAM, and the ARM7's own WRAM (from 0x03800000, whatever WRAMCNT maps below) and
// BIOS (which its fetches read).
inline bool FetchReadsInline(const JitEmitContext& c, u32 address) {
    return (address & 0x0F000000) == 0x02000000 ||
           (c.cpuIndex == ARMCPU_ARM7 && ((address & 0x0F800000) == 0x03800000 || address < 0x4000));
}

// The end of a branch to a target known at compile time: R15 and nextFetchAddress set to it, the
// target fetched inline where EmitFetchAt can, else at run time as FinishFlow's. A fetch that
// reads its word inline stores every field and the last fetch address itself: the branch's own
// pending fields and its R15 and nextFetchAddress are then left out, overwritten unread (not so
// for the upper halfword right after a Thumb branch, whose fetch keeps the last fetch address).
inline void FinishBranch(JitEmitContext& c, u32 target, u32 execCycles) {
    ++c.otherFinishes;
    c.exitTests = true;
    if (FetchReadsInline(c, target) && !(c.thumb && (target & 2) && target == c.address + 2)) {
        c.fetchDefers = c.deferBranchFields;
        const bool fetched = EmitFetchAt(c, target, false, asmjit::imm(execCycles));
        c.fetchDefers = false;
        if (fetched) return;
    }
    FlushFields(c);
    c.cc.mov(Reg(c, 15), target);
    c.cc.mov(Field(c, offsetof(ArmCpu, nextFetchAddress)), target);
    if (!EmitFetchAt(c, target, false, asmjit::imm(execCycles))) CallAdvance(c, asmjit::imm(execCycles));
}

// The prefetch at run time from the record's nextFetchAddress and T (a flow's target) with the
// exec cycles merged: the ARM9's main-RAM fetch inline, the ARM7's in the memory its block lies
// in (main RAM, or its own WRAM for a block there or in the BIOS), the rest through CallAdvance.
void EmitFlowFetch(JitEmitContext& c, const asmjit::Operand_& exec);

// The end of an instruction that stored a new nextFetchAddress (and maybe T or the mode): the
// prefetch runs at run time from the record, and the frame tests for leaving the block.
template <class Exec> inline void FinishFlow(JitEmitContext& c, const Exec& execCycles) {
    ++c.otherFinishes;
    if constexpr (std::is_integral_v<Exec>)
        EmitFlowFetch(c, asmjit::imm((u32)execCycles));
    else
        EmitFlowFetch(c, execCycles);
    c.exitTests = true;
}

inline void ThumbAdvance(JitEmitContext& c, u32 execCycles) {
    FinishStraight(c, execCycles);
}
inline void ArmAdvance(JitEmitContext& c, u32 execCycles) {
    FinishStraight(c, execCycles);
}
} // namespace jit_emit
