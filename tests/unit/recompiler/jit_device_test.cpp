// The recompiler against the interpreter where compiled code meets the devices and the
// debugging hooks: loads and stores of every width into IO, palette, VRAM (LCDC, background and
// ARM7 banks), OAM, the wireless window, the slot regions and the ARM7's work RAM, and hooks or
// watches a hook sets while a block runs.
#include <gtest/gtest.h>

#include "core/io_registers.h"
#include "core/memhooks.h"
#include "iomap/iomap.h"
#include "unit/recompiler/jit_checker.h"

namespace {
using jit_check::Case;
using jit_check::Checker;
using jit_check::Words;

struct Form {
    const char* name;
    bool thumb;
    std::vector<u32> code; // base in R6, data in R1 and R3, R0 = 2
};

// clang-format off
const Form FORMS[] = {
    {"STR LDR", false, {0xE5861000, 0xE5962000}},
    {"STRH LDRH LDRSH", false, {0xE1C610B2, 0xE1D630B2, 0xE1D670F2}},
    {"STRB LDRB LDRSB", false, {0xE5C61005, 0xE5D64005, 0xE1D670D5}},
    {"STM LDM", false, {0xE886000A, 0xE8960300}},
    {"LDR unaligned", false, {0xE5965001}},
    {"SWP SWPB", false, {0xE1062091, 0xE1462091}},
    {"STRD LDRD", false, {0xE1C620F0, 0xE1C680D8}},
    {"Thumb STR LDR", true, {0x6031, 0x6832}},
    {"Thumb STRH LDRH LDRSH", true, {0x8071, 0x8873, 0x5E37}},
    {"Thumb STRB LDRB", true, {0x7171, 0x7974}},
    {"Thumb STMIA LDMIA", true, {0xC60A, 0x3E08, 0xCE14}},
};
// clang-format on

// A background bank, an LCDC bank and an ARM7 bank mapped; palette, VRAM and OAM hold bytes
// of their own.
void MapDevices() {
    IoMap_Install();
    Mmu_Write8_Arm9(IoAddress(REG_VRAMCNT_A), 0x80); // LCDC
    Mmu_Write8_Arm9(IoAddress(REG_VRAMCNT_B), 0x81); // engine A background at 0x06000000
    Mmu_Write8_Arm9(IoAddress(REG_VRAMCNT_C), 0x82); // ARM7 at 0x06000000
    std::mt19937 rng(31);
    for (u8* p : {mmu.PaletteMemory, mmu.OamMemory})
        for (u32 k = 0; k < 0x800; ++k)
            p[k] = (u8)rng();
    for (u32 k = 0; k < 0x60000; ++k)
        mmu.vram[k] = (u8)rng();
}

} // namespace

