// The headless runner as scripts use it: clear errors and non-zero exits on bad input,
// never a crash; a valid image runs and writes what was asked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "headless_run.h"
#include "saving_image.h"
#include "unit/core_system/system_fixture.h"

using namespace systest;

namespace {

std::string WriteGzip(const std::string& name, const std::vector<u8>& bytes) {
    const std::string path = TempPath(name);
    gzFile g = gzopen(path.c_str(), "wb");
    EXPECT_TRUE(g) << path;
    if (g) {
        EXPECT_EQ(gzwrite(g, bytes.data(), (unsigned)bytes.size()), (int)bytes.size());
        gzclose(g);
    }
    return path;
}

// An image whose binaries are real code; any bytes past `cut` are gone.
std::vector<u8> ImageWithBigBinaries() {
    ImageSpec spec;
    spec.arm9Code.assign(0x1000, ARM_NOP);
    spec.arm9Code.push_back(ARM_B_SELF);
    spec.arm7Code.assign(0x800, ARM_NOP);
    spec.arm7Code.push_back(ARM_B_SELF);
    return MakeImage(spec);
}

// ARM words: the ARM9 prints `text` through the debug SWI and raises a flag at 0x02100000; the
// ARM7 waits for the flag, then powers the console off through the power-management chip (or,
// with poweroff false, keeps waiting).
ImageSpec PrintingImage(const std::string& text, bool poweroff) {
    ImageSpec spec;
    spec.arm9Code = {0xE28F0014, // add r0, pc, #0x14 (the text below)
                     0xEFFC0000, // swi 0xFC0000: print r0
                     0xE3A01402, // mov r1, #0x02000000
                     0xE2811601, // add r1, r1, #0x100000
                     0xE3A02001, // mov r2, #1
                     0xE5812000, // str r2, [r1]
                     ARM_B_SELF};
    std::vector<u8> bytes(text.begin(), text.end());
    bytes.resize((bytes.size() + 4) & ~3u, 0);
    for (size_t i = 0; i < bytes.size(); i += 4)
        spec.arm9Code.push_back(ReadLE32(bytes.data(), (u32)i));
    spec.arm7Code = {0xE3A01402,
                     0xE2811601, // r1 = 0x02100000
                     0xE5910000,
                     0xE3500000,
                     0x0AFFFFFC,                          // wait until the flag is set
                     poweroff ? 0xE3A01301u : ARM_B_SELF, // mov r1, #0x04000000
                     0xE2811D07,                          // add r1, r1, #0x1C0 (SPICNT)
                     0xE3A02C88,
                     0xE3822002,
                     0xE1C120B0, // SPICNT = 0x8802: power chip, hold
                     0xE3A03000,
                     0xE1C130B2, // SPIDATA = 0: write register 0
                     0xE1D140B0,
                     0xE3140080,
                     0x1AFFFFFC, // wait while busy
                     0xE3A02902,
                     0xE3822002,
                     0xE1C120B0, // SPICNT = 0x8002: last byte
                     0xE3A03040,
                     0xE1C130B2, // SPIDATA = 0x40: power off
                     ARM_B_SELF};
    return spec;
}

TEST_F(HeadlessRunnerTest, BadImagesGiveAClearErrorAndNonZeroExit) {
    std::vector<u8> garbage(8192);
    for (size_t i = 0; i < garbage.size(); i++)
        garbage[i] = (u8)((i * 131) ^ 0x5A);
    std::vector<u8> truncated = MakeImage(ImageSpec{});
    truncated.resize(300);
    struct Case {
        const char* name;
        std::string args;
    };
    const std::vector<u8> big = ImageWithBigBinaries();
    std::vector<u8> headerOnly(big.begin(), big.begin() + 0x200);
    // Behind the binaries, incompressible data: half the packed file holds all the code, so
    // only the gzip stream's own state can tell that it was cut.
    std::vector<u8> gz = big;
    for (size_t i = 0; i < 0x10000; i++)
        gz.push_back((u8)((i * 2654435761u) >> 13));
    std::vector<u8> gzBytes;
    {
        const std::string whole = WriteGzip("whole.nds.gz", gz);
        std::ifstream f(whole, std::ios::binary);
        gzBytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        std::remove(whole.c_str());
    }
    gzBytes.resize(gzBytes.size() / 2);
    const Case cases[] = {
        {"missing", "'" + testing::TempDir() + "vl_headless_missing.nds' --frames 5"},
        {"truncated", "'" + WriteTempFile("hl_truncated.nds", truncated) + "' --frames 5"},
        {"garbage", "'" + WriteTempFile("hl_garbage.nds", garbage) + "' --frames 5"},
        {"empty", "'" + WriteTempFile("hl_empty.nds", {}) + "' --frames 5"},
        {"folder", "'" + testing::TempDir() + "' --frames 5"},
        {"header only", Quote(WriteTempFile("hl_header.nds", headerOnly)) + " --frames 1"},
        {"cut at 4 KB",
         Quote(WriteTempFile("hl_cut4k.nds", {big.begin(), big.begin() + 0x1000})) + " --frames 1"},
        {"cut in the ARM7 binary",
         Quote(WriteTempFile("hl_cut.nds", {big.begin(), big.end() - 16})) + " --frames 1"},
        {"truncated gzip", Quote(WriteTempFile("hl_cut.nds.gz", gzBytes)) + " --frames 1"},
        {"named pipe", Quote(MakeFifo("pipe.nds")) + " --frames 1"},
        {"larger than any card", Quote(MakeSparse("huge.nds", 3ull << 30)) + " --frames 1"},
    };
    for (const Case& c : cases) {
        const Result r = RunHeadless(c.args);
        ASSERT_TRUE(r.exited) << c.name << ": the runner crashed\n" << r.output;
        EXPECT_EQ(r.code, 2) << c.name << "\n" << r.output;
        EXPECT_NE(r.output.find("cannot load"), std::string::npos) << c.name << "\n" << r.output;
    }
    std::remove(TempPath("pipe.nds").c_str());
    std::remove(TempPath("huge.nds").c_str());

    // The same binaries whole, plain and packed, and a trimmed image (nothing behind its
    // binaries) run.
    for (const std::string& good : {WriteTempFile("hl_big.nds", big), WriteGzip("big.nds.gz", gz),
                                    WriteTempFile("hl_trimmed.nds", MakeImage(ImageSpec{}))}) {
        const Result r = RunHeadless(Quote(good) + " --frames 2");
        EXPECT_EQ(r.code, 0) << good << "\n" << r.output;
    }
}

// Files named on the command line that cannot serve are refused at once with a message: a
// folder, a pipe (which must not block the runner) or a file too large for what it stands for.
TEST_F(HeadlessRunnerTest, UnusableBiosFirmwareAndDatabaseFilesAreRefused) {
    const std::string img = Quote(WriteTempFile("hl_files.nds", MakeImage(ImageSpec{})));
    const std::string bios9 = Quote(WriteTempFile("hl_bios9.bin", std::vector<u8>(4096)));
    const std::string bios7 = Quote(WriteTempFile("hl_bios7.bin", std::vector<u8>(16384)));
    const std::string folder = Quote(testing::TempDir());
    const std::string fifo = Quote(MakeFifo("pipe.bin"));
    const std::string huge = Quote(MakeSparse("huge.bin", 1ull << 32));
    const std::string zeros = Quote(WriteTempFile("hl_fw.bin", std::vector<u8>(256 * 1024)));
    const std::string bioses = "--bios-arm9 " + bios9 + " --bios-arm7 " + bios7;
    struct Case {
        const char* name;
        std::string args;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"ARM9 BIOS folder", "--bios-arm9 " + folder + " --bios-arm7 " + bios7, 2, "ARM9 BIOS"},
        {"ARM7 BIOS pipe", "--bios-arm9 " + bios9 + " --bios-arm7 " + fifo, 2, "ARM7 BIOS"},
        {"ARM9 BIOS too large", "--bios-arm9 " + huge + " --bios-arm7 " + bios7, 2, "larger than"},
        {"ARM7 BIOS too short", "--bios-arm9 " + bios9 + " --bios-arm7 " + bios9, 2, "not 16384"},
        {"ARM9 BIOS alone", "--bios-arm9 " + bios9, 1, "give both"},
        {"database folder", "--save-db " + folder, 2, "ROM database"},
        {"database pipe", "--save-db " + fifo, 2, "ROM database"},
        {"firmware without BIOS", "--firmware-path " + bios7, 1, "only with --bios-arm9"},
        {"firmware missing", bioses + " --firmware-path " + Quote(TempPath("nofirmware.bin")), 2,
         "does not exist"},
        {"firmware pipe", bioses + " --firmware-path " + fifo, 2, "not a regular file"},
        {"firmware too large", bioses + " --firmware-path " + huge, 2, "larger than"},
        {"firmware of zeros", bioses + " --firmware-path " + zeros, 2, "not a usable firmware"},
    };
    for (const Case& c : cases) {
        const Result r = RunHeadless(img + " --frames 1 " + c.args);
        ASSERT_TRUE(r.exited) << c.name << "\n" << r.output;
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.name << "\n" << r.output;
    }
    // Usable BIOS files are taken.
    const Result r = RunHeadless(img + " --frames 1 --bios-arm9 " + bios9 + " --bios-arm7 " + bios7);
    EXPECT_EQ(r.code, 0) << r.output;
    std::remove(TempPath("pipe.bin").c_str());
    std::remove(TempPath("huge.bin").c_str());
}

