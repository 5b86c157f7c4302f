// The desktop program's session without a window: the game, the run state as the scripts' frame
// functions meet it, the save slots and the loop until a quit, with the desktop test picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/corestate.h"
#include "core/machine.h"
#include "frontend/qt/desktop_session.h"
#include "frontend/qt/ini_settings.h"
#include "gpu/gpu.h"
#include "osd/osd.h"
#include "system/frame_step.h"
#include "system/media.h"
#include "system/recordings.h"
#include "system/system.h"
#include "test_images.h"
#include "utils/cmdline.h"
#include "utils/paths.h"

namespace {

class CountingView final : public SessionView {
  public:
    void PumpMessages() override { pumps++; }
    void FrameCounted() override { counted++; }
    void IdlePass() override { idles++; }
    void QuitAsked() override { quits++; }
    void RecentGamesChanged() override { recentChanges++; }
    void ShowNotice(const std::string&, const std::string& text) override { notices.push_back(text); }
    void Republish() override { republished++; }
    // The card as it stands at each change: its title, "" when none is open.
    void GameCardChanged() override {
        const LoadedRom& card = Media_GameCard();
        cards.push_back(card.IsOpen() ? std::string((const char*)card.HeaderBytes(), 12).c_str() : "");
    }
    std::vector<std::string> cards;
    int pumps = 0, counted = 0, idles = 0, quits = 0, recentChanges = 0, republished = 0;
    std::vector<std::string> notices;
};

class DesktopSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rom = std::string(VL_GUEST_ROMS_DIR) + "/desktop.nds";
        if (access(rom.c_str(), R_OK) != 0) GTEST_SKIP() << "guest test programs not built";
        folder = ::testing::TempDir() + "vl_session_" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(folder);
        pathSettings.SetPathString(PathSettings::StateSlots, folder);
        ASSERT_EQ(InitSystem(), INIT_OK);
        session.run.InitThrottle();
        session.run.frameLimit = false;
        session.InstallPorts();
    }
    void TearDown() override {
        session.StopScripts();
        session.RemovePorts();
        session.FinishRecordings();
        session.CloseGame();
        ShutdownSystem();
        std::filesystem::remove_all(folder);
    }
    std::string rom, folder;
    CountingView view;
    DesktopSession session{view};
};