// Every form, alone between two ALU instructions and all of a set in one block, at bases in
// each device region of each processor, both timings, block sizes 1, 12 and 100.
TEST(JitDevices, AccessesToDeviceMemoriesMatchTheInterpreter) {
    Checker checker;
    MapDevices();
    checker.CompareDeviceMemories();
    // DMA fill data, IPC sync, IME, palette, background and LCDC VRAM, OAM, slot 2 ROM and RAM
    static const u32 bases9[] = {0x040000E0, 0x04000180, 0x04000208, 0x05000100, 0x050007FC,
                                 0x06000100, 0x06800100, 0x07000100, 0x08000100, 0x0A000100};
    // IPC sync, IME, ARM7 VRAM, the wireless RAM, unmapped VRAM, slot 2 ROM and RAM
    static const u32 bases7[] = {0x04000180, 0x04000208, 0x06000100, 0x04804000,
                                 0x06800100, 0x08000100, 0x0A000100};
    std::mt19937 rng(2728);
    int failures = 0;
    std::vector<u32> armAll, thumbAll;
    for (const Form& f : FORMS) {
        std::vector<u32>& all = f.thumb ? thumbAll : armAll;
        all.insert(all.end(), f.code.begin(), f.code.end());
    }
    std::vector<Form> forms(std::begin(FORMS), std::end(FORMS));
    forms.push_back({"every ARM form", false, armAll});
    forms.push_back({"every Thumb form", true, thumbAll});
    u32 n = 0;
    for (const Form& f : forms)
        for (int cpu = 0; cpu < 2; ++cpu)
            for (u32 base : cpu == 0 ? std::vector<u32>(std::begin(bases9), std::end(bases9))
                                     : std::vector<u32>(std::begin(bases7), std::end(bases7))) {
                Case c;
                c.cpu = cpu;
                c.thumb = f.thumb;
                c.advanced = (n & 1) != 0;
                static const u32 sizes[] = {1, 12, 100};
                c.blockSize = sizes[n++ % 3];
                c.code = f.code;
                c.code.insert(c.code.begin(), f.thumb ? 0x3101 : 0xE2811001); // ADD R1, #1
                c.code.push_back(f.thumb ? 0x3301 : 0xE2833001);              // ADD R3, #1
                c.cpsr = MODE_SYS | (f.thumb ? (u32)CPSR_T : 0u);
                for (u32& r : c.R)
                    r = rng();
                c.R[0] = 2;
                c.R[6] = base;
                const std::string d = checker.Check(c);
                if (!d.empty() && ++failures <= 10)
                    ADD_FAILURE() << f.name << " ARM" << (cpu ? 7 : 9) << " at " << std::hex << base
                                  << std::dec << (c.advanced ? " advanced" : " basic") << " size "
                                  << c.blockSize << ": " << d << " code" << Words(c);
            }
    EXPECT_EQ(failures, 0);
}

// Every form and the stack's (base also in SP) at bases in the ARM7's own WRAM (inside, at the end
// of its 64 KB, where block transfers run into the next repeat, at the top repeat) and in shared
// WRAM below it, both timings, block sizes 1, 12 and 100.
TEST(JitDevices, AccessesToTheArm7sWorkRamMatchTheInterpreter) {
    Checker checker;
    std::vector<Form> forms(std::begin(FORMS), std::end(FORMS));
    forms.push_back({"STMDB SP! LDMIA SP!", false, {0xE92D000A, 0xE8BD0030}});
    forms.push_back({"Thumb PUSH POP", true, {0xB40A, 0xBC30}});
    std::mt19937 rng(2729);
    int failures = 0;
    for (const Form& f : forms)
        for (u32 base : {0x03808100u, 0x0380FFF8u, 0x03FFFFF8u, 0x03800004u, 0x037FFFF8u})
            for (bool advanced : {false, true})
                for (u32 size : {1u, 12u, 100u}) {
                    Case c;
                    c.cpu = 1;
                    c.thumb = f.thumb;
                    c.advanced = advanced;
                    c.blockSize = size;
                    c.code = f.code;
                    c.code.insert(c.code.begin(), f.thumb ? 0x3101 : 0xE2811001); // ADD R1, #1
                    c.code.push_back(f.thumb ? 0x3301 : 0xE2833001);              // ADD R3, #1
                    c.cpsr = MODE_SYS | (f.thumb ? (u32)CPSR_T : 0u);
                    for (u32& r : c.R)
                        r = rng();
                    c.R[0] = 2;
                    c.R[6] = c.R[13] = base;
                    const std::string d = checker.Check(c);
                    if (!d.empty() && ++failures <= 10)
                        ADD_FAILURE() << f.name << " at " << std::hex << base << std::dec
                                      << (advanced ? " advanced" : " basic") << " size " << size << ": " << d
                                      << " code" << Words(c);
                }
    EXPECT_EQ(failures, 0);
}

