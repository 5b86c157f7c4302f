#pragma once
// The program's long command-line options. Parsing only stores; CmdLine_Apply derives the values
// the start-up code copies into the core settings. Options of subsystems not built yet are stored
// now and take effect when their subsystem reads them.
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "types.h"

// An option a front end adds on top of the common ones (the headless runner's --frames etc.).
struct CmdLineOptionSpec {
    std::string name; // without the leading "--"
    bool takesValue = false;
    std::string valueName; // shown in the help text, e.g. "N"
    std::string help;
    // When set, the parser hands the option over as it reads it instead of storing it in
    // extraValues: a flag as "1" or "0", else its value (empty too: take says what it needs),
    // each time it is given. Empty when taken, else why not.
    std::function<std::string(const std::string& value)> take = nullptr;
    // A second value in the next argument ("--screenshot-every N DIR"), handed to takeSecond
    // after take; when the argument is missing, takeSecond gets nullptr.
    std::function<std::string(const char* second)> takeSecond = nullptr;
};

// A common option this front end does not take, and why (refused, and left out of its help).
struct CmdLineLeftOut {
    std::string name; // without the leading "--"
    std::string why;
};

struct CmdLineOptions {
    // The program's name, in the help's usage line and in front of every error.
    std::string programName = "vexlora";
    // Front-end options added by the caller before parsing; their values land in extraValues
    // (a flag given without value stores "1"). Listed in the help text under extraHeading.
    std::vector<CmdLineOptionSpec> extraSpecs;
    std::string extraHeading = "Arguments of this front end:";
    std::map<std::string, std::string> extraValues;
    std::string extraFooter; // printed at the end of the help text (exit codes etc.)
    std::vector<CmdLineLeftOut> leftOut;
    // Names (without "--") of the options given, in order, for checks of options whose
    // subsystem is not built.
    std::vector<std::string> given;

    // The game image (the one positional argument), "archive|member" allowed.
    std::string ndsFile;
    bool helpRequested = false;
    std::string errorText; // why parsing or validation failed

    // User settings.
    int numCores = -1;       // -1: not given
    int spuSynchMode = -1;   // 0 dual ASYNC, 1 sync; -1 not given
    int spuSynchMethod = -1; // 0:N, 1:Z, 2:P; -1 not given
    std::string render3d;    // SW, AUTOGL, GL, OLDGL, NONE (as typed)
    int render3dMain = -1;   // 1 NONE, 2 SW, 3 OLDGL, 4 GL, 5 AUTOGL; -1 not given (Validate)
    int textureDeposterize = 0;
    int textureSmooth = 0;
    int textureUpscale = -1;  // 1, 2 or 4; -1 not given
    int multisampleSize = -1; // 0, 2, 4 ... 32; -1 not given
    // The OpenGL renderer's switches: 0 or 1, -1 not given.
    int shadowPolygon = -1, specialZeroAlphaBlending = -1, ndsDepthCalculation = -1,
        depthLEqualPolygonFacing = -1;
    int gpuResolutionMultiplier = -1; // 1..16; -1 not given
    int frameSkip = -1;               // -1 not given
    int windowedFullscreen = 0;
    int disableSound = 0;
    int disableLimiter = 0;
    int rtcDay = -1;  // 0-6, -1 not given
    int rtcHour = -1; // 0-23, -1 not given
    int scanlineFilterA = 0, scanlineFilterB = 2, scanlineFilterC = 2, scanlineFilterD = 4;

    // Synchronisation settings (-1: not given, keep the ini value).
    int jitEnable = -1;
    int jitSize = -1; // 1..100
    int advancedTiming = -1;
    int rigorousTiming = -1;
    int gameHacks = -1;
    int spuAdvanced = -1;
    std::string saveDb;       // save-memory database file (".vlb")
    std::string trovixImport; // release list (XML) to convert into the ROM database, then exit

