#pragma once
// The differential checker: one case is a run of guest instructions with a machine state; it
// runs from the same snapshot through the interpreter's steps (the reference) and through the
// recompiler twice (the first dispatch compiles, the second runs the cached code), and compares
// registers, banks, status words, memory, cycles and the compile table entry.
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/MMU.h"
#include "core/corestate.h"
#include "core/irq.h"
#include "core/memhooks.h"
#include "core/memtiming.h"
#include "core/settings.h"
#include "cpu/armcpu.h"
#include "cpu/bios.h"
#include "cpu/cp15.h"
#include "cpu/step.h"
#include "recompiler/dispatch.h"
#include "recompiler/jit.h"
#include "recompiler/mem_helpers.h"
#include "wifi/link_manager.h"

namespace jit_check {

constexpr u32 MAIN_CODE = 0x02000000; // code windows
constexpr u32 MAIN_DATA = 0x02100000; // data window, 64 KB
constexpr u32 MAIN_MASK = 0x3FFFFF;
constexpr u32 CHUNK = 4096; // main RAM is compared and restored by the chunks a run changed
constexpr u32 WINDOW = 0x10000;

struct Case {
    int cpu = 0; // 0 ARM9, 1 ARM7
    bool thumb = false;
    bool advanced = false; // timing
    u32 blockSize = 12;
    u32 codeAddress = MAIN_CODE;
    std::vector<u32> code; // words (Thumb: halfwords)
    u32 R[16] = {};
    u32 cpsr = MODE_SYS;
    u32 spsr = 0;
    bool hleBios = false;        // the high-level BIOS services installed
    bool biosVectors = false;    // the vectors where a loaded BIOS answers (ARM9 low, ARM7 high)
    u32 budget = 100000;         // the cycles the block may run before it leaves
    std::vector<u32> writeWatch; // the debugger's write watch list during the runs
    u32 cacheSeed = 0;           // nonzero: the caches start warm (see WarmCaches), else empty
    u32 entry = 0;               // the instruction of code the run starts at
    u32 dtcmRegion = 0;          // nonzero: the data TCM's region register (base, size) for the run
    bool dtcmOff = false;        // the data TCM disabled (no window)
};

// Cache tags as a running program leaves them: each set holds the tags of the code's own lines
// and of others in a random order, a random next way and a random last set, so that runs meet
// hits by the last set, hits by a tag, and fills of every way.
template <class C> void WarmCache(C& cache, u32 near, std::mt19937& rng) {
    for (auto& s : cache.sets) {
        for (u32& t : s.tag) {
            const u32 pick = rng() % 4;
            t = pick == 0 ? 0 : (near & C::TAGMASK) + (pick == 1 ? 0 : (rng() % 4) * (~C::TAGMASK + 1));
        }
        s.nextWay = rng() % 4;
    }
    cache.lastSet = rng() % 3 ? (near + (rng() % 8) * 32) & C::SETMASK : 0xFFFFFFFF;
}

// Single loads and stores of every width, form and instruction set: base R1, data R3 (register
// offsets R4, which a case sets to 0).
struct SingleAccessForm {
    const char* name;
    bool thumb;
    u32 word;
    bool store;
};
inline constexpr SingleAccessForm SINGLE_ACCESS_FORMS[] = {
    {"LDR", false, 0xE5913000, false},        {"LDRB", false, 0xE5D13000, false},
    {"STR", false, 0xE5813000, true},         {"STRB", false, 0xE5C13000, true},
    {"LDRH", false, 0xE1D130B0, false},       {"STRH", false, 0xE1C130B0, true},
    {"LDRSB", false, 0xE1D130D0, false},      {"LDRSH", false, 0xE1D130F0, false},
    {"LDR post", false, 0xE4913004, false},   {"STR pre -4!", false, 0xE5213004, true},
    {"LDR reg", false, 0xE7913004, false},    {"STRB reg", false, 0xE7C13004, true},
    {"Thumb LDR", true, 0x680B, false},       {"Thumb STR", true, 0x600B, true},
    {"Thumb LDRB", true, 0x780B, false},      {"Thumb STRB", true, 0x700B, true},
    {"Thumb LDRH", true, 0x880B, false},      {"Thumb STRH", true, 0x800B, true},
    {"Thumb LDRSB reg", true, 0x570B, false}, {"Thumb LDRSH reg", true, 0x5F0B, false},
};

struct Outcome {
    ArmCpu cpu;
    u32 cycles = 0;
    std::vector<u8> memory;
};

// Values registers start with: edges of the arithmetic, shift amounts in the low byte, pointers
// into the data windows (aligned, unaligned, at a page edge) and random words kept out of the
// IO and slot regions so that runs have no side effects beyond the memory compared.
inline u32 EdgeValue(std::mt19937& rng) {
    static const u32 edges[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 31, 32, 33, 255, 0x100, 0xFFFFFF01};
    switch (rng() % 4) {
    case 0:
        return edges[rng() % (sizeof edges / sizeof edges[0])];
    case 1: {
        static const u32 bases[] = {MAIN_DATA,  MAIN_DATA + 0x3FFC, MAIN_DATA + 0x8000,
                                    0x027C0000, 0x03000100,         0x03808000};
        return bases[rng() % 6] + (rng() % 64) * ((rng() & 1) ? 4 : 1);
    }
    default: {
        u32 v = rng();
        const u32 region = (v >> 24) & 0xF;
        if (region >= 4 && region < 0xF) v = (v & ~0x0F000000u) | ((region & 3) << 24);
        return v;
    }
    }
}

// A word that is a safe base of any access: it and twice it (a base plus an offset register of
// the same kind) lie in compared memories (the ARM9's instruction TCM or the ARM7's unmapped
// region 1, and main RAM above the code).
inline u32 BaseWord(std::mt19937& rng) {
    const u32 v = 0x01080000 + rng() % 0x180000;
    return rng() % 8 ? v & ~3u : v;
}

// A Thumb word of class slot (bits 15-6) with random low bits.
inline u32 ThumbWord(std::mt19937& rng, u32 slot) {
    return (slot << 6) | (rng() & 0x3F);
}

// An ARM word of class slot (bits 27-20 and 7-4), with edge fields now and then: R15 in a
// register field, Rd = Rn, Rm = Rs, shift amounts 0, 1 and 31, any condition.
inline u32 ArmWord(std::mt19937& rng, u32 slot) {
    u32 w = rng();
    w = (w & 0xF00FFF0F) | ((slot >> 4) << 20) | ((slot & 15) << 4);
    if (rng() % 2) w = (w & 0x0FFFFFFF) | 0xE0000000;
    switch (rng() % 8) {
    case 0:
        w |= 0xF << (4 * (rng() % 5)) & 0x000FFFFF;
        break;
    case 1:
        w = (w & ~0xF000u) | ((w >> 4) & 0xF000);
        break; // Rd = Rn
    case 2:
        w = (w & ~0xFu) | ((w >> 8) & 0xF);
        break; // Rm = Rs
    case 3: {
        static const u32 amounts[] = {0, 1, 31};
        w = (w & ~0xF80u) | (amounts[rng() % 3] << 7);
        break;
    }
    default:
        break;
    }
    return w;
}

// Which slots may start a case. Words that enter the BIOS services or halt still run: the
// comparison covers them as any other.
inline Case RandomCase(std::mt19937& rng, u32 firstWord, bool thumb, int cpu, bool advanced, u32 blockSize,
                       u32 length) {
    Case c;
    c.cpu = cpu;
    c.thumb = thumb;
    c.advanced = advanced;
    c.blockSize = blockSize;
    static const u32 places9[] = {MAIN_CODE, 0x00004000};
    static const u32 places7[] = {MAIN_CODE, 0x03804000};
    const u32 place = rng() % 2;
    c.codeAddress = cpu == 0 ? places9[place] : places7[place];
    c.code.push_back(firstWord);
    for (u32 k = 1; k < length; ++k)
        c.code.push_back(thumb ? ThumbWord(rng, rng() % 1024) : ArmWord(rng, rng() % 4096));
    for (u32& r : c.R)
        r = EdgeValue(rng);
    static const u8 modes[] = {MODE_USR, MODE_SYS, MODE_FIQ, MODE_IRQ, MODE_SVC, MODE_ABT, MODE_UND};
    c.cpsr = (rng() & 0xF8000000) | modes[rng() % 7] | (thumb ? (u32)CPSR_T : 0u) | (rng() & CPSR_I);
    c.spsr = rng() & 0xF80000FF;
    return c;
}

// The registers the mixed-code cases start with: small counts, the signed and unsigned edges for
// the flags, R6 in the data window for the loads and stores, R7 a loop count.
inline void SeedMixedRegisters(Case& c) {
    c.R[0] = 5;
    c.R[1] = 3;
    c.R[2] = 0x7FFFFFFF;
    c.R[3] = 0xFFFFFFFF;
    c.R[6] = MAIN_DATA + 0x40;
    c.R[7] = 0x12;
}

// A case's words and starting registers, for a failure's message.
inline std::string Words(const Case& c) {
    std::string s;
    char b[12];
    for (u32 w : c.code) {
        std::snprintf(b, sizeof b, " %X", w);
        s += b;
    }
    s += " registers";
    for (u32 r : c.R) {
        std::snprintf(b, sizeof b, " %X", r);
        s += b;
    }
    return s;
}

class Checker {
  public:
    // baseData: the data memories hold words that are safe bases (see BaseWord), so loaded
    // values used as addresses stay inside the compared memories.
    explicit Checker(bool baseData = false) : baseData(baseData) {
        SetDefaultSettings();
        jitWarmUpVisits = 0; // every first dispatch compiles
        std::memset(mmu.mainRam, 0, 4 * 1024 * 1024);
        mmu.mainRamMask8 = MAIN_MASK;
        mmu.mainRamMask16 = MAIN_MASK & ~1u;
        mmu.mainRamMask32 = MAIN_MASK & ~3u;
        mmu.dtcmBase = 0x027C0000;
        ArmCpu_Init(&arm9Cpu, ARMCPU_ARM9);
        ArmCpu_Init(&arm7Cpu, ARMCPU_ARM7);
        Cp15_Reset();
        std::mt19937 fill(7);
        Fill(mmu.mainRam + (MAIN_DATA & MAIN_MASK), WINDOW, fill);
        Fill(mmu.dtcm, sizeof mmu.dtcm, fill);
        Fill(mmu.sharedWram, sizeof mmu.sharedWram, fill);
        savedCp15 = cp15;
        savedIrq = irq;
        pristine.assign(mmu.mainRam, mmu.mainRam + MAIN_MASK + 1);
        bios7.assign(mmu.arm7Bios, mmu.arm7Bios + sizeof mmu.arm7Bios);
        bios9.assign(mmu.arm9Bios, mmu.arm9Bios + sizeof mmu.arm9Bios);
    }

