#include "frontend/qt/desktop_session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

#include "frontend/qt/avi_recorder.h"
#include "frontend/qt/ini_settings.h"
#include "host/host_state.h"
#include "osd/osd.h"
#include "system/console.h"
#include "system/frame_step.h"
#include "system/recordings.h"
#include "system/system.h"
#include "utils/log.h"

// The run state's view of the console.
class DesktopSession::CorePort final : public RunCorePort {
  public:
    CorePort(DesktopSession& session, SessionView& view) : session(session), view(view) {}
    void HaltCore() override { System_Halt(); }
    void SetCoreRunning(bool running) override { System_SetRunning(running); }
    bool CoreRunning() override { return System_Running(); }
    void MuteSound(bool mute) override { System_MuteSound(mute); }
    void RequestFrameSkip() override { System_RequestFrameSkip(); }
    void CancelFrameSkip() override { System_CancelFrameSkip(); }
    bool AviRecording() override { return session.AviRecording(); }
    void Log(const char* line) override { Log_Print("%s", line); }
    void PauseStateChanged() override { view.PauseStateChanged(); }

  private:
    DesktopSession& session;
    SessionView& view;
};

DesktopSession::DesktopSession(SessionView& view)
    : clock(std::make_unique<SteadyThrottleClock>()), corePort(std::make_unique<CorePort>(*this, view)),
      run(*clock, *corePort), view(view) {}

DesktopSession::~DesktopSession() = default;

namespace {
// A game stopped or replaced: nothing of its counters stays on the display.
void ClearHudCounters() {
    hudLayout.fps = hudLayout.fps3d = hudLayout.loopCount = 0;
    hudLayout.cpuLoad[0] = hudLayout.cpuLoad[1] = 0;
}
} // namespace

bool DesktopSession::OpenGame(const std::string& path, const std::string& physical,
                              const std::string& logical, std::string& why) {
    run.CorePause(true);
    const bool loaded = System_LoadGame(path, physical, logical, why);
    view.GameCardChanged();
    if (!loaded) {
        romLoaded = false;
        run.RomOpened(false);
        corePort->SetCoreRunning(false);
        return false;
    }
    romLoaded = true;
    ClearHudCounters();
    run.RomOpened(true);
    if (run.skip.autoFrameSkip && run.skip.frameSkipRate != 0) run.ResetAutoFrameSkip();
    // LoadRom leaves the game running. A game opened runs, but the first after --start-paused;
    // while a movie plays, its start decides (and --start-paused waits for the next game).
    corePort->SetCoreRunning(false);
    run.corePaused = true;
    if (!System_MovieActive()) {
        run.userPaused = startPaused;
        startPaused = false;
    }
    if (!run.userPaused) run.CoreUnpause(true);
    return true;
}

void DesktopSession::CloseGame() {
    if (!romLoaded) return;
    run.CorePause(true);
    System_CloseGame();
    ClearHudCounters();
    romLoaded = false;
    run.RomOpened(false);
    view.GameCardChanged();
}

void DesktopSession::ReadRecentGames() {
    recentGames.clear();
    for (int i = 0; i < RECENT_ROM_COUNT; i++) {
        const std::string p = ini.Get(Setting::RECENT_ROM, "Recent Rom " + std::to_string(i));
        if (!p.empty()) recentGames.push_back(p);
    }
}

namespace {
// One name for a game however it was given (relative, through links or ".."): its absolute path
// without links, an archive's member after the bar kept as it stands.
std::string RecentGameName(const std::string& given) {
    std::string file = given, member;
    struct stat st;
    if (stat(given.c_str(), &st) != 0) {
        const size_t bar = given.find('|');
        if (bar != std::string::npos) {
            file = given.substr(0, bar);
            member = given.substr(bar);
        }
    }
    char* real = realpath(file.c_str(), nullptr);
    if (!real) return given;
    std::string name = std::string(real) + member;
    std::free(real);
    return name;
}
} // namespace

void DesktopSession::AddRecentGame(const std::string& given) {
    const std::string path = RecentGameName(given);
    recentGames.erase(std::remove(recentGames.begin(), recentGames.end(), path), recentGames.end());
    recentGames.insert(recentGames.begin(), path);
    if (recentGames.size() > RECENT_ROM_COUNT) recentGames.resize(RECENT_ROM_COUNT);
    SaveRecentGames();
}

void DesktopSession::RemoveRecentGame(const std::string& path) {
    recentGames.erase(std::remove(recentGames.begin(), recentGames.end(), path), recentGames.end());
    SaveRecentGames();
}

void DesktopSession::ClearRecentGames() {
    recentGames.clear();
    SaveRecentGames();
}

