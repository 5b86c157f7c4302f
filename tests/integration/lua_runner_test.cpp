// Lua scripts run by the headless runner on the luaprobe guest program (it counts frames at
// 0x02300000, keeps the key register at +4 and prints and passes once a word lands at +0x10):
// checked by what the guest prints, the runner's exit code and the pixels of its screenshots.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command_output.h"
#include "png_read.h"

#ifdef VL_HEADLESS_PATH
namespace {

const std::string PROBE = std::string(VL_GUEST_ROMS_DIR) + "/luaprobe.nds";

class LuaRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveFile(PROBE)) GTEST_SKIP() << "guest program luaprobe not built";
        char tmpl[] = "/tmp/vl_luarun_XXXXXX";
        folder = mkdtemp(tmpl);
    }
    void TearDown() override {
        if (!folder.empty()) std::system(("rm -rf " + folder).c_str());
    }
    static bool HaveFile(const std::string& p) { return std::ifstream(p).good(); }
    std::string Script(const std::string& name, const std::string& text) {
        const std::string path = folder + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    // Output (stdout and stderr) of one run; exit code in code.
    std::string Run(const std::string& args, int& code) {
        return CommandOutput(std::string(VL_HEADLESS_PATH) + " " + PROBE + " " + args, &code);
    }
    struct Picture {
        int w = 0, h = 0, channels = 0;
        std::vector<u8> px;
        const u8* At(int x, int y) const { return px.data() + ((size_t)y * w + x) * channels; }
    };
    Picture Read(const std::string& path) {
        Picture p;
        EXPECT_TRUE(ReadPng(path, p.w, p.h, p.channels, p.px)) << path;
        return p;
    }
    std::string folder;
};

void ExpectPixel(const u8* p, int r, int g, int b, const char* what) {
    EXPECT_EQ(p[0], r) << what;
    EXPECT_EQ(p[1], g) << what;
    EXPECT_EQ(p[2], b) << what;
}

TEST_F(LuaRunnerTest, ReadsMemoryEachFrameAndWritesAValueTheProgramPrints) {
    const std::string script = Script("probe.lua", R"(
        local last = nil
        local written = 0
        -- Hooked at +2: the guest's word store at +0 is seen whole, once.
        memory.registerwrite(0x02300002, function(address, size)
            if address ~= 0x02300000 or size ~= 4 then error(string.format("hook saw %08X/%d", address, size)) end
            written = written + 1
        end)
        emu.registerafter(function()
            local n = memory.readdword(0x02300000)
            if last and n ~= last + 1 then error("the count went from " .. last .. " to " .. n) end
            last = n
            if emu.framecount() == 30 then memory.writedword(0x02300010, 0xCAFE) end
        end)
        emu.registerexit(function() print("counted " .. last .. " hooked " .. written) end)
    )");
    int code = 0;
    const std::string out = Run("--frames 120 --until-poweroff --lua " + script, code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("got 0x0000CAFE"), std::string::npos) << out;
    EXPECT_NE(out.find("PASS"), std::string::npos) << out;
    // The guest counts once a frame and the hook sees every one of its stores to the word.
    const size_t at = out.find("counted ");
    ASSERT_NE(at, std::string::npos) << out;
    int counted = 0, hooked = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "counted %d hooked %d", &counted, &hooked), 2);
    EXPECT_GE(counted, 29);
    EXPECT_GE(hooked, counted);
}

TEST_F(LuaRunnerTest, InputSetByAScriptReachesTheConsoleThatFrame) {
    const std::string script = Script("keys.lua", R"(
        emu.registerbefore(function() if emu.framecount() >= 10 then joypad.set({A = true}) end end)
        emu.registerafter(function()
            local keys = memory.readword(0x02300004)
            if emu.framecount() == 20 then print("A held " .. tostring(AND(keys, 1) == 0) .. " " .. tostring(joypad.get().A)) end
            if emu.framecount() == 5 then print("A early " .. tostring(AND(keys, 1) == 0)) end
        end)
    )");
    // Set between frames in the main chunk: queued and applied in the next frame's input step.
    const std::string queued = Script("queued.lua", R"(
        emu.frameadvance()
        joypad.set({B = true})
        stylus.set({x = 300, y = -5, touch = true})
        emu.frameadvance()
        local t = stylus.get()
        print("B queued " .. tostring(AND(memory.readword(0x02300004), 2) == 0) .. " touch " .. t.x .. "," .. t.y .. " " .. tostring(t.touch))
        emu.frameadvance()
        print("B next " .. tostring(AND(memory.readword(0x02300004), 2) == 0))
    )");
    int code = 0;
    const std::string out = Run("--frames 25 --lua " + script + " --lua " + queued, code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("A early false"), std::string::npos) << out;
    EXPECT_NE(out.find("A held true true"), std::string::npos) << out;
    EXPECT_NE(out.find("B queued true touch 255,0 true"), std::string::npos) << out;
    EXPECT_NE(out.find("B next false"), std::string::npos) << "a set lasts one frame step\n" << out;
}