// Options --help lists whose subsystem this build lacks say so instead of being ignored.
TEST_F(HeadlessRunnerTest, OptionsOfSubsystemsNotBuiltExitWithAMessage) {
    const std::string img = Quote(WriteTempFile("hl_unbuilt.nds", MakeImage(ImageSpec{})));
    // An OpenGL renderer that cannot be had (no driver for EGL here) is refused before the run;
    // AUTOGL falls back to the software renderer and says so.
    setenv("LIBGL_DRIVERS_PATH", "/nonexistent", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    for (const char* args : {"--3d-render GL", "--3d-render OLDGL"}) {
        const Result r = RunHeadless(img + " --frames 1 " + args);
        ASSERT_TRUE(r.exited) << args;
        EXPECT_EQ(r.code, 1) << args << "\n" << r.output;
        EXPECT_NE(r.output.find("could not be made (no usable OpenGL context)"), std::string::npos)
            << args << "\n"
            << r.output;
    }
    const Result fallback = RunHeadless(img + " --frames 1 --3d-render AUTOGL");
    EXPECT_EQ(fallback.code, 0) << fallback.output;
    EXPECT_NE(fallback.output.find("--3d-render AUTOGL: no OpenGL renderer could be made; using the software "
                                   "renderer"),
              std::string::npos)
        << fallback.output;
    unsetenv("LIBGL_DRIVERS_PATH");
    // Asking for what the build does is fine.
    for (const char* args : {"--3d-render NONE", "--3d-render SW", "--jit-enable=0", "--firmware-boot=0",
                             "--jit-enable --jit-size 5", "--rtc-hour 5", "--gpu-resolution-multiplier 2",
                             "--3d-texture-upscale 4", "--3d-texture-deposterize-enable",
                             "--video-filter scanline --scanline-filter-a 3"}) {
        const Result r = RunHeadless(img + " --frames 1 " + args);
        EXPECT_EQ(r.code, 0) << args << "\n" << r.output;
    }
}

// Savestate and cheat files that cannot serve stop the run before its first frame, saying why;
// a state written by one run loads into the next.
TEST_F(HeadlessRunnerTest, SavestateAndCheatFilesAreCheckedBeforeTheRun) {
    const std::string img = Quote(WriteTempFile("hl_states.nds", MakeImage(ImageSpec{})));
    const std::string junk = Quote(WriteTempFile("hl_junk.vlt", std::vector<u8>(64, 0x41)));
    const struct {
        std::string args, says;
    } cases[] = {
        {"--load-state " + Quote(TempPath("hl_missing.vlt")), "cannot open"},
        {"--load-state " + junk, "not a savestate"},
        {"--cheats " + Quote(TempPath("hl_missing.vlc")), "cannot use the cheat file"},
        {"--cheats /dev/zero", "it is not a regular file"},
        {"--load-slot 3", "slot 3 is empty"},
    };
    for (const auto& c : cases) {
        const Result r = RunHeadless(img + " --frames 1 " + c.args);
        ASSERT_TRUE(r.exited) << c.args;
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    }
    const std::string state = TempPath("hl_state.vlt");
    EXPECT_EQ(RunHeadless(img + " --frames 2 --save-state " + Quote(state)).code, 0);
    const Result r = RunHeadless(img + " --frames 2 --load-state " + Quote(state));
    EXPECT_EQ(r.code, 0) << r.output;
    std::remove(state.c_str());
}

// An Action Replay program of a 2^32-pass loop and one of a 4 GB copy end at their operation
// limit each frame instead of stalling it, and at the same point on every run.
TEST_F(HeadlessRunnerTest, RunawayActionReplayProgramsEndAtTheSamePointEachRun) {
    const std::string image = std::string(VL_TESTROMS_DIR) + "/homebrew/matrix.nds";
    if (access(image.c_str(), R_OK) != 0) GTEST_SKIP() << image << " is not available";
    const std::string cheats = TempPath("hl_runaway.vlc");
    std::ofstream(cheats) << "AR 1 C0000000FFFFFFFF,D400000000000001,D300000002100000,D600000000000000,"
                             "D100000000000000 ;loop\n"
                             "AR 1 D300000002000000,F2200000FFFFFFFF ;copy\n";
    const std::string run = Quote(image) + " --frames 3 --hash --cheats " + Quote(cheats);
    const Result first = RunHeadless(run), second = RunHeadless(run);
    ASSERT_TRUE(first.exited && second.exited);
    EXPECT_EQ(first.code, 0) << first.output;
    EXPECT_NE(first.output.find("'loop' was stopped at its operation limit"), std::string::npos)
        << first.output;
    const size_t at = first.output.find("ram-hash:");
    ASSERT_NE(at, std::string::npos) << first.output;
    EXPECT_EQ(first.output.substr(at, 30), second.output.substr(second.output.find("ram-hash:"), 30));
    std::remove(cheats.c_str());
}

// The verdict of --until-poweroff reads whole lines of the guest's output and needs the power-off.
TEST_F(HeadlessRunnerTest, UntilPoweroffPassesOnlyOnALinePassAndAPowerOff) {
    struct Case {
        const char* name;
        const char* text;
        bool poweroff;
        int code;
    };
    const Case cases[] = {
        {"PASS and power-off", "PASS\n", true, 0},
        {"PASS without power-off", "PASS\n", false, 4},
        {"BYPASS is not PASS", "BYPASS\n", true, 4},
        {"PASS inside a line", "did not PASS the test\n", true, 4},
        {"a FAIL line after PASS", "PASS\nFAIL dma\n", true, 4},
        {"a word ending in FAIL is no FAIL", "PASS\nNOFAIL\n", true, 0},
        {"blanks after PASS", "PASS \t\r\n", true, 0},
        {"FAILED_TO... is no FAIL", "PASS\nFAILED_TO_START\n", true, 0},
        {"FAIL: fails", "PASS\nFAIL: dma\n", true, 4},
    };
    for (const Case& c : cases) {
        const std::string img = WriteTempFile("hl_verdict.nds", MakeImage(PrintingImage(c.text, c.poweroff)));
        const Result r = RunHeadless(Quote(img) + " --until-poweroff --frames 30");
        ASSERT_TRUE(r.exited) << c.name << "\n" << r.output;
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.output;
        EXPECT_NE(r.output.find(c.text), std::string::npos) << c.name << ": the guest's text\n" << r.output;
    }
}

// The WAV file's RIFF and data sizes agree with its length: the recording was finished.
bool WavFinished(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0) return false;
    auto le32 = [&](size_t at) {
        return (u32)(u8)b[at] | (u32)(u8)b[at + 1] << 8 | (u32)(u8)b[at + 2] << 16 | (u32)(u8)b[at + 3] << 24;
    };
    return le32(4) == b.size() - 8 && le32(40) == b.size() - 44 && le32(40) > 0;
}

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// A DMA control word with the prohibited source step (here started by the geometry FIFO), written
// again and again, warns millions of times: the warning comes once, its count at the end of the
// run, and the run (whose frames such a channel once kept from ending) finishes its files.
TEST_F(HeadlessRunnerTest, ARepeatedWarningIsPrintedOnceWithItsCount) {
    ImageSpec spec;
    spec.arm9Code = {0xE59F0008, // ldr r0, =0x040000B8 (DMA0CNT)
                     0xE59F1008, // ldr r1, =0xF99F0000
                     0xE5801000, // str r1, [r0]
                     0xEAFFFFFD, // b (the str)
                     0x040000B8, 0xF99F0000};
    const std::string img = WriteTempFile("hl_dmaflood.nds", MakeImage(spec));
    const std::string wav = TempPath("dmaflood.wav");
    const Result r = RunHeadless(Quote(img) + " --frames 30 --wav " + Quote(wav));
    ASSERT_TRUE(r.exited) << r.output.substr(0, 2000);
    EXPECT_EQ(r.code, 0) << r.output.substr(0, 2000);
    const std::string warning = "YOUR GAME IS BOGARTED!!! PLEASE REPORT!!!";
    EXPECT_EQ(Occurrences(r.output, warning), 2u) << r.output.substr(0, 2000);
    const size_t summary = r.output.find(warning + " (came ");
    ASSERT_NE(summary, std::string::npos) << r.output.substr(0, 2000);
    EXPECT_GT(std::stoull(r.output.substr(summary + warning.size() + 7)), 1000u);
    EXPECT_LT(r.output.size(), 4096u);
    EXPECT_TRUE(WavFinished(wav));
    std::remove(wav.c_str());
}

