// Direct boot: the state the firmware would leave, refusal of unbootable images, determinism.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/MMU.h"
#include "core/io_registers.h"
#include "core/machine.h"
#include "cpu/armcpu.h"
#include "cpu/bios.h"
#include "sound/spu.h"
#include "system_fixture.h"

using namespace systest;

namespace {

// Reads the backing array directly, wrapping the address with the RAM mask. With 4 MB, 0x027FFE70
// and 0x02FFFE70 both become offset 0x3FFE70, so the checks below can use either mirror.
u32 Ram32(u32 addr) {
    return ReadLE32(mmu.mainRam, addr & mmu.mainRamMask32);
}
u16 Ram16(u32 addr) {
    return ReadLE16(mmu.mainRam, addr & mmu.mainRamMask16);
}
u8 Ram8(u32 addr) {
    return mmu.mainRam[addr & mmu.mainRamMask8];
}

// The processors and memory are globals shared by all tests, so a test that needs a booted machine
// loads its own image.
class BootTest : public ::testing::Test {
  protected:
    void SetUp() override { EnsureSystem(); }
};

TEST_F(BootTest, StartUpGivesEachProcessorItsMemoryInterface) {
    for (ArmCpu* cpu : {&arm9Cpu, &arm7Cpu}) {
        ASSERT_EQ(cpu->memoryInterface, &cpu->ownMemoryInterface);
        ASSERT_NE(cpu->memoryInterface->read32, nullptr);
        // The processor number is part of the word, so the value left by the first round cannot
        // satisfy the second.
        WriteLE32(mmu.mainRam, 0x1000, 0xC0DE0000 | cpu->procNum);
        EXPECT_EQ(cpu->memoryInterface->read32(cpu->memoryInterface->data, 0x02001000),
                  0xC0DE0000 | cpu->procNum);
    }
}

TEST_F(BootTest, DirectBootLeavesTheFirmwaresState) {
    ImageSpec s;
    s.arm9Code = {0xE3A00001, 0xE3A00002, ARM_B_SELF};
    // Placing the ARM7 program outside main RAM makes its entry address clearly different from the
    // ARM9's.
    s.arm7Ram = 0x037F8000;
    const std::vector<u8> img = MakeImage(s);
    ASSERT_EQ(LoadRom(WriteTempFile("boot.nds", img).c_str()), 1);

    EXPECT_EQ(arm9Cpu.instructionAddress, 0x02000000u);
    EXPECT_EQ(arm7Cpu.instructionAddress, 0x037F8000u);
    EXPECT_EQ(arm9Cpu.CPSR & CPSR_MODE_MASK, (u32)MODE_SYS);
    EXPECT_EQ(arm7Cpu.CPSR & CPSR_MODE_MASK, (u32)MODE_SYS);
    struct Reg {
        const char* name;
        u32 actual, expect;
    };
    // System mode uses the user bank's stack pointer, so R13 and R13_usr must agree on each
    // processor, while the exception modes have stacks of their own.
    const Reg regs[] = {
        {"ARM9 R13", arm9Cpu.R[13], 0x00803EC0},       {"ARM9 R13_usr", arm9Cpu.R13_usr, 0x00803EC0},
        {"ARM9 R13_svc", arm9Cpu.R13_svc, 0x00803FC0}, {"ARM9 R13_abt", arm9Cpu.R13_abt, 0x00803EC0},
        {"ARM9 R13_irq", arm9Cpu.R13_irq, 0x00803FA0}, {"ARM7 R13", arm7Cpu.R[13], 0x0380FF00},
        {"ARM7 R13_usr", arm7Cpu.R13_usr, 0x0380FF00}, {"ARM7 R13_svc", arm7Cpu.R13_svc, 0x0380FFDC},
        {"ARM7 R13_irq", arm7Cpu.R13_irq, 0x0380FFB0},
    };
    for (const Reg& r : regs)
        EXPECT_EQ(r.actual, r.expect) << r.name;

    // Code images in place.
    EXPECT_EQ(Ram32(0x02000000), 0xE3A00001u);
    EXPECT_EQ(Ram32(0x02000008), ARM_B_SELF);
    // Header copy, chip ID words and the header checksum.
    // The argument block at 0x02FFFE70 mirrors onto header bytes 0x70-0x7B with 4 MB of RAM.
    for (u32 i = 0; i < 0x170; i++)
        if (i < 0x70 || i >= 0x7C) {
            ASSERT_EQ(Ram8(0x027FFE00 + i), img[i]) << "header copy, byte " << i;
        }
    EXPECT_EQ(Ram32(0x027FF800), 0xC2u);
    EXPECT_EQ(Ram32(0x027FF804), 0xC2u);
    EXPECT_EQ(Ram32(0x027FFC00), 0xC2u);
    // The halfword at header offset 0x15E is the header's checksum.
    EXPECT_EQ(Ram16(0x027FF808), ReadLE16(img.data(), 0x15E));
    EXPECT_EQ(Ram8(0x02FFFC40), 1);
    // Firmware user settings copy (version 5) and the homebrew argument block.
    EXPECT_EQ(Ram16(0x027FFC80), 5u);
    EXPECT_EQ(Ram32(0x02FFFE70), 0x5F617267u);
    // This word points to the argument string, whose start is compared on the next line.
    EXPECT_EQ(Ram32(0x02FFFE74), 0x027E0000u);
    EXPECT_EQ(std::memcmp(&mmu.mainRam[0x027E0000 & mmu.mainRamMask8], "fat:/", 5), 0);
    // Registers.
    EXPECT_EQ(mmu.arm9Io[REG_POSTFLG], 1);
    EXPECT_EQ(mmu.arm7Io[REG_POSTFLG], 1);
    EXPECT_EQ(mmu.wramCnt, 3);
    // Register 0x504 is SOUNDBIAS; 0x200 is the middle of its 10-bit range.
    EXPECT_EQ(Spu_ReadReg32(0x504), 0x200u);
    // Stub BIOS and the BIOS services.
    EXPECT_EQ(ReadLE32(mmu.arm7Bios, 0x18), 0xEA000000u);
    // This is subs pc, lr, #4, the return from an interrupt, which also restores CPSR. The branch
    // at vector 0x18 leads to address 0x20, where the handler begins.
    EXPECT_EQ(ReadLE32(mmu.arm7Bios, 0x34), 0xE25EF004u);
    // The ARM9's handler starts by pushing r0-r3, r12 and lr, the registers a called function may
    // overwrite.
    EXPECT_EQ(ReadLE32(mmu.arm9Bios, 0x274), 0xE92D500Fu);
    EXPECT_EQ(ReadLE32(mmu.arm9Bios, 0x2D4), 0x027FFD9Cu);
    EXPECT_EQ(std::memcmp(mmu.arm9Bios + 0x20, img.data() + 0xC0, 0x15E - 0xC0), 0);
    EXPECT_EQ(arm9Cpu.swiTable, SwiTable[0]);
    EXPECT_EQ(arm7Cpu.swiTable, SwiTable[1]);
    EXPECT_EQ(directBootDone, 1u);
}

// Each case takes a bootable image and damages one header word, so a refusal can only come from
// that word.
TEST_F(BootTest, UnbootableCodePlacementIsRefused) {
    struct Case {
        const char* name;
        u32 headerOffset;
        u32 value;
    };
    const Case cases[] = {
        {"ARM9 RAM address 0xFFFFFFFF", 0x28, 0xFFFFFFFF}, {"ARM9 into IO space", 0x28, 0x04000000},
        {"ARM9 size over 0x3BFE00", 0x2C, 0x3BFE04},       {"ARM9 size 0xFFFFFFFF", 0x2C, 0xFFFFFFFF},
        {"ARM7 RAM address in BIOS", 0x38, 0x00000000},    {"ARM7 runs past main RAM", 0x38, 0x02FFFFFC},
    };
    for (const Case& c : cases) {
        // The ARM7 code is two words long for the last case: at 0x02FFFFFC the first word just
        // fits below 0x03000000 and the second runs past it.
        std::vector<u8> img = MakeImage(ImageSpec{true, {ARM_B_SELF}, {ARM_B_SELF, ARM_B_SELF}});
        WriteLE32(img.data(), c.headerOffset, c.value);
        EXPECT_EQ(LoadRom(WriteTempFile("unbootable.nds", img).c_str()), -1) << c.name;
        EXPECT_FALSE(System_IsBooted()) << c.name;
        EXPECT_EQ(executeEnabled.load(), 0) << c.name;
        // The frame is requested despite the failed load; unchanged time shows that the call
        // returns without emulating anything.
        const u64 before = currentTime;
        ExecuteCoreFrame();
        EXPECT_EQ(currentTime, before) << c.name << ": nothing runs after a failed boot";
    }
}

TEST_F(BootTest, TwoRunsOfOneImageGiveIdenticalMemory) {
    // mov r1,#0x02100000; loop: ldr r0,[r1]; add r0,r0,#1; str r0,[r1]; b loop
    ImageSpec s;
    s.arm9Code = {0xE3A01621, 0xE5910000, 0xE2800001, 0xE5810000, 0xEAFFFFFB};
    // The ARM7 program adds 3 repeatedly to 0x02100004, the word next to the ARM9's counter, so
    // both processors write main RAM without sharing a word.
    s.arm7Code = {0xE3A01621, 0xE2811004, 0xE5910000, 0xE2800003, 0xE5810000, 0xEAFFFFFB};
    std::vector<u8> ram[2], wram[2];
    // Both runs happen in one process, so anything the first leaves behind that a new load fails
    // to reset can show up as a difference.
    for (int run = 0; run < 2; run++) {
        ASSERT_EQ(LoadImage("determinism.nds", s), 1);
        for (int f = 0; f < 5; f++)
            ExecuteCoreFrame();
        // The byte mask plus one is the size of main RAM, so the whole of it is compared.
        ram[run].assign(mmu.mainRam, mmu.mainRam + mmu.mainRamMask8 + 1);
        wram[run].assign(mmu.arm7Wram, mmu.arm7Wram + sizeof(mmu.arm7Wram));
    }
    // Without this check, two runs in which the ARM9 did nothing would also compare equal.
    EXPECT_GT(Ram32(0x02100000), 0u) << "the ARM9 program ran";
    EXPECT_TRUE(ram[0] == ram[1]);
    EXPECT_TRUE(wram[0] == wram[1]);
}

} // namespace