    // Empty when the recompiler matches the interpreter, else what differs.
    std::string Check(const Case& c) {
        Load(c);
        Jit_Reset(true, true);
        const Outcome first = RunJit(c);
        Load(c);
        const Outcome second = RunJit(c);
        const bool cached = Cached(c);
        const std::string slots = SlotsAgree(c);
        Load(c);
        const Outcome ref = RunInterpreter(c, first.cycles, first.cpu.instructionAddress);
        const bool wroteCode = codeChanged;
        Jit_Reset(false, true);
        WriteWatchList.clear();
        // A run that writes over its own code is compared too: the block leaves after the store
        // and the next dispatch runs the new words.
        selfModifyingCases += wroteCode;
        std::string d = Diff(ref, first, "first dispatch");
        if (d.empty()) d = Diff(ref, second, "cached block");
        if (d.empty()) d = slots;
        cachedCases += cached;
        return d;
    }

    // The case compiled and run under its own cache state, then its block run again under each
    // of the cache states seeds warm (lines in other ways or gone, other last sets), each
    // dispatch compared with the interpreter: what the block kept of earlier runs' caches must
    // not change a later one.
    std::string CheckRewarmed(const Case& c, const std::vector<u32>& seeds) {
        Jit_Reset(true, true);
        Load(c);
        Outcome got = RunJit(c);
        Load(c);
        std::string d = Diff(RunInterpreter(c, got.cycles, got.cpu.instructionAddress), got, "first run");
        for (size_t k = 0; k < seeds.size() && d.empty(); ++k) {
            Case again = c;
            again.cacheSeed = seeds[k];
            Load(again);
            got = RunJit(again);
            Load(again);
            d = Diff(RunInterpreter(again, got.cycles, got.cpu.instructionAddress), got,
                     ("rewarmed #" + std::to_string(k)).c_str());
        }
        Jit_Reset(false, true);
        WriteWatchList.clear();
        return d;
    }