TEST_F(LuaRunnerTest, DrawingAppearsInTheScreenshotByTheBlendRules) {
    const std::string script = Script("draw.lua", R"(
        gui.register(function()
            gui.box(10, 10, 20, 20, "#FF000080", "green")
            gui.pixel(0, -1, "white")
            gui.line(100, 50, 110, 50, 0x00FFFFFF)
        end)
    )");
    const std::string shot = folder + "/shot.png";
    int code = 0;
    const std::string out = Run("--frames 10 --screenshot " + shot + " --lua " + script, code);
    ASSERT_EQ(code, 0) << out;
    const Picture p = Read(shot);
    ASSERT_EQ(p.w, 256);
    ASSERT_EQ(p.h, 384);
    // Lower screen black, upper blue (the guest's backdrops); y 0 of the script is row 192.
    ExpectPixel(p.At(5, 300), 0, 0, 0, "lower screen untouched");
    ExpectPixel(p.At(5, 50), 0, 0, 255, "upper screen untouched");
    // The outline is opaque green on every edge pixel of the box, corners included.
    for (int i = 10; i <= 20; i++) {
        ExpectPixel(p.At(i, 192 + 10), 0, 255, 0, "top edge");
        ExpectPixel(p.At(i, 192 + 20), 0, 255, 0, "bottom edge");
        ExpectPixel(p.At(10, 192 + i), 0, 255, 0, "left edge");
        ExpectPixel(p.At(20, 192 + i), 0, 255, 0, "right edge");
    }
    // Inside: red at alpha 128 into the empty overlay gives (255 * 128) >> 8 = 127 with alpha
    // 128, laid over black by that alpha: (127 * 128 + 127) / 255 = 64.
    for (int y = 11; y < 20; y++)
        for (int x = 11; x < 20; x++)
            ExpectPixel(p.At(x, 192 + y), 64, 0, 0, "fill");
    ExpectPixel(p.At(21, 192 + 15), 0, 0, 0, "right of the box");
    ExpectPixel(p.At(0, 191), 255, 255, 255, "the last row of the upper screen");
    for (int x = 100; x <= 110; x++)
        ExpectPixel(p.At(x, 192 + 50), 0, 255, 255, "line");
    ExpectPixel(p.At(111, 192 + 50), 0, 0, 0, "past the line");
}

TEST_F(LuaRunnerTest, AScriptErrorEndsTheRunWithExitCode8AndItsText) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    } cases[] = {
        {"callback.lua",
         "emu.registerafter(function() if emu.framecount() == 5 then error('boom at five') end end)\n"
         "while true do emu.frameadvance() end\n",
         "callback.lua:1: boom at five"},
        {"main.lua", "emu.frameadvance()\nlocal x = nil + 1\n", "main.lua:2: attempt to perform arithmetic"},
        {"syntax.lua", "this is (not lua\n", "syntax.lua:1:"},
        {"hook.lua", "memory.registerwrite(0x02300000, function() error('hooked write') end)\n",
         "hook.lua:1: hooked write"},
    };
    for (const Case& c : cases) {
        int code = 0;
        const std::string out = Run("--frames 60 --hash --lua " + Script(c.name, c.text), code);
        EXPECT_EQ(code, 8) << c.name << "\n" << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.name << "\n" << out;
        EXPECT_NE(out.find("stopped with an error"), std::string::npos) << out;
    }
    // A script that ends without an error leaves the run alone; one given that is missing is a
    // bad file (exit 2) before anything runs.
    int code = 0;
    Run("--frames 10 --lua " + Script("fine.lua", "for i = 1, 3 do emu.frameadvance() end"), code);
    EXPECT_EQ(code, 0);
    Run("--frames 10 --lua " + folder + "/missing.lua", code);
    EXPECT_EQ(code, 2);
}

std::string FileText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// A recording's frames: one line starting with "|" each.
int MovieRecords(const std::string& path) {
    int n = 0;
    std::ifstream f(path);
    for (std::string line; std::getline(f, line);)
        n += !line.empty() && line[0] == '|';
    return n;
}

// A WAV file whose RIFF and data sizes match its length and hold the 737.1 stereo 16-bit samples
// of each frame that ran (44100 Hz over 59.8261 frames a second).
void ExpectFinishedWav(const std::string& path, long frames) {
    const std::string w = FileText(path);
    ASSERT_GE(w.size(), 44u);
    auto le32 = [&](size_t o) {
        return (u32)(u8)w[o] | (u32)(u8)w[o + 1] << 8 | (u32)(u8)w[o + 2] << 16 | (u32)(u8)w[o + 3] << 24;
    };
    EXPECT_EQ(le32(4), w.size() - 8);
    EXPECT_EQ(le32(40), w.size() - 44);
    EXPECT_NEAR((w.size() - 44) / 4.0, frames * 737.1, 737.0);
}

