// A test whose public image is missing never passes silently: it fails in CI (CI=true in any
// case, or 1, as the desktop tests read it) and, elsewhere, is skipped with the folder it looked in.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_images.h"

namespace {

const std::string MISSING = std::string(VL_TESTROMS_DIR) + "/homebrew/vl-no-such-image.nds";

// A function of its own, because a fatal failure or a skip returns from the function it is raised
// in. Should the macro let it go on, the added failure becomes a second result and the size check
// in the test fails.
void NeedsTheMissingImage() {
    VL_REQUIRE_TEST_IMAGE(MISSING);
    ADD_FAILURE() << "went on without its image";
}

void RunIntercepted(const char* ci, testing::TestPartResultArray& results) {
    const char* old = std::getenv("CI");
    // Copied before the variable is changed, since setenv and unsetenv may invalidate the pointer
    // getenv gave.
    const std::string saved = old ? old : "";
    if (ci)
        setenv("CI", ci, 1);
    else
        unsetenv("CI");
    {
        // While this object lives, results go to the array instead of the running test; its scope
        // ends before CI is restored.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        NeedsTheMissingImage();
    }
    if (old)
        setenv("CI", saved.c_str(), 1);
    else
        unsetenv("CI");
}

TEST(TestImages, AMissingImageFailsInCiAndElsewhereSkipsNamingTheFolder) {
    const std::string folder = std::string(VL_TESTROMS_DIR) + "/homebrew";
    // A null ci stands for an unset variable, which is checked apart from an empty one.
    const struct {
        const char* ci;
        testing::TestPartResult::Type type;
    } cases[] = {
        {"true", testing::TestPartResult::kFatalFailure}, {"TRUE", testing::TestPartResult::kFatalFailure},
        {"True", testing::TestPartResult::kFatalFailure}, {"1", testing::TestPartResult::kFatalFailure},
        {nullptr, testing::TestPartResult::kSkip},        {"", testing::TestPartResult::kSkip},
        {"false", testing::TestPartResult::kSkip},        {"0", testing::TestPartResult::kSkip},
        {"yes", testing::TestPartResult::kSkip},
    };
    for (const auto& c : cases) {
        testing::TestPartResultArray results;
        RunIntercepted(c.ci, results);
        // Exactly one result is needed before the first can be read.
        ASSERT_EQ(results.size(), 1) << (c.ci ? c.ci : "no CI");
        const testing::TestPartResult& r = results.GetTestPartResult(0);
        EXPECT_EQ(r.type(), c.type) << (c.ci ? c.ci : "no CI");
        EXPECT_NE(std::string(r.message()).find(folder), std::string::npos) << r.message();
    }
}

} // namespace
