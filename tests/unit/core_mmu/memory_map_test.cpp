// Region dispatch of both processors' bus functions and the memory-side IO registers.
#include <cstring>
#include "core/divsqrt.h"
#include "core/gxfifo.h"
#include "core/io_registers.h"
#include "core/irq.h"
#include "core/memaccess.h"
#include "core/scheduler.h"
#include "core/timers.h"
#include "gfx3d/gfx3d.h"
#include "iomap/iomap.h"
#include "iomap/spi_bus.h"
#include "mmu_fixture.h"
#include "wifi/wifi.h"

// Drives both processors' bus functions with small reads and writes and compares the outcome with
// the arrays in mmu, with unit state such as divSqrt, irq or gxStatus, or with what the other
// processor reads. MmuTest resets the map before each test, so every test starts from a 4 MB
// console, empty watch lists and executeEnabled at 1. Many tests poke the arrays or structs
// directly and use the bus for one direction alone, which shows whether the read or the write path
// is at fault. Order matters inside a test: power before engine registers, FIFO enable before a
// send, reset after a console setting.
TEST_F(MmuTest, ItcmMirrorsEvery32KBelowMainRam) {
    mmu.itcm[0x123] = 0x5A;
    // All four addresses give 0x123 under the 32 KB mask, e.g. 0x01FF8123 & 0x7FFF. The last
    // differs from the first only in bit 28, so the dispatch must not let the top address digit
    // matter.
    for (u32 addr : {0x00000123u, 0x00008123u, 0x01FF8123u, 0x10000123u})
        EXPECT_EQ(Mmu_Read8_Arm9(addr), 0x5A) << std::hex << addr;
    Mmu_Write16_Arm9(0x01FF8200, 0xBEEF);
    EXPECT_EQ(ReadLE16(mmu.itcm, 0x200), 0xBEEF);
}

TEST_F(MmuTest, UnmappedRegionsShareOneScratchWord) {
    // Three different unmapped addresses, written by one processor and read by both, must give one
    // word: a stray read returns the last stray write, not a constant.
    Mmu_Write32_Arm7(0x0A020000, 0xCAFEF00D);
    EXPECT_EQ(Mmu_Read32_Arm9(0x0B000000), 0xCAFEF00Du);
    EXPECT_EQ(Mmu_Read32_Arm7(0x01000000), 0xCAFEF00Du);
}

TEST_F(MmuTest, MainRamTableMirrorsAt4MBWhileFastPathUsesConsoleSize) {
    coreSettings.debugConsole = true; // 8 MB
    // The fixture already ran these two with debugConsole off, so they run again for the 8 MB size
    // to take hold, and before the RAM bytes are set.
    IoMap_Install();
    ResetMmu();
    mmu.mainRam[0] = 0x11;
    mmu.mainRam[0x400000] = 0x22;
    // The same address lands in two places: the table path masks with 0x3FFFFF and reaches offset
    // 0, while the fast path masks with 0x7FFFFF and reaches 0x400000.
    EXPECT_EQ(Mmu_Read8_Arm9(0x02400000), 0x11);
    EXPECT_EQ((MemAccess_Read8<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x02400000)), 0x22);
    EXPECT_EQ((MemAccess_Read8<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x02800000)), 0x11); // 8 MB mirror
}

TEST_F(MmuTest, MainRamSizeFollowsConsoleType) {
    struct Case {
        u32 type;
        bool debug;
        u32 mask;
    };
    // The debug flag only enlarges the non-DSi types; a DSi has 16 MB with or without it.
    const Case cases[] = {{CONSOLE_TYPE_FAT, false, 0x3FFFFF},
                          {CONSOLE_TYPE_LITE, true, 0x7FFFFF},
                          {CONSOLE_TYPE_DSI, false, 0xFFFFFF},
                          {CONSOLE_TYPE_DSI, true, 0xFFFFFF}};
    for (const Case& c : cases) {
        Mmu_SetMainRamSize(c.type, c.debug);
        EXPECT_EQ(mmu.mainRamMask8, c.mask);
        // The wider masks also clear the low address bits, so a misaligned address is rounded
        // down: 0x3FFFFF becomes 0x3FFFFE for halfwords and 0x3FFFFC for words.
        EXPECT_EQ(mmu.mainRamMask16, c.mask & ~1u);
        EXPECT_EQ(mmu.mainRamMask32, c.mask & ~3u);
    }
    // The largest mask stays inside the buffer.
    EXPECT_LT(0xFFFFFFu, sizeof mmu.mainRam);
}

TEST_F(MmuTest, ResetLeavesIpcControlAndTcmBase) {
    // 0x0101 is bit 0 (send FIFO empty) plus bit 8 (receive FIFO empty), the state both sides must
    // report before any traffic.
    EXPECT_EQ(Mmu_Read16_Arm9(IoAddress(REG_IPCFIFOCNT)), 0x0101);
    EXPECT_EQ(Mmu_Read16_Arm7(IoAddress(REG_IPCFIFOCNT)), 0x0101);
    EXPECT_EQ(mmu.dtcmBase, 0x027C0000u);
    EXPECT_EQ(Mmu_Read8_Arm7(IoAddress(REG_POWCNT2)), 1); // POWCNT2: speaker on
}

