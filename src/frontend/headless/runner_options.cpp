/*
 * Takes the parsed command line from a set of strings to a run that may start: contradictory
 * options, unusable files and outputs that would destroy an input are refused, and what passes is
 * handed to the settings, the 3D renderer, the cheat list and the wireless link. Functions
 * returning int give EXIT_OK or the process exit code, with the reason already printed through
 * Refuse. The output check is made twice, first from the command line alone and again once the
 * loaded game tells which files the console keeps. Paths must be resolved before a script changes
 * the working folder.
 */
#include "frontend/headless/runner_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "system/cheats.h"
#include "system/console.h"
#include "system/display.h"
#include "system/movies.h"
#include "system/options.h"
#include "system/renderer.h"
#include "system/run_files.h"
#include "system/system.h"
#include "system/video_filter.h"
#include "system/wifi_link.h"
#include "utils/calendar_time.h"
#include "utils/files.h"
#include "utils/paths.h"

namespace {

// Only a bound against a device or a runaway file: a database's game block is read alone.
constexpr u64 CHEATDB_FILE_MAX = 1ull << 30;

// Hands the code back so that a check can print its reason and leave in one return statement.
int Refuse(int code, const std::string& why) {
    return CmdLine_Refuse("vexlora-headless", code, why);
}

// The file a path names (through links), or none when nothing is there; "archive|member" names
// the archive.
bool FileId(const std::string& path, struct stat& st) {
    if (stat(path.c_str(), &st) == 0) return true;
    // The whole path was tried first, so a real file with a bar in its name wins. Then each prefix
    // is tried from the left: "a|b.zip|game" tries "a", then "a|b.zip", and the first that exists
    // fills st.
    for (size_t bar = path.find('|'); bar != std::string::npos; bar = path.find('|', bar + 1))
        if (stat(path.substr(0, bar).c_str(), &st) == 0) return true;
    return false;
}

// Device and inode together identify a file, so two spellings of a path, a symbolic link or a hard
// link are all recognised where comparing strings would miss them.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// An output that is one of the inputs, or one of the files the run keeps (kept: its scripts, the
// console's saves), would be emptied before or while it is read; one a writer may not replace
// fails only after the whole run otherwise.
int CheckOutputs(const CmdLineOptions& o, const RunnerOptions& ro, const std::vector<RunFile>& kept) {
    // The shared parser's inputs come first and the runner's own are added below, each with the
    // option name that the message quotes. An option that reads a file must be listed here, or an
    // output naming the same file goes unnoticed.
    std::vector<RunFile> inputs = RunFiles_Inputs(o);
    for (RunFile r : std::initializer_list<RunFile>{{"--load-state", ro.loadState},
                                                    {"--cheats", ro.cheats},
                                                    {"--mic-wav", ro.micWav},
                                                    {"--cheat-db", ro.cheatDb},
                                                    {"--movie-sram", ro.movieSram}})
        inputs.push_back(r);
    for (const std::string& script : ro.lua)
        inputs.push_back({"--lua", script});
    inputs.insert(inputs.end(), kept.begin(), kept.end());
    // The code beside each output agrees with the exit codes in the help: 6 for the WAV, 5 for the
    // screenshot, 2 for savestates and movies. The movie's own savestate has a path only when
    // --movie-from-state and --record-movie are both given; otherwise its entry is an empty
    // string.
    const std::vector<RunOutput> outputs = {
        {{"--wav", ro.wav}, EXIT_WAV, false},
        {{"--screenshot", ro.screenshot}, EXIT_SCREENSHOT, false},
        {{"--save-state", ro.saveState, true}, EXIT_BAD_FILE, true},
        {{"--record-movie", o.recordMovie}, EXIT_BAD_FILE, true},
        {{"the savestate of --record-movie",
          ro.movieFromState && !o.recordMovie.empty() ? Movies_StatePath(o.recordMovie) : std::string()},
         EXIT_BAD_FILE,
         true},
    };
    // EXIT_OK is 0, so the branch is taken only for a refusal.
    if (std::string why; const int code = RunFiles_CheckOutputs(outputs, inputs, why))
        return Refuse(code, why);
    struct stat in {
    }, out{};
    // The frames "--screenshot-every" writes: frame_NNNNNN.png in its folder.
    if (!ro.screenshotDir.empty() && FileId(ro.screenshotDir, out)) {
        // Any frame number counts, whether or not the run would reach it: an input
        // frame_000100.png in that folder is refused even if the run is shorter. A folder that
        // does not exist yet skips this loop, as it cannot hold an input.
        for (const auto& r : inputs) {
            if (r.path.empty() || !FileId(r.path, in) || !S_ISREG(in.st_mode)) continue;
            const std::string name = Path_GetFileName(r.path);
            // The input's folder is compared by identity, not by spelling. A bare file name has no
            // folder part, so "." stands in for it.
            struct stat folder {};
            if (name.rfind("frame_", 0) == 0 && Path_GetExtension(name) == ".png" &&
                FileId(Path_GetDirectory(r.path).empty() ? "." : Path_GetDirectory(r.path), folder) &&
                SameFile(folder, out))
                return Refuse(EXIT_USAGE, std::string("--screenshot-every writes its frames into '") +
                                              ro.screenshotDir + "': writing " + r.what + " '" + r.path +
                                              "' would destroy it");
        }
    }
    return EXIT_OK;
}

} // namespace

