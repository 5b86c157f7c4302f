// The runner's own options as specs of the shared parser: each takes its value into
// RunnerOptions as the parser reads it, or says why not.
#include <arpa/inet.h>
#include <netinet/in.h>

#include "frontend/headless/runner_options.h"
#include "system/video_filter.h"
#include "system/wifi_link.h"
#include "utils/calendar_time.h"

namespace {

using Take = std::function<std::string(const std::string&)>;

// A value taken as it stands; an empty one refused with what the option needs (none: taken).
Take Text(std::string& out, std::string needs = {}) {
    // The returned function holds out by reference and needs by copy, because it runs later, when
    // the parser reaches the option. The string behind out must therefore outlive the spec, while
    // the message may be a temporary.
    return [&out, needs](const std::string& v) -> std::string {
        // Tested before the store, so a refused empty value leaves out as it was. Without a needs
        // text, as for --keys and --touch, an empty value is taken like any other.
        if (v.empty() && !needs.empty()) return needs;
        out = v;
        return {};
    };
}

// Only the exact text "1" sets the flag; any other text clears it. The result is always the empty
// string, so a flag never refuses its value.
Take Flag(bool& out) {
    return [&out](const std::string& v) -> std::string {
        out = v == "1";
        return {};
    };
}

// A count; else "NAME needs/takes ...".
Take Count(long& out, std::function<bool(long)> fits, std::string fault) {
    return [&out, fits, fault](const std::string& v) -> std::string {
        // The order matters: the parse fills out, and fits then looks at that same variable, so a
        // failed parse never reaches fits. A number that parses but does not fit has already been
        // stored when the message goes back. For example, --wifi-level 5 gives "--wifi-level takes
        // 0 (off), 10000 (normal) or 65535 (compatibility), not '5'".
        if (!CmdLine_ParseCount(v, out) || !fits(out)) return fault + ", not '" + v + "'";
        return {};
    };
}

// A value a check accepts; else "fault, not 'V'".
Take Checked(std::string& out, std::function<bool(const std::string&)> good, std::string fault) {
    return [&out, good, fault](const std::string& v) -> std::string {
        // Stored before the check, unlike in Text, so out holds the refused value too. Whoever
        // reads it must first know that no fault was returned.
        out = v;
        if (!good(v)) return fault + ", not '" + v + "'";
        return {};
    };
}

bool IsIpv4(const std::string& v) {
    in_addr a{};
    return inet_pton(AF_INET, v.c_str(), &a) == 1;
}

// Adds no range of its own, which leaves CmdLine_ParseCount as the only test of the --frames
// value.
bool Any(long) {
    return true;
}

} // namespace

