// Guest debug output and the memory dump, against the console's real memory record.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "core/MMU.h"
#include "cpu/armcpu.h"
#include "utils/debug_dump.h"
#include "utils/debug_print.h"
#include "utils/emufile.h"

namespace {

TEST(DebugPrint, GuestStringIsReadFromMemoryAndCapped) {
    const u32 base = 0x02000100;
    const char* msg = "hello %s\n";
    std::memcpy(mmu.mainRam + (base & mmu.mainRamMask8), msg, std::strlen(msg) + 1);
    ArmCpu saved = arm9Cpu;
    arm9Cpu.procNum = ARMCPU_ARM9;
    arm9Cpu.R[0] = base;
    testing::internal::CaptureStdout();
    DebugPrintGuestString(&arm9Cpu);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), msg); // printed as text, never as a format

    // No NUL for 6000 bytes: only the first 4 KiB are printed.
    std::memset(mmu.mainRam + 0x10000, 'A', 6000);
    mmu.mainRam[0x10000 + 6000] = 0;
    arm9Cpu.R[0] = 0x02010000;
    testing::internal::CaptureStdout();
    DebugPrintGuestString(&arm9Cpu);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(DEBUG_GUEST_STRING_MAX, 'A'));

    const char* fmt = "R1=%r1%";
    std::memcpy(mmu.mainRam + 0x20006, fmt, std::strlen(fmt) + 1);
    arm9Cpu.instructionAddress = 0x02020000;
    arm9Cpu.R[1] = 0xCAFEF00D;
    testing::internal::CaptureStdout();
    DebugFormatMessage(&arm9Cpu, 6);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "R1=CAFEF00D");
    arm9Cpu = saved;

    // The ARM7 reads through its own map: its BIOS is readable to debug reads.
    ArmCpu saved7 = arm7Cpu;
    std::memcpy(mmu.arm7Bios + 0x100, "bios7", 6);
    arm7Cpu.procNum = ARMCPU_ARM7;
    arm7Cpu.R[0] = 0x100;
    testing::internal::CaptureStdout();
    DebugPrintGuestString(&arm7Cpu);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bios7");
    arm7Cpu = saved7;
}

TEST(DebugDump, RegionsLandAtTheirOffsets) {
    mmu.mainRam[0] = 0x11;
    mmu.dtcm[0] = 0x22;
    mmu.itcm[0x7FFF] = 0x33;
    mmu.vram[0] = 0x44;
    mmu.PaletteMemory[0] = 0x55;
    mmu.arm7Wram[0] = 0x66;
    mmu.wirelessRam[0] = 0x77;
    mmu.sharedWram[0x7FFF] = 0x88;
    EMUFILE_MEMORY out;
    ASSERT_TRUE(DebugDumpMemory(out));
    ASSERT_EQ(out.Size(), 0xF08000);
    const u8* d = out.Data();
    EXPECT_EQ(d[0], 0x11);
    EXPECT_EQ(d[0x900000], 0x22);
    EXPECT_EQ(d[0xA07FFF], 0x33);
    EXPECT_EQ(d[0xB00000], 0x44);
    EXPECT_EQ(d[0xC00000], 0x55);
    EXPECT_EQ(d[0xD00000], 0x66);
    EXPECT_EQ(d[0xE00000], 0x77);
    EXPECT_EQ(d[0xF07FFF], 0x88);
    EXPECT_EQ(d[0x800000], 0); // gaps stay zero
}

} // namespace