// A guest that prints without end: the runner keeps none of it (only what the verdict needs),
// its memory stays what a quiet run takes, and its files are finished.
TEST_F(HeadlessRunnerTest, AGuestThatPrintsWithoutEndCostsNoMemory) {
    ImageSpec spec;
    spec.arm9Code = {0xE28F0010,  // add r0, pc, #16 (the text below)
                     0xEFFC0000,  // swi 0xFC0000: print r0
                     0xE3A01B01,  // mov r1, #1024
                     0xE2511001,  // subs r1, r1, #1
                     0x1AFFFFFD,  // bne (the subs)
                     0xEAFFFFFA}; // b (the swi)
    std::string text(4000, 'x');
    text += "\n";
    text.resize(4004, '\0');
    for (size_t i = 0; i < text.size(); i += 4)
        spec.arm9Code.push_back(ReadLE32(reinterpret_cast<const u8*>(text.data()), (u32)i));
    const std::string img = WriteTempFile("hl_printflood.nds", MakeImage(spec));
    const std::string wav = TempPath("printflood.wav"), err = TempPath("printflood.err");
    const std::string cmd = "timeout -s KILL 300 '" + RunnerPath() + "' " + Quote(img) +
                            " --frames 300 --wav " + Quote(wav) + " > /dev/null 2> " + Quote(err);
    const int status = std::system(cmd.c_str());
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    std::ifstream e(err);
    const std::string said((std::istreambuf_iterator<char>(e)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    EXPECT_TRUE(WavFinished(wav));
    // The guest wrote some hundreds of megabytes. AddressSanitizer's shadow and quarantine hold
    // about half a gigabyte of their own; keeping the text would still cost gigabytes there.
#if defined(__SANITIZE_ADDRESS__)
    constexpr long PEAK_KIB = 1024 * 1024;
#else
    constexpr long PEAK_KIB = 200 * 1024;
#endif
    EXPECT_LT(children.ru_maxrss, PEAK_KIB) << "kilobytes at the runner's peak";
    std::remove(wav.c_str());
    std::remove(err.c_str());
}

// Guest text without a final newline never runs into the runner's own lines.
TEST_F(HeadlessRunnerTest, RunnerLinesStartALine) {
    const std::string img = WriteTempFile("hl_nonl.nds", MakeImage(PrintingImage("NTR Mode!", false)));
    const Result r = RunHeadless(Quote(img) + " --frames 5 --hash 2>/dev/null");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("NTR Mode!\nscreens-hash: "), std::string::npos) << r.output;
}

// A script that leaves a program running in the background, holding the runner's standard
// output: the run still ends when its frames end (the program still running then), with what the
// guest, the script's commands and the runner wrote all passed through.
TEST_F(HeadlessRunnerTest, AProgramLeftRunningByAScriptDoesNotHoldTheRun) {
    const std::string img = WriteTempFile("hl_sleeper.nds", MakeImage(PrintingImage("guest line\n", false)));
    const std::string pidFile = TempPath("sleeper.pid"), woke = TempPath("sleeper.woke"),
                      out = TempPath("sleeper.out"), script = TempPath("sleeper.lua");
    std::remove(pidFile.c_str());
    std::remove(woke.c_str());
    std::ofstream(script) << "os.execute('echo from the shell')\n"
                             "os.execute('(sleep 15; echo > "
                          << woke << ") & echo $! > " << pidFile << "')\n";
    const pid_t runner = fork();
    if (runner == 0) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        execl(RunnerPath().c_str(), "vexlora-headless", img.c_str(), "--frames", "5", "--hash", "--lua",
              script.c_str(), (char*)nullptr);
        _exit(127);
    }
    ASSERT_GT(runner, 0);
    int status = 0;
    waitpid(runner, &status, 0);
    // Whether the program has finished when the run has: it must not have.
    const bool woken = access(woke.c_str(), F_OK) == 0;
    std::ifstream p(pidFile);
    pid_t sleeper = 0;
    p >> sleeper;
    if (sleeper > 0) kill(sleeper, SIGKILL);
    const std::vector<u8> written = FileBytes(out);
    const std::string said(written.begin(), written.end());
    ASSERT_GT(sleeper, 0) << said;
    EXPECT_FALSE(woken) << "the run waited for the program the script left running\n" << said;
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    for (const char* line : {"guest line\n", "from the shell\n", "screens-hash: "})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
    for (const std::string& f : {pidFile, woke, out, script})
        std::remove(f.c_str());
}