// The footer is typed by hand and must follow the ExitCode enum. The signal codes are
// EXIT_SIGNAL_BASE plus the signal number: 128 + 2 = 130, 128 + 15 = 143, 128 + 1 = 129.
void AddRunnerHelp(CmdLineOptions& o) {
    o.programName = "vexlora-headless";
    o.extraHeading = "Arguments of the headless runner:";
    o.extraFooter = "Exit codes: 0 ok; 1 bad command line (an option this build lacks, a value that is\n"
                    "an option, an output over an input, a file the run keeps or another output); 2\n"
                    "missing or unusable file (game image, BIOS, firmware, database, savestate, movie,\n"
                    "cheats, slot-device file or folder, battery folder); 3 processor exception; 4 with\n"
                    "--until-poweroff: no power-off, no line \"PASS\" or a line \"FAIL\"; 5 screenshot not\n"
                    "written; 6 WAV recording not written; 7 the game's save could not be written; 8 a\n"
                    "--lua script raised an error (its text on stderr); 9 the game image streamed from its\n"
                    "file could not be read any more (cut short or removed during the run); 130, 143 or\n"
                    "129: SIGINT, SIGTERM or SIGHUP (the terminal closed; ignored under nohup) stopped\n"
                    "the run after a frame and every file (movie, WAV, save) was finished.\n";
}

// The first check that fails decides both the message and the exit code; nothing here changes the
// options or the emulator.
int CheckOptionsAndFiles(const CmdLineOptions& o, const RunnerOptions& ro) {
    std::string why;
    if (ro.movieReadWrite && o.playMovie.empty())
        return Refuse(EXIT_USAGE, "--movie-read-write goes with --play-movie");
    if ((ro.movieFromState || !ro.movieSram.empty()) && o.recordMovie.empty())
        return Refuse(EXIT_USAGE, "--movie-from-state and --movie-sram go with --record-movie");
    // A loadSlot of -1 means no slot was asked for, so slot 0 counts as loading a state.
    if (!o.recordMovie.empty() && !ro.movieFromState && (!ro.loadState.empty() || o.loadSlot != -1))
        return Refuse(EXIT_USAGE, "--record-movie records from power-on, and a savestate loaded into that "
                                  "recording would end it: add --movie-from-state to record from the state");
    if (ro.movieFromState && !ro.movieSram.empty())
        return Refuse(EXIT_USAGE,
                      "Give either --movie-from-state or --movie-sram: a savestate holds its save memory");
    if (const int code = RunFiles_CheckInputs(o, why)) return Refuse(code, why);
    if ((!ro.wifiMode.empty() || !ro.wifiAddress.empty()) && ro.wifiLevel <= 0)
        return Refuse(EXIT_USAGE, "--wifi-mode and --wifi-address go with --wifi-level 10000 or 65535");
    // Port 0 asks for any free port and so counts as given; only a negative value in both places
    // means there is no debugger to wait for.
    if ((ro.gdbWait || !ro.gdbAddress.empty()) && ro.gdbPorts[0] < 0 && ro.gdbPorts[1] < 0)
        return Refuse(EXIT_USAGE, "--gdb-wait and --gdb-address go with --arm9gdb or --arm7gdb");
    // Equal values clash only above 0: two zeros ask for a free port each, and two -1 mean no stub
    // at all.
    if (ro.gdbPorts[0] > 0 && ro.gdbPorts[0] == ro.gdbPorts[1])
        return Refuse(EXIT_USAGE, "--arm9gdb and --arm7gdb need two different ports");
    if ((ro.listCheats || !ro.applyCheats.empty()) && ro.cheatDb.empty())
        return Refuse(EXIT_USAGE, "--list-cheats and --apply-cheats go with --cheat-db");
    // Only the characters can be judged before the database is read. "0" or "3,,5" passes here and
    // is refused later by ApplyCheatDatabase, which knows how many entries there are.
    if (!ro.applyCheats.empty() && ro.applyCheats.find_first_not_of("0123456789,") != std::string::npos)
        return Refuse(EXIT_USAGE, "--apply-cheats takes entry numbers N,M,..., not '" + ro.applyCheats + "'");
    if (!ro.cheatDb.empty()) {
        // Databases of many games run to tens of megabytes; only the game's block is read.
        FILE* f = OpenRegularFile(ro.cheatDb, CHEATDB_FILE_MAX, why);
        // On failure why holds the end of a sentence, which is why the message stops at "it". The
        // file is opened only to prove it usable and closed at once; ApplyCheatDatabase goes by
        // the path again.
        if (!f) return Refuse(EXIT_BAD_FILE, "cannot use the cheat database '" + ro.cheatDb + "': it " + why);
        std::fclose(f);
    }
    // The console's files are not known before a game is loaded, so the kept list is empty here
    // and CheckOutputsAgainstConsole repeats the check with it filled.
    return CheckOutputs(o, ro, {});
}

