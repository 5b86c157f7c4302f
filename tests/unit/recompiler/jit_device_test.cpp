// The recompiler against the interpreter where compiled code meets the devices and the
// debugging hooks: loads and stores of every width into IO, palette, VRAM (LCDC, background and
// ARM7 banks), OAM, the wireless window and the slot regions.
#include <gtest/gtest.h>

#include "core/io_registers.h"
#include "iomap/iomap.h"
#include "unit/recompiler/jit_checker.h"

namespace {
using jit_check::Case;
using jit_check::Checker;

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

std::string Words(const Case& c) {
    std::string s;
    char b[12];
    for (u32 w : c.code) {
        std::snprintf(b, sizeof b, " %X", w);
        s += b;
    }
    return s;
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