TEST_F(HeadlessRunnerTest, BadCommandLinesExitWithUsageError) {
    const std::string img = WriteTempFile("hl_ok.nds", MakeImage(ImageSpec{}));
    for (const std::string& args :
         {std::string(""), "'" + img + "' --frames x", "'" + img + "' --keys 10:NOPE",
          "'" + img + "' --touch 5:300,2", "'" + img + "' --screenshot-every 0 /tmp",
          "'" + img + "' --no-such-option", "'" + img + "' --start-time '2024-13-01 00:00:00'",
          "'" + img + "' --start-time tomorrow", "'" + img + "' --video-filter hq3x",
          "'" + img + "' --video-filter 22", "'" + img + "' --scanline-filter-a 17",
          "'" + img + "' --screenshot ''"}) {
        const Result r = RunHeadless(args);
        ASSERT_TRUE(r.exited) << args;
        EXPECT_EQ(r.code, 1) << args << "\n" << r.output;
    }
}

TEST_F(HeadlessRunnerTest, ValidImageRunsAndWritesHashAndScreenshot) {
    const std::string img = WriteTempFile("hl_run.nds", MakeImage(ImageSpec{}));
    const std::string png = TempPath("shot.png");
    std::remove(png.c_str());
    const Result r = RunHeadless(
        "'" + img + "' --frames 3 --hash --keys '0:A+START 2:' --touch '1:10,20 2:' --screenshot '" + png +
        "'");
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("screens-hash: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("ram-hash: "), std::string::npos) << r.output;
    std::ifstream f(png, std::ios::binary);
    char magic[4] = {};
    f.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");

    const Result again =
        RunHeadless("'" + img + "' --frames 3 --hash --keys '0:A+START 2:' --touch '1:10,20 2:'");
    const auto hashes = [](const std::string& s) { return s.substr(s.find("screens-hash: ")); };
    EXPECT_EQ(hashes(r.output), hashes(again.output)) << "two runs of one image must agree";
}

TEST_F(HeadlessRunnerTest, UntilPoweroffFailsWithoutPass) {
    const std::string img = WriteTempFile("hl_silent.nds", MakeImage(ImageSpec{}));
    const Result r = RunHeadless("'" + img + "' --until-poweroff --frames 5");
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.code, 4) << r.output;
    EXPECT_NE(r.output.find("never printed PASS"), std::string::npos) << r.output;
}

