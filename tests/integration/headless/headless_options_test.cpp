// The runner's own options as the shared parser reads them: each takes a good value into its
// field and refuses a bad one with its own words; the desktop's options are refused, and the
// table covers every option the runner lists.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "frontend/headless/runner_options.h"

namespace {

// Builds small command lines, runs them through the shared parser and checks what lands in the
// runner's option fields or which refusal text comes back. A single helper does each parse on
// fresh option objects, so no case sees values left by another. The main test walks a table with
// one accepted and one refused command line per option, then compares the table with the
// registered option list in both directions. The second test covers names the runner must refuse
// and what its help text shows.
struct Parsed {
    // Holds no meaningful value until the parse has returned; it has no initializer.
    bool ok;
    std::string error;
    RunnerOptions ro;
    CmdLineOptions o;
};

// Registers the runner's options, parses a made-up command line and returns everything a check may
// need. The caller passes only the arguments after the program name.
Parsed ParseRunner(const std::vector<std::string>& args) {
    Parsed p;
    // Must come before the parse: CmdLine_Parse is handed only p.o, so this call is what ties the
    // runner's options to the fields of p.ro.
    AddRunnerOptions(p.o, p.ro);
    std::vector<const char*> argv = {"vexlora-headless"};
    // Taken by reference because argv stores bare pointers into these strings; a copy made per
    // iteration would be gone before the parse reads it.
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    // The count includes the program name, so {"--frames", "120"} is passed as 3. No null pointer
    // ends the array, which leaves the count as its only bound.
    p.ok = CmdLine_Parse(p.o, (int)argv.size(), argv.data());
    // Copied whether or not the parse succeeded, so checks can compare the text without looking at
    // ok first.
    p.error = p.o.errorText;
    return p;
}

struct OptionRow {
    // The name without its dashes, spelled as in the registered spec, since the coverage check at
    // the end of the test compares the two.
    std::string option;
    std::vector<std::string> good;
    // Looks at the parsed fields and may look at a neighbour too: the arm9gdb row also wants
    // gdbPorts[1] still at -1, so a port stored in the wrong slot fails.
    std::function<bool(const RunnerOptions&)> took;
    std::vector<std::string> bad;
    // Only the start of the expected message. The video-filter row stops at the opening bracket,
    // so its text does not depend on the list of filters.
    std::string refusal;
};

TEST(HeadlessOptions, EveryOptionTakesAGoodValueAndRefusesABadOne) {
    using R = const RunnerOptions&;
    // Bad values sit close to the limit where there is one: port 65536 is one too many, and 29
    // February exists in 2024 but not in 2023. A following "--hash" is refused as a value for
    // --keys, while "-1" after --arm7gdb is taken as the value and then refused by range.
    const std::vector<OptionRow> rows = {
        {"frames",
         {"--frames", "120"},
         [](R r) { return r.frames == 120; },
         {"--frames", "12x"},
         "--frames needs a frame count, not '12x'"},
        {"keys",
         {"--keys", "60:START 64:"},
         [](R r) { return r.keys == "60:START 64:"; },
         {"--keys", "--hash"},
         "Option --keys needs a value, not the option \"--hash\""},
        {"touch",
         {"--touch=100:128,96 104:"},
         [](R r) { return r.touch == "100:128,96 104:"; },
         {"--touch"},
         "Option --touch needs a value"},
        {"screenshot",
         {"--screenshot", "a.png"},
         [](R r) { return r.screenshot == "a.png"; },
         {"--screenshot", ""},
         "--screenshot needs a file name"},
        {"screenshot-every",
         {"--screenshot-every", "5", "shots"},
         [](R r) { return r.screenshotEvery == 5 && r.screenshotDir == "shots"; },
         {"--screenshot-every", "0", "shots"},
         "--screenshot-every needs a frame interval N >= 1, not '0'"},
        {"battery-dir",
         {"--battery-dir", "saves"},
         [](R r) { return r.batteryDir == "saves"; },
         {"--battery-dir="},
         "--battery-dir needs a folder"},
        {"wav",
         {"--wav", "a.wav"},
         [](R r) { return r.wav == "a.wav"; },
         {"--wav", ""},
         "--wav needs a file name"},
        {"start-time",
         {"--start-time", "2024-02-29 23:59:58"},
         [](R r) { return r.startTime == "2024-02-29 23:59:58"; },
         {"--start-time", "2023-02-29 00:00:00"},
         "--start-time needs a time \"YYYY-MM-DD HH:MM:SS\", not '2023-02-29 00:00:00'"},
        {"cheats",
         {"--cheats", "c.vlc"},
         [](R r) { return r.cheats == "c.vlc"; },
         {"--cheats", ""},
         "--cheats needs a cheat file (\".vlc\")"},
        {"mic-wav",
         {"--mic-wav", "m.wav"},
         [](R r) { return r.micWav == "m.wav"; },
         {"--mic-wav="},
         "--mic-wav needs a WAV file"},
        {"cheat-db",
         {"--cheat-db", "usrcheat.dat"},
         [](R r) { return r.cheatDb == "usrcheat.dat"; },
         {"--cheat-db", ""},
         "--cheat-db needs an R4 cheat database (\"usrcheat.dat\")"},
        {"list-cheats",
         {"--list-cheats"},
         [](R r) { return r.listCheats; },
         {"--list-cheats=2"},
         "Option --list-cheats takes 0 or 1, not \"2\""},
        {"apply-cheats",
         {"--apply-cheats", "1,3"},
         [](R r) { return r.applyCheats == "1,3"; },
         {"--apply-cheats", ""},
         "--apply-cheats needs entry numbers N,M,..."},
        {"wifi-level",
         {"--wifi-level", "65535"},
         [](R r) { return r.wifiLevel == 65535; },
         {"--wifi-level", "1"},
         "--wifi-level takes 0 (off), 10000 (normal) or 65535 (compatibility), not '1'"},
        {"wifi-mode",
         {"--wifi-mode", "ap"},
         [](R r) { return r.wifiMode == "ap"; },
         {"--wifi-mode", "infra"},
         "--wifi-mode takes adhoc or ap, not 'infra'"},
        {"wifi-address",
         {"--wifi-address", "192.168.1.255"},
         [](R r) { return r.wifiAddress == "192.168.1.255"; },
         {"--wifi-address", "192.168.1"},
         "--wifi-address takes an IPv4 address such as 192.168.1.255, not '192.168.1'"},
        {"arm9gdb",
         {"--arm9gdb", "0"},
         [](R r) { return r.gdbPorts[0] == 0 && r.gdbPorts[1] == -1; },
         {"--arm9gdb", "65536"},
         "--arm9gdb takes a TCP port 1-65535 (0: any free one), not '65536'"},
        {"arm7gdb",
         {"--arm7gdb=20001"},
         [](R r) { return r.gdbPorts[1] == 20001 && r.gdbPorts[0] == -1; },
         {"--arm7gdb", "-1"},
         "--arm7gdb takes a TCP port 1-65535 (0: any free one), not '-1'"},
        {"gdb-wait",
         {"--gdb-wait=on"},
         [](R r) { return r.gdbWait; },
         {"--gdb-wait=maybe"},
         "Option --gdb-wait takes 0 or 1, not \"maybe\""},
        {"gdb-address",
         {"--gdb-address", "0.0.0.0"},
         [](R r) { return r.gdbAddress == "0.0.0.0"; },
         {"--gdb-address", "localhost"},
         "--gdb-address takes an IPv4 address such as 192.168.1.2, not 'localhost'"},
        {"load-state",
         {"--load-state", "s.vlt"},
         [](R r) { return r.loadState == "s.vlt"; },
         {"--load-state", ""},
         "--load-state needs a file name"},
        {"save-state",
         {"--save-state", "s.vlt"},
         [](R r) { return r.saveState == "s.vlt"; },
         {"--save-state="},
         "--save-state needs a file name"},
        {"movie-read-write",
         {"--movie-read-write"},
         [](R r) { return r.movieReadWrite; },
         {"--movie-read-write=yes"},
         "Option --movie-read-write takes 0 or 1, not \"yes\""},
        {"movie-from-state",
         {"--movie-from-state=true"},
         [](R r) { return r.movieFromState; },
         {"--movie-from-state=x"},
         "Option --movie-from-state takes 0 or 1, not \"x\""},
        {"movie-sram",
         {"--movie-sram", "m.vlv"},
         [](R r) { return r.movieSram == "m.vlv"; },
         {"--movie-sram", ""},
         "--movie-sram needs a save file (\".vlv\")"},
        {"hash",
         {"--hash=1"},
         [](R r) { return r.hash; },
         {"--hash=2"},
         "Option --hash takes 0 or 1, not \"2\""},
        {"until-poweroff",
         {"--until-poweroff"},
         [](R r) { return r.untilPoweroff; },
         {"--until-poweroff="},
         "Option --until-poweroff takes 0 or 1, not \"\""},
        {"print-fps",
         {"--print-fps"},
         [](R r) { return r.printFps; },
         {"--print-fps=no"},
         "Option --print-fps takes 0 or 1, not \"no\""},
        {"video-filter",
         {"--video-filter", "hq4x"},
         [](R r) { return r.videoFilter == "hq4x"; },
         {"--video-filter", "hq5x"},
         "--video-filter takes a filter name ("},
        {"lua",
         {"--lua", "a.lua", "--lua=b.lua"},
         [](R r) {
             // Repeating the option adds to the list in command-line order, and the "--lua x" and
             // "--lua=x" spellings can be mixed.
             return r.lua == std::vector<std::string>{"a.lua", "b.lua"};
         },
         {"--lua", ""},
         "--lua needs a Lua script file"},
        {"osd", {"--osd"}, [](R r) { return r.osd; }, {"--osd=3"}, "Option --osd takes 0 or 1, not \"3\""},
    };
    // A set, so two rows for the same option count once in the size comparison below.
    std::set<std::string> covered;
    for (const OptionRow& row : rows) {
        covered.insert(row.option);
        const Parsed good = ParseRunner(row.good);
        EXPECT_TRUE(good.ok) << row.option << ": " << good.error;
        EXPECT_TRUE(row.took(good.ro)) << row.option << ": the value did not land in its field";
        const Parsed bad = ParseRunner(row.bad);
        EXPECT_FALSE(bad.ok) << row.option << ": a bad value taken";
        // rfind with position 0 can match only at the very start: it gives 0 when the message
        // begins with the refusal and npos otherwise, even if the words occur later.
        EXPECT_EQ(bad.error.rfind(row.refusal, 0), 0u) << row.option << ": " << bad.error;
    }
    // A flag given =0 is off, not merely given.
    EXPECT_FALSE(ParseRunner({"--hash=0"}).ro.hash);
    // The screenshot folder is the next argument, whatever it looks like but an option.
    EXPECT_EQ(ParseRunner({"--screenshot-every", "5"}).error, "--screenshot-every needs a folder after N");
    // An empty argument is present but unusable, so its message differs from the one for a missing
    // folder.
    EXPECT_EQ(ParseRunner({"--screenshot-every", "5", ""}).error,
              "--screenshot-every needs a folder after N, not an empty text");
    // Searched for anywhere in the message, because these words come after the option's name.
    EXPECT_NE(ParseRunner({"--screenshot-every", "5", "--hash"}).error.find("needs a value, not the option"),
              std::string::npos);
    // The runner's options and the shared ones mix in any order, and the game image stays apart.
    const Parsed mixed = ParseRunner({"--frames", "3", "--disable-sound", "g.nds", "--hash"});
    // The game image stands between two options here, so this also shows that --disable-sound does
    // not swallow "g.nds" as its value.
    EXPECT_TRUE(mixed.ok && mixed.ro.frames == 3 && mixed.ro.hash && mixed.o.disableSound == 1 &&
                mixed.o.ndsFile == "g.nds")
        << mixed.error;
    // Every option the runner lists has its row.
    CmdLineOptions listed;
    // Needed only because registration wants a target; nothing is parsed into it.
    RunnerOptions unused;
    AddRunnerOptions(listed, unused);
    for (const CmdLineOptionSpec& s : listed.extraSpecs)
        EXPECT_TRUE(covered.count(s.name)) << "--" << s.name << " has no row";
    // The loop above finds options without a row; equal sizes then rule out the reverse, a row
    // whose option is no longer registered, which would leave covered one larger.
    EXPECT_EQ(covered.size(), listed.extraSpecs.size());
}

TEST(HeadlessOptions, TheDesktopsOwnOptionsAreRefusedAndLeftOutOfTheHelp) {
    for (const char* name : {"start-paused", "windowed-fullscreen", "disable-limiter"}) {
        const Parsed p = ParseRunner({std::string("--") + name, "g.nds"});
        EXPECT_FALSE(p.ok) << name;
        // The check ends at the colon, so the explanation that follows can be reworded freely.
        EXPECT_EQ(p.error.rfind(std::string("--") + name + " is the desktop program's: ", 0), 0u) << p.error;
        // The dashes are part of the search, so the bare word may still occur in the help.
        EXPECT_EQ(CmdLine_HelpText(p.o).find(std::string("--") + name), std::string::npos) << name;
    }
    // With no arguments only the registered options matter; the parse result is deliberately not
    // checked.
    const Parsed p = ParseRunner({});
    // --load-slot has no row in the table above, so it is not among the runner's own options, yet
    // the help must still list it together with its range.
    EXPECT_NE(CmdLine_HelpText(p.o).find("--load-slot N"), std::string::npos);
    EXPECT_NE(CmdLine_HelpText(p.o).find("[0-9, 10 = 0]"), std::string::npos);
}

} // namespace