    // The same code run by both processors in turn, rounds times, without a reset between:
    // each dispatch compared with the interpreter. cached counts the dispatches of the last
    // round that found a compiled block.
    std::string CheckInTurn(Case c, u32 rounds, u32& cached) {
        Jit_Reset(true, true);
        std::string d;
        cached = 0;
        for (u32 r = 0; r < rounds && d.empty(); ++r)
            for (int cpu = 0; cpu < 2 && d.empty(); ++cpu) {
                c.cpu = cpu;
                Load(c);
                const Outcome got = RunJit(c);
                if (r + 1 == rounds) cached += Cached(c);
                Load(c);
                d = Diff(RunInterpreter(c, got.cycles, got.cpu.instructionAddress), got,
                         cpu ? "ARM7" : "ARM9");
            }
        Jit_Reset(false, true);
        return d;
    }

    // The case's code entered first at the instruction later (a block the budget cut), then at
    // its start: the second dispatch compared with the interpreter; length is the guest
    // instructions of the block compiled at the start.
    std::string CheckEnteredLater(const Case& c, u32 later, u32& length) {
        Jit_Reset(true, true);
        Case inner = c;
        inner.codeAddress = c.codeAddress + later * (c.thumb ? 2 : 4);
        inner.code.assign(c.code.begin() + later, c.code.end());
        Load(c);
        Load(inner);
        RunJit(inner);
        Load(c);
        const Outcome got = RunJit(c);
        void** slot =
            c.cpu == 0 ? Jit_SlotOf<ARMCPU_ARM9>(c.codeAddress) : Jit_SlotOf<ARMCPU_ARM7>(c.codeAddress);
        length = slot && *slot ? static_cast<const JitBlock*>(*slot)->instructions : 0;
        Load(c);
        const std::string d =
            Diff(RunInterpreter(c, got.cycles, got.cpu.instructionAddress), got, "entered at the start");
        Jit_Reset(false, true);
        return d;
    }

    // The case's code compiled block by block from its end (each later instruction's block
    // before the one in front of it), then run from its start in one dispatch, the blocks
    // linking into each other: compared with the interpreter. endAddress: where the dispatch
    // left.
    std::string CheckLinked(const Case& c, u32& endAddress, u32* cycles = nullptr) {
        Jit_Reset(true, true);
        const u32 size = c.thumb ? 2 : 4;
        for (size_t later = c.code.size() - 1; later >= 1; --later) {
            Case inner = c;
            inner.codeAddress = c.codeAddress + (u32)later * size;
            inner.code.assign(c.code.begin() + (long)later, c.code.end());
            Load(c);
            Load(inner);
            RunJit(inner);
        }
        Load(c);
        const Outcome got = RunJit(c);
        endAddress = got.cpu.instructionAddress;
        if (cycles) *cycles = got.cycles;
        Load(c);
        const std::string d = Diff(RunInterpreter(c, got.cycles, got.cpu.instructionAddress), got, "linked");
        Jit_Reset(false, true);
        WriteWatchList.clear();
        return d;
    }