int CheckOutputsAgainstConsole(const CmdLineOptions& o, const RunnerOptions& ro) {
    return CheckOutputs(o, ro, RunFiles_OfConsole());
}

void ApplyToSettings(const CmdLineOptions& o, const RunnerOptions& ro) {
    SystemOptions_ApplyToSettings(o);
    u32 type = FILTER_NONE;
    // A name that is not recognised leaves the shared filter as it was, without a message.
    if (FilterType_FromName(ro.videoFilter, type)) VideoFilter_Shared().SetFilterType(type);
    // The clock then runs from the start time with the emulated frames, and the flash-card
    // image dates its files with it: nothing of the host's time gets in.
    CalendarTime start;
    if (!ro.startTime.empty() && CalendarTime::Parse(ro.startTime, start)) System_FixClock(start);
}

bool Apply3DOptions(const CmdLineOptions& o) {
    // NONE, SW, OLDGL, GL, AUTOGL as core3DList indices; the software renderer unless named.
    static constexpr int INDEX[6] = {RENDERER3D_SOFT,       RENDERER3D_NONE,      RENDERER3D_SOFT,
                                     RENDERER3D_OPENGL_OLD, RENDERER3D_OPENGL_32, RENDERER3D_OPENGL_32};
    // Anything outside 1 to 5 becomes 2, the software renderer, so entry 0 of the table is never
    // reached. Values 4 and 5 both map to RENDERER3D_OPENGL_32; main is kept because only 5
    // (AUTOGL) may fall back.
    const int main = o.render3dMain >= 1 && o.render3dMain <= 5 ? o.render3dMain : 2;
    const int choice = INDEX[main];
    // Without a display there is no renderer to choose, which counts as success.
    if (!Display_Ready()) return true;
    if (choice == RENDERER3D_OPENGL_32 || choice == RENDERER3D_OPENGL_OLD) {
        // The OpenGL renderers are made now, on a surfaceless context: a failure is known before
        // the first frame.
        Renderer_PrepareOpenGL();
        if (Renderer_ChangeNow(choice)) return true;
        // AUTOGL goes down in steps, from the newer OpenGL renderer to the old one and then to
        // software. A renderer asked for by name is refused instead, so the run never goes on
        // silently with a different one.
        if (main == 5) {
            if (Renderer_ChangeNow(RENDERER3D_OPENGL_OLD)) return true;
            std::fprintf(stderr, "vexlora-headless: --3d-render AUTOGL: no OpenGL renderer could be made; "
                                 "using the software renderer\n");
            return Renderer_ChangeNow(RENDERER3D_SOFT);
        }
        Refuse(EXIT_USAGE, std::string("--3d-render: the 3D renderer \"") + Renderer_Name(choice) +
                               "\" could not be made (no usable OpenGL context)");
        return false;
    }
    // The request returns the renderer actually granted; any answer other than the one asked for
    // is a refusal.
    if (Renderer_Request(choice) == choice) return true;
    Refuse(EXIT_USAGE, std::string("--3d-render: the 3D renderer \"") + Renderer_Name(choice) +
                           "\" is not available in this build");
    return false;
}