// Scripts that never return: the runner still ends on the first SIGTERM, SIGINT or SIGHUP after
// the frame, with the shell's code and its WAV and movie finished; the count hook ends a script
// that catches the stop error too, one that removed or replaced its hook, one with many hooked
// coroutines, and one whose xpcall message handler loops. Code that runs with hooks off (the
// script's hook function, a __gc, the handler of an error raised in a hook) is ended from outside
// after a few seconds, its files finished all the same.
TEST_F(LuaRunnerTest, AScriptThatNeverReturnsStillEndsOnASignalWithItsFilesFinished) {
    const struct {
        const char* name;
        const char* text;
        bool skipSigint = false;
        bool onlySigterm = false; // held past the grace: one signal is enough to show it
    } scripts[] = {
        {"loop", "print('looping') while true do end"},
        {"pause", "print('looping') emu.pause()"},
        {"callback", "emu.registerafter(function() if emu.framecount() >= 3 then print('looping') while true "
                     "do end end end)"},
        {"hook", "memory.registerwrite(0x02300000, 4, function() print('looping') while true do end end)"},
        {"coroutine", "local co = coroutine.wrap(function() while true do emu.frameadvance()\n"
                      "if emu.framecount() == 5 then print('looping') end end end) co()"},
        {"catching", "print('looping') while true do pcall(function() while true do end end) end"},
        // The script's own hooks: removed, or replaced by one that never fires in the loop, in the
        // main chunk and inside a coroutine.
        {"sethook", "debug.sethook() print('looping') while true do end"},
        {"own_hook", "debug.sethook(function() end, 'c') print('looping') while true do end"},
        {"sethook_coroutine",
         "coroutine.wrap(function() debug.sethook() print('looping') while true do end end)()"},
        {"own_hook_coroutine", "coroutine.wrap(function() debug.sethook(function() end, 'c') "
                               "print('looping') while true do end end)()"},
        {"own_count_hook", "debug.sethook(function() end, '', 1000) print('looping') while true do end"},
        // 100 coroutines with hooks of their own, then a loop in one more.
        {"hooked_coroutines",
         "local cos = {} for i = 1, 100 do local co = coroutine.create(function() coroutine.yield() end)\n"
         "debug.sethook(co, function() end, 'c') coroutine.resume(co) cos[i] = co end\n"
         "coroutine.wrap(function() debug.sethook(function() end, 'r') print('looping') while true do end "
         "end)()"},
        // A message handler that loops, reached by the script's error and by the stop.
        {"xpcall_handler",
         "xpcall(function() error('x') end, function() print('looping') while true do end end)"},
        {"xpcall_body",
         "xpcall(function() print('looping') while true do end end, function() while true do end "
         "end)"},
        // A call that blocks: the run ends when it returns (SIGINT is the child's while system() waits).
        {"blocking_call", "print('looping') os.execute('sleep 3') while true do end", true},
        {"hook_function", "debug.sethook(function() print('looping') while true do end end, '', 1000)\n"
                          "while true do end"},
        {"gc",
         "local p = newproxy(true) getmetatable(p).__gc = function() print('looping') while true do end end\n"
         "p = nil collectgarbage() while true do end",
         false, true},
        {"gc_at_close",
         "local p = newproxy(true) getmetatable(p).__gc = function() while true do end end\n"
         "print('looping') while true do end",
         false, true},
        {"hook_error_handler",
         "xpcall(function() debug.sethook(function() error('h') end, '', 100) while true do end end,\n"
         "function() print('looping') while true do end end)",
         false, true},
    };
    const struct { int signal, code; } signals[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}};
    for (const auto& s : scripts) {
        for (const auto& sig : signals) {
            if ((s.skipSigint && sig.signal == SIGINT) || (s.onlySigterm && sig.signal != SIGTERM)) continue;
            SCOPED_TRACE(std::string(s.name) + " " + std::to_string(sig.signal));
            const std::string script = Script(std::string(s.name) + ".lua", s.text);
            const std::string wav = folder + "/m.wav", movie = folder + "/m.vlm", out = folder + "/out.txt";
            std::remove(wav.c_str());
            std::remove(movie.c_str());
            // The last run's "looping" must not send this run's signal early.
            std::remove(out.c_str());
            const std::string cmd = "exec " + std::string(VL_HEADLESS_PATH) + " " + PROBE +
                                    " --frames 100000 --wav " + wav + " --record-movie " + movie + " --lua " +
                                    script + " >" + out + " 2>&1";
            const pid_t pid = fork();
            if (pid == 0) {
                execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
                _exit(127);
            }
            ASSERT_GT(pid, 0);
            bool looping = false;
            for (int i = 0; i < 3000 && !looping; i++) {
                looping = FileText(out).find("looping") != std::string::npos;
                if (!looping) usleep(10000);
            }
            usleep(200000); // well inside the loop
            kill(pid, sig.signal);
            int status = 0;
            bool ended = false;
            for (int i = 0; i < 3000 && !ended; i++) {
                ended = waitpid(pid, &status, WNOHANG) == pid;
                if (!ended) usleep(10000);
            }
            if (!ended) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
            const std::string text = FileText(out);
            ASSERT_TRUE(looping) << text;
            ASSERT_TRUE(ended) << "the runner ignored the signal\n" << text;
            ASSERT_TRUE(WIFEXITED(status)) << text;
            EXPECT_EQ(WEXITSTATUS(status), sig.code) << text;
            const std::string said = "stopped by signal " + std::to_string(sig.signal) + " after ";
            const size_t at = text.find(said);
            ASSERT_NE(at, std::string::npos) << text;
            const long frames = std::atol(text.c_str() + at + said.size());
            EXPECT_EQ(MovieRecords(movie), frames);
            ExpectFinishedWav(wav, frames);
        }
    }
}

