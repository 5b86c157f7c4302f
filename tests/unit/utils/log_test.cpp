/*
 * Checks how log messages are prefixed, cut, routed to a channel's output and, for repeated
 * warnings, counted. A capture function installed on a channel collects each text it is given, and
 * the tests compare that list or the captured standard output. Channel outputs and flags are
 * global to the process, so they are set up before each test and put back after it.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "utils/log.h"

namespace {

// Shared by all tests here, so each one must start from an empty list.
std::vector<std::string> captured;
void Capture(int, const char* text) {
    captured.push_back(text);
}

class LogTest : public ::testing::Test {
  protected:
    static constexpr int CH = 20;
    void SetUp() override {
        captured.clear();
        Log_SetChannelOutput(CH, Capture);
        Log_SetChannelFlags(CH, 0);
    }
    // Without this, later tests in the same process would still log into the capture list.
    void TearDown() override {
        Log_SetChannelOutput(CH, nullptr);
        Log_SetChannelFlags(CH, 0);
    }
};

TEST_F(LogTest, PrefixesFollowTheChannelFlags) {
    struct Case {
        u32 flags;
        const char* expect;
    } cases[] = {
        {0, "hi 7"},
        {LOG_FLAG_LINE, "12: hi 7"},
        {LOG_FLAG_FILE, "src.cpp: hi 7"},
        {LOG_FLAG_FILE | LOG_FLAG_LINE, "src.cpp:12: hi 7"},
    };
    for (const Case& c : cases) {
        captured.clear();
        Log_SetChannelFlags(CH, c.flags);
        Log_Message(CH, "src.cpp", 12, "hi %d", 7);
        // Prefix and message must arrive in one call, not as separate pieces.
        ASSERT_EQ(captured.size(), 1u);
        EXPECT_EQ(captured[0], c.expect) << "flags " << c.flags;
    }
}

TEST_F(LogTest, LongMessagesAreCutToTheBuffer) {
    const std::string longText(5000, 'x');
    Log_SetChannelFlags(CH, LOG_FLAG_FILE | LOG_FLAG_LINE);
    Log_Message(CH, "f", 1, "%s", longText.c_str());
    ASSERT_EQ(captured.size(), 1u);
    // The prefix counts towards the limit: "f:1: " takes five characters and the x's get what is
    // left.
    EXPECT_EQ(captured[0].size(), static_cast<size_t>(LOG_BUFFER_SIZE - 1));
    EXPECT_EQ(captured[0].substr(0, 5), "f:1: ");

    // A file name longer than the buffer leaves no room for the rest, still safely terminated.
    captured.clear();
    const std::string longFile(3000, 'p');
    Log_Message(CH, longFile.c_str(), 99, "tail");
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0], std::string(LOG_BUFFER_SIZE - 1, 'p'));
}

TEST_F(LogTest, BadChannelsNeverFail) {
    testing::internal::CaptureStdout();
    Log_Message(-1, "f", 1, "neg\n");
    Log_Message(LOG_CHANNEL_COUNT + 5, "f", 1, "big\n");
    // Setting flags on a channel outside the range is ignored, and reading them gives 0.
    Log_SetChannelFlags(-3, 1);
    EXPECT_EQ(Log_GetChannelFlags(-3), 0u);
    // Channels outside the range fall back to standard output, without a prefix.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "neg\nbig\n");
    EXPECT_TRUE(captured.empty());
}

TEST_F(LogTest, DefaultOutputIsStandardOutput) {
    Log_SetChannelOutput(CH, nullptr);
    testing::internal::CaptureStdout();
    Log_Message(CH, "f", 1, "to stdout %s\n", "ok");
    Log_Print("%s-%d\n", "print", 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout ok\nprint-3\n");
}

} // namespace

// A warning repeated without end is printed once, with its first text; a flush names how many
// times more it came since the last flush, and says nothing of warnings that did not come again.
TEST(LogRepeats, AWarningComesOnceAndItsCountAtTheFlush) {
    captured.clear();
    Log_SetChannelOutput(LOG_CHANNEL_CORE, Capture);
    Log_FlushRepeats(); // what earlier warnings of the process left
    // The flush may have reported repeats from other tests to this channel, so the list is emptied
    // again.
    captured.clear();
    static LogRepeatSite site, once;
    for (int i = 0; i < 100000; i++)
        Log_Warning(site, "dma.cpp", 7, "transfer %d went wrong\n", i);
    Log_Warning(once, "dma.cpp", 9, "only once\n");
    Log_FlushRepeats();
    Log_FlushRepeats();
    // The argument is -1 but the report still says "transfer 0": the first text is kept for the
    // site even after a flush, and only the count starts again.
    Log_Warning(site, "dma.cpp", 7, "transfer %d went wrong\n", -1);
    Log_FlushRepeats();
    Log_SetChannelOutput(LOG_CHANNEL_CORE, nullptr);
    // The count is placed before the message's line break, and a single repeat reads "time" rather
    // than "times".
    EXPECT_EQ(captured, (std::vector<std::string>{"transfer 0 went wrong\n", "only once\n",
                                                  "transfer 0 went wrong (came 99999 more times)\n",
                                                  "transfer 0 went wrong (came 1 more time)\n"}));
}