TEST_F(MmuTest, Arm7BiosIsReadProtectedByProgramCounter) {
    WriteLE32(mmu.arm7Bios, 0, 0xE59FF018);
    mmu.arm7Bios[0x3FFF] = 0x77;
    struct Case {
        u32 pc;
        u32 word, byte;
    };
    // What decides is where the ARM7 is executing, not the address it reads. 0x3FFF is the last
    // program counter inside the 16 KB BIOS and 0x4000 the first outside, where reads give all
    // ones at their width.
    const Case cases[] = {{0x02380000, 0xFFFFFFFF, 0xFF},
                          {0x00004000, 0xFFFFFFFF, 0xFF},
                          {0x00000100, 0xE59FF018, 0x77},
                          {0x00003FFF, 0xE59FF018, 0x77}};
    for (const Case& c : cases) {
        arm7Cpu.instructionAddress = c.pc;
        EXPECT_EQ(Mmu_Read32_Arm7(0), c.word) << std::hex << c.pc;
        EXPECT_EQ(Mmu_Read8_Arm7(0x3FFF), c.byte) << std::hex << c.pc;
    }
    // Writes never reach the BIOS, and debugger reads always see it.
    arm7Cpu.instructionAddress = 0x100;
    // The program counter is inside the BIOS here, so the write is dropped for being a write and
    // not because of the read protection.
    Mmu_Write32_Arm7(0, 0);
    EXPECT_EQ(ReadLE32(mmu.arm7Bios, 0), 0xE59FF018u);
    // Back outside the BIOS, where an ordinary data read would give 0xFFFFFFFF; the debug access
    // and the range read must still return the real word.
    arm7Cpu.instructionAddress = 0x02380000;
    EXPECT_EQ((MemAccess_Read32<ARMCPU_ARM7, MEM_ACCESS_DEBUG>(0)), 0xE59FF018u);
    u8 buf[4];
    Mmu_DebugReadRange(ARMCPU_ARM7, 0, 4, buf);
    EXPECT_EQ(ReadLE32(buf, 0), 0xE59FF018u);
}

TEST_F(MmuTest, SharedWramFollowsWramcnt) {
    // Markers: shared first half 0xA1, shared second half 0xB2, ARM7 WRAM 0xC3.
    mmu.sharedWram[0x10] = 0xA1;
    mmu.sharedWram[0x4010] = 0xB2;
    mmu.arm7Wram[0x10] = 0xC3;
    mmu.arm7Wram[0x4010] = 0xC4;
    struct Case {
        u8 mode;
        u8 arm9Low, arm9High; // 0x03000010, 0x03004010
        u8 arm7Low, arm7High; // 0x03000010, 0x03004010
    };
    // Mode 0 gives the ARM9 all 32 KB, and the ARM7 sees its own WRAM at 0x03000000 instead. Modes
    // 1 and 2 give each processor one 16 KB half, which repeats, so its low and high columns are
    // equal. Mode 3 gives the ARM7 everything and the ARM9 reads 0.
    const Case cases[] = {
        {0, 0xA1, 0xB2, 0xC3, 0xC4},
        {1, 0xB2, 0xB2, 0xA1, 0xA1},
        {2, 0xA1, 0xA1, 0xB2, 0xB2},
        {3, 0x00, 0x00, 0xA1, 0xB2},
    };
    for (const Case& c : cases) {
        Mmu_Write8_Arm9(IoAddress(REG_WRAMCNT), c.mode);
        EXPECT_EQ(mmu.wramCnt, c.mode);
        EXPECT_EQ(Mmu_Read8_Arm9(IoAddress(REG_WRAMCNT)), c.mode);
        EXPECT_EQ(Mmu_Read8_Arm7(IoAddress(REG_WRAMSTAT)), c.mode);
        EXPECT_EQ(Mmu_Read8_Arm9(0x03000010), c.arm9Low) << "mode " << int(c.mode);
        EXPECT_EQ(Mmu_Read8_Arm9(0x03004010), c.arm9High) << "mode " << int(c.mode);
        EXPECT_EQ(Mmu_Read8_Arm7(0x03000010), c.arm7Low) << "mode " << int(c.mode);
        EXPECT_EQ(Mmu_Read8_Arm7(0x03004010), c.arm7High) << "mode " << int(c.mode);
        EXPECT_EQ(Mmu_Read8_Arm7(0x03800010), 0xC3); // always the ARM7's own RAM
    }
    Mmu_Write8_Arm9(IoAddress(REG_WRAMCNT), 3);
    Mmu_Write8_Arm9(0x03000020, 0x99); // dropped: nothing mapped for the ARM9
    // Offset 0x20 is where the byte would have landed had the ARM9 still owned the block.
    EXPECT_EQ(mmu.sharedWram[0x20], 0);
}