// Where the save cannot go, the run says so and exits non-zero instead of losing the save in
// silence, and the user's file stays as it was.
TEST_F(HeadlessRunnerTest, ASaveThatCannotBeWrittenFailsTheRun) {
    namespace fs = std::filesystem;
    const std::string image = WriteTempFile("hl_saver.nds", MakeImage(SavingImage()));
    const std::string saveName = fs::path(image).stem().string() + ".vlv";
    const fs::path work = TempPath("saves");
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string run = Quote(image) + " --frames 3 --battery-dir ";

    struct Case {
        const char* name;
        std::string folder;
        std::function<void(const fs::path&)> prepare; // given the save file's path
    };
    const Case cases[] = {
        {"save is a folder", (work / "a").string(), [](const fs::path& p) { fs::create_directories(p); }},
        {"save is a pipe", (work / "b").string(), [](const fs::path& p) { mkfifo(p.c_str(), 0600); }},
        {"save is larger than any chip", (work / "c").string(),
         [](const fs::path& p) {
             FILE* f = std::fopen(p.c_str(), "wb");
             if (f) {
                 EXPECT_EQ(ftruncate(fileno(f), (off_t)1 << 31), 0);
                 std::fclose(f);
             }
         }},
        {"save is read-only", (work / "d").string(),
         [](const fs::path& p) {
             WriteBytesTo(p, {9, 9, 9});
             fs::permissions(p, fs::perms::owner_read);
         }},
    };
    for (const Case& c : cases) {
        const fs::path save = fs::path(c.folder) / saveName;
        std::error_code ec;
        u64 sizeBefore = 0;
        if (c.prepare) {
            fs::create_directories(c.folder);
            c.prepare(save);
            sizeBefore = fs::is_regular_file(save, ec) ? fs::file_size(save, ec) : 0;
        }
        const Result r = RunHeadless(run + Quote(c.folder));
        ASSERT_TRUE(r.exited) << c.name << "\n" << r.output;
        EXPECT_EQ(r.code, 7) << c.name << "\n" << r.output;
        EXPECT_NE(r.output.find("save could not be written"), std::string::npos) << c.name << "\n"
                                                                                 << r.output;
        if (c.prepare) {
            const bool regular = fs::is_regular_file(save, ec);
            EXPECT_EQ(regular ? fs::file_size(save, ec) : 0, sizeBefore)
                << c.name << ": the user's file was replaced";
        }
    }
    // A folder that takes the save: the run passes and the save is there.
    const Result ok = RunHeadless(run + Quote((work / "e").string()));
    EXPECT_EQ(ok.code, 0) << ok.output;
    EXPECT_TRUE(fs::is_regular_file(work / "e" / saveName)) << ok.output;
    fs::remove_all(work);
}