namespace {
// The write hook on hookedWrite sets, as it first runs, a read hook or a read watch on watched, a
// write watch on watched + 4 or a write hook over both; every hook call is logged in main RAM,
// which the checker compares.
u32 hookedWrite = 0, watched = 0;
int setKind = 0;                                  // 0 read hook, 1 read watch, 2 write watch, 3 write hook
constexpr u32 LOG = jit_check::MAIN_DATA + 0x800; // hook calls: count, then each address and kind

HookRegionSet Range(u32 start, u32 end) {
    return {{{start, end}}, {{start, end}}, {{start, end}}};
}

void SetWriteHook() {
    ReadWatchList.clear();
    scriptHookRegions[MEMHOOK_READ] = {};
    MemHook_Publish(MEMHOOK_READ);
    scriptHookRegions[MEMHOOK_WRITE] = Range(hookedWrite, hookedWrite + 4);
    MemHook_Publish(MEMHOOK_WRITE);
}

void HookRunner(u32 addr, u32 size, int kind) {
    u8* log = mmu.mainRam + (LOG & jit_check::MAIN_MASK);
    const u32 count = ReadLE32(log, 0);
    if (count < 8) WriteLE32(log, 4 + 4 * count, addr | size << 28 | (u32)kind << 26);
    WriteLE32(log, 0, count + 1);
    if (kind != MEMHOOK_WRITE || count != 0) return;
    if (setKind == 0) {
        scriptHookRegions[MEMHOOK_READ] = Range(watched, watched + 4);
        MemHook_Publish(MEMHOOK_READ);
    } else if (setKind == 1) {
        ReadWatchList.push_back(watched);
    } else if (setKind == 2) {
        WriteWatchList.push_back(watched + 4);
    } else {
        scriptHookRegions[MEMHOOK_WRITE] = Range(hookedWrite, watched + 8);
        MemHook_Publish(MEMHOOK_WRITE);
    }
}
} // namespace

// A store whose write hook sets a hook or a watch on a later access of the same block (as a
// script may): the block's later accesses and where it stops are the interpreter's, in each
// memory the compiled loads and stores reach directly. (Both take a new read hook or read watch
// from the runners' next pass on.)
TEST(JitDevices, HooksSetWhileABlockRunsApplyToItsLaterAccesses) {
    Checker checker;
    checker.beforeRun = SetWriteHook;
    MemHook_SetRunner(HookRunner);
    // STR R1, [R6]; ADD; LDR R2, [R6, #0x40]; ADD; STR R1, [R6, #0x44]; LDR R4, [R6, #0x40]; ADD
    const std::vector<u32> arm = {0xE5861000, 0xE2811001, 0xE5962040, 0xE2833001,
                                  0xE5861044, 0xE5964040, 0xE2833001};
    const std::vector<u32> thumb = {0x6031, 0x3101, 0x6C32, 0x3301, 0x6471, 0x6C34, 0x3301};
    int failures = 0;
    for (bool isThumb : {false, true})
        for (int cpu = 0; cpu < 2; ++cpu)
            for (u32 base : {jit_check::MAIN_DATA + 0x100, cpu == 0 ? 0x027C0100u : 0x03808100u, 0x03000100u})
                for (int kind = 0; kind < 4; ++kind)
                    for (u32 size : {1u, 12u, 100u})
                        for (bool advanced : {false, true}) {
                            Case c;
                            c.cpu = cpu;
                            c.thumb = isThumb;
                            c.advanced = advanced;
                            c.blockSize = size;
                            c.code = isThumb ? thumb : arm;
                            c.cpsr = MODE_SYS | (isThumb ? (u32)CPSR_T : 0u);
                            c.R[1] = 0x12345678;
                            c.R[6] = base;
                            hookedWrite = base;
                            watched = base + 0x40;
                            setKind = kind;
                            const std::string d = checker.Check(c);
                            static const char* kinds[] = {" read hook", " read watch", " write watch",
                                                          " write hook"};
                            if (!d.empty() && ++failures <= 10)
                                ADD_FAILURE()
                                    << (isThumb ? "Thumb" : "ARM") << " ARM" << (cpu ? 7 : 9) << " at "
                                    << std::hex << base << std::dec << kinds[kind]
                                    << (advanced ? " advanced" : " basic") << " size " << size << ": " << d;
                        }
    EXPECT_EQ(failures, 0);
    MemHook_SetRunner(nullptr);
    scriptHookRegions[MEMHOOK_READ] = scriptHookRegions[MEMHOOK_WRITE] = {};
    MemHook_Publish(MEMHOOK_READ);
    MemHook_Publish(MEMHOOK_WRITE);
    ReadWatchList.clear();
}