    // Emulated hardware.
    std::string consoleType; // FAT, LITE, IQUE, DSI, DEBUG (as typed; upper-cased by Validate)
    std::string biosArm9, biosArm7;
    int biosSwi = -1;
    std::string firmwarePath;
    int firmwareBoot = -1;
    int language = -1; // firmware language 0-7; -1 not given

    // Slot devices.
    std::string slot1; // slot-1 device name, upper-cased by Validate; empty: not given
    std::string slot1FatDir;
    bool slot1FatDirType = false; // set by Apply when a FAT folder is applied
    std::string cflashImage;
    std::string cflashPath;
    std::string gbaSlotRom;

    // After the ROM is loaded.
    int startPaused = 0;
    int preloadRom = 0;
    int loadSlot = -1; // 0..10 (10 = slot 0); -1 not given
    std::string playMovie;
    std::string recordMovie;

    // Derived by CmdLine_Apply.
    bool cflashGiven = false;
    int cflashMode = -1;         // 0 image file, 1 folder; -1 none
    std::string cflashFile;      // the image or folder given
    int rtcHourOffset = 0;       // hours added to the host clock for the emulated RTC
    u32 consoleTypeValue = 0xFF; // FAT 0xFF, LITE 0x20, IQUE 0x43, DSI 0xFE (DEBUG keeps 0xFF)
    bool debugConsole = false;   // console type DEBUG
};

// false when an option is unknown or malformed (errorText says which); the caller then reports it
// (CmdLine_ReportUsageError) and exits with code 1. "--help" sets helpRequested and returns true.
// Options take their value as "--opt=V" or "--opt V", never an empty one or one starting with
// "--"; flags take only "--flag" or "--flag=0/1".
bool CmdLine_Parse(CmdLineOptions& options, int argc, const char* const* argv);
// A flag's value: 1, on, true or 0, off, false.
bool CmdLine_ParseFlagValue(const std::string& text, int& out);
// Empty when value can be the value of option; else why not (a value starting with "--" is an
// option the user forgot a value before, not a value).
std::string CmdLine_ValueFault(const std::string& option, const std::string& value);
// Range and name checks; false with errorText on the first fault.
bool CmdLine_Validate(CmdLineOptions& options);
// Derives the CompactFlash mode, the slot-1 FAT folder flag, the console type value and the
// clock offset (from the host's local weekday and hour now).
void CmdLine_Apply(CmdLineOptions& options);
// The clock offset: (day - weekdayNow) * 24 + (hour - hourNow), a missing option counting as the
// current value, +168 when negative; 0 when neither option is given.
int CmdLine_ComputeRtcHourOffset(int rtcDay, int rtcHour, int weekdayNow, int hourNow);
std::string CmdLine_HelpText(const CmdLineOptions& options);
// Parse then validate; on failure reports errorText (CmdLine_ReportUsageError) and returns 1; on
// --help prints the help text to standard output and returns 0 with helpRequested set; -1 when
// the run continues.
int CmdLine_ParseAndReport(CmdLineOptions& options, int argc, const char* const* argv);
// One line on standard error, "PROGRAM: why (see --help)", as command-line tools report a
// command line they refuse; returns 1, the exit code for it.
int CmdLine_ReportUsageError(const CmdLineOptions& options, const std::string& why);
// Every refusal before a run, in one line on standard error: "PROGRAM: why", followed by
// " (see --help)" when code is 1 (the command line itself); a file that cannot serve (2 and up)
// keeps its own text. Returns code.
int CmdLine_Refuse(const std::string& program, int code, const std::string& why);
// A count of at most nine decimal digits ("600"); false for anything else (signs, spaces, empty).
bool CmdLine_ParseCount(const std::string& text, long& out);
// Every file and folder of the shared options (game image, BIOS, firmware, databases, slot
// devices, movies) made absolute from the working folder: the programs keep them for later
// (a reset, a reconnected device), and a script changes the working folder to its own.
void CmdLine_MakePathsAbsolute(CmdLineOptions& options);
