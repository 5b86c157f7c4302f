// The frame step's order as a front end sees it through its hooks, with a real game running: the
// movie's record reaches the scripts before the input is applied, the input is applied once, a
// recording movie stores what the scripts set, and the recorders, scripts, picture and a queued
// call follow the core frame in that order; a change of the settings made during a step lands at
// its end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/MMU.h"
#include "core/corestate.h"
#include "core/input.h"
#include "core/io_registers.h"
#include "core/machine.h"
#include "movie/movie.h"
#include "rom_runner.h"
#include "system/console_settings.h"
#include "system/display.h"
#include "system/frame_step.h"
#include "system/ports.h"
#include "test_images.h"
#include "utils/emufile.h"
#include "utils/files.h"

namespace {

constexpr u16 PAD_A = 1u << BUTTON_A, PAD_B = 1u << BUTTON_B, PAD_X = 1u << BUTTON_X;

u16 PadOf(const UserInput& in) {
    u16 pad = 0;
    for (int i = 0; i < BUTTON_LID; i++)
        if (in.buttons[i]) pad |= (u16)(1u << i);
    return pad;
}

struct Observed {
    std::vector<std::string> order;
    u16 pendingAtScripts = 0, appliedAtScripts = 0;
    u16 appliedAtRecorders = 0, keyinputAtRecorders = 0;
    u64 framesAtScripts = 0, framesAtRecorders = 0;
    bool insideAtScripts = true;
};

// Hooks that note their calls; the host holds X and the scripts' hook sets B.
FrameStepHooks NotingHooks(Observed& o) {
    FrameStepHooks h;
    h.pollInput = [&o] {
        o.order.push_back("poll");
        Input_SetButtons(0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0);
        Input_Commit();
    };
    h.beforeFrame = [&o] {
        o.order.push_back("before");
        o.pendingAtScripts = PadOf(bufferedInput);
        o.appliedAtScripts = PadOf(appliedInput);
        o.framesAtScripts = frameCount;
        o.insideAtScripts = FrameStep_InsideFrame();
        if (movieMode != MOVIEMODE_PLAY) bufferedInput.buttons[BUTTON_B] = 1;
    };
    h.recorders = [&o] {
        o.order.push_back("recorders");
        o.appliedAtRecorders = PadOf(appliedInput);
        o.keyinputAtRecorders = ReadLE16(mmu.arm9Io, REG_KEYINPUT);
        o.framesAtRecorders = frameCount;
    };
    h.afterFrame = [&o] { o.order.push_back("after"); };
    h.publish = [&o] { o.order.push_back("publish"); };
    return h;
}

std::string MoviePath(const char* name) {
    return ::testing::TempDir() + "vl_step_" + name + std::to_string(getpid()) + ".vlm";
}

class FrameStepTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string image = std::string(VL_GUEST_ROMS_DIR) + "/desktop.nds";
        VL_REQUIRE_TEST_IMAGE(image);
        std::string error;
        ASSERT_TRUE(runner.Load(image, &error)) << error;
        FrameStep_SetHooks(NotingHooks(seen));
    }
    void TearDown() override {
        FrameStep_SetHooks({});
        if (Movie_IsActive()) Movie_Stop();
    }
    RomRunner runner;
    Observed seen;
};

TEST_F(FrameStepTest, APlayedRecordReachesTheScriptsAndTheRegistersOnceInTheOrder) {
    MovieFile m;
    m.records.resize(3);
    m.records[0].pad = PAD_A;
    m.records[1].commands = MOVIE_CMD_LID; // the lid closes once however often the input is applied
    m.records[2].pad = PAD_A | PAD_B;
    const std::string path = MoviePath("play");
    EMUFILE_MEMORY ms;
    m.Write(ms, false);
    ASSERT_TRUE(WriteVectorToFile(path, *ms.GetVector()));
    ASSERT_EQ(Movie_StartPlayback(path, true), "");

    bool queuedRan = false;
    std::thread([&] { FrameStep_Queue([&] { seen.order.push_back("queued"), queuedRan = true; }); }).join();
    const u64 start = frameCount;
    FrameStep_Run();
    EXPECT_EQ(seen.order,
              (std::vector<std::string>{"poll", "before", "recorders", "after", "publish", "queued"}));
    EXPECT_TRUE(queuedRan);
    // The scripts see the movie's record pending, not the host's X, and the last frame's applied.
    EXPECT_EQ(seen.pendingAtScripts, PAD_A);
    EXPECT_EQ(seen.appliedAtScripts, 0);
    EXPECT_EQ(seen.framesAtScripts, start);
    EXPECT_FALSE(seen.insideAtScripts);
    EXPECT_EQ(seen.framesAtRecorders, start + 1);
    EXPECT_EQ(seen.appliedAtRecorders, PAD_A);
    EXPECT_EQ(seen.keyinputAtRecorders & 1, 0) << "A reads 0 (pressed) in KEYINPUT";

    const u32 lidBefore = lidClosed;
    seen.order.clear();
    FrameStep_Run();
    EXPECT_EQ(seen.order, (std::vector<std::string>{"poll", "before", "recorders", "after", "publish"}));
    EXPECT_NE(lidClosed, lidBefore);
    EXPECT_EQ(lidDebounce, 30) << "the debounce counted down by a second apply in the same frame";
    FrameStep_Run();
    EXPECT_EQ(seen.appliedAtRecorders, PAD_A | PAD_B);
    EXPECT_EQ(lidDebounce, 29);
    Movie_Stop();
    std::remove(path.c_str());
}

