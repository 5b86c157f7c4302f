// The headless runner's command line and the files it is given: every value is taken as
// written, a file that cannot serve stops the run before its first frame, and no run replaces
// a file the user gave it to read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "headless_run.h"
#include "unit/core_system/system_fixture.h"
#include "utils/files.h"

using namespace systest;
namespace fs = std::filesystem;

namespace {

// Builds 64 KiB of zeros with the boot sector signature 55 AA in the last two bytes of the first
// 512-byte sector. This is enough for the runner to take it as a CompactFlash image, whereas a
// file filled with 0x5A is refused.
std::vector<u8> DiskImage() {
    std::vector<u8> img(64 * 1024, 0);
    img[510] = 0x55;
    img[511] = 0xAA;
    return img;
}

// One run of the runner and what is expected of it. The tables fill it by position, so the order
// of the fields matters; saysNot comes last with a default so that rows can omit it.
struct Case {
    std::string name, args;
    int code;
    std::string says;         // in the output; empty: nothing asked
    std::string saysNot = {}; // never in the output
};

// Runs the cases in order with the image placed before each case's own arguments. A wrong code or
// text is recorded and the next case still runs. A crash ends this function through ASSERT_TRUE,
// but not the calling test, whose clean-up after the call is still reached.
void RunCases(const std::string& image, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const Result r = RunHeadless(Quote(image) + " " + c.args);
        ASSERT_TRUE(r.exited) << c.name << ": the runner crashed\n" << r.output;
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.output;
        if (!c.says.empty()) {
            EXPECT_NE(r.output.find(c.says), std::string::npos) << c.name << "\n" << r.output;
        }
        if (!c.saysNot.empty()) {
            EXPECT_EQ(r.output.find(c.saysNot), std::string::npos) << c.name << "\n" << r.output;
        }
    }
}

// Flags take "=0" or "=1" as --help says; a value that is the next option means the value was
// forgotten, and a device name the runner does not know is refused, not ignored.
TEST_F(HeadlessRunnerTest, FlagValuesAreHonouredAndNoOptionIsTakenAsAValue) {
    const std::string img = WriteTempFile("hl_flags.nds", MakeImage(ImageSpec{}));
    // A file of this name left in the working directory by an earlier run would make the check
    // after the cases fail.
    std::remove("--frames");
    // The pairs with 0 and 1 show that "=0" counts as the flag not being given:
    // --movie-from-state=0 passes alone, while =true demands --record-movie. Words such as on and
    // true are accepted, yes is not. In "--save-state --frames 2" the next option stands where the
    // file name belongs, so the run is refused rather than saving to a file called --frames.
    RunCases(
        img,
        {
            {"until-poweroff=1 on a silent guest", "--frames 5 --until-poweroff=1", 4, "never printed PASS"},
            {"until-poweroff=0", "--frames 5 --until-poweroff=0", 0, "", "never printed"},
            {"hash=1", "--frames 2 --hash=1", 0, "screens-hash: "},
            {"hash=0", "--frames 2 --hash=0", 0, "", "screens-hash"},
            {"print-fps=on", "--frames 2 --print-fps=on", 0, "fps: "},
            {"movie-read-write=1", "--frames 2 --movie-read-write=1", 1, "goes with --play-movie"},
            {"movie-from-state=true", "--frames 2 --movie-from-state=true", 1, "go with --record-movie"},
            {"movie-from-state=0 alone", "--frames 2 --movie-from-state=0", 0, ""},
            {"flag value not 0 or 1", "--frames 2 --hash=yes", 1, "takes 0 or 1"},
            {"runner value swallows an option", "--save-state --frames 2", 1, "not the option \"--frames\""},
            {"runner value given as =--", "--frames 2 --wav=--hash", 1, "not the option \"--hash\""},
            {"folder of screenshot-every", "--frames 2 --screenshot-every 1 --hash", 1, "not the option"},
            {"common value swallows an option", "--frames 2 --save-db --disable-sound", 1,
             "not the option \"--disable-sound\""},
            {"unknown slot-1 device", "--frames 2 --slot1 FOO", 1, "Invalid slot-1 device"},
            {"known slot-1 device", "--frames 2 --slot1 r4", 0, ""},
            {"FAT folder without a device", "--frames 2 --slot1-fat-dir .", 1, "only with --slot1 R4"},
            {"FAT folder with another device", "--frames 2 --slot1 RETAIL --slot1-fat-dir .", 1,
             "only with --slot1 R4"},
        });
    // A non-zero result from access means that no such file exists, which is the wanted outcome.
    EXPECT_NE(access("--frames", F_OK), 0) << "a state was written into a file named --frames";
    std::remove("--frames");
}

