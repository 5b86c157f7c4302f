// Our own guest test programs (tests/roms): each must print PASS, no FAIL, and power the
// console off through the ARM7's SPI power-management write.
#include "core/settings.h"
#include "recompiler/block_tables.h"
#include "recompiler/jit.h"
#include "rom_runner.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::vector<std::string> GuestPrograms() {
    std::vector<std::string> names;
    std::stringstream ss(VL_GUEST_PROGRAMS);
    std::string name;
    while (std::getline(ss, name, ','))
        if (!name.empty()) names.push_back(name);
    if (names.empty()) names.push_back("none");
    return names;
}

class GuestProgram : public testing::TestWithParam<std::string> {};

constexpr u32 MAX_FRAMES = 1200;

TEST_P(GuestProgram, PrintsPassAndPowersOff) {
    if (std::string(VL_GUEST_TOOLCHAIN_MISSING).size())
        GTEST_SKIP() << "guest programs not built: " << VL_GUEST_TOOLCHAIN_MISSING;
    if (GetParam() == "none") GTEST_SKIP() << "no guest programs were configured";
    const std::string path = std::string(VL_GUEST_ROMS_DIR) + "/" + GetParam() + ".nds";
    // The toolchain is there, so the image must be: a missing one is a build fault, not a skip.
    ASSERT_TRUE(std::ifstream(path)) << "missing " << path << " (build target vl_guest_roms)";

    RomRunner runner;
    std::string error;
    ASSERT_TRUE(runner.Load(path, &error)) << error;
    runner.RunUntilPowerOff(MAX_FRAMES);
    const std::string log = runner.GuestLog();
    SCOPED_TRACE("guest log:\n" + log + "\nstandard output:\n" + runner.Printed());
    RecordProperty("guest_log", log);
    EXPECT_TRUE(runner.PoweredOff()) << runner.StopDescription();
    EXPECT_NE(log.find("PASS"), std::string::npos);
    EXPECT_EQ(log.find("FAIL"), std::string::npos);
    // The same verdict must have come out through the debug-print SWI.
    EXPECT_NE(runner.Printed().find("PASS"), std::string::npos);
    EXPECT_EQ(runner.Printed().find("FAIL"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Roms, GuestProgram, testing::ValuesIn(GuestPrograms()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// The program that runs code copied into LCDC VRAM and patches it, with the recompiler on at
// block sizes 1, 12 and 100 in both timings: its checks pass as with the interpreter, and the
// ARM routine's last calls ran a block compiled from VRAM (its ARM7 halts meanwhile, so the
// runners run the ARM9 alone).
TEST(GuestVramCode, PatchedVramCodeRunsCompiled) {
    const std::string image = std::string(VL_GUEST_ROMS_DIR) + "/vramcode.nds";
    VL_REQUIRE_TEST_IMAGE(image);
    const bool enabled = coreSettings.jitEnabled, timing = coreSettings.advancedTiming;
    const u32 blockSize = coreSettings.jitBlockSize;
    for (u32 size : {1u, 12u, 100u})
        for (bool advanced : {false, true}) {
            coreSettings.jitEnabled = true;
            coreSettings.jitBlockSize = size;
            coreSettings.advancedTiming = advanced;
            RomRunner runner;
            std::string error;
            ASSERT_TRUE(runner.Load(image, &error)) << error;
            runner.RunUntilPowerOff(MAX_FRAMES);
            const std::string log = runner.GuestLog();
            SCOPED_TRACE("size " + std::to_string(size) + (advanced ? " advanced" : " basic") +
                         ", guest log:\n" + log);
            EXPECT_TRUE(runner.PoweredOff()) << runner.StopDescription();
            EXPECT_NE(log.find("PASS"), std::string::npos);
            EXPECT_EQ(log.find("FAIL"), std::string::npos);
            void** slot = Jit_SlotOf<ARMCPU_ARM9>(0x06800000);
            ASSERT_NE(slot, nullptr);
            const JitBlock* b = static_cast<const JitBlock*>(*slot);
            EXPECT_TRUE(b != nullptr && b->owned);
        }
    coreSettings.jitEnabled = enabled;
    coreSettings.jitBlockSize = blockSize;
    coreSettings.advancedTiming = timing;
    Jit_Reset(false, true);
}

// The desktop test picture's ARM7 reads the touch-screen controller over SPI, its ARM9 turns the
// readings into a pixel with the firmware's calibration points by the conversion GBATEK gives,
// scr = (adc - adc1) * (scr2 - scr1) / (adc2 - adc1) + scr1 - 1: the touched pixel, edges included.
TEST(GuestTouch, TheControllerReadingsConvertBackToTheTouchedPixel) {
    const std::string image = std::string(VL_GUEST_ROMS_DIR) + "/desktop.nds";
    VL_REQUIRE_TEST_IMAGE(image);
    const std::pair<u16, u16> points[] = {{0, 0},   {200, 100}, {255, 191}, {31, 31},
                                          {32, 32}, {128, 96},  {17, 180}};
    for (const auto& [x, y] : points) {
        RomRunner runner;
        std::string error;
        ASSERT_TRUE(runner.Load(image, &error)) << error;
        runner.touches = {{10, {x, y}}};
        runner.Run(16);
        // The mailbox's arg[4] and arg[5]: the pixel the program worked out.
        EXPECT_EQ(runner.Read32(0x027FF018), x) << x << "," << y;
        EXPECT_EQ(runner.Read32(0x027FF01C), y) << x << "," << y;
    }
}

} // namespace