    // Empty when the first-level slot of each of the case's instructions holds the first block
    // of its entry for both processors (nothing where the entry is empty or the first level does
    // not reach its memory), else what differs.
    static std::string SlotsAgree(const Case& c) {
        for (size_t k = 0; k < c.code.size(); ++k) {
            const u32 a = c.codeAddress + (u32)k * (c.thumb ? 2 : 4);
            std::string d = SlotAgrees<ARMCPU_ARM9>(a);
            if (d.empty()) d = SlotAgrees<ARMCPU_ARM7>(a);
            if (!d.empty()) return d;
        }
        return "";
    }

    // The case loaded and dispatched once, without a reset before or a comparison.
    void LoadAndRun(const Case& c) {
        Load(c);
        RunJit(c);
    }

    // The case run at its address, then without a reset at alias (its memory through a mirror),
    // each dispatch compared with the interpreter.
    std::string CheckAtAlias(const Case& c, u32 alias) {
        Jit_Reset(true, true);
        Case mirrored = c;
        mirrored.codeAddress = alias;
        const std::string d = RunBoth(c, "at its address", mirrored, "at the alias");
        Jit_Reset(false, true);
        return d;
    }

    // Two dispatches without a reset between, each compared with the interpreter: the first
    // difference, named by its run.
    std::string RunBoth(const Case& first, const char* firstName, const Case& second,
                        const char* secondName) {
        const Case* runs[] = {&first, &second};
        for (const Case* run : runs) {
            Load(*run);
            const Outcome got = RunJit(*run);
            Load(*run);
            const std::string d = Diff(RunInterpreter(*run, got.cycles, got.cpu.instructionAddress), got,
                                       run == &first ? firstName : secondName);
            if (!d.empty()) return d;
        }
        return "";
    }

    // Whether the case's code is compiled after visits dispatches of budget cycles each, with a
    // warm-up of visits (the differential checks compile at every first entry).
    bool CompiledAfter(Case c, u32 visits, u32 budget) {
        Jit_Reset(true, true);
        jitWarmUpVisits = visits;
        c.budget = budget;
        for (u32 k = 0; k <= visits; ++k) {
            Load(c);
            RunJit(c);
        }
        const bool compiled = Cached(c);
        jitWarmUpVisits = 0;
        Jit_Reset(false, true);
        return compiled;
    }

    // The case compiled and run, then a pass started under the same main RAM size and one under
    // the size given: whether its block was still in the table after each.
    std::pair<bool, bool> KeptAtPassStarts(const Case& c, u32 consoleType) {
        Jit_Reset(true, true);
        Load(c);
        RunJit(c);
        Jit_NotePassStart();
        const bool same = Cached(c);
        const u32 type = coreSettings.consoleType;
        Mmu_SetMainRamSize(consoleType, false);
        Jit_NotePassStart();
        const bool other = Cached(c);
        Mmu_SetMainRamSize(type, coreSettings.debugConsole);
        Jit_Reset(false, true);
        return {same, other};
    }

    // The code of target compiled first, then c run from its start in one dispatch, its last
    // instruction jumping to target's code (both cases' words in memory): compared with the
    // interpreter. endAddress: where the dispatch left.
    std::string CheckLinkedTo(const Case& c, const Case& target, u32& endAddress) {
        Jit_Reset(true, true);
        Load(c);
        Load(target);
        RunJit(target);
        Load(target);
        Load(c);
        const Outcome got = RunJit(c);
        endAddress = got.cpu.instructionAddress;
        Load(target);
        Load(c);
        const std::string d =
            Diff(RunInterpreter(c, got.cycles, got.cpu.instructionAddress), got, "linked to");
        Jit_Reset(false, true);
        return d;
    }

    // The case's code entered first at its entry (mid-loop, where a budget cut fell), then at
    // its start, without a reset between: both dispatches compared with the interpreter; length
    // is the guest instructions of the block at the start after them.
    std::string CheckEnteredMidLoop(const Case& c, u32& length) {
        Jit_Reset(true, true);
        Case start = c;
        start.entry = 0;
        const std::string d = RunBoth(c, "entered mid-loop", start, "entered at the start");
        void** slot =
            c.cpu == 0 ? Jit_SlotOf<ARMCPU_ARM9>(c.codeAddress) : Jit_SlotOf<ARMCPU_ARM7>(c.codeAddress);
        length = slot && *slot ? static_cast<const JitBlock*>(*slot)->instructions : 0;
        Jit_Reset(false, true);
        return d;
    }

    // The case's code compiled from its first instruction (one dispatch with the room of
    // compileBudget), then run from its entry (where a budget cut or a branch into the block left
    // the flow) as the runners step it alone for the case's budget, twice: compared with the
    // interpreter stepping there. entered: the first of those dispatches found an entry into the
    // block's middle there (none was compiled for it).
    std::string CheckEnteredInTheMiddle(const Case& c, bool& entered, u32 compileBudget = 100000) {
        Jit_Reset(true, true);
        Case start = c;
        start.entry = 0;
        start.budget = compileBudget;
        Load(start);
        RunJit(start);
        std::string d;
        // A run that wrote its own code leaves blocks compiled from the new words, which the
        // case's load (not a bus write) does not drop: it runs once.
        for (int round = 0; round < 2 && d.empty() && !(round == 1 && codeChanged); ++round) {
            Load(c);
            if (round == 0) entered = MidEntry(c);
            const u64 base = currentTime;
            const Outcome got = Capture(c, RunnersTo(c));
            Load(c);
            currentTime = base;
            d = Diff(Capture(c, StepsTo(c)), got, round == 0 ? "entered in the middle" : "entered again");
        }
        Jit_Reset(false, true);
        return d;
    }

