// Stores of compiled code over other compiled code, and with a write watch set, in guest
// programs run block by block as the runners enter them, against the interpreter's steps. A
// program calls a routine (which compiles it), rewrites one of the routine's instructions (its
// first, or one further in, inside the routine's block) with the store under test, and calls it
// again: the second call must run the new instruction.
#include <gtest/gtest.h>

#include <random>

#include "core/memhooks.h"
#include "unit/recompiler/jit_checker.h"

namespace {
using jit_check::Case;

constexpr u32 MAIN = 0x02000000, SUB = 0x02000400;

struct Form {
    const char* name;
    bool thumb;
    u32 store;     // at MAIN + 8 (ARM) or MAIN + 6 (Thumb): R1 to [R2]
    u32 value;     // R1: the new instruction in the bytes written, junk elsewhere
    u32 subOffset; // the routine's start past the address written
};
// The routine returns 1 in R0 as loaded and 2 once rewritten.
constexpr Form FORMS[] = {
    {"STR", false, 0xE5821000, 0xE3A00002, 0},
    {"STRH", false, 0xE1C210B0, 0xABCD0002, 0},
    {"STRB", false, 0xE5C21000, 0xFFFFFF02, 0},
    // [R4, R2], R4 holding 0: the compiler's guess (R4) knows no region
    {"STR, base unknown", false, 0xE7841002, 0xE3A00002, 0},
    {"STRB, base unknown", false, 0xE7C41002, 0xFFFFFF02, 0},
    {"Thumb STR", true, 0x6011, 0x47702002, 0},
    {"Thumb STR, upper half", true, 0x6011, 0x20020000, 2},
    {"Thumb STRH", true, 0x8011, 0xABCD2002, 0},
    {"Thumb STRB", true, 0x7011, 0xFFFFFF02, 0},
    {"STMIA", false, 0xE8820002, 0xE3A00002, 0},
    {"Thumb STMIA", true, 0xC202, 0x47702002, 0},
    {"Thumb STMIA, upper half", true, 0xC202, 0x20020000, 2},
};
// Main RAM as addressed, through a mirror, and with bit 28 set.
constexpr u32 ALIASES[] = {0, 0x00400000, 0x10000000};

void Write(u32 a, u32 v, bool thumb) {
    if (thumb)
        WriteLE16(mmu.mainRam, a & jit_check::MAIN_MASK, (u16)v);
    else
        WriteLE32(mmu.mainRam, a & jit_check::MAIN_MASK, v);
}

// A Thumb BL at a to target, as its two halfwords.
void ThumbCall(u32 a, u32 target) {
    const u32 offset = (target - (a + 4)) >> 1;
    Write(a, 0xF000 | ((offset >> 11) & 0x7FF), true);
    Write(a + 2, 0xF800 | (offset & 0x7FF), true);
}

// Loads the program and returns the address of its final branch to itself. The routine holds
// lead instructions before the one written (each MOV R0, #1 as it is).
u32 Load(const Form& f, int cpu, u32 alias, u32 lead = 0) {
    std::memset(mmu.mainRam, 0, 0x1000);
    const u32 size = f.thumb ? 2 : 4;
    const u32 sub = SUB + f.subOffset - lead * size;
    u32 end;
    if (f.thumb) {
        ThumbCall(MAIN, sub);
        Write(MAIN + 4, 0x1C03, true); // MOV R3, R0 (ADD #0)
        Write(MAIN + 6, f.store, true);
        ThumbCall(MAIN + 8, sub);
        end = MAIN + 12;
        Write(end, 0xE7FE, true);
    } else {
        Write(MAIN, 0xEB000000 | ((sub - MAIN - 8) >> 2), false);
        Write(MAIN + 4, 0xE1A03000, false); // MOV R3, R0
        Write(MAIN + 8, f.store, false);
        Write(MAIN + 12, 0xEB000000 | ((sub - MAIN - 20) >> 2), false);
        end = MAIN + 16;
        Write(end, 0xEAFFFFFE, false);
    }
    for (u32 k = 0; k <= lead; ++k)
        Write(sub + k * size, f.thumb ? 0x2001 : 0xE3A00001, f.thumb);      // MOV R0, #1
    Write(sub + (lead + 1) * size, f.thumb ? 0x4770 : 0xE12FFF1E, f.thumb); // BX LR
    ArmCpu& c = cpu == 0 ? arm9Cpu : arm7Cpu;
    ArmCpu_Init(&c, (u32)cpu);
    c.CPSR = MODE_SYS | (f.thumb ? (u32)CPSR_T : 0u);
    c.R[1] = f.value;
    c.R[2] = SUB + alias;
    c.nextFetchAddress = MAIN;
    memTiming = MemTimingState{}; // as a reset leaves it: the first fetch comes after
    if (cpu == 0)
        ArmCpu_Prefetch<ARMCPU_ARM9>();
    else
        ArmCpu_Prefetch<ARMCPU_ARM7>();
    currentTime = 1000;
    executeEnabled.store(1);
    runnerCheckRequested.store(0);
    return end;
}

struct Result {
    ArmCpu cpu;
    u32 cycles = 0;
    bool executing = true;
};

// Blocks (or steps) until the final branch, the time kept as the runners keep it.
template <int P, int KIND> Result Run(bool jit, u32 end) {
    ArmCpu& cpu = CpuOf<P>();
    Result r;
    for (int n = 0; n < 1000 && cpu.instructionAddress != end; ++n) {
        u32 cycles;
        if (jit) {
            Jit_NotePassWrites();
            jitWindow.budget = 1000;
            jitWindow.timeBase = currentTime;
            cycles = Jit_Step<P, KIND>();
        } else {
            cycles = step_detail::Step<P, KIND>();
        }
        r.cycles += cycles;
        currentTime += (P == ARMCPU_ARM7 ? 2 : 1) * (u64)cycles;
    }
    r.cpu = cpu;
    r.executing = executeEnabled.load() != 0;
    return r;
}

template <int P> Result RunEither(bool jit, bool advanced, u32 end) {
    using namespace step_detail;
    return advanced ? Run<P, STEP_FAST_ADVANCED>(jit, end) : Run<P, STEP_FAST_BASIC>(jit, end);
}

TEST(JitStores, StoresOverCompiledCodeAndWatchedStoresMatchTheInterpreter) {
    jit_check::Checker init; // the machine as the checker sets it up
    int failures = 0;
    for (const Form& f : FORMS)
        for (int cpu = 0; cpu < 2; ++cpu)
            for (u32 alias : ALIASES)
                for (int variant = 0; variant < 12; ++variant) {
                    const u32 lead = (u32)variant / 4 == 2 ? 3 : (u32)variant / 4;
                    const bool advanced = variant & 1, watched = variant & 2;
                    coreSettings.advancedTiming = advanced;
                    coreSettings.jitBlockSize = 12;
                    if (watched) WriteWatchList = {SUB + alias};
                    u32 end = Load(f, cpu, alias, lead);
                    const Result ref = cpu == 0 ? RunEither<ARMCPU_ARM9>(false, advanced, end)
                                                : RunEither<ARMCPU_ARM7>(false, advanced, end);
                    jitWarmUpVisits = 0;
                    Jit_Reset(true, true);
                    end = Load(f, cpu, alias, lead);
                    const Result got = cpu == 0 ? RunEither<ARMCPU_ARM9>(true, advanced, end)
                                                : RunEither<ARMCPU_ARM7>(true, advanced, end);
                    Jit_Reset(false, true);
                    WriteWatchList.clear();
                    std::string d;
                    if (ref.cpu.R[3] != 1 || ref.cpu.R[0] != 2) d += " interpreter's results";
                    for (int r = 0; r < 16; ++r)
                        if (ref.cpu.R[r] != got.cpu.R[r]) d += " R" + std::to_string(r);
                    if (ref.cycles != got.cycles) d += " cycles";
                    if (ref.executing != !watched || got.executing != ref.executing) d += " watch";
                    if (!d.empty() && ++failures <= 10)
                        ADD_FAILURE() << f.name << " ARM" << (cpu ? 7 : 9) << " alias " << std::hex << alias
                                      << (advanced ? " advanced" : " basic") << (watched ? " watched" : "")
                                      << " lead " << lead << ":" << d;
                }
    EXPECT_EQ(failures, 0);
}

// A loop that patches its own body each turn: an ADD of 1 becomes an ADD of 2 and back, so the
// sum is 30 after 20 turns (20 where stale code runs). The patched instruction lies before the
// store, right after it (the word the block had already fetched) or further on, all inside the
// loop's block.
TEST(JitStores, LoopPatchingItsOwnBodyRunsTheNewInstructions) {
    jit_check::Checker init;
    struct Layout {
        const char* name;
        u32 patched; // index in the loop body of the ADD
    };
    constexpr Layout LAYOUTS[] = {{"before the store", 1}, {"right after it", 2}, {"further on", 3}};
    int failures = 0;
    for (const Layout& l : LAYOUTS)
        for (int thumb = 0; thumb < 2; ++thumb)
            for (int variant = 0; variant < 8; ++variant) {
                const int cpu = variant & 1;
                const bool advanced = variant & 2;
                coreSettings.advancedTiming = advanced;
                coreSettings.jitBlockSize = variant & 4 ? 100 : 12;
                const u32 size = thumb ? 2 : 4, loop = MAIN + size;
                // NOP, then STR (or ADD), EOR and ADD placed so that the ADD sits at l.patched.
                std::vector<u32> body =
                    thumb ? std::vector<u32>{0x46C0, 0x8011, 0x4061, 0x3B01, 0xD1F9}
                          : std::vector<u32>{0xE1A05005, 0xE5821000, 0xE0211004, 0xE2533001, 0x1AFFFFF9};
                const u32 add = thumb ? 0x3001 : 0xE2800001;
                body.insert(body.begin() + l.patched, add);
                auto load = [&]() {
                    std::memset(mmu.mainRam, 0, 0x1000);
                    Write(MAIN, thumb ? 0x2000 : 0xE3A00000, thumb); // MOV R0, #0
                    for (u32 k = 0; k < body.size(); ++k)
                        Write(loop + k * size, body[k], thumb);
                    const u32 end = loop + (u32)body.size() * size;
                    Write(end, thumb ? 0xE7FE : 0xEAFFFFFE, thumb);
                    ArmCpu& c = cpu == 0 ? arm9Cpu : arm7Cpu;
                    ArmCpu_Init(&c, (u32)cpu);
                    c.CPSR = MODE_SYS | (thumb ? (u32)CPSR_T : 0u);
                    c.R[1] = thumb ? 0x3002 : 0xE2800002; // ADD R0, #2
                    c.R[2] = loop + l.patched * size;
                    c.R[3] = 20;
                    c.R[4] = 3;
                    c.nextFetchAddress = MAIN;
                    memTiming = MemTimingState{}; // as a reset leaves it: the first fetch comes after
                    if (cpu == 0)
                        ArmCpu_Prefetch<ARMCPU_ARM9>();
                    else
                        ArmCpu_Prefetch<ARMCPU_ARM7>();
                    currentTime = 1000;
                    runnerCheckRequested.store(0);
                    return end;
                };
                u32 end = load();
                const Result ref = cpu == 0 ? RunEither<ARMCPU_ARM9>(false, advanced, end)
                                            : RunEither<ARMCPU_ARM7>(false, advanced, end);
                jitWarmUpVisits = 0;
                Jit_Reset(true, true);
                end = load();
                const Result got = cpu == 0 ? RunEither<ARMCPU_ARM9>(true, advanced, end)
                                            : RunEither<ARMCPU_ARM7>(true, advanced, end);
                Jit_Reset(false, true);
                std::string d;
                if (ref.cpu.R[0] != 30 || ref.cpu.instructionAddress != end) d += " interpreter's results";
                for (int r = 0; r < 16; ++r)
                    if (ref.cpu.R[r] != got.cpu.R[r]) d += " R" + std::to_string(r);
                if (ref.cycles != got.cycles) d += " cycles";
                if (!d.empty() && ++failures <= 10)
                    ADD_FAILURE() << l.name << (thumb ? " Thumb" : " ARM") << " ARM" << (cpu ? 7 : 9)
                                  << (advanced ? " advanced" : " basic") << " size "
                                  << coreSettings.jitBlockSize << ":" << d;
            }
    EXPECT_EQ(failures, 0);
}

// A store that hits a watched address stops the interpreter's run after it (the watch clears the
// run flag and asks for the runners), so the block must leave right there; a watch elsewhere
// changes nothing. Each case: an ALU instruction, the store of R1 at R2 + 4 (block transfers:
// R1 and R3 about it), three more.
TEST(JitStores, WatchedStoresLeaveTheBlockWhereTheInterpreterStops) {
    jit_check::Checker checker;
    struct Store {
        const char* name;
        bool thumb;
        u32 word;
        s32 watched; // the word watched, from the target: a block transfer's later word
    };
    constexpr Store STORES[] = {
        {"STR", false, 0xE5821004, 0},
        {"STRH", false, 0xE1C210B4, 0},
        {"STR, base unknown", false, 0xE7831002, 0}, // [R3, R2]: the guess (R3) knows no region
        {"STRB", false, 0xE5C21004, 0},
        {"STR reg", false, 0xE7821003, 0},
        {"STMIB", false, 0xE982000A, 4},
        {"STMDB", false, 0xE902000A, -8},
        {"Thumb STR", true, 0x6051, 0},
        {"Thumb STRH", true, 0x8091, 0},
        {"Thumb STRB", true, 0x7111, 0},
        {"Thumb STR reg", true, 0x50D1, 0},
        {"Thumb STR SP", true, 0x9101, 0},
        {"Thumb STMIA", true, 0xC20A, 0},
        {"Thumb PUSH", true, 0xB40A, -8},
    };
    constexpr u32 TARGETS[] = {0x02100010, 0x02500010, 0x027C0010}; // main RAM, a mirror, the data TCM
    int failures = 0;
    for (const Store& st : STORES)
        for (u32 target : TARGETS)
            for (int watch = 0; watch < 3; ++watch)
                for (int v = 0; v < 4; ++v) {
                    Case c;
                    c.cpu = v & 1;
                    c.advanced = (v & 2) != 0;
                    c.thumb = st.thumb;
                    const u32 alu = st.thumb ? 0x3501 : 0xE2855001; // ADD R5, #1
                    c.code = {alu, st.word, alu, alu, alu};
                    c.cpsr = MODE_SYS | (st.thumb ? (u32)CPSR_T : 0u);
                    c.R[1] = 0x8091A2B3;
                    c.R[2] = c.R[13] = target - 4;
                    c.R[3] = 4;
                    if (watch == 1) c.writeWatch = {target + st.watched};
                    if (watch == 2) c.writeWatch = {target + st.watched + 0x100};
                    const std::string d = checker.Check(c);
                    if (!d.empty() && ++failures <= 10)
                        ADD_FAILURE()
                            << st.name << " ARM" << (c.cpu ? 7 : 9) << " at " << std::hex << target
                            << (c.advanced ? " advanced" : " basic") << " watch " << watch << ": " << d;
                }
    EXPECT_EQ(failures, 0);
}

// The ARM9's data cache with advanced timing: runs of loads and stores (words, halfwords, bytes,
// post-indexed so that they go sequentially, or at offsets) over main-RAM lines of four tags
// near the warm caches' lines, so that accesses hit by the last set, hit by each way, and miss
// (loads filling a way, stores not), sequentially and not.
TEST(JitStores, Arm9DataCacheMatchesTheInterpreterInAdvancedTiming) {
    jit_check::Checker checker;
    std::mt19937 rng(4417);
    constexpr u32 ARM_FORMS[] = {0xE4900004, 0xE4800004, 0xE4D00001, 0xE4C00001, 0xE0D000B2,
                                 0xE0C000B2, 0xE0D000F2, 0xE5900000, 0xE5800000};
    constexpr u32 THUMB_FORMS[] = {0x6800, 0x6000, 0x8800, 0x8000, 0x7800, 0x7000};
    int failures = 0;
    for (u32 seed = 1; seed <= 120; ++seed) {
        Case c;
        c.advanced = true;
        c.thumb = seed % 2 == 0;
        c.blockSize = seed % 3 ? 12 : 100;
        c.cacheSeed = seed;
        c.cpsr = MODE_SYS | (c.thumb ? (u32)CPSR_T : 0u);
        for (u32 r = 1; r <= 4; ++r)
            c.R[r] = jit_check::MAIN_DATA + (rng() % 4) * 0x400 + (rng() % 32) * 32 + (rng() % 8) * 4;
        for (u32 k = 0; k < 10; ++k) {
            const u32 rn = 1 + rng() % 4;
            if (c.thumb) {
                static constexpr u32 RD[] = {0, 5, 6, 7};
                const u32 form = THUMB_FORMS[rng() % 6];
                c.code.push_back(form | ((k + rng() % 2) % 32) << 6 | rn << 3 | RD[rng() % 4]);
            } else {
                const u32 form = ARM_FORMS[rng() % 9];
                const u32 offset = (form & 0x0F000000) == 0x05000000 ? (rng() % 32) * 4 : 0;
                c.code.push_back(form | rn << 16 | (5 + rng() % 4) << 12 | offset);
            }
        }
        const std::string d = checker.Check(c);
        if (!d.empty() && ++failures <= 10)
            ADD_FAILURE() << "seed " << seed << (c.thumb ? " Thumb" : " ARM") << ": " << d;
    }
    EXPECT_EQ(failures, 0);
}

} // namespace
