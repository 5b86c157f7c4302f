/*
 * Runs argument lists through the command-line code and checks the options that come out. The
 * stages are tested in the order a program uses them: CmdLine_Parse stores what was typed,
 * CmdLine_Validate checks ranges and names and normalises them, CmdLine_Apply derives the values
 * the emulator works with, and CmdLine_MakePathsAbsolute fixes the paths. All of them work on one
 * CmdLineOptions, which also carries the error text and a front end's own options.
 * CmdLine_ParseAndReport, tested last, turns the outcome into messages and an exit code.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "utils/cmdline.h"

namespace {

// Supplies the program name as argv[0], so the tests list the arguments alone. The name is
// inserted before the pointers are collected, since an insertion can move the strings. They live
// until this function returns, while the tests read the options afterwards, so the parser has to
// keep copies of the text.
bool Parse(CmdLineOptions& o, std::vector<std::string> args) {
    args.insert(args.begin(), "vexlora");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return CmdLine_Parse(o, static_cast<int>(argv.size()), argv.data());
}

TEST(CmdLine, DefaultsWhenNothingIsGiven) {
    CmdLineOptions o;
    ASSERT_TRUE(Parse(o, {}));
    // For these options -1 means not given, which keeps an explicit 0 apart from silence:
    // --advanced-timing=0 stores 0. The scanline filters start from real values instead.
    EXPECT_EQ(o.numCores, -1);
    EXPECT_EQ(o.textureUpscale, -1);
    EXPECT_EQ(o.render3dMain, -1);
    EXPECT_EQ(o.loadSlot, -1);
    EXPECT_EQ(o.advancedTiming, -1);
    EXPECT_EQ(o.scanlineFilterA, 0);
    EXPECT_EQ(o.scanlineFilterB, 2);
    EXPECT_EQ(o.scanlineFilterC, 2);
    EXPECT_EQ(o.scanlineFilterD, 4);
    EXPECT_TRUE(o.ndsFile.empty());
    ASSERT_TRUE(CmdLine_Validate(o));
    CmdLine_Apply(o);
    // With neither a day nor an hour given the clock isn't shifted, whatever the time of the test
    // run.
    EXPECT_EQ(o.rtcHourOffset, 0);
    EXPECT_FALSE(o.cflashGiven);
    EXPECT_EQ(o.consoleTypeValue, 0xFFu);
}

TEST(CmdLine, EveryOptionIsStored) {
    CmdLineOptions o;
    // Mixes the two spellings of a value, as the next argument and after an equals sign. A switch
    // given bare stores 1, and one with =0 or =off stores 0. The last argument has no dashes and
    // becomes the game file.
    ASSERT_TRUE(Parse(o, {"--num-cores",
                          "3",
                          "--spu-synch-mode=0",
                          "--spu-method",
                          "2",
                          "--3d-render",
                          "gl",
                          "--3d-texture-deposterize-enable",
                          "--3d-texture-smoothing-enable",
                          "--3d-texture-upscale=4",
                          "--gpu-resolution-multiplier",
                          "2",
                          "--frameskip",
                          "3",
                          "--windowed-fullscreen",
                          "--disable-sound",
                          "--disable-limiter",
                          "--rtc-day",
                          "5",
                          "--rtc-hour",
                          "23",
                          "--jit-enable",
                          "--jit-size",
                          "50",
                          "--advanced-timing=0",
                          "--rigorous-timing",
                          "--gamehacks=0",
                          "--spu-advanced=off",
                          "--save-db",
                          "db.vlb",
                          "--trovix-import",
                          "list.xml",
                          "--console-type",
                          "lite",
                          "--bios-arm9",
                          "b9.bin",
                          "--bios-arm7",
                          "b7.bin",
                          "--bios-swi",
                          "--firmware-path",
                          "fw.bin",
                          "--firmware-boot=1",
                          "--lang",
                          "3",
                          "--slot1",
                          "r4",
                          "--slot1-fat-dir",
                          "/fat",
                          "--cflash-image",
                          "cf.img",
                          "--gbaslot-rom",
                          "g.gba",
                          "--start-paused",
                          "--preload-rom",
                          "--load-slot",
                          "4",
                          "--play-movie",
                          "m.vlm",
                          "--scanline-filter-a",
                          "1",
                          "--scanline-filter-b=9",
                          "--scanline-filter-c",
                          "3",
                          "--scanline-filter-d",
                          "16",
                          "game.nds"}));
    EXPECT_EQ(o.numCores, 3);
    EXPECT_EQ(o.spuSynchMode, 0);
    EXPECT_EQ(o.spuSynchMethod, 2);
    // Parsing keeps a name as typed; the number for it, 4 in render3dMain, and the upper-case
    // forms of the console type and slot-1 device appear only after CmdLine_Validate below.
    EXPECT_EQ(o.render3d, "gl");
    EXPECT_EQ(o.textureDeposterize, 1);
    EXPECT_EQ(o.textureSmooth, 1);
    EXPECT_EQ(o.textureUpscale, 4);
    EXPECT_EQ(o.gpuResolutionMultiplier, 2);
    EXPECT_EQ(o.frameSkip, 3);
    EXPECT_EQ(o.windowedFullscreen, 1);
    EXPECT_EQ(o.disableSound, 1);
    EXPECT_EQ(o.disableLimiter, 1);
    EXPECT_EQ(o.rtcDay, 5);
    EXPECT_EQ(o.rtcHour, 23);
    EXPECT_EQ(o.jitEnable, 1);
    EXPECT_EQ(o.jitSize, 50);
    EXPECT_EQ(o.advancedTiming, 0);
    EXPECT_EQ(o.rigorousTiming, 1);
    EXPECT_EQ(o.gameHacks, 0);
    EXPECT_EQ(o.spuAdvanced, 0);
    EXPECT_EQ(o.saveDb, "db.vlb");
    EXPECT_EQ(o.trovixImport, "list.xml");
    EXPECT_EQ(o.biosArm9, "b9.bin");
    EXPECT_EQ(o.biosArm7, "b7.bin");
    EXPECT_EQ(o.biosSwi, 1);
    EXPECT_EQ(o.firmwarePath, "fw.bin");
    EXPECT_EQ(o.firmwareBoot, 1);
    EXPECT_EQ(o.language, 3);
    EXPECT_EQ(o.slot1FatDir, "/fat");
    EXPECT_EQ(o.cflashImage, "cf.img");
    EXPECT_EQ(o.gbaSlotRom, "g.gba");
    EXPECT_EQ(o.startPaused, 1);
    EXPECT_EQ(o.preloadRom, 1);
    EXPECT_EQ(o.loadSlot, 4);
    EXPECT_EQ(o.playMovie, "m.vlm");
    EXPECT_EQ(o.scanlineFilterA, 1);
    EXPECT_EQ(o.scanlineFilterB, 9);
    EXPECT_EQ(o.scanlineFilterC, 3); // the range is CmdLine_Validate's
    EXPECT_EQ(o.scanlineFilterD, 16);
    EXPECT_EQ(o.ndsFile, "game.nds");

    ASSERT_TRUE(CmdLine_Validate(o)) << o.errorText;
    EXPECT_EQ(o.render3dMain, 4);
    EXPECT_EQ(o.consoleType, "LITE");
    EXPECT_EQ(o.slot1, "R4");
    CmdLine_Apply(o);
    EXPECT_EQ(o.consoleTypeValue, 0x20u);
    EXPECT_TRUE(o.cflashGiven);
    EXPECT_EQ(o.cflashMode, 0);
    EXPECT_EQ(o.cflashFile, "cf.img");
    // The offset depends on the time of the run, so only its range can be checked: whole hours
    // within one week, 0 to 7 * 24 - 1 = 167. The ClockOffset test checks exact values with a
    // fixed current time.
    EXPECT_GE(o.rtcHourOffset, 0);
    EXPECT_LT(o.rtcHourOffset, 168);

    // A second set of options, because --cflash-image and --cflash-path exclude each other. An
    // image gives cflashMode 0 and a folder gives 1. The console type is typed in upper case here
    // and in lower case above; both are accepted.
    CmdLineOptions rec;
    ASSERT_TRUE(Parse(rec, {"--record-movie", "r.vlm", "--cflash-path", "/cf", "--console-type", "DEBUG"}));
    ASSERT_TRUE(CmdLine_Validate(rec));
    CmdLine_Apply(rec);
    EXPECT_EQ(rec.recordMovie, "r.vlm");
    EXPECT_EQ(rec.cflashMode, 1);
    EXPECT_TRUE(rec.debugConsole);
}

TEST(CmdLine, MalformedArgumentsAreRejected) {
    // Each list must already fail in CmdLine_Parse, before any range is looked at. A number has to
    // fill its whole text, so 12abc is refused, and has to fit: 99999999999 is beyond a 32-bit
    // int. --help takes no value, and a second game file is an error rather than a replacement for
    // the first.
    const std::vector<std::vector<std::string>> bad = {
        {"--no-such-option"},
        {"-x"},
        {"--num-cores"}, // value missing
        {"--num-cores", "two"},
        {"--jit-size=12abc"},
        {"--start-paused=maybe"},
        {"--help=1"},
        {"a.nds", "b.nds"},
        {"--num-cores", "99999999999"},
        // A value that is the next option: the value was forgotten.
        {"--save-db", "--num-cores", "2"},
        {"--bios-arm9=--bios-arm7"},
        {"--record-movie", "--", "g.nds"},
    };
    for (const auto& args : bad) {
        CmdLineOptions o;
        EXPECT_FALSE(Parse(o, args)) << args[0];
        // The text is what CmdLine_ParseAndReport shows the user, so a refusal without one would
        // leave the user with no reason.
        EXPECT_FALSE(o.errorText.empty()) << args[0];
    }
}

TEST(CmdLine, ValidateChecksRangesAndNames) {
    struct Case {
        std::vector<std::string> args;
        // Only a part of the error text has to match, so the wording around it is free to change.
        const char* message; // nullptr: accepted
    } cases[] = {
        {{"--3d-texture-upscale", "3"}, "Invalid texture upscaling value [1|2|4]"},
        {{"--3d-texture-upscale", "2"}, nullptr},
        {{"--3d-multisample", "3"}, "Invalid multisample count [0|2|4|8|16|32]"},
        {{"--3d-multisample", "4"}, nullptr},
        {{"--3d-render", "VULKAN"}, "Invalid 3d renderer"},
        {{"--3d-render", "autogl"}, nullptr},
        {{"--rtc-day", "7"}, "Invalid rtc day"},
        {{"--rtc-hour", "24"}, "Invalid rtc hour"},
        {{"--rtc-hour", "0"}, nullptr},
        {{"--console-type", "GBA"}, "Invalid console type"},
        {{"--jit-size", "0"}, "Invalid jit block size"},
        {{"--jit-size", "100"}, nullptr},
        {{"--spu-method", "3"}, "Invalid sound synchronisation method"},
        {{"--load-slot", "11"}, "Invalid savestate slot"},
        {{"--cflash-image", "a", "--cflash-path", "b"}, "CompactFlash"},
        {{"--scanline-filter-a", "17"}, "Invalid scanline fadeout intensity [0-16]"},
        {{"--scanline-filter-d", "-1"}, "Invalid scanline fadeout intensity [0-16]"},
        {{"--scanline-filter-b", "16"}, nullptr},
        {{"--num-cores", "-1"}, nullptr},
        {{"--slot1", "FOO"}, "Invalid slot-1 device"},
        {{"--slot1", "r4"}, nullptr},
        {{"--slot1", "retailnand"}, nullptr},
    };
    for (const Case& c : cases) {
        CmdLineOptions o;
        // Parsing must succeed even for the values refused later; otherwise the case would not
        // reach the range check it is meant for.
        ASSERT_TRUE(Parse(o, c.args)) << c.args[0];
        testing::internal::CaptureStderr();
        const bool ok = CmdLine_Validate(o);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.message) {
            EXPECT_FALSE(ok) << c.args[0];
            EXPECT_NE(o.errorText.find(c.message), std::string::npos) << o.errorText;
            // Reported once, by the caller (CmdLine_ReportUsageError).
            EXPECT_TRUE(err.empty()) << err;
        } else {
            EXPECT_TRUE(ok) << c.args[0] << ": " << o.errorText;
        }
    }
}

TEST(CmdLine, ClockOffset) {
    struct Case {
        // A day or hour of -1 means the current one. The result is the wanted hour of the week
        // less the current one, brought into 0 to 167 by adding a week when negative, so the clock
        // only moves forward. Day 2, hour 10 seen from day 3, hour 10 is -24 + 168 = 144; day 0,
        // hour 0 seen from day 6, hour 23 is 0 - 167 + 168 = 1.
        int day, hour, weekdayNow, hourNow, expect;
    } cases[] = {
        {-1, -1, 3, 10, 0},  {3, 10, 3, 10, 0},   {4, -1, 3, 10, 24}, {-1, 12, 3, 10, 2},
        {2, 10, 3, 10, 144}, {-1, 9, 3, 10, 167}, {0, 0, 6, 23, 1},   {6, 23, 0, 0, 167},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CmdLine_ComputeRtcHourOffset(c.day, c.hour, c.weekdayNow, c.hourNow), c.expect)
            << c.day << " " << c.hour << " " << c.weekdayNow << " " << c.hourNow;
}

TEST(CmdLine, ExtraOptionsOfTheCallerAndHelp) {
    CmdLineOptions o;
    // Name, whether it takes a value, the placeholder shown in the help, and the description. They
    // have to be set before parsing, or the parser would meet unknown options. Their values stay
    // text for the front end to convert: 60 is stored as "60", and a bare switch as "1".
    o.extraSpecs = {{"frames", true, "N", "Frames to run"}, {"trace", false, "", "Trace"}};
    ASSERT_TRUE(Parse(o, {"--frames", "60", "--trace", "--disable-sound", "g.nds"}));
    EXPECT_EQ(o.extraValues.at("frames"), "60");
    EXPECT_EQ(o.extraValues.at("trace"), "1");
    EXPECT_EQ(o.disableSound, 1);

    const std::string help = CmdLine_HelpText(o);
    // The help must list the front end's options beside the shared ones, and state defaults as the
    // options hold them, such as 0 for filter a.
    for (const char* s :
         {"--frames N", "--trace", "Arguments affecting video filters:", "--scanline-filter-d",
          "Fadeout intensity (N/16) (topleft) (default 0)", "--advanced-timing",
          "Use advanced bus-level timing; default ON", "--spu-method", "0:N, 1:Z, 2:P", "--help"})
        EXPECT_NE(help.find(s), std::string::npos) << s;

    CmdLineOptions h;
    // Asking for help is not a parse error: the call succeeds and only sets a flag for the caller
    // to act on.
    ASSERT_TRUE(Parse(h, {"--help"}));
    EXPECT_TRUE(h.helpRequested);
}

// An empty value is a variable the shell left empty: never a file name or a choice, for the
// shared options and a front end's own alike.
TEST(CmdLine, NoOptionTakesAnEmptyValue) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--record-movie", ""},
                                                                                      {"--record-movie="},
                                                                                      {"--play-movie", ""},
                                                                                      {"--bios-arm9="},
                                                                                      {"--3d-render", ""},
                                                                                      {"--num-cores", ""},
                                                                                      {"--wav", ""},
                                                                                      {"--wav="},
                                                                                      {"--frames", ""}}) {
        // New options for each case, so that an error text can't be left over from the one before.
        CmdLineOptions o;
        o.extraSpecs = {{"wav", true, "FILE", "Sound"}, {"frames", true, "N", "Frames"}};
        EXPECT_FALSE(Parse(o, args)) << args[0];
        EXPECT_NE(o.errorText.find("needs a value, not an empty text"), std::string::npos) << o.errorText;
    }
    // The counterpart: the same option with a real value passes, so the refusals above are due to
    // the empty text.
    CmdLineOptions o;
    o.extraSpecs = {{"wav", true, "FILE", "Sound"}};
    ASSERT_TRUE(Parse(o, {"--wav=a.wav", "g.nds"})) << o.errorText;
    EXPECT_EQ(o.extraValues.at("wav"), "a.wav");
}

// Every file and folder the shared options name is made absolute from the working folder (the
// programs keep them past a script's change of it); an absolute one, an archive member's name
// after its bar and an option not given stay as they are.
TEST(CmdLine, FileOptionsAreMadeAbsolute) {
    CmdLineOptions o;
    ASSERT_TRUE(
        Parse(o, {"--save-db", "db.vlb", "--bios-arm9", "b9.bin", "--bios-arm7", "/abs/b7.bin",
                  "--firmware-path", "fw.bin", "--slot1-fat-dir", "fat", "--gbaslot-rom", "sub/cart.gba",
                  "--cflash-path", "cf", "--play-movie", "m.vlm", "games.zip|game.nds"}));
    // CmdLine_Apply comes first because it fills cflashFile from --cflash-path; the next call then
    // has both fields to make absolute, and both are checked below.
    CmdLine_Apply(o);
    CmdLine_MakePathsAbsolute(o);
    const std::string here = std::filesystem::current_path().string() + "/";
    EXPECT_EQ(o.ndsFile, here + "games.zip|game.nds");
    EXPECT_EQ(o.saveDb, here + "db.vlb");
    EXPECT_EQ(o.biosArm9, here + "b9.bin");
    EXPECT_EQ(o.biosArm7, "/abs/b7.bin");
    EXPECT_EQ(o.firmwarePath, here + "fw.bin");
    EXPECT_EQ(o.slot1FatDir, here + "fat");
    EXPECT_EQ(o.gbaSlotRom, here + "sub/cart.gba");
    EXPECT_EQ(o.cflashPath, here + "cf");
    EXPECT_EQ(o.cflashFile, here + "cf");
    EXPECT_EQ(o.playMovie, here + "m.vlm");
    // An option not given must stay empty: with the working folder put before it, it would look
    // like a path the user had chosen.
    EXPECT_EQ(o.recordMovie, "");
    EXPECT_EQ(o.cflashImage, "");
}

TEST(CmdLine, ParseAndReportGivesUsageAndExitCodeOne) {
    CmdLineOptions o;
    const char* argv[] = {"vexlora", "--bogus"};
    testing::internal::CaptureStderr();
    // The result is an exit code, 1 after an error and 0 after help, or -1 when the program should
    // carry on.
    const int rc = CmdLine_ParseAndReport(o, 2, argv);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 1);
    // One line, as command-line tools say it; the help only when asked for.
    EXPECT_EQ(err, "vexlora: Unknown option: --bogus (see --help)\n");

    CmdLineOptions v;
    v.programName = "vexlora-headless";
    // This value parses as a number and fails only in validation, so the call has to run both
    // stages and report either failure in the same form.
    const char* argvBad[] = {"vexlora-headless", "--3d-texture-upscale=8"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(CmdLine_ParseAndReport(v, 2, argvBad), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vexlora-headless: Invalid texture upscaling value [1|2|4] (see --help)\n");

    CmdLineOptions h;
    h.programName = "vexlora-headless";
    const char* argvHelp[] = {"vexlora-headless", "--help"};
    testing::internal::CaptureStdout();
    EXPECT_EQ(CmdLine_ParseAndReport(h, 2, argvHelp), 0);
    // rfind with position 0 can match only at the very start, so this checks what the text begins
    // with. Help goes to standard output, errors to standard error.
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Usage: vexlora-headless [options]", 0), 0u);

    CmdLineOptions ok;
    const char* argvOk[] = {"vexlora", "game.nds"};
    EXPECT_EQ(CmdLine_ParseAndReport(ok, 2, argvOk), -1);
}

} // namespace
