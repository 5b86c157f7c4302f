// The Tools menu's own rows (the tool windows contribute theirs): cheats switched off, the 2D
// engines and their layers, the console window; and the Help menu's.
#include "frontend/qt/command_builders.h"
#include "frontend/qt/hotkeys.h"
#include "frontend/qt/ini_settings.h"
#include "system/console_settings.h"

namespace {

// Appends the two engine rows, then the ten layer rows. One pair of lambdas serves both engines
// and another pair serves the ten layers, so the row's value alone decides which switch is flipped
// and which state the tick shows.
void AddDisplayRows(std::vector<CommandRow>& rows) {
    // The engines and their layers: ticked while shown. An engine's value is its index.
    const CommandRun toggleEngine = [](C& c, const R& r) {
        // The core's settings are changed on a copy, and the change takes effect when
        // ConsoleSettings_ApplyCore gets the whole copy back. Starting from the current settings
        // keeps the other fields as they were.
        CoreSettings s = ConsoleSettings_Core();
        // A reference into the copy: flipping it changes s itself, and it still holds the new
        // state when the ini line below stores it. The value is used directly as an index, so it
        // must stay 0 or 1.
        bool& on = s.engine2DEnabled[r.value];
        on = !on;
        ConsoleSettings_ApplyCore(s);
        c.session.ini.Set(r.value == 0 ? Setting::MAIN_GPU : Setting::SUB_GPU, on);
    };
    const CommandState engineShown = [](C&, const R& r) {
        return ConsoleSettings_Core().engine2DEnabled[r.value];
    };
    // Unlike the engines' toggle, this one writes nothing to the ini: the new state goes to the
    // core's settings alone.
    const CommandRun toggleLayer = [](C&, const R& r) {
        CoreSettings s = ConsoleSettings_Core();
        // The value: engine * 5 + layer (BG0-BG3, OBJ).
        bool& on = s.layerEnabled[r.value / 5][r.value % 5];
        on = !on;
        ConsoleSettings_ApplyCore(s);
    };
    const CommandState layerShown = [](C&, const R& r) {
        return ConsoleSettings_Core().layerEnabled[r.value / 5][r.value % 5];
    };
    rows.push_back({.id = 219,
                    .name = "main_engine",
                    .text = QT_TRANSLATE_NOOP("Commands", "メインGPU"),
                    .hotkey = HK_TOGGLE_MAIN_GPU,
                    .run = toggleEngine,
                    .checked = engineShown,
                    .value = 0});
    rows.push_back({.id = 220,
                    .name = "sub_engine",
                    .text = QT_TRANSLATE_NOOP("Commands", "サブGPU"),
                    .hotkey = HK_TOGGLE_SUB_GPU,
                    .run = toggleEngine,
                    .checked = engineShown,
                    .value = 1});
    // The order matters, since an entry's index becomes its row's value: five entries for the main
    // engine, then five for the sub, OBJ last in each. "sub_bg2" is entry 7, which the lambdas
    // split into engine 7 / 5 = 1 and layer 7 % 5 = 2. Moving an entry would make its id and text
    // switch another layer.
    const struct {
        int id;
        const char* name;
        const char* text;
    } LAYERS[10] = {
        {120, "main_bg0", QT_TRANSLATE_NOOP("Commands", "メインBG 0")},
        {121, "main_bg1", QT_TRANSLATE_NOOP("Commands", "メインBG 1")},
        {122, "main_bg2", QT_TRANSLATE_NOOP("Commands", "メインBG 2")},
        {123, "main_bg3", QT_TRANSLATE_NOOP("Commands", "メインBG 3")},
        {40076, "main_obj", QT_TRANSLATE_NOOP("Commands", "メインOBJ")},
        {124, "sub_bg0", QT_TRANSLATE_NOOP("Commands", "サブBG 0")},
        {125, "sub_bg1", QT_TRANSLATE_NOOP("Commands", "サブBG 1")},
        {126, "sub_bg2", QT_TRANSLATE_NOOP("Commands", "サブBG 2")},
        {127, "sub_bg3", QT_TRANSLATE_NOOP("Commands", "サブBG 3")},
        {40077, "sub_obj", QT_TRANSLATE_NOOP("Commands", "サブOBJ")},
    };
    // The hotkey is counted up from the engine's BG0 one, so each engine's five hotkeys must be
    // consecutive and in the table's order: n = 4 gives HK_TOGGLE_MAIN_BG0 + 4, n = 7 gives
    // HK_TOGGLE_SUB_BG0 + 2.
    for (int n = 0; n < 10; n++)
        rows.push_back({.id = LAYERS[n].id,
                        .name = LAYERS[n].name,
                        .text = LAYERS[n].text,
                        .hotkey = (n < 5 ? HK_TOGGLE_MAIN_BG0 : HK_TOGGLE_SUB_BG0) + n % 5,
                        .run = toggleLayer,
                        .checked = layerShown,
                        .value = n});
}

} // namespace

