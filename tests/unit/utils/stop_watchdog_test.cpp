// The stop signal's watchdog, each case in a child process of its own (one watchdog a process).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "utils/stop_watchdog.h"

namespace {

using namespace std::chrono_literals;

[[noreturn]] void HeldForGood() {
    for (;;)
        pause();
}

class StopWatchdogTest : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Held past the grace outside any step: finish runs, gets the signal and gives the exit code.
TEST_F(StopWatchdogTest, AHeldProgramEndsWithWhatFinishReturns) {
    EXPECT_EXIT(
        {
            StopWatchdog_Start(20, [](int sig) { return 40 + sig; });
            StopWatchdog_Signal(SIGTERM);
            HeldForGood();
        },
        ::testing::ExitedWithCode(40 + SIGTERM), "");
}

// A step of the shut-down running when the grace ends is waited for, not finished beside; once
// the shut-down said it is done, the watchdog only ends the process with that code.
TEST_F(StopWatchdogTest, AShutDownStepIsWaitedForAndItsCodeKept) {
    EXPECT_EXIT(
        {
            StopWatchdog_Start(20, [](int) { return 1; });
            StopWatchdog_Signal(SIGINT);
            {
                StopWatchdogStep finishing;
                std::this_thread::sleep_for(300ms);
                StopWatchdog_Done(7);
            }
            HeldForGood();
        },
        ::testing::ExitedWithCode(7), "");
}

// A step that comes once the watchdog has begun never runs: the watchdog's code ends the process.
TEST_F(StopWatchdogTest, AStepAfterTheWatchdogBeganWaitsForTheEnd) {
    EXPECT_EXIT(
        {
            StopWatchdog_Start(10, [](int) {
                std::this_thread::sleep_for(300ms);
                return 9;
            });
            StopWatchdog_Signal(SIGHUP);
            std::this_thread::sleep_for(100ms);
            {
                StopWatchdogStep finishing;
                _exit(1);
            }
        },
        ::testing::ExitedWithCode(9), "");
}

} // namespace