// Block transfers of both directions and every addressing mode at the edges the generated code
// tests: a VRAM page of the ARM9's maps, the ARM7's two windows, the 2 KB of palette and OAM,
// unmapped VRAM; both processors, timings and block sizes 1, 12 and 100.
TEST(JitDevices, BlockTransfersAtDeviceEdgesMatchTheInterpreter) {
    Checker checker;
    MapDevices();
    checker.CompareDeviceMemories();
    // STMIA R6!, {R0-R3}; LDMIA R6, {R4, R5, R7, R8}; STMDB R6!, {R1-R3}; LDMDA R6, {R4, R5};
    // LDMIB R6!, {R4, R5, R7}; Thumb STMIA R6!, {R0-R3}; LDMIA R6!, {R0, R1}; PUSH {R0-R3}; POP {R4-R7}
    const std::vector<std::pair<bool, u32>> forms = {
        {false, 0xE8A6000F}, {false, 0xE89601B0}, {false, 0xE926000E},
        {false, 0xE8160030}, {false, 0xE9B600B0}, {true, 0xC60F},
        {true, 0xCE03},      {true, 0xB40F},      {true, 0xBCF0}};
    static const u32 bases9[] = {0x06803FF8, 0x06804004, 0x06002000, 0x06880100, 0x050007F8, 0x070007F4};
    static const u32 bases7[] = {0x0601FFF8, 0x06020004, 0x06000100, 0x05000100};
    std::mt19937 rng(2729);
    int failures = 0;
    u32 n = 0;
    for (const auto& [thumb, word] : forms)
        for (int cpu = 0; cpu < 2; ++cpu)
            for (u32 base : cpu == 0 ? std::vector<u32>(std::begin(bases9), std::end(bases9))
                                     : std::vector<u32>(std::begin(bases7), std::end(bases7)))
                for (bool advanced : {false, true}) {
                    Case c;
                    c.cpu = cpu;
                    c.thumb = thumb;
                    c.advanced = advanced;
                    static const u32 sizes[] = {1, 12, 100};
                    c.blockSize = sizes[n++ % 3];
                    c.code = {word, word};
                    c.cpsr = MODE_SYS | (thumb ? (u32)CPSR_T : 0u);
                    for (u32& r : c.R)
                        r = rng();
                    c.R[6] = c.R[13] = base;
                    const std::string d = checker.Check(c);
                    if (!d.empty() && ++failures <= 10)
                        ADD_FAILURE() << "ARM" << (cpu ? 7 : 9) << " at " << std::hex << base << std::dec
                                      << (advanced ? " advanced" : " basic") << " size " << c.blockSize
                                      << ": " << d << " code" << Words(c);
                }
    EXPECT_EQ(failures, 0);
}