// The slot devices' files: what cannot serve stops the run with exit 2 and the reason instead of
// an empty slot.
TEST_F(HeadlessRunnerTest, SlotDeviceFilesThatCannotServeStopTheRun) {
    const std::string img = WriteTempFile("hl_slots.nds", MakeImage(ImageSpec{}));
    const std::string missing = Quote(TempPath("missing.bin"));
    const std::string folder = Quote(testing::TempDir());
    // Nothing ever writes to this pipe, so a runner that simply opened it for reading would wait
    // for ever.
    const std::string fifo = Quote(MakeFifo("slot.pipe"));
    const std::string garbage = Quote(WriteTempFile("hl_garbage.bin", std::vector<u8>(4096, 0x5A)));
    const std::string locked = WriteTempFile("hl_locked.img", DiskImage());
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    const std::string gba = Quote(WriteTempFile("hl_game.gba", GbaRomImage()));
    const std::string disk = Quote(WriteTempFile("hl_disk.img", DiskImage()));
    std::vector<Case> cases;
    const struct {
        const char* option;
        const char* says;
    } files[] = {{"--gbaslot-rom", "GBA cartridge ROM"}, {"--cflash-image", "CompactFlash image"}};
    // Both options name a single file, so they share four kinds of bad input: missing, folder,
    // pipe and wrong content. The missing case also expects the quoted path right after the
    // description of the file.
    for (const auto& f : files) {
        const std::string o = std::string(f.option) + " ";
        cases.push_back({o + "missing", "--frames 1 " + o + missing, 2, f.says + std::string(" ") + missing});
        cases.push_back({o + "folder", "--frames 1 " + o + folder, 2, "is a folder"});
        cases.push_back({o + "pipe", "--frames 1 " + o + fifo, 2, "not a regular file"});
        cases.push_back({o + "garbage", "--frames 1 " + o + garbage, 2, "is not a"});
    }
    cases.push_back({"read-only disk image", "--frames 1 --cflash-image " + Quote(locked), 2, "read-only"});
    // These options name a folder, so here a regular file is the wrong kind. The second entry
    // carries --slot1 R4 with it, because --slot1-fat-dir without that device is refused earlier
    // with exit 1 and would never reach the folder check.
    for (const char* option : {"--cflash-path", "--slot1 R4 --slot1-fat-dir"}) {
        const std::string o = std::string(option) + " ";
        cases.push_back({o + "missing", "--frames 1 " + o + missing, 2, "does not exist"});
        cases.push_back({o + "file", "--frames 1 " + o + gba, 2, "is a file, not a folder"});
        cases.push_back({o + "pipe", "--frames 1 " + o + fifo, 2, "is not a folder"});
    }
    // What serves is taken.
    cases.push_back({"GBA ROM", "--frames 1 --gbaslot-rom " + gba, 0, ""});
    cases.push_back({"disk image", "--frames 1 --cflash-image " + disk, 0, ""});
    cases.push_back({"CompactFlash folder", "--frames 1 --cflash-path " + Quote(TempPath("cfdir")), 0, ""});
    // The case above only holds the path as text; the folder has to exist by the time RunCases
    // starts the runner.
    fs::create_directories(TempPath("cfdir"));
    RunCases(img, cases);
    fs::remove_all(TempPath("cfdir"));
    std::remove(TempPath("slot.pipe").c_str());
}