void DesktopSession::SaveRecentGames() {
    ini.SetAutoSave(false);
    for (int i = 0; i < RECENT_ROM_COUNT; i++)
        ini.Set(Setting::RECENT_ROM, i < (int)recentGames.size() ? recentGames[(size_t)i] : "",
                "Recent Rom " + std::to_string(i));
    ini.SetAutoSave(true);
    ini.Save();
    view.RecentGamesChanged();
}

bool DesktopSession::SaveSlot(int slot, std::string& why) {
    const bool paused = run.CorePause(true);
    const bool ok = System_SaveSlot(slot, why);
    if (paused) run.CoreUnpause(true);
    run.ResetAutoFrameSkip();
    return ok;
}

bool DesktopSession::LoadSlot(int slot, std::string& why) {
    const bool wasRunning = run.CoreRunningFlag();
    const bool wasUserPaused = run.userPaused;
    run.Pause();
    const bool ok = System_LoadSlot(slot, why);
    if (ok) currentSaveSlot = slot;
    if (wasRunning && !wasUserPaused) run.Unpause();
    run.ResetAutoFrameSkip();
    return ok;
}

void DesktopSession::SetCoreRunning(bool running) {
    corePort->SetCoreRunning(running);
}

void DesktopSession::RequestQuit() {
    run.RequestQuit();
    // A script waiting in a frame function would step frames that no longer run.
    StopScriptsForQuit();
    view.QuitAsked();
}

void DesktopSession::CountFrame() {
    framesThisSecond++;
    const u64 now = clock->Now();
    const bool newSecond = now - secondStart >= clock->Frequency();
    if (newSecond) {
        fpsLastSecond = framesThisSecond;
        framesThisSecond = 0;
        secondStart = now;
        view.FpsChanged();
    }
    UpdateHudCounters(newSecond);
    view.FrameCounted();
}

void DesktopSession::StepFrame() {
    FrameStep_Run();
    framesRun++;
    CheckGameCardReads();
    if (!exitAfterFrames || run.quitRequested) return;
    // The game stopped itself before the count (it powered off, or a processor exception): no
    // further frame would run.
    const EmulationStopInfo stop = System_StopInfo();
    if (stop.reason == STOP_REASON_CPU_EXCEPTION || stop.reason == STOP_REASON_OTHER) {
        const bool arm7 = stop.value == 2;
        std::fprintf(
            stderr,
            "vexlora: the emulation stopped at frame %llu (reason %u): the %s's instruction %08X at %08X\n",
            (unsigned long long)framesRun, stop.reason, arm7 ? "ARM7" : "ARM9",
            arm7 ? stop.arm7Instruction : stop.arm9Instruction,
            arm7 ? stop.arm7InstructionAddress : stop.arm9InstructionAddress);
        if (exitCode == 0) exitCode = EXIT_CODE_EXCEPTION;
    }
    if (framesRun >= exitFrameCount || stop.reason != STOP_REASON_NONE) RequestQuit();
}

void DesktopSession::IdleWhilePaused() {
    view.IdlePass();
    RedrawPaused();
    run.IdlePass();
    std::this_thread::sleep_for(std::chrono::milliseconds(romLoaded ? 50 : 16));
}

int DesktopSession::EmulateFrameForScript(bool limit, bool respectPause, int frameSkip, bool skipCounters,
                                          bool skipEmulation) {
    // Quitting while a script steps frames: no further frame runs, and the loop's normal
    // shut-down finishes the recordings.
    if (run.quitRequested) return 0;
    if (!romLoaded || (respectPause && !run.CoreRunningFlag())) {
        IdleWhilePaused();
        view.PumpMessages();
        return 0;
    }
    // emu.wait, emu.pause's wait and a busy script's breather: the messages, no frame.
    if (skipEmulation) {
        view.PumpMessages();
        return 1;
    }
    // A frame a script asks for past the pause runs the processors, also while only the core is
    // held (a tool window's stop): a frame counted with them held is one the game never ran,
    // and a recording movie would keep it.
    const bool held = !run.CoreRunningFlag();
    if (held) corePort->SetCoreRunning(true);
    StepFrame();
    if (held) corePort->SetCoreRunning(false);
    if (!skipCounters) CountFrame();
    run.ThrottleFrame(limit, frameSkip);
    view.PumpMessages();
    return 1;
}

void DesktopSession::RunLoop() {
    run.InitThrottle();
    secondStart = clock->Now();
    while (!run.quitRequested) {
        bool ran = false;
        while (run.CoreRunningFlag() && !run.quitRequested) {
            ran = true;
            StepFrame();
            CountFrame();
            run.ThrottleFrame(true, -1);
            view.PumpMessages();
        }
        // Stopped by a pause or by the game itself (it powered off): the window shows it.
        if (ran) view.PauseStateChanged();
        // The paused state as the machine's breakpoints and scripts see it.
        emulationPaused.store(run.userPaused, std::memory_order_relaxed);
        if (run.quitRequested) break;
        IdleWhilePaused();
        view.PumpMessages();
    }
}
