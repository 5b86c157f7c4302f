// Every public test ROM and homebrew program boots by direct boot and runs 600 frames with
// no stop and with neither processor stuck in a BIOS exception loop.
#include "rom_runner.h"

#include "cpu/armcpu.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> PublicImages() {
    std::vector<std::string> names;
    const fs::path root = VL_TESTROMS_DIR;
    std::error_code ec;
    const fs::path dirs[] = {root, root / "homebrew"};
    for (const fs::path& dir : dirs) {
        if (!fs::is_directory(dir, ec)) continue;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ".nds") names.push_back(fs::relative(e.path(), root, ec).string());
    }
    std::sort(names.begin(), names.end());
    if (names.empty()) names.push_back("none");
    return names;
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
    std::string s = fs::path(info.param).stem().string();
    for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return s;
}

// The stub BIOS's exception vectors are endless loops; a processor sitting there is stuck.
bool InBiosExceptionLoop(const ArmCpu& cpu, u32 vectorBase) {
    const u32 pc = cpu.instructionAddress;
    return pc >= vectorBase && pc < vectorBase + 0x20 && pc != vectorBase + 0x18;
}

class PublicRom : public testing::TestWithParam<std::string> {};

TEST_P(PublicRom, Runs600FramesWithoutStopping) {
    // "none": the folder held no image at all.
    const std::string path =
        std::string(VL_TESTROMS_DIR) + "/" + (GetParam() == "none" ? "*.nds" : GetParam());
    VL_REQUIRE_TEST_IMAGE(path);
    RomRunner runner;
    std::string error;
    ASSERT_TRUE(runner.Load(path, &error)) << error;
    const u32 frames = runner.Run(600);
    EXPECT_EQ(frames, 600u) << runner.StopDescription();
    EXPECT_EQ(runner.StopInfo().reason, (u32)STOP_REASON_NONE) << runner.StopDescription();
    EXPECT_FALSE(InBiosExceptionLoop(arm9Cpu, 0xFFFF0000))
        << "ARM9 at " << std::hex << arm9Cpu.instructionAddress;
    EXPECT_FALSE(InBiosExceptionLoop(arm7Cpu, 0x00000000))
        << "ARM7 at " << std::hex << arm7Cpu.instructionAddress;
}

INSTANTIATE_TEST_SUITE_P(TestRoms, PublicRom, testing::ValuesIn(PublicImages()), TestName);

} // namespace
