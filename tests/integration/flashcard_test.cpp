// Homebrew run from the emulated R4 flash card: the image gets the card's DLDI driver, the card
// serves a FAT image built from a host folder, and the program's own file-I/O checks run on it.
#include "baseline_picture.h"
#include "rom_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "addons/slot1.h"
#include "core/MMU.h"
#include "test_images.h"

namespace {

namespace fs = std::filesystem;

// Main RAM as text, from `from` on (the loaded program's own strings lie below it).
std::string MainRamText(u32 from) {
    const u32 size = mmu.mainRamMask8 + 1;
    return std::string(reinterpret_cast<const char*>(mmu.mainRam) + from, size - from);
}

// Puts the image on the card as a real flash card would hold it (its checks open their own
// file), selects the R4 device, and restores the default card when the test ends.
class FlashCardRun : public testing::Test {
  protected:
    void SetUp() override {
        image = fs::path(VL_TESTROMS_DIR) / "homebrew" / "ToolchainGenericDS-UnitTest.nds";
        VL_REQUIRE_TEST_IMAGE(image.string());
        card = fs::path(testing::TempDir()) / ("vl_r4_card_" + std::to_string(getpid()));
        fs::remove_all(card);
        fs::create_directories(card);
        fs::copy_file(image, card / image.filename());
        fatImageSourceFolder = card.string();
        Slot1_SelectDevice(NDS_SLOT1_R4);
    }
    void TearDown() override {
        Slot1_SelectDevice(NDS_SLOT1_RETAIL_AUTO);
        fatImageSourceFolder.clear();
        std::error_code ec;
        if (!card.empty()) fs::remove_all(card, ec);
    }
    fs::path image, card;
};

// The program's menu (lower screen): "Run Unit Tests", then "posix_filehandle_tests" in the
// list, then OK. Its six checks open, write, read, seek and reread files on the card and
// print one "<check>() OK" or "... ERROR" each into its console text.
TEST_F(FlashCardRun, PosixFileChecksReportOk) {
    RomRunner runner;
    runner.touches = {{200, {60, 150}},   {206, {0xFFFF, 0}}, {300, {60, 78}},
                      {306, {0xFFFF, 0}}, {360, {70, 145}},   {366, {0xFFFF, 0}}};
    std::string error;
    ASSERT_TRUE(runner.Load((card / image.filename()).string(), &error)) << error;
    runner.Run(700);
    ASSERT_FALSE(runner.Stopped()) << runner.StopDescription();

    // Past the ARM9 binary (loaded at the start of main RAM), whose string table holds both
    // verdicts of every check.
    constexpr u32 LOADED_ARM9_END = 0x18F008;
    const std::string text = MainRamText(LOADED_ARM9_END);
    // The console line of all six verdicts; the first check's name has scrolled away, its
    // verdict leads the line.
    const std::string verdicts = "() OKtestPosixFilehandle_sprintf_fputs_fscanf_method() OK"
                                 "testPosixFilehandle_fread_fwrite_method() OK"
                                 "testPosixFilehandle_fgetc_feof_method() OK"
                                 "testPosixFilehandle_fgets_method() OK"
                                 "testPosixFilehandle_fseek_rewind_method() OK";
    EXPECT_NE(text.find(verdicts), std::string::npos) << "the six file checks did not all report OK";
    EXPECT_EQ(text.find("method() ERROR"), std::string::npos) << "a file check reported ERROR";

    // The same on screen: the menu (lower screen) and the six verdict lines (upper screen, the
    // program's text drawn into an extended bitmap background) against the regression picture.
    const std::string baseline =
        std::string(VL_SOURCE_DIR) + "/tests/integration/baselines/ToolchainGenericDS-UnitTest.png";
    for (int screen = 0; screen < 2; ++screen) {
        std::string why;
        EXPECT_EQ(CountBaselineDifferences(runner, baseline, screen, &why), 0)
            << "screen " << screen << ": " << why;
    }
}

} // namespace
