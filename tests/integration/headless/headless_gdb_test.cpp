// A real debugger session against the headless runner: gdb-multiarch attached to the ARM9 of a
// guest program over the runner's debugger port.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "headless_run.h"
#include "test_images.h"

using namespace systest;

namespace {

std::string GuestImage(const char* name) {
    return std::string(VL_GUEST_ROMS_DIR) + "/" + name + ".nds";
}

// Returns from the test unless gdb-multiarch is installed (in CI it must be: scripts/setup).
#define VL_REQUIRE_GDB()                                                                                     \
    do {                                                                                                     \
        if (std::system("command -v gdb-multiarch >/dev/null 2>&1") != 0) {                                  \
            if (TestImages_InCi()) GTEST_FAIL() << "gdb-multiarch is not installed; CI runs every test";     \
            GTEST_SKIP() << "gdb-multiarch is not installed (Debian package gdb-multiarch)";                 \
        }                                                                                                    \
    } while (0)

struct Session {
    std::string runner, gdb;
};

// Starts the runner with runnerArgs and a debugger port, waits (however loaded the machine) until
// it names the port, runs the gdb commands against it, then either waits for the runner to end
// or, with stopRunner, ends it. The runner's output ends with "runner-exit: N". With pressCtrlC,
// once gdb has continued the processor it gets one SIGINT, as from a terminal's Ctrl+C.
Session RunSession(const std::string& runnerArgs, const std::string& commands, bool stopRunner,
                   bool pressCtrlC = false) {
    const std::string script = TempPath("session.gdb"), runOut = TempPath("runner.out"),
                      gdbOut = TempPath("gdb.out");
    // --foreground: timeout hands a signal to gdb alone. Without it timeout also sends it to its
    // process group, so gdb gets a second SIGINT, which (when it comes after the first was taken)
    // makes gdb give up waiting for the stop and disconnect.
    const std::string gdb = "timeout --foreground -s KILL 240 gdb-multiarch -batch -nx -x '" + script +
                            "' >'" + gdbOut + "' 2>&1";
    // One SIGINT, once the stub has taken the continue: the runner prints UNSTALL when it resumes
    // the processor, with the stub's diagnostics on (its output line-buffered, so the line is in
    // the file as soon as printed).
    const std::string runGdb = pressCtrlC
                                   ? gdb + " & g=$!; for i in $(seq 2400); do grep -q UNSTALL '" + runOut +
                                         "' && break; sleep 0.1; done; kill -INT $g; wait $g; "
                                   : gdb + "; ";
    std::ofstream(script) << "set architecture armv5te\nset confirm off\nset pagination off\n"
                             "set remotetimeout 60\ntarget remote 127.0.0.1:@PORT@\n"
                          << commands;
    const std::string cmd =
        std::string(pressCtrlC ? "GDBSTUB_DEBUG=1 " : "") + "timeout -s KILL 300 stdbuf -oL '" +
        RunnerPath() + "' " + runnerArgs + " --arm9gdb 0 >'" + runOut + "' 2>&1 & pid=$!; " +
        "for i in $(seq 1200); do grep -q 'debugger port is' '" + runOut + "' && break; sleep 0.1; done; " +
        "port=$(sed -n 's/.*ARM9 debugger port is 127.0.0.1:\\([0-9]*\\).*/\\1/p' '" + runOut + "'); " +
        "sed -i \"s/@PORT@/$port/\" '" + script + "'; " + runGdb + (stopRunner ? "kill $pid; " : "") +
        "wait $pid; echo \"runner-exit: $?\" >>'" + runOut + "'";
    Session s;
    if (std::system(cmd.c_str()) == -1) return s;
    std::ifstream in(runOut), g(gdbOut);
    s.runner.assign(std::istreambuf_iterator<char>(in), {});
    s.gdb.assign(std::istreambuf_iterator<char>(g), {});
    for (const std::string& f : {script, runOut, gdbOut})
        std::remove(f.c_str());
    return s;
}

bool Has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

// gdbtarget held at its first instruction (--gdb-wait), its symbols loaded, the commands run.
Session HeldGdbTargetSession(const std::string& rom, const std::string& commands) {
    const std::string elf = std::string(VL_GUEST_ROMS_DIR) + "/gdbtarget/arm9.elf";
    return RunSession(Quote(rom) + " --until-poweroff --gdb-wait", "file " + elf + "\n" + commands, false);
}

// The session detached and the program ran on to its own verdict.
void ExpectDetachedAndPassed(const Session& s) {
    EXPECT_TRUE(Has(s.gdb, "[Inferior 1 (Remote target) detached]")) << s.gdb;
    EXPECT_TRUE(Has(s.runner, "PASS")) << s.runner;
    EXPECT_TRUE(Has(s.runner, "runner-exit: 0")) << s.runner;
}

// Held at the first instruction (--gdb-wait): a breakpoint at a symbol, registers, memory, a
// step, a second hit with the next argument, a watchpoint on the stored sum, and a detach after
// which the program runs to its own verdict.
TEST_F(HeadlessRunnerTest, GdbBreaksStepsWatchesAndDetaches) {
    VL_REQUIRE_GDB();
    const std::string rom = GuestImage("gdbtarget");
    VL_REQUIRE_GUEST_IMAGE(rom);
    const Session s = HeldGdbTargetSession(rom, "info registers pc\n"
                                                "break gdb_break_here\ncontinue\ninfo registers pc r0\n"
                                                "x/4wx &gdb_table\nstepi\ninfo registers pc\n"
                                                "continue\ninfo registers r0\ndelete\n"
                                                "watch *(unsigned int *)&gdb_watched\ncontinue\n"
                                                "print/x *(unsigned int *)&gdb_watched\ndelete\ndetach\n");
    const std::string& g = s.gdb;
    EXPECT_TRUE(Has(g, "<_start>\n")) << g; // the first instruction
    EXPECT_TRUE(Has(g, "Breakpoint 1, 0x")) << g;
    EXPECT_TRUE(Has(g, "<gdb_break_here>\n")) << g;
    EXPECT_TRUE(Has(g, "r0             0x0 ")) << g; // first call: i = 0
    EXPECT_TRUE(Has(g, "0x11111111\t0x22222222\t0x33333333\t0x44444444")) << g;
    EXPECT_TRUE(Has(g, "<gdb_break_here+4>")) << g;  // one ARM instruction on
    EXPECT_TRUE(Has(g, "r0             0x1 ")) << g; // second call: i = 1
    EXPECT_TRUE(Has(g, "Hardware watchpoint 2")) << g;
    EXPECT_TRUE(Has(g, "Old value = 0\nNew value = 2863311552")) << g;
    EXPECT_TRUE(Has(g, " in main ()")) << g; // the store is main's
    EXPECT_TRUE(Has(g, "$1 = 0xaaaaaac0")) << g;
    ExpectDetachedAndPassed(s);
    // Stops and resumes print nothing without the stub's diagnostics.
    EXPECT_FALSE(Has(s.runner, "STALL")) << s.runner;
}

// Watches on the words a long BIOS service (a fill run in slices) writes: the service is host code,
// so the processor stops where the service returns, with all of it done, whichever slice wrote
// the watched word (the last one: no hang while the stop waited for an instruction; the first,
// in the call itself: the rest is filled too).
TEST_F(HeadlessRunnerTest, GdbWatchInsideALongBiosServiceStopsWhereItReturns) {
    VL_REQUIRE_GDB();
    const std::string rom = GuestImage("gdbtarget");
    VL_REQUIRE_GUEST_IMAGE(rom);
    const Session s =
        HeldGdbTargetSession(rom, "watch *((unsigned int *)&gdb_fill + 98303)\ncontinue\n"
                                  "print/x *(unsigned int *)&gdb_fill\ndelete\n"
                                  "watch *(unsigned int *)&gdb_fill\ncontinue\n"
                                  "print/x *((unsigned int *)&gdb_fill + 98303)\ndelete\ndetach\n");
    const std::string& g = s.gdb;
    EXPECT_TRUE(Has(g, "Old value = 0\nNew value = 1515870810")) << g; // 0x5A5A5A5A at the end
    EXPECT_TRUE(Has(g, "$1 = 0x5a5a5a5a")) << g;
    EXPECT_TRUE(Has(g, "Old value = 1515870810\nNew value = 3284386755")) << g; // 0xC3C3C3C3 first
    EXPECT_TRUE(Has(g, "$2 = 0xc3c3c3c3")) << g;                                // ... and last
    // Stopped after the service; gdb steps over what it takes for the storing instruction (the
    // return), so it reports main after the call.
    EXPECT_TRUE(Has(g, " in main ()")) << g;
    ExpectDetachedAndPassed(s);
}

// Continued to its end, the program powers off and the run ends: gdb hears that it exited, where
// it would otherwise see its connection closed.
TEST_F(HeadlessRunnerTest, GdbContinuedToTheEndHearsTheProgramExit) {
    VL_REQUIRE_GDB();
    const std::string rom = GuestImage("gdbtarget");
    VL_REQUIRE_GUEST_IMAGE(rom);
    const Session s = HeldGdbTargetSession(rom, "continue\n");
    EXPECT_TRUE(Has(s.gdb, "[Inferior 1 (Remote target) exited normally]")) << s.gdb;
    EXPECT_FALSE(Has(s.gdb, "Remote connection closed")) << s.gdb;
    EXPECT_TRUE(Has(s.runner, "PASS")) << s.runner;
    EXPECT_TRUE(Has(s.runner, "runner-exit: 0")) << s.runner;
}

// Without --gdb-wait the program runs until a debugger connects, which stops it; continued, it
// runs until Ctrl+C stops it again; after the detach it runs on until the runner is ended.
TEST_F(HeadlessRunnerTest, GdbStopsARunningProgramOnConnectAndOnCtrlC) {
    VL_REQUIRE_GDB();
    const std::string rom = GuestImage("desktop");
    VL_REQUIRE_GUEST_IMAGE(rom);
    const Session s = RunSession(Quote(rom) + " --frames 100000000",
                                 "info registers pc\ncontinue\ninfo registers pc\ndetach\n", true, true);
    EXPECT_TRUE(Has(s.gdb, "pc             0x")) << s.gdb;
    EXPECT_TRUE(Has(s.gdb, "Program received signal SIGINT, Interrupt.")) << s.gdb;
    EXPECT_TRUE(Has(s.gdb, "[Inferior 1 (Remote target) detached]")) << s.gdb;
    EXPECT_TRUE(Has(s.runner, "runner-exit: 143")) << s.runner; // ended by SIGTERM, still running
}

// A connection that closes before the processor has stopped for it leaves the program running
// (no debugger ever saw it stopped, none would continue it).
TEST_F(HeadlessRunnerTest, GdbConnectionThatLeavesAtOnceLetsTheRunGoOn) {
    const std::string rom = GuestImage("desktop");
    VL_REQUIRE_GUEST_IMAGE(rom);
    const std::string out = TempPath("leave.out");
    const std::string cmd =
        "timeout -s KILL 240 '" + RunnerPath() + "' " + Quote(rom) + " --frames 300 --arm9gdb 0 >'" + out +
        "' 2>&1 & pid=$!; for i in $(seq 1200); do grep -q 'debugger port is' '" + out +
        "' && break; sleep 0.1; done; port=$(sed -n 's/.*port is 127.0.0.1:\\([0-9]*\\).*/\\1/p' '" + out +
        "'); exec 3<>/dev/tcp/127.0.0.1/$port; exec 3>&-; wait $pid; echo \"exit: $?\" >>'" + out + "'";
    const std::string script = TempPath("leave.sh"); // bash: /dev/tcp
    std::ofstream(script) << cmd << "\n";
    ASSERT_NE(std::system(("bash '" + script + "'").c_str()), -1);
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::remove(out.c_str());
    std::remove(script.c_str());
    EXPECT_TRUE(Has(text, "exit: 0")) << text;
}

// The options: ports in range, the address an IPv4 one, the companions with a port, two ports.
TEST_F(HeadlessRunnerTest, GdbOptionsAreChecked) {
    const std::string rom = GuestImage("gdbtarget");
    VL_REQUIRE_GUEST_IMAGE(rom);
    struct Case {
        const char* args;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {"--arm9gdb 70000", 1, "--arm9gdb takes a TCP port 1-65535"},
        {"--arm7gdb x", 1, "--arm7gdb takes a TCP port"},
        {"--gdb-wait", 1, "go with --arm9gdb or --arm7gdb"},
        {"--arm9gdb 0 --gdb-address localhost", 1, "--gdb-address takes an IPv4 address"},
        {"--arm9gdb 4000 --arm7gdb 4000", 1, "two different ports"},
        {"--arm9gdb 0 --gdb-address 192.0.2.1", 1, "cannot open the ARM9 debugger port 0 on 192.0.2.1"},
        {"--arm9gdb 0 --arm7gdb 0", 0, "the ARM7 debugger port is 127.0.0.1:"},
    };
    for (const Case& c : cases) {
        const Result r = RunHeadless(Quote(rom) + " --frames 2 " + c.args);
        ASSERT_TRUE(r.exited) << c.args;
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.output;
        EXPECT_TRUE(Has(r.output, c.says)) << c.args << "\n" << r.output;
    }
}

} // namespace
