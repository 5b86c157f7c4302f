// Guest debug output against the console's real memory record, and the message expansion.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "core/MMU.h"
#include "cpu/armcpu.h"
#include "cpu/debug_print.h"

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

TEST(DebugFormat, PlaceholdersExpand) {
    u32 regs[16];
    for (int i = 0; i < 16; i++)
        regs[i] = 0x1000u + i;
    const DebugFormatValues v{regs, 191, 42, 1234567890123ll};
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"r0=%r0% r15=%r15%", "r0=00001000 r15=0000100F"},
        {"%sp%/%lr%/%pc%", "0000100D/0000100E/0000100F"},
        {"line %scanline% frame %frame% clk %totalclks%", "line 191 frame 42 clk 1234567890123"},
        {"%r16% %r% %rx% 100%", "%r16% %r% %rx% 100%"},
        {"%%r1%%", "%00001001%"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DebugFormatExpand(c.in, v), c.out) << c.in;
}

} // namespace