    // Whether the table entry at the case's entry holds an entry into a compiled block's middle.
    // The guest instructions of the block compiled at the case's entry; 0 where none is (an
    // entry into another block's middle owns no code).
    u32 BlockLength(const Case& c) {
        const u32 at = c.codeAddress + c.entry * (c.thumb ? 2 : 4);
        void** slot = c.cpu == 0 ? Jit_SlotOf<ARMCPU_ARM9>(at) : Jit_SlotOf<ARMCPU_ARM7>(at);
        const JitBlock* b = slot ? static_cast<const JitBlock*>(*slot) : nullptr;
        return b && b->owned ? b->instructions : 0;
    }

    bool MidEntry(const Case& c) {
        const u32 at = c.codeAddress + c.entry * (c.thumb ? 2 : 4);
        void** slot = c.cpu == 0 ? Jit_SlotOf<ARMCPU_ARM9>(at) : Jit_SlotOf<ARMCPU_ARM7>(at);
        return slot && *slot && static_cast<const JitBlock*>(*slot)->owner != nullptr;
    }

    // Dispatches of the case's code (without a reset, each compared with the interpreter) until
    // its entry holds a compiled block; 0 when none is within max, or a difference in d.
    u32 DispatchesUntilCompiled(const Case& c, u32 max, std::string& d) {
        for (u32 n = 1; n <= max; ++n) {
            Load(c);
            const Outcome got = RunJit(c);
            Load(c);
            d = Diff(RunInterpreter(c, got.cycles, got.cpu.instructionAddress), got, "dispatch");
            if (!d.empty()) return 0;
            if (Cached(c)) return n;
        }
        return 0;
    }

    // Also compare (and restore before each run) the memories behind IO, palette, VRAM, OAM and
    // the wireless window, as they stand when this is called.
    void CompareDeviceMemories() {
        devices.clear();
        for (const DeviceMemory& m : DeviceMemories())
            devices.emplace_back(m.p, m.p + m.n);
    }

    void (*beforeRun)() = nullptr; // called as each run's state is loaded
    u64 loadTime = 1000;           // currentTime as each run's state is loaded

    u32 cachedCases = 0;        // cases whose second dispatch found a compiled block
    u32 selfModifyingCases = 0; // cases that wrote their own code

    // The case's processor run as the runners step it alone for budget cycles (a dispatch with
    // the room left, the interpreter's step below the runners' minimum room) against the
    // interpreter stepping until the budget: both must stop at the same instruction.
    std::string CheckSteppedToBudget(const Case& c) {
        Load(c);
        Jit_Reset(true, true);
        const u64 base = currentTime;
        const Outcome got = Capture(c, RunnersTo(c));
        Jit_Reset(false, true);
        Load(c);
        currentTime = base;
        return Diff(Capture(c, StepsTo(c)), got, "stepped to the budget");
    }

  private:
    bool baseData;
    Cp15 savedCp15;
    IrqState savedIrq; // each run starts with the same interrupt state (a store into IME changes it)
    std::vector<std::vector<u8>> devices; // the device memories' starting bytes, when compared

    struct DeviceMemory {
        u8* p;
        size_t n;
    };
    static std::vector<DeviceMemory> DeviceMemories() {
        return {{mmu.arm9Io, 0x2000},
                {mmu.arm7Io, sizeof mmu.arm7Io},
                {mmu.PaletteMemory, sizeof mmu.PaletteMemory},
                {mmu.vram, sizeof mmu.vram},
                {mmu.OamMemory, sizeof mmu.OamMemory},
                {mmu.wirelessRam, sizeof mmu.wirelessRam}};
    }

    void Fill(u8* p, u32 n, std::mt19937& rng) const {
        for (u32 k = 0; k < n; k += 4)
            WriteLE32(p, k, baseData ? BaseWord(rng) : (u32)rng());
    }
    std::vector<u8> pristine; // main RAM as every case starts with it
    bool codeChanged = false; // by the last run captured
    std::vector<u8> bios7, bios9;

    static ArmCpu& Cpu(const Case& c) { return c.cpu == 0 ? arm9Cpu : arm7Cpu; }

