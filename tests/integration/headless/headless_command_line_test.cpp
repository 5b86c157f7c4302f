// The headless runner's command line as a script writes it: a refused one is said in one line
// that points to --help, the help names the runner and its defaults, and every output is
// checked before the first frame.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "headless_run.h"
#include "unit/core_system/system_fixture.h"

using namespace systest;

namespace {

size_t Lines(const std::string& text) {
    size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

TEST_F(HeadlessRunnerTest, ARefusedCommandLineIsOneLinePointingToHelp) {
    const std::string img = Quote(WriteTempFile("hl_cl.nds", MakeImage(ImageSpec{})));
    const struct {
        std::string args, says;
    } cases[] = {
        {img + " --no-such-option", "Unknown option: --no-such-option"},
        {img + " --frames x", "--frames needs a frame count, not 'x'"},
        {img + " --wav --frames 3", "is written ./--frames)"},
        {img + " --keys 10:NOPE", "unknown key 'NOPE' in '10:NOPE'"},
        {img + " --3d-texture-upscale=8", "Invalid texture upscaling value [1|2|4]"},
        {"--frames 3", "no game image given"},
        // Refusals made after the parse, from the options together and from the files they name.
        {img + " --bios-arm9 b9.bin", "--bios-arm9 and --bios-arm7 go together: give both BIOS files"},
        {img + " --record-movie m.vlm --load-slot 3", "add --movie-from-state to record from the state"},
        {img + " --movie-read-write", "--movie-read-write goes with --play-movie"},
        {img + " --wav " + img, "writing it would destroy it"},
        {img + " --start-paused",
         "--start-paused is the desktop program's: the runner has no pause to start in"},
        {img + " --disable-limiter=0", "the runner never waits for the frame's time"},
    };
    for (const auto& c : cases) {
        const Result r = RunHeadless(c.args);
        ASSERT_TRUE(r.exited) << c.args;
        EXPECT_EQ(r.code, 1) << c.args << "\n" << r.output;
        EXPECT_EQ(Lines(r.output), 1u) << c.args << "\n" << r.output;
        EXPECT_EQ(r.output.rfind("vexlora-headless: ", 0), 0u) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says + " (see --help)\n"), std::string::npos) << c.args << "\n" << r.output;
    }
}

// Files the runner reads that cannot serve: each refused before the first frame with what is
// wrong with it (exit 2, no pointer to --help); the ones that can serve run.
TEST_F(HeadlessRunnerTest, FilesThatCannotServeSayWhatIsWrongWithThem) {
    namespace fs = std::filesystem;
    const fs::path work = TempPath("hl_files_say");
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string img = Quote(WriteTempFile("hl_files_say.nds", MakeImage(ImageSpec{})));
    const auto file = [&](const std::string& name, const std::string& text) {
        WriteBytesTo(work / name, std::vector<u8>(text.begin(), text.end()));
        return Quote((work / name).string());
    };
    const auto image = [&](const std::string& name, size_t bytes) {
        WriteBytesTo(work / name, std::vector<u8>(bytes, 0));
        return Quote((work / name).string());
    };
    const std::string savedEmpty = "; VexLora cheats file. VERSION 2.000\nName=GAME\nSerial=NTR-XXXX-JPN\n\n"
                                   "; cheats list\n\n";
    const struct {
        std::string args;
        int code;
        std::string says;
    } cases[] = {
        // A file shorter than a card header is said to be so, not to be unreadable.
        {image("empty.nds", 0), 2,
         "cannot load '" + (work / "empty.nds").string() + "': it is too short to hold a game card header"},
        {image("short.nds", 100), 2, "it is too short to hold a game card header"},
        {image("header_less_one.nds", 511), 2, "it is too short to hold a game card header"},
        // A cheat file with lines and no cheat among them is refused, naming the first line and why.
        {img + " --cheats " + file("words.vlc", "\n  \nthese are not cheats\nnor this\n"), 2,
         "cannot use the cheat file '" + (work / "words.vlc").string() +
             "': it holds no usable cheat: line 3 (\"these are not cheats\") does not start with DS, AR or "
             "CB"},
        {img + " --cheats " + file("damaged.vlc", savedEmpty + "DS 1 0200000\nAR 1 zz ;x\n"), 2,
         "it holds no usable cheat: line 7 (\"DS 1 0200000\") has no code of whole 16-digit pairs"},
        {img + " --cheats " + file("pairs.vlc", "DS 1 0200000000000001,0200000400000002 ;two\n"), 2,
         // The line is shown up to 40 characters.
         "line 1 (\"DS 1 0200000000000001,0200000400000002 ;...\") gives an internal (DS) cheat more than "
         "one code "
         "pair"},
        // No cheats: an empty file, or the file the program writes for an empty list.
        {img + " --cheats " + file("empty.vlc", ""), 0, "screens-hash"},
        {img + " --cheats " + file("saved_empty.vlc", savedEmpty), 0, "screens-hash"},
        // One usable cheat among bad lines: the run goes on with it.
        {img + " --cheats " + file("one.vlc", "junk\nDS 1 0200000000000001 ;one\n"), 0, "screens-hash"},
    };
    for (const auto& c : cases) {
        const Result r = RunHeadless(c.args + " --frames 3 --hash");
        ASSERT_TRUE(r.exited) << c.args;
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
        EXPECT_EQ(r.output.find("(see --help)"), std::string::npos) << c.args << "\n" << r.output;
        if (c.code != 0) {
            EXPECT_EQ(r.output.find("screens-hash"), std::string::npos) << c.args << ": no frame runs";
        }
    }
    fs::remove_all(work);
}