// Readers take regular files of a bounded size: a folder, a pipe (whose open would block for
// ever) or a huge file is refused before anything is read or allocated.
TEST_F(HeadlessRunnerTest, InputsThatAreNoFilesOrTooLargeAreRefusedAtOnce) {
    const std::string img = WriteTempFile("hl_inputs.nds", MakeImage(ImageSpec{}));
    const std::string folder = Quote(testing::TempDir());
    const std::string fifo = Quote(MakeFifo("input.pipe"));
    // 1 << 34 bytes is 16 GiB. The file is sparse, so it has that size without its contents having
    // to be stored on disk.
    const std::string huge = Quote(MakeSparse("huge.input", 1ull << 34));
    std::vector<Case> cases;
    const struct {
        const char* option;
        const char* says;
    } inputs[] = {{"--play-movie", "failed to load movie"},
                  {"--load-state", "cannot load the savestate"},
                  {"--cheats", "cannot use the cheat file"}};
    // Three readers times three bad inputs. For a folder just the reader's general failure message
    // is expected; for a pipe and a huge file, the specific reason.
    for (const auto& in : inputs) {
        const std::string o = std::string(in.option) + " ";
        cases.push_back({o + "folder", "--frames 1 " + o + folder, 2, in.says + std::string("")});
        cases.push_back({o + "pipe", "--frames 1 " + o + fifo, 2, "not a regular file"});
        cases.push_back({o + "huge", "--frames 1 " + o + huge, 2, "is larger than"});
    }
    // The savestate a movie starts from, beside the movie.
    const std::string movie = TempPath("fromstate.vlm"), movieState = TempPath("fromstate.vlt");
    // A real recording is needed so that the movie itself loads and the run gets as far as the
    // savestate. That state lies beside the movie under the same stem: fromstate.vlm goes with
    // fromstate.vlt.
    const Result recorded =
        RunHeadless(Quote(img) + " --frames 3 --movie-from-state --record-movie " + Quote(movie));
    ASSERT_EQ(recorded.code, 0) << recorded.output;
    // mkfifo fails on a name that exists, so the recorded state is removed before a pipe takes its
    // place.
    std::remove(movieState.c_str());
    ASSERT_EQ(mkfifo(movieState.c_str(), 0600), 0);
    cases.push_back(
        {"movie's savestate a pipe", "--frames 1 --play-movie " + Quote(movie), 2, "not a regular file"});
    for (const Case& c : cases) {
        // Run with a limit of 30 instead of through RunCases, so that a reader stuck on a pipe
        // ends the case and not the whole test program. Code 137 is 128 + 9, a process ended by
        // SIGKILL, and is reported as blocked.
        const Result r = RunHeadless(Quote(img) + " " + c.args, 30);
        ASSERT_TRUE(r.exited) << c.name << ": the runner crashed\n" << r.output;
        EXPECT_EQ(r.code, c.code) << c.name << (r.code == 137 ? ": blocked" : "") << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.name << "\n" << r.output;
    }
    for (const std::string& p : {TempPath("input.pipe"), TempPath("huge.input"), movie, movieState})
        std::remove(p.c_str());
}