// --trovix-import converts a release list into "<list>.vlb" and ends; --save-db is the database
// the run looks games up in.
TEST_F(HeadlessRunnerTest, ReleaseListImportAndTheDatabaseItMakes) {
    const std::string list = TempPath("list.xml");
    {
        std::ofstream f(list);
        f << "<dat><games><game><saveType>Eeprom - 64 kbit</saveType><serial>NTR-AVLE-USA</serial>"
             "<files><romCRC>00000000</romCRC></files></game></games></dat>";
    }
    std::remove((list + ".vlb").c_str());
    const Result imported = RunHeadless("--trovix-import " + Quote(list));
    EXPECT_EQ(imported.code, 0) << imported.output;
    EXPECT_NE(imported.output.find("(1 records)"), std::string::npos) << imported.output;
    ASSERT_EQ(access((list + ".vlb").c_str(), R_OK), 0);

    ImageSpec spec;
    std::memcpy(spec.gameCode, "AVLE", 4);
    const std::string img = Quote(WriteTempFile("hl_db.nds", MakeImage(spec)));
    const Result found = RunHeadless(img + " --frames 1 --save-db " + Quote(list + ".vlb"));
    EXPECT_EQ(found.code, 0) << found.output;
    EXPECT_NE(found.output.find("Found in game database by Serial"), std::string::npos) << found.output;

    const std::string bad = WriteTempFile("hl_list.xml", {'<', 'h', 't', 'm', 'l', '>'});
    const Result refused = RunHeadless("--trovix-import " + Quote(bad));
    EXPECT_EQ(refused.code, 2) << refused.output;
    EXPECT_NE(refused.output.find("not successfully imported"), std::string::npos) << refused.output;
    EXPECT_NE(access((bad + ".vlb").c_str(), F_OK), 0) << "nothing written for an unusable list";
    std::remove((list + ".vlb").c_str());
    std::remove(list.c_str());
}

