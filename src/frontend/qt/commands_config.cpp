// The Config menu's rows: the settings dialogs, the save type and ROM loading, background
// running, the display, speed and frame skip, the controller, the video filters.
#include <string>

#include "frontend/qt/command_builders.h"
#include "frontend/qt/host_input.h"
#include "frontend/qt/ini_settings.h"
#include "system/video_filter.h"

namespace {

// The stable names of the frame skip rows, indexed by the skip count itself. Entry 0 is used by
// the row written out in AddSpeedRows and entries 1 to 9 by the loop after it, so the order here
// must follow the counts. The rows store these pointers, and string literals live as long as the
// program does.
const char* const SKIP_NAMES[10] = {"frame_skip_0", "frame_skip_1", "frame_skip_2", "frame_skip_3",
                                    "frame_skip_4", "frame_skip_5", "frame_skip_6", "frame_skip_7",
                                    "frame_skip_8", "frame_skip_9"};

// The filters' names come from the filter table in English, but for the first one's.
[[maybe_unused]] const char* const NO_FILTER_TEXT = QT_TRANSLATE_NOOP("Commands", "なし");

// Appends the rows that each open one settings dialog through the window. They have no state to
// show, so checked, enabled and value are left at the defaults of CommandRow. QT_TRANSLATE_NOOP
// only marks a text for the translation tools and yields the Japanese literal unchanged; the
// lookup in the "Commands" context has to happen where the text is shown.
void AddDialogRows(std::vector<CommandRow>& rows) {
    // Designated initializers must name the members in the order CommandRow declares them, though
    // members may be left out. A new field written in the wrong place does not compile.
    rows.insert(rows.end(), {
                                {.id = 40004,
                                 .name = "emulation_settings",
                                 .text = QT_TRANSLATE_NOOP("Commands", "エミュレーション設定(&E)"),
                                 .run = [](C& c, const R&) { c.window.EditEmulationSettings(); }},
                                {.id = 40040,
                                 .name = "3d_settings",
                                 .text = QT_TRANSLATE_NOOP("Commands", "3D設定(&3)"),
                                 .run = [](C& c, const R&) { c.window.Edit3DSettings(); }},
                                {.id = 131,
                                 .name = "sound_settings",
                                 .text = QT_TRANSLATE_NOOP("Commands", "サウンド設定(&S)"),
                                 .run = [](C& c, const R&) { c.window.EditSoundSettings(); }},
                                {.id = 1100,
                                 .name = "firmware_settings",
                                 .text = QT_TRANSLATE_NOOP("Commands", "ファームウェア設定(&F)"),
                                 .run = [](C& c, const R&) { c.window.EditFirmwareSettings(); }},
                                {.id = 5001,
                                 .name = "microphone_settings",
                                 .text = QT_TRANSLATE_NOOP("Commands", "マイク設定(&M)"),
                                 .run = [](C& c, const R&) { c.window.EditMicSettings(); }},
                                {.id = 40097,
                                 .name = "slot1_settings",
                                 .text = QT_TRANSLATE_NOOP("Commands", "スロット1(&1)"),
                                 .run = [](C& c, const R&) { c.window.EditSlot1(); }},
                                {.id = 40042,
                                 .name = "slot2_settings",
                                 .text = QT_TRANSLATE_NOOP("Commands", "スロット2 (GBAスロット)(&2)"),
                                 .run = [](C& c, const R&) { c.window.EditSlot2(); }},
                                {.id = 40007,
                                 .name = "wifi_settings",
                                 .text = QT_TRANSLATE_NOOP("Commands", "Wi-Fi設定(&W)"),
                                 .run = [](C& c, const R&) { c.window.EditWifiSettings(); }},
                                {.id = 350,
                                 .name = "path_settings",
                                 .text = QT_TRANSLATE_NOOP("Commands", "パス設定(&P)"),
                                 .run = [](C& c, const R&) { c.window.EditPathSettings(); }},
                                // Controller.
                                {.id = 180,
                                 .name = "pad_settings",
                                 .text = QT_TRANSLATE_NOOP("Commands", "コントローラ設定(&C)"),
                                 .run = [](C& c, const R&) { c.window.EditPadSettings(); }},
                                {.id = 60079,
                                 .name = "hotkey_settings",
                                 .text = QT_TRANSLATE_NOOP("Commands", "ホットキー設定(&H)"),
                                 .run = [](C& c, const R&) { c.window.EditHotkeys(); }},
                            });
}

// Appends the rows for save type detection, ROM loading and background behaviour. The first two
// are pairs of exclusive choices: both rows of a pair look at the same session setting, so exactly
// one loading mode is checked at a time. The two background rows are separate switches tied
// together by one rule, that pausing in the background excludes input in the background.
void AddLoadingAndBackgroundRows(std::vector<CommandRow>& rows) {
    // Both take effect at the next game's load; the value is the detection method.
    const CommandRun setSaveType = [](C& c, const R& r) { c.session.SetSaveTypeDetection((u32)r.value); };
    // Compares the session's setting with the row's own value, which lets one handler serve both
    // rows: with detection 1 the row of value 0 is unchecked and the row of value 1 is checked.
    const CommandState isSaveType = [](C& c, const R& r) {
        return c.session.SaveTypeDetection() == (u32)r.value;
    };
    // The open game's image stays as it was read: the mode is the next game's.
    const CommandState noGame = [](C& c, const R&) { return !c.session.romLoaded; };
    // The lambdas shared by several rows are copied into each of them and capture nothing, so they
    // stay valid after this function returns. Whatever differs between the rows has to come
    // through the row passed as the second argument.
    rows.insert(rows.end(),
                {
                    {.id = 40104,
                     .name = "save_type_internal",
                     .text = QT_TRANSLATE_NOOP("Commands", "内部判定"),
                     .run = setSaveType,
                     .checked = isSaveType,
                     .value = 0},
                    {.id = 40105,
                     .name = "save_type_database",
                     .text = QT_TRANSLATE_NOOP("Commands", "データベースから判定"),
                     .run = setSaveType,
                     .checked = isSaveType,
                     .value = 1},
                    {.id = 40110,
                     .name = "load_whole_rom",
                     .text = QT_TRANSLATE_NOOP("Commands", "全てRAMに読込(起動遅・メモリ大)(&L)"),
                     .run = [](C& c, const R&) { c.session.SetRomLoadingMode(true); },
                     .checked = [](C& c, const R&) { return c.session.RomLoadingWhole(); },
                     .enabled = noGame},
                    {.id = 40111,
                     .name = "stream_rom",
                     .text = QT_TRANSLATE_NOOP("Commands", "ディスクからストリーム(即起動・メモリ小)(&S)"),
                     .run = [](C& c, const R&) { c.session.SetRomLoadingMode(false); },
                     .checked = [](C& c, const R&) { return !c.session.RomLoadingWhole(); },
                     .enabled = noGame},
                    {.id = 305,
                     .name = "background_pause",
                     .text = QT_TRANSLATE_NOOP("Commands", "バックグラウンド時一時停止"),
                     .run =
                         [](C& c, const R&) {
                             // Taken by reference, since the change below must reach the window's
                             // own input state and not a copy.
                             HostInput& input = c.window.Input();
                             // Flipped first, because the next line and both settings written
                             // afterwards depend on the new value.
                             c.session.backgroundPause = !c.session.backgroundPause;
                             // Switching the pause on also withdraws background input. With pause
                             // off and input on, one use of this row leaves pause on and input
                             // off; using it again switches the pause off but does not bring the
                             // input back, which the user must choose anew in the row below.
                             if (c.session.backgroundPause) input.allowBackgroundInput = false;
                             // Both settings are written each time, as the line above may have
                             // changed the second one too. Writing only the pause would let the
                             // two disagree with the session at the next start.
                             c.session.ini.Set(Setting::BACKGROUND_PAUSE, c.session.backgroundPause);
                             c.session.ini.Set(Setting::ALLOW_BACKGROUND_INPUT, input.allowBackgroundInput);
                         },
                     .checked = [](C& c, const R&) { return c.session.backgroundPause; }},
                    // Input in the background means nothing while the background pauses the game.
                    {.id = 306,
                     .name = "background_input",
                     .text = QT_TRANSLATE_NOOP("Commands", "バックグラウンド時入力受付"),
                     .run =
                         [](C& c, const R&) {
                             // The same flag that the pause row clears, so both rows must reach it
                             // through the window's input.
                             HostInput& input = c.window.Input();
                             input.allowBackgroundInput = !input.allowBackgroundInput;
                             // Only this setting is written: the row is enabled just while the
                             // background pause is off, and it leaves that pause as it is.
                             c.session.ini.Set(Setting::ALLOW_BACKGROUND_INPUT, input.allowBackgroundInput);
                         },
                     .checked = [](C& c, const R&) { return c.window.Input().allowBackgroundInput; },
                     .enabled = [](C& c, const R&) { return !c.session.backgroundPause; }},
                });
}

// Appends the display rows: a fixed one for OpenGL, the texture filter, which applies at once, and
// the vertical sync, which is only stored for later.
void AddDisplayRows(std::vector<CommandRow>& rows) {
    // The first row has no run handler and is always checked, so it states a fact and offers no
    // choice. Its later text carries the explanation. Code that goes through the rows has to
    // expect a row without a handler.
    rows.insert(rows.end(),
                {
                    {.id = 40102,
                     .name = "display_opengl",
                     .text = QT_TRANSLATE_NOOP("Commands", "OpenGL(&O)"),
                     .checked = [](C&, const R&) { return true; },
                     .later = QT_TRANSLATE_NOOP("Commands", "The screens are always shown through OpenGL.")},
                    {.id = 40106,
                     .name = "display_filter",
                     .text = QT_TRANSLATE_NOOP("Commands", "フィルタ(&F)"),
                     .run =
                         [](C& c, const R&) {
                             // The session holds the value that the check mark reads; the window
                             // and the settings file are then given that same new value, so the
                             // three agree.
                             c.session.textureFilter = !c.session.textureFilter;
                             c.window.ShowTextureFilter(c.session.textureFilter);
                             c.session.ini.Set(Setting::DISPLAY_METHOD_FILTER, c.session.textureFilter);
                         },
                     .checked = [](C& c, const R&) { return c.session.textureFilter; }},
                    // The presentation context takes its swap interval when it is made: the choice
                    // holds from the next start.
                    {.id = 40084,
                     .name = "vsync",
                     .text = QT_TRANSLATE_NOOP("Commands", "垂直同期(&V)"),
                     .run =
                         [](C& c, const R&) {
                             // The exclusive or flips the vertical sync bit alone and leaves the
                             // other window style bits as they were.
                             c.session.windowStyle ^= STYLE_VSYNC;
                             // The bit is turned into a plain true or false before it is stored,
                             // so the setting does not depend on the bit's position in the style
                             // word.
                             c.session.ini.Set(Setting::VSYNC, (c.session.windowStyle & STYLE_VSYNC) != 0);
                             // Since nothing on the screen changes at once, the user is told when
                             // the choice will count. The literal is only marked for translation
                             // here, as the row texts are.
                             c.window.ShowCommandText(
                                 QT_TRANSLATE_NOOP("Commands", "垂直同期の変更は次回の起動から使われます。"));
                         },
                     .checked = [](C& c, const R&) { return (c.session.windowStyle & STYLE_VSYNC) != 0; }},
                });
}

// Appends the speed rows, the automatic skip and the ten frame skip counts. The speeds are
// exclusive choices, and so are the counts; each group shares one handler and one state test that
// read the row's value.
void AddSpeedRows(std::vector<CommandRow>& rows) {
    // The value is the speed step of the throttle (0: no limit).
    const CommandRun setSpeed = [](C& c, const R& r) {
        // Step 0 stands for no limit and must not reach SetSpeedStep, so it leaves through a call
        // of its own.
        if (r.value == 0) return c.session.SetUnlimitedSpeed();
        c.session.SetSpeedStep(r.value);
    };
    // Decides the check mark from the run control's live state, not from the last row chosen, so a
    // change made by a hotkey shows up as well.
    const CommandState isSpeed = [](C& c, const R& r) {
        const RunControl& run = c.session.run;
        // Unlimited speed is the combination of fast forward on and the frame limit off. Fast
        // forward with the limit still on checks none of the speed rows.
        if (r.value == 0) return run.fastForward && !run.frameLimit;
        // A limited speed needs all three conditions. With the limit on, fast forward off and
        // index 3, the 2x row is checked; holding fast forward then unchecks it although the index
        // is still 3. An index without a row, such as 5, leaves every speed row unchecked.
        return run.frameLimit && !run.fastForward && run.GetFpsScalerIndex() == r.value;
    };
    // Row values are signed while the skip count is unsigned. The rows using this handler carry 0
    // to 9, so the conversion cannot wrap.
    const CommandRun setSkip = [](C& c, const R& r) { c.session.SetFrameSkipCount((u32)r.value); };
    const CommandState isSkip = [](C& c, const R& r) {
        return c.session.run.skip.frameSkipRate == (u32)r.value;
    };
    // The steps run against the speed: 7 is normal speed, 3 is double and 1 is triple. The values
    // are what SetSpeedStep and GetFpsScalerIndex deal in, so they cannot be renumbered here
    // alone.
    rows.insert(rows.end(),
                {
                    {.id = 40160,
                     .name = "speed_normal",
                     .text = QT_TRANSLATE_NOOP("Commands", "FPS制限（等速）"),
                     .run = setSpeed,
                     .checked = isSpeed,
                     .value = 7},
                    {.id = 40161,
                     .name = "speed_2x",
                     .text = QT_TRANSLATE_NOOP("Commands", "2倍速"),
                     .run = setSpeed,
                     .checked = isSpeed,
                     .value = 3},
                    {.id = 40163,
                     .name = "speed_2_5x",
                     .text = QT_TRANSLATE_NOOP("Commands", "2.5倍速"),
                     .run = setSpeed,
                     .checked = isSpeed,
                     .value = 2},
                    {.id = 40164,
                     .name = "speed_3x",
                     .text = QT_TRANSLATE_NOOP("Commands", "3倍速"),
                     .run = setSpeed,
                     .checked = isSpeed,
                     .value = 1},
                    {.id = 40165,
                     .name = "speed_unlimited",
                     .text = QT_TRANSLATE_NOOP("Commands", "最大速"),
                     .run = setSpeed,
                     .checked = isSpeed,
                     .value = 0},
                    // Automatic skipping lowers a count; with none to lower it has nothing to do.
                    {.id = 221,
                     .name = "auto_frame_skip",
                     .text = QT_TRANSLATE_NOOP("Commands", "自動スキップ最小化(&A)"),
                     .run = [](C& c, const R&) { c.session.ToggleAutoFrameSkip(); },
                     .checked = [](C& c, const R&) { return c.session.run.skip.autoFrameSkip; },
                     .enabled = [](C& c, const R&) { return c.session.run.skip.frameSkipRate != 0; }},
                    {.id = 191,
                     .name = SKIP_NAMES[0],
                     .text = QT_TRANSLATE_NOOP("Commands", "&0 (スキップなし)"),
                     .run = setSkip,
                     .checked = isSkip,
                     .value = 0},
                });
    // Count 0 is written out above because its text says more than the digit; the loop adds the
    // others. The commands follow on from 191, so a count of 4 becomes command 195 with
    // SKIP_NAMES[4] and value 4. Commands 191 to 200 are therefore taken.
    for (int n = 1; n <= 9; n++)
        rows.push_back({.id = 191 + n,
                        .name = SKIP_NAMES[n],
                        .text = DIGIT_TEXTS[n],
                        .run = setSkip,
                        .checked = isSkip,
                        .value = n});
}

// Appends one row for each filter in the menu's order. All rows share the same two lambdas and
// differ by their value, the filter type.
void AddFilterRows(std::vector<CommandRow>& rows) {
    // The filters' rows come from the filter table, which knows their numbers and texts.
    static std::string filterNames[FILTER_TYPE_COUNT];
    // The menu order is a list of type numbers, so the loop variable is the type and not the
    // position in the menu. Everything below is looked up by type, and each type must be below
    // FILTER_TYPE_COUNT to stay inside the name array.
    for (u32 type : FILTER_MENU_ORDER) {
        const FilterTypeInfo& f = FilterType_Info(type);
        // The row keeps only a pointer to the characters, so the string needs a home that outlives
        // this function; that is why the array is static. Type 3 gives "filter_3", a name that
        // stays the same when the menu order changes. The entry must be filled before c_str is
        // taken, as a later change could leave the pointer dangling.
        filterNames[type] = "filter_" + std::to_string(type);
        // The command number comes from the table and need not follow the type, so the handler
        // goes by value and not by id.
        rows.push_back({.id = (int)f.menuCommand,
                        .name = filterNames[type].c_str(),
                        .text = f.menuText,
                        .run = [](C& c, const R& r) { c.window.SetVideoFilter((u32)r.value); },
                        .checked = [](C& c, const R& r) { return c.session.filterType == (u32)r.value; },
                        .value = (int)type});
    }
}

} // namespace

// Builds the whole group by letting each helper append to the caller's vector. Rows already there
// keep their positions, but the vector may grow and move them, so no pointer or reference to a row
// should be held across these calls.
void CommandRows_Config(std::vector<CommandRow>& rows) {
    AddDialogRows(rows);
    AddLoadingAndBackgroundRows(rows);
    AddDisplayRows(rows);
    AddSpeedRows(rows);
    AddFilterRows(rows);
}
