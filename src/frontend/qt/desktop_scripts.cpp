/*
 * Ties the on-screen display's state to the settings file, the window's menu ticks and the mouse,
 * and brackets the scripts' lifetime between a start and a shutdown. The HUD's command rows are
 * registered during static initialization, so they exist before any window or settings do. The
 * start then fills the file-wide pointers that the row handlers and the mouse handler read, and
 * the shutdown clears them last. Between the two, a toggle changes the display's flag first, then
 * the stored setting, then the tick.
 */
#include "frontend/qt/desktop_scripts.h"
#include "frontend/qt/ini_settings.h"

#include <vector>

#include "frontend/qt/commands.h"
#include "frontend/qt/desktop_script_menus.h"
#include "frontend/qt/desktop_session.h"
#include "frontend/qt/hotkeys.h"
#include "frontend/qt/ini_file.h"
#include "frontend/qt/main_window.h"
#include "frontend/qt/screen_view.h"
#include "frontend/qt/tools/lua_script_window.h"
#include "frontend/qt/tools/tool_window.h"
#include "lua/lua_host.h"
#include "lua/lua_memhooks.h"
#include "osd/osd.h"

namespace {
// Borrowed, as are the pointers below: null outside the span from start to shutdown, so each use
// tests for null first.
IniFile* settings = nullptr;
// The window side while the scripts are started.
MainWindow* window = nullptr;
ScreenView* view = nullptr;
const DisplayLayout* layout = nullptr;
DesktopSession* session = nullptr;

// One row ties a menu command, its hotkey and its settings key to the display flag they switch;
// the member pointer lets one handler serve every row.
struct DisplaySwitch {
    int command;
    const char* name;
    const char* text;
    int hotkey;
    const char* key;
    bool OsdDisplayFlags::*flag;
};
constexpr DisplaySwitch SWITCHES[] = {
    {40010, "show_fps", QT_TRANSLATE_NOOP("Commands", "FPS表示(&F)"), HK_TOGGLE_FPS_DISPLAY, "Display Fps",
     &OsdDisplayFlags::fps},
    {40011, "show_input", QT_TRANSLATE_NOOP("Commands", "入力表示(&I)"), HK_TOGGLE_INPUT_DISPLAY,
     "Display Input", &OsdDisplayFlags::input},
    {971, "show_graphical_input", QT_TRANSLATE_NOOP("Commands", "グラフィカル入力表示(&G)"), NO_HOTKEY,
     "Display Graphical Input", &OsdDisplayFlags::graphicalInput},
    {40009, "show_frame_counter", QT_TRANSLATE_NOOP("Commands", "フレームカウンタ表示(&C)"),
     HK_TOGGLE_FRAME_DISPLAY, "FrameCounter", &OsdDisplayFlags::frameCounter},
    {40012, "show_lag_counter", QT_TRANSLATE_NOOP("Commands", "ラグカウンタ表示(&L)"), HK_TOGGLE_LAG_DISPLAY,
     "Display Lag Counter", &OsdDisplayFlags::lagCounter},
    {40078, "show_rtc", QT_TRANSLATE_NOOP("Commands", "RTC表示(&R)"), NO_HOTKEY, "Display RTC",
     &OsdDisplayFlags::rtc},
    {40014, "show_microphone", QT_TRANSLATE_NOOP("Commands", "マイク表示(&M)"), NO_HOTKEY,
     "Display Microphone", &OsdDisplayFlags::microphone},
};
constexpr int HUD_EDIT_COMMAND = 40013;

// row.value is the index into SWITCHES, not the command id: command 40009 carries 3, which selects
// frameCounter and the key "FrameCounter". Without settings the flag still flips but is not
// stored.
void ToggleSwitch(CommandContext&, const CommandRow& row) {
    const DisplaySwitch& s = SWITCHES[row.value];
    osdDisplay.*s.flag = !(osdDisplay.*s.flag);
    if (settings) settings->Set(Setting::HUD_SWITCH, osdDisplay.*s.flag, s.key);
    if (window) window->SetChecked(s.command, osdDisplay.*s.flag);
}

void ToggleHudEdit(CommandContext&, const CommandRow&);

// The HUD menu's rows: the display switches (the value is the switch) and the layout editor.
std::vector<CommandRow> HudRows() {
    std::vector<CommandRow> rows;
    for (int n = 0; n < (int)(sizeof SWITCHES / sizeof SWITCHES[0]); n++)
        rows.push_back({.id = SWITCHES[n].command,
                        .name = SWITCHES[n].name,
                        .text = SWITCHES[n].text,
                        .hotkey = SWITCHES[n].hotkey,
                        .run = ToggleSwitch,
                        .checked = [](CommandContext&,
                                      const CommandRow& r) { return osdDisplay.*SWITCHES[r.value].flag; },
                        .value = n});
    rows.push_back({.id = HUD_EDIT_COMMAND,
                    .name = "hud_edit",
                    .text = QT_TRANSLATE_NOOP("Commands", "HUD編集モード(&E)"),
                    .run = ToggleHudEdit,
                    .checked = [](CommandContext&, const CommandRow&) { return hudEditMode; }});
    return rows;
}

// The HUD element positions in the settings file ("HudEdit").
int ReadHud(const char* section, const char* key, int def) {
    // A key never written leaves the element at the caller's default.
    if (!settings || !settings->Has(Setting::HUD_EDIT, key)) return def;
    return (int)settings->Get(IniInt{section, nullptr, def, Setting::HUD_EDIT.min, Setting::HUD_EDIT.max},
                              key);
}
void WriteHud(const char* section, const char* key, int value) {
    if (settings)
        settings->Set(IniInt{section, nullptr, 0, Setting::HUD_EDIT.min, Setting::HUD_EDIT.max}, value, key);
}
// The functions look at settings when called, so this store can be constant although the file
// arrives later.
const HudSettingsStore HUD_STORE = {ReadHud, WriteHud};
// Initialized for its side effect: the bool only gives the insertion a place to run at load time.
const bool hudRowsAdded = [] {
    const std::vector<CommandRow> rows = HudRows();
    Command_Contributed().insert(Command_Contributed().end(), rows.begin(), rows.end());
    return true;
}();

void ToggleHudEdit(CommandContext&, const CommandRow&) {
    // The HUD layout editor: the elements follow the mouse; leaving it keeps their places.
    hudEditMode = !hudEditMode;
    // Positions are written on leaving the mode, not during each drag.
    if (!hudEditMode) Hud_SaveLayout(&HUD_STORE);
    if (window) window->SetChecked(HUD_EDIT_COMMAND, hudEditMode);
}

} // namespace