// The state folder of a run, found through the user data folder the runner is given.
class HeadlessSlotTest : public HeadlessRunnerTest {
  protected:
    // Gives each test an empty user data folder of its own, so that states and backups from other
    // runs cannot be counted. The variable is set in this process and inherited by the runners.
    void SetUp() override {
        HeadlessRunnerTest::SetUp();
        data = TempPath("data");
        fs::remove_all(data);
        fs::create_directories(data);
        const char* old = std::getenv("XDG_DATA_HOME");
        // Kept apart from oldValue so that a variable that was set but empty is restored as empty,
        // not removed.
        hadOld = old != nullptr;
        if (old) oldValue = old;
        setenv("XDG_DATA_HOME", data.c_str(), 1);
    }
    void TearDown() override {
        if (hadOld)
            setenv("XDG_DATA_HOME", oldValue.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        fs::remove_all(data);
    }
    // Where the runner keeps its states below XDG_DATA_HOME; the tests place slot files here
    // directly.
    fs::path States() const { return fs::path(data) / "vexlora" / "States"; }
    std::string data, oldValue;
    bool hadOld = false;
};

// A slot that cannot load uses up no backup place; one that loads leaves the game it replaced
// as backup 0.
TEST_F(HeadlessSlotTest, LoadSlotWritesItsBackupOnlyOnceTheSlotLoaded) {
    const std::string img = WriteTempFile("hl_slot.nds", MakeImage(ImageSpec{}));
    // Slot files are named after the image without its extension. Taking the stem from the
    // returned path keeps the two in step: for hl_slot.nds, slot 3 is hl_slot.vl3 and the backups
    // go to "hl_slot (backups)".
    const std::string stem = fs::path(img).stem().string();
    fs::create_directories(States());
    const fs::path slot = States() / (stem + ".vl3");
    const fs::path backups = States() / (stem + " (backups)");
    // Counts saved states and the index file, each comparison adding 0 or 1. A backup folder that
    // was never made gives an empty iteration through ec, hence 0.
    auto backupCount = [&] {
        std::error_code ec;
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(backups, ec))
            n += e.path().extension() == ".vlt" || e.path().filename() == "backup.index";
        return n;
    };
    // The lambdas capture nothing, so they convert to plain function pointers and the table can
    // hold one maker per kind of bad slot.
    struct Bad {
        const char* name;
        void (*make)(const fs::path&);
    } bad[] = {
        {"junk", [](const fs::path& p) { WriteBytesTo(p, std::vector<u8>(64, 0x41)); }},
        {"pipe", [](const fs::path& p) { mkfifo(p.c_str(), 0600); }},
        {"folder", [](const fs::path& p) { fs::create_directories(p); }},
    };
    for (const Bad& b : bad) {
        // The previous round may have left a file, a pipe or a folder under this name; remove_all
        // copes with each and does not mind if nothing is there.
        fs::remove_all(slot);
        b.make(slot);
        const Result r = RunHeadless(Quote(img) + " --frames 1 --load-slot 3", 30);
        EXPECT_EQ(r.code, 2) << b.name << (r.code == 137 ? ": blocked" : "") << "\n" << r.output;
        EXPECT_EQ(backupCount(), 0u) << b.name << ": a refused slot wrote a backup\n" << r.output;
    }
    // The slot is now filled with a state the runner itself saved from the same image, so this
    // time the load must succeed.
    fs::remove_all(slot);
    ASSERT_EQ(RunHeadless(Quote(img) + " --frames 2 --save-state " + Quote(slot.string())).code, 0);
    const Result r = RunHeadless(Quote(img) + " --frames 1 --load-slot 3");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(fs::is_regular_file(backups / "0.vlt")) << r.output;
    // The index is exactly the one character 0, without a line end, naming the backup just written
    // as 0.vlt.
    EXPECT_EQ(FileBytes((backups / "backup.index").string()), (std::vector<u8>{'0'}));
}