TEST_F(MmuTest, Slot2OwnershipFollowsExmemcnt) {
    // Bit 7 hands the GBA slot to the ARM7, so the ARM9's read at 0x08000000 gives 0.
    Mmu_Write16_Arm9(IoAddress(REG_EXMEMCNT), 0x0880);
    EXPECT_EQ(Mmu_Read32_Arm9(0x08000000), 0u);
    EXPECT_EQ(Mmu_Read16_Arm7(IoAddress(REG_EXMEMSTAT)) & 0x80, 0x80);
    // The ARM7's own bits 0-6 stay its own; the rest mirrors the ARM9.
    Mmu_Write16_Arm7(IoAddress(REG_EXMEMSTAT), 0xFFFF);
    // Works out to 0x08FF: writing 0xFFFF changes bits 0-6 alone, and bits 7 and 11 still come
    // from the ARM9's 0x0880.
    EXPECT_EQ(Mmu_Read16_Arm7(IoAddress(REG_EXMEMSTAT)), (0x0880 & ~0x7F) | 0x7F);
}

TEST_F(MmuTest, IoWritesOutsideTheAcceptedListAreDropped) {
    Mmu_Write32_Arm9(0x04000070, 0x12345678);
    // Looks in the array, because a bus read of 0 would not tell a dropped write from a register
    // that merely reads back as 0.
    EXPECT_EQ(ReadLE32(mmu.arm9Io, 0x70), 0u);
    Mmu_Write16_Arm7(IoAddress(REG_BG0CNT), 0x1234);
    EXPECT_EQ(ReadLE16(mmu.arm7Io, REG_BG0CNT), 0u);
    Mmu_Write16_Arm9(IoAddress(REG_KEYINPUT), 0x03FF); // KEYINPUT is accepted (stored) on the ARM9
    EXPECT_EQ(ReadLE16(mmu.arm9Io, REG_KEYINPUT), 0x03FF);
}

TEST_F(MmuTest, EngineRegistersNeedTheirPower) {
    // Without power the write is lost, not deferred, which is why the same value has to be written
    // again after PowerAll.
    Mmu_Write16_Arm9(IoAddress(REG_BG0CNT), 0x1234);
    EXPECT_EQ(Mmu_Read16_Arm9(IoAddress(REG_BG0CNT)), 0);
    PowerAll();
    Mmu_Write16_Arm9(IoAddress(REG_BG0CNT), 0x1234);
    EXPECT_EQ(Mmu_Read16_Arm9(IoAddress(REG_BG0CNT)), 0x1234);
    Mmu_Write16_Arm9(IoAddress(IO_ENGINE_B + REG_BG0CNT), 0x4321);
    EXPECT_EQ(Mmu_Read16_Arm9(IoAddress(IO_ENGINE_B + REG_BG0CNT)), 0x4321);
    // Scroll registers read back 0.
    Mmu_Write16_Arm9(IoAddress(REG_BG0HOFS), 0x0155);
    // The value is stored for the engine's use; only the bus read hides it. Both checks are needed
    // to tell this from a dropped write.
    EXPECT_EQ(ReadLE16(mmu.arm9Io, REG_BG0HOFS), 0x0155);
    EXPECT_EQ(Mmu_Read16_Arm9(IoAddress(REG_BG0HOFS)), 0);
}

TEST_F(MmuTest, DividerControlWidths) {
    // The operands go straight into the register array, so the control writes below are the only
    // bus traffic before busy is checked.
    WriteLE32(mmu.arm9Io, REG_DIV_NUMER, 7);
    WriteLE32(mmu.arm9Io, REG_DIV_DENOM, 2);
    // A word write takes the mode but starts nothing, so busy stays 0; the halfword write that
    // follows does both.
    Mmu_Write32_Arm9(IoAddress(REG_DIVCNT), 0x8001); // mode only
    EXPECT_EQ(divSqrt.divCnt.mode, 1);
    EXPECT_EQ(divSqrt.divCnt.busy, 0);
    Mmu_Write16_Arm9(IoAddress(REG_DIVCNT), 0x8000); // mode 0 and a division starts
    EXPECT_EQ(divSqrt.divCnt.mode, 0);
    EXPECT_EQ(divSqrt.divCnt.busy, 1);
    EXPECT_EQ(Mmu_Read16_Arm9(IoAddress(REG_DIVCNT)) & 0x8000, 0x8000);
    // Busy is bit 15 of the halfword, hence bit 7 of the byte at offset 1.
    EXPECT_EQ(Mmu_Read8_Arm9(IoAddress(REG_DIVCNT) + 1) & 0x80, 0x80);
    // The refused byte accesses report on stdout, so the capture must open before them. The mode
    // is still 0 afterwards, which shows the byte write of 3 had no effect.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Mmu_Read8_Arm9(IoAddress(REG_DIVCNT) + 2), 0);
    Mmu_Write8_Arm9(IoAddress(REG_DIVCNT), 3);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR 8bit DIVCNT+2 READ"), std::string::npos);
    EXPECT_NE(out.find("ERROR 8bit DIVCNT WRITE"), std::string::npos);
    EXPECT_EQ(divSqrt.divCnt.mode, 0);
}