// A script waiting on frames past --frames (in its main chunk, in a coroutine, in a loop that
// catches errors) ends with the run: exit 0 at the count, its exit function still called.
TEST_F(LuaRunnerTest, AScriptWaitingOnFramesEndsAtTheFrameCount) {
    const char* const scripts[] = {
        "emu.registerexit(function() print('exit at ' .. emu.framecount()) end)\n"
        "while true do emu.frameadvance() end",
        "emu.registerexit(function() print('exit at ' .. emu.framecount()) end)\n"
        "local co = coroutine.wrap(function() while true do emu.frameadvance() end end) co()",
        "emu.registerexit(function() print('exit at ' .. emu.framecount()) end)\n"
        "while true do emu.emulateframeinvisible() end",
        "emu.registerexit(function() print('exit at ' .. emu.framecount()) end)\n"
        "while true do pcall(emu.frameadvance) end",
    };
    for (const char* text : scripts) {
        SCOPED_TRACE(text);
        const std::string wav = folder + "/w.wav";
        int code = 0;
        // A hang is cut by the timeout (exit 124 after its SIGTERM, 137 after the SIGKILL).
        const std::string out =
            CommandOutput("timeout -k 5 60 " + std::string(VL_HEADLESS_PATH) + " " + PROBE +
                              " --frames 30 --wav " + wav + " --lua " + Script("frames.lua", text),
                          &code);
        EXPECT_EQ(code, 0) << out;
        EXPECT_NE(out.find("exit at 30"), std::string::npos) << out;
        ExpectFinishedWav(wav, 30);
    }
}

// emu.pause() in the runner holds the game without spinning: each paused frame takes a frame's
// time and emulates nothing, and --frames counts it, so the run ends at the count (exit 0, the
// exit function called at the frame of the pause). The process's processor time stays far below
// its wall time (a spin would match it); a loaded machine only stretches the wall time.
TEST_F(LuaRunnerTest, APauseWaitsWithoutSpinningAndTheFrameCountEndsIt) {
    const std::string script =
        Script("pause.lua", "emu.registerexit(function() print('exit at ' .. emu.framecount()) end)\n"
                            "for i = 1, 10 do emu.frameadvance() end\n"
                            "print('pausing') emu.pause() print('went on')");
    const std::string out = folder + "/out.txt";
    const std::string cmd = "exec " + std::string(VL_HEADLESS_PATH) + " " + PROBE + " --frames 190 --lua " +
                            script + " >" + out + " 2>&1";
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    rusage usage{};
    bool ended = false;
    for (int i = 0; i < 6000 && !ended; i++) {
        ended = wait4(pid, &status, WNOHANG, &usage) == pid;
        if (!ended) usleep(10000);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!ended) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
    }
    const std::string text = FileText(out);
    ASSERT_TRUE(ended) << "the pause outlasted --frames\n" << text;
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_NE(text.find("pausing"), std::string::npos) << text;
    EXPECT_NE(text.find("exit at 10"), std::string::npos) << text;
    EXPECT_EQ(text.find("went on"), std::string::npos) << text;
    const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                       usage.ru_stime.tv_usec / 1e6;
    // 180 paused frames at 59.8 a second: at least 3 s, whatever the load.
    EXPECT_GT(wall, 2.9) << text;
    EXPECT_LT(cpu, 0.5 * wall) << "processor " << cpu << " s in " << wall << " s\n" << text;
}

// The runner's relative files are where it was started, though the script works in its own
// folder (its own relative files land there).
TEST_F(LuaRunnerTest, RelativeOutputsStayWhereTheRunnerStartedWhileTheScriptUsesItsFolder) {
    ASSERT_EQ(std::system(("mkdir -p " + folder + "/run " + folder + "/scripts").c_str()), 0);
    Script("scripts/s.lua", "local f = assert(io.open('own.txt', 'w')) f:write('mine') f:close()\n"
                            "for i = 1, 10 do emu.frameadvance() end\n");
    int code = 0;
    const std::string out = CommandOutput(
        "cd " + folder + "/run && " + std::string(VL_HEADLESS_PATH) + " " + PROBE +
            " --frames 10 --screenshot shot.png --save-state st.vst" +
            " --wav w.wav --record-movie m.vlm --screenshot-every 5 frames" + " --lua ../scripts/s.lua",
        &code);
    ASSERT_EQ(code, 0) << out;
    for (const char* name :
         {"shot.png", "st.vst", "w.wav", "m.vlm", "frames/frame_000005.png", "frames/frame_000010.png"}) {
        EXPECT_TRUE(HaveFile(folder + "/run/" + name)) << name << "\n" << out;
        EXPECT_FALSE(HaveFile(folder + "/scripts/" + name)) << name;
    }
    EXPECT_EQ(MovieRecords(folder + "/run/m.vlm"), 10);
    EXPECT_EQ(FileText(folder + "/scripts/own.txt"), "mine");
    EXPECT_FALSE(HaveFile(folder + "/run/own.txt"));
}