TEST_F(HeadlessRunnerTest, TheHelpNamesTheRunnerAndItsDefaultFrameCounts) {
    const Streams s = RunHeadlessStreams("--help", TempPath("hl_help.err"));
    EXPECT_EQ(s.code, 0) << s.err;
    EXPECT_EQ(s.out.rfind("Usage: vexlora-headless [options]", 0), 0u) << s.out.substr(0, 200);
    EXPECT_NE(s.out.find("Run N frames, then exit (default 600; 36000 with --until-poweroff)"),
              std::string::npos)
        << s.out;
    EXPECT_TRUE(s.err.empty()) << s.err;
}

// An empty name is a variable the shell left empty: refused, never a run that writes nothing.
TEST_F(HeadlessRunnerTest, EmptyFileNamesAreRefused) {
    const std::string img = Quote(WriteTempFile("hl_empty.nds", MakeImage(ImageSpec{})));
    for (const std::string& args :
         {img + " --record-movie ''", img + " --record-movie=", img + " --screenshot-every 1 ''",
          img + " --play-movie ''", img + " --save-db ''", img + " --bios-arm9 '' --bios-arm7 ''"}) {
        const Result r = RunHeadless(args + " --frames 3 --hash");
        ASSERT_TRUE(r.exited) << args;
        EXPECT_EQ(r.code, 1) << args << "\n" << r.output;
        EXPECT_NE(r.output.find("not an empty text"), std::string::npos) << args << "\n" << r.output;
        EXPECT_EQ(r.output.find("screens-hash"), std::string::npos) << args << ": no frame runs";
    }
}

// An output that cannot be written where it goes fails before the first frame, saying why, not
// after the whole run.
TEST_F(HeadlessRunnerTest, OutputsThatCannotBeWrittenAreRefusedBeforeTheFirstFrame) {
    namespace fs = std::filesystem;
    const std::string img = Quote(WriteTempFile("hl_out.nds", MakeImage(ImageSpec{})));
    const fs::path work = TempPath("hl_outputs");
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string missing = (work / "missing").string();
    const std::string file = (work / "a file").string();
    WriteBytesTo(file, {'x'});
    const struct {
        std::string args;
        int code;
        std::string says;
    } cases[] = {
        {"--screenshot " + Quote(missing + "/shot.png"), 5,
         "cannot write --screenshot '" + missing + "/shot.png': its folder '" + missing + "' does not exist"},
        {"--save-state " + Quote(missing + "/s.vlt"), 2,
         "cannot write --save-state '" + missing + "/s.vlt': its folder '" + missing + "' does not exist"},
        {"--wav " + Quote(missing + "/a.wav"), 6, "its folder '" + missing + "' does not exist"},
        {"--record-movie " + Quote(missing + "/m.vlm"), 2, "its folder '" + missing + "' does not exist"},
        {"--screenshot " + Quote(file + "/shot.png"), 5, "'" + file + "' is not a folder"},
        {"--screenshot-every 1 " + Quote(missing + "/deeper"), 5,
         "cannot write the frames of --screenshot-every into '" + missing + "/deeper': No such file"},
        {"--screenshot-every 1 " + Quote(file), 5, "it is not a folder"},
    };
    for (const auto& c : cases) {
        const Result r = RunHeadless(img + " " + c.args + " --frames 3 --hash");
        ASSERT_TRUE(r.exited) << c.args;
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
        EXPECT_EQ(r.output.find("screens-hash"), std::string::npos) << c.args << ": no frame runs";
    }
    EXPECT_FALSE(fs::exists(missing)) << "no folder is made for an output";
    fs::remove_all(work);
}

TEST_F(HeadlessRunnerTest, AReleaseListRefusedSaysWhyOnStandardError) {
    const std::string bad = WriteTempFile("hl_stderr_list.xml", {'<', 'h', 't', 'm', 'l', '>'});
    const Streams s = RunHeadlessStreams("--trovix-import " + Quote(bad), TempPath("hl_list.err"));
    EXPECT_EQ(s.code, 2) << s.out << s.err;
    EXPECT_NE(s.err.find("Trovix database was not successfully imported."), std::string::npos) << s.err;
    EXPECT_NE(s.err.find("cannot import the release list"), std::string::npos) << s.err;
    EXPECT_EQ(s.out.find("not successfully imported"), std::string::npos) << s.out;
    std::remove(bad.c_str());
}

} // namespace