TEST_F(FrameStepTest, ARecordingMovieStoresWhatTheScriptsSet) {
    const std::string path = MoviePath("record");
    ASSERT_EQ(Movie_StartRecording(path), "");
    for (int f = 0; f < 3; f++)
        FrameStep_Run();
    ASSERT_EQ(currentMovie.records.size(), 3u);
    for (const MovieFrameInput& r : currentMovie.records)
        EXPECT_EQ(r.pad, PAD_X | PAD_B) << "the host's X and the scripts' B";
    std::string why;
    EXPECT_TRUE(Movie_Stop(&why)) << why;
    std::remove(path.c_str());
}

// A front end's change of the settings made while a step runs (from a script's frame function
// that runs the window's messages) lands at the step's end: the frame runs with the settings it
// began with, a read in between gives the change. Outside a step a change lands at once, and the
// loaded game's patches stay whatever the copy handed back holds.
TEST_F(FrameStepTest, ASettingChangedInsideAStepLandsAfterTheFrame) {
    struct NoPatch final : GamePatch {
        void apply() override {}
    };
    coreSettings.gameHacks.patches.push_back(std::make_shared<NoPatch>());
    const CoreSettings before = ConsoleSettings_Core();
    bool readAtScripts = false, liveAtRecorders = false;
    FrameStepHooks h = NotingHooks(seen);
    h.beforeFrame = [&] {
        CoreSettings s = ConsoleSettings_Core();
        s.layerEnabled[0][0] = false; // the main engine's BG0 off
        s.stylusPressure = 77;
        ConsoleSettings_ApplyCore(s);
        readAtScripts = !ConsoleSettings_Core().layerEnabled[0][0];
    };
    h.recorders = [&] {
        liveAtRecorders = coreSettings.layerEnabled[0][0] && coreSettings.stylusPressure != 77;
    };
    FrameStep_SetHooks(h);
    FrameStep_Run();
    EXPECT_TRUE(readAtScripts) << "a read during the step gives the change";
    EXPECT_TRUE(liveAtRecorders) << "the frame ran with the settings it began with";
    EXPECT_FALSE(coreSettings.layerEnabled[0][0]) << "landed at the step's end";
    EXPECT_EQ(coreSettings.stylusPressure, 77u);

    CoreSettings cleared = before;
    cleared.gameHacks.patches.clear();
    ConsoleSettings_ApplyCore(cleared);
    EXPECT_TRUE(coreSettings.layerEnabled[0][0]) << "outside a step: at once";
    EXPECT_EQ(coreSettings.gameHacks.patches.size(), before.gameHacks.patches.size());
    coreSettings.gameHacks.patches.clear();
}

// Another thread queues calls while the frames run: each runs once, in the order queued, on the
// emulation thread after its frame.
TEST_F(FrameStepTest, CallsQueuedWhileFramesRunRunInOrderOnTheEmulationThread) {
    constexpr int CALLS = 40;
    const std::thread::id emulation = std::this_thread::get_id();
    std::vector<int> ran;
    bool elsewhere = false;
    std::atomic<bool> allQueued{false};
    std::thread other([&] {
        for (int i = 0; i < CALLS; i++) {
            FrameStep_Queue([&, i] {
                ran.push_back(i);
                if (std::this_thread::get_id() != emulation) elsewhere = true;
            });
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        allQueued.store(true, std::memory_order_release);
    });
    int frames = 0;
    while (!allQueued.load(std::memory_order_acquire)) {
        FrameStep_Run();
        frames++;
    }
    other.join();
    FrameStep_Run();
    ASSERT_EQ(ran.size(), (size_t)CALLS) << "over " << frames + 1 << " frames";
    for (int i = 0; i < CALLS; i++)
        EXPECT_EQ(ran[(size_t)i], i);
    EXPECT_FALSE(elsewhere);
}

// The console's ports, handed over in one record before the console starts, reach their units:
// the display made at the start gets the frame listener, the frame step its hooks, and taking
// them back leaves the console's defaults.
TEST(ConsolePortsTest, InstalledBeforeTheStartTheyReachTheConsoleAndGoBack) {
    const std::string image = std::string(VL_GUEST_ROMS_DIR) + "/desktop.nds";
    VL_REQUIRE_TEST_IMAGE(image);
    struct Counting final : GpuFrameListener {
        int begins = 0;
        void FrameBegin(u64, bool, u64, u8*) override { ++begins; }
    } frames;
    int published = 0;
    ConsolePorts ports;
    ports.frames = &frames;
    ports.frameStep.publish = [&published] { ++published; };
    ConsolePorts_Install(ports);
    RomRunner runner; // starts the console: the display is made after the ports
    std::string error;
    ASSERT_TRUE(runner.Load(image, &error)) << error;
    for (int f = 0; f < 3; f++)
        FrameStep_Run();
    EXPECT_EQ(published, 3);
    EXPECT_EQ(frames.begins, 3) << "the display made at the start has the listener";
    ConsolePorts_Remove();
    FrameStep_Run();
    EXPECT_EQ(published, 3);
    EXPECT_EQ(frames.begins, 3);
}

} // namespace
