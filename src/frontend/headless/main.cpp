// vexlora-headless: runs a game image without a window, for tests, benchmarks and scripts.
// Exit codes (runner_options.h; --help and the README list them too): 0 success; 1 bad command
// line or an option whose subsystem is not built; 2 missing or unusable file (or the console
// could not start); 3 the emulation stopped on a processor exception; 4 --until-poweroff without
// power-off, without a line "PASS" or with a line "FAIL"; 5 a screenshot could not be written;
// 6 the WAV recording could not be written; 7 the game's save could not be written; 8 a --lua
// script raised an error; 9 the streamed game image could not be read any more; 128 + N the
// signal N (SIGINT, SIGTERM, SIGHUP) stopped the run after a frame, its files finished.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "debug/gdb_session.h"
#include "frontend/headless/game_archive.h"
#include "frontend/headless/input_script.h"
#include "frontend/headless/runner_options.h"
#include "frontend/headless/script_run.h"
#include "frontend/headless/stdout_capture.h"
#include "host/frame_skip.h"
#include "host/host_interface.h"
#include "host/microphone.h"
#include "system/cheats.h"
#include "system/console.h"
#include "system/display.h"
#include "system/frame_step.h"
#include "system/input.h"
#include "system/media.h"
#include "system/options.h"
#include "system/ports.h"
#include "system/recordings.h"
#include "system/states.h"
#include "system/system.h"
#include "system/video_filter.h"
#include "utils/calendar_time.h"
#include "utils/cmdline.h"
#include "utils/image_writer.h"
#include "utils/log.h"
#include "utils/paths.h"
#include "utils/stop_signals.h"
#include "utils/stop_watchdog.h"

namespace {

constexpr int SCREEN_W = 256;
constexpr int SCREEN_H = 192;

// A host without a window; scripts step its frames through the frame step it is given. Paused
// (emu.pause), a script's wait lasts a frame's time and emulates nothing (pausedFrame).
class HeadlessHost final : public HostInterface {
  public:
    bool IsWavRecording() override { return System_WavRecording(); }
    void ShowMessageLine(const char* text) override { ScriptRun_ShowMessage(text); }
    bool IsAtFrameBoundary() override { return !FrameStep_InsideFrame(); }
    int EmulateFrameForScript(bool, bool respectPause, int, bool, bool skipEmulation) override {
        if (paused && (skipEmulation || respectPause)) {
            if (pausedFrame) pausedFrame();
            return 0;
        }
        if (skipEmulation || !frameStep) return 0;
        return frameStep() ? 1 : 0;
    }
    void SetPaused(bool on) override { paused = on; }
    bool IsPaused() override { return paused; }
    bool (*frameStep)() = nullptr;
    void (*pausedFrame)() = nullptr;

