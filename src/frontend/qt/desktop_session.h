#pragma once
// The desktop program's session without its windows: the settings file, the game, the run state
// (pause levels, fast forward, frame advance, frame skip, the throttle), the save slots, the
// frames run, and the loop that steps frames and idles. The window shows it and sends it
// commands; what the session needs of the window (its events, the counters it shows) comes
// through SessionView. Free of Qt, so that it runs and is tested without a display.
#include <memory>
#include <string>
#include <vector>

#include "frontend/qt/ini_file.h"
#include "frontend/qt/run_control.h"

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
    virtual bool AviRecording() { return false; }
    // A quit was asked for (scripts waiting on frames are to stop).
    virtual void QuitAsked() {}
    virtual void RecentGamesChanged() {}
};

constexpr int RECENT_ROM_COUNT = 10;

class DesktopSession {
    class CorePort;
    std::unique_ptr<ThrottleClock> clock;
    std::unique_ptr<CorePort> corePort;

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
    int currentSaveSlot = 0;
    u64 framesRun = 0;
    // --frames N: quit after N frames, through the normal shut-down.
    bool exitAfterFrames = false;
    u64 exitFrameCount = 0;

  private:
    void SaveRecentGames();
    SessionView& view;
    std::vector<std::string> recentGames;
};