// Single loads and stores compiled while their base pointed into one memory (main RAM, the data
// TCM, palette, background or LCDC VRAM, OAM, none of those) and run at an address in another, or
// misaligned in the same: main RAM at every alignment, the data TCM, the devices, the instruction
// TCM, shared work RAM and the block's own last instruction; with a write watch on the target; the
// accesses at each place of a cache line (whose next fetch costs a fixed cycle or a look-up);
// both processors, timings and block sizes 12 and 100.
TEST(JitDevices, AccessesLeavingTheMemoryTheyWereCompiledForMatchTheInterpreter) {
    Checker checker;
    MapDevices();
    checker.CompareDeviceMemories();
    // The compiled-for bases (ARM9 and ARM7), aligned as compiled code mostly finds them.
    constexpr u32 GUESSES9[] = {0x02100040, 0x027C0040, 0x05000100, 0x06000100,
                                0x06800100, 0x07000100, 0x01000400};
    constexpr u32 GUESSES7[] = {0x02100040, 0x06000100, 0x03000200};
    constexpr u32 CODE = 0; // the block's own last instruction
    constexpr u32 TARGETS[] = {0x02100080, 0x02100081, 0x02100082, 0x02100083, 0x027C0080,
                               0x027C0082, 0x027C0083, 0x05000202, 0x06000200, 0x06800203,
                               0x07000200, 0x00000100, 0x03000100, CODE};
    int failures = 0;
    u32 n = 0;
    for (const jit_check::SingleAccessForm& f : jit_check::SINGLE_ACCESS_FORMS)
        for (int cpu = 0; cpu < 2; ++cpu)
            for (u32 guess : cpu == 0 ? std::vector<u32>(std::begin(GUESSES9), std::end(GUESSES9))
                                      : std::vector<u32>(std::begin(GUESSES7), std::end(GUESSES7)))
                for (u32 target : TARGETS) {
                    Case c;
                    c.cpu = cpu;
                    c.thumb = f.thumb;
                    c.advanced = (n & 1) == 0;
                    c.blockSize = n % 3 ? 12 : 100;
                    c.cpsr = MODE_SYS | (f.thumb ? (u32)CPSR_T : 0u);
                    // Fillers put the accesses at each place of a line: MOV R8, R8 or MOV R0, R0.
                    const u32 fillers = (n / 2) % (f.thumb ? 16 : 8);
                    c.code.assign(fillers, f.thumb ? 0x46C0 : 0xE1A00000);
                    // MOV R1, R2; the access; the access again; ADD R5, #1
                    const std::vector<u32> body =
                        f.thumb ? std::vector<u32>{0x1C11, f.word, f.word, 0x3501}
                                : std::vector<u32>{0xE1A01002, f.word, f.word, 0xE2855001};
                    c.code.insert(c.code.end(), body.begin(), body.end());
                    const u32 last = c.codeAddress + (u32)(c.code.size() - 1) * (f.thumb ? 2 : 4);
                    c.R[1] = guess;
                    c.R[2] = target == CODE ? last : target;
                    c.R[3] = f.thumb ? 0x8091A2B3 : 0xE2866001; // an ADD R6, #1 over the last instruction
                    c.R[4] = 0;
                    if (f.store && n % 5 == 0) c.writeWatch = {c.R[2] & ~3u};
                    ++n;
                    const std::string d = checker.Check(c);
                    if (!d.empty() && ++failures <= 10)
                        ADD_FAILURE()
                            << f.name << " ARM" << (cpu ? 7 : 9) << " compiled at " << std::hex << guess
                            << " run at " << c.R[2] << std::dec << (c.advanced ? " advanced" : " basic")
                            << " size " << c.blockSize << " fillers " << fillers
                            << (c.writeWatch.empty() ? "" : " watched") << ": " << d << " code" << Words(c);
                }
    EXPECT_EQ(failures, 0);
}

// A swap's store into IME and a byte swap reading it back at once, in one block: the second
// read sees the bit the first one stored (odd and even data, both processors, both timings).
TEST(JitDevices, SwapsIntoImeReadBackWhatTheyStored) {
    Checker checker;
    MapDevices();
    checker.CompareDeviceMemories();
    int failures = 0;
    for (int cpu = 0; cpu < 2; ++cpu)
        for (u32 data : {0x12345677u, 0x12345678u, 0xFFFFFFFEu})
            for (bool advanced : {false, true})
                for (u32 size : {1u, 12u, 100u}) {
                    Case c;
                    c.cpu = cpu;
                    c.advanced = advanced;
                    c.blockSize = size;
                    c.code = {0xE2811001, 0xE1062091, 0xE1462091, 0xE2833001};
                    c.R[1] = data;
                    c.R[2] = 0xAAAAAAAA;
                    c.R[6] = 0x04000208;
                    const std::string d = checker.Check(c);
                    if (!d.empty() && ++failures <= 10)
                        ADD_FAILURE() << "ARM" << (cpu ? 7 : 9) << std::hex << " data " << data << std::dec
                                      << (advanced ? " advanced" : " basic") << " size " << size << ": " << d;
                }
    EXPECT_EQ(failures, 0);
}