TEST_F(MmuTest, InterruptRegistersThroughTheBus) {
    Mmu_Write32_Arm9(IoAddress(REG_IE), 0x00250001);
    EXPECT_EQ(irq.ie[0], 0x00250001u);
    // A halfword at offset 2 replaces the upper half only: 0x00250001 becomes 0x00080001.
    Mmu_Write16_Arm9(IoAddress(REG_IE) + 2, 0x0008);
    EXPECT_EQ(irq.ie[0], 0x00080001u);
    // Only bit 0 of IME is kept, so 3 is stored as 1.
    Mmu_Write16_Arm9(IoAddress(REG_IME), 0x0003);
    EXPECT_EQ(irq.ime[0], 1u);
    EXPECT_EQ(Mmu_Read16_Arm9(IoAddress(REG_IME)), 1);

    // Set directly because a bus write to IF clears the bits written as 1 and can't raise any. The
    // byte at offset 2 covers bits 16-23, so bits 0 and 2 survive it.
    irq.iflags[1] = 0x00010005;
    Mmu_Write8_Arm7(IoAddress(REG_IF) + 2, 0x01); // acknowledge bit 16 only
    EXPECT_EQ(irq.iflags[1], 0x00000005u);
    Mmu_Write32_Arm7(IoAddress(REG_IF), 0xFFFFFFFF);
    EXPECT_EQ(irq.iflags[1], 0u);
}

TEST_F(MmuTest, Arm7VcountWritesOnlyInsideTheWindowAndRange) {
    struct Case {
        u32 line, value, expected;
    };
    const Case cases[] = {
        {210, 205, 205}, {100, 205, 100}, {205, 262, 262}, {205, 263, 205}, {205, 0xFFFF, 205}};
    for (const Case& c : cases) {
        lineState.vcount = c.line;
        testing::internal::CaptureStdout();
        Mmu_Write16_Arm7(IoAddress(REG_VCOUNT), (u16)c.value);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(lineState.vcount, c.expected) << c.line << " <- " << c.value;
        EXPECT_EQ(Mmu_Read16_Arm7(IoAddress(REG_VCOUNT)), c.expected);
        EXPECT_EQ(Mmu_Read16_Arm9(IoAddress(REG_VCOUNT)), c.expected);
    }
}

TEST_F(MmuTest, HaltcntStopsTheArm7) {
    // The fixture does not touch haltFlags, so it is cleared here to make sure the 3 comes from
    // this write.
    arm7Cpu.haltFlags = 0;
    Mmu_Write8_Arm7(IoAddress(REG_HALTCNT), 0x80);
    EXPECT_EQ(arm7Cpu.haltFlags, 3u);
}

TEST_F(MmuTest, PostflgIsWritableOnlyFromTheBios) {
    arm7Cpu.instructionAddress = 0x02380000;
    Mmu_Write8_Arm7(IoAddress(REG_POSTFLG), 1);
    EXPECT_EQ(Mmu_Read8_Arm7(IoAddress(REG_POSTFLG)), 0);
    // 0x1000 lies in the 16 KB BIOS; the identical write that was just ignored from main RAM now
    // counts.
    arm7Cpu.instructionAddress = 0x1000;
    Mmu_Write8_Arm7(IoAddress(REG_POSTFLG), 1);
    EXPECT_EQ(Mmu_Read8_Arm7(IoAddress(REG_POSTFLG)), 1);
}

TEST_F(MmuTest, ClipMatrixIsComputedOnRead) {
    // i % 5 == 0 picks 0, 5, 10 and 15, the diagonal of a 4x4 matrix, and 0x1000 is 1.0 with 12
    // fraction bits. Identity times identity must read back as identity.
    for (int i = 0; i < 16; ++i) {
        gfx3d.geo.matrix[0][i] = (i % 5 == 0) ? 0x1000 : 0;
        gfx3d.geo.matrix[1][i] = (i % 5 == 0) ? 0x1000 : 0;
    }
    for (u32 n = 0; n < 16; ++n)
        EXPECT_EQ(Mmu_Read32_Arm9(IoAddress(REG_CLIPMTX_RESULT) + 4 * n), n % 5 == 0 ? 0x1000u : 0u) << n;
    // The product of the two entries, shifted down by 12, is near 2^50 and must clamp instead of
    // wrapping; with one factor negative it clamps to the lowest value. Nothing announces the
    // poked matrices, so the read itself has to do the multiplication.
    gfx3d.geo.matrix[1][0] = 0x7FFFFFFF;
    gfx3d.geo.matrix[0][0] = 0x7FFFFFFF;
    EXPECT_EQ(Mmu_Read32_Arm9(IoAddress(REG_CLIPMTX_RESULT)), 0x7FFFFFFFu); // saturated
    gfx3d.geo.matrix[1][0] = (s32)0x80000000;
    EXPECT_EQ(Mmu_Read32_Arm9(IoAddress(REG_CLIPMTX_RESULT)), 0x80000000u);
}

TEST_F(MmuTest, OamAndPaletteIgnoreByteWrites) {
    Mmu_Write8_Arm9(0x07000000, 0x12);
    Mmu_Write8_Arm9(0x05000000, 0x12);
    EXPECT_EQ(mmu.OamMemory[0], 0);
    EXPECT_EQ(mmu.PaletteMemory[0], 0);
    // 0x402 is in the second 1 KB, engine B's half. The mirror read works because 0x07000C02 &
    // 0x7FF is 0x402 again.
    Mmu_Write16_Arm9(0x07000402, 0xABCD); // engine B OAM, straight to the array
    Mmu_Write32_Arm9(0x05000404, 0x11223344);
    EXPECT_EQ(ReadLE16(mmu.OamMemory, 0x402), 0xABCD);
    EXPECT_EQ(ReadLE32(mmu.PaletteMemory, 0x404), 0x11223344u);
    EXPECT_EQ(Mmu_Read16_Arm9(0x07000C02), 0xABCD); // 2 KB mirror
}

