// The ARM9's TCM windows: sizes, repeats, enables and load mode as the data path, the fetch
// path, the bus functions, DMA and the access timing see them.
#include "core/memaccess.h"
#include "cpu/step.h"
#include "iomap/iomap.h"
#include "mmu_fixture.h"

namespace {
constexpr u64 KB = 1024, MB = 1024 * KB;
constexpr u8 RW = TCM_READ | TCM_WRITE, LOAD = TCM_WRITE, OFF = 0;

// Every memory a probe may reach holds its own word pattern, so a read tells where it went.
void FillMemories() {
    for (u32 i = 0; i < sizeof mmu.dtcm; i += 4)
        WriteLE32(mmu.dtcm, i, 0xD0000000 | i);
    for (u32 i = 0; i < sizeof mmu.itcm; i += 4)
        WriteLE32(mmu.itcm, i, 0x10000000 | i);
    for (u32 i = 0; i < sizeof mmu.sharedWram; i += 4)
        WriteLE32(mmu.sharedWram, i, 0x50000000 | i);
    for (u32 i = 0; i < 0x400000; i += 4)
        WriteLE32(mmu.mainRam, i, 0x20000000 | i);
}
} // namespace

TEST_F(MmuTest, DataTcmWindowSizeEnableAndLoadMode) {
    struct Case {
        u32 base;
        u64 size;
        u8 access;
        u32 addr;
        bool readsTcm, writesTcm;
    } cases[] = {
        {0x027C0000, 16 * KB, RW, 0x027C3FFC, true, true},    // the reset window
        {0x027C0000, 16 * KB, RW, 0x027C4000, false, false},  // just past it: main RAM
        {0x027C0000, 16 * KB, RW, 0x027BFFFC, false, false},  // just before it
        {0x00600000, 32 * KB, RW, 0x00604000, true, true},    // the 16 KB repeat in a 32 KB window
        {0x00600000, 16 * KB, RW, 0x00604000, false, false},  // a 16 KB window ends there
        {0x03000000, 4 * MB, RW, 0x033FFFFC, true, true},     // far end of a 4 MB window
        {0x03000000, 4 * MB, RW, 0x03400000, false, false},   // shared WRAM behind it
        {0x03000000, 8 * KB, RW, 0x03001FFC, true, true},     // a window under 16 KB holds its part
        {0x03000000, 8 * KB, RW, 0x03002000, false, false},   // ... and the rest is not TCM
        {0x03000000, 8 * KB, RW, 0x03007FFC, false, false},   // shared WRAM
        {0x00000000, 4096 * MB, RW, 0x0B000010, true, true},  // a 4 GB window covers everything
        {0x027C0000, 16 * KB, OFF, 0x027C0010, false, false}, // switched off
        {0x027C0000, 16 * KB, LOAD, 0x027C0010, false, true}, // load mode: writes only
        {0x03000000, 4 * MB, LOAD, 0x03200000, false, true},
    };
    for (const Case& c : cases) {
        FillMemories();
        mmu.dtcmBase = c.base;
        Mmu_SetTcmWindows(c.size, c.access, 32 * MB, RW);
        const u32 off = c.addr & 0x3FFC;
        const u32 tcmWord = ReadLE32(mmu.dtcm, off);
        const u32 read = MemAccess_Read32<ARMCPU_ARM9, MEM_ACCESS_DATA>(c.addr);
        EXPECT_EQ(read == tcmWord, c.readsTcm) << std::hex << c.addr << " read " << read;
        EXPECT_EQ((MemAccess_Read16<ARMCPU_ARM9, MEM_ACCESS_DATA>(c.addr + 2)) == (tcmWord >> 16), c.readsTcm)
            << std::hex << c.addr;
        // Instructions never come from the data TCM.
        EXPECT_NE((MemAccess_Read32<ARMCPU_ARM9, MEM_ACCESS_CODE>(c.addr)), tcmWord) << std::hex << c.addr;
        MemAccess_Write32<ARMCPU_ARM9, MEM_ACCESS_DATA>(c.addr, 0xCAFEF00D);
        EXPECT_EQ(ReadLE32(mmu.dtcm, off) == 0xCAFEF00D, c.writesTcm) << std::hex << c.addr;
    }
}

