#pragma once
// The desktop program's session without its windows: the settings file, the game, the run state
// (pause levels, fast forward, frame advance, frame skip, the throttle), the save slots, the
// recordings (AVI, WAV, movies), the scripts' stages of each frame and the overlay they draw, the
// host port the core and the scripts call, the layout state, the frames run, and the loop that
// steps frames and idles. The window shows it and sends it commands; what the session needs of
// the window (its events, its input, the picture shown) comes through SessionView. Free of Qt,
// so that it runs and is tested without a display.
#include <memory>
#include <string>
#include <vector>

#include "frontend/qt/ini_file.h"
#include "frontend/qt/run_control.h"
#include "frontend/qt/screen_layout.h"
#include "host/host_interface.h"
#include "system/ports.h"
#include "system/run_files.h"
#include "types.h"

// What the session asks of the program around it; each does nothing by default.
class SessionView {
  public:
    virtual ~SessionView() = default;
    // The window's events, once.
    virtual void PumpMessages() {}
    // After each frame the user sees: counters, tool windows.
    virtual void FrameCounted() {}
    // One pass of the paused loop before it sleeps: the host's input, the live microphone.
    virtual void IdlePass() {}
    virtual void PauseStateChanged() {}
    // A line for the status bar, and a notice that does not stop the program.
    virtual void ShowStatus(const std::string&) {}
    virtual void ShowNotice(const std::string& /*caption*/, const std::string& /*text*/) {}
    // The frame step's stages the window serves: the host's input and the finished picture
    // (with the session's FrameOverlay).
    virtual void PollInput() {}
    virtual void Publish() {}
    // The picture published again while no frame runs (paused), with the overlay drawn afresh;
    // one that has not changed is not drawn again.
    virtual void Republish() {}
    // Once a second, with the frame rate of the second before.
    virtual void FpsChanged() {}
    // A script asked for the picture again, or for the tool windows' contents.
    virtual void RequestRedraw() {}
    // A script keeps its own picture on the screen (see DisplayHold).
    virtual void SetDisplayHold(int ms, bool force) { (void)ms, (void)force; }
    virtual void RefreshTools() {}
    // A quit was asked for (scripts waiting on frames are to stop).
    virtual void QuitAsked() {}
    virtual void RecentGamesChanged() {}
    // The game card changed: opened, replaced, closed, or a replacement refused (which may have
    // released the card it was to replace). Called once the card is what it is now; whatever
    // kept the old card's reader or header lets it go.
    virtual void GameCardChanged() {}
};

constexpr int RECENT_ROM_COUNT = 10;

// The window's styles as the settings file keeps them.
enum : u32 {
    STYLE_ON_TOP = 1,
    STYLE_LOCKDOWN = 2,
    STYLE_FULLSCREEN = 4, // never saved
    STYLE_VSYNC = 8,
    STYLE_MENU_IN_FULLSCREEN = 0x100,
    STYLE_BORDERLESS_FULLSCREEN = 0x200,
};

class AviRecorder;
struct CmdLineOptions;

// The scale a "Video" "Window Size" value stands for: 65535 1.5 times, 65534 2.5 times; 0 none.
inline float WindowSizeScale(u16 value) {
    return value == 65535 ? 1.5f : value == 65534 ? 2.5f : (float)value;
}

class DesktopSession {
    class CorePort;
    class HostPort;
    std::unique_ptr<ThrottleClock> clock;
    std::unique_ptr<CorePort> corePort;
    std::unique_ptr<HostInterface> host;

  public:
    explicit DesktopSession(SessionView& view);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // The game: false with the reason (the game before, if any, goes on when the image was
    // refused before loading). physical and logical: the extracted copy of an archive member
    // and the name it is known by; empty for a plain file.
    bool OpenGame(const std::string& path, const std::string& physical, const std::string& logical,
                  std::string& why);
    void CloseGame();
    bool GameOpen() const { return romLoaded; }
    // The core's run flag (the tool windows set it to step and continue).
    void SetCoreRunning(bool running);

    // The game card's settings (desktop_session_media.cpp), each change kept in the settings
    // file: how the next game's image is read (whole into memory, or from its file as the game
    // asks; not while a game is open, whose image is read as it was opened) and how its save type
    // is found (SAVE_DETECT_INTERNAL or SAVE_DETECT_DATABASE of system/media.h).
    void ReadGameSettings();
    bool SetRomLoadingMode(bool whole);
    bool RomLoadingWhole() const;
    void SetSaveTypeDetection(u32 method);
    u32 SaveTypeDetection() const;
    // The release list at xmlPath imported into the default ROM database (its folder made), which
    // the next game is looked up in; the games written, or 0 with why (the old database kept).
    u32 ImportReleaseList(const std::string& xmlPath, std::string& why);
    std::string databaseFile; // where the import writes; empty: the default database
    // After a frame: a streamed image that could not be read pauses the game, with a notice
    // saying so (once per failure).
    void CheckGameCardReads();

