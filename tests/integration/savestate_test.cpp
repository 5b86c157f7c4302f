// Whole-machine savestates on running guest code: a state saved at frame N and loaded into
// a fresh boot continues exactly as the first run did, and a state that cannot be loaded
// leaves the running machine as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "addons/backup.h"
#include "cheats/cheats.h"
#include "core/MMU.h"
#include "core/input.h"
#include "core/settings.h"
#include "gfx3d/renderer.h"
#include "gpu/gpu.h"
#include "host/host_state.h"
#include "host/microphone.h"
#include "movie/movie.h"
#include "recompiler/jit.h"
#include "rom_runner.h"
#include "rtc/rtc.h"
#include "savestate/savestate.h"
#include "savestate/slots.h"
#include "system/system.h"
#include "test_images.h"
#include "utils/calendar_time.h"
#include "utils/emufile.h"
#include "utils/files.h"
#include "utils/paths.h"

namespace {

bool Exists(const std::string& p) {
    return std::ifstream(p).good();
}

// The clock runs from a fixed time with the emulated frames, so two runs see the same time.
void FixClock() {
    CalendarTime start;
    ASSERT_TRUE(CalendarTime::Parse("2024-01-02 03:04:05", start));
    Rtc_SetFixedStartTime(start.ticks);
    CalendarTime::SetFixedNow(start);
}

struct MachineView {
    std::vector<u8> ram;
    std::vector<u16> screens;
};
MachineView View(const RomRunner& r) {
    MachineView v;
    v.ram.assign(mmu.mainRam, mmu.mainRam + 0x400000);
    for (int s = 0; s < 2; s++)
        v.screens.insert(v.screens.end(), r.Screen(s), r.Screen(s) + GPU_SCREEN_WIDTH * GPU_SCREEN_HEIGHT);
    return v;
}

std::vector<u8> SaveNow(int level = 0) {
    std::vector<u8> bytes;
    EMUFILE_MEMORY ms(&bytes);
    EXPECT_TRUE(Savestate_SaveStream(ms, level));
    return bytes;
}

bool LoadBytes(const std::vector<u8>& bytes, std::string& error) {
    EMUFILE_MEMORY ms(bytes.data(), (s32)bytes.size());
    return Savestate_LoadStream(ms, error);
}

struct RoundTripCase {
    const char* name;
    std::string image;
    u32 before, after;
    bool jit = false; // both runs with the recompiler (its blocks entered in their middle too)
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class SavestateRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(SavestateRoundTrip, ContinuesAsTheUninterruptedRun) {
    const RoundTripCase& c = GetParam();
    VL_REQUIRE_TEST_IMAGE(c.image);
    FixClock();
    const bool jit = coreSettings.jitEnabled;
    coreSettings.jitEnabled = c.jit;
    RomRunner first;
    std::string error;
    ASSERT_TRUE(first.Load(c.image, &error)) << error;
    ASSERT_EQ(first.Run(c.before), c.before);
    const std::vector<u8> state = SaveNow();
    ASSERT_EQ(first.Run(c.after), c.after);
    const MachineView expected = View(first);

    // A fresh boot, somewhere else in the program, then the state.
    RomRunner second;
    ASSERT_TRUE(second.Load(c.image, &error)) << error;
    second.Run(3);
    ASSERT_TRUE(LoadBytes(state, error)) << error;
    EXPECT_TRUE(SaveNow() == state) << "a state saved right after a load differs from the loaded one";
    ASSERT_EQ(second.Run(c.after), c.after);
    const MachineView got = View(second);
    EXPECT_TRUE(got.ram == expected.ram) << "main RAM differs";
    EXPECT_TRUE(got.screens == expected.screens) << "screens differ";
    coreSettings.jitEnabled = jit;
    Jit_Reset(false, true);
}

// A 2D text program, a 3D scene and our sound program (which powers off at frame 180).
INSTANTIATE_TEST_SUITE_P(
    Images, SavestateRoundTrip,
    ::testing::Values(
        RoundTripCase{"matrix2d", std::string(VL_TESTROMS_DIR) + "/homebrew/matrix.nds", 100, 100},
        RoundTripCase{"raycasting3d", std::string(VL_TESTROMS_DIR) + "/homebrew/raycasting_example_4.nds",
                      100, 100},
        RoundTripCase{"sound", std::string(VL_GUEST_ROMS_DIR) + "/sound.nds", 100, 60},
        RoundTripCase{"matrix2dRecompiled", std::string(VL_TESTROMS_DIR) + "/homebrew/matrix.nds", 100, 100,
                      true},
        RoundTripCase{"raycasting3dRecompiled",
                      std::string(VL_TESTROMS_DIR) + "/homebrew/raycasting_example_4.nds", 100, 100, true}),
    [](const ::testing::TestParamInfo<RoundTripCase>& i) { return std::string(i.param.name); });

// A state this format wrote at frame 100 of the text program (tests/integration/baselines/
// matrix-100.vls): it loads, saving it again gives its bytes, and the run goes on from it as from
// a fresh save at that frame. With VL_RENEW_SAVESTATE_BASELINE=1 the fresh state is written over
// the stored one instead (after a new savestate field, docs/layers.md).
TEST(SavestateFormat, AnEarlierStateLoadsAndSavesToTheSameBytes) {
    const std::string image = std::string(VL_TESTROMS_DIR) + "/homebrew/matrix.nds";
    VL_REQUIRE_TEST_IMAGE(image);
    const std::string baseline = std::string(VL_SOURCE_DIR) + "/tests/integration/baselines/matrix-100.vls";
    FixClock();
    RomRunner first;
    std::string error;
    ASSERT_TRUE(first.Load(image, &error)) << error;
    ASSERT_EQ(first.Run(100), 100u);
    if (const char* renew = std::getenv("VL_RENEW_SAVESTATE_BASELINE"); renew && std::string(renew) == "1") {
        const std::vector<u8> fresh = SaveNow(9);
        std::ofstream(baseline, std::ios::binary)
            .write(reinterpret_cast<const char*>(fresh.data()), (std::streamsize)fresh.size());
        GTEST_SKIP() << "wrote " << baseline;
    }
    std::ifstream f(baseline, std::ios::binary);
    ASSERT_TRUE(f.good());
    const std::vector<u8> stored((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(SaveNow(9) == stored) << "a fresh state at frame 100 differs from the stored one";

    RomRunner second;
    ASSERT_TRUE(second.Load(image, &error)) << error;
    ASSERT_TRUE(LoadBytes(stored, error)) << error;
    EXPECT_TRUE(SaveNow(9) == stored);
    first.Run(20);
    second.Run(20);
    EXPECT_TRUE(View(second).ram == View(first).ram);
}

// States written before a change: of the previous format version (7, before the sound unit's
// channel and capture fields grew), and of this version before the microphone's chunk and the
// clock's set-time fields were written. They still load, and the run goes on from them as from a
// fresh state at that frame.
TEST(SavestateFormat, AStateOfThePreviousVersionLoadsAndRunsOn) {
    const std::string image = std::string(VL_TESTROMS_DIR) + "/homebrew/matrix.nds";
    VL_REQUIRE_TEST_IMAGE(image);
    for (const char* name : {"matrix-100-v7.vls", "matrix-100-no-mic.vls", "matrix-100-no-rtc-set.vls"}) {
        std::ifstream f(std::string(VL_SOURCE_DIR) + "/tests/integration/baselines/" + name,
                        std::ios::binary);
        ASSERT_TRUE(f.good()) << name;
        const std::vector<u8> stored((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        FixClock();
        RomRunner first;
        std::string error;
        ASSERT_TRUE(first.Load(image, &error)) << error;
        ASSERT_EQ(first.Run(100), 100u);

        RomRunner second;
        ASSERT_TRUE(second.Load(image, &error)) << error;
        ASSERT_TRUE(LoadBytes(stored, error)) << name << ": " << error;
        first.Run(20);
        second.Run(20);
        EXPECT_TRUE(View(second).ram == View(first).ram) << name;
        EXPECT_TRUE(View(second).screens == View(first).screens) << name;
    }
}

// A load makes the 3D renderer only when the one asked for differs from the one shown: the
// desktop asks for its chosen renderer at start, and remaking it at every load cost its buffers
// (tens of milliseconds at 4x). The picture still goes to the renderer that shows the next frames.
TEST(SavestateLoad, MakesTheRendererOnlyWhenAnotherOneIsAskedFor) {
    const std::string image = std::string(VL_GUEST_ROMS_DIR) + "/gfx3d.nds";
    VL_REQUIRE_TEST_IMAGE(image);
    RomRunner runner;
    std::string error;
    ASSERT_TRUE(runner.Load(image, &error)) << error;
    gpuCore->Request3DRendererChange(RENDERER3D_SOFT);
    ASSERT_TRUE(gpuCore->SetFramebufferSize(256u * 4, 192u * 4));
    runner.Run(5);
    ASSERT_EQ(currentCore3DIndex, RENDERER3D_SOFT);
    const std::vector<u8> state = SaveNow();
    const u32 made = Renderer3D_MadeCount();

    ASSERT_TRUE(LoadBytes(state, error)) << error;
    gpuCore->Request3DRendererChange(RENDERER3D_SOFT); // the one already shown
    ASSERT_TRUE(LoadBytes(state, error)) << error;
    EXPECT_EQ(Renderer3D_MadeCount(), made) << "a load made the renderer shown again";
    EXPECT_EQ(currentCore3DIndex, RENDERER3D_SOFT);
    EXPECT_EQ(currentRenderer3D->width, 256u * 4);

    gpuCore->Request3DRendererChange(RENDERER3D_NONE);
    ASSERT_TRUE(LoadBytes(state, error)) << error;
    EXPECT_EQ(currentCore3DIndex, RENDERER3D_NONE);
    gpuCore->Request3DRendererChange(RENDERER3D_SOFT);
    ASSERT_TRUE(LoadBytes(state, error)) << error;
    EXPECT_EQ(currentCore3DIndex, RENDERER3D_SOFT);
    EXPECT_EQ(Renderer3D_MadeCount(), made + 1) << "the renderer asked for was not made at the load";
    EXPECT_EQ(currentRenderer3D->width, 256u * 4);
}

class SavestateOnSound : public ::testing::Test {
  protected:
    void SetUp() override {
        image = std::string(VL_GUEST_ROMS_DIR) + "/sound.nds";
        VL_REQUIRE_TEST_IMAGE(image);
        FixClock();
        std::string error;
        ASSERT_TRUE(runner.Load(image, &error)) << error;
        runner.Run(30);
    }
    std::string image;
    RomRunner runner;
};

TEST_F(SavestateOnSound, HeaderOfStoredAndCompressedStates) {
    const std::vector<u8> stored = SaveNow(0);
    const std::vector<u8> packed = SaveNow(-1);
    for (const std::vector<u8>* s : {&stored, &packed}) {
        ASSERT_GE(s->size(), 32u);
        EXPECT_EQ(std::memcmp(s->data(), "VexLora SState\0\0", 16), 0);
        EXPECT_EQ(ReadLE32(s->data(), 16), 12u);
        EXPECT_EQ(ReadLE32(s->data(), 20), 91300u);
    }
    // Stored: size = whole file, packed = all ones. Compressed: size = the stored body's length.
    EXPECT_EQ(ReadLE32(stored.data(), 24), stored.size());
    EXPECT_EQ(ReadLE32(stored.data(), 28), 0xFFFFFFFFu);
    EXPECT_EQ(ReadLE32(packed.data(), 24), stored.size() - 32);
    EXPECT_EQ(ReadLE32(packed.data(), 28), packed.size() - 32);
    EXPECT_LT(packed.size(), stored.size());
}

// Offset of the first chunk with this id in a stored state, or 0.
size_t FindChunk(const std::vector<u8>& s, u32 id) {
    for (size_t p = 32; p + 8 <= s.size();) {
        const u32 cid = ReadLE32(s.data(), (u32)p);
        if (cid == 0xFFFFFFFF) break;
        if (cid == id) return p;
        p += 8 + ReadLE32(s.data(), (u32)p + 4);
    }
    return 0;
}

TEST_F(SavestateOnSound, RefusedStatesLeaveTheMachineAsItWas) {
    const std::vector<u8> good = SaveNow();
    ASSERT_GT(FindChunk(good, 61), 0u);
    struct Bad {
        const char* what;
        std::vector<u8> bytes;
        const char* inError;
    };
    std::vector<Bad> cases;
    auto patched = [&](size_t at, u32 v) {
        std::vector<u8> b = good;
        WriteLE32(b.data(), (u32)at, v);
        return b;
    };
    cases.push_back({"truncated", std::vector<u8>(good.begin(), good.begin() + good.size() / 2), "cut off"});
    cases.push_back({"header only", std::vector<u8>(good.begin(), good.begin() + 32), "cut off"});
    std::vector<u8> magic = good;
    magic[0] = 'X';
    cases.push_back({"wrong magic", magic, "magic"});
    cases.push_back({"other format version", patched(20, 91299), "version"});
    cases.push_back({"size below the header", patched(24, 20), "size"});
    cases.push_back({"huge compressed size", patched(28, 0xFFFFFFF0), "size"});
    cases.push_back({"unknown chunk id", patched(FindChunk(good, 100), 77), "unknown"});
    // Passes every framing check and is refused only while the chunks are applied.
    cases.push_back({"chunk of another version", patched(FindChunk(good, 61) + 8, 99), "save memory"});
    cases.push_back({"3D lists of a newer version", patched(FindChunk(good, 91) + 8, 6), "3D lists"});

    // Framed and read well, but the first frame would never end, or the machine would run on from
    // the reset's processors or memory. Chunk 51: version, clock, ARM9 and ARM7 clocks, then the
    // scanline event (time, phase, enabled).
    const size_t timing = FindChunk(good, 51), clock = timing + 12, scanline = timing + 36;
    ASSERT_GT(timing, 0u);
    auto patched64 = [&](size_t at, u64 v) {
        std::vector<u8> b = good;
        WriteLE32(b.data(), (u32)at, (u32)v);
        WriteLE32(b.data(), (u32)at + 4, (u32)(v >> 32));
        return b;
    };
    cases.push_back({"scanline event due at 2^60", patched64(scanline, 1ull << 60), "scanline event is due"});
    cases.push_back({"clock at 0", patched64(clock, 0), "clock"});
    cases.push_back({"scanline event disabled", patched(scanline + 12, 0), "scanline event is disabled"});
    cases.push_back({"clock at 2^63", patched64(clock, 1ull << 63), "clock"});
    const u8 vctTag[4] = {'_', 'V', 'C', 'T'};
    const auto vct = std::search(good.begin() + (long)FindChunk(good, 5), good.end(), vctTag, vctTag + 4);
    ASSERT_NE(vct, good.end());
    for (u32 line : {263u, 0xFFFFFFFFu})
        cases.push_back(
            {"VCOUNT past the last line", patched((size_t)(vct - good.begin()) + 12, line), "VCOUNT"});
    auto chunkEnd = [&](size_t at) { return at + 8 + ReadLE32(good.data(), (u32)at + 4); };
    auto resized = [](std::vector<u8> b) {
        WriteLE32(b.data(), 24, (u32)b.size());
        return b;
    };
    for (u32 id : {1u, 2u, 4u}) {
        std::vector<u8> b = good;
        b.erase(b.begin() + (long)FindChunk(good, id), b.begin() + (long)chunkEnd(FindChunk(good, id)));
        cases.push_back({"a chunk missing", resized(b), "lacks"});
    }
    for (u32 id : {1u, 60u}) {
        std::vector<u8> b = good;
        const size_t at = FindChunk(good, id);
        b.insert(b.begin() + (long)chunkEnd(at), good.begin() + (long)at, good.begin() + (long)chunkEnd(at));
        cases.push_back({"a chunk twice", resized(b), "twice"});
    }

    for (const Bad& b : cases) {
        SCOPED_TRACE(b.what);
        std::string error;
        EXPECT_FALSE(LoadBytes(b.bytes, error));
        EXPECT_NE(error.find(b.inError), std::string::npos) << error;
        EXPECT_TRUE(SaveNow() == good) << "the machine changed";
    }
    // And it still runs on from where it was, reporting the state's version and save time.
    std::string error;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(LoadBytes(good, error)) << error;
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_NE(report.find("Savestate info:\n\tVexLora version: 0.9.13 svn 0\n"
                          "\tSave created: 2024-JAN-02 Tue 03:04:05\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(runner.Run(10), 10u);
}

} // namespace

namespace {
// A cheat file's codes writing constants show in main RAM once frames ran. Action Replay codes
// run at the ARM7's vertical-blank interrupt, which this program enables.
TEST(CheatsOnRunningGame, ConstantWritesShowInRam) {
    const std::string image = std::string(VL_TESTROMS_DIR) + "/homebrew/matrix.nds";
    VL_REQUIRE_TEST_IMAGE(image);
    RomRunner runner;
    std::string error;
    ASSERT_TRUE(runner.Load(image, &error)) << error;
    const std::string path = ::testing::TempDir() + "running_game_" + std::to_string(getpid()) + ".vlc";
    std::ofstream(path) << "; VexLora cheats file. VERSION 2.000\n\nAR 1 023FE000 C0FFEE11 ;constant\n"
                        << "DS 1 123FE0100000BEEF ;internal\n";
    ASSERT_NE(cheatList, nullptr);
    cheatList->SetFilePath(path);
    ASSERT_TRUE(cheatList->Load());
    runner.Run(5);
    EXPECT_EQ(ReadLE32(mmu.mainRam, 0x3FE000), 0xC0FFEE11u);
    EXPECT_EQ(ReadLE16(mmu.mainRam, 0x3FE010), 0xBEEF);
    cheatList->Clear();
    std::remove(path.c_str());
}
} // namespace

namespace {
// Slots: a save and a load, each load writing the next rotating backup first; a backup that
// cannot be written stops the load, so the running game is never replaced unsaved.
TEST(SavestateSlots, LoadsWriteRotatingBackupsAndRefuseWithoutOne) {
    const std::string image = std::string(VL_GUEST_ROMS_DIR) + "/sound.nds";
    VL_REQUIRE_TEST_IMAGE(image);
    const std::string folder = ::testing::TempDir() + "vl_slots_" + std::to_string(getpid()) + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    pathSettings.SetPathString(PathSettings::StateSlots, folder);
    FixClock(); // states saved in different seconds would differ in their save time
    RomRunner runner;
    std::string error;
    ASSERT_TRUE(runner.Load(image, &error)) << error;
    runner.Run(5);
    ASSERT_TRUE(Savestate_SaveSlot(4, error)) << error;
    EXPECT_EQ(Savestate_SlotPath(4), folder + "sound.vl4");
    // The slot table: the save's date at once, and the same after a scan of the folder.
    ASSERT_EQ(savestateSlots[4].exists, 1u);
    const std::string date = savestateSlots[4].date;
    struct stat st {};
    ASSERT_EQ(stat((folder + "sound.vl4").c_str(), &st), 0);
    EXPECT_EQ(date, Savestate_FormatFileTime(st.st_mtime));
    std::tm local{};
    local.tm_year = 124;
    local.tm_mon = 0;
    local.tm_mday = 2;
    local.tm_hour = 3;
    local.tm_min = 4;
    local.tm_sec = 5;
    local.tm_isdst = -1;
    EXPECT_EQ(Savestate_FormatFileTime(std::mktime(&local)), "02-Jan-2024 03:04:05");
    savestateSlots[4] = {};
    Savestate_ScanSlots();
    EXPECT_EQ(savestateSlots[4].exists, 1u);
    EXPECT_EQ(savestateSlots[4].date, date);
    EXPECT_EQ(savestateSlots[5].exists, 0u);
    EXPECT_FALSE(Savestate_LoadSlot(5, error));
    EXPECT_NE(error.find("slot 5 is empty"), std::string::npos) << error;

    savestateSlotSettings = {3, false};
    const std::string backups = folder + "sound (backups)/";
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(Savestate_LoadSlot(4, error)) << error;
    for (const char* f : {"0.vlt", "1.vlt", "2.vlt"})
        EXPECT_TRUE(Exists(backups + f)) << f;
    EXPECT_FALSE(Exists(backups + "3.vlt")) << "three backups rotate";
    std::ifstream index(backups + "backup.index");
    int last = -1;
    index >> last;
    EXPECT_EQ(last, 0);

    // The backup folder's place taken by a file: no backup, so no load.
    std::filesystem::remove_all(backups);
    std::ofstream(folder + "sound (backups)") << "x";
    const std::vector<u8> before = SaveNow();
    EXPECT_FALSE(Savestate_LoadSlot(4, error));
    EXPECT_NE(error.find("backup"), std::string::npos) << error;
    EXPECT_TRUE(SaveNow() == before);
    savestateSlotSettings = {};
    std::filesystem::remove_all(folder);
}
} // namespace

namespace {
// A movie's settings hold from its playback start through its own resets; the user's come back
// at the first reset after it stopped.
TEST(Movies, SettingsHoldThroughTheMovieAndComeBackAfterIt) {
    const std::string image = std::string(VL_GUEST_ROMS_DIR) + "/sound.nds";
    VL_REQUIRE_TEST_IMAGE(image);
    RomRunner runner;
    std::string error;
    ASSERT_TRUE(runner.Load(image, &error)) << error;
    const bool userTiming = coreSettings.advancedTiming;
    const u8 userColour = coreSettings.firmwareUserSettings.favouriteColour;
    MovieFile m;
    m.advancedTiming = userTiming ? 0 : 1;
    m.firmFavColour = (userColour + 1) % 16;
    m.records.resize(3);
    const std::string path = ::testing::TempDir() + "vl_settings_" + std::to_string(getpid()) + ".vlm";
    EMUFILE_MEMORY ms;
    m.Write(ms, false);
    ASSERT_TRUE(WriteVectorToFile(path, *ms.GetVector()));
    ASSERT_EQ(Movie_StartPlayback(path, true), "");
    EXPECT_NE(coreSettings.advancedTiming, userTiming);
    ResetSystem(); // a reset inside the movie
    EXPECT_NE(coreSettings.advancedTiming, userTiming);
    EXPECT_EQ(coreSettings.firmwareUserSettings.favouriteColour, (userColour + 1) % 16);
    Movie_Stop();
    ResetSystem();
    EXPECT_EQ(coreSettings.advancedTiming, userTiming);
    EXPECT_EQ(coreSettings.firmwareUserSettings.favouriteColour, userColour);
    std::remove(path.c_str());
}

// The microphone while a movie records: which frames hold it and which sample plays. The replay,
// with another sample list loaded and no microphone held, hears the same bytes.
TEST(Movies, AMovieRecordedWithTheMicrophoneReplaysIt) {
    const std::string image = std::string(VL_GUEST_ROMS_DIR) + "/sound.nds";
    VL_REQUIRE_TEST_IMAGE(image);
    RomRunner runner;
    std::string error;
    ASSERT_TRUE(runner.Load(image, &error)) << error;
    const u32 userMode = micMode;
    micMode = MIC_MODE_SAMPLES;
    Mic_SetSamples({{0x10, 0x00, 0xFF, 0x90}, {0x20, 0x30, 0x40}});
    const std::string path = ::testing::TempDir() + "vl_mic_" + std::to_string(getpid()) + ".vlm";
    constexpr int FRAMES = 8;
    // Per frame: reads of the microphone channel, as the game's two-byte readings.
    auto run = [&](bool recording) {
        std::vector<u8> heard;
        for (int f = 0; f < FRAMES; f++) {
            Input_SetMicrophone(recording && (f == 2 || f == 3 || f == 5 || f == 6) ? 1 : 0);
            if (recording) micSampleSelection = f >= 5 ? 1 : 0;
            Input_Commit();
            Input_Apply();
            Movie_PlayFrame();
            if (bufferedInputPending) Input_Apply();
            Movie_RecordFrame();
            ExecuteCoreFrame();
            for (int i = 0; i < 6; i++)
                heard.push_back(FeedMicSample(appliedInput.microphone != 0));
        }
        return heard;
    };
    ASSERT_EQ(Movie_StartRecording(path), "");
    const std::vector<u8> recorded = run(true);
    ASSERT_TRUE(Movie_Stop(&error)) << error;
    // A byte is read as its upper seven bits, then its lowest bit as bit 7: silence (0x80) as
    // 0x40, 0x00. The held frames heard the samples, the one selected then.
    EXPECT_EQ(recorded[0], 0x40);
    EXPECT_EQ(recorded[1], 0x00);
    EXPECT_EQ(recorded[12], 0x10 >> 1) << "the first byte of sample 0";
    EXPECT_EQ(recorded[15], 0x80) << "0 is raised to 1";
    EXPECT_EQ(recorded[16], 0xFE >> 1) << "255 is lowered to 254";
    EXPECT_EQ(recorded[24], 0x40) << "a released microphone is silent";
    EXPECT_EQ(recorded[30], 0x20 >> 1) << "the first byte of sample 1";

    Mic_SetSamples({{0x77}});
    micSampleSelection = 0;
    ASSERT_EQ(Movie_StartPlayback(path, true), "");
    EXPECT_EQ(Mic_Samples().size(), 2u) << "the movie brings its samples";
    const std::vector<u8> replayed = run(false);
    Movie_Stop();
    EXPECT_EQ(replayed, recorded);
    micMode = userMode;
    Mic_SetSamples({});
    std::remove(path.c_str());
}
} // namespace

#ifdef VL_HEADLESS_PATH
#include "command_output.h"
namespace {
const std::string RUNNER = std::string(VL_HEADLESS_PATH) + " --start-time \"2024-01-02 03:04:05\" ";

std::string RunRunner(const std::string& args, int* exitCode = nullptr) {
    return CommandOutput(RUNNER + args, exitCode);
}
std::string FileText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
std::string Hashes(const std::string& out) {
    const size_t at = out.find("screens-hash:");
    return at == std::string::npos ? "" : out.substr(at);
}
struct MovieText {
    u32 records = 0;
    int rerecords = -1;
};
MovieText ReadMovieText(const std::string& path) {
    MovieText m;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        if (!line.empty() && line[0] == '|') m.records++;
        if (line.rfind("rerecordCount ", 0) == 0) m.rerecords = std::stoi(line.substr(14));
    }
    return m;
}

// A recorded movie replays the same frames.
TEST(Movies, PlaybackReproducesTheRecordedRunAndStatesCountRerecords) {
    const std::string image = std::string(VL_TESTROMS_DIR) + "/homebrew/bitmap-sprite-movement.nds";
    VL_REQUIRE_TEST_IMAGE(image);
    const std::string dir = ::testing::TempDir() + "vl_movie_" + std::to_string(getpid()) + "_";
    const std::string movie = dir + "vl_movie.vlm", state = dir + "vl_movie.vlt",
                      again = dir + "vl_movie2.vlm";
    const std::string recorded = Hashes(RunRunner(
        "--frames 120 --keys \"10:RIGHT 50:DOWN 90:\" --record-movie " + movie + " --hash " + image));
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(ReadMovieText(movie).records, 120u);
    EXPECT_EQ(Hashes(RunRunner("--frames 120 --play-movie " + movie + " --hash " + image)), recorded);
    EXPECT_NE(Hashes(RunRunner("--frames 120 --hash " + image)), recorded) << "the keys must matter";
    for (const std::string& f : {movie, state, again})
        std::remove(f.c_str());
}

// Read+write playback from the runner: a state loaded into the movie cuts it at its frame,
// counts a rerecord, records on and keeps a copy of the movie as it was.
TEST(Movies, ReadWritePlaybackRerecordsAndKeepsABackup) {
    const std::string image = std::string(VL_TESTROMS_DIR) + "/homebrew/bitmap-sprite-movement.nds";
    VL_REQUIRE_TEST_IMAGE(image);
    const std::string dir = ::testing::TempDir() + "vl_rw_" + std::to_string(getpid()) + "_";
    const std::string movie = dir + "m.vlm", state = dir + "m.vlt", backup = dir + "m-000.bak";
    RunRunner("--frames 60 --keys \"10:RIGHT\" --record-movie " + movie + " --save-state " + state + " " +
              image);
    RunRunner("--frames 40 --play-movie " + movie + " --movie-read-write --load-state " + state + " " +
              image);
    const MovieText m = ReadMovieText(movie);
    EXPECT_EQ(m.records, 100u);
    EXPECT_EQ(m.rerecords, 1);
    EXPECT_EQ(ReadMovieText(backup).records, 60u) << "the movie before the rerecord";
    for (const std::string& f : {movie, state, backup})
        std::remove(f.c_str());
}

// A movie recorded from a savestate replays from it; a movie with save memory carries the
// image, and one that is not a save file is refused.
TEST(Movies, StartFromASavestateOrASaveMemoryImage) {
    const std::string image = std::string(VL_TESTROMS_DIR) + "/homebrew/bitmap-sprite-movement.nds";
    VL_REQUIRE_TEST_IMAGE(image);
    const std::string dir = ::testing::TempDir() + "vl_from_" + std::to_string(getpid()) + "_";
    const std::string start = dir + "start.vlt", movie = dir + "m.vlm", sram = dir + "save.vlv",
                      sramMovie = dir + "s.vlm", junk = dir + "junk.vlv";
    RunRunner("--frames 50 --keys \"10:RIGHT\" --save-state " + start + " " + image);
    const std::string keys = " --frames 60 --keys \"5:DOWN 30:\" --hash ";
    const std::string recorded = Hashes(RunRunner("--load-state " + start + " --record-movie " + movie +
                                                  " --movie-from-state" + keys + image));
    ASSERT_FALSE(recorded.empty());
    EXPECT_TRUE(Exists(Movie_StatePath(movie)));
    EXPECT_EQ(Hashes(RunRunner("--frames 60 --hash --play-movie " + movie + " " + image)), recorded);
    EXPECT_NE(Hashes(RunRunner(keys + image)), recorded) << "the state must matter";

    BackupDevice d;
    d.SetType(3);
    EMUFILE_MEMORY bytes;
    d.SaveToStream(bytes);
    ASSERT_TRUE(WriteVectorToFile(sram, *bytes.GetVector()));
    const std::string withSram =
        Hashes(RunRunner("--record-movie " + sramMovie + " --movie-sram " + sram + keys + image));
    ASSERT_FALSE(withSram.empty());
    std::ifstream f(sramMovie);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\nsram "), std::string::npos);
    EXPECT_EQ(Hashes(RunRunner("--frames 60 --hash --play-movie " + sramMovie + " " + image)), withSram);
    ASSERT_TRUE(WriteVectorToFile(junk, std::vector<u8>(100, 0x5A)));
    EXPECT_NE(RunRunner("--record-movie " + sramMovie + " --movie-sram " + junk + keys + image)
                  .find("failed to load sram"),
              std::string::npos);
    for (const std::string& p : {start, movie, Movie_StatePath(movie), sram, sramMovie, junk})
        std::remove(p.c_str());
}

const std::string SPRITES = std::string(VL_TESTROMS_DIR) + "/homebrew/bitmap-sprite-movement.nds";
std::string TempPrefix(const char* tag) {
    return ::testing::TempDir() + tag + std::to_string(getpid()) + "_";
}

// Removes the files it names when the test ends, also when an assertion ends it early.
struct RemovedAtEnd {
    std::vector<std::string> paths;
    ~RemovedAtEnd() {
        for (const std::string& p : paths)
            std::filesystem::remove_all(p);
    }
};

// The runner in the background with its output in a file, for signals sent while it runs.
// shell: what the shell does before (a signal it leaves ignored, a limit).
pid_t StartRunner(const std::string& args, const std::string& out, const std::string& shell = "") {
    const std::string cmd = shell + "exec " + RUNNER + args + " >" + out + " 2>&1";
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
        _exit(127);
    }
    return pid;
}
// Until the movie file holds n records; false when the runner ended first or a minute passed.
bool WaitForRecords(const std::string& movie, u32 n, pid_t pid) {
    for (int i = 0; i < 6000; i++) {
        if (ReadMovieText(movie).records >= n) return true;
        if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
        usleep(10000);
    }
    return false;
}
MovieFile ReadMovie(const std::string& path) {
    const std::string text = FileText(path);
    EMUFILE_MEMORY ms(text.data(), (s32)text.size());
    MovieFile m;
    EXPECT_TRUE(m.Read(ms)) << path;
    return m;
}

// A recording killed outright keeps the frames it flushed (at least every 60), and they replay
// the run as it went.
TEST(Movies, KilledRecordingKeepsItsFramesAndReplays) {
    const std::string image = SPRITES;
    if (!Exists(image)) GTEST_SKIP() << image << " is not available";
    const std::string dir = TempPrefix("vl_kill_");
    const std::string movie = dir + "m.vlm", out = dir + "out.txt";
    const RemovedAtEnd removed{{movie, out}};
    const std::string keys = " --keys \"10:RIGHT 70:DOWN 130:LEFT 400:\" ";
    const pid_t pid = StartRunner("--frames 100000" + keys + "--record-movie " + movie + " " + image, out);
    ASSERT_GT(pid, 0);
    const bool running = WaitForRecords(movie, 300, pid);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(running) << FileText(out);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const size_t n = ReadMovie(movie).records.size();
    EXPECT_GE(n, 300u);
    const std::string frames = " --frames " + std::to_string(n) + " --hash ";
    const std::string replayed = Hashes(RunRunner("--play-movie " + movie + frames + image));
    ASSERT_FALSE(replayed.empty());
    EXPECT_EQ(replayed, Hashes(RunRunner(keys + frames + image)));
}

// SIGINT, SIGTERM and SIGHUP end the run after a frame: the movie holds every frame that ran
// and replays to the same picture, the WAV's sizes match its sound to the last frame, and the
// exit code is the shell's for the signal.
TEST(Movies, SignalledRunFinishesMovieAndWav) {
    const std::string image = SPRITES;
    if (!Exists(image)) GTEST_SKIP() << image << " is not available";
    const std::string dir = TempPrefix("vl_signal_");
    const std::string movie = dir + "m.vlm", wav = dir + "m.wav", out = dir + "out.txt";
    const RemovedAtEnd removed{{movie, wav, out}};
    const struct { int signal, exitCode; } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        std::remove(movie.c_str()); // the wait counts this run's records only
        const pid_t pid = StartRunner("--frames 100000 --hash --keys \"10:RIGHT 90:UP\" --wav " + wav +
                                          " --record-movie " + movie + " " + image,
                                      out);
        ASSERT_GT(pid, 0);
        const bool running = WaitForRecords(movie, 120, pid);
        kill(pid, c.signal);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(running);
        const std::string text = FileText(out);
        ASSERT_TRUE(WIFEXITED(status)) << text;
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << text;
        const std::string said = "stopped by signal " + std::to_string(c.signal) + " after ";
        const size_t at = text.find(said);
        ASSERT_NE(at, std::string::npos) << text;
        const long frames = std::atol(text.c_str() + at + said.size());
        EXPECT_EQ(ReadMovie(movie).records.size(), (size_t)frames);
        EXPECT_EQ(Hashes(RunRunner("--play-movie " + movie + " --hash --frames " + std::to_string(frames) +
                                   " " + image)),
                  Hashes(text));

        // 44100 Hz over the 59.8261 frames a second of the display: 737.1 stereo 16-bit samples a frame.
        const std::string w = FileText(wav);
        ASSERT_GE(w.size(), 44u);
        auto le32 = [&](size_t o) {
            return (u32)(u8)w[o] | (u32)(u8)w[o + 1] << 8 | (u32)(u8)w[o + 2] << 16 | (u32)(u8)w[o + 3] << 24;
        };
        EXPECT_EQ(w.substr(0, 4), "RIFF");
        EXPECT_EQ(le32(4), w.size() - 8);
        EXPECT_EQ(w.substr(36, 4), "data");
        EXPECT_EQ(le32(40), w.size() - 44);
        EXPECT_NEAR((w.size() - 44) / 4.0, frames * 737.1, 737.0);
    }
}

// The signals the runner leaves as they were: a SIGHUP it was started with ignored (nohup) does
// not end the run (the SIGTERM after it does, with its code), SIGQUIT and SIGUSR1 end it as
// their defaults do.
TEST(Movies, SignalsTheRunnerLeavesAlone) {
    const std::string image = SPRITES;
    if (!Exists(image)) GTEST_SKIP() << image << " is not available";
    const std::string dir = TempPrefix("vl_leftsig_");
    const std::string movie = dir + "m.vlm", out = dir + "out.txt";
    const RemovedAtEnd removed{{movie, out}};
    const struct {
        const char* shell;
        int signal;
        bool exits;   // with the code of the SIGTERM sent after the signal
        int killedBy; // else: ended by this signal
    } cases[] = {{"trap '' HUP; ", SIGHUP, true, 0},
                 {"ulimit -c 0; ", SIGQUIT, false, SIGQUIT},
                 {"", SIGUSR1, false, SIGUSR1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        std::remove(movie.c_str());
        const pid_t pid = StartRunner("--frames 100000 --record-movie " + movie + " " + image, out, c.shell);
        ASSERT_GT(pid, 0);
        const bool running = WaitForRecords(movie, 60, pid);
        kill(pid, c.signal);
        // An ignored signal is dropped as it is sent: the SIGTERM is the first the runner sees.
        if (c.exits) kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        const std::string text = FileText(out);
        ASSERT_TRUE(running) << text;
        if (c.exits) {
            ASSERT_TRUE(WIFEXITED(status)) << text;
            EXPECT_EQ(WEXITSTATUS(status), 143) << text;
            EXPECT_NE(text.find("stopped by signal 15 after "), std::string::npos) << text;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status) << "\n" << text;
            EXPECT_EQ(WTERMSIG(status), c.killedBy) << text;
        }
    }
}

// SIGINT, SIGTERM and SIGHUP end a run that writes save memory every frame with its save file complete:
// the first and the last word hold the same frame number, that of the last frame that ran. The
// signal comes half a second after the first periodic write, so a file left from a periodic
// write (one a second at most) would hold a number many frames older.
TEST(SaveMemory, SignalledRunLeavesTheSaveFileComplete) {
    const std::string image = std::string(VL_GUEST_ROMS_DIR) + "/savesignal.nds";
    VL_REQUIRE_TEST_IMAGE(image);
    const struct { int signal, exitCode; } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        const std::string dir = TempPrefix("vl_savesig_") + std::to_string(c.signal);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const RemovedAtEnd removed{{dir}};
        const std::string save = dir + "/savesignal.vlv", out = dir + "/out.txt";
        // A held: the program writes until the run is stopped.
        const pid_t pid =
            StartRunner("--frames 10000000 --keys \"1:A\" --battery-dir " + dir + " " + image, out);
        ASSERT_GT(pid, 0);
        bool written = false;
        for (int i = 0; i < 3000 && !written; i++) {
            written = Exists(save);
            if (!written && waitpid(pid, nullptr, WNOHANG) == pid) break;
            usleep(10000);
        }
        usleep(500000);
        kill(pid, c.signal);
        int status = 0;
        waitpid(pid, &status, 0);
        const std::string text = FileText(out);
        ASSERT_TRUE(written) << text;
        ASSERT_TRUE(WIFEXITED(status)) << text;
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << text;
        const std::string said = "stopped by signal " + std::to_string(c.signal) + " after ";
        const size_t at = text.find(said);
        ASSERT_NE(at, std::string::npos) << text;
        const long frames = std::atol(text.c_str() + at + said.size());

        const std::string bytes = FileText(save);
        ASSERT_GE(bytes.size(), 0x2000u);
        const u32 first = ReadLE32(bytes.data(), 0), last = ReadLE32(bytes.data(), 0x1FFC);
        EXPECT_EQ(first, last) << "both words come from one frame";
        EXPECT_LE((long)first, frames);
        EXPECT_GE((long)first, frames - 3)
            << "the file holds the last frames' writes (" << frames << " frames ran)";
    }
}

// A savestate of another movie is refused with the reason, whether the movie plays read-only
// or read+write, and the movie's file stays as it was (no backup copy either).
TEST(Movies, StateOfAnotherMovieIsRefused) {
    const std::string image = SPRITES;
    if (!Exists(image)) GTEST_SKIP() << image << " is not available";
    const std::string dir = TempPrefix("vl_guid_");
    const std::string a = dir + "a.vlm", b = dir + "b.vlm", stateB = dir + "b.state",
                      backup = dir + "a-000.bak";
    RunRunner("--frames 60 --keys \"10:RIGHT\" --record-movie " + a + " " + image);
    RunRunner("--frames 60 --keys \"10:LEFT\" --record-movie " + b + " --save-state " + stateB + " " + image);
    const std::string before = FileText(a);
    ASSERT_EQ(ReadMovieText(a).records, 60u);
    for (const char* mode : {"", " --movie-read-write"}) {
        SCOPED_TRACE(mode);
        int code = -1;
        const std::string out = RunRunner(
            "--frames 40 --play-movie " + a + mode + " --load-state " + stateB + " " + image, &code);
        EXPECT_EQ(code, 2) << out;
        EXPECT_NE(out.find("a savestate belonging to a different movie"), std::string::npos) << out;
        EXPECT_EQ(FileText(a), before);
        EXPECT_FALSE(Exists(backup));
    }
    for (const std::string& f : {a, b, stateB, backup})
        std::remove(f.c_str());
}

// A recording writes nothing until every state it starts from has loaded and every file it
// writes can take it; a state loaded into a recording from power-on would end it, so it is
// refused with the option that records from it.
TEST(Movies, RecordingTouchesNoFileBeforeItsInputsAreGood) {
    const std::string image = SPRITES;
    if (!Exists(image)) GTEST_SKIP() << image << " is not available";
    const std::string dir = TempPrefix("vl_first_");
    const std::string movie = dir + "m.vlm", movieState = Movie_StatePath(movie), plain = dir + "plain.state";
    RunRunner("--frames 30 --save-state " + plain + " " + image);
    RunRunner("--frames 30 --keys \"5:A\" --record-movie " + movie + " --movie-from-state " + image);
    const std::string oldMovie = FileText(movie), oldState = FileText(movieState);
    ASSERT_EQ(ReadMovieText(movie).records, 30u);
    ASSERT_FALSE(oldState.empty());
    const struct {
        std::string args;
        bool readOnlyMovie;
        int exitCode;
        const char* says;
    } cases[] = {
        {"--movie-from-state --load-slot 7", false, 2, "cannot load savestate slot 7"},
        {"--movie-from-state --load-state " + dir + "missing.state", false, 2, "cannot load the savestate"},
        {"--load-state " + plain, false, 1, "--movie-from-state"},
        {"--load-slot 7", false, 1, "--movie-from-state"},
        {"--movie-from-state", true, 2, "the file is read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        if (c.readOnlyMovie) chmod(movie.c_str(), 0444);
        int code = -1;
        const std::string out =
            RunRunner("--frames 10 --record-movie " + movie + " " + c.args + " " + image, &code);
        chmod(movie.c_str(), 0644);
        EXPECT_EQ(code, c.exitCode) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(FileText(movie), oldMovie);
        EXPECT_EQ(FileText(movieState), oldState);
    }
    for (const std::string& f : {movie, movieState, plain})
        std::remove(f.c_str());
}

// A movie played on another game than the one it was recorded on plays with a warning.
TEST(Movies, PlaybackOnAnotherGameWarns) {
    const std::string image = std::string(VL_TESTROMS_DIR) + "/homebrew/bitmap-sprite-movement.nds";
    const std::string other = std::string(VL_TESTROMS_DIR) + "/homebrew/matrix.nds";
    if (!Exists(image) || !Exists(other)) GTEST_SKIP() << "the homebrew images are not available";
    const std::string movie = ::testing::TempDir() + "vl_other_" + std::to_string(getpid()) + ".vlm";
    RunRunner("--frames 20 --record-movie " + movie + " " + image);
    for (const auto& [game, warns] : {std::pair{image, false}, std::pair{other, true}}) {
        int code = -1;
        const std::string out = RunRunner("--frames 20 --play-movie " + movie + " " + game, &code);
        EXPECT_EQ(code, 0) << out;
        EXPECT_EQ(out.find("recorded on another ROM") != std::string::npos, warns) << game << "\n" << out;
    }
    std::remove(movie.c_str());
}
} // namespace
#endif