TEST_F(MmuTest, InstructionTcmWindowSizeEnableAndLoadMode) {
    struct Case {
        u64 size;
        u8 access;
        u32 addr;
        bool readsTcm, writesTcm;
    } cases[] = {
        {32 * MB, RW, 0x01FFFFFC, true, true},    // the 32 KB repeat up to main RAM
        {32 * KB, RW, 0x00007FFC, true, true},    //
        {32 * KB, RW, 0x00008000, false, false},  // past a 32 KB window nothing answers
        {4 * KB, RW, 0x00000FFC, true, true},     // a window under 32 KB
        {4 * KB, RW, 0x00001000, false, false},   //
        {64 * MB, RW, 0x02000000, false, false},  // main RAM keeps its region
        {32 * MB, OFF, 0x00000100, false, false}, // switched off
        {32 * MB, LOAD, 0x00000100, false, true}, // load mode: writes only
    };
    for (const Case& c : cases) {
        FillMemories();
        Mmu_SetTcmWindows(16 * KB, RW, c.size, c.access);
        const u32 off = c.addr & 0x7FFC;
        const u32 tcmWord = ReadLE32(mmu.itcm, off);
        const u32 expectOther = c.addr >= 0x02000000 ? ReadLE32(mmu.mainRam, c.addr & 0x3FFFFC) : 0;
        const u32 want = c.readsTcm ? tcmWord : expectOther;
        EXPECT_EQ((MemAccess_Read32<ARMCPU_ARM9, MEM_ACCESS_DATA>(c.addr)), want) << std::hex << c.addr;
        EXPECT_EQ((MemAccess_Read32<ARMCPU_ARM9, MEM_ACCESS_CODE>(c.addr)), want) << std::hex << c.addr;
        EXPECT_EQ(Mmu_MemoryInterface(ARMCPU_ARM9).prefetch32(nullptr, c.addr), want) << std::hex << c.addr;
        EXPECT_EQ(Mmu_Read16_Arm9(c.addr), want & 0xFFFF) << std::hex << c.addr;
        MemAccess_Write32<ARMCPU_ARM9, MEM_ACCESS_DATA>(c.addr, 0xCAFEF00D);
        EXPECT_EQ(ReadLE32(mmu.itcm, off) == 0xCAFEF00D, c.writesTcm) << std::hex << c.addr;
    }
}

// The ARM9's load instructions, run by the interpreter from main RAM, see the instruction TCM as
// the data path does: its word inside the window, nothing (0) past it or in load mode below main
// RAM, main RAM above. Each form takes its bytes of the word as the hardware does (a word load
// rotated by its address's low bits, halfwords and bytes at their offset, signed forms extended).
TEST_F(MmuTest, InstructionTcmWindowAsTheLoadInstructionsSeeIt) {
    struct Window {
        u64 size;
        u8 access;
        u32 addr;
        bool readsTcm;
    } windows[] = {
        {32 * MB, RW, 0x01FFFFF8, true},    // the 32 KB repeat up to main RAM
        {32 * KB, RW, 0x00007FF8, true},    //
        {32 * KB, RW, 0x00008000, false},   // past the window
        {4 * KB, RW, 0x00000FF8, true},     //
        {4 * KB, RW, 0x00001000, false},    //
        {64 * MB, RW, 0x02000000, false},   // main RAM keeps its region
        {32 * MB, OFF, 0x00000100, false},  // switched off
        {32 * MB, LOAD, 0x00000100, false}, // load mode: writes only
    };
    // R1 holds the word's address; each instruction reads at its offset into the word (ARM
    // forms, a block transfer, Thumb forms).
    struct Form {
        bool thumb;
        u32 insn;
        u32 offset;
        u32 (*expect)(u32 word);
    } forms[] = {
        {false, 0xE5910001, 1, [](u32 w) { return (w >> 8) | (w << 24); }},    // LDR R0, [R1, #1]
        {false, 0xE1D100B2, 2, [](u32 w) { return w >> 16; }},                 // LDRH R0, [R1, #2]
        {false, 0xE1D100D3, 3, [](u32 w) { return (u32)(s32)(s8)(w >> 24); }}, // LDRSB R0, [R1, #3]
        {false, 0xE5D10001, 1, [](u32 w) { return (w >> 8) & 0xFF; }},         // LDRB R0, [R1, #1]
        {false, 0xE8910001, 0, [](u32 w) { return w; }},                       // LDMIA R1, {R0}
        {true, 0x6848, 4, [](u32 w) { return w; }},                            // LDR R0, [R1, #4]
        {true, 0x8848, 2, [](u32 w) { return w >> 16; }},                      // LDRH R0, [R1, #2]
        {true, 0x7888, 2, [](u32 w) { return (w >> 16) & 0xFF; }},             // LDRB R0, [R1, #2]
    };
    constexpr u32 CODE = 0x02001000;
    for (const Window& c : windows) {
        for (const Form& f : forms) {
            FillMemories();
            Mmu_SetTcmWindows(16 * KB, RW, c.size, c.access);
            // The word the form reads (Thumb's LDR reads the word after the probe).
            const u32 at = c.addr + (f.offset & ~3u);
            const u32 word = c.readsTcm             ? ReadLE32(mmu.itcm, at & 0x7FFC)
                             : c.addr >= 0x02000000 ? ReadLE32(mmu.mainRam, at & 0x3FFFFC)
                                                    : 0;
            if (f.thumb)
                WriteLE16(mmu.mainRam, CODE & 0x3FFFFF, (u16)f.insn);
            else
                WriteLE32(mmu.mainRam, CODE & 0x3FFFFF, f.insn);
            arm9Cpu.CPSR = 0x1F | (f.thumb ? CPSR_T : 0u);
            arm9Cpu.nextFetchAddress = CODE;
            ArmCpu_Prefetch<ARMCPU_ARM9>();
            arm9Cpu.R[0] = 0xDEADBEEF;
            arm9Cpu.R[1] = c.addr;
            ArmCpu_StepInterp_Arm9();
            EXPECT_EQ(arm9Cpu.R[0], f.expect(word)) << std::hex << c.addr << " insn " << f.insn;
        }
    }
}

