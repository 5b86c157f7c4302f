#pragma once
// What the transfer emitters share (arm_ldrstr.cpp, arm_halfword.cpp, arm_block.cpp,
// arm_swap.cpp, thumb_mem.cpp, thumb_stack.cpp): guest operands of an address, the direct
// accesses of main RAM and the data TCM, the call of a run-time transfer helper and the end of
// the instruction. The helpers perform the access exactly as the interpreter's handler does
// (hooks, watch lists, data TCM, main RAM, bus, timing), and the direct accesses as the
// helpers' own direct paths do, so an emitted transfer leaves memory, registers and cycles as
// the handler would.
#include <initializer_list>
#include <optional>

#include "cpu/arm_classes.h"
#include "recompiler/emit_common.h"

// The transfer families' emitters of a class, or null (one lookup per family file).
JitEmitter JitArm_LdrStrEmitter(ArmClassId id);
JitEmitter JitArm_HalfwordEmitter(ArmClassId id);
JitEmitter JitArm_BlockEmitter(ArmClassId id);
JitEmitter JitArm_SwapEmitter(ArmClassId id);
// Fills the slots of every transfer class.
void JitArm_RegisterTransfers(JitArmEmitterTable& table);

namespace jit_transfer {

// A guest register as a value: R15 reads as the instruction's address + 8.
asmjit::x86::Gp GuestValue(JitEmitContext& c, u32 r, const char* name);

// Rm shifted by the immediate of bits 11-7 as a scaled-register offset (LSR and ASR #0 mean #32,
// ROR #0 is RRX through the guest carry); kind is an ArmOffsetKind other than OFF_IMM.
asmjit::x86::Gp ScaledOffset(JitEmitContext& c, u32 word, int kind);

// Calls fn (host convention, u32 result) with the arguments given and returns the result (in
// into where that is given).
asmjit::x86::Gp CallHelper(JitEmitContext& c, const void* fn, const asmjit::FuncSignature& signature,
                           std::initializer_list<asmjit::Operand> args,
                           const asmjit::x86::Gp& into = asmjit::x86::Gp());

// The address of guest register r's slot in the record, as a helper argument.
asmjit::Imm RegisterSlot(const JitEmitContext& c, u32 r);

// The value of guest register r as the block found it at compile time (a region guess).
u32 CompileTimeValue(const JitEmitContext& c, u32 r);

// A single load or store of bytes (1, 2, 4; loads sign-extend when sign) at Rn plus or minus
// the offset variable (or, when that is invalid, the immediate), with the addressing form
// given (ArmAddressing). A word load into R15 jumps as the handler's does (on the ARM9 bit 0
// picks the instruction set) and ends the instruction as a flow; halfword loads into R15 run
// their handler.
void EmitSingle(JitEmitContext& c, u32 word, bool load, u32 bytes, bool sign, bool up, int addressing,
                const asmjit::x86::Gp& offset, u32 immediate);

// The call of a transfer helper from code that left the pipeline fields pending (the loads,
// stores and block transfers that name no R15): the fields and the time stored on this path
// alone, as the helper's access may reach an IO register. A data access changes neither the flow
// nor the instruction set, so the frame's exit tests are not needed after it: when the access
// asks for the runners the helper spends the block's budget instead, and the frame's budget test
// after the instruction leaves. Returns the helper's cycles (in into where that is given).
asmjit::x86::Gp SlowCall(JitEmitContext& c, const void* fn, const asmjit::FuncSignature& signature,
                         std::initializer_list<asmjit::Operand> args,
                         const asmjit::x86::Gp& into = asmjit::x86::Gp());

// The cycles of a single transfer as its paths leave them: each path's in reg, or (folded) the
// constant hot of the straight path added once after the paths meet, each other path adding its
// difference from hot to the block's cycles itself (where the prefetch after the instruction
// merges its cycles by a plain add, jit_emit::FetchAddsExec).
struct AccessCycles {
    asmjit::x86::Gp reg;
    bool folded = false;
    u32 hot = 0;
    // Where the access's paths meet, when the code up to it is only labels (its out-of-line
    // paths then jump there and need no label of their own).
    asmjit::Label join{};
    // What the prefetch after the paths meet takes.
    asmjit::Operand_ Exec() const {
        return folded ? asmjit::Operand_(asmjit::imm(hot)) : asmjit::Operand_(reg);
    }
};
// A path's cycles: the constant value, or the value a path computed in k.reg.
void SetCycles(JitEmitContext& c, const AccessCycles& k, u32 value);
void PassCycles(JitEmitContext& c, const AccessCycles& k);
// The cycles of a single access whose address had the value guess at compile time (base: its own
// cycles), folded where its straight path costs a constant and the prefetch after it adds them.
AccessCycles SingleCycles(JitEmitContext& c, u32 guess, u32 bytes, bool store, u32 base, bool flow);

// SlowCall of a single transfer's helper (arguments a0, a1) out of line (jit_emit::Rare), for a
// fast path that jumps to slow: the helper's cycles to cycles, then on at done.
void ColdSlowCall(JitEmitContext& c, const asmjit::Label& slow, const asmjit::Label& done,
                  const AccessCycles& cycles, const void* fn, const asmjit::FuncSignature& signature,
                  const asmjit::Operand& a0, const asmjit::Operand& a1);
// The same for a block transfer's helper (arguments a0-a2), its cycles to cycles.
void ColdSlowCall(JitEmitContext& c, const asmjit::Label& slow, const asmjit::Label& done,
                  const asmjit::x86::Gp& cycles, const void* fn, const asmjit::FuncSignature& signature,
                  const asmjit::Operand& a0, const asmjit::Operand& a1, const asmjit::Operand& a2);

// Direct accesses (direct_access.cpp): a load or store of main RAM (dtcm: of the ARM9's data
// TCM) done in the generated code, in either timing mode, with the instruction's cycles (base
// internal cycles for loads, 3 but 5 for a load into R15; 2 for stores) to cycles. A load stores the value
// (extended, or rotated for a word) to guest register rd. Any case the code does not cover (another region, a
// hook or watch of writes, an ARM9 main-RAM access outside the data cache's last set with advanced timing)
// jumps to slow, where the helper must do the whole access.
// known: the address, where it is fixed while compiling (a PC-relative load). guess: its value at
// compile time; where that is aligned, a misaligned address is left to slow too.
void EmitDirectLoad(JitEmitContext& c, const asmjit::x86::Gp& address, u32 bytes, bool sign, u32 rd,
                    bool dtcm, const asmjit::Label& slow, const AccessCycles& cycles, u32 base,
                    std::optional<u32> known, u32 guess);
void EmitDirectStore(JitEmitContext& c, const asmjit::x86::Gp& address, u32 bytes,
                     const asmjit::x86::Gp& value, bool dtcm, const asmjit::Label& slow,
                     const AccessCycles& cycles, u32 guess);
// The same for an address whose region was not known while compiling: main RAM in the
// generated code, on the ARM9 the data TCM too; any other case jumps to slow. dtcmEntry: the
// code before tested the write checks and the data TCM's window, and goes there for an address
// inside the window.
void EmitEitherLoad(JitEmitContext& c, const asmjit::x86::Gp& address, u32 bytes, bool sign, u32 rd,
                    const asmjit::Label& slow, const AccessCycles& cycles, u32 base, u32 guess,
                    const asmjit::Label* dtcmEntry = nullptr);
void EmitEitherStore(JitEmitContext& c, const asmjit::x86::Gp& address, u32 bytes,
                     const asmjit::x86::Gp& value, const asmjit::Label& slow, const AccessCycles& cycles,
                     u32 guess, const asmjit::Label* dtcmEntry = nullptr);
// A single load or store whose address had the value guess at compile time, in the generated
// code where a path serves it: the guessed region's (main RAM, the data TCM, palette, VRAM,
// OAM; on the ARM9 a miss of the last three tries main RAM and the data TCM out of line) or, for
// a guess in none of them, main RAM and the data TCM (EmitEitherLoad). Returns false when none
// serves it; else the straight path goes on into done, which the caller binds right after, and
// the caller binds slow where it calls the helper (ColdSlowCall).
bool EmitFastLoad(JitEmitContext& c, const asmjit::x86::Gp& address, u32 bytes, bool sign, u32 rd, u32 guess,
                  const asmjit::Label& slow, const asmjit::Label& done, const AccessCycles& cycles, u32 base,
                  std::optional<u32> known = std::nullopt);
bool EmitFastStore(JitEmitContext& c, const asmjit::x86::Gp& address, u32 bytes, const asmjit::x86::Gp& value,
                   u32 guess, const asmjit::Label& slow, const asmjit::Label& done,
                   const AccessCycles& cycles);
// The ARM9's test of a at the data TCM's window of the direction (the compiled code's copy,
// whose store side matches nothing while the write checks are on), t a scratch register:
// jumps to target on cond (kE: inside the window, kNE: off it). low: the access's low address
// bits (1 or 3) that make a misaligned address fail, or 0. repeats: a matches only where the
// window holds whole 16 KB repeats of the data TCM.
void EmitDtcmWindowTest(JitEmitContext& c, const asmjit::x86::Gp& a, const asmjit::x86::Gp& t, bool store,
                        u32 low, asmjit::x86::CondCode cond, const asmjit::Label& target,
                        bool repeats = false);
// The region test of a direct store: jumps to target unless t (the address's bits 24-27, and the
// low bits the test takes) is main RAM's with the write checks idle.
void EmitMainRamStoreTest(JitEmitContext& c, const asmjit::x86::Gp& t, const asmjit::Label& target);
// Whether a single access whose address had the value guess (region class region) at compile
// time takes EmitEitherLoad or EmitEitherStore: the ARM9's, where the guess lies in no region the
// generated code serves and not among the IO registers (which the helper serves).
bool EitherServes(const JitEmitContext& c, u32 region, u32 guess);
// The words of a block transfer of count registers (packed as Jit_PackRegisterList packs them)
// from first upwards or downwards, moved in the generated code when both ends lie in main RAM
// (dtcm: in the ARM9's data TCM), with the sum of the words' access cycles to cycles (the caller
// merges the own cycles). Advanced timing: the ARM9's data TCM and the ARM7's main RAM only.
void EmitDirectBlock(JitEmitContext& c, const asmjit::x86::Gp& first, u64 packed, u32 count, bool up,
                     bool store, bool dtcm, const asmjit::Label& slow, const asmjit::x86::Gp& cycles);
// Device accesses (device_access.cpp): a load or store of palette (5), VRAM (6), OAM (7) or the
// ARM7's own WRAM (3, from 0x03800000) done in the generated code as the bus does it, with the
// instruction's cycles as for the direct accesses; any other case jumps to slow, but an address in
// the ARM9's data TCM window to inDtcm and one in another region (the write checks idle) to other.
// DeviceRegionOf: the region of those the generated code serves for an address that had the value
// guess at compile time, else 0.
// The top bits (address >> 23) of the ARM7's own WRAM.
constexpr u32 ARM7_WRAM_TOP = 0x03800000 >> 23;
u32 DeviceRegionOf(const JitEmitContext& c, u32 guess);
// aligned: the address had no low bits at compile time; a misaligned one then goes to other.
void EmitDeviceLoad(JitEmitContext& c, const asmjit::x86::Gp& address, u32 bytes, bool sign, u32 rd,
                    u32 region, const asmjit::Label& slow, const asmjit::Label& inDtcm,
                    const asmjit::Label& other, const AccessCycles& cycles, u32 base, bool aligned);
void EmitDeviceStore(JitEmitContext& c, const asmjit::x86::Gp& address, u32 bytes,
                     const asmjit::x86::Gp& value, u32 region, const asmjit::Label& slow,
                     const asmjit::Label& inDtcm, const asmjit::Label& other, const AccessCycles& cycles,
                     bool aligned);
// The words of a block transfer as EmitDirectBlock moves them, for palette, VRAM or OAM (region),
// with the sum of the words' access cycles to cycles.
void EmitDeviceBlock(JitEmitContext& c, const asmjit::x86::Gp& first, u64 packed, u32 count, bool up,
                     bool store, u32 region, const asmjit::Label& slow, const asmjit::x86::Gp& cycles);
// Whether EmitDirectBlock serves a transfer whose address had region class region at compile time.
bool DirectBlockServes(const JitEmitContext& c, u32 region);

// A word loaded into R15 as the interpreter takes it: the ARM9 sets T from bit 0 and clears it,
// the ARM7 clears bits 0-1; the next fetch goes there.
void EmitLoadedPc(JitEmitContext& c);

// The debugger's run-to-return stop after a load of R15: when armed, it is disarmed and the
// emulation stops after this instruction.
void EmitRunToReturnStop(JitEmitContext& c);

// The class's handler called straight, for the transfers whose whole work (with their
// register-list and bank rules) stays the handler's: the condition is the block's and there is
// no step around it. flow: the handler may write R15 or the state (a load of R15, an exception
// return), so the prefetch runs at run time from the record and the block may leave.
void EmitHandlerCall(JitEmitContext& c, u32 word, bool flow);

// The end of a transfer whose cycles are the run-time value given; the frame then tests the
// check byte (an access may reach an IO register that asks for the runners).
void TransferEnd(JitEmitContext& c, const asmjit::x86::Gp& cycles);

} // namespace jit_transfer
