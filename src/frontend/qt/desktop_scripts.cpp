#include "frontend/qt/desktop_scripts.h"

#include <vector>

#include "frontend/qt/desktop.h"
#include "frontend/qt/ini_file.h"
#include "frontend/qt/main_window.h"
#include "frontend/qt/tools/lua_script_window.h"
#include "lua/lua_host.h"
#include "lua/lua_memhooks.h"
#include "osd/osd.h"

namespace {
IniFile* settings = nullptr;

struct DisplaySwitch {
    int command;
    const char* key;
    bool OsdDisplayFlags::*flag;
};
constexpr DisplaySwitch SWITCHES[] = {
    {40010, "Display Fps", &OsdDisplayFlags::fps},
    {40011, "Display Input", &OsdDisplayFlags::input},
    {971, "Display Graphical Input", &OsdDisplayFlags::graphicalInput},
    {40009, "FrameCounter", &OsdDisplayFlags::frameCounter},
    {40012, "Display Lag Counter", &OsdDisplayFlags::lagCounter},
    {40078, "Display RTC", &OsdDisplayFlags::rtc},
    {40014, "Display Microphone", &OsdDisplayFlags::microphone},
};

const u32* LayerIfShown() {
    const bool scriptsOn = LuaHost_IsAnyScriptStarted();
    DrawTarget& hud = HudDrawTarget();
    if (!(osdDisplay.Any() || hudEditMode || Hud_NeedsOverlay() || scriptsOn || !hud.Clean())) return nullptr;
    return reinterpret_cast<const u32*>(hud.layer()->Buffer().pixels);
}
} // namespace

void DesktopScripts_Start(IniFile& ini) {
    settings = &ini;
    Osd_Init();
    for (const DisplaySwitch& s : SWITCHES) {
        osdDisplay.*s.flag = ini.ReadBool("Display", s.key, false);
        if (desktop && desktop->window) desktop->window->SetChecked(s.command, osdDisplay.*s.flag);
    }
    LuaHost_InstallMemoryHooks();
    ScriptWindows_Install(ini);
}

void DesktopScripts_BeforeFrame() {
    HudDrawTarget().clearIfDirty();
    luaInputPhase = true;
    LuaHost_RunCallbacks(CALL_BEFOREEMULATION, nullptr);
    luaInputPhase = false;
}

const u32* DesktopScripts_AfterFrame(int fps) {
    hudLayout.fps = fps;
    const bool scriptsOn = LuaHost_IsAnyScriptStarted();
    if (scriptsOn) LuaHost_RunCallbacks(CALL_AFTEREMULATION, nullptr);
    const bool shown = osdDisplay.Any() || hudEditMode || Hud_NeedsOverlay() ||
                       LuaHost_IsAnyScriptStarted() || !HudDrawTarget().Clean();
    if (!shown) return nullptr;
    if (LuaHost_IsAnyScriptStarted()) LuaHost_RunCallbacks(CALL_AFTEREMULATIONGUI, nullptr);
    Osd_DrawLines();
    Hud_DrawCounters();
    return LayerIfShown();
}

bool DesktopScripts_Command(int id) {
    for (const DisplaySwitch& s : SWITCHES) {
        if (s.command != id) continue;
        osdDisplay.*s.flag = !(osdDisplay.*s.flag);
        if (settings) settings->WriteBool("Display", s.key, osdDisplay.*s.flag);
        if (desktop && desktop->window) desktop->window->SetChecked(s.command, osdDisplay.*s.flag);
        return true;
    }
    return false;
}

void DesktopScripts_StopForQuit() {
    std::vector<int> ids;
    for (const auto& [id, context] : scriptContexts)
        ids.push_back(id);
    for (int id : ids)
        LuaHost_RequestQuietStop(id);
}

void DesktopScripts_Shutdown() {
    DesktopScripts_StopForQuit();
    LuaHost_StopAllScripts();
    ScriptWindows_CloseAll();
    settings = nullptr;
}