// A release list that would take the XML reader's stack or minutes of its time is refused
// before it is read, saying why; nothing is written.
TEST_F(HeadlessRunnerTest, ReleaseListsBeyondTheReadersLimitsAreRefused) {
    std::string nested, attributes = "<dat><games><game";
    for (int i = 0; i < 60000; i++)
        nested += "<g>";
    for (int i = 0; i < 100000; i++)
        attributes += " a" + std::to_string(i) + "='1'";
    attributes += "><serial>NTR-AVLE-USA</serial></game></games></dat>";
    const struct {
        const char* name;
        std::string text, says;
    } cases[] = {
        {"hl_nested.xml", "<dat><games>" + nested, "nest more than 1000 levels deep"},
        {"hl_attributes.xml", attributes, "an element has more than 1000 attributes"},
    };
    for (const auto& c : cases) {
        const std::string list = WriteTempFile(c.name, std::vector<u8>(c.text.begin(), c.text.end()));
        const Result r = RunHeadless("--trovix-import " + Quote(list));
        ASSERT_TRUE(r.exited) << c.name << "\n" << r.output;
        EXPECT_EQ(r.code, 2) << c.name << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.name << "\n" << r.output;
        EXPECT_NE(access((list + ".vlb").c_str(), F_OK), 0) << c.name;
        std::remove(list.c_str());
    }
}

} // namespace