TEST_F(MmuTest, DebugReadRangeMixesSources) {
    mmu.dtcm[0x10] = 0xD1;
    mmu.mainRam[0x10] = 0xE1;
    mmu.itcm[0x10] = 0xF1;
    u8 buf[3];
    // One byte each from the DTCM at its reset base, main RAM and the ITCM; every source uses
    // offset 0x10 but holds a different marker, so a wrong source shows up.
    Mmu_DebugReadRange(ARMCPU_ARM9, 0x027C0010, 1, buf);
    Mmu_DebugReadRange(ARMCPU_ARM9, 0x02000010, 1, buf + 1);
    Mmu_DebugReadRange(ARMCPU_ARM9, 0x00000010, 1, buf + 2);
    EXPECT_EQ(buf[0], 0xD1);
    EXPECT_EQ(buf[1], 0xE1);
    EXPECT_EQ(buf[2], 0xF1);
    ReadWatchList.push_back(0x02000011);
    // The three bytes cover 0x02000010-0x02000012 and so touch the watched 0x02000011. This range
    // read does fire the read watch and drops executeEnabled, unlike reads through the memory
    // interface.
    Mmu_DebugReadRange(ARMCPU_ARM9, 0x02000010, 3, buf);
    EXPECT_EQ(executeEnabled.load(), 0);
}

TEST_F(MmuTest, MemoryInterfaceRecordsUseTheAccessPath) {
    const CpuMemoryInterface& m9 = Mmu_MemoryInterface(ARMCPU_ARM9);
    const CpuMemoryInterface& m7 = Mmu_MemoryInterface(ARMCPU_ARM7);
    m9.write32(nullptr, 0x027C0000, 0x01020304); // DTCM on the ARM9
    EXPECT_EQ(ReadLE32(mmu.dtcm, 0), 0x01020304u);
    // The ARM7 has no DTCM, so the same address goes to main RAM: 0x027C0000 & 0x3FFFFF is
    // 0x3C0000.
    m7.write32(nullptr, 0x027C0000, 0x05060708); // main RAM on the ARM7
    EXPECT_EQ(ReadLE32(mmu.mainRam, 0x3C0000), 0x05060708u);
    WriteLE32(mmu.itcm, 0x100, 0xE1A00000);
    EXPECT_EQ(m9.prefetch32(nullptr, 0x01000100), 0xE1A00000u);
    EXPECT_EQ(m9.read16(nullptr, 0x027C0002), 0x0102);
    // Interface writes do fire the write watch, and the byte is still stored: the watch stops
    // execution, not the access.
    WriteWatchList.push_back(0x02000000);
    m7.write8(nullptr, 0x02000000, 1);
    EXPECT_EQ(executeEnabled.load(), 0);
    EXPECT_EQ(mmu.mainRam[0], 1);
}

// The debugger's reads: the same bytes the processor sees, but no watch list fires and a FIFO
// read through the interface leaves the word for the processor.
TEST_F(MmuTest, MemoryInterfaceReadsChangeNothing) {
    const CpuMemoryInterface& m9 = Mmu_MemoryInterface(ARMCPU_ARM9);
    const CpuMemoryInterface& m7 = Mmu_MemoryInterface(ARMCPU_ARM7);
    WriteLE32(mmu.mainRam, 0x40, 0x11223344);
    WriteLE32(mmu.dtcm, 0x40, 0x55667788);
    WriteLE32(mmu.itcm, 0x40, 0x99AABBCC);
    ReadWatchList.push_back(0x02000040);
    ReadWatchList.push_back(0x027C0040);
    EXPECT_EQ(m9.read32(nullptr, 0x02000040), 0x11223344u);
    EXPECT_EQ(m7.read16(nullptr, 0x02000042), 0x1122);
    EXPECT_EQ(m9.read8(nullptr, 0x027C0041), 0x77);
    EXPECT_EQ(m9.read32(nullptr, 0x01000040), 0x99AABBCCu);
    // Puts a different word in the main RAM behind the DTCM window, so the value returned shows
    // which memory answered.
    WriteLE32(mmu.mainRam, 0x027C0040 & mmu.mainRamMask32, 0x0BADF00D);
    EXPECT_EQ(m7.read32(nullptr, 0x027C0040), 0x0BADF00Du) << "the ARM7 has no DTCM";
    EXPECT_EQ(executeEnabled.load(), 1) << "a debugger read triggered a read watch";
    ReadWatchList.clear();

    Mmu_Write16_Arm9(IoAddress(REG_IPCFIFOCNT), 0x8000);
    Mmu_Write16_Arm7(IoAddress(REG_IPCFIFOCNT), 0x8000);
    Mmu_Write32_Arm9(IoAddress(REG_IPCFIFOSEND), 0xA5A5F00D);
    const u16 fifoCnt = Mmu_Read16_Arm7(IoAddress(REG_IPCFIFOCNT));
    // The interface gives 0 for the receive register instead of the queued word. The control value
    // must match the one saved before, and the processor's own read afterwards must still find the
    // word.
    EXPECT_EQ(m7.read32(nullptr, IoAddress(REG_IPCFIFORECV)), 0u);
    EXPECT_EQ(m7.read16(nullptr, IoAddress(REG_IPCFIFOCNT)), fifoCnt);
    EXPECT_EQ(Mmu_Read32_Arm7(IoAddress(REG_IPCFIFORECV)), 0xA5A5F00Du) << "the debugger read took the word";
}