// An output that is one of the inputs, by name, link or hard link, is refused before anything is
// written, and the input is left as it was.
TEST_F(HeadlessRunnerTest, AnOutputThatIsAnInputIsRefusedAndTheInputKept) {
    const std::string img = WriteTempFile("hl_inout.nds", MakeImage(ImageSpec{}));
    const std::string state = TempPath("inout.vlt"), movie = TempPath("inout.vlm"),
                      cheats = TempPath("inout.vlc");
    // The state and the movie are made by the runner, so they are valid inputs, and the clash with
    // the output is what is left to refuse.
    ASSERT_EQ(RunHeadless(Quote(img) + " --frames 2 --save-state " + Quote(state)).code, 0);
    ASSERT_EQ(RunHeadless(Quote(img) + " --frames 2 --record-movie " + Quote(movie)).code, 0);
    // One comment line holds no cheat, but it gives the file contents, which the comparison
    // further down requires.
    WriteBytesTo(cheats, {';', '\n'});
    const std::string link = TempPath("inout_link.nds"), hard = TempPath("inout_hard.vlt");
    // Creating a link throws if the name is taken, so links from an earlier run are cleared first.
    std::remove(link.c_str());
    std::remove(hard.c_str());
    fs::create_symlink(img, link);
    // A hard link shares the state's data under a different name, and resolving symbolic links
    // does not reveal it. The case using it therefore needs a comparison of the files themselves,
    // not of their paths.
    fs::create_hard_link(state, hard);
    const std::string frames = TempPath("inout_frames");
    fs::create_directories(frames);
    // This is the name --screenshot-every 1 gives its first picture, so the clash lies in a file
    // the option never mentions. The three bytes are no savestate either: exit 1 with "would
    // destroy it", rather than 2 for a failed load, shows that the clash is checked before the
    // state is read.
    const std::string frame = frames + "/frame_000001.png";
    WriteBytesTo(frame, {1, 2, 3});
    const struct {
        std::string args, kept;
    } cases[] = {
        {"--wav " + Quote(state) + " --load-state " + Quote(state), state},
        {"--wav " + Quote(movie) + " --play-movie " + Quote(movie), movie},
        {"--wav " + Quote(cheats) + " --cheats " + Quote(cheats), cheats},
        {"--wav " + Quote(img), img},
        {"--screenshot " + Quote(img), img},
        {"--record-movie " + Quote(img), img},
        {"--save-state " + Quote(img), img},
        {"--save-state " + Quote(link), img},
        {"--wav " + Quote(hard) + " --load-state " + Quote(state), state},
        {"--save-state " + Quote(movie) + " --play-movie " + Quote(movie), movie},
        {"--load-state " + Quote(frame) + " --screenshot-every 1 " + Quote(frames), frame},
    };
    // kept is the input whose bytes must survive. It is read anew for each case and must not be
    // empty, since an emptied file would otherwise compare equal to itself.
    for (const auto& c : cases) {
        const std::vector<u8> before = FileBytes(c.kept);
        ASSERT_FALSE(before.empty()) << c.kept;
        const Result r = RunHeadless(Quote(img) + " --frames 2 " + c.args);
        ASSERT_TRUE(r.exited) << c.args << "\n" << r.output;
        EXPECT_EQ(r.code, 1) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find("would destroy it"), std::string::npos) << c.args << "\n" << r.output;
        EXPECT_EQ(FileBytes(c.kept), before) << c.args << ": the input was changed";
    }
    for (const std::string& p : {state, movie, cheats, link, hard})
        std::remove(p.c_str());
    fs::remove_all(frames);
}

// Every writer refuses a file without write permission bits, as root too, before the first
// frame, and the file keeps its bytes.
TEST_F(HeadlessRunnerTest, ReadOnlyTargetsAreRefusedBeforeTheRun) {
    const std::string img = Quote(WriteTempFile("hl_readonly.nds", MakeImage(ImageSpec{})));
    // The exit code tells a script which output failed: 6 for sound, 5 for pictures, 2 for states
    // and movies.
    const struct {
        const char* option;
        const char* name;
        int code;
    } cases[] = {
        {"--wav", "ro.wav", 6},
        {"--screenshot", "ro.png", 5},
        {"--save-state", "ro.vlt", 2},
        {"--record-movie", "ro.vlm", 2},
    };
    for (const auto& c : cases) {
        const std::string path = TempPath(c.name);
        // A read-only file left by an earlier run could not be overwritten by an ordinary user,
        // but it can be removed, as that depends on the folder's permissions.
        std::remove(path.c_str());
        WriteBytesTo(path, {'k', 'e', 'e', 'p'});
        // Root may open a file for writing whatever its mode, so a trial open would not do there;
        // the runner has to look at the permission bits.
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        const Result r = RunHeadless(img + " --frames 2 " + c.option + " " + Quote(path));
        EXPECT_EQ(r.code, c.code) << c.option << "\n" << r.output;
        EXPECT_NE(r.output.find("read-only"), std::string::npos) << c.option << "\n" << r.output;
        EXPECT_EQ(r.output.find("frames"), std::string::npos) << c.option << ": the run went on";
        EXPECT_EQ(FileBytes(path), (std::vector<u8>{'k', 'e', 'e', 'p'})) << c.option;
        std::remove(path.c_str());
    }
}

