// Frames of public images run with the recompiler leave the timing state the interpreter's leave:
// the instruction and data caches' tags, fill order and last sets and the last fetch and data
// addresses (what later accesses cost depends on), with both processors' records, at block
// sizes 1, 12 and 100.
#include "rom_runner.h"

#include "core/memtiming.h"
#include "core/settings.h"
#include "cpu/armcpu.h"
#include "recompiler/jit.h"
#include "rtc/rtc.h"
#include "test_images.h"
#include "utils/calendar_time.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Holds copies of the global timing and processor objects as one run left them, so a later run can
// overwrite the globals while the earlier result is still there to compare.
struct TimingState {
    MemTimingState timing;
    ArmCpu cpu9, cpu7;
};

// Sets the global recompiler settings before loading, runs the image, and copies the globals while
// the runner is still alive and before the recompiler is reset. On return jitEnabled is false, but
// jitBlockSize keeps the value passed in.
TimingState RunImage(const std::string& path, bool jit, u32 blockSize, u32 frames) {
    coreSettings.jitEnabled = jit;
    coreSettings.jitBlockSize = blockSize;
    RomRunner runner;
    std::string error;
    EXPECT_TRUE(runner.Load(path, &error)) << error;
    // A run that stops early returns fewer frames than asked. EXPECT is used because ASSERT needs
    // a function returning void.
    EXPECT_EQ(runner.Run(frames), frames) << runner.StopDescription();
    TimingState s{memTiming, arm9Cpu, arm7Cpu};
    coreSettings.jitEnabled = false;
    Jit_Reset(false, true);
    return s;
}

TEST(JitTimingState, FramesLeaveTheInterpretersCacheState) {
    // Read before the first RunImage call, which overwrites both recompiler settings.
    const bool enabled = coreSettings.jitEnabled, timing = coreSettings.advancedTiming;
    const u32 blockSize = coreSettings.jitBlockSize;
    coreSettings.advancedTiming = true;
    // raycasting_example_4 follows the clock.
    CalendarTime start;
    ASSERT_TRUE(CalendarTime::Parse("2026-01-01 00:00:00", start));
    // The interpreter run and the recompiler runs must start from the same clock, or a program
    // that reads it could take different paths.
    Rtc_SetFixedStartTime(start.ticks);
    for (const char* image :
         {"homebrew/raycasting_example_4.nds", "homebrew/matrix.nds", "armwrestler.nds"}) {
        const std::string path = std::string(VL_TESTROMS_DIR) + "/" + image;
        VL_REQUIRE_TEST_IMAGE(path);
        // One interpreter run per image is the reference for all three block sizes.
        const TimingState want = RunImage(path, false, 12, 40);
        for (u32 size : {1u, 12u, 100u}) {
            const TimingState got = RunImage(path, true, size, 40);
            const std::string what = std::string(image) + ", size " + std::to_string(size);
            const ArmInstructionCacheTags &gi = got.timing.icache, &wi = want.timing.icache;
            EXPECT_EQ(gi.lastSet, wi.lastSet) << what;
            // Compared set by set so that a failure names the set; memcmp looks at raw bytes, so
            // the fill order counts as well as the tags.
            for (u32 k = 0; k < ArmInstructionCacheTags::SET_COUNT; ++k)
                EXPECT_EQ(std::memcmp(&gi.sets[k], &wi.sets[k], sizeof gi.sets[k]), 0)
                    << what << ": instruction cache set " << k;
            EXPECT_EQ(std::memcmp(&got.timing.dcache, &want.timing.dcache, sizeof want.timing.dcache), 0)
                << what << ": data cache";
            EXPECT_EQ(got.timing.lastFetchAddress9, want.timing.lastFetchAddress9) << what;
            EXPECT_EQ(got.timing.lastDataAddress9, want.timing.lastDataAddress9) << what;
            EXPECT_EQ(got.timing.lastFetchAddress7, want.timing.lastFetchAddress7) << what;
            EXPECT_EQ(got.timing.lastDataAddress7, want.timing.lastDataAddress7) << what;
            // R15 is the program counter, so this also checks that both processors stopped at the
            // same place.
            for (int r = 0; r < 16; ++r) {
                EXPECT_EQ(got.cpu9.R[r], want.cpu9.R[r]) << what << ": ARM9 R" << r;
                EXPECT_EQ(got.cpu7.R[r], want.cpu7.R[r]) << what << ": ARM7 R" << r;
            }
            EXPECT_EQ(got.cpu9.CPSR, want.cpu9.CPSR) << what;
            EXPECT_EQ(got.cpu7.CPSR, want.cpu7.CPSR) << what;
        }
    }
    Rtc_ClearFixedStartTime();
    coreSettings.jitEnabled = enabled;
    coreSettings.jitBlockSize = blockSize;
    coreSettings.advancedTiming = timing;
}

} // namespace