// Hostile scripts of every kind (huge and odd numbers, huge ranges, wrong types, recursion,
// hooks that remove themselves or recurse, callbacks that fail): each run ends with its code (0,
// or 8 for a script error) and no fault. VL_HEADLESS_UNDER_TEST names another build of the
// runner to try them on (a sanitizer build: its reports fail the case).
TEST_F(LuaRunnerTest, HostileScriptsEndWithTheirCodeAndNoFault) {
    const char* other = std::getenv("VL_HEADLESS_UNDER_TEST");
    const std::string runner = other && *other ? other : VL_HEADLESS_PATH;
    const struct {
        const char* name;
        int code;
        const char* text;
    } cases[] = {
        {"bit_numbers", 0,
         "print(bit.tohex(1, -2147483648), bit.tohex(-1, 0x80000000), bit.tohex(0/0, 1/0), bit.tohex(2^63, "
         "-2^63))\n"
         "print(SHIFT(1, -2147483648), SHIFT(-1, 2^40), BIT(1e300, -1e300, 0/0, 2^31), AND(1e300, -1e300, "
         "0/0))\n"
         "print(bit.lshift(1, 1e300), bit.rol(0/0, -2^63), bit.arshift(-2^31, 2^31), bit.bswap(-0), "
         "bit.tobit(2^53 + 1))"},
        {"gui_numbers", 0,
         "gui.register(function()\n"
         "  gui.line(-1e9, -1e9, 1e9, 1e9) gui.line(2^31, 2^31, -2^31, -2^31, 'red', true) gui.line(1e300, "
         "0/0, -1e300, 5)\n"
         "  gui.box(-1e300, -1e300, 1e300, 1e300) gui.box(2^31 - 1, 2^31 - 1, -2^31, -2^31, 'clear', 'red')\n"
         "  gui.pixel(2^53, -2^53) gui.pixel(2147483647, 2147483647) gui.text(1e300, -1e300, 'x') "
         "gui.text(2^31, 2^31, '\\t\\t')\n"
         "  gui.opacity(1e300) gui.box(0, 0, 5, 5) gui.opacity(0/0) gui.transparency(-1e300) gui.box(0, 0, "
         "5, 5)\n"
         "  gui.opacity(1) print(gui.getpixel(1e300, -1e300)) print(gui.parsecolor(1e300), "
         "gui.parsecolor({1e300, -1e300, 0/0}))\n"
         "  agg.line(-1e9, -1e9, 1e9, 1e9) agg.ellipse(0, 0, 1e9, 1e9) agg.rectangle(-1e300, 0, 1, 1e300) "
         "agg.lineWidth(1e300)\n"
         "  agg.star(0, 0, 1e9, 1e9, 0, 1000) agg.arc(0, 0, 1e9, 1e9, 0, 1e9) agg.curve(-5e8, 0, 0, 5e8, "
         "5e8, 0)\n"
         "  agg.lineWidth(1) agg.text(2^31 - 1, -2^31, 'x') agg.roundedRect(-1e9, -1e9, 1e9, 1e9, 1e9)\n"
         "end)\n"
         "for i = 1, 2 do emu.frameadvance() end"},
        // Curves too large or too far to flatten, stars of too many rays and numbers that are not
        // finite: refused before anything is drawn.
        {"agg_too_large", 0,
         "gui.register(function()\n"
         "  for _, f in ipairs({function() agg.ellipse(0, 0, 1e300, 1) end, function() agg.arc(0, 0, 1, 0/0, "
         "0, 360) end,\n"
         "      function() agg.rectangle(0/0, 0, 1, 1) end, function() agg.arc(1/0, 0, 1, 1, 0, 1) end,\n"
         "      function() agg.ellipse(1e15, 0, 1, 1) end, function() agg.lineWidth(-1/0) end,\n"
         "      function() agg.roundedRect(-1e15, -1e15, 1e15, 1e15, 1e14) end,\n"
         "      function() agg.curve(-1e15, 0, 0, 1e15, 1e15, 0) end, function() agg.star(0, 0, 10, 10, 0, "
         "2^31 - 1) end}) do\n"
         "    local ok, e = pcall(f) if ok or not (e:find('out of range') or e:find('span more') or "
         "e:find('too many') or e:find('not a finite number')) then\n"
         "      error('not refused: ' .. tostring(e)) end\n"
         "  end\n"
         "  agg.ellipse(0, 0, 2^30, 2^30) agg.star(0, 0, 10, 10, 0, -2^40) agg.curve(-2^29, 0, 0, 2^29, "
         "2^29, 0)\n"
         "end)\n"
         "emu.frameadvance() emu.frameadvance()"},
        {"gd_images", 0,
         "local img = string.char(0xFF, 0xFE, 0, 2, 0, 2, 1, 255, 255, 255, 255) .. "
         "string.rep(string.char(0, 255, 0, 0), 4)\n"
         "gui.register(function()\n"
         "  gui.gdoverlay(2^31 - 1, -2^31, img) gui.gdoverlay(-1e300, 1e300, img, -2^31, -2^31, 2^31 - 1, "
         "2^31 - 1, 1e300)\n"
         "  gui.gdoverlay(0, 0, img, 1, 1, 1e9, 1e9, 0/0) gui.gdoverlay(img, -1e300)\n"
         "  print(pcall(gui.gdoverlay, string.char(0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0)))\n"
         "  print(pcall(gui.gdoverlay, string.char(0xFF, 0xFF, 0, 1, 0, 1, 1, 0, 0, 0, 0)), "
         "pcall(gui.gdoverlay, 5))\n"
         "  local shot = gui.gdscreenshot(1e300) gui.gdoverlay(shot) gui.gdoverlay(-128, -96, "
         "gui.gdscreenshot('top'), 0.5)\n"
         "end)\n"
         "emu.frameadvance() emu.frameadvance()"},
        {"host_numbers", 0,
         "emu.speedmode(1e300) emu.speedmode(-2^63) emu.speedmode('normal')\n"
         "print(pcall(input.registerhotkey, 2^40, function() end), pcall(input.registerhotkey, -2^31, "
         "print))\n"
         "print(memory.readbyte(2^40), memory.readdword(-1), memory.readwordsigned(1e300), "
         "memory.vram_readword(2^32 - 1))\n"
         "memory.writebyte(1e300, 1e300) memory.vram_writeword(0xFFFFFFFF, 1) memory.writedword(0x02300100, "
         "-2^63)\n"
         "print(#memory.readbyterange(0x02000000, -2147483648 + 2^31 + 8), #memory.readbyterange(0x02000010, "
         "-16))\n"
         "print(pcall(memory.readbyterange, 0x02000000, 0x7FFFFFFF), pcall(memory.readbyterange, 0, "
         "-2147483648))\n"
         "print(memory.getregister('arm9.r1'), memory.getregister(string.rep('r', 10000)), "
         "memory.setregister('arm9.r0', 1e300))\n"
         "print(pcall(savestate.save, -2^31), pcall(savestate.load, 2^40), pcall(savestate.create, 1e300))\n"
         "stylus.set({x = 1e300, y = -1e300, touch = true}) joypad.set({A = 1e300, B = 0/0}) "
         "joypad.set(2^31, {})\n"
         "emu.set3dtransform(2, {1e300, 0/0, -1e300, 2^31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})\n"
         "emu.set3dtransform(0)\n"
         "emu.frameadvance()"},
        {"hook_ranges", 0,
         "local n = 0\n"
         "memory.registerread(0, 0x7FFFFFFF, function() n = n + 1 end) memory.registerread(0, 0x7FFFFFFF, "
         "nil)\n"
         "memory.registerwrite(0x80000000, -2147483648, function() end) memory.registerwrite(0, 2^31, nil)\n"
         "memory.registerexec(0xFFFFFFF0, 0x20, function() n = n + 1 end) memory.registerexec(0xFFFFFFFF, "
         "-2^40, nil)\n"
         "memory.registerwrite(0x02300000, 0xFFFFFFFF, function() end) memory.registerwrite(0x02300000, "
         "0xFFFFFFFF, nil)\n"
         "memory.registerwrite(1e300, 1e300, 'arm7', nil) memory.registerread(-1, -1, 'sub', nil)\n"
         "for i = 1, 2 do emu.frameadvance() end print('hooks ran', n)"},
        {"hooks_removing_themselves", 0,
         "local ran = 0\n"
         "for i = 0, 2999 do local a = 0x02300000 + (i % 5) * 4 + math.floor(i / 5) * 0x40\n"
         "  memory.registerwrite(a, 4, function() ran = ran + 1 memory.registerwrite(a, 4, nil) end) end\n"
         "memory.registerwrite(0x02300000, 4, function()\n"
         "  memory.registerwrite(0, 0x7FFFFFFF, nil) memory.registerwrite(0x02300000, 4, function() ran = "
         "ran + 1 end) end)\n"
         "for i = 1, 3 do emu.frameadvance() end print('ran', ran)"},
        {"wrong_types", 0,
         "print(pcall(gui.line, {}, 'x', nil, true)) print(pcall(memory.registerwrite, 'a', 'b', 'c'))\n"
         "print(pcall(emu.registerafter, 5)) print(pcall(bit.band, {}, 1)) print(pcall(gui.gdoverlay, "
         "string.rep('x', 20)))\n"
         "print(pcall(savestate.load, {})) print(pcall(joypad.set, 'x')) print(pcall(emu.addmenu, 5, 5))\n"
         "print(pcall(memory.setregister, {}, {})) print(pcall(memory.registerexec, print, print, print))\n"
         "print(pcall(emu.persistglobalvariables, 5)) print(pcall(emu.openscript, {})) "
         "print(pcall(copytable, 5))\n"
         "print(pcall(savestate.verify, 1), pcall(emu.setmenuiteminfo, nil, 5), pcall(stylus.set, 7))\n"
         "print(pcall(gui.text, 0, 0, setmetatable({}, {__tostring = function() return {} end})))\n"
         "print(pcall(print, setmetatable({}, {__tostring = function() error('in tostring') end})))"},
        {"recursion", 0,
         "local function f() return f() + 1 end print(pcall(f))\n"
         "local t = {} t.t = t print(t) print(pcall(tostring, setmetatable({}, {__tostring = function(s) "
         "return tostring(s) end})))\n"
         "local function co(n) return coroutine.wrap(function() return co(n + 1) end)() end print(pcall(co, "
         "1))\n"
         "local deep = {} for i = 1, 100000 do deep = {deep} end print(#tostring(deep) > 0)\n"
         "emu.frameadvance()"},
        // A hook reading its own address nests until Lua's limit on C calls stops the script.
        {"hook_recursion", 8,
         "memory.registerread(0x02000000, function() memory.readbyte(0x02000000) end)\n"
         "memory.readbyte(0x02000000) emu.frameadvance()"},
        {"deferred_and_text", 0,
         "for i = 1, 20000 do gui.pixel(0, 0) gui.text(0, 0, string.rep('W\\t', 100)) end\n"
         "print(string.rep('x', 100000)) emu.message(string.rep('m', 100000)) gui.osdtext(1e9, -1e9, 'x')\n"
         "emu.persistglobalvariables({x = 1e300, y = 0/0, z = {1, {2, {3}}}, w = -2^63})\n"
         "emu.frameadvance() emu.frameadvance()"},
        {"callback_error", 8,
         "emu.registerafter(function() error('boom') end) emu.frameadvance() emu.frameadvance()"},
        {"callback_error_object", 8, "emu.registerbefore(function() error({}) end)"},
        {"gui_error_in_tostring", 8,
         "gui.register(function() error(setmetatable({}, {__tostring = function() error('x') end})) end)"},
        {"hook_error_in_frame", 8,
         "memory.registerwrite(0x02300000, 4, function() error('hooked') end) while true do "
         "emu.frameadvance() end"},
        {"callback_removes_itself_and_fails", 8,
         "emu.registerafter(function() emu.registerafter(nil) error('gone') end) emu.frameadvance() "
         "emu.frameadvance()"},
        {"exit_error", 0, "emu.registerexit(function() error('exit boom') end) emu.frameadvance()"},
        {"frames_from_callbacks", 0,
         "emu.registerafter(function() emu.frameadvance() emu.emulateframe() emu.pause() end)\n"
         "memory.registerwrite(0x02300000, 4, function() emu.frameadvance() print(pcall(savestate.save, "
         "savestate.create())) end)\n"
         "for i = 1, 3 do emu.frameadvance() end"},
        {"frames_past_the_end", 0, "while true do emu.frameadvance() end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int code = 0;
        const std::string out =
            CommandOutput("timeout -k 5 120 " + runner + " " + PROBE + " --frames 3 --lua " +
                              Script(std::string(c.name) + ".lua", c.text),
                          &code);
        EXPECT_EQ(code, c.code) << out;
        for (const char* fault : {"runtime error", "Sanitizer", "PANIC", "Segmentation"})
            EXPECT_EQ(out.find(fault), std::string::npos) << out;
    }
}

TEST_F(LuaRunnerTest, InMemorySavestatesSaveVerifyAndLoad) {
    const std::string script = Script("state.lua", R"(
        local s = savestate.create()
        emu.frameadvance()
        savestate.save(s)
        savestate.verify(s)
        local before = memory.readdword(0x02300000)
        print("empty: " .. select(2, pcall(savestate.load, savestate.create())))
        local inFrame
        memory.registerwrite(0x02300000, 4, function() inFrame = select(2, pcall(savestate.save, s)) end)
        for i = 1, 5 do emu.frameadvance() end
        memory.registerwrite(0x02300000, 4, nil)
        local ok, e = pcall(savestate.verify, s)
        print("verify after frames: " .. tostring(ok) .. " " .. tostring(e):sub(1, 27))
        print("in a frame: " .. tostring(inFrame))
        savestate.load(s)
        print("count back: " .. tostring(memory.readdword(0x02300000) == before) .. " " .. before)
        emu.frameadvance()
        print("runs on: " .. memory.readdword(0x02300000))
    )");
    int code = 0;
    // A fixed start: the clock in the state follows the emulated time, not the host's.
    const std::string out = Run("--frames 30 --start-time \"2024-01-02 03:04:05\" --lua " + script, code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("empty: failed to load, savestate wasn't saved first."), std::string::npos) << out;
    EXPECT_NE(out.find("verify after frames: false failed to verify savestate!"), std::string::npos) << out;
    EXPECT_NE(out.find("in a frame: cannot call savestate.save() inside an emulation frame."),
              std::string::npos)
        << out;
    const size_t at = out.find("count back: true ");
    ASSERT_NE(at, std::string::npos) << out;
    const int before = std::atoi(out.c_str() + at + 17);
    const size_t on = out.find("runs on: ");
    ASSERT_NE(on, std::string::npos) << out;
    EXPECT_EQ(std::atoi(out.c_str() + on + 9), before + 1);
}

TEST_F(LuaRunnerTest, TwoScriptsRunSideBySide) {
    const std::string a =
        Script("a.lua", "for i = 1, 20 do emu.frameadvance() end print('a done ' .. emu.framecount())");
    const std::string b = Script(
        "b.lua", "emu.registerafter(function() if emu.framecount() == 15 then print('b saw 15') end end)");
    int code = 0;
    const std::string out = Run("--frames 40 --lua " + a + " --lua " + b, code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("a done 20"), std::string::npos) << out;
    EXPECT_NE(out.find("b saw 15"), std::string::npos) << out;
    // A script opens another beside it (relative to its own folder), up to sixteen in all.
    Script("child.lua", "print('child at ' .. emu.framecount())");
    const std::string opened =
        Run("--frames 5 --lua " + Script("parent.lua", "emu.openscript('child.lua')"), code);
    EXPECT_EQ(code, 0) << opened;
    EXPECT_NE(opened.find("child at 0"), std::string::npos) << opened;
    for (int i = 1; i <= 20; i++)
        Script("n" + std::to_string(i) + ".lua", "x = 1");
    const std::string many = Run(
        "--frames 5 --lua " + Script("many.lua", "for i = 1, 20 do emu.openscript('n' .. i .. '.lua') end"),
        code);
    EXPECT_EQ(code, 8) << many;
    EXPECT_NE(many.find("Too many script windows are already open."), std::string::npos) << many;
}

TEST_F(LuaRunnerTest, TheOnScreenDisplayIsTheSameOnEveryRunWithAStartTime) {
    const std::string script = Script("msg.lua", "emu.message('hello from the script')\n"

                                                 "gui.register(function() agg.lineColor(255, 0, 255, 255) "
                                                 "agg.noFill() agg.rectangle(150, 250, 200, 280) end)");
    const std::string shot1 = folder + "/osd1.png", shot2 = folder + "/osd2.png";
    int code = 0;
    const std::string args = " --frames 90 --osd --start-time \"2029-12-09 07:05:03\" --lua " + script;
    Run("--screenshot " + shot1 + args, code);
    ASSERT_EQ(code, 0);
    Run("--screenshot " + shot2 + args, code);
    ASSERT_EQ(code, 0);
    const Picture a = Read(shot1), b = Read(shot2);
    ASSERT_EQ(a.px.size(), b.px.size());
    EXPECT_TRUE(a.px == b.px) << "the clock, the counters and the message lines follow the emulated time";
    // White text pixels in the rows of the frame counter (y 25) and the clock (y 105), none in
    // the blue rows between the elements; the message line at (5, 120).
    auto whiteIn = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = 0; x < 256; x++)
                if (a.At(x, y)[0] == 255 && a.At(x, y)[1] == 255 && a.At(x, y)[2] == 255) n++;
        return n;
    };
    EXPECT_GT(whiteIn(25 - 4, 25 + 14), 20);
    EXPECT_GT(whiteIn(105 - 4, 105 + 14), 50);
    EXPECT_GT(whiteIn(120 - 4, 120 + 14), 50) << "the message line";
    EXPECT_EQ(whiteIn(140, 185), 0);
    // The agg rectangle's edge (magenta, anti-aliased over black) on the lower screen.
    const u8* edge = a.At(175, 250);
    EXPECT_GT(edge[0], 100);
    EXPECT_EQ(edge[1], 0);
    EXPECT_GT(edge[2], 100);
}

