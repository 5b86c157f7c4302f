// The session's scripts and its host port: the scripts' functions around each frame and the
// overlay they and the on-screen display draw, scripts started without a window, and what the
// core and the scripts ask of the program (HostInterface).
#include <cstdlib>
#include <vector>

#include "frontend/qt/desktop_session.h"
#include "host/host_interface.h"
#include "lua/lua_host.h"
#include "osd/draw_target.h"
#include "osd/osd.h"
#include "system/console.h"
#include "system/frame_step.h"

// Holds only references to the session and its view, so a port must not outlive either of them.
// Nothing is cached: each query reads the session's state at the moment of the call.
class DesktopSession::HostPort final : public HostInterface {
  public:
    HostPort(DesktopSession& session, SessionView& view) : session(session), view(view) {}
    void FeedAviAudio(const s16* samples, u32 frames) override { session.FeedAviAudio(samples, frames); }
    bool IsAviRecording() override { return session.AviRecording(); }
    bool IsWavRecording() override { return session.WavRecording(); }
    void ShowMessageLine(const char* text) override { view.ShowStatus(text); }
    void RequestRedraw() override { view.RequestRedraw(); }
    void SetDisplayHold(int ms, bool force) override { view.SetDisplayHold(ms, force); }
    int EmulateFrameForScript(bool limit, bool respectPause, int frameSkip, bool skipCounters,
                              bool skipEmulation) override {
        return session.EmulateFrameForScript(limit, respectPause, frameSkip, skipCounters, skipEmulation);
    }
    void SetPaused(bool paused) override {
        if (paused)
            session.run.Pause();
        else
            session.run.Unpause();
    }
    // Only the pause the user asked for counts here. The paused value that AfterFrame gives the
    // on-screen display is wider: it is also true when the core isn't running.
    bool IsPaused() override { return session.run.userPaused; }
    bool IsFastForward() override { return session.run.fastForward; }
    bool IsRomLoaded() override { return session.romLoaded; }
    bool IsAtFrameBoundary() override { return !FrameStep_InsideFrame(); }
    void RefreshToolWindows(int) override { view.RefreshTools(); }
    void Idle() override { view.PumpMessages(); }

  private:
    DesktopSession& session;
    SessionView& view;
};

std::unique_ptr<HostInterface> DesktopSession::MakeHostPort() {
    return std::make_unique<HostPort>(*this, view);
}

// The overlay is cleared before the callbacks run, not after the last frame was shown, so that
// what a script draws here is still there when AfterFrame looks at it.
void DesktopSession::BeforeFrame() {
    HudDrawTarget().clearIfDirty();
    // True only while these callbacks run, so code that reads the flag can tell a call from them
    // apart from one made at another time.
    luaInputPhase = true;
    LuaHost_RunCallbacks(CALL_BEFOREEMULATION, nullptr);
    luaInputPhase = false;
}

// Sets the display's values before the callbacks run, then draws in layers: the scripts' GUI
// callbacks first, the message lines and the counters after them.
void DesktopSession::AfterFrame() {
    hudLayout.fps = fpsLastSecond;
    osdValues.paused = run.userPaused || !run.CoreRunningFlag();
    if (LuaHost_IsAnyScriptStarted()) LuaHost_RunCallbacks(CALL_AFTEREMULATION, nullptr);
    DrawTarget& hud = HudDrawTarget();
    // Tested after the callbacks: a script that has drawn something leaves the target not clean,
    // which is enough to show the overlay with every display switched off.
    const bool shown = osdDisplay.Any() || hudEditMode || Hud_NeedsOverlay() || Osd_HasLines() ||
                       LuaHost_IsAnyScriptStarted() || !hud.Clean();
    if (!shown) {
        frameOverlay = nullptr;
        return;
    }
    if (LuaHost_IsAnyScriptStarted()) LuaHost_RunCallbacks(CALL_AFTEREMULATIONGUI, nullptr);
    Osd_DrawLines();
    Hud_DrawCounters();
    // Points into the layer's own buffer and copies nothing, so the next clearIfDirty() changes
    // what it shows.
    frameOverlay = reinterpret_cast<const u32*>(hud.layer()->Buffer().pixels);
}

// Does nothing while the core runs, because AfterFrame then builds the overlay.
void DesktopSession::RedrawPaused() {
    if (!romLoaded || run.CoreRunningFlag()) return;
    osdValues.paused = true;
    DrawTarget& hud = HudDrawTarget();
    const bool shown =
        osdDisplay.Any() || hudEditMode || Hud_NeedsOverlay() || LuaHost_IsAnyScriptStarted() || !hud.Clean();
    frameOverlay = nullptr;
    if (shown) {
        // Drawn afresh, as after a frame, without the callbacks of an emulated frame.
        hud.clearIfDirty();
        if (LuaHost_IsAnyScriptStarted()) LuaHost_RunCallbacks(CALL_AFTEREMULATIONGUI, nullptr);
        Osd_DrawLines();
        Hud_DrawCounters();
        frameOverlay = reinterpret_cast<const u32*>(hud.layer()->Buffer().pixels);
    }
    view.Republish();
}

void DesktopSession::UpdateHudCounters(bool newSecond) {
    const SystemLoad load = System_ReadLoad();
    hudLayout.fps = fpsLastSecond;
    hudLayout.fps3d = (int)load.rate3D;
    // The two loads change only when the ring starts over or a second has passed. The other
    // counters are updated at every call.
    if (load.loadRingStart || newSecond) {
        hudLayout.cpuLoad[0] = (int)load.arm9Percent;
        hudLayout.cpuLoad[1] = (int)load.arm7Percent;
    }
    hudLayout.loopCount = (int)load.passes;
}

int DesktopSession::StartScript(const std::string& path) {
    // Past the script windows' numbers.
    int id = 1000;
    // One past the highest number in use, whatever the order of the contexts: with 3, 1000 and
    // 1004 open the new one is 1005. Gaps are not filled.
    for (const auto& [used, context] : scriptContexts)
        if (used >= id) id = used + 1;
    LuaHost_OpenScriptContext(id);
    sessionScripts.push_back(id);
    // realpath() returns null for a path it can't resolve, and the path is then passed on as
    // given. Its result is allocated with malloc, hence the free().
    char* real = realpath(path.c_str(), nullptr);
    LuaHost_RunScript(id, real ? real : path);
    std::free(real);
    return id;
}

// Ends only the scripts begun by StartScript. The quiet stop has to be asked for before the stop
// itself, and the context is closed last.
void DesktopSession::StopScripts() {
    for (int id : sessionScripts) {
        LuaHost_RequestQuietStop(id);
        LuaHost_StopScript(id);
        LuaHost_CloseScriptContext(id);
    }
    sessionScripts.clear();
}

// Asks every open context to stop, those of script windows included, but closes none. The numbers
// are copied first so that the loop making the requests doesn't depend on scriptContexts staying
// unchanged.
void DesktopSession::StopScriptsForQuit() {
    std::vector<int> ids;
    for (const auto& [id, context] : scriptContexts)
        ids.push_back(id);
    for (int id : ids)
        LuaHost_RequestQuietStop(id);
}
