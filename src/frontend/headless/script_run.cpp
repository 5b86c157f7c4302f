#include "frontend/headless/script_run.h"

#include <sys/stat.h>

#include <cstdio>
#include <deque>

#include "lua/lua_gui.h"
#include "lua/lua_host.h"
#include "lua/lua_memhooks.h"
#include "osd/osd.h"

namespace {

struct Script {
    int id;
    std::string path;
};
std::vector<Script> scripts;
std::deque<Script> pending;
bool failed = false;
bool osdOn = false;
bool overlayShown = false;
// The display's clock: the start time plus the emulated time, or the wall clock.
bool fixedClock = false;
s64 clockStartMs = 0;
u64 framesRun = 0;
// Frames counted in the clock's current second, shown as the frame rate.
s64 fpsSecond = -1;
int fpsCount = 0;
const u32* (*pictureSource)() = nullptr;
bool (*stopSignalled)() = nullptr;
bool framesOver = false;

LuaRunEnd RunEnded() {
    if (stopSignalled && stopSignalled()) return LuaRunEnd::STOPPED;
    return framesOver ? LuaRunEnd::NO_FRAMES_LEFT : LuaRunEnd::NONE;
}

s64 EmulatedClock() {
    // 560,190 ARM7 cycles a frame at 33,513,982 Hz.
    return clockStartMs + (s64)(framesRun * 560190ull * 1000ull / 33513982ull);
}

const char* NameOf(int id) {
    for (const Script& s : scripts)
        if (s.id == id) return s.path.c_str();
    return "?";
}

void OnStop(int id, bool endedWithoutError) {
    if (endedWithoutError) return;
    failed = true;
    std::fprintf(stderr, "vexlora-headless: the script '%s' stopped with an error\n", NameOf(id));
}

void CountFrame() {
    const s64 now = fixedClock ? EmulatedClock() : 0;
    const s64 second = fixedClock ? now / 1000 : -1;
    if (!fixedClock) return;
    if (second != fpsSecond) {
        hudLayout.fps = fpsCount;
        fpsSecond = second;
        fpsCount = 0;
    }
    fpsCount++;
}

constexpr size_t MAX_SCRIPTS = 16;

// emu.openscript: the path restarts the script that holds it, else starts as a new one at the
// next frame step.
const char* OpenScript(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    const std::string full = real ? real : path;
    std::free(real);
    for (const Script& s : scripts) {
        if (s.path != full) continue;
        LuaHost_RequestStop(s.id, "terminated to restart because of a call to emu.openscript");
        pending.push_back(s);
        return nullptr;
    }
    if (scripts.size() >= MAX_SCRIPTS) return "Too many script windows are already open.";
    const int id = scripts.empty() ? 1 : scripts.back().id + 1;
    LuaHost_OpenScriptContext(id);
    scriptContexts[id]->onStop = OnStop;
    scripts.push_back({id, full});
    pending.push_back({id, full});
    return nullptr;
}

} // namespace

void ScriptRun_Configure(bool osd, bool fixedStart, s64 startMilliseconds, const u32* (*picture)()) {
    osdOn = osd;
    fixedClock = fixedStart;
    clockStartMs = startMilliseconds;
    pictureSource = picture;
    Osd_Init();
    if (fixedClock) Osd_SetClock(EmulatedClock);
    if (osd) {
        osdDisplay.fps = osdDisplay.frameCounter = osdDisplay.input = osdDisplay.lagCounter = true;
        osdDisplay.rtc = true;
    }
    LuaGui_SetPictureSource(picture);
}

bool ScriptRun_CheckFiles(const std::vector<std::string>& files, std::string& why) {
    for (const std::string& f : files) {
        struct stat st {};
        std::FILE* probe = nullptr;
        if (stat(f.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(probe = std::fopen(f.c_str(), "rb"))) {
            why = "cannot read the Lua script '" + f + "'";
            return false;
        }
        std::fclose(probe);
    }
    return true;
}

void ScriptRun_Start(const std::vector<std::string>& files, bool (*signalled)()) {
    LuaHost_InstallMemoryHooks();
    LuaHost_SetScriptOpener(OpenScript);
    stopSignalled = signalled;
    framesOver = false;
    LuaHost_SetRunEndCheck(RunEnded);
    int id = 1;
    for (const std::string& f : files) {
        LuaHost_OpenScriptContext(id);
        LuaScriptContext* c = scriptContexts[id].get();
        c->onStop = OnStop;
        // A script's relative paths are its own folder's; the runner's files are not.
        char* real = realpath(f.c_str(), nullptr);
        const std::string path = real ? real : f;
        std::free(real);
        scripts.push_back({id, path});
        pending.push_back({id, path});
        id++;
    }
}

void ScriptRun_StartPending() {
    // Started one after the other; a script waiting on frames starts the next from its frame.
    while (!pending.empty() && !failed) {
        const Script s = pending.front();
        pending.pop_front();
        // The working folder follows each script; the runner's relative paths were made absolute.
        LuaHost_RunScript(s.id, s.path);
    }
}

void ScriptRun_BeginFrame() {
    HudDrawTarget().clearIfDirty();
    overlayShown = false;
}

void ScriptRun_BeforeFrame() {
    luaInputPhase = true;
    LuaHost_RunCallbacks(CALL_BEFOREEMULATION, nullptr);
    luaInputPhase = false;
}

void ScriptRun_AfterFrame() {
    framesRun++;
    CountFrame();
    const bool scriptsOn = LuaHost_IsAnyScriptStarted();
    if (scriptsOn) LuaHost_RunCallbacks(CALL_AFTEREMULATION, nullptr);
    overlayShown =
        osdDisplay.Any() || hudEditMode || Hud_NeedsOverlay() || scriptsOn || !HudDrawTarget().Clean();
    if (!overlayShown) return;
    if (LuaHost_IsAnyScriptStarted()) LuaHost_RunCallbacks(CALL_AFTEREMULATIONGUI, nullptr);
    Osd_DrawLines();
    Hud_DrawCounters();
}

void ScriptRun_FramesOver() {
    framesOver = true;
}

void ScriptRun_End() {
    pending.clear();
    // Scripts still waiting on a frame when the run ends stop without an error.
    for (const Script& s : scripts)
        LuaHost_RequestQuietStop(s.id);
    LuaHost_StopAllScripts();
    for (const Script& s : scripts)
        LuaHost_CloseScriptContext(s.id);
    LuaHost_SetRunEndCheck(nullptr);
}

bool ScriptRun_Failed() {
    return failed;
}

void ScriptRun_ShowMessage(const char* text) {
    Osd_AddText(text);
}

void ScriptRun_LayOverlay(u8* rgb, u32 width, u32 height) {
    if (!overlayShown || width == 0 || height == 0) return;
    const u32* px = reinterpret_cast<u32*>(HudDrawTarget().layer()->Buffer().pixels);
    for (u32 y = 0; y < height; y++) {
        const u32* row = px + (u64)(y * OVERLAY_HEIGHT / height) * OVERLAY_WIDTH;
        u8* out = rgb + (u64)y * width * 3;
        for (u32 x = 0; x < width; x++, out += 3) {
            const u32 p = row[x * OVERLAY_WIDTH / width];
            const u32 a = p >> 24;
            if (a == 0) continue;
            const u32 r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Laid over by its alpha, as the presenter blends the overlay texture.
            out[0] = (u8)((r * a + out[0] * (255 - a) + 127) / 255);
            out[1] = (u8)((g * a + out[1] * (255 - a) + 127) / 255);
            out[2] = (u8)((b * a + out[2] * (255 - a) + 127) / 255);
        }
    }
}