    // The games opened last, newest first, at most RECENT_ROM_COUNT, kept in the settings file
    // ("General", "Recent Rom 0" to 9).
    const std::vector<std::string>& RecentGames() const { return recentGames; }
    void ReadRecentGames();
    void AddRecentGame(const std::string& path);
    void RemoveRecentGame(const std::string& path);
    void ClearRecentGames();

    // The save slots (0-9) of the running game; false with the reason.
    bool SaveSlot(int slot, std::string& why);
    bool LoadSlot(int slot, std::string& why);

    // Recordings. AVI from the next frame on; false with the reason.
    bool StartAvi(const std::string& path, std::string& why);
    // Ends the AVI ("AVI recording ended.").
    void StopAvi();
    bool AviRecording() const { return avi != nullptr; }
    // The frame's sound, from the sound step inside the frame.
    void FeedAviAudio(const s16* samples, u32 count);
    // source: 0 the core's sound, 1 the output's.
    bool StartWav(const std::string& path, int source, std::string& why);
    // False when the file could not be written whole.
    bool StopWav();
    bool WavRecording() const;
    // Empty on success, else the reason (also when no game is open).
    std::string PlayMovie(const std::string& path, bool readOnly);
    std::string RecordMovie(const std::string& path, int start, const std::string& sramPath,
                            const std::string& author, s64 clockStart = -1);
    void StopMovie();
    // The end of the run: every recording closed so that its file is whole; one that could not
    // be written is a failed run file.
    void FinishRecordings();
    // The same, and the game's saves written, from a stop signal's watchdog while the main thread
    // is held by a script: said on stderr only (no view); the run's exit code.
    int FinishRecordingsHeld();
    // The run's files from the command line once the game is open: --play-movie, or
    // --record-movie (from --load-slot's state, which must be there, else the movie's file is
    // not touched), --load-slot, then --wav and --avi. One that cannot be used is a failed file.
    void StartRunFiles(const CmdLineOptions& options);
    // A file of the run that failed: said on stderr and in a notice; the run then ends with the
    // code (the first failure's).
    void RunFileFailed(const std::string& text, int code = EXIT_CODE_OUTPUT);
    // The one check of every file the program is to write (a save dialog's choice, the command
    // line's recordings): false, with why, when it is a file the console keeps or reads for the
    // running game (its image, BIOS and firmware files, its saves and their copies) or a script
    // open here (scripts: those the script windows hold, beside the scripts running).
    // Also the files the recordings write while they run, but for one of the kind of what (the
    // WAV recording, ...), which a new one ends first; savestate: a savestate, which may be written
    // over a slot's file.
    bool CheckOutput(const char* what, const std::string& path, const std::vector<std::string>& scripts,
                     std::string& why, bool savestate = false) const;
    // Before another game opens (logical: its name, "archive|member" for a member): false, with
    // why, when a WAV, AVI or movie recording writes to that game's save or its copy, which the
    // game would read as its save and write over.
    bool CheckRecordingsForGame(const std::string& logical, std::string& why) const;

    // The session's part of the console's ports (its host object, made here, and the frame
    // step's stages: the window's, the scripts' and the recorders'), which the window completes
    // and installs once at start-up; the host object lives until RemovePorts.
    ConsolePorts Ports();
    // The session's ports alone (a session without a window), and every port taken back.
    void InstallPorts();
    void RemovePorts();

    // Scripts (desktop_session_scripts.cpp). A script started without a window: its main chunk
    // runs now; its number.
    int StartScript(const std::string& path);
    // Those StartScript started.
    void StopScripts();
    // Asks every script to stop (the program is quitting); they stop when they next get control.
    void StopScriptsForQuit();
    // The overlay the last frame's scripts and on-screen display drew (256 x 384, 0xAARRGGBB), or
    // null when it shows nothing.
    const u32* FrameOverlay() const { return frameOverlay; }
    // After each frame the user sees: the frame rate once a second.
    void CountFrame();
    int FramesLastSecond() const { return fpsLastSecond; }
    // The run state (desktop_session_run.cpp). Its settings from the settings file; the command
    // line's --disable-limiter and --frameskip (-1: none) win for the run.
    void ReadRunSettings(bool disableLimiter, int frameSkip);
    void TogglePause();
    // A fixed frame skip 0-9, kept with the automatic flag; and that flag.
    void SetFrameSkipCount(u32 count);
    void ToggleAutoFrameSkip();
    // A step of the speed table (SPEED_NORMAL_INDEX the console's own) at the frame limit, or no
    // limit at all.
    void SetSpeedStep(int index);
    void SetUnlimitedSpeed();
    // One step faster or slower; the new factor.
    double ChangeSpeed(bool faster);
    void ToggleFrameLimit();
    void ToggleFrameLimitHold();
    void SetFastForward(bool on);
    // The slot the quick save and load use, 0-9 (one past 9 is 0).
    void SelectSlot(int slot);
    // The window's focus: with "BackgroundPause" losing it pauses a running game, and regaining
    // it resumes only a game that losing it paused.
    void FocusChanged(bool active);
    // The sound's volume, 0-100 (the settings file gets it at the end of the run); the mute
    // goes to 0 and back to the volume before it.
    void SetVolume(int value);
    void ToggleMute();
    int Volume() const { return volume; }
    int volume = 100;