TEST_F(MmuTest, SavestateTablesCoverAll16MBOfMainRam) {
    u32 count = 0;
    const MmuSaveField* f = Mmu_MemoryChunkFields(count);
    u64 mainRamBytes = 0;
    for (u32 i = 0; i < count; ++i) {
        const u8* p = static_cast<const u8*>(f[i].data);
        // Counts a field only if its data points into main RAM, so the RAM may be split over
        // several fields as long as they add up to the whole buffer.
        if (p >= mmu.mainRam && p < mmu.mainRam + sizeof mmu.mainRam)
            mainRamBytes += (u64)f[i].size * f[i].count;
        EXPECT_EQ(std::strlen(f[i].tag), 4u);
    }
    EXPECT_EQ(mainRamBytes, sizeof mmu.mainRam);
    // The positions are checked as well as the tags: a field inserted ahead of index 2 breaks
    // this.
    EXPECT_STREQ(f[2].tag, "WRAM");
    EXPECT_STREQ(f[3].tag, "WRAX");
}

TEST_F(MmuTest, IpcFifoThroughBothBuses) {
    Mmu_Write16_Arm9(IoAddress(REG_IPCFIFOCNT), 0x8000); // enable the ARM9's FIFO
    Mmu_Write16_Arm7(IoAddress(REG_IPCFIFOCNT), 0x8000);
    Mmu_Write32_Arm9(IoAddress(REG_IPCFIFOSEND), 0xA5A5F00D);
    EXPECT_EQ(Mmu_Read32_Arm7(IoAddress(REG_IPCFIFORECV)), 0xA5A5F00Du);
    Mmu_Write32_Arm7(IoAddress(REG_IPCFIFOSEND), 0x0000BEEF);
    EXPECT_EQ(Mmu_Read32_Arm9(IoAddress(REG_IPCFIFORECV)), 0x0000BEEFu);
}

TEST_F(MmuTest, TimerReadsUseTheReadingProcessorsTimers) {
    timers[0][1].counter = 0x5678;
    timers[1][1].counter = 0x1234;
    WriteLE16(mmu.arm7Io, REG_TM1CNT_H, 0x0041);
    // A word read joins the stored control (0x0041, upper half) with the live counter (0x1234,
    // lower half).
    EXPECT_EQ(Mmu_Read32_Arm7(IoAddress(REG_TM1CNT_L)), 0x00411234u);
    EXPECT_EQ(Mmu_Read16_Arm9(IoAddress(REG_TM1CNT_L)), 0x5678);
    EXPECT_EQ(Mmu_Read8_Arm9(IoAddress(REG_TM1CNT_L) + 1), 0x56);
}

// A byte is half of the reload or of the control, the other half kept, on either processor: the
// reload in two bytes, a start by the control's lower byte, and neither the upper byte (no timer
// bits) nor a lower byte that keeps the start bit restarting a running timer.
TEST_F(MmuTest, TimerByteWritesSetTheirHalfOfReloadOrControl) {
    using Write8 = void (*)(u32, u8);
    using Read16 = u16 (*)(u32);
    struct Case {
        int p;
        Write8 write8;
        Read16 read16;
    };
    const Case cases[] = {{ARMCPU_ARM9, Mmu_Write8_Arm9, Mmu_Read16_Arm9},
                          {ARMCPU_ARM7, Mmu_Write8_Arm7, Mmu_Read16_Arm7}};
    for (const Case& c : cases) {
        Timers_Reset();
        // A fixed start time makes the counts below exact, and the reset above stops whatever the
        // previous pass left running.
        currentTime = 1000;
        const u32 lo = IoAddress(REG_TM2CNT_L), hi = IoAddress(REG_TM2CNT_H);
        c.write8(lo, 0x34);
        c.write8(lo + 1, 0xFF);
        c.write8(lo + 1, 0xF2); // the low byte stays
        EXPECT_EQ(timers[c.p][2].reload, 0xF234) << c.p;
        c.write8(hi, TMCNT_START | TMCNT_IRQ | 1); // F/64
        EXPECT_TRUE(timers[c.p][2].on) << c.p;
        EXPECT_EQ(timers[c.p][2].mode, 7u) << c.p;
        // Each processor has four scheduler slots, so timer 2 is slot 2 for the ARM9 and 6 for the
        // ARM7.
        EXPECT_TRUE(scheduler.timers[c.p * 4 + 2].enabled) << c.p;
        EXPECT_EQ(c.read16(hi) & 0xFF, TMCNT_START | TMCNT_IRQ | 1) << c.p;
        // At F/64 one count lasts 128 units of currentTime, matching mode 7 as a shift (1 << 7).
        // 640 units are five counts, so the counter reads 0xF238.
        currentTime += 128 * 5;
        const u16 counted = c.read16(lo);
        EXPECT_EQ(counted, 0xF234 + 4) << c.p; // five units on, less the one the start takes
        // Time stands still from here on, so a changed counter can only mean that the control
        // write restarted the timer from its reload.
        c.write8(hi + 1, 0);
        EXPECT_EQ(c.read16(lo), counted) << c.p << ": the upper byte restarted the timer";
        c.write8(hi, TMCNT_START | 1); // the interrupt off, the timer left on
        EXPECT_EQ(c.read16(lo), counted) << c.p << ": a running timer was restarted";
        EXPECT_EQ(c.read16(hi) & 0xFF, TMCNT_START | 1) << c.p;
        c.write8(hi, 0); // stopped by the lower byte
        EXPECT_FALSE(timers[c.p][2].on) << c.p;
        EXPECT_FALSE(scheduler.timers[c.p * 4 + 2].enabled) << c.p;
    }
}