// DMA never sees a TCM that is on (load mode included); one that is off hides nothing.
TEST_F(MmuTest, DmaPassesOnlyASwitchedOffDataTcm) {
    const struct {
        u8 access;
        bool hidden;
    } cases[] = {{RW, true}, {LOAD, true}, {OFF, false}};
    for (const auto& c : cases) {
        FillMemories();
        Mmu_SetTcmWindows(16 * KB, c.access, 32 * MB, RW);
        const u32 ram = ReadLE32(mmu.mainRam, 0x3C0010);
        EXPECT_EQ((MemAccess_Read32<ARMCPU_ARM9, MEM_ACCESS_DMA>(0x027C0010)), c.hidden ? 0 : ram);
        MemAccess_Write32<ARMCPU_ARM9, MEM_ACCESS_DMA>(0x027C0010, 0xCAFEF00D);
        EXPECT_EQ(ReadLE32(mmu.mainRam, 0x3C0010), c.hidden ? ram : 0xCAFEF00D);
        EXPECT_NE(ReadLE32(mmu.dtcm, 0x10), 0xCAFEF00Du);
    }
}

// With advanced timing a data-TCM access costs 1; load mode leaves only stores that cheap.
TEST_F(MmuTest, DataTcmTimingFollowsTheWindow) {
    const struct {
        u8 access;
        u32 addr;
        bool cheapRead, cheapWrite;
    } cases[] = {
        {RW, 0x00604000, true, true},    // repeat in a 32 KB window
        {RW, 0x00608000, false, false},  // outside it
        {LOAD, 0x00600000, false, true}, //
        {OFF, 0x00600000, false, false},
    };
    for (const auto& c : cases) {
        mmu.dtcmBase = 0x00600000;
        Mmu_SetTcmWindows(32 * KB, c.access, 32 * KB, RW);
        MemTiming_Reset();
        EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 32, MEM_READ>(c.addr)) == 1, c.cheapRead)
            << std::hex << c.addr;
        MemTiming_Reset();
        EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 32, MEM_WRITE>(c.addr)) == 1, c.cheapWrite)
            << std::hex << c.addr;
    }
}

// A new base (a state load's, say) moves the window and keeps its size and access.
TEST_F(MmuTest, DataTcmWindowFollowsANewBase) {
    FillMemories();
    mmu.dtcmBase = 0x03000000;
    Mmu_SetTcmWindows(4 * MB, RW, 32 * MB, RW);
    mmu.dtcmBase = 0x02800000;
    Mmu_AfterStateLoad();
    EXPECT_EQ((MemAccess_Read32<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x02BFFFFC)), ReadLE32(mmu.dtcm, 0x3FFC));
    EXPECT_EQ((MemAccess_Read32<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x033FFFFC)), ReadLE32(mmu.sharedWram, 0x7FFC));
    IoMap_Install();
    ResetMmu();
    EXPECT_EQ((MemAccess_Read32<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x027C4000)), ReadLE32(mmu.mainRam, 0x3C4000))
        << "reset brings back the 16 KB window";
}
