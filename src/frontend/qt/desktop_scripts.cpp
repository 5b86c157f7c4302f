#include "frontend/qt/desktop_scripts.h"
#include "frontend/qt/ini_settings.h"

#include <vector>

#include "frontend/qt/desktop_script_menus.h"
#include "frontend/qt/desktop_session.h"
#include "frontend/qt/ini_file.h"
#include "frontend/qt/main_window.h"
#include "frontend/qt/screen_view.h"
#include "frontend/qt/tools/lua_script_window.h"
#include "frontend/qt/tools/tool_window.h"
#include "lua/lua_host.h"
#include "lua/lua_memhooks.h"
#include "osd/osd.h"

namespace {
IniFile* settings = nullptr;
// The window side while the scripts are started.
MainWindow* window = nullptr;
ScreenView* view = nullptr;
const DisplayLayout* layout = nullptr;
DesktopSession* session = nullptr;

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

// The HUD element positions in the settings file ("HudEdit").
int ReadHud(const char* section, const char* key, int def) {
    if (!settings || !settings->Has(Setting::HUD_EDIT, key)) return def;
    return (int)settings->Get(IniInt{section, nullptr, def, Setting::HUD_EDIT.min, Setting::HUD_EDIT.max},
                              key);
}
void WriteHud(const char* section, const char* key, int value) {
    if (settings)
        settings->Set(IniInt{section, nullptr, 0, Setting::HUD_EDIT.min, Setting::HUD_EDIT.max}, value, key);
}
const HudSettingsStore HUD_STORE = {ReadHud, WriteHud};
const ToolCommand hudEdit(40013, [] { DesktopScripts_Command(40013); });

} // namespace

void DesktopScripts_Start(const ScriptsWindowSide& side) {
    IniFile& ini = side.ini;
    settings = &ini;
    window = side.window;
    view = side.view;
    layout = &side.layout;
    session = &side.session;
    Osd_Init();
    for (const DisplaySwitch& s : SWITCHES) {
        osdDisplay.*s.flag = ini.Get(Setting::HUD_SWITCH, s.key);
        if (window) window->SetChecked(s.command, osdDisplay.*s.flag);
    }
    Hud_LoadLayout(&HUD_STORE);
    LuaHost_InstallMemoryHooks();
    if (window) ScriptMenus_Install(window, side.runCommand);
    ScriptWindows_Install(ini);
}

bool DesktopScripts_Command(int id) {
    if (ScriptMenus_Command(id)) return true;
    if (id == 40013) {
        // The HUD layout editor: the elements follow the mouse; leaving it keeps their places.
        hudEditMode = !hudEditMode;
        if (!hudEditMode) Hud_SaveLayout(&HUD_STORE);
        if (window) window->SetChecked(40013, hudEditMode);
        return true;
    }
    for (const DisplaySwitch& s : SWITCHES) {
        if (s.command != id) continue;
        osdDisplay.*s.flag = !(osdDisplay.*s.flag);
        if (settings) settings->Set(Setting::HUD_SWITCH, osdDisplay.*s.flag, s.key);
        if (window) window->SetChecked(s.command, osdDisplay.*s.flag);
        return true;
    }
    return false;
}

bool DesktopScripts_HudMouse(int x, int y, bool down) {
    if (!hudEditMode || !view || !layout) return false;
    if (!down) {
        Hud_ClearClicked();
        return true;
    }
    s32 hx = x, hy = y;
    const ScreenRects rects = view->Rects();
    ScreenToTouch(*layout, rects, hx, hy);
    TransformTouchPoint(*layout, !view->MainOnUpper(), hx, hy, 0);
    Hud_EditByMouse(hx, hy);
    return true;
}

void DesktopScripts_Shutdown() {
    if (hudEditMode) Hud_SaveLayout(&HUD_STORE);
    if (session) session->StopScriptsForQuit();
    LuaHost_StopAllScripts();
    ScriptWindows_CloseAll();
    ScriptMenus_Uninstall();
    settings = nullptr;
    window = nullptr;
    view = nullptr;
    layout = nullptr;
    session = nullptr;
}