    template <int P> static std::string SlotAgrees(u32 addr) {
        const JitSlot& s = Jit_FirstSlot<P>(addr);
        void** entry = Jit_SlotOf<P>(addr);
        // The first level reaches main RAM, the BIOS images and the ARM7's own WRAM from
        // 0x03800000; the other memories' slots stay empty.
        const bool reached = (addr & 0x0F000000) == 0x02000000 ||
                             (P == ARMCPU_ARM9 ? addr - 0xFFFF0000u < 0x8000u
                                               : addr < 0x4000 || (addr & 0x0F800000) == 0x03800000);
        const JitBlock* b = entry != nullptr && reached ? static_cast<const JitBlock*>(*entry) : nullptr;
        const u32 key = b ? b->address | ((b->tag >> 1) & 1) : 0;
        const u32 kind = b ? (b->tag & ~2u) | (b->linkTag != 0 ? JIT_SLOT_LINK : 0) : 0;
        if (s.code == (b ? b->code : nullptr) && s.key == key && s.kind == kind) return "";
        return "slot of ARM" + std::string(P == ARMCPU_ARM9 ? "9 " : "7 ") + Hex(addr) + " " + Hex(s.key) +
               "/" + Hex(s.kind) + ", entry " + Hex(key) + "/" + Hex(kind);
    }

    // The code's memory: main RAM, the instruction TCM, the ARM7's work RAM, VRAM through the
    // processor's view, the wireless RAM or a BIOS image.
    static u8* CodeMemory(const Case& c, u32& off) {
        const u32 a = c.codeAddress;
        if ((a & 0x0F000000) == 0x02000000) {
            off = a & MAIN_MASK;
            return mmu.mainRam;
        }
        if ((a >> 24) == 6) {
            if (!(c.cpu == 0 ? Vram_TranslateArm9(a, off) : Vram_TranslateArm7(a, off))) off = 0;
            return mmu.vram;
        }
        if ((a >> 24) == 4) {
            off = a & 0x1FFF;
            return wifiLinkManager->state.ram;
        }
        if (a >= 0xFFFF0000u) {
            off = a & 0x7FFF;
            return mmu.arm9Bios;
        }
        if (c.cpu == 1 && a < 0x4000) {
            off = a;
            return mmu.arm7Bios;
        }
        if (c.codeAddress < 0x02000000) {
            off = c.codeAddress & 0x7FFF;
            return mmu.itcm;
        }
        off = c.codeAddress & 0xFFFF;
        return mmu.arm7Wram;
    }

    // Whether a run wrote over the code or the words after it a block of 100 may cover.
    static bool CodeChanged(const Case& c) {
        u32 off;
        const u8* mem = CodeMemory(c, off);
        const u32 size = c.thumb ? 2 : 4;
        for (u32 k = 0; k < 100; ++k) {
            const u32 want = k < c.code.size() ? c.code[k] : 0;
            if ((c.thumb ? ReadLE16(mem, off) : ReadLE32(mem, off)) != want) return true;
            off += size;
        }
        return false;
    }

    void Load(const Case& c) {
        coreSettings.advancedTiming = c.advanced;
        coreSettings.jitBlockSize = c.blockSize;
        cp15 = savedCp15;
        irq = savedIrq;
        // The base first: the reset derives the windows from it (a run may have moved it).
        mmu.dtcmBase = 0x027C0000;
        Cp15_Reset();
        if (c.dtcmRegion != 0 || c.dtcmOff) {
            if (c.dtcmRegion != 0) {
                cp15.dtcmRegion = c.dtcmRegion & (CP15_DTCM_BASE_MASK | CP15_TCM_SIZE_MASK);
                mmu.dtcmBase = c.dtcmRegion & CP15_DTCM_BASE_MASK;
            }
            if (c.dtcmOff) cp15.control &= ~(u32)CP15_CTRL_DTCM_ENABLE;
            Cp15_UpdateTcmWindows();
        }
        mmu.itcmReadLimit = mmu.itcmWriteLimit = 0x02000000;
        memTiming = MemTimingState{};
        std::memset(mmu.itcm, 0, sizeof mmu.itcm);
        std::memset(mmu.arm7Wram, 0, sizeof mmu.arm7Wram);
        std::memset(mmu.unmappedWord, 0, sizeof mmu.unmappedWord);
        std::memcpy(mmu.arm7Bios, bios7.data(), bios7.size());
        std::memcpy(mmu.arm9Bios, bios9.data(), bios9.size());
        if (!devices.empty()) {
            const std::vector<DeviceMemory> m = DeviceMemories();
            for (size_t k = 0; k < m.size(); ++k)
                std::memcpy(m[k].p, devices[k].data(), m[k].n);
        }
        std::mt19937 fill(8);
        Fill(mmu.dtcm, sizeof mmu.dtcm, fill);
        Fill(mmu.sharedWram, sizeof mmu.sharedWram, fill);
        if (baseData) Fill(mmu.arm7Wram + 0x8000, 0x8000, fill); // above the code
        u32 off;
        u8* mem = CodeMemory(c, off);
        for (u32 w : c.code) {
            if (c.thumb) {
                WriteLE16(mem, off, (u16)w);
                off += 2;
            } else {
                WriteLE32(mem, off, w);
                off += 4;
            }
        }
        ArmCpu& cpu = Cpu(c);
        ArmCpu_Init(&cpu, (u32)c.cpu);
        for (int r = 0; r < 16; ++r)
            cpu.R[r] = c.R[r];
        cpu.CPSR = MODE_SYS;
        switchMode(&cpu, (u8)(c.cpsr & CPSR_MODE_MASK));
        cpu.CPSR = c.cpsr;
        cpu.SPSR = c.spsr;
        for (int r = 0; r < 15; ++r)
            cpu.R[r] = c.R[r];
        cpu.swiTable = c.hleBios ? SwiTable[c.cpu] : nullptr;
        if (c.biosVectors) cpu.vectorBase = c.cpu == 0 ? 0 : 0xFFFF0000u;
        cpu.nextFetchAddress = c.codeAddress + c.entry * (c.thumb ? 2 : 4);
        if (c.cpu == 0)
            ArmCpu_Prefetch<ARMCPU_ARM9>();
        else
            ArmCpu_Prefetch<ARMCPU_ARM7>();
        WriteWatchList = c.writeWatch;
        if (c.cacheSeed) {
            std::mt19937 warm(c.cacheSeed);
            WarmCache(memTiming.icache, c.codeAddress, warm);
            WarmCache(memTiming.dcache, MAIN_DATA, warm);
            // An instruction runs only after its own fetch: a main-RAM one's set is the last.
            const u32 first = cpu.instructionAddress & ~3u;
            if (c.cpu == 0 && (first & 0x0F000000) == 0x02000000)
                memTiming.icache.lastSet = first & ArmInstructionCacheTags::SETMASK;
        }
        if (beforeRun) beforeRun();
        mmu.displayMemoryWritten = 0;
        currentTime = loadTime;
        executeEnabled.store(1);
        rescheduleRequested.store(0);
        runnerCheckRequested.store(0);
    }