// --battery-dir creates the folder it names, never the folders above it; a folder it cannot
// make stops the run before the first frame (not only when the game saves).
TEST_F(HeadlessRunnerTest, BatteryDirCreatesOnlyItsLastFolder) {
    const std::string img = Quote(WriteTempFile("hl_battery.nds", MakeImage(ImageSpec{})));
    const fs::path work = TempPath("battery");
    fs::remove_all(work);
    fs::create_directories(work);
    WriteBytesTo(work / "plain", {1});
    // Only "new" has an existing parent folder and a free name. With a/b the parent is missing,
    // and a must not appear as a by-product. The two plain rows put a file where the parent or the
    // folder itself should be. The last row lies directly under the root folder, where a test run
    // as root could create it; the process id makes the name unlikely to exist already.
    const struct {
        fs::path dir;
        int code;
        fs::path absent; // must not exist after the run
    } cases[] = {
        {work / "new", 0, {}},
        {work / "a" / "b", 2, work / "a"},
        {work / "plain" / "x", 2, {}},
        {work / "plain", 2, {}},
        {fs::path("/vl_nonexistent_" + std::to_string(getpid())) / "x", 2,
         fs::path("/vl_nonexistent_" + std::to_string(getpid()))},
    };
    for (const auto& c : cases) {
        const Result r = RunHeadless(img + " --frames 1 --battery-dir " + Quote(c.dir.string()));
        EXPECT_EQ(r.code, c.code) << c.dir << "\n" << r.output;
        if (c.code == 0) {
            EXPECT_TRUE(fs::is_directory(c.dir)) << c.dir;
        } else {
            EXPECT_NE(r.output.find("--battery-dir"), std::string::npos) << r.output;
        }
        // An empty absent means that the case has nothing to check here.
        if (!c.absent.empty()) {
            EXPECT_FALSE(fs::exists(c.absent)) << c.absent << " was created\n" << r.output;
        }
    }
    fs::remove_all(work);
}

// Runners started together with one new --battery-dir and --screenshot-every folder all run:
// the one that makes a folder second finds it there, which is no fault.
TEST_F(HeadlessRunnerTest, RunnersStartedTogetherShareTheFoldersTheyMake) {
    const std::string img = Quote(WriteTempFile("hl_together.nds", MakeImage(ImageSpec{})));
    const fs::path work = TempPath("together");
    constexpr int kRunners = 12;
    // Each round starts without either folder, so the twelve runners compete to create them again.
    // Several rounds give the overlap more chances to occur.
    for (int round = 0; round < 4; ++round) {
        fs::remove_all(work);
        fs::create_directories(work);
        const fs::path battery = work / "battery", frames = work / "frames";
        std::string cmd;
        // Each runner goes into a background subshell, with its output in a file named by its
        // number and its exit code appended to codes. Appending matters because the subshells
        // share that file and finish in any order.
        for (int i = 0; i < kRunners; ++i)
            cmd += "( timeout -s KILL 120 '" + RunnerPath() + "' " + img + " --frames 1 --battery-dir " +
                   Quote(battery.string()) + " --screenshot-every 1 " + Quote(frames.string()) + " >" +
                   Quote((work / std::to_string(i)).string()) + " 2>&1; echo $? >>" +
                   Quote((work / "codes").string()) + " ) & ";
        // A plain wait returns once all background jobs have ended, with status 0 whatever their
        // own codes were. Those are therefore read from the file below.
        cmd += "wait";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream codes(work / "codes");
        int code = 0, runs = 0;
        while (codes >> code) {
            ++runs;
            EXPECT_EQ(code, 0) << "round " << round;
        }
        // Catches a runner whose code never reached the file, which the loop above could not
        // notice.
        EXPECT_EQ(runs, kRunners);
        // The outputs are read and reported only after something has failed. Breaking off
        // afterwards keeps further rounds from burying them.
        for (int i = 0; i < kRunners && HasFailure(); ++i) {
            std::ifstream out(work / std::to_string(i));
            ADD_FAILURE() << "runner " << i << ": " << std::string(std::istreambuf_iterator<char>(out), {});
        }
        if (HasFailure()) break;
    }
    fs::remove_all(work);
}