// POWCNT2 at every width: the flags follow the bytes at 0x304, reads of every width show them,
// and the array bit the sound mixer reads for the speakers agrees.
TEST_F(MmuTest, Powcnt2AtEveryWidth) {
    const u32 a = IoAddress(REG_POWCNT2);
    struct Case {
        const char* what;
        void (*write)(u32);
        u16 flags;
    };
    // The cases build on each other and must stay in order: the write to 0x305 expects the speaker
    // flag left by the case before it. Only bits 0 and 1 exist, so 0xFFFC0002 leaves 2 and 0xFFFC
    // leaves 0.
    const Case cases[] = {
        {"32-bit, wireless only", [](u32 at) { Mmu_Write32_Arm7(at, 0xFFFC0002); }, POWCNT2_WIFI},
        {"8-bit, speakers", [](u32 at) { Mmu_Write8_Arm7(at, 0x01); }, POWCNT2_SPEAKERS},
        {"8-bit at 0x305, no bits", [](u32 at) { Mmu_Write8_Arm7(at + 1, 0xFF); }, POWCNT2_SPEAKERS},
        {"16-bit, both", [](u32 at) { Mmu_Write16_Arm7(at, 0x0003); }, 3},
        {"16-bit, none", [](u32 at) { Mmu_Write16_Arm7(at, 0xFFFC); }, 0},
    };
    for (const Case& c : cases) {
        c.write(a);
        EXPECT_EQ(PowCnt2_Read(), c.flags) << c.what;
        EXPECT_EQ(Mmu_Read8_Arm7(a), c.flags) << c.what;
        EXPECT_EQ(Mmu_Read8_Arm7(a + 1), 0) << c.what;
        EXPECT_EQ(Mmu_Read16_Arm7(a), c.flags) << c.what;
        EXPECT_EQ(Mmu_Read32_Arm7(a) & 0xFFFF, c.flags) << c.what;
        EXPECT_EQ(mmu.arm7Io[REG_POWCNT2] & POWCNT2_SPEAKERS, c.flags & POWCNT2_SPEAKERS) << c.what;
    }
}

TEST_F(MmuTest, GeometryFifoInterruptBitCannotBeAcknowledged) {
    // Mode 2 asks for the interrupt while the FIFO is empty. Bit 21 follows that condition live,
    // so an acknowledge can't remove it, but switching the mode to 0 does without any acknowledge.
    gxStatus.fifoIrqMode = 2;
    gxStatus.fifoEmpty = true;
    EXPECT_NE(Mmu_Read32_Arm9(IoAddress(REG_IF)) & (1u << 21), 0u);
    Mmu_Write32_Arm9(IoAddress(REG_IF), 0xFFFFFFFF);
    EXPECT_NE(Mmu_Read32_Arm9(IoAddress(REG_IF)) & (1u << 21), 0u);
    EXPECT_NE(Mmu_Read8_Arm9(IoAddress(REG_IF) + 2) & 0x20, 0);
    gxStatus.fifoIrqMode = 0;
    EXPECT_EQ(Mmu_Read32_Arm9(IoAddress(REG_IF)) & (1u << 21), 0u);
}

TEST_F(MmuTest, Disp3dControlDropsItsReadOnlyBits) {
    Mmu_Write16_Arm9(IoAddress(REG_DISP3DCNT), 0xFFFF);
    // Bits 12 and 13 are dropped: 0xFFFF becomes 0xCFFF, and 0xFF in the upper byte becomes 0xCF.
    // In the word write only the lower half is masked.
    EXPECT_EQ(Mmu_Read16_Arm9(IoAddress(REG_DISP3DCNT)), 0xCFFF);
    Mmu_Write8_Arm9(IoAddress(REG_DISP3DCNT) + 1, 0xFF);
    EXPECT_EQ(mmu.arm9Io[REG_DISP3DCNT + 1], 0xCF);
    EXPECT_EQ(Mmu_Read8_Arm9(IoAddress(REG_DISP3DCNT) + 1), 0) << "byte reads of 0x061-0x07F give 0";
    Mmu_Write32_Arm9(IoAddress(REG_DISP3DCNT), 0xFFFFFFFF);
    EXPECT_EQ(Mmu_Read32_Arm9(IoAddress(REG_DISP3DCNT)), 0xFFFFCFFFu);
    EXPECT_EQ(liveRenderState.disp3dControl & 0x3000, 0u);
}