TEST_F(DesktopSessionTest, ABadImageIsRefusedWithTheReasonAndAGoodOneRuns) {
    const std::string bad = folder + "bad.nds";
    FILE* f = std::fopen(bad.c_str(), "wb");
    std::fputs("not a game", f);
    std::fclose(f);
    std::string why;
    EXPECT_FALSE(session.OpenGame(bad, "", "", why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(session.GameOpen());
    EXPECT_EQ(session.EmulateFrameForScript(true, true, -1, false, false), 0) << "no game: only idled";
    ASSERT_TRUE(session.OpenGame(rom, "", "", why)) << why;
    EXPECT_TRUE(session.run.CoreRunningFlag());
    const u64 before = frameCount;
    EXPECT_EQ(session.EmulateFrameForScript(false, true, -1, false, false), 1);
    EXPECT_EQ(frameCount, before + 1);
    EXPECT_EQ(view.counted, 1);
    EXPECT_EQ(session.framesRun, 1u);
}

// Every change of the game card reaches the view once, after the card has changed: opened,
// replaced, refused (loading releases the card it was to replace) and closed.
TEST_F(DesktopSessionTest, EveryChangeOfTheGameCardReachesTheView) {
    std::vector<u8> image;
    {
        std::ifstream f(rom, std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(f), {});
    }
    ASSERT_GT(image.size(), 0x200u);
    const std::string title((const char*)image.data(), 12);
    std::memcpy(image.data(), "OTHERGAME\0\0\0", 12);
    const std::string other = folder + "other.nds", bad = folder + "bad.nds";
    std::ofstream(other, std::ios::binary).write((const char*)image.data(), (std::streamsize)image.size());
    std::ofstream(bad, std::ios::binary) << "not a game";
    std::string why;
    ASSERT_TRUE(session.OpenGame(rom, "", "", why)) << why;
    ASSERT_TRUE(session.OpenGame(other, "", "", why)) << why;
    EXPECT_FALSE(session.OpenGame(bad, "", "", why));
    ASSERT_TRUE(session.OpenGame(rom, "", "", why)) << why;
    session.CloseGame();
    session.CloseGame(); // no game: no change
    const std::vector<std::string> want = {title.c_str(), "OTHERGAME", "", title.c_str(), ""};
    EXPECT_EQ(view.cards, want);
}

// emu.frameadvance respects the pause, emu.wait and a busy script's breather run no frame, and
// emu.emulateframeinvisible leaves the counters alone.
TEST_F(DesktopSessionTest, TheScriptsFrameFunctionsMeetThePauseAndTheirFlags) {
    std::string why;
    ASSERT_TRUE(session.OpenGame(rom, "", "", why)) << why;
    struct Case {
        const char* what;
        bool paused, respectPause, skipCounters, skipEmulation;
        int result;
        u64 frames;
        int counted;
    } cases[] = {
        {"frameadvance, paused", true, true, false, false, 0, 0, 0},
        {"wait, paused", true, false, true, true, 1, 0, 0},
        {"wait, running", false, false, true, true, 1, 0, 0},
        {"frameadvance, running", false, true, false, false, 1, 1, 1},
        {"emulateframeinvisible", false, false, true, false, 1, 1, 0},
    };
    for (const Case& c : cases) {
        if (c.paused)
            session.run.Pause();
        else
            session.run.Unpause();
        const u64 before = frameCount;
        const int counted = view.counted;
        EXPECT_EQ(session.EmulateFrameForScript(false, c.respectPause, -1, c.skipCounters, c.skipEmulation),
                  c.result)
            << c.what;
        EXPECT_EQ(frameCount - before, c.frames) << c.what;
        EXPECT_EQ(view.counted - counted, c.counted) << c.what;
    }
}

TEST_F(DesktopSessionTest, ASlotLoadedGoesBackToItsFrameAndBecomesTheCurrentSlot) {
    std::string why;
    ASSERT_TRUE(session.OpenGame(rom, "", "", why)) << why;
    for (int i = 0; i < 5; i++)
        session.StepFrame();
    const u64 saved = frameCount;
    ASSERT_TRUE(session.SaveSlot(3, why)) << why;
    EXPECT_TRUE(session.run.CoreRunningFlag()) << "saving leaves the game running";
    for (int i = 0; i < 5; i++)
        session.StepFrame();
    ASSERT_TRUE(session.LoadSlot(3, why)) << why;
    EXPECT_EQ(frameCount, saved);
    EXPECT_EQ(session.currentSaveSlot, 3);
    EXPECT_TRUE(session.run.CoreRunningFlag());
    EXPECT_FALSE(session.LoadSlot(7, why)) << "an empty slot";
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(session.currentSaveSlot, 3);
}

TEST_F(DesktopSessionTest, TheLoopRunsTheFramesAskedForThenQuits) {
    std::string why;
    ASSERT_TRUE(session.OpenGame(rom, "", "", why)) << why;
    session.exitAfterFrames = true;
    session.exitFrameCount = 12;
    session.RunLoop();
    EXPECT_EQ(session.framesRun, 12u);
    EXPECT_EQ(view.counted, 12);
    EXPECT_GE(view.pumps, 12);
    EXPECT_EQ(view.quits, 1);
    EXPECT_TRUE(session.QuitRequested());
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The AVI, the WAV and the movie the session records take every frame run from their start,
// and their files are whole once the run's recordings are finished.
TEST_F(DesktopSessionTest, TheRecordingsTakeEachFrameRunAndEndWhole) {
    std::string why;
    EXPECT_EQ(session.RecordMovie(folder + "early.vlm", 0, "", ""), "no game is open");
    ASSERT_TRUE(session.OpenGame(rom, "", "", why)) << why;
    session.StepFrame();
    EXPECT_FALSE(session.StartAvi(folder + "noextension", why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(session.AviRecording());
    ASSERT_TRUE(session.StartAvi(folder + "run.avi", why)) << why;
    ASSERT_TRUE(session.StartWav(folder + "run.wav", 0, why)) << why;
    ASSERT_EQ(session.RecordMovie(folder + "run.vlm", 0, "", ""), "");
    EXPECT_TRUE(session.AviRecording());
    EXPECT_TRUE(session.WavRecording());
    for (int i = 0; i < 20; i++)
        session.StepFrame();
    session.FinishRecordings();
    EXPECT_FALSE(session.AviRecording());
    EXPECT_FALSE(session.WavRecording());
    EXPECT_EQ(session.exitCode, 0);
    EXPECT_TRUE(view.notices.empty()) << view.notices.front();

    const std::string avi = FileText(folder + "run.avi");
    const size_t at = avi.find("avih");
    ASSERT_NE(at, std::string::npos);
    u32 frames = 0, width = 0, height = 0;
    std::memcpy(&frames, avi.data() + at + 24, 4);
    std::memcpy(&width, avi.data() + at + 40, 4);
    std::memcpy(&height, avi.data() + at + 44, 4);
    EXPECT_EQ(frames, 20u);
    EXPECT_EQ(width, 256u);
    EXPECT_EQ(height, 384u);
    const std::string wav = FileText(folder + "run.wav");
    ASSERT_GT(wav.size(), 44u);
    u32 riff = 0;
    std::memcpy(&riff, wav.data() + 4, 4);
    EXPECT_EQ(riff, wav.size() - 8) << "the WAV's sizes written back";
    // 20 frames of the console's 44100 Hz stereo sound, within a frame.
    EXPECT_NEAR((double)(wav.size() - 44) / 4.0, 20 * 44100.0 * 560190.0 / 33513982.0, 800.0);
    EXPECT_EQ(session.PlayMovie(folder + "run.vlm", true), "");
    session.StopMovie();
}

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// Per frame: the frame, the pad the before-frame function read after setting B, the pad and
// KEYINPUT after the frame.
constexpr char PAD_SCRIPT[] = R"(local log = io.open("%s", "w")
local before = "?"
local function pad(j) return (j.A and "A" or "-") .. (j.B and "B" or "-") end
emu.registerbefore(function()
    joypad.set({B = true})
    before = pad(joypad.get())
end)
emu.registerafter(function()
    log:write(string.format("%%d %%s %%s %%04X\n", emu.framecount(), before, pad(joypad.get()),
                            memory.readword(0x04000130)))
    log:flush()
end)
)";

std::string Format(const char* format, const std::string& a) {
    char text[2048];
    std::snprintf(text, sizeof(text), format, a.c_str());
    return text;
}

// One movie and one script whose before-frame function sets the pad and reads it: the session
// plays the same frames with the same pad and key register as the headless runner (the movie's
// buttons, never the script's B, while the movie plays).
TEST_F(DesktopSessionTest, AMovieAndAScriptPlayAsInTheHeadlessRunner) {
#ifndef VL_HEADLESS_RUNNER
    GTEST_SKIP() << "the headless runner is not built";
#else
    const std::string runner = VL_HEADLESS_RUNNER, movie = folder + "keys.dsm";
    const std::string record = runner + " " + rom +
                               " --frames 100 --keys '20:A 50: 70:A+B 90:' --record-movie " + movie +
                               " >/dev/null 2>&1";
    ASSERT_EQ(std::system(record.c_str()), 0);
    WriteFile(folder + "runner.lua", Format(PAD_SCRIPT, folder + "runner.txt"));
    WriteFile(folder + "session.lua", Format(PAD_SCRIPT, folder + "session.txt"));
    const std::string play = runner + " " + rom + " --frames 100 --play-movie " + movie + " --lua " + folder +
                             "runner.lua >/dev/null 2>&1";
    ASSERT_EQ(std::system(play.c_str()), 0);
    const std::vector<std::string> want = Lines(folder + "runner.txt");
    ASSERT_EQ(want.size(), 100u);
    EXPECT_EQ(want[29], "30 A- A- 03FE");
    EXPECT_EQ(want[79], "80 AB AB 03FC");

    std::string why;
    ASSERT_TRUE(session.OpenGame(rom, "", "", why)) << why;
    ASSERT_EQ(session.PlayMovie(movie, true), "");
    session.StartScript(folder + "session.lua");
    for (int i = 0; i < 100; i++)
        session.StepFrame();
    EXPECT_EQ(Lines(folder + "session.txt"), want);
#endif
}

// emu.wait on a paused game runs no frame; emu.emulateframe on it runs one with the processors
// running, also when only the core is held (a tool window's stop), and no frame is counted that
// the processors did not run.
TEST_F(DesktopSessionTest, TheScriptsFrameFunctionsOnAPausedGame) {
    std::string why;
    ASSERT_TRUE(session.OpenGame(rom, "", "", why)) << why;
    for (int i = 0; i < 3; i++)
        session.StepFrame();
    WriteFile(folder + "frames.lua", Format(R"(local f = io.open("%s", "w")
local first = emu.framecount()
for i = 1, 50 do emu.wait() end
local waited = emu.framecount()
emu.emulateframe()
f:write(first .. " " .. waited .. " " .. emu.framecount() .. "\n")
f:close()
)",
                                            folder + "frames.txt"));
    struct Case {
        const char* what;
        bool userPaused;
    } cases[] = {{"paused", true}, {"core held", false}};
    for (const Case& c : cases) {
        if (c.userPaused)
            session.run.Pause();
        else
            session.SetCoreRunning(false);
        const u64 cycles = currentTime;
        const u32 frames = frameCount;
        session.StartScript(folder + "frames.lua");
        session.StopScripts();
        const std::vector<std::string> got = Lines(folder + "frames.txt");
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0],
                  std::to_string(frames) + " " + std::to_string(frames) + " " + std::to_string(frames + 1))
            << c.what;
        EXPECT_GT(currentTime, cycles) << c.what << ": the processors ran the frame";
        session.run.Unpause();
    }
}

// What the menus change in the run state is in the settings file for the next run; the command
// line's --disable-limiter and --frameskip win for their run only.
// The display's counters read the console: a 3D game's rate and the ARM9's load are above 0
// once the 3D rate's 60 frames and the load ring's 16 have run; a closed game leaves 0.
TEST_F(DesktopSessionTest, TheCountersShowThe3DRateAndTheProcessorLoads) {
    const std::string game = std::string(VL_TESTROMS_DIR) + "/homebrew/raycasting_example_4.nds";
    VL_REQUIRE_TEST_IMAGE(game);
    std::string why;
    ASSERT_TRUE(session.OpenGame(game, "", "", why)) << why;
    for (int i = 0; i < 130; i++)
        ASSERT_EQ(session.EmulateFrameForScript(false, true, -1, false, false), 1);
    EXPECT_GT(hudLayout.fps3d, 0);
    EXPECT_LE(hudLayout.fps3d, 60);
    EXPECT_GT(hudLayout.cpuLoad[0], 0);
    EXPECT_LE(hudLayout.cpuLoad[0], 100);
    EXPECT_GE(hudLayout.loopCount, 1);
    session.CloseGame();
    EXPECT_EQ(hudLayout.fps3d + hudLayout.cpuLoad[0] + hudLayout.cpuLoad[1] + hudLayout.loopCount, 0);
}

// While paused no frame publishes the picture: each idle pass draws the overlay again (the
// frame-rate line then says paused) and publishes it with the picture; a running frame's says
// not paused.
TEST_F(DesktopSessionTest, APausedGamePublishesItsPictureWithTheOverlayAgain) {
    std::string why;
    ASSERT_TRUE(session.OpenGame(rom, "", "", why)) << why;
    osdDisplay.fps = true;
    session.EmulateFrameForScript(false, true, -1, false, false);
    EXPECT_FALSE(osdValues.paused);
    EXPECT_NE(session.FrameOverlay(), nullptr);
    session.run.Pause();
    session.IdleWhilePaused();
    session.IdleWhilePaused();
    EXPECT_EQ(view.republished, 2);
    EXPECT_TRUE(osdValues.paused);
    EXPECT_NE(session.FrameOverlay(), nullptr) << "the overlay goes with the picture";
    session.run.Unpause();
    session.EmulateFrameForScript(false, true, -1, false, false);
    EXPECT_FALSE(osdValues.paused);
    osdDisplay.fps = false;
    session.CloseGame();
    session.IdleWhilePaused();
    EXPECT_EQ(view.republished, 2) << "no game: nothing to publish";
}

TEST_F(DesktopSessionTest, TheRunStateTheMenusChangeIsThereNextRun) {
    const std::string path = folder + "run.ini";
    WriteFile(path, "");
    ASSERT_TRUE(session.ini.Load(path));
    session.SetSpeedStep(3);
    session.SetFrameSkipCount(4);
    session.ToggleAutoFrameSkip();
    session.ToggleFrameLimitHold();
    struct Case {
        const char* what;
        bool disableLimiter;
        int frameSkip;
        bool limit, automatic;
        u32 skip;
    } cases[] = {{"as saved", false, -1, true, true, 4},
                 {"--disable-limiter --frameskip 2", true, 2, false, false, 2}};
    for (const Case& c : cases) {
        CountingView otherView;
        DesktopSession next{otherView};
        ASSERT_TRUE(next.ini.Load(path));
        next.ReadRunSettings(c.disableLimiter, c.frameSkip);
        EXPECT_EQ(next.run.GetFpsScalerIndex(), 3) << c.what;
        EXPECT_EQ(next.run.frameLimit, c.limit) << c.what;
        EXPECT_TRUE(next.run.frameLimitHold) << c.what;
        EXPECT_EQ(next.run.skip.autoFrameSkip, c.automatic) << c.what;
        EXPECT_EQ(next.run.skip.frameSkipRate, c.skip) << c.what;
    }
    session.SetUnlimitedSpeed();
    CountingView otherView;
    DesktopSession next{otherView};
    ASSERT_TRUE(next.ini.Load(path));
    next.ReadRunSettings(false, -1);
    EXPECT_FALSE(next.run.frameLimit) << "no limit";
}

// The layout the menus choose is the next run's: a rotation only in the vertical layout (where the
// user's choice is kept), an unknown layout the vertical one, a swap of the first two, and a
// filter kept with its presented size.
TEST_F(DesktopSessionTest, TheLayoutChosenIsTheNextRuns) {
    const std::string path = folder + "layout.ini";
    WriteFile(path, "");
    ASSERT_TRUE(session.ini.Load(path));
    EXPECT_TRUE(session.SetRotation(90, true));
    EXPECT_FALSE(session.SetRotation(45, true));
    EXPECT_EQ(session.SetScreenLayout(1), 1);
    EXPECT_FALSE(session.SetRotation(180, true)) << "side by side";
    EXPECT_EQ(session.SetScreenLayout(7), 0);
    EXPECT_EQ(session.layout.previousLayout, 1);
    session.SetScreenSwap(2);
    session.SetScreenSwap(-1);
    session.SetScreenGap(64);
    session.SetGapColor(0x7F7F7F);
    session.SetScreenSizeRatio(1.3f);
    session.SetVideoFilter(3, 4);
    session.SetWindowSizeFactor(65534);

    CountingView otherView;
    DesktopSession next{otherView};
    ASSERT_TRUE(next.ini.Load(path));
    next.ReadLayoutSettings();
    EXPECT_EQ(next.layout.layout, 0u);
    EXPECT_EQ(next.layout.rotation, 90u);
    EXPECT_EQ(next.layout.rotationSet, 90u);
    EXPECT_EQ(next.layout.swap, 3u);
    EXPECT_EQ(next.layout.gap, 64);
    EXPECT_EQ(next.gapColor, 0x7F7F7Fu);
    EXPECT_FLOAT_EQ(next.layout.screenSizeRatio, 1.3f);
    EXPECT_EQ(next.filterType, 3u);
    EXPECT_EQ(next.windowSizeFactor, 65534);
    EXPECT_EQ(next.ini.Get(Setting::VIDEO_WIDTH), 512);
    EXPECT_EQ(next.ini.Get(Setting::VIDEO_HEIGHT), 768);
}

// "BackgroundPause": losing the focus pauses a running game and regaining it resumes it; a game
// the user paused stays paused, and without the setting the focus changes nothing.
TEST_F(DesktopSessionTest, TheFocusPausesOnlyWhatItPaused) {
    std::string why;
    ASSERT_TRUE(session.OpenGame(rom, "", "", why)) << why;
    struct Case {
        const char* what;
        bool backgroundPause, userPaused;
        bool pausedWhileAway, pausedAfter;
    } cases[] = {
        {"running", true, false, true, false},
        {"paused by the user", true, true, true, true},
        {"no background pause", false, false, false, false},
    };
    for (const Case& c : cases) {
        session.backgroundPause = c.backgroundPause;
        if (c.userPaused)
            session.run.Pause();
        else
            session.run.Unpause();
        session.FocusChanged(false);
        EXPECT_EQ(session.run.userPaused, c.pausedWhileAway) << c.what;
        EXPECT_EQ(!session.run.CoreRunningFlag(), c.pausedWhileAway) << c.what;
        session.FocusChanged(true);
        EXPECT_EQ(session.run.userPaused, c.pausedAfter) << c.what;
        EXPECT_EQ(!session.run.CoreRunningFlag(), c.pausedAfter) << c.what;
    }
}

// --record-movie from an empty --load-slot leaves the movie's file as it was and ends the run with
// 1; from a saved slot the movie records and the slot is loaded and becomes the current one.
TEST_F(DesktopSessionTest, TheCommandLinesMovieFromASlotStartsOrLeavesTheFile) {
    std::string why;
    ASSERT_TRUE(session.OpenGame(rom, "", "", why)) << why;
    const std::string movie = folder + "old.dsm";
    WriteFile(movie, "keep me");
    CmdLineOptions options;
    options.recordMovie = movie;
    options.loadSlot = 4;
    session.StartRunFiles(options);
    EXPECT_EQ(session.exitCode, 1);
    EXPECT_EQ(FileText(movie), "keep me");
    ASSERT_EQ(view.notices.size(), 1u);
    EXPECT_NE(view.notices[0].find("slot 4 is empty"), std::string::npos) << view.notices[0];
    EXPECT_FALSE(System_MovieActive());

    session.exitCode = 0;
    for (int i = 0; i < 3; i++)
        session.StepFrame();
    ASSERT_TRUE(session.SaveSlot(4, why)) << why;
    const u32 saved = frameCount;
    for (int i = 0; i < 3; i++)
        session.StepFrame();
    session.StartRunFiles(options);
    EXPECT_EQ(session.exitCode, 0);
    EXPECT_TRUE(System_MovieActive());
    EXPECT_EQ(session.currentSaveSlot, 4);
    EXPECT_EQ(frameCount, saved);
    session.StopMovie();
    EXPECT_NE(FileText(movie), "keep me");
}

// The mute goes to 0 and back to the volume before it; unmuting a silent volume brings back the
// last one heard; a volume is 0-100.
TEST_F(DesktopSessionTest, TheMuteComesBackToTheVolumeBefore) {
    struct Case {
        int set, muted, back;
    } cases[] = {{70, 0, 70}, {130, 0, 100}, {0, 100, 0}};
    for (const Case& c : cases) {
        session.SetVolume(c.set);
        session.ToggleMute();
        EXPECT_EQ(session.Volume(), c.muted) << c.set;
        session.ToggleMute();
        EXPECT_EQ(session.Volume(), c.back) << c.set;
    }
}

// Newest first, each once, ten at most, in the settings file for the next run.
TEST_F(DesktopSessionTest, TheRecentGamesListTakesEachOnceNewestFirstAndKeepsTen) {
    const std::string path = folder + "vexlora.ini";
    {
        FILE* f = std::fopen(path.c_str(), "w");
        std::fputs("[General]\nRecent Rom 0=b.nds\nRecent Rom 1=a.nds\n", f);
        std::fclose(f);
    }
    ASSERT_TRUE(session.ini.Load(path));
    session.ReadRecentGames();
    EXPECT_EQ(session.RecentGames(), (std::vector<std::string>{"b.nds", "a.nds"}));
    session.AddRecentGame("a.nds");
    EXPECT_EQ(session.RecentGames(), (std::vector<std::string>{"a.nds", "b.nds"}));
    for (int i = 0; i < 12; i++)
        session.AddRecentGame("g" + std::to_string(i) + ".nds");
    ASSERT_EQ(session.RecentGames().size(), 10u);
    EXPECT_EQ(session.RecentGames().front(), "g11.nds");
    EXPECT_EQ(session.RecentGames().back(), "g2.nds");
    session.RemoveRecentGame("g5.nds");
    EXPECT_EQ(session.RecentGames().size(), 9u);
    EXPECT_EQ(view.recentChanges, 1 + 12 + 1);

    CountingView otherView;
    DesktopSession next{otherView};
    ASSERT_TRUE(next.ini.Load(path));
    next.ReadRecentGames();
    EXPECT_EQ(next.RecentGames(), session.RecentGames()) << "read back from the file";
    next.ClearRecentGames();
    EXPECT_TRUE(next.RecentGames().empty());
}

} // namespace