    Outcome Capture(const Case& c, u32 cycles) {
        Outcome o;
        o.cpu = Cpu(c);
        o.cycles = cycles;
        auto add = [&](const u8* p, size_t n) { o.memory.insert(o.memory.end(), p, p + n); };
        codeChanged = CodeChanged(c);
        for (u32 k = 0; k <= MAIN_MASK; k += CHUNK)
            if (std::memcmp(mmu.mainRam + k, pristine.data() + k, CHUNK) != 0) {
                add(reinterpret_cast<const u8*>(&k), sizeof k);
                add(mmu.mainRam + k, CHUNK);
                std::memcpy(mmu.mainRam + k, pristine.data() + k, CHUNK);
            }
        add(mmu.itcm, sizeof mmu.itcm);
        add(mmu.dtcm, sizeof mmu.dtcm);
        add(mmu.sharedWram, sizeof mmu.sharedWram);
        add(mmu.arm7Wram, sizeof mmu.arm7Wram);
        add(mmu.arm7Bios, sizeof mmu.arm7Bios);
        add(mmu.unmappedWord, sizeof mmu.unmappedWord);
        if (!devices.empty()) {
            for (const DeviceMemory& m : DeviceMemories())
                add(m.p, m.n);
            // The note of a palette, VRAM or OAM store that the 2D line driver reads.
            add(&mmu.displayMemoryWritten, 1);
        }
        add(reinterpret_cast<const u8*>(&currentTime), sizeof currentTime);
        add(reinterpret_cast<const u8*>(&irq), sizeof irq);
        const u8 executing = executeEnabled.load();
        add(&executing, 1);
        // The timing state later accesses depend on: the last addresses and the caches' tags,
        // fill order and last sets.
        add(reinterpret_cast<const u8*>(&memTiming), sizeof memTiming);
        return o;
    }

    // As the runners enter a block: the pass's write checks, the budget and the time.
    template <int P, int KIND> u32 Dispatch(u32 budget) {
        Jit_NotePassWrites();
        jitWindow.budget = budget;
        jitWindow.timeBase = currentTime;
        return Jit_Step<P, KIND>();
    }

    // The runners' steps of the case's processor alone up to its budget (dispatches with the
    // room left, the interpreter's step below their minimum room), or the interpreter's steps
    // (runners false): the cycles run.
    u32 StepsTo(const Case& c, bool runners = false) {
        const u64 base = currentTime;
        const u32 scale = c.cpu == 0 ? 1 : 2;
        u32 sum = 0;
        for (int n = 0; n < 10000 && sum < c.budget; ++n) {
            currentTime = base + scale * (u64)sum;
            const u32 room = c.budget - sum;
            sum += !runners || room < (u32)JitMinBudget ? StepOne(c) : DispatchOne(c, room);
        }
        return sum;
    }
    u32 RunnersTo(const Case& c) { return StepsTo(c, true); }

    u32 StepOne(const Case& c) {
        using namespace step_detail;
        if (c.cpu == 0)
            return c.advanced ? Step<ARMCPU_ARM9, STEP_FAST_ADVANCED>()
                              : Step<ARMCPU_ARM9, STEP_FAST_BASIC>();
        return c.advanced ? Step<ARMCPU_ARM7, STEP_FAST_ADVANCED>() : Step<ARMCPU_ARM7, STEP_FAST_BASIC>();
    }
    u32 DispatchOne(const Case& c, u32 budget) {
        using namespace step_detail;
        if (c.cpu == 0)
            return c.advanced ? Dispatch<ARMCPU_ARM9, STEP_FAST_ADVANCED>(budget)
                              : Dispatch<ARMCPU_ARM9, STEP_FAST_BASIC>(budget);
        return c.advanced ? Dispatch<ARMCPU_ARM7, STEP_FAST_ADVANCED>(budget)
                          : Dispatch<ARMCPU_ARM7, STEP_FAST_BASIC>(budget);
    }

