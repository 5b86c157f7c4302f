// memory.setregister on a running console: a script's R15 or CPSR takes effect as the next
// instruction, fetched from the new address or in the instruction set the new CPSR names.
#include <cstring>
#include <string>

#include "core/MMU.h"
#include "core/corestate.h"
#include "core/settings.h"
#include "cpu/armcpu.h"
#include "support/image_builder.h"
#include "system/system.h"
#include "unit/lua/lua_fixture.h"

namespace {

constexpr u32 ARM9_CODE = 0x02000000;

// ARM9: loop A counts R1 (add r1, r1, #1; b .-4), loop B at +8 counts R2. ARM7: add r0, pc, #1;
// bx r0; then in Thumb: add r1, #1; b .-2.
class ScriptRegisterWrite : public LuaHostTest {
  protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        static const bool ready = [] {
            SetDefaultSettings();
            return InitSystem() == 0;
        }();
        ASSERT_TRUE(ready);
        support::ImageSpec s;
        s.arm9Code = {0xE2811001, 0xEAFFFFFD, 0xE2822001, 0xEAFFFFFD};
        s.arm7Code = {0xE28F0001, 0xE12FFF10, 0xE7FD3101};
        const std::string image = Write("registers.nds", "");
        FILE* f = std::fopen(image.c_str(), "wb");
        const std::vector<u8> bytes = support::MakeImage(s);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        ASSERT_EQ(LoadRom(image.c_str()), 1);
        for (int i = 0; i < 2; i++)
            ExecuteCoreFrame();
        ASSERT_NE(arm7Cpu.CPSR & CPSR_T, 0u);
    }

    // The pipeline holds the instruction at instructionAddress, in the set the T bit names.
    static void ExpectFetchedAsCpsrSays(const ArmCpu& c, const char* what) {
        const bool thumb = (c.CPSR & CPSR_T) != 0;
        const u32 at = c.instructionAddress;
        const u32 offset = at & mmu.mainRamMask8 & (thumb ? ~1u : ~3u);
        const u32 inMemory = thumb ? ReadLE16(mmu.mainRam, offset) : ReadLE32(mmu.mainRam, offset);
        EXPECT_EQ(c.instruction, inMemory) << what;
        EXPECT_EQ(c.R[15], at + (thumb ? 4u : 8u)) << what;
        EXPECT_EQ(c.nextFetchAddress, at + (thumb ? 2u : 4u)) << what;
    }
};

TEST_F(ScriptRegisterWrite, R15JumpsAndCpsrRefetchesInItsInstructionSet) {
    Run("memory.setregister('arm9.r15', 0x02000008)");
    EXPECT_EQ(arm9Cpu.instructionAddress, ARM9_CODE + 8);
    ExpectFetchedAsCpsrSays(arm9Cpu, "ARM9 after R15");
    const u32 countA = arm9Cpu.R[1], countB = arm9Cpu.R[2];
    ExecuteCoreFrame();
    EXPECT_EQ(arm9Cpu.R[1], countA) << "loop A left";
    EXPECT_GT(arm9Cpu.R[2], countB + 1000) << "loop B runs";

    // The probe's state: T with mode System on a processor in ARM state, and the other way round.
    Run("memory.setregister('arm9.cpsr', 0x3F) memory.setregister('sub.cpsr', 0x1F)");
    EXPECT_EQ(arm9Cpu.CPSR, 0x3Fu);
    ExpectFetchedAsCpsrSays(arm9Cpu, "ARM9 after CPSR 0x3F");
    EXPECT_EQ(arm7Cpu.CPSR, 0x1Fu);
    ExpectFetchedAsCpsrSays(arm7Cpu, "ARM7 after CPSR 0x1F");
    for (int i = 0; i < 2 && executeEnabled.load(); i++)
        ExecuteCoreFrame();
}

// Names in any case, with or without a processor's prefix; a name not in the table gives one
// nil (select('#') counts it), never no value at all.
TEST_F(ScriptRegisterWrite, GetRegisterReadsByNameAndGivesNilForAnUnknownOne) {
    arm9Cpu.R[15] = 0x02000123;
    arm7Cpu.CPSR = 0x1F;
    arm9Cpu.SPSR = 0x10;
    const struct {
        const char* name;
        const char* printed;
    } cases[] = {
        {"R15", "1 33554723"},   {"main.r15", "1 33554723"}, {"ARM9.r15", "1 33554723"}, {"sub.cpsr", "1 31"},
        {"spsr", "1 16"},        {"arm7.r16", "1 nil"},      {"arm9.", "1 nil"},         {"", "1 nil"},
        {"arm9.cpsr.", "1 nil"}, {"arm7.arm9.r0", "1 nil"},
    };
    for (const auto& c : cases) {
        Printed().clear();
        Run(std::string("print(select('#', memory.getregister('") + c.name + "')), memory.getregister('" +
            c.name + "'))");
        ASSERT_FALSE(Printed().empty()) << c.name;
        EXPECT_EQ(Printed()[0], c.printed) << c.name;
    }
}

} // namespace