int PrepareBatteryFolder(const std::string& given, std::string& dir) {
    // Relative to where the runner was started, not to the user data folder.
    dir = given;
    if (!Path_IsAbsolute(dir)) {
        char cwd[4096];
        if (getcwd(cwd, sizeof(cwd))) dir = Path_Join(cwd, dir);
    }
    // Trailing slashes would make the parent below come out wrong: "/a/b//" becomes "/a/b", whose
    // parent is "/a". The size test keeps "/" itself from becoming empty.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    struct stat st {};
    if (stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return EXIT_OK;
        return Refuse(EXIT_BAD_FILE, "--battery-dir '" + given + "' is not a folder");
    }
    // Only the last folder: a mistyped path must not grow a tree anywhere (even under /).
    const std::string parent = Path_GetDirectory(dir);
    std::string why;
    if (!CheckReadableFolder(parent.empty() ? "/" : parent, why))
        return Refuse(EXIT_BAD_FILE, "cannot create the --battery-dir folder '" + given + "': the folder '" +
                                         parent + "' it goes in " + why);
    if (mkdir(dir.c_str(), 0777) != 0) {
        // Runners started together with one --battery-dir race to make it: a folder made by
        // another since the look above is the folder asked for.
        const int made = errno;
        // The reason was saved in made because this stat may overwrite errno. If the name is taken
        // by something other than a folder, the refusal below still reports the mkdir error.
        if (made == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return EXIT_OK;
        return Refuse(EXIT_BAD_FILE,
                      "cannot create the --battery-dir folder '" + given + "': " + std::strerror(made));
    }
    return EXIT_OK;
}

// done is set only after a listing, telling the caller that the job is complete; a refusal or an
// applied selection leaves it false.
int ApplyCheatDatabase(const RunnerOptions& ro, bool& done) {
    done = false;
    if (ro.cheatDb.empty()) return EXIT_OK;
    CheatDatabase db;
    if (!db.LoadForGame(ro.cheatDb)) {
        const int e = db.GetError();
        return Refuse(EXIT_BAD_FILE, "cannot use the cheat database '" + ro.cheatDb + "': " +
                                         (e == CHEATDB_GAME_NOT_FOUND ? "it holds no cheats for this game"
                                          : e == CHEATDB_CANNOT_OPEN  ? "it cannot be opened"
                                          : e == CHEATDB_BAD_HEADER   ? "it is not an R4 cheat database"
                                                                      : "the game's cheats cannot be read"));
    }
    const std::vector<CheatEntry>& entries = db.GetEntries();
    // Listing wins when --apply-cheats is given too: nothing is enabled then. The numbers printed
    // start at 1, the same count that --apply-cheats takes.
    if (ro.listCheats) {
        for (size_t i = 0; i < entries.size(); i++)
            std::printf("%zu: %s\n", i + 1, entries[i].description.c_str());
        std::fflush(stdout);
        done = true;
        return EXIT_OK;
    }
    std::vector<size_t> chosen;
    size_t start = 0;
    // With "2,5" the first pass takes "2" and moves start to 2, the second takes "5" and moves it
    // to 4, past the size of 3, which ends the loop. The test is <= so that a trailing comma, as
    // in "2,", gives one more pass with an empty number, which is refused.
    while (start <= ro.applyCheats.size() && !ro.applyCheats.empty()) {
        size_t end = ro.applyCheats.find(',', start);
        if (end == std::string::npos) end = ro.applyCheats.size();
        const std::string num = ro.applyCheats.substr(start, end - start);
        // An empty number or one of more than nine digits becomes 0 and is refused below; nine
        // digits fit in an unsigned long even where it has 32 bits.
        const unsigned long n = num.empty() || num.size() > 9 ? 0 : std::strtoul(num.c_str(), nullptr, 10);
        if (n < 1 || n > entries.size())
            return Refuse(EXIT_USAGE, "--apply-cheats: '" + num + "' is no entry of the game's " +
                                          std::to_string(entries.size()) + " in '" + ro.cheatDb + "'");
        chosen.push_back(n - 1);
        start = end + 1;
    }
    // Built only after every number has passed, so one bad number leaves the cheat list untouched.
    // The order given is kept, and a number given twice is added twice to this list.
    std::vector<CheatEntry> enabled;
    for (size_t i : chosen)
        enabled.push_back(entries[i]);
    Cheats_AddEnabled(enabled);
    return EXIT_OK;
}

void ApplyWifiOptions(const RunnerOptions& ro) {
    // Nothing is lost by returning on a level of 0 or less: CheckOptionsAndFiles has already
    // refused a mode or address without a level. It also keeps a negative level from reaching the
    // cast to u32.
    if (!WifiLink_Ready() || ro.wifiLevel <= 0) return;
    WifiLink_SetLevel((u32)ro.wifiLevel);
    // Every mode other than "ap", the empty default included, uses sockets.
    if (ro.wifiMode == "ap")
        WifiLink_UseAccessPointOnly();
    else
        WifiLink_UseSockets();
    // Sockets stay on the loopback network (the link's default) unless an address is given.
    if (!ro.wifiAddress.empty()) WifiLink_SetAddress(ro.wifiAddress);
}

// Rewrites the strings in place. A new option that names a file or folder must join the list
// below, or its path would be looked up in the folder of whichever script ran last.
void ResolveRunnerPaths(CmdLineOptions& o, RunnerOptions& ro) {
    CmdLine_MakePathsAbsolute(o);
    for (std::string* p : {&ro.screenshot, &ro.screenshotDir, &ro.batteryDir, &ro.wav, &ro.saveState,
                           &ro.loadState, &ro.cheats, &ro.micWav, &ro.cheatDb, &ro.movieSram})
        *p = Path_MakeAbsolute(*p);
    for (std::string& p : ro.lua)
        p = Path_MakeAbsolute(p);
}