// The one check of every file the program writes: the running game's image, its save and the
// save's copy (also before they are made), a running script and a script a window holds are
// refused, with what the file is; a file beside them is not. A game whose save a recording
// writes is not opened while the recording runs, and the command line's recording onto the
// game's save is a failed run file that writes nothing.
TEST_F(DesktopSessionTest, AnOutputThatIsAFileOfTheRunningGameOrAnOpenScriptIsRefused) {
    const std::string battery = pathSettings.pathStrings[PathSettings::Battery];
    pathSettings.SetPathString(PathSettings::Battery, folder);
    std::string why;
    ASSERT_TRUE(session.OpenGame(rom, "", "", why)) << why;
    const std::string script = folder + "running.lua", held = folder + "held.lua";
    WriteFile(script, "print('running')\n");
    WriteFile(held, "print('held')\n");
    session.StartScript(script);
    const struct {
        std::string path;
        const char* says; // null: may be written
    } outputs[] = {
        {rom, "is the file of the game image"},
        {folder + "desktop.vlv", "is the file of the game's save"},
        {folder + "desktop.vlv.bak", "is the file of the game's save copy"},
        {script, "is the file of the script"},
        {held, "is the file of the script"},
        {folder + "desktop.wav", nullptr},
    };
    for (const auto& o : outputs) {
        const bool allowed = session.CheckOutput("the screenshot", o.path, {held}, why);
        EXPECT_EQ(allowed, o.says == nullptr) << o.path;
        if (o.says) {
            EXPECT_NE(why.find(o.says), std::string::npos) << why;
        }
    }

    const std::string other = folder + "other.nds";
    EXPECT_TRUE(session.CheckRecordingsForGame(other, why)) << why;
    ASSERT_TRUE(session.StartWav(folder + "other.vlv", 0, why)) << why;
    EXPECT_FALSE(session.CheckRecordingsForGame(other, why));
    EXPECT_NE(why.find("the WAV recording"), std::string::npos) << why;
    EXPECT_NE(why.find("is the file of the game's save"), std::string::npos) << why;
    EXPECT_TRUE(session.CheckRecordingsForGame(folder + "third.nds", why)) << why;
    ASSERT_TRUE(session.StopWav());
    EXPECT_TRUE(session.CheckRecordingsForGame(other, why)) << why;

    session.wavPath = folder + "desktop.vlv";
    session.StartRunFiles(CmdLineOptions());
    EXPECT_EQ(session.exitCode, 1);
    EXPECT_FALSE(session.WavRecording());
    EXPECT_FALSE(std::filesystem::exists(session.wavPath));
    ASSERT_FALSE(view.notices.empty());
    EXPECT_NE(view.notices.back().find("is the file of the game's save"), std::string::npos)
        << view.notices.back();
    session.wavPath.clear();
    pathSettings.SetPathString(PathSettings::Battery, battery);
}