  private:
    bool paused = false;
};

class HeadlessFrameListener final : public GpuFrameListener {
  public:
    void FrameBegin(u64, bool skipped, u64, u8*) override {
        if (!skipped) framesDrawn++;
    }
    void FrameEnd(bool, const DisplayInfo&) override { framesPresented++; }
    u64 framesPresented = 0, framesDrawn = 0;
};

// The host's input of the frame (the user's record, committed as the pending input).
void StageFrameInput(const std::vector<KeyStep>& keys, const std::vector<TouchStep>& touches, u32 frame) {
    const u32 m = KeysHeldAt(keys, frame);
    u8 held[BUTTON_COUNT];
    for (int b = 0; b < BUTTON_COUNT; b++)
        held[b] = (u8)((m >> b) & 1);
    const TouchStep* t = TouchAt(touches, frame);
    ConsoleInput_SetMicrophone((u8)((m >> HEADLESS_MIC_KEY_BIT) & 1));
    ConsoleInput_Stage(held, t && t->down, t ? t->x : 0, t ? t->y : 0);
}

// Both screens into the video filter's source, then filtered.
bool FilterScreens() {
    FrameFilter& filter = VideoFilter_Shared();
    if ((s32)Display_Width() != filter.srcWidth || (s32)Display_Height() * 2 != filter.srcHeight ||
        !filter.srcPixels)
        return false;
    Display_ScreensToArgb(filter.srcPixels);
    filter.ApplyFilter();
    return true;
}

// The presented picture at the video filter's size (the screens as they are without one).
bool WriteScreenshot(const std::string& path) {
    if (!Display_Ready()) return false;
    FrameFilter& filter = VideoFilter_Shared();
    const u32 sw = Display_Width();
    filter.SetResolutionFactor((s32)(sw / SCREEN_W ? sw / SCREEN_W : 1));
    if ((s32)sw != filter.srcWidth || (s32)Display_Height() * 2 != filter.srcHeight) {
        // A framebuffer that is no whole multiple of the screens: no filter for it.
        filter.srcWidth = filter.dstWidth = (s32)sw;
        filter.srcHeight = filter.dstHeight = (s32)Display_Height() * 2;
        filter.filterType = FILTER_NONE;
    }
    std::string error;
    if (!filter.BuffersMatch()) {
        if (!filter.AllocateBuffers(error)) {
            std::fprintf(stderr, "vexlora-headless: %s\n", error.c_str());
            if (!filter.srcPixels) return false;
        }
    }
    if (!FilterScreens()) return false;
    const s32 w = filter.ShownWidth(), h = filter.ShownHeight();
    const u32* px = filter.ShownPixels();
    std::vector<u8> rgb((u64)w * h * 3);
    for (u64 i = 0; i < (u64)w * h; i++) {
        rgb[3 * i + 0] = (u8)(px[i] >> 16);
        rgb[3 * i + 1] = (u8)(px[i] >> 8);
        rgb[3 * i + 2] = (u8)px[i];
    }
    // The overlay over the filtered picture, at its size.
    ScriptRun_LayOverlay(rgb.data(), (u32)w, (u32)h);
    return Png_Encode(path, rgb.data(), (u32)w, (u32)h, (u32)w * 3, 3);
}

// Both screens at native size as 0xAARRGGBB, for the scripts' picture readers.
const u32* ShownPicture() {
    static std::vector<u32> picture(SCREEN_W * SCREEN_H * 2);
    if (!Display_Ready() || Display_Width() != SCREEN_W) return nullptr;
    Display_ScreensToArgb(picture.data());
    return picture.data();
}

u64 Fnv1a(const void* data, size_t n, u64 h = 0xCBF29CE484222325ull) {
    const u8* p = static_cast<const u8*>(data);
    for (size_t i = 0; i < n; i++)
        h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

void PrintHashes() {
    u64 screens = 0xCBF29CE484222325ull;
    for (int s = 0; s < 2; s++) {
        const u16* px = Display_NativeScreen(s);
        if (px) {
            // Only the 15 colour bits: the unused bit 15 carries no picture.
            for (int i = 0; i < SCREEN_W * SCREEN_H; i++) {
                const u16 c = px[i] & 0x7FFF;
                screens = Fnv1a(&c, 2, screens);
            }
        }
    }
    size_t ramBytes = 0;
    const u8* mainRam = System_MainRam(ramBytes);
    const u64 ram = Fnv1a(mainRam, ramBytes);
    std::printf("screens-hash: %016llx\nram-hash: %016llx\n", (unsigned long long)screens,
                (unsigned long long)ram);
}

// SIGINT, SIGTERM or SIGHUP: the run ends after the current frame and finishes its files. A
// script in a loop meets the stop within a few thousand instructions, whatever it did to its
// hooks: the host's count hook reads the flag.
volatile std::sig_atomic_t stopSignal = 0;
void OnStopSignal(int sig) {
    stopSignal = sig;
    StopWatchdog_Signal(sig);
}
void CatchStopSignals() {
    // Interrupted reads and writes go on; a second signal ends the runner at once.
    StopSignals_Catch(OnStopSignal, SA_RESTART | SA_RESETHAND);
}

// --load-slot, then --load-state; false after saying why.
bool LoadStates(const CmdLineOptions& options, const RunnerOptions& ro) {
    std::string why;
    const int slot = options.loadSlot % SYSTEM_SLOT_COUNT; // 10 names slot 0
    if (options.loadSlot != -1 && !System_LoadSlot(slot, why)) {
        std::fprintf(stderr, "vexlora-headless: cannot load savestate slot %d: %s\n", slot, why.c_str());
        return false;
    }
    if (!ro.loadState.empty() && !System_LoadStateFile(ro.loadState, why)) {
        std::fprintf(stderr, "vexlora-headless: cannot load the savestate '%s': %s\n", ro.loadState.c_str(),
                     why.c_str());
        return false;
    }
    return true;
}

// A movie recorded from a savestate starts from the states loaded first, so its file is written
// only once they loaded; a played movie takes them in (a rerecord when it plays read+write).
bool StartMovieAndStates(const CmdLineOptions& options, const RunnerOptions& ro) {
    const bool statesFirst = ro.movieFromState;
    if (statesFirst && !LoadStates(options, ro)) return false;
    if (!options.recordMovie.empty() || !options.playMovie.empty()) {
        const bool recording = !options.recordMovie.empty();
        const std::string& path = recording ? options.recordMovie : options.playMovie;
        const MovieStartMode mode = ro.movieFromState       ? MOVIE_START_SAVESTATE
                                    : !ro.movieSram.empty() ? MOVIE_START_SRAM
                                                            : MOVIE_START_POWER_ON;
        const std::string why = recording ? System_RecordMovie(path, mode, ro.movieSram)
                                          : System_PlayMovie(path, !ro.movieReadWrite);
        if (!why.empty()) {
            std::fprintf(stderr, "vexlora-headless: cannot %s the movie '%s': %s\n",
                         recording ? "record" : "play", path.c_str(), why.c_str());
            return false;
        }
    }
    return statesFirst || LoadStates(options, ro);
}

// Everything one run works from: the options, the scripted input, the frames it ran and its code.
struct HeadlessRun {
    RunnerOptions ro;
    CmdLineOptions options;
    std::vector<KeyStep> keySteps;
    std::vector<TouchStep> touchSteps;
    long frames = 0;
    long ran = 0;
    long pausedFrames = 0; // spent paused: they count towards frames, but nothing ran
    double seconds = 0;
    int result = EXIT_OK;
    GdbSession gdb; // --arm9gdb, --arm7gdb
};

// The one shut-down path: the console's ports are installed before it starts, the console
// started by InitSystem shuts down once (writing the game's save) and the ports are taken back,
// however the run ends.
class ConsoleGuard {
  public:
    explicit ConsoleGuard(const ConsolePorts& ports) { ConsolePorts_Install(ports); }
    ~ConsoleGuard() {
        ShutDown();
        ConsolePorts_Remove();
    }
    ConsoleGuard(const ConsoleGuard&) = delete;
    ConsoleGuard& operator=(const ConsoleGuard&) = delete;
    void Started() { started = true; }
    void ShutDown() {
        if (!started) return;
        started = false;
        ShutdownSystem();
    }

  private:
    bool started = false;
};

// The command line and the files it names, before anything starts; -1 to go on, else the code.
int ReadCommandLine(int argc, char** argv, HeadlessRun& run) {
    RunnerOptions& ro = run.ro;
    CmdLineOptions& options = run.options;
    std::string error;
    AddRunnerHelp(options);
    AddRunnerOptions(options, ro);
    const int parsed = CmdLine_ParseAndReport(options, argc, argv);
    if (parsed >= 0) return parsed == 0 ? EXIT_OK : EXIT_USAGE;

    if (!ParseKeyScript(ro.keys, run.keySteps, error) || !ParseTouchScript(ro.touch, run.touchSteps, error))
        return CmdLine_ReportUsageError(options, error);
    if (options.ndsFile.empty() && options.trovixImport.empty())
        return CmdLine_ReportUsageError(options, "no game image given");
    const int checked = CheckOptionsAndFiles(options, ro);
    if (checked != EXIT_OK) return checked;
    if (std::string why; !ScriptRun_CheckFiles(ro.lua, why)) {
        std::fprintf(stderr, "vexlora-headless: %s\n", why.c_str());
        return EXIT_BAD_FILE;
    }
    ResolveRunnerPaths(options, ro);
    if (!ro.screenshotDir.empty()) {
        // Only its last folder is made; one that cannot take the frames fails before the first.
        struct stat st {};
        bool there = stat(ro.screenshotDir.c_str(), &st) == 0;
        std::string fault;
        if (!there && mkdir(ro.screenshotDir.c_str(), 0777) != 0) {
            // Another runner may have made it since the look above.
            const int made = errno;
            there = made == EEXIST && stat(ro.screenshotDir.c_str(), &st) == 0;
            if (!there) fault = std::strerror(made);
        }
        if (fault.empty() && there && !S_ISDIR(st.st_mode))
            fault = "it is not a folder";
        else if (fault.empty() && access(ro.screenshotDir.c_str(), W_OK) != 0)
            fault = std::string("the folder cannot be written (") + std::strerror(errno) + ")";
        if (!fault.empty()) {
            std::fprintf(stderr,
                         "vexlora-headless: cannot write the frames of --screenshot-every into '%s': %s\n",
                         ro.screenshotDir.c_str(), fault.c_str());
            return EXIT_SCREENSHOT;
        }
    }
    if (!ro.batteryDir.empty()) {
        std::string dir;
        if (const int made = PrepareBatteryFolder(ro.batteryDir, dir); made != EXIT_OK) return made;
        pathSettings.SetPathString(PathSettings::Battery, dir);
    }
    // Then only the files the command line names are written.
    if (const std::string why = Path_NoUserFoldersReason(); !why.empty())
        std::fprintf(stderr,
                     "vexlora-headless: %s: nothing is written but the files the command line names%s\n",
                     why.c_str(), ro.batteryDir.empty() ? " (the game's save needs --battery-dir)" : "");
    return -1;
}

// The console, its options and the game with everything it reads (cheats, microphone sample,
// movie, states) and the WAV recording; -1 to go on, else the code.
int StartConsole(HeadlessRun& run, ConsoleGuard& console) {
    const RunnerOptions& ro = run.ro;
    const CmdLineOptions& options = run.options;
    ApplyToSettings(options, ro);
    const int init = InitSystem();
    if (init == INIT_DATABASE_IMPORTED) return EXIT_OK;
    if (init == INIT_DATABASE_IMPORT_FAILED) {
        std::fprintf(stderr, "vexlora-headless: cannot import the release list '%s'\n",
                     options.trovixImport.c_str());
        return EXIT_BAD_FILE;
    }
    if (init != INIT_OK) {
        std::fprintf(stderr, "vexlora-headless: the console could not be started (status %d)\n", init);
        return EXIT_BAD_FILE;
    }
    console.Started();
    SystemOptions_ApplySlots(options, ro.lua);
    ApplyWifiOptions(ro);
    if (!Apply3DOptions(options)) return EXIT_USAGE;
    SystemOptions_ApplyResolution(options);

    const std::string& image = options.ndsFile;
    std::string logical, physical, archiveWhy;
    GameArchive_StartTemporaryFiles();
    if (!GameArchive_Resolve(image, logical, physical, archiveWhy)) {
        std::fprintf(stderr, "vexlora-headless: cannot load '%s': %s\n", image.c_str(), archiveWhy.c_str());
        return EXIT_BAD_FILE;
    }
    const bool fromArchive = physical != image;
    if (std::string why; !System_LoadGame(image, fromArchive ? physical : std::string(),
                                          fromArchive ? logical : std::string(), why)) {
        std::fprintf(stderr, "vexlora-headless: cannot load '%s': it %s\n", image.c_str(), why.c_str());
        return EXIT_BAD_FILE;
    }

    // A firmware file the firmware reader turned down (it said why) would leave the built-in one.
    if (std::string why; !System_FirmwareFileTaken(why)) {
        std::fprintf(stderr, "vexlora-headless: cannot use %s\n", why.c_str());
        return EXIT_BAD_FILE;
    }
    // Now the game's saves are known by name (a game in an archive is named by its member).
    if (const int code = CheckOutputsAgainstConsole(options, ro); code != EXIT_OK) return code;

    if (!ro.cheats.empty()) {
        std::string why;
        if (!Cheats_LoadFile(ro.cheats, why)) {
            std::fprintf(stderr, "vexlora-headless: cannot use the cheat file '%s': %s\n", ro.cheats.c_str(),
                         why.c_str());
            return EXIT_BAD_FILE;
        }
    } else if (const std::string& fault = Cheats_GameFileFault(); !fault.empty()) {
        // Read as an input of the run as --cheats is, and refused as it is.
        std::fprintf(stderr, "vexlora-headless: cannot use %s\n", fault.c_str());
        return EXIT_BAD_FILE;
    }
    bool listed = false;
    const int applied = ApplyCheatDatabase(ro, listed);
    if (applied != EXIT_OK || listed) return applied;
    // Before a recording starts, which keeps the samples; a played movie brings its own.
    if (!ro.micWav.empty()) {
        std::string why;
        micMode = MIC_MODE_SAMPLES;
        if (!Mic_LoadSamples(ro.micWav, why)) {
            std::fprintf(stderr, "vexlora-headless: cannot read the microphone sample '%s': %s\n",
                         ro.micWav.c_str(), why.c_str());
            return EXIT_BAD_FILE;
        }
    }
    // Before the movie and the WAV start, so a port that cannot be opened leaves no file behind.
    if (ro.gdbPorts[0] >= 0 || ro.gdbPorts[1] >= 0) {
        GdbSessionOptions go;
        go.ports[0] = (int)ro.gdbPorts[0];
        go.ports[1] = (int)ro.gdbPorts[1];
        go.waitForDebugger = ro.gdbWait;
        if (!ro.gdbAddress.empty()) go.address = ro.gdbAddress;
        std::string why;
        if (!run.gdb.Start(go, why)) return CmdLine_Refuse(run.options.programName, EXIT_USAGE, why);
        for (int p = 0; p < 2; p++)
            if (go.ports[p] >= 0)
                std::fprintf(stderr, "vexlora-headless: the %s debugger port is %s:%u\n",
                             p == 0 ? "ARM9" : "ARM7", go.address.c_str(), (unsigned)run.gdb.Port(p));
        run.gdb.quit = [] { return stopSignal != 0; };
    }
    if (!StartMovieAndStates(options, ro)) return EXIT_BAD_FILE;

    // Only after every input was read.
    if (std::string why; !ro.wav.empty() && !System_StartWav(ro.wav, 0, why)) {
        std::fprintf(stderr, "vexlora-headless: cannot create '%s': %s\n", ro.wav.c_str(), why.c_str());
        return EXIT_WAV;
    }
    return -1;
}

// The frames: until the count, a stop, a signal, a failed screenshot or a failed script.
void RunFrames(HeadlessRun& run, HeadlessHost& host) {
    const RunnerOptions& ro = run.ro;
    run.frames =
        ro.frames >= 0 ? ro.frames : (ro.untilPoweroff ? DEFAULT_FRAMES_UNTIL_POWEROFF : DEFAULT_FRAMES);
    // No limiter without a window: only the fixed count of --frameskip.
    FrameSkipControl skip;
    skip.frameSkipRate = run.options.frameSkip > 0 ? (u32)run.options.frameSkip : 0;
    const auto t0 = std::chrono::steady_clock::now();
    const bool scripted = !ro.lua.empty();
    {
        CalendarTime start;
        const bool fixed = !ro.startTime.empty() && CalendarTime::Parse(ro.startTime, start);
        // Ticks from the year 1 to 1970.
        const s64 unixMs = fixed ? (start.ticks - 621355968000000000ll) / 10000 : 0;
        ScriptRun_Configure(ro.osd, fixed, unixMs, ShownPicture);
    }
    // One frame: the host's input, the movie, the scripts' before-frame functions, the frame, the
    // after-frame functions and the overlay, then the screenshot. Scripts waiting on a frame run it
    // from inside their own call; false when the run has ended (no frame ran).
    static std::function<bool()> stepFrame;
    stepFrame = [&]() -> bool {
        if (scripted) ScriptRun_StartPending();
        if (run.ran + run.pausedFrames >= run.frames || run.result != EXIT_OK || ScriptRun_Failed() ||
            stopSignal || System_StopInfo().reason != STOP_REASON_NONE || !System_Running()) {
            if (scripted) ScriptRun_FramesOver();
            return false;
        }
        FrameStep_Run();
        if (skip.Decide(-1, FrameSkipInputs{})) System_RequestFrameSkip();
        run.ran++;
        if (ro.screenshotEvery > 0 && run.ran % ro.screenshotEvery == 0) {
            char name[64];
            std::snprintf(name, sizeof(name), "/frame_%06ld.png", run.ran);
            if (!WriteScreenshot(ro.screenshotDir + name)) {
                std::fprintf(stderr, "vexlora-headless: cannot write '%s%s'\n", ro.screenshotDir.c_str(),
                             name);
                run.result = EXIT_SCREENSHOT;
            }
        }
        return true;
    };
    // A frame of a pause: its time passes without emulation, up to the run's end.
    static std::function<void()> waitPausedFrame;
    waitPausedFrame = [&run, scripted] {
        if (run.ran + run.pausedFrames >= run.frames || stopSignal) {
            if (scripted) ScriptRun_FramesOver();
            return;
        }
        // 59.8261 frames a second; a stop signal cuts the wait short.
        const timespec frameTime{0, 16715000};
        nanosleep(&frameTime, nullptr);
        run.pausedFrames++;
    };
    host.frameStep = []() { return stepFrame(); };
    host.pausedFrame = [] { waitPausedFrame(); };
    if (scripted) ScriptRun_Start(ro.lua, [] { return stopSignal != 0; });
    while (stepFrame()) {
    }
    if (scripted) ScriptRun_End();
    host.frameStep = nullptr;
    host.pausedFrame = nullptr;
    stepFrame = nullptr;
    waitPausedFrame = nullptr;
    if (ScriptRun_Failed() && run.result == EXIT_OK) run.result = EXIT_SCRIPT;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// What the run leaves: the verdict, the screenshot, the WAV file, the savestate, the movie, the
// hashes and the speed. The first failure gives the code.
void FinishRun(HeadlessRun& run, const GuestVerdict& v, bool wavFailed,
               const HeadlessFrameListener& listener) {
    const RunnerOptions& ro = run.ro;
    int& result = run.result;
    const EmulationStopInfo stop = System_StopInfo();
    if (stop.reason == STOP_REASON_CPU_EXCEPTION || stop.reason == STOP_REASON_OTHER) {
        std::fprintf(
            stderr,
            "vexlora-headless: emulation stopped at frame %ld (reason %u, %s): ARM9 %08X [%08X], ARM7 %08X "
            "[%08X]\n",
            run.ran, stop.reason, stop.value == 2 ? "ARM7" : "ARM9", stop.arm9InstructionAddress,
            stop.arm9Instruction, stop.arm7InstructionAddress, stop.arm7Instruction);
        if (result == EXIT_OK) result = EXIT_EXCEPTION;
    }
    if (stopSignal)
        std::fprintf(stderr, "vexlora-headless: stopped by signal %d after %ld frames\n", (int)stopSignal,
                     run.ran);
    if (ro.untilPoweroff && result == EXIT_OK && !stopSignal) {
        const bool poweredOff = stop.reason == STOP_REASON_POWER_OFF;
        if (!poweredOff)
            std::fprintf(stderr, "vexlora-headless: the guest did not power off within %ld frames\n",
                         run.ran);
        if (!v.pass || v.fail)
            std::fprintf(stderr, "vexlora-headless: %s\n",
                         v.fail ? "the guest reported FAIL" : "the guest never printed PASS");
        if (!poweredOff || !v.pass || v.fail) result = EXIT_TEST_FAILED;
    }
    if (!ro.screenshot.empty() && !WriteScreenshot(ro.screenshot)) {
        std::fprintf(stderr, "vexlora-headless: cannot write '%s'\n", ro.screenshot.c_str());
        if (result == EXIT_OK) result = EXIT_SCREENSHOT;
    }
    if (wavFailed) {
        std::fprintf(stderr, "vexlora-headless: the WAV recording '%s' could not be written\n",
                     ro.wav.c_str());
        if (result == EXIT_OK) result = EXIT_WAV;
    }
    // The game then read 0xFF where its image ended: its run proves nothing.
    if (Media_GameCardReadFailed()) {
        std::fprintf(stderr,
                     "vexlora-headless: the game image '%s' could not be read from its file any more (the "
                     "file was cut short or removed while the game read it); the game read 0xFF instead\n",
                     Media_GameCard().fileName.c_str());
        if (result == EXIT_OK) result = EXIT_GAME_IMAGE;
    }
    if (!ro.saveState.empty()) {
        std::string why;
        if (!System_SaveStateFile(ro.saveState, why)) {
            std::fprintf(stderr, "vexlora-headless: cannot write the savestate '%s': %s\n",
                         ro.saveState.c_str(), why.c_str());
            if (result == EXIT_OK) result = EXIT_BAD_FILE;
        }
    }
    // After the savestate, which then carries the movie.
    if (System_MovieActive()) {
        std::string why;
        if (!System_StopMovie(why)) {
            std::fprintf(stderr, "vexlora-headless: the movie could not be written: %s\n", why.c_str());
            if (result == EXIT_OK) result = EXIT_BAD_FILE;
        }
    }
    if (ro.hash) {
        PrintHashes();
        std::printf("frames-drawn: %llu\n", (unsigned long long)listener.framesDrawn);
    }
    if (ro.printFps)
        std::printf("frames: %ld, seconds: %.3f, fps: %.1f\n", run.ran, run.seconds,
                    run.seconds > 0 ? run.ran / run.seconds : 0.0);
    std::fflush(stdout);
}

// How long the frame loop has to meet a stop signal before the watchdog finishes the files.
constexpr int STOP_GRACE_MS = 3000;

// The run held past the grace by its script (code that runs with hooks off): the watchdog's
// thread finishes what a frame's end leaves whole, the WAV file, the movie and the saves. The
// savestate and the screenshot are not taken of wherever the held code left the console.
int FinishHeldRun(const HeadlessRun& run, StdoutCapture& capture, int sig) {
    std::fflush(stdout);
    capture.Stop();
    std::fprintf(stderr,
                 "vexlora-headless: stopped by signal %d after %ld frames\n"
                 "vexlora-headless: the script did not give way within %d s (code that runs where no "
                 "stop reaches it, such as a hook function or a __gc that does not return): its files "
                 "were finished beside it\n",
                 sig, run.ran, STOP_GRACE_MS / 1000);
    int code = EXIT_SIGNAL_BASE + sig;
    const auto failed = [&code](int failure) {
        if (code > EXIT_SIGNAL_BASE) code = failure;
    };
    for (const FileNotFinished& lost : System_FinishFilesHeld()) {
        std::fprintf(stderr, "vexlora-headless: %s\n", lost.why.c_str());
        failed(lost.kind == FileNotFinished::WAV     ? EXIT_WAV
               : lost.kind == FileNotFinished::MOVIE ? EXIT_BAD_FILE
                                                     : EXIT_SAVE_LOST);
    }
    if (!run.ro.saveState.empty()) {
        std::fprintf(stderr, "vexlora-headless: the savestate '%s' was not written\n",
                     run.ro.saveState.c_str());
        failed(EXIT_BAD_FILE);
    }
    if (!run.ro.screenshot.empty()) {
        std::fprintf(stderr, "vexlora-headless: the screenshot '%s' was not written\n",
                     run.ro.screenshot.c_str());
        failed(EXIT_SCREENSHOT);
    }
    return code;
}

} // namespace

int main(int argc, char** argv) {
    HeadlessRun run;
    if (const int code = ReadCommandLine(argc, argv, run); code >= 0) return code;

    CatchStopSignals();
    HeadlessHost host;
    // The listener outlives the console: the shut-down may still end a frame.
    HeadlessFrameListener listener;
    // Every port of the console in one record: the host object, the frames, the frame step's
    // stages (the --keys and --touch input, the --lua scripts around each frame).
    ConsolePorts ports;
    ports.host = &host;
    ports.frames = &listener;
    ports.frameStep.pollInput = [&run] { StageFrameInput(run.keySteps, run.touchSteps, (u32)run.ran); };
    ports.frameStep.beforeFrame = [] {
        ScriptRun_BeginFrame();
        ScriptRun_BeforeFrame();
    };
    ports.frameStep.afterFrame = ScriptRun_AfterFrame;
    ConsoleGuard console(ports);
    if (const int code = StartConsole(run, console); code >= 0) return code;

    // The guest's output passes through, watched for its verdict and for its last character.
    StdoutCapture capture;
    if (!capture.Start() && run.ro.untilPoweroff)
        std::fprintf(stderr, "vexlora-headless: cannot watch the guest's output\n");
    StopWatchdog_Start(STOP_GRACE_MS, [&run, &capture](int sig) { return FinishHeldRun(run, capture, sig); });
    if (stopSignal) StopWatchdog_Signal(stopSignal); // one that came before the watchdog listened
    // --gdb-wait: the first instruction waits for the debugger.
    if (run.ro.gdbWait) run.gdb.HoldWhileStopped();
    RunFrames(run, host);
    // From here on no script runs: the watchdog waits for these steps, not beside them.
    StopWatchdogStep finishing;
    // A debugger waiting on a continue hears the end: ended by a signal, or exited (the run came
    // to its end), where it would otherwise see only its connection closed.
    char exitReply[4] = "W00";
    if (stopSignal) std::snprintf(exitReply, sizeof exitReply, "X%02x", (unsigned)stopSignal & 0x7F);
    run.gdb.Stop(exitReply);
    Log_FlushRepeats();
    std::fflush(stdout);
    capture.Stop();
    // Finished whatever stopped the run, so the file's sizes always match its samples.
    const bool wavFailed = !run.ro.wav.empty() && !System_StopWav();
    // The runner's own lines start a line even after guest text without a final newline.
    if (capture.EndsMidLine()) std::fputc('\n', stdout);
    FinishRun(run, capture.Verdict(), wavFailed, listener);

    Display_SetFrameListener(nullptr);
    console.ShutDown(); // writes the saves
    for (const std::string& lost : System_LostSaves()) {
        std::fprintf(stderr, "vexlora-headless: %s\n", lost.c_str());
        if (run.result == EXIT_OK) run.result = EXIT_SAVE_LOST;
    }
    // The files are finished; the code says that the run was cut short, as a shell expects.
    if (stopSignal && run.result == EXIT_OK) run.result = EXIT_SIGNAL_BASE + stopSignal;
    StopWatchdog_Done(run.result);
    return run.result;
}