// A game's own patch (chosen by its game code, written after every frame) replaces an instruction
// of a loop the recompiler has compiled by then: the loop must run the patched instruction, as the
// interpreter does, so both leave the same memory.
TEST_F(HeadlessRunnerTest, AGamePatchOverCompiledCodeRunsInBothModes) {
    ImageSpec spec;
    std::memcpy(spec.gameCode, "YPTE", 4);
    spec.arm7Ram =
        0x03800000; // the ARM7 spins in its own work RAM, where the ARM9 runs compiled code beside it
    // The patched word sits at 0x02029DD8 (mov r2, #2 becomes mov r2, #0).
    constexpr u32 LOOP = 0x29DD0 / 4;
    spec.arm9Code.assign(LOOP, ARM_NOP);
    spec.arm9Code[0] = 0xEA000000 | ((LOOP - 2) & 0xFFFFFF); // b 0x02029DD0
    const u32 loop[] = {
        0xE3A03621, // mov r3, #0x02100000
        0xE3A04000, // mov r4, #0
        0xE3A02002, // mov r2, #2 (the patched word)
        0xE5832000, // str r2, [r3]
        0xE2844001, // add r4, r4, #1
        0xE5834004, // str r4, [r3, #4]
        0xEAFFFFFA, // b 0x02029DD8
    };
    spec.arm9Code.insert(spec.arm9Code.end(), std::begin(loop), std::end(loop));
    const std::string img = WriteTempFile("hl_patch.nds", MakeImage(spec));
    const auto ramHash = [](const Result& r) {
        const size_t at = r.output.find("ram-hash: ");
        return at == std::string::npos ? std::string() : r.output.substr(at, r.output.find('\n', at) - at);
    };
    const Result interp = RunHeadless("'" + img + "' --frames 4 --hash");
    const Result jit = RunHeadless("'" + img + "' --frames 4 --hash --jit-enable");
    ASSERT_TRUE(interp.exited && jit.exited) << interp.output << jit.output;
    ASSERT_FALSE(ramHash(interp).empty()) << interp.output;
    EXPECT_EQ(ramHash(interp), ramHash(jit)) << jit.output;
    const Result unpatched = RunHeadless("'" + img + "' --frames 4 --hash --gamehacks=0");
    EXPECT_NE(ramHash(interp), ramHash(unpatched)) << "the patch must change what the loop stores";
}