// The objects side refers to must outlive the shutdown, since their addresses are kept; side
// itself may be a temporary.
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
    // Needs settings assigned above, or ReadHud would hand back only defaults.
    Hud_LoadLayout(&HUD_STORE);
    LuaHost_InstallMemoryHooks();
    // Takes in the menus already in the bar, so the window must have built them by now.
    if (window) ScriptMenus_Install(window, side.runCommand);
    ScriptWindows_Install(ini);
}

bool DesktopScripts_Command(int id) {
    return ScriptMenus_Command(id);
}

bool DesktopScripts_HudMouse(int x, int y, bool down) {
    if (!hudEditMode || !view || !layout) return false;
    // A release ends the drag and is still consumed, so the game does not see half a click.
    if (!down) {
        Hud_ClearClicked();
        return true;
    }
    // Converted in two steps, the second starting from the first's result, before the editor gets
    // the point.
    s32 hx = x, hy = y;
    const ScreenRects rects = view->Rects();
    ScreenToTouch(*layout, rects, hx, hy);
    TransformTouchPoint(*layout, !view->MainOnUpper(), hx, hy, 0);
    Hud_EditByMouse(hx, hy);
    return true;
}

void DesktopScripts_Shutdown() {
    // An editor still open has not saved yet, and WriteHud does nothing once settings is null, so
    // this comes first.
    if (hudEditMode) Hud_SaveLayout(&HUD_STORE);
    if (session) session->StopScriptsForQuit();
    // Scripts stop before their menus go: uninstalling drops the listener and empties the model
    // they add entries to.
    LuaHost_StopAllScripts();
    ScriptWindows_CloseAll();
    ScriptMenus_Uninstall();
    settings = nullptr;
    window = nullptr;
    view = nullptr;
    layout = nullptr;
    session = nullptr;
}