// The guest program gfx3d draws its scene once with identity projection and position matrices
// (over a blue clear colour); a script's transform moves it.
TEST_F(LuaRunnerTest, TheScriptTransformMovesTheSceneAndProjectionChangesCallTheScript) {
    const std::string image = std::string(VL_GUEST_ROMS_DIR) + "/gfx3d.nds";
    if (!HaveFile(image)) GTEST_SKIP() << "guest program gfx3d not built";
    const std::string events = Script("events.lua", R"(
        local n = 0
        emu.register3devent(function()
            n = n + 1
            print(string.format("event %d which %d diagonal %g %g %g %g", n, registered3devent_which,
                registered3devent_arg[1], registered3devent_arg[6], registered3devent_arg[11],
                registered3devent_arg[16]))
        end)
        emu.set3dtransform(1)
    )");
    int code = 0;
    const std::string shot = folder + "/plain.png", turned = folder + "/turned.png",
                      gone = folder + "/gone.png";
    std::string out = CommandOutput(std::string(VL_HEADLESS_PATH) + " " + image +
                                        " --frames 10 --screenshot " + shot + " --lua " + events,
                                    &code);
    ASSERT_EQ(code, 0) << out;
    // The identity projection set by the program, then the flush.
    EXPECT_NE(out.find("event 1 which 0 diagonal 1 1 1 1"), std::string::npos) << out;
    EXPECT_NE(out.find("event 2 which 0 diagonal 1 1 1 1"), std::string::npos) << out;
    EXPECT_EQ(out.find("event 3 "), std::string::npos) << out;
    // Mode 2 with a half turn about the view axis: every pixel of the scene goes to the opposite
    // place (the turn keeps the winding, so nothing is culled); mode 3 with a translation far
    // to the right leaves only the clear colour.
    const std::string half =
        Script("half.lua", "emu.set3dtransform(2, {-1,0,0,0, 0,-1,0,0, 0,0,1,0, 0,0,0,1})");
    const std::string away =
        Script("away.lua", "emu.set3dtransform(3, {1,0,0,0, 0,1,0,0, 0,0,1,0, 4,0,0,1})");
    out = CommandOutput(std::string(VL_HEADLESS_PATH) + " " + image + " --frames 10 --screenshot " + turned +
                            " --lua " + half,
                        &code);
    ASSERT_EQ(code, 0) << out;
    out = CommandOutput(std::string(VL_HEADLESS_PATH) + " " + image + " --frames 10 --screenshot " + gone +
                            " --lua " + away,
                        &code);
    ASSERT_EQ(code, 0) << out;
    const Picture a = Read(shot), b = Read(turned), c = Read(gone);
    ASSERT_EQ(a.px.size(), b.px.size());
    ASSERT_EQ(a.px.size(), c.px.size());
    // Compared where the plain picture is one colour over a 5 x 5 neighbourhood (edges may
    // differ by a pixel between the two rasterizations).
    int compared = 0, differing = 0, notClear = 0;
    for (int y = 2; y < 190; y++)
        for (int x = 2; x < 254; x++) {
            bool flat = true;
            for (int dy = -2; dy <= 2 && flat; dy++)
                for (int dx = -2; dx <= 2 && flat; dx++)
                    flat = std::equal(a.At(x, y), a.At(x, y) + 3, a.At(x + dx, y + dy));
            if (flat) {
                compared++;
                if (!std::equal(a.At(x, y), a.At(x, y) + 3, b.At(255 - x, 191 - y))) differing++;
            }
            const u8* p = c.At(x, y);
            if (p[0] != 0 || p[1] != 0 || p[2] != 255) notClear++;
        }
    EXPECT_GT(compared, 30000);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(notClear, 0);
    const u8* red = a.At(80, 80);
    ASSERT_EQ(red[0], 255) << "the triangle is where the test looks for it";
    ExpectPixel(b.At(255 - 80, 191 - 80), 255, 0, 0, "the triangle turned");
}

} // namespace
#endif