// Rows are appended, so the order of the calls here is their order in the table. None sets
// checkable, because CommandRows_All derives it from whether the row has a checked function.
void CommandRows_Tools(std::vector<CommandRow>& rows) {
    rows.push_back({.id = 40062,
                    .name = "cheats_disabled",
                    .text = QT_TRANSLATE_NOOP("Commands", "無効化"),
                    .hotkey = HK_TOGGLE_CHEATS,
                    .run =
                        [](C& c, const R&) {
                            CoreSettings s = ConsoleSettings_Core();
                            // The flag is a negative one: true means no cheats, so the row is
                            // ticked while they are off.
                            s.cheatsDisabled = !s.cheatsDisabled;
                            ConsoleSettings_ApplyCore(s);
                            c.session.ini.Set(Setting::CHEATS_DISABLE, s.cheatsDisabled);
                        },
                    .checked = [](C&, const R&) { return ConsoleSettings_Core().cheatsDisabled; }});
    AddDisplayRows(rows);
    rows.insert(
        rows.end(),
        {
            {.id = 40158,
             .name = "console_shown",
             .text = QT_TRANSLATE_NOOP("Commands", "有効"),
             .run =
                 [](C& c, const R&) {
                     // The next state comes from the stored setting, while the tick asks the
                     // window itself. Code that closes the console some other way has to store
                     // CONSOLE_SHOW too, or the next click only turns the setting off.
                     const bool on = !c.session.ini.Get(Setting::CONSOLE_SHOW);
                     c.session.ini.Set(Setting::CONSOLE_SHOW, on);
                     if (on) {
                         // The console window's constructor does not set the on-top flag, so the
                         // stored choice is applied once the window has been opened.
                         c.window.OpenConsole();
                         c.window.ApplyConsoleOnTop();
                     } else {
                         c.window.CloseConsole();
                     }
                 },
             .checked = [](C& c, const R&) { return c.window.ConsoleOpen(); }},
            {.id = 1500,
             .name = "console_on_top",
             .text = QT_TRANSLATE_NOOP("Commands", "常に最前面"),
             .run =
                 [](C& c, const R&) {
                     // Stored before it is applied, as ApplyConsoleOnTop is not passed the new
                     // value.
                     c.session.ini.Set(Setting::CONSOLE_ON_TOP, !c.session.ini.Get(Setting::CONSOLE_ON_TOP));
                     c.window.ApplyConsoleOnTop();
                 },
             .checked = [](C& c, const R&) { return (bool)c.session.ini.Get(Setting::CONSOLE_ON_TOP); },
             .enabled = [](C& c, const R&) { return c.window.ConsoleOpen(); }},
        });
}

// Rows that cannot do their work carry a text in later and have no run; the last two have a run
// and no later.
void CommandRows_Help(std::vector<CommandRow>& rows) {
    // The program has no web address of its own to open.
    const char* const NO_WEB_ADDRESS =
        QT_TRANSLATE_NOOP("Commands", "このビルドには開くWebアドレスがありません。");
    rows.insert(rows.end(), {
                                {.id = 132,
                                 .name = "web_site",
                                 .text = QT_TRANSLATE_NOOP("Commands", "公式サイト(&W)"),
                                 .later = NO_WEB_ADDRESS},
                                {.id = 133,
                                 .name = "edition_web_page",
                                 .text = QT_TRANSLATE_NOOP("Commands", "日本語版+倍速固定追加(&J)"),
                                 .later = NO_WEB_ADDRESS},
                                {.id = 134,
                                 .name = "bug_report",
                                 .text = QT_TRANSLATE_NOOP("Commands", "バグ報告(&S)"),
                                 .later = NO_WEB_ADDRESS},
                                {.id = 40003,
                                 .name = "about",
                                 .text = QT_TRANSLATE_NOOP("Commands", "バージョン情報(&A)"),
                                 .run = [](C& c, const R&) { c.window.ShowAbout(); }},
                                {.id = 40167,
                                 .name = "edition_info",
                                 .text = QT_TRANSLATE_NOOP("Commands", "バージョン情報 ZK"),
                                 .run = [](C& c, const R&) { c.window.ShowEditionInfo(); }},
                            });
}
