#pragma once
// The headless runner's own options, its exit codes, and the checks of the common options and
// the files they name before the console starts.
#include <string>
#include <vector>

#include "utils/cmdline.h"

enum ExitCode : int {
    EXIT_OK = 0,
    EXIT_USAGE = 1,
    EXIT_BAD_FILE = 2,
    EXIT_EXCEPTION = 3,
    EXIT_TEST_FAILED = 4,
    EXIT_SCREENSHOT = 5,
    EXIT_WAV = 6,
    EXIT_SAVE_LOST = 7,
    EXIT_SCRIPT = 8,        // a --lua script raised an error (its text on stderr)
    EXIT_GAME_IMAGE = 9,    // a streamed game image could not be read any more (cut short or removed)
    EXIT_SIGNAL_BASE = 128, // + the signal number: SIGINT, SIGTERM or SIGHUP stopped the run, files finished
};

// The frames a run makes without --frames: ten seconds, or ten minutes for a test program to
// power off.
constexpr long DEFAULT_FRAMES = 600;
constexpr long DEFAULT_FRAMES_UNTIL_POWEROFF = 36000;

struct RunnerOptions {
    long frames = -1; // -1: not given (DEFAULT_FRAMES)
    std::string keys, touch, screenshot;
    long screenshotEvery = 0;
    std::string screenshotDir;
    std::string batteryDir;
    std::string startTime;
    std::string wav;
    std::string saveState, loadState;
    std::string cheats;
    std::string micWav;
    std::string cheatDb;
    std::string applyCheats; // "N,M,...": entries of --cheat-db, counted from 1
    bool listCheats = false;
    long wifiLevel = -1;         // -1: not given (wireless off)
    std::string wifiMode;        // "adhoc" (the default) or "ap"
    std::string wifiAddress;     // empty: the loopback network only
    long gdbPorts[2] = {-1, -1}; // --arm9gdb, --arm7gdb; -1: no debugger stub, 0: any free port
    bool gdbWait = false;        // hold at the first instruction until a debugger continues
    std::string gdbAddress;      // empty: 127.0.0.1
    std::string movieSram;
    bool movieReadWrite = false, movieFromState = false;
    bool hash = false;
    bool untilPoweroff = false;
    bool printFps = false;
    std::string videoFilter;      // a filter name or number for the screenshots; empty: none
    std::vector<std::string> lua; // --lua FILE, in the order given
    bool osd = false;             // the on-screen display over the screenshots
};

// The runner's name, the heading of its options and its exit codes in the help text.
void AddRunnerHelp(CmdLineOptions& o);
// The runner's own options as specs of the shared parser, each taking its value into ro (which
// must outlive the parse), and the desktop's options it refuses.
void AddRunnerOptions(CmdLineOptions& o, RunnerOptions& ro);
// Options this build cannot honour, files that cannot serve (BIOS, firmware, database, slot
// device files) and outputs that are inputs or may not be written: EXIT_OK when the run may go
// on, else the exit code after printing the reason to stderr.
int CheckOptionsAndFiles(const CmdLineOptions& o, const RunnerOptions& ro);
// The outputs again once the game is loaded, against the files the console keeps or reads for it
// as well (its saves with their ".bak", the BIOS and firmware files): EXIT_OK, else the exit code
// after printing the reason to stderr.
int CheckOutputsAgainstConsole(const CmdLineOptions& o, const RunnerOptions& ro);
// The shared emulator options (SystemOptions_ApplyToSettings), the screenshots' video filter and
// the fixed start time.
void ApplyToSettings(const CmdLineOptions& o, const RunnerOptions& ro);
// The 3D renderer and its options (after InitSystem); false, with a message, when the renderer
// asked for is not in this build.
bool Apply3DOptions(const CmdLineOptions& o);
// --cheat-db for the loaded game: its entries listed (--list-cheats, then done is set) or the
// chosen ones enabled in the cheat list. EXIT_OK, else the exit code after printing the reason.
int ApplyCheatDatabase(const RunnerOptions& ro, bool& done);
// The wireless settings, before the first reset starts the links (after InitSystem).
void ApplyWifiOptions(const RunnerOptions& ro);
// The --battery-dir folder made absolute (from where the runner started) into dir; only its last
// folder is created. EXIT_OK, else the exit code after printing the reason to stderr.
int PrepareBatteryFolder(const std::string& given, std::string& dir);
// Every file and folder the command line names made absolute from where the runner started:
// a --lua script changes the working folder to its own before the run writes its files.
void ResolveRunnerPaths(CmdLineOptions& o, RunnerOptions& ro);