    // The layout state (desktop_session_layout.cpp), each change kept in the settings file. The
    // window applies it to its widgets.
    void ReadLayoutSettings();
    // The layout chosen (0-2, another value 0).
    int SetScreenLayout(int layout);
    // The vertical layout's rotation (0, 90, 180, 270); false, and nothing changed, in another
    // layout or for another angle. storeAsSet: the user's choice, which the vertical layout
    // comes back to.
    bool SetRotation(int angle, bool storeAsSet);
    // 0-3; -1 swaps the first two.
    void SetScreenSwap(int mode);
    void SetScreenGap(int gap);
    // The horizontal layout's ratio of the main screen, 1.0-1.5.
    void SetScreenSizeRatio(float ratio);
    void SetGapColor(u32 color);
    // "Video" "Window Size": 1-5, 65535 1.5 times, 65534 2.5 times, 0 free.
    void SetWindowSizeFactor(u16 value);
    // A filter of the filter table and its scale times 2 (the presented size is kept with it).
    void SetVideoFilter(u32 type, s32 scaleTimes2);
    DisplayLayout layout;
    u32 gapColor = 0xFFFFFF;
    u16 windowSizeFactor = 0;
    u32 filterType = 0;
    u32 windowStyle = 0;
    bool textureFilter = false;
    bool showToolbar = true;
    bool splitBorderDrag = true;
    bool backgroundPause = false;

    // One frame step and its count; a quit is asked for after the frames --frames named.
    void StepFrame();
    // One frame for a script: 1 after a frame (or when the script asked for none), 0 when only
    // idled (paused, no game, quitting).
    int EmulateFrameForScript(bool limit, bool respectPause, int frameSkip, bool skipCounters,
                              bool skipEmulation);
    // The loop until a quit: frames while running, idle passes while paused.
    void RunLoop();
    // The paused loop's pass: the view's, then a sleep.
    void IdleWhilePaused();
    void RequestQuit();
    bool QuitRequested() const { return run.quitRequested; }

    IniFile ini;
    RunControl run;
    bool romLoaded = false;
    // --start-paused: the next game opened stays paused (the first only; later ones run).
    bool startPaused = false;
    int currentSaveSlot = 0;
    u64 framesRun = 0;
    // --frames N: quit after N frames, through the normal shut-down.
    bool exitAfterFrames = false;
    u64 exitFrameCount = 0;
    // --wav and --avi: recorded from the start.
    std::string wavPath, aviPath;
    // The program's exit code (its help lists them); the first failure gives it.
    enum : int {
        EXIT_CODE_OUTPUT = 1,    // a recording or movie of the run could not be written or started
        EXIT_CODE_BAD_FILE = 2,  // a file the command line names cannot serve
        EXIT_CODE_EXCEPTION = 3, // with --frames, the emulation stopped on a processor exception
    };
    int exitCode = 0;

  private:
    std::unique_ptr<HostInterface> MakeHostPort();
    void SaveRecentGames();
    // The recorders' stage of the frame step: the frame's picture to the AVI.
    void RecordFrame();
    // The scripts' stages of the frame step.
    void BeforeFrame();
    void AfterFrame();
    // While no frame runs: the overlay drawn again (its counters saying paused, its messages
    // fading) and published with the picture, which a state loaded meanwhile may have changed.
    void RedrawPaused();
    // The on-screen counters after a counted frame; the loads when their ring starts a round or
    // a new second began.
    void UpdateHudCounters(bool newSecond);
    std::unique_ptr<AviRecorder> avi;
    // The files the recordings write while they run (a movie's only while it records).
    std::string aviFile, wavFile, movieFile;
    bool moviePlayed = false; // movieFile is played, not recorded
    // Those running, as "the AVI recording", "the WAV recording" and "the movie recording".
    std::vector<RunFile> Recordings() const;
    std::vector<int> sessionScripts;
    int savedVolume = 100;
    const u32* frameOverlay = nullptr;
    int framesThisSecond = 0, fpsLastSecond = 0;
    u64 secondStart = 0; // steady clock, nanoseconds
    SessionView& view;
    std::vector<std::string> recentGames;
};