// A BIOS path is used as given, whatever its length.
TEST_F(HeadlessRunnerTest, LongBiosPathsAreUsedInFull) {
    fs::path deep = TempPath("deep");
    fs::remove_all(deep);
    // deep grows in the loop below, so its starting point is kept for removing the whole tree at
    // the end.
    const fs::path top = deep;
    // The length comes from many folders, because a single name is commonly limited to 255 bytes.
    // Each step adds 61 characters, 60 letters and a slash: a start of 40 grows to 101, 162, 223,
    // 284 and stops at 345.
    while (deep.string().size() < 300)
        deep /= std::string(60, 'd');
    fs::create_directories(deep);
    const std::string bios9 = (deep / "bios9.bin").string(), bios7 = (deep / "bios7.bin").string();
    // 4 KiB for the ARM9 and 16 KiB for the ARM7 are the sizes of the console's BIOS files. The
    // contents are zeros, as the test is about whether the paths are opened, which a fallback to
    // the built-in BIOS would disprove.
    WriteBytesTo(bios9, std::vector<u8>(4096));
    WriteBytesTo(bios7, std::vector<u8>(16384));
    const std::string img = Quote(WriteTempFile("hl_deep.nds", MakeImage(ImageSpec{})));
    const Result r =
        RunHeadless(img + " --frames 1 --bios-arm9 " + Quote(bios9) + " --bios-arm7 " + Quote(bios7));
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find("built-in BIOS is used instead"), std::string::npos) << r.output;
    fs::remove_all(top);
}