TEST_F(MmuTest, DebugConsolePortsOnlyWithItsEmulation) {
    testing::internal::CaptureStdout();
    Mmu_Write8_Arm9(0x04FFF000, 'x');
    // The port must stay silent while the setting is off; the capture is reopened below so that
    // the two outputs are judged separately.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    coreSettings.ensataEmulation = true;
    testing::internal::CaptureStdout();
    Mmu_Write8_Arm9(0x04FFF000, 'o');
    Mmu_Write8_Arm9(0x04FFF000, 'k');
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ok");
    coreSettings.ensataEmulation = false;
}

TEST_F(MmuTest, Arm7WirelessRegistersByHalfword) {
    // The unit answers only while powered (POWCNT2 bit 1); 0x018 and 0x020 are plain registers.
    Mmu_Write16_Arm7(IoAddress(REG_POWCNT2), 3);
    WifiLinkManager manager;
    // The manager lives on this stack frame, so the global pointer must be put back before the
    // test ends or it would dangle.
    WifiLinkManager* const previous = wifiLinkManager;
    wifiLinkManager = &manager;
    Mmu_Write16_Arm7(0x04808018, 0xA1B2);
    EXPECT_EQ(Mmu_Read16_Arm7(0x04808018), 0xA1B2);
    EXPECT_EQ(Mmu_Read8_Arm7(0x04808018), 0xB2);
    EXPECT_EQ(Mmu_Read8_Arm7(0x04808019), 0xA1);
    // The word is stored as two halfwords, low half first in memory, so 0x04808022 holds 0x1122.
    Mmu_Write32_Arm7(0x04808020, 0x11223344);
    EXPECT_EQ(Mmu_Read32_Arm7(0x04808020), 0x11223344u);
    EXPECT_EQ(Mmu_Read16_Arm7(0x04808022), 0x1122);
    Mmu_Write8_Arm7(0x04808018, 0xFF); // byte writes are dropped
    EXPECT_EQ(Mmu_Read16_Arm7(0x04808018), 0xA1B2);
    EXPECT_EQ(ReadLE16(mmu.wirelessRam, 0x8018), 0xA1B2);
    wifiLinkManager = previous;
}

// The debugger's access watch: loads and stores of the watched processor that touch its ranges,
// with their sizes; not the other processor's, nor fetches, DMA or the debugger's own writes.
TEST_F(MmuTest, DebuggerWatchSeesOnlyTheProcessorsDataAccessesInItsRanges) {
    struct Seen {
        u32 addr, size;
        int kind;
    };
    // Static because the callback is a plain function pointer and its lambda can't capture a
    // local. It therefore outlives one run and has to be cleared.
    static std::vector<Seen> seen;
    seen.clear();
    memDebugWatch[ARMCPU_ARM9] = {[](void*, u32 a, u32 s, int k) { seen.push_back({a, s, k}); }, nullptr};
    // The end of a range is exclusive: the byte at 0x02000103 is reported and the word at
    // 0x02000104 is not. An access counts if it overlaps a range, so the halfword at 0x02000200 is
    // seen although only its first byte is watched.
    MemHook_SetDebuggerRanges(MEMHOOK_WRITE, {{0x02000100, 0x02000104}});
    MemHook_SetDebuggerRanges(MEMHOOK_READ, {{0x02000200, 0x02000201}});
    MemAccess_Write8<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x02000103, 0x5A);
    MemAccess_Write32<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x02000104, 1);
    MemAccess_Write32<ARMCPU_ARM9, MEM_ACCESS_DMA>(0x02000100, 2);
    MemAccess_Write32<ARMCPU_ARM7, MEM_ACCESS_DATA>(0x02000100, 3);
    Mmu_MemoryInterface(ARMCPU_ARM9).write8(nullptr, 0x02000100, 4);
    MemAccess_Read32<ARMCPU_ARM9, MEM_ACCESS_CODE>(0x02000200);
    MemAccess_Read16<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x02000200);
    MemAccess_Read8<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x02000201);
    // Ranges and callback are removed before the checks, because ASSERT_EQ leaves the test on
    // failure and would otherwise keep them active for later tests.
    MemHook_SetDebuggerRanges(MEMHOOK_WRITE, {});
    MemHook_SetDebuggerRanges(MEMHOOK_READ, {});
    memDebugWatch[ARMCPU_ARM9] = MemDebugWatch{};
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].addr, 0x02000103u);
    EXPECT_EQ(seen[0].size, 1u);
    EXPECT_EQ(seen[0].kind, MEMHOOK_WRITE);
    EXPECT_EQ(seen[1].addr, 0x02000200u);
    EXPECT_EQ(seen[1].size, 2u);
    EXPECT_EQ(seen[1].kind, MEMHOOK_READ);
    EXPECT_EQ(mmu.mainRam[0x100], 4); // the debugger's own write is made, unwatched
    EXPECT_TRUE(hookRegions[MEMHOOK_WRITE].broad.empty());
}
