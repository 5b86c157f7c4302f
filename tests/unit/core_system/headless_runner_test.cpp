// The headless runner as scripts use it: clear errors and non-zero exits on bad input,
// never a crash; a valid image runs and writes what was asked.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "system_fixture.h"

using namespace systest;

namespace {

std::string RunnerPath() {
    return std::string(VL_GUEST_ROMS_DIR) + "/../../src/frontend/headless/vexlora-headless";
}

struct Result {
    bool exited;
    int code;
    std::string output;
};

Result RunHeadless(const std::string& args) {
    const std::string cmd = "'" + RunnerPath() + "' " + args + " 2>&1";
    Result r{false, -1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0)
        r.output.append(buf, n);
    const int status = pclose(p);
    r.exited = WIFEXITED(status);
    r.code = r.exited ? WEXITSTATUS(status) : -1;
    return r;
}

class HeadlessRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (access(RunnerPath().c_str(), X_OK) != 0)
            GTEST_SKIP() << "vexlora-headless not built at " << RunnerPath();
    }
};

TEST_F(HeadlessRunnerTest, BadImagesGiveAClearErrorAndNonZeroExit) {
    std::vector<u8> garbage(8192);
    for (size_t i = 0; i < garbage.size(); i++)
        garbage[i] = (u8)((i * 131) ^ 0x5A);
    std::vector<u8> truncated = MakeImage(ImageSpec{});
    truncated.resize(300);
    struct Case {
        const char* name;
        std::string args;
    };
    const Case cases[] = {
        {"missing", "'" + testing::TempDir() + "vl_headless_missing.nds' --frames 5"},
        {"truncated", "'" + WriteTempFile("hl_truncated.nds", truncated) + "' --frames 5"},
        {"garbage", "'" + WriteTempFile("hl_garbage.nds", garbage) + "' --frames 5"},
        {"empty", "'" + WriteTempFile("hl_empty.nds", {}) + "' --frames 5"},
        {"folder", "'" + testing::TempDir() + "' --frames 5"},
    };
    for (const Case& c : cases) {
        const Result r = RunHeadless(c.args);
        ASSERT_TRUE(r.exited) << c.name << ": the runner crashed\n" << r.output;
        EXPECT_EQ(r.code, 2) << c.name << "\n" << r.output;
        EXPECT_NE(r.output.find("cannot load"), std::string::npos) << c.name << "\n" << r.output;
    }
}

TEST_F(HeadlessRunnerTest, BadCommandLinesExitWithUsageError) {
    const std::string img = WriteTempFile("hl_ok.nds", MakeImage(ImageSpec{}));
    for (const std::string& args :
         {std::string(""), "'" + img + "' --frames x", "'" + img + "' --keys 10:NOPE",
          "'" + img + "' --touch 5:300,2", "'" + img + "' --screenshot-every 0 /tmp",
          "'" + img + "' --no-such-option"}) {
        const Result r = RunHeadless(args);
        ASSERT_TRUE(r.exited) << args;
        EXPECT_EQ(r.code, 1) << args << "\n" << r.output;
    }
}

TEST_F(HeadlessRunnerTest, ValidImageRunsAndWritesHashAndScreenshot) {
    const std::string img = WriteTempFile("hl_run.nds", MakeImage(ImageSpec{}));
    const std::string png = testing::TempDir() + "vl_headless_shot_" + std::to_string(::getpid()) + ".png";
    std::remove(png.c_str());
    const Result r = RunHeadless(
        "'" + img + "' --frames 3 --hash --keys '0:A+START 2:' --touch '1:10,20 2:' --screenshot '" + png +
        "'");
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("screens-hash: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("ram-hash: "), std::string::npos) << r.output;
    std::ifstream f(png, std::ios::binary);
    char magic[4] = {};
    f.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");

    const Result again =
        RunHeadless("'" + img + "' --frames 3 --hash --keys '0:A+START 2:' --touch '1:10,20 2:'");
    const auto hashes = [](const std::string& s) { return s.substr(s.find("screens-hash: ")); };
    EXPECT_EQ(hashes(r.output), hashes(again.output)) << "two runs of one image must agree";
}

TEST_F(HeadlessRunnerTest, UntilPoweroffFailsWithoutPass) {
    const std::string img = WriteTempFile("hl_silent.nds", MakeImage(ImageSpec{}));
    const Result r = RunHeadless("'" + img + "' --until-poweroff --frames 5");
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.code, 4) << r.output;
    EXPECT_NE(r.output.find("never printed PASS"), std::string::npos) << r.output;
}

} // namespace