// A database that is empty, random, cut or of another version is refused with the reason.
TEST_F(HeadlessRunnerTest, UnusableRomDatabasesAreRefused) {
    const std::string list = TempPath("db.xml");
    WriteBytesTo(list, {});
    {
        // The braces close the stream, and so flush the list to disk, before the import reads it.
        // The list has two games, one of them with the serial that the image further down carries.
        std::ofstream f(list);
        f << "<dat><games><game><saveType>Eeprom - 64 kbit</saveType><serial>NTR-AVLE-USA</serial>"
             "<files><romCRC>00000000</romCRC></files></game><game><saveType>None</saveType>"
             "<serial>NTR-AVLF-EUR</serial><files><romCRC>12345678</romCRC></files></game></games></dat>";
    }
    // The import writes its database beside the list with .vlb added. An older one is removed so
    // that the bytes read below come from this import.
    const std::string db = list + ".vlb";
    std::remove(db.c_str());
    ASSERT_EQ(RunHeadless("--trovix-import " + Quote(list)).code, 0);
    const std::vector<u8> good = FileBytes(db);
    ASSERT_GT(good.size(), 40u);
    std::vector<u8> random(good.size());
    // A fixed pattern rather than true randomness, so each run tests the same bytes: 7, 158, 53
    // and so on, modulo 256.
    for (size_t i = 0; i < random.size(); i++)
        random[i] = (u8)(i * 151 + 7);
    // A game's record takes 21 bytes. Cutting 5 leaves a partial record, while cutting 21 ends
    // cleanly after the first one, so that only the number of games given in the header shows that
    // something is missing.
    std::vector<u8> cutRecord(good.begin(), good.end() - 5), cutWhole(good.begin(), good.end() - 21);
    std::vector<u8> otherVersion = good;
    otherVersion[25] = 2; // the version follows the 25-byte signature
    // Dropping 42 bytes removes both records. Bytes 27 and 28 are cleared as well so that the
    // header agrees, and the file counts as having no games instead of being cut off.
    std::vector<u8> noGames(good.begin(), good.end() - 42);
    noGames[27] = noGames[28] = 0;
    // Used twice: a database named with --save-db stops the run, whereas the same bytes as the
    // default database only cause a warning.
    const struct {
        const char* name;
        std::vector<u8> bytes;
        const char* says;
    } cases[] = {
        {"empty", {}, "is empty"},
        {"random", random, "not a ROM database"},
        {"cut in a record", cutRecord, "cut off"},
        {"a record cut away", cutWhole, "cut off"},
        {"other version", otherVersion, "another version"},
        {"no games", noGames, "no games"},
    };
    const std::string img = Quote(WriteTempFile("hl_dbcheck.nds", MakeImage(ImageSpec{})));
    for (const auto& c : cases) {
        const std::string path = WriteTempFile("hl_bad.vlb", c.bytes);
        const Result r = RunHeadless(img + " --frames 1 --save-db " + Quote(path));
        EXPECT_EQ(r.code, 2) << c.name << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.name << "\n" << r.output;
    }
    const Result ok = RunHeadless(img + " --frames 1 --save-db " + Quote(db));
    EXPECT_EQ(ok.code, 0) << ok.output;

    // The default database ($XDG_DATA_HOME/vexlora/vexlora.vlb), read without --save-db: a bad
    // one is left out with a warning and the game runs; a good one is used; none at all says
    // nothing, and one beside the program, where older versions kept it, is not read.
    const fs::path folder = TempPath("dbprog");
    fs::remove_all(folder);
    fs::create_directories(folder / "data" / "vexlora");
    const fs::path runner = folder / "vexlora-headless";
    // The program is copied so that the folder beside it belongs to the test and a database can be
    // placed there later.
    fs::copy_file(RunnerPath(), runner);
    ImageSpec spec;
    // Copies the four letters without a terminator. They match the serial NTR-AVLE-USA in the
    // list, so a database that is really used finds this game.
    std::memcpy(spec.gameCode, "AVLE", 4);
    const std::string listed = Quote(WriteTempFile("hl_dblisted.nds", MakeImage(spec)));
    // Starts the copied runner with the given default database, or with none when the pointer is
    // null. Each call writes or removes the file, so nothing carries over from the call before.
    const auto runBeside = [&](const std::vector<u8>* database) {
        if (database)
            WriteBytesTo(folder / "data" / "vexlora" / "vexlora.vlb", *database);
        else
            fs::remove(folder / "data" / "vexlora" / "vexlora.vlb");
        // The variable is set for this one command, leaving the test's own environment alone.
        // Standard error is merged in because the checks look for warnings in the same text.
        const std::string cmd = "XDG_DATA_HOME=" + Quote((folder / "data").string()) + " " +
                                Quote(runner.string()) + " " + listed + " --frames 1 2>&1";
        Result r{false, -1, {}};
        FILE* p = popen(cmd.c_str(), "r");
        char buf[4096];
        size_t n;
        // Reads to the end before pclose, as a runner with more output than the pipe holds would
        // otherwise wait for a reader. If popen fails, the loop is skipped and the code becomes
        // -1.
        while (p && (n = std::fread(buf, 1, sizeof(buf), p)) > 0)
            r.output.append(buf, n);
        r.code = p ? WEXITSTATUS(pclose(p)) : -1;
        return r;
    };
    for (const auto& c : cases) {
        const Result r = runBeside(&c.bytes);
        EXPECT_EQ(r.code, 0) << c.name << "\n" << r.output;
        EXPECT_NE(r.output.find("warning: the ROM database"), std::string::npos) << c.name << "\n"
                                                                                 << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.name << "\n" << r.output;
        // The listed game must not be found here, which shows that nothing from the rejected
        // database was used.
        EXPECT_EQ(r.output.find("Found in game database"), std::string::npos) << c.name;
    }
    const Result used = runBeside(&good);
    EXPECT_EQ(used.code, 0) << used.output;
    EXPECT_NE(used.output.find("Found in game database by Serial"), std::string::npos) << used.output;
    EXPECT_EQ(used.output.find("warning"), std::string::npos) << used.output;
    const Result none = runBeside(nullptr);
    EXPECT_EQ(none.code, 0) << none.output;
    EXPECT_EQ(none.output.find("ROM database"), std::string::npos) << none.output;
    // The default database is absent in this run, so finding the game could only come from this
    // valid copy next to the program.
    WriteBytesTo(folder / "vexlora.vlb", good);
    const Result former = runBeside(nullptr);
    EXPECT_EQ(former.code, 0) << former.output;
    EXPECT_EQ(former.output.find("Found in game database"), std::string::npos) << former.output;
    fs::remove_all(folder);
    std::remove(db.c_str());
    std::remove(list.c_str());
}

} // namespace