// A file a recording writes while it runs is no other output's (a screenshot, a savestate, a
// dump or a recording of another kind would destroy it); a new recording of its own kind ends it
// first and may take its name. The game's savestate slot files are no output's but a
// savestate's. A path both names the same is said once.
TEST_F(DesktopSessionTest, AnOutputThatIsARunningRecordingOrASlotFileIsRefused) {
    std::string why;
    ASSERT_TRUE(session.OpenGame(rom, "", "", why)) << why;
    const std::string wav = folder + "rec.wav", avi = folder + "rec.avi", movie = folder + "rec.vlm";
    ASSERT_TRUE(session.StartWav(wav, 0, why)) << why;
    ASSERT_TRUE(session.StartAvi(avi, why)) << why;
    ASSERT_EQ(session.RecordMovie(movie, 0, "", ""), "");
    const struct {
        const char* what;
        std::string path;
        bool savestate;
        const char* says; // null: may be written
    } outputs[] = {
        {"the screenshot", wav, false, "is the file of the WAV recording"},
        {"the savestate", avi, true, "is the file of the AVI recording"},
        {"the memory dump", movie, false, "is the file of the movie recording"},
        {"the AVI recording", wav, false, "is the file of the WAV recording"},
        {"the movie recording", avi, false, "is the file of the AVI recording"},
        {"the WAV recording", wav, false, nullptr},
        {"the AVI recording", avi, false, nullptr},
        {"the movie recording", movie, false, nullptr},
        {"the WAV recording", folder + "desktop.vl3", false, "is the file of savestate slot 3"},
        {"the screenshot", folder + "desktop.vl0", false, "is the file of savestate slot 0"},
        {"the savestate", folder + "desktop.vl3", true, nullptr},
        {"the savestate", folder + "other.vlt", true, nullptr},
    };
    for (const auto& o : outputs) {
        SCOPED_TRACE(std::string(o.what) + " " + o.path);
        const bool allowed = session.CheckOutput(o.what, o.path, {}, why, o.savestate);
        EXPECT_EQ(allowed, o.says == nullptr) << why;
        if (!o.says) continue;
        EXPECT_NE(why.find(std::string(o.says) + ": writing it would destroy it"), std::string::npos) << why;
        EXPECT_EQ(why.find(o.path), why.rfind(o.path)) << "the path said twice: " << why;
    }
    ASSERT_TRUE(session.StopWav());
    EXPECT_TRUE(session.CheckOutput("the screenshot", wav, {}, why)) << why;
}

// A movie that plays, read-only or read-write, is the run's input: no other output may be its file
// while it plays; a movie recorded there ends it first and may.
TEST_F(DesktopSessionTest, AnOutputThatIsTheMovieBeingPlayedIsRefused) {
    std::string why;
    ASSERT_TRUE(session.OpenGame(rom, "", "", why)) << why;
    const std::string movie = folder + "played.vlm";
    ASSERT_EQ(session.RecordMovie(movie, 0, "", ""), "");
    ASSERT_TRUE(System_StopMovie(why)) << why;
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "read-write");
        ASSERT_EQ(session.PlayMovie(movie, readOnly), "");
        for (const char* what : {"the WAV recording", "the screenshot", "the memory dump"}) {
            EXPECT_FALSE(session.CheckOutput(what, movie, {}, why)) << what;
            EXPECT_NE(why.find("is the file of the movie being played: writing it would destroy it"),
                      std::string::npos)
                << why;
        }
        EXPECT_TRUE(session.CheckOutput("the movie recording", movie, {}, why)) << why;
        ASSERT_TRUE(System_StopMovie(why)) << why;
        EXPECT_TRUE(session.CheckOutput("the WAV recording", movie, {}, why)) << why;
    }
}