// The specs keep references into ro, so ro must stay alive and in place for as long as o may be
// used to parse. Both extraSpecs and leftOut are assigned whole, which replaces anything they held
// before the call.
void AddRunnerOptions(CmdLineOptions& o, RunnerOptions& ro) {
    // The name is passed in only to build the message, so it has to match the name of the spec
    // that uses it.
    const auto gdbPort = [](long& port, const std::string& name) {
        // Only the upper end is tested here: 65535 passes and 65536 is refused. 0 passes as well,
        // as the request for any free port.
        return Count(
            port, [](long p) { return p <= 65535; },
            "--" + name + " takes a TCP port 1-65535 (0: any free one)");
    };
    // Built apart from the list because this option takes two values: N goes through Count, where
    // 0 is refused, and DIR through takeSecond. That member has to be set before the list below
    // copies the spec.
    CmdLineOptionSpec screenshotEvery{"screenshot-every", true, "N DIR",
                                      "Write both screens every N frames into DIR",
                                      Count(
                                          ro.screenshotEvery, [](long n) { return n != 0; },
                                          "--screenshot-every needs a frame interval N >= 1")};
    screenshotEvery.takeSecond = [&ro](const char* dir) -> std::string {
        // A null pointer means that nothing followed N. It must be caught before the assignment
        // below, as a std::string cannot be made from null.
        if (!dir) return "--screenshot-every needs a folder after N";
        ro.screenshotDir = dir;
        // Any fault text found here is passed on unchanged, and it takes precedence over the
        // message for an empty folder. The folder is already stored by then, even if it is
        // refused.
        if (std::string fault = CmdLine_ValueFault("--screenshot-every", ro.screenshotDir); !fault.empty())
            return fault;
        // An argument given as "" is not null, so it gets past the first test and needs this one.
        if (ro.screenshotDir.empty()) return "--screenshot-every needs a folder after N, not an empty text";
        return {};
    };
    // Each take function sees only its own value, so nothing here checks that options fit
    // together, such as --list-cheats with --cheat-db, or that a script or entry list is well
    // formed. The fault texts spell out the option name by hand, so renaming an option means
    // changing both. In gdbPorts, index 0 is the ARM9 and index 1 the ARM7.
    o.extraSpecs = {
        {"frames", true, "N",
         "Run N frames, then exit (default " + std::to_string(DEFAULT_FRAMES) + "; " +
             std::to_string(DEFAULT_FRAMES_UNTIL_POWEROFF) + " with --until-poweroff)",
         Count(ro.frames, Any, "--frames needs a frame count")},
        {"keys", true, "SCRIPT", "Keys held from a frame on, e.g. \"60:START 64: 120:A+B 124:\"",
         Text(ro.keys)},
        {"touch", true, "SCRIPT", "Touch positions from a frame on, e.g. \"100:128,96 104:\"",
         Text(ro.touch)},
        {"screenshot", true, "FILE.png", "Write both screens (upper above lower) after the last frame",
         Text(ro.screenshot, "--screenshot needs a file name")},
        screenshotEvery,
        {"battery-dir", true, "DIR", "Keep the game card's save file (\".vlv\") in DIR",
         Text(ro.batteryDir, "--battery-dir needs a folder")},
        {"wav", true, "FILE.wav", "Record the emulated sound to FILE.wav",
         Text(ro.wav, "--wav needs a file name")},
        {"start-time", true, "\"YYYY-MM-DD HH:MM:SS\"",
         "Fixed time the run starts at instead of the host clock, for repeatable runs",
         Checked(
             ro.startTime,
             [](const std::string& v) {
                 // Parsed only to test the form; t is dropped and ro.startTime keeps the text, so
                 // its user has to parse it again.
                 CalendarTime t;
                 return CalendarTime::Parse(v, t);
             },
             "--start-time needs a time \"YYYY-MM-DD HH:MM:SS\"")},
        {"cheats", true, "FILE.vlc",
         "Apply the cheats of FILE.vlc every frame instead of the game's own list",
         Text(ro.cheats, "--cheats needs a cheat file (\".vlc\")")},
        {"mic-wav", true, "FILE.wav",
         "Feed the microphone from FILE.wav (PCM, 8 or 16 bits, mono or stereo) while the key MIC of --keys "
         "is held",
         Text(ro.micWav, "--mic-wav needs a WAV file")},
        {"cheat-db", true, "FILE.dat", "Read the game's cheats from the R4 cheat database FILE.dat",
         Text(ro.cheatDb, "--cheat-db needs an R4 cheat database (\"usrcheat.dat\")")},
        {"list-cheats", false, "", "Print the --cheat-db entries of the game, numbered from 1, and exit",
         Flag(ro.listCheats)},
        {"apply-cheats", true, "N,M,...", "Enable these --cheat-db entries for the run",
         Text(ro.applyCheats, "--apply-cheats needs entry numbers N,M,...")},
        {"wifi-level", true, "N", "Wireless emulation level: 0 off, 10000 normal, 65535 compatibility",
         Count(
             ro.wifiLevel,
             [](long l) {
                 // Just these three levels pass, not the range between them: 9999 is refused. The
                 // help and fault texts repeat the numbers by hand and must follow the constants
                 // if those change.
                 return l == WIFI_LINK_OFF || l == WIFI_LINK_NORMAL || l == WIFI_LINK_COMPATIBILITY;
             },
             "--wifi-level takes 0 (off), 10000 (normal) or 65535 (compatibility)")},
        {"wifi-mode", true, "adhoc|ap",
         "Ad-hoc link between runners over UDP (default), or the access point through libpcap",
         Checked(
             ro.wifiMode, [](const std::string& v) { return v == "adhoc" || v == "ap"; },
             "--wifi-mode takes adhoc or ap")},
        {"wifi-address", true, "ADDR",
         "Address the ad-hoc link binds and sends to; without it the link stays on the loopback network",
         Checked(ro.wifiAddress, IsIpv4, "--wifi-address takes an IPv4 address such as 192.168.1.255")},
        {"arm9gdb", true, "PORT",
         "Let a GDB remote debugger attach to the ARM9 on TCP PORT (0: any free port)",
         gdbPort(ro.gdbPorts[0], "arm9gdb")},
        {"arm7gdb", true, "PORT",
         "Let a GDB remote debugger attach to the ARM7 on TCP PORT (0: any free port)",
         gdbPort(ro.gdbPorts[1], "arm7gdb")},
        {"gdb-wait", false, "", "Hold the processors at their first instruction until the debugger continues",
         Flag(ro.gdbWait)},
        {"gdb-address", true, "ADDR",
         "Address the debugger ports listen on; without it only this machine (127.0.0.1) can attach",
         Checked(ro.gdbAddress, IsIpv4, "--gdb-address takes an IPv4 address such as 192.168.1.2")},
        {"load-state", true, "FILE", "Load the savestate FILE before the first frame",
         Text(ro.loadState, "--load-state needs a file name")},
        {"save-state", true, "FILE", "Write a savestate into FILE after the last frame",
         Text(ro.saveState, "--save-state needs a file name")},
        {"movie-read-write", false, "",
         "Play the --play-movie read+write: a savestate loaded then cuts the movie and records on",
         Flag(ro.movieReadWrite)},
        {"movie-from-state", false, "",
         "Record the --record-movie from a savestate of the running machine written beside it (.vlt)",
         Flag(ro.movieFromState)},
        {"movie-sram", true, "FILE.vlv", "Record the --record-movie from power-on with this save memory",
         Text(ro.movieSram, "--movie-sram needs a save file (\".vlv\")")},
        {"hash", false, "", "Print a hash of both screens and of main RAM after the last frame",
         Flag(ro.hash)},
        {"until-poweroff", false, "",
         "Stop when the guest powers off; exit 0 if it did, printed a line \"PASS\" and no line \"FAIL\"",
         Flag(ro.untilPoweroff)},
        {"print-fps", false, "", "Print the frames per second at the end", Flag(ro.printFps)},
        {"video-filter", true, "NAME",
         "Screenshots through this video filter, at its size (hq4x, 2xsai, nearest2x, 4xbrz, ...; none)",
         Checked(
             ro.videoFilter,
             [](const std::string& v) {
                 // The type found is thrown away, as ro.videoFilter keeps the text given. The
                 // highest number in the message is worked out from FILTER_TYPE_COUNT, so it
                 // follows when filters are added.
                 u32 type = 0;
                 return FilterType_FromName(v, type);
             },
             "--video-filter takes a filter name (" + FilterType_NameList() + ") or its number 0-" +
                 std::to_string(FILTER_TYPE_COUNT - 1))},
        {"lua", true, "FILE.lua",
         "Run the Lua script FILE.lua with the game (repeatable); a script error ends the run (exit 8)",
         [&ro](const std::string& v) -> std::string {
             // Written out instead of using Text because the option may be repeated: each value is
             // appended, where Text would overwrite the last one. "--lua a.lua --lua b.lua" leaves
             // both files in ro.lua, in that order.
             if (v.empty()) return "--lua needs a Lua script file";
             ro.lua.push_back(v);
             return {};
         }},
        {"osd", false, "",
         "Show the on-screen display (frame rate, frame and lag counters, input, clock) in the screenshots",
         Flag(ro.osd)},
    };
    // The desktop program's: a run without a window has no pause to start in, no window to fill
    // and no frame time to wait for.
    o.leftOut = {
        {"start-paused", "is the desktop program's: the runner has no pause to start in"},
        {"windowed-fullscreen", "is the desktop program's: the runner has no window"},
        {"disable-limiter", "is the desktop program's: the runner never waits for the frame's time"},
    };
}