    Outcome RunJit(const Case& c) {
        using namespace step_detail;
        u32 cycles;
        if (c.cpu == 0)
            cycles = c.advanced ? Dispatch<ARMCPU_ARM9, STEP_FAST_ADVANCED>(c.budget)
                                : Dispatch<ARMCPU_ARM9, STEP_FAST_BASIC>(c.budget);
        else
            cycles = c.advanced ? Dispatch<ARMCPU_ARM7, STEP_FAST_ADVANCED>(c.budget)
                                : Dispatch<ARMCPU_ARM7, STEP_FAST_BASIC>(c.budget);
        return Capture(c, cycles);
    }

    bool Cached(const Case& c) {
        const u32 at = c.codeAddress + c.entry * (c.thumb ? 2 : 4);
        void** slot = c.cpu == 0 ? Jit_SlotOf<ARMCPU_ARM9>(at) : Jit_SlotOf<ARMCPU_ARM7>(at);
        const JitBlock* b = slot ? static_cast<const JitBlock*>(*slot) : nullptr;
        return b && (b->owned || b->owner != nullptr);
    }

    // The interpreter as the runners step a processor that runs alone: the time kept up to date
    // before each step, a runner check ending the run.
    // Steps until the cycles are reached at the address the block ended at (a step may cost 0,
    // as some BIOS services do); a block that loops back runs up to the whole budget.
    Outcome RunInterpreter(const Case& c, u32 cycles, u32 endAddress) {
        using namespace step_detail;
        const u64 base = currentTime;
        u32 sum = 0, last = 0;
        const u32 scale = c.cpu == 0 ? 1 : 2;
        for (int n = 0; n < 400000 && (sum < cycles || Cpu(c).instructionAddress != endAddress); ++n) {
            currentTime = base + scale * (u64)sum;
            if (c.cpu == 0)
                last = c.advanced ? Step<ARMCPU_ARM9, STEP_FAST_ADVANCED>()
                                  : Step<ARMCPU_ARM9, STEP_FAST_BASIC>();
            else
                last = c.advanced ? Step<ARMCPU_ARM7, STEP_FAST_ADVANCED>()
                                  : Step<ARMCPU_ARM7, STEP_FAST_BASIC>();
            sum += last;
            if (runnerCheckRequested.load() || sum > cycles) break;
        }
        return Capture(c, sum);
    }

    static std::string Hex(u32 v) {
        char b[16];
        std::snprintf(b, sizeof b, "%08X", v);
        return b;
    }

    static std::string Diff(const Outcome& ref, const Outcome& got, const char* what) {
        std::string d;
        auto field = [&](const char* name, u32 a, u32 b) {
            if (a != b) d += std::string(" ") + name + " " + Hex(a) + "/" + Hex(b);
        };
        static const char* names[] = {"R0", "R1", "R2",  "R3",  "R4",  "R5",  "R6",  "R7",
                                      "R8", "R9", "R10", "R11", "R12", "R13", "R14", "R15"};
        for (int r = 0; r < 16; ++r)
            field(names[r], ref.cpu.R[r], got.cpu.R[r]);
        field("CPSR", ref.cpu.CPSR, got.cpu.CPSR);
        field("SPSR", ref.cpu.SPSR, got.cpu.SPSR);
        const ArmCpu &a = ref.cpu, &b = got.cpu;
        const u32 banksA[] = {a.R13_usr,  a.R14_usr,  a.R13_svc,  a.R14_svc, a.R13_abt, a.R14_abt,
                              a.R13_und,  a.R14_und,  a.R13_irq,  a.R14_irq, a.R8_fiq,  a.R9_fiq,
                              a.R10_fiq,  a.R11_fiq,  a.R12_fiq,  a.R13_fiq, a.R14_fiq, a.SPSR_svc,
                              a.SPSR_abt, a.SPSR_und, a.SPSR_irq, a.SPSR_fiq};
        const u32 banksB[] = {b.R13_usr,  b.R14_usr,  b.R13_svc,  b.R14_svc, b.R13_abt, b.R14_abt,
                              b.R13_und,  b.R14_und,  b.R13_irq,  b.R14_irq, b.R8_fiq,  b.R9_fiq,
                              b.R10_fiq,  b.R11_fiq,  b.R12_fiq,  b.R13_fiq, b.R14_fiq, b.SPSR_svc,
                              b.SPSR_abt, b.SPSR_und, b.SPSR_irq, b.SPSR_fiq};
        for (size_t k = 0; k < sizeof banksA / 4; ++k)
            if (banksA[k] != banksB[k])
                d += " bank#" + std::to_string(k) + " " + Hex(banksA[k]) + "/" + Hex(banksB[k]);
        field("instructionAddress", a.instructionAddress, b.instructionAddress);
        field("nextFetchAddress", a.nextFetchAddress, b.nextFetchAddress);
        field("instruction", a.instruction, b.instruction);
        field("haltFlags", a.haltFlags, b.haltFlags);
        field("cycles", ref.cycles, got.cycles);
        if (ref.memory != got.memory) {
            size_t k = 0;
            while (ref.memory[k] == got.memory[k])
                ++k;
            d += " memory byte " + std::to_string(k) + " of the compared windows";
        }
        return d.empty() ? d : std::string(what) + ":" + d;
    }
};

} // namespace jit_check
