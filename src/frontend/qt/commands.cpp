#include "frontend/qt/commands.h"

#include <QMessageBox>
#include <QToolBar>

#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "frontend/qt/desktop.h"
#include "frontend/qt/desktop_scripts.h"
#include "frontend/qt/hotkeys.h"
#include "frontend/qt/ini_settings.h"
#include "frontend/qt/main_window.h"
#include "frontend/qt/screen_view.h"
#include "frontend/qt/tools/ram_watch_window.h"
#include "frontend/qt/tools/tool_window.h"
#include "osd/osd.h"
#include "system/console_settings.h"
#include "system/movies.h"
#include "system/recordings.h"
#include "system/system.h"
#include "system/video_filter.h"
#include "utils/threads.h"

namespace {

constexpr bool GAME = true, ANY = false;

// The filters' names come from the filter table in English, but for the first one's.
[[maybe_unused]] const char* const NO_FILTER_TEXT = QT_TRANSLATE_NOOP("Commands", "なし");

const char* const DIGITS[10] = {"&0", "&1", "&2", "&3", "&4", "&5", "&6", "&7", "&8", "&9"};
const char* const SAVE_NAMES[10] = {"save_slot_0", "save_slot_1", "save_slot_2", "save_slot_3",
                                    "save_slot_4", "save_slot_5", "save_slot_6", "save_slot_7",
                                    "save_slot_8", "save_slot_9"};
const char* const LOAD_NAMES[10] = {"load_slot_0", "load_slot_1", "load_slot_2", "load_slot_3",
                                    "load_slot_4", "load_slot_5", "load_slot_6", "load_slot_7",
                                    "load_slot_8", "load_slot_9"};
const char* const SKIP_NAMES[10] = {"frame_skip_0", "frame_skip_1", "frame_skip_2", "frame_skip_3",
                                    "frame_skip_4", "frame_skip_5", "frame_skip_6", "frame_skip_7",
                                    "frame_skip_8", "frame_skip_9"};

// The window sizes' commands and the "Video" "Window Size" values they store.
const struct {
    int id;
    u16 value;
} WINDOW_SIZES[] = {{1010, 1}, {40006, 65535}, {1011, 2}, {40054, 65534}, {1012, 3}, {1013, 4}, {1105, 5}};

// The HUD's display switches and the flag each shows.
bool* HudFlag(int id) {
    switch (id) {
    case 40009:
        return &osdDisplay.frameCounter;
    case 40010:
        return &osdDisplay.fps;
    case 40011:
        return &osdDisplay.input;
    case 971:
        return &osdDisplay.graphicalInput;
    case 40012:
        return &osdDisplay.lagCounter;
    case 40078:
        return &osdDisplay.rtc;
    case 40014:
        return &osdDisplay.microphone;
    default:
        return nullptr;
    }
}

// The layer of a layer item: engine * 5 + layer (BG0-BG3, OBJ).
int LayerOf(int id) {
    if (id >= 120 && id <= 123) return id - 120;
    if (id >= 124 && id <= 127) return 5 + id - 124;
    return id == 40076 ? 4 : 9;
}

u32 FilterOfCommand(int id) {
    for (u32 type = 0; type < FILTER_TYPE_COUNT; type++)
        if ((int)FilterType_Info(type).menuCommand == id) return type;
    return FILTER_NONE;
}

// Handlers and state readers shared by several rows.
const CommandRun DIALOG = [](Desktop& d, int id) { d.DialogCommand(id); };
const CommandRun TOOL = [](Desktop&, int id) { Tools_Command(id); };
const CommandRun HUD = [](Desktop&, int id) { DesktopScripts_Command(id); };
const CommandState HUD_SHOWN = [](Desktop&, int id) {
    const bool* flag = HudFlag(id);
    return flag ? *flag : hudEditMode;
};
const CommandState VERTICAL = [](Desktop& d, int) { return d.session.layout.layout == LAYOUT_VERTICAL; };
const CommandState HORIZONTAL = [](Desktop& d, int) { return d.session.layout.layout == LAYOUT_HORIZONTAL; };

} // namespace

// The rows; a friend of the program, so that the handlers reach what the menus change.
struct CommandRows {
    static std::vector<CommandRow> Build();
    static void SetWindowSize(Desktop& d, int id);
    static void ToggleStyleOutOfFullscreen(Desktop& d, int id);
    static void SetSpeed(Desktop& d, int id);
    static void SetRatio(Desktop& d, int id);
};

void CommandRows::SetWindowSize(Desktop& d, int id) {
    for (const auto& s : WINDOW_SIZES) {
        if (s.id != id) continue;
        d.session.SetWindowSizeFactor(s.value);
        d.ApplyWindowSize(WindowSizeScale(s.value));
    }
}

void CommandRows::ToggleStyleOutOfFullscreen(Desktop& d, int id) {
    // Out of full screen for the change, and back in afterwards.
    const bool wasFull = d.IsFullscreenOrMaximized();
    const bool wasStyleFull = (d.session.windowStyle & STYLE_FULLSCREEN) != 0;
    if (wasFull) {
        if (d.window->isMaximized() && !wasStyleFull) d.window->showNormal();
        d.LeaveFullscreen();
    }
    if (id == 40066) {
        d.SetWindowStyleFlags(d.session.windowStyle ^ STYLE_LOCKDOWN);
        d.session.ini.Set(Setting::WINDOW_LOCKDOWN, d.session.windowStyle & STYLE_LOCKDOWN);
    } else {
        d.SetWindowStyleFlags(d.session.windowStyle ^ STYLE_BORDERLESS_FULLSCREEN);
        d.session.ini.Set(Setting::NON_EXCLUSIVE_FULLSCREEN,
                          d.session.windowStyle & STYLE_BORDERLESS_FULLSCREEN);
    }
    if (wasStyleFull)
        d.EnterFullscreen();
    else if (wasFull)
        d.window->showMaximized();
}

void CommandRows::SetSpeed(Desktop& d, int id) {
    if (id == 40165) return d.session.SetUnlimitedSpeed();
    d.session.SetSpeedStep(id == 40160 ? 7 : id == 40161 ? 3 : id == 40163 ? 2 : 1);
}

void CommandRows::SetRatio(Desktop& d, int id) {
    const float old = d.session.layout.screenSizeRatio;
    d.session.SetScreenSizeRatio((float)(1.0 + (id - 40143) * 0.1));
    if (d.session.layout.layout == LAYOUT_HORIZONTAL && d.view) {
        const qreal dpr = d.view->devicePixelRatio();
        d.window->SetViewSize((int)(d.view->width() * dpr * old / d.session.layout.screenSizeRatio),
                              (int)(d.view->height() * dpr));
    }
    if (d.view) d.view->Relayout();
}

std::vector<CommandRow> CommandRows::Build() {
    using D = Desktop;
    std::vector<CommandRow> rows = {
        // File.
        {101, "open_rom", QT_TRANSLATE_NOOP("Commands", "ROMを開く(&O)..."), ANY, HK_OPEN_ROM,
         [](D& d, int) { d.OpenRomDialog(); }, nullptr, nullptr, nullptr},
        {328, "close_rom", QT_TRANSLATE_NOOP("Commands", "ROMを閉じる"), GAME, NO_HOTKEY,
         [](D& d, int) { d.CloseRom(); }, nullptr, nullptr, nullptr},
        {111, "rom_info", QT_TRANSLATE_NOOP("Commands", "ROM情報(&I)"), GAME, NO_HOTKEY, TOOL, nullptr,
         nullptr, nullptr},
        {113, "pause", QT_TRANSLATE_NOOP("Commands", "一時停止(&P)"), GAME, HK_PAUSE,
         [](D& d, int) { d.session.TogglePause(); }, [](D& d, int) { return d.session.run.userPaused; },
         nullptr, nullptr},
        {114, "reset", QT_TRANSLATE_NOOP("Commands", "リセット(&R)"), GAME, HK_RESET,
         [](D& d, int) {
             {
                 std::lock_guard<EmulationLock> hold(emulationLock);
                 ResetSystem();
             }
             Tools_RefreshNow();
             if (!System_MovieActive() && !d.session.run.userPaused) d.session.run.Unpause();
         },
         nullptr,
         // A read-only movie plays the game from its start; a reset would leave it.
         [](D&, int) { return !(Movies_Mode() == MOVIEMODE_PLAY && Movies_ReadOnly()); }, nullptr},
        {40053, "mute", QT_TRANSLATE_NOOP("Commands", "音量オン/オフ"), GAME, NO_HOTKEY,
         [](D& d, int) { d.session.ToggleMute(); }, [](D& d, int) { return d.session.volume == 0; }, nullptr,
         nullptr},
        {136, "save_state_as", QT_TRANSLATE_NOOP("Commands", "ステートセーブ(名前付き)..."), GAME, NO_HOTKEY,
         [](D& d, int) { d.NamedStateDialog(true); }, nullptr, nullptr, nullptr},
        {135, "load_state_from", QT_TRANSLATE_NOOP("Commands", "ステートロード(名前付き)..."), GAME,
         NO_HOTKEY, [](D& d, int) { d.NamedStateDialog(false); }, nullptr, nullptr, nullptr},
        {201, "import_backup", QT_TRANSLATE_NOOP("Commands", "バックアップメモリ読込..."), GAME, NO_HOTKEY,
         DIALOG, nullptr, nullptr, nullptr},
        {40018, "export_backup", QT_TRANSLATE_NOOP("Commands", "バックアップメモリ書出..."), GAME, NO_HOTKEY,
         DIALOG, nullptr, nullptr, nullptr},
        {40103, "import_release_list", QT_TRANSLATE_NOOP("Commands", "Trovix DB読込..."), ANY, NO_HOTKEY,
         [](D& d, int) { d.ImportReleaseListDialog(); }, nullptr, nullptr, nullptr},
        {129, "save_screenshot_as", QT_TRANSLATE_NOOP("Commands", "スクリーンショット保存(&A)..."), GAME,
         HK_SAVE_SCREENSHOT_AS, [](D& d, int) { d.SaveScreenshotAs(); }, nullptr, nullptr, nullptr},
        {130, "quick_screenshot", QT_TRANSLATE_NOOP("Commands", "クイックスクリーンショット(&Q)"), GAME,
         HK_QUICK_SCREENSHOT, [](D& d, int) { d.QuickScreenshot(); }, nullptr, nullptr, nullptr},
        {40017, "record_wav", QT_TRANSLATE_NOOP("Commands", "WAV録音"), GAME, HK_RECORD_WAV,
         [](D& d, int) {
             if (!d.session.WavRecording()) return d.StartWavRecordingDialog(0);
             d.session.StopWav();
         },
         [](D& d, int) { return d.session.WavRecording(); }, nullptr, nullptr},
        // The user's sound output is recorded from its start; a running recording is stopped above.
        {40026, "record_output_wav", QT_TRANSLATE_NOOP("Commands", "ユーザーSPU WAV録音"), GAME, NO_HOTKEY,
         [](D& d, int) { d.StartWavRecordingDialog(1); }, [](D& d, int) { return d.session.WavRecording(); },
         [](D& d, int) { return !d.session.WavRecording(); }, nullptr},
        {40015, "record_avi", QT_TRANSLATE_NOOP("Commands", "AVI録画"), GAME, HK_RECORD_AVI,
         [](D& d, int) { d.session.AviRecording() ? d.StopAviRecording() : d.StartAviRecordingDialog(); },
         [](D& d, int) { return d.session.AviRecording(); }, nullptr, nullptr},
        {603, "play_movie", QT_TRANSLATE_NOOP("Commands", "ムービー再生(&P)..."), GAME, HK_PLAY_MOVIE, DIALOG,
         nullptr, nullptr, nullptr},
        {602, "record_movie", QT_TRANSLATE_NOOP("Commands", "ムービー録画(&R)..."), GAME, HK_RECORD_MOVIE,
         DIALOG, nullptr, nullptr, nullptr},
        {40019, "stop_movie", QT_TRANSLATE_NOOP("Commands", "ムービー停止(&S)"), GAME, HK_STOP_MOVIE,
         [](D& d, int) { d.session.StopMovie(); }, nullptr, [](D&, int) { return System_MovieActive(); },
         nullptr},
        {102, "quit", QT_TRANSLATE_NOOP("Commands", "終了(&Q)\tAlt F4"), ANY, NO_HOTKEY,
         [](D& d, int) {
             // Unsaved RAM watches are asked about first; Cancel keeps the program running.
             if (RamWatch_AskSaveChanges()) d.RequestQuit();
         },
         nullptr, nullptr, nullptr},
    };
    const auto add = [&rows](std::initializer_list<CommandRow> more) { rows.insert(rows.end(), more); };

    // View: layout, swap, rotation.
    const CommandRun setLayout = [](D& d, int id) {
        if ((int)d.session.layout.layout != id - 40055) d.SetScreenLayout(id - 40055);
    };
    const CommandState isLayout = [](D& d, int id) { return (int)d.session.layout.layout == id - 40055; };
    add({
        {40055, "layout_vertical", QT_TRANSLATE_NOOP("Commands", "縦並び"), ANY, NO_HOTKEY, setLayout,
         isLayout, nullptr, nullptr},
        {40056, "layout_horizontal", QT_TRANSLATE_NOOP("Commands", "横並び"), ANY, NO_HOTKEY, setLayout,
         isLayout, nullptr, nullptr},
        {40057, "layout_one_screen", QT_TRANSLATE_NOOP("Commands", "単画面"), ANY, NO_HOTKEY, setLayout,
         isLayout, nullptr, nullptr},
    });
    // The swap items in menu order and the swap mode each sets.
    static const std::unordered_map<int, int> SWAP = {{40059, 0}, {40058, 1}, {40060, 2}, {40061, 3}};
    const CommandRun setSwap = [](D& d, int id) { d.SetScreenSwap(SWAP.at(id)); };
    const CommandState isSwap = [](D& d, int id) { return (int)d.session.layout.swap == SWAP.at(id); };
    add({
        {40059, "swap_upper_first", QT_TRANSLATE_NOOP("Commands", "上画面優先(既定)"), ANY, NO_HOTKEY,
         setSwap, isSwap, nullptr, nullptr},
        {40058, "swap_lower_first", QT_TRANSLATE_NOOP("Commands", "下画面優先"), ANY, NO_HOTKEY, setSwap,
         isSwap, nullptr, nullptr},
        {40060, "swap_main_first", QT_TRANSLATE_NOOP("Commands", "メイン画面優先"), ANY, NO_HOTKEY, setSwap,
         isSwap, nullptr, nullptr},
        {40061, "swap_sub_first", QT_TRANSLATE_NOOP("Commands", "サブ画面優先"), ANY, NO_HOTKEY, setSwap,
         isSwap, nullptr, nullptr},
    });
    const CommandRun rotate = [](D& d, int id) { d.SetWindowRotation((id - 1003) * 90, true); };
    const CommandState isRotation = [](D& d, int id) {
        return (int)d.session.layout.rotation == (id - 1003) * 90;
    };
    add({
        {1003, "rotate_0", "  0", ANY, HK_ROTATE_0, rotate, isRotation, VERTICAL, nullptr},
        {1004, "rotate_90", " 90", ANY, HK_ROTATE_90, rotate, isRotation, VERTICAL, nullptr},
        {1005, "rotate_180", "180", ANY, HK_ROTATE_180, rotate, isRotation, VERTICAL, nullptr},
        {1006, "rotate_270", "270", ANY, HK_ROTATE_270, rotate, isRotation, VERTICAL, nullptr},
    });
    const CommandState isSize = [](D& d, int id) {
        for (const auto& s : WINDOW_SIZES)
            if (s.id == id) return d.session.windowSizeFactor == s.value;
        return false;
    };
    add({
        {1010, "window_size_1x", "&1x", ANY, NO_HOTKEY, SetWindowSize, isSize, nullptr, nullptr},
        {40006, "window_size_1_5x", "1.5x", ANY, NO_HOTKEY, SetWindowSize, isSize, nullptr, nullptr},
        {1011, "window_size_2x", "&2x", ANY, NO_HOTKEY, SetWindowSize, isSize, nullptr, nullptr},
        {40054, "window_size_2_5x", "2.5x", ANY, NO_HOTKEY, SetWindowSize, isSize, nullptr, nullptr},
        {1012, "window_size_3x", "&3x", ANY, NO_HOTKEY, SetWindowSize, isSize, nullptr, nullptr},
        {1013, "window_size_4x", "&4x", ANY, NO_HOTKEY, SetWindowSize, isSize, nullptr, nullptr},
        {1105, "window_size_5x", "&5x", ANY, NO_HOTKEY, SetWindowSize, isSize, nullptr, nullptr},
        {40008, "always_on_top", QT_TRANSLATE_NOOP("Commands", "常に最前面(&A)"), ANY, NO_HOTKEY,
         [](D& d, int) {
             d.SetWindowStyleFlags(d.session.windowStyle ^ STYLE_ON_TOP);
             d.session.ini.Set(Setting::WINDOW_ALWAYS_ON_TOP, d.session.windowStyle & STYLE_ON_TOP);
         },
         [](D& d, int) { return (d.session.windowStyle & STYLE_ON_TOP) != 0; }, nullptr, nullptr},
        {40066, "lock_size", QT_TRANSLATE_NOOP("Commands", "サイズ固定(&L)"), ANY, NO_HOTKEY,
         ToggleStyleOutOfFullscreen, [](D& d, int) { return (d.session.windowStyle & STYLE_LOCKDOWN) != 0; },
         nullptr, nullptr},
    });
    // The ratio between the screens is the horizontal layout's alone.
    const CommandState isRatio = [](D& d, int id) {
        return (int)std::lround(d.session.layout.screenSizeRatio * 10) == 10 + id - 40143;
    };
    add({
        {40143, "ratio_1_0", "1.0 : 1.0", ANY, NO_HOTKEY, SetRatio, isRatio, HORIZONTAL, nullptr},
        {40144, "ratio_1_1", "1.1 : 0.9", ANY, NO_HOTKEY, SetRatio, isRatio, HORIZONTAL, nullptr},
        {40145, "ratio_1_2", "1.2 : 0.8", ANY, NO_HOTKEY, SetRatio, isRatio, HORIZONTAL, nullptr},
        {40146, "ratio_1_3", "1.3 : 0.7", ANY, NO_HOTKEY, SetRatio, isRatio, HORIZONTAL, nullptr},
        {40147, "ratio_1_4", "1.4 : 0.6", ANY, NO_HOTKEY, SetRatio, isRatio, HORIZONTAL, nullptr},
        {40148, "ratio_1_5", "1.5 : 0.5", ANY, NO_HOTKEY, SetRatio, isRatio, HORIZONTAL, nullptr},
        {40149, "center_resized", QT_TRANSLATE_NOOP("Commands", "縦方向中央揃え"), ANY, NO_HOTKEY,
         [](D& d, int) {
             d.session.layout.verticallyCenterResized = !d.session.layout.verticallyCenterResized;
             d.session.ini.Set(Setting::VERTICALLY_CENTER_RESIZED, d.session.layout.verticallyCenterResized);
             if (d.view) d.view->Relayout();
         },
         [](D& d, int) { return d.session.layout.verticallyCenterResized; }, HORIZONTAL, nullptr},
    });
    // The gap between the screens is the vertical layout's.
    static const std::unordered_map<int, int> GAP = {{40000, 0}, {40001, 5}, {40002, 64}, {40021, 90}};
    const CommandRun setGap = [](D& d, int id) { d.SetScreenGap(GAP.at(id)); };
    const CommandState isGap = [](D& d, int id) { return d.session.layout.gap == GAP.at(id); };
    static const std::unordered_map<int, u32> GAP_COLOR = {{40023, 0xFFFFFF}, {40024, 0x7F7F7F}, {40025, 0}};
    const CommandRun setGapColor = [](D& d, int id) {
        d.session.SetGapColor(GAP_COLOR.at(id));
        if (d.view) {
            d.view->SetGapColor(d.session.gapColor);
            d.view->RequestPresent();
        }
    };
    const CommandState isGapColor = [](D& d, int id) {
        return (d.session.gapColor & 0xFFFFFF) == GAP_COLOR.at(id);
    };
    add({
        {40000, "gap_none", QT_TRANSLATE_NOOP("Commands", "なし\t(0 px)"), ANY, NO_HOTKEY, setGap, isGap,
         VERTICAL, nullptr},
        {40001, "gap_border", QT_TRANSLATE_NOOP("Commands", "細枠\t(5 px)"), ANY, NO_HOTKEY, setGap, isGap,
         VERTICAL, nullptr},
        {40002, "gap_small", QT_TRANSLATE_NOOP("Commands", "DS(小)\t(64 px)"), ANY, NO_HOTKEY, setGap, isGap,
         VERTICAL, nullptr},
        {40021, "gap_large", QT_TRANSLATE_NOOP("Commands", "DS(大)\t(90 px)"), ANY, NO_HOTKEY, setGap, isGap,
         VERTICAL, nullptr},
        {40022, "gap_drag", QT_TRANSLATE_NOOP("Commands", "枠ドラッグで調整"), ANY, NO_HOTKEY,
         [](D& d, int) {
             d.session.splitBorderDrag = !d.session.splitBorderDrag;
             d.session.ini.Set(Setting::WINDOW_SPLIT_BORDER_DRAG, d.session.splitBorderDrag);
         },
         [](D& d, int) { return d.session.splitBorderDrag; },
         // The drag needs a border to drag: not while the window fills the screen.
         [](D& d, int) {
             return !(d.window->isMaximized() || (d.session.windowStyle & STYLE_FULLSCREEN)) &&
                    d.session.layout.layout == LAYOUT_VERTICAL;
         },
         nullptr},
        {40023, "gap_white", QT_TRANSLATE_NOOP("Commands", "白"), ANY, NO_HOTKEY, setGapColor, isGapColor,
         VERTICAL, nullptr},
        {40024, "gap_grey", QT_TRANSLATE_NOOP("Commands", "灰"), ANY, NO_HOTKEY, setGapColor, isGapColor,
         VERTICAL, nullptr},
        {40025, "gap_black", QT_TRANSLATE_NOOP("Commands", "黒"), ANY, NO_HOTKEY, setGapColor, isGapColor,
         VERTICAL, nullptr},
        {40151, "borderless_fullscreen", QT_TRANSLATE_NOOP("Commands", "ウィンドウ型フルスクリーン"), ANY,
         NO_HOTKEY, ToggleStyleOutOfFullscreen,
         [](D& d, int) { return (d.session.windowStyle & STYLE_BORDERLESS_FULLSCREEN) != 0; }, nullptr,
         nullptr},
        {40150, "menu_in_fullscreen", QT_TRANSLATE_NOOP("Commands", "メニュー表示"), ANY, NO_HOTKEY,
         [](D& d, int) {
             d.SetWindowStyleFlags(d.session.windowStyle ^ STYLE_MENU_IN_FULLSCREEN);
             d.session.ini.Set(Setting::SHOW_MENU_IN_FULLSCREEN,
                               d.session.windowStyle & STYLE_MENU_IN_FULLSCREEN);
         },
         [](D& d, int) { return (d.session.windowStyle & STYLE_MENU_IN_FULLSCREEN) != 0; }, nullptr, nullptr},
        {40152, "hide_cursor", QT_TRANSLATE_NOOP("Commands", "カーソル自動非表示"), ANY, NO_HOTKEY,
         [](D& d, int) {
             d.session.ini.Set(Setting::AUTO_HIDE_CURSOR, !d.session.ini.Get(Setting::AUTO_HIDE_CURSOR));
         },
         [](D& d, int) { return (bool)d.session.ini.Get(Setting::AUTO_HIDE_CURSOR); }, nullptr, nullptr},
        {1009, "keep_aspect_ratio", QT_TRANSLATE_NOOP("Commands", "アスペクト比維持(&M)"), ANY, NO_HOTKEY,
         [](D& d, int) {
             d.session.layout.windowForceRatio = !d.session.layout.windowForceRatio;
             d.session.ini.Set(Setting::WINDOW_FORCE_RATIO, d.session.layout.windowForceRatio);
             if (d.view) d.view->Relayout();
         },
         [](D& d, int) { return d.session.layout.windowForceRatio; }, nullptr, nullptr},
        {40107, "integer_scale", QT_TRANSLATE_NOOP("Commands", "整数倍に合わせる(&P)"), ANY, NO_HOTKEY,
         [](D& d, int) {
             d.session.layout.windowPadToInteger = !d.session.layout.windowPadToInteger;
             d.session.ini.Set(Setting::WINDOW_PAD_TO_INTEGER, d.session.layout.windowPadToInteger);
             if (d.view) d.view->Relayout();
         },
         [](D& d, int) { return d.session.layout.windowPadToInteger; }, nullptr, nullptr},
        {40069, "show_toolbar", QT_TRANSLATE_NOOP("Commands", "ツールバー表示(&T)"), ANY, NO_HOTKEY,
         [](D& d, int) {
             // Full screen hides the toolbar for its time; the setting is the window's.
             d.session.showToolbar = !d.session.showToolbar;
             d.window->Toolbar()->setVisible(d.session.showToolbar &&
                                             !(d.session.windowStyle & STYLE_FULLSCREEN));
             d.session.ini.Set(Setting::SHOW_TOOLBAR, d.session.showToolbar);
         },
         [](D& d, int) { return d.session.showToolbar; }, nullptr, nullptr},
        {40010, "show_fps", QT_TRANSLATE_NOOP("Commands", "FPS表示(&F)"), ANY, HK_TOGGLE_FPS_DISPLAY, HUD,
         HUD_SHOWN, nullptr, nullptr},
        {40011, "show_input", QT_TRANSLATE_NOOP("Commands", "入力表示(&I)"), ANY, HK_TOGGLE_INPUT_DISPLAY,
         HUD, HUD_SHOWN, nullptr, nullptr},
        {971, "show_graphical_input", QT_TRANSLATE_NOOP("Commands", "グラフィカル入力表示(&G)"), ANY,
         NO_HOTKEY, HUD, HUD_SHOWN, nullptr, nullptr},
        {40009, "show_frame_counter", QT_TRANSLATE_NOOP("Commands", "フレームカウンタ表示(&C)"), ANY,
         HK_TOGGLE_FRAME_DISPLAY, HUD, HUD_SHOWN, nullptr, nullptr},
        {40012, "show_lag_counter", QT_TRANSLATE_NOOP("Commands", "ラグカウンタ表示(&L)"), ANY,
         HK_TOGGLE_LAG_DISPLAY, HUD, HUD_SHOWN, nullptr, nullptr},
        {40078, "show_rtc", QT_TRANSLATE_NOOP("Commands", "RTC表示(&R)"), ANY, NO_HOTKEY, HUD, HUD_SHOWN,
         nullptr, nullptr},
        {40014, "show_microphone", QT_TRANSLATE_NOOP("Commands", "マイク表示(&M)"), ANY, NO_HOTKEY, HUD,
         HUD_SHOWN, nullptr, nullptr},
        {40013, "hud_edit", QT_TRANSLATE_NOOP("Commands", "HUD編集モード(&E)"), ANY, NO_HOTKEY, HUD,
         HUD_SHOWN, nullptr, nullptr},
        {40087, "hud_font", QT_TRANSLATE_NOOP("Commands", "フォント設定(&S)"), ANY, NO_HOTKEY, DIALOG,
         nullptr, nullptr, nullptr},
    });

    // Settings.
    add({
        {40004, "emulation_settings", QT_TRANSLATE_NOOP("Commands", "エミュレーション設定(&E)"), ANY,
         NO_HOTKEY, DIALOG, nullptr, nullptr, nullptr},
        {40040, "3d_settings", QT_TRANSLATE_NOOP("Commands", "3D設定(&3)"), ANY, NO_HOTKEY, DIALOG, nullptr,
         nullptr, nullptr},
        {131, "sound_settings", QT_TRANSLATE_NOOP("Commands", "サウンド設定(&S)"), ANY, NO_HOTKEY, DIALOG,
         nullptr, nullptr, nullptr},
        {1100, "firmware_settings", QT_TRANSLATE_NOOP("Commands", "ファームウェア設定(&F)"), ANY, NO_HOTKEY,
         DIALOG, nullptr, nullptr, nullptr},
        {5001, "microphone_settings", QT_TRANSLATE_NOOP("Commands", "マイク設定(&M)"), ANY, NO_HOTKEY, DIALOG,
         nullptr, nullptr, nullptr},
        {40097, "slot1_settings", QT_TRANSLATE_NOOP("Commands", "スロット1(&1)"), ANY, NO_HOTKEY, DIALOG,
         nullptr, nullptr, nullptr},
        {40042, "slot2_settings", QT_TRANSLATE_NOOP("Commands", "スロット2 (GBAスロット)(&2)"), ANY,
         NO_HOTKEY, DIALOG, nullptr, nullptr, nullptr},
        // Both take effect at the next game's load.
        {40104, "save_type_internal", QT_TRANSLATE_NOOP("Commands", "内部判定"), ANY, NO_HOTKEY,
         [](D& d, int id) { d.session.SetSaveTypeDetection((u32)(id - 40104)); },
         [](D& d, int id) { return d.session.SaveTypeDetection() == (u32)(id - 40104); }, nullptr, nullptr},
        {40105, "save_type_database", QT_TRANSLATE_NOOP("Commands", "データベースから判定"), ANY, NO_HOTKEY,
         [](D& d, int id) { d.session.SetSaveTypeDetection((u32)(id - 40104)); },
         [](D& d, int id) { return d.session.SaveTypeDetection() == (u32)(id - 40104); }, nullptr, nullptr},
        // The open game's image stays as it was read: the mode is the next game's.
        {40110, "load_whole_rom", QT_TRANSLATE_NOOP("Commands", "全てRAMに読込(起動遅・メモリ大)(&L)"), ANY,
         NO_HOTKEY, [](D& d, int) { d.session.SetRomLoadingMode(true); },
         [](D& d, int) { return d.session.RomLoadingWhole(); },
         [](D& d, int) { return !d.session.romLoaded; }, nullptr},
        {40111, "stream_rom", QT_TRANSLATE_NOOP("Commands", "ディスクからストリーム(即起動・メモリ小)(&S)"),
         ANY, NO_HOTKEY, [](D& d, int) { d.session.SetRomLoadingMode(false); },
         [](D& d, int) { return !d.session.RomLoadingWhole(); },
         [](D& d, int) { return !d.session.romLoaded; }, nullptr},
        {40007, "wifi_settings", QT_TRANSLATE_NOOP("Commands", "Wi-Fi設定(&W)"), ANY, NO_HOTKEY, DIALOG,
         nullptr, nullptr, nullptr},
        {350, "path_settings", QT_TRANSLATE_NOOP("Commands", "パス設定(&P)"), ANY, NO_HOTKEY, DIALOG, nullptr,
         nullptr, nullptr},
        {305, "background_pause", QT_TRANSLATE_NOOP("Commands", "バックグラウンド時一時停止"), ANY, NO_HOTKEY,
         [](D& d, int) {
             d.session.backgroundPause = !d.session.backgroundPause;
             if (d.session.backgroundPause) d.input.allowBackgroundInput = false;
             d.session.ini.Set(Setting::BACKGROUND_PAUSE, d.session.backgroundPause);
             d.session.ini.Set(Setting::ALLOW_BACKGROUND_INPUT, d.input.allowBackgroundInput);
         },
         [](D& d, int) { return d.session.backgroundPause; }, nullptr, nullptr},
        // Input in the background means nothing while the background pauses the game.
        {306, "background_input", QT_TRANSLATE_NOOP("Commands", "バックグラウンド時入力受付"), ANY, NO_HOTKEY,
         [](D& d, int) {
             d.input.allowBackgroundInput = !d.input.allowBackgroundInput;
             d.session.ini.Set(Setting::ALLOW_BACKGROUND_INPUT, d.input.allowBackgroundInput);
         },
         [](D& d, int) { return d.input.allowBackgroundInput; },
         [](D& d, int) { return !d.session.backgroundPause; }, nullptr},
        {40102, "display_opengl", QT_TRANSLATE_NOOP("Commands", "OpenGL(&O)"), ANY, NO_HOTKEY, nullptr,
         [](D&, int) { return true; }, nullptr,
         QT_TRANSLATE_NOOP("Commands", "The screens are always shown through OpenGL.")},
        {40106, "display_filter", QT_TRANSLATE_NOOP("Commands", "フィルタ(&F)"), ANY, NO_HOTKEY,
         [](D& d, int) {
             d.session.textureFilter = !d.session.textureFilter;
             if (d.view) {
                 d.view->SetTextureFilter(d.session.textureFilter);
                 d.view->RequestPresent();
             }
             d.session.ini.Set(Setting::DISPLAY_METHOD_FILTER, d.session.textureFilter);
         },
         [](D& d, int) { return d.session.textureFilter; }, nullptr, nullptr},
        // The presentation context takes its swap interval when it is made: the choice holds from
        // the next start.
        {40084, "vsync", QT_TRANSLATE_NOOP("Commands", "垂直同期(&V)"), ANY, NO_HOTKEY,
         [](D& d, int) {
             d.session.windowStyle ^= STYLE_VSYNC;
             d.session.ini.Set(Setting::VSYNC, (d.session.windowStyle & STYLE_VSYNC) != 0);
             d.ShowMessage(
                 QCoreApplication::translate("Commands", "垂直同期の変更は次回の起動から使われます。"));
         },
         [](D& d, int) { return (d.session.windowStyle & STYLE_VSYNC) != 0; }, nullptr, nullptr},
    });

    // Speed and frame skip.
    const CommandState isSpeed = [](D& d, int id) {
        const RunControl& run = d.session.run;
        if (id == 40165) return run.fastForward && !run.frameLimit;
        const int index = id == 40160 ? 7 : id == 40161 ? 3 : id == 40163 ? 2 : 1;
        return run.frameLimit && !run.fastForward && run.GetFpsScalerIndex() == index;
    };
    add({
        {40160, "speed_normal", QT_TRANSLATE_NOOP("Commands", "FPS制限（等速）"), ANY, NO_HOTKEY, SetSpeed,
         isSpeed, nullptr, nullptr},
        {40161, "speed_2x", QT_TRANSLATE_NOOP("Commands", "2倍速"), ANY, NO_HOTKEY, SetSpeed, isSpeed,
         nullptr, nullptr},
        {40163, "speed_2_5x", QT_TRANSLATE_NOOP("Commands", "2.5倍速"), ANY, NO_HOTKEY, SetSpeed, isSpeed,
         nullptr, nullptr},
        {40164, "speed_3x", QT_TRANSLATE_NOOP("Commands", "3倍速"), ANY, NO_HOTKEY, SetSpeed, isSpeed,
         nullptr, nullptr},
        {40165, "speed_unlimited", QT_TRANSLATE_NOOP("Commands", "最大速"), ANY, NO_HOTKEY, SetSpeed, isSpeed,
         nullptr, nullptr},
        // Automatic skipping lowers a count; with none to lower it has nothing to do.
        {221, "auto_frame_skip", QT_TRANSLATE_NOOP("Commands", "自動スキップ最小化(&A)"), ANY, NO_HOTKEY,
         [](D& d, int) { d.session.ToggleAutoFrameSkip(); },
         [](D& d, int) { return d.session.run.skip.autoFrameSkip; },
         [](D& d, int) { return d.session.run.skip.frameSkipRate != 0; }, nullptr},
    });
    const CommandRun setSkip = [](D& d, int id) { d.session.SetFrameSkipCount((u32)(id - 191)); };
    const CommandState isSkip = [](D& d, int id) {
        return d.session.run.skip.frameSkipRate == (u32)(id - 191);
    };
    rows.push_back({191, SKIP_NAMES[0], QT_TRANSLATE_NOOP("Commands", "&0 (スキップなし)"), ANY, NO_HOTKEY,
                    setSkip, isSkip, nullptr, nullptr});
    for (int n = 1; n <= 9; n++)
        rows.push_back(
            {191 + n, SKIP_NAMES[n], DIGITS[n], ANY, NO_HOTKEY, setSkip, isSkip, nullptr, nullptr});

    // Controller.
    add({
        {180, "pad_settings", QT_TRANSLATE_NOOP("Commands", "コントローラ設定(&C)"), ANY, NO_HOTKEY, DIALOG,
         nullptr, nullptr, nullptr},
        {60079, "hotkey_settings", QT_TRANSLATE_NOOP("Commands", "ホットキー設定(&H)"), ANY, NO_HOTKEY,
         DIALOG, nullptr, nullptr, nullptr},
    });

    // Tools.
    add({
        {110, "disassembler", QT_TRANSLATE_NOOP("Commands", "逆アセンブラ(&D)"), ANY, NO_HOTKEY, TOOL,
         nullptr, nullptr, nullptr},
        {109, "memory_viewer", QT_TRANSLATE_NOOP("Commands", "メモリビューア(&M)"), ANY, NO_HOTKEY, TOOL,
         nullptr, nullptr, nullptr},
        {115, "register_viewer", QT_TRANSLATE_NOOP("Commands", "レジスタビューア(&R)"), ANY, NO_HOTKEY, TOOL,
         nullptr, nullptr, nullptr},
        {117, "palette_viewer", QT_TRANSLATE_NOOP("Commands", "パレットビューア(&P)"), ANY, NO_HOTKEY, TOOL,
         nullptr, nullptr, nullptr},
        {118, "tile_viewer", QT_TRANSLATE_NOOP("Commands", "タイルビューア(&T)"), ANY, NO_HOTKEY, TOOL,
         nullptr, nullptr, nullptr},
        {119, "map_viewer", QT_TRANSLATE_NOOP("Commands", "マップビューア(&A)"), ANY, NO_HOTKEY, TOOL,
         nullptr, nullptr, nullptr},
        {128, "oam_viewer", QT_TRANSLATE_NOOP("Commands", "OAMビューア(&O)"), ANY, NO_HOTKEY, TOOL, nullptr,
         nullptr, nullptr},
        {1200, "matrix_viewer", QT_TRANSLATE_NOOP("Commands", "行列ビューア"), ANY, NO_HOTKEY, TOOL, nullptr,
         nullptr, nullptr},
        {1300, "light_viewer", QT_TRANSLATE_NOOP("Commands", "ライトビューア"), ANY, NO_HOTKEY, TOOL, nullptr,
         nullptr, nullptr},
        {40108, "rom_filesystem", QT_TRANSLATE_NOOP("Commands", "NitroFS表示(&F)"), GAME, NO_HOTKEY, TOOL,
         nullptr, nullptr, nullptr},
        {40016, "sound_view", QT_TRANSLATE_NOOP("Commands", "サウンド状態(&S)"), ANY, NO_HOTKEY, TOOL,
         nullptr, nullptr, nullptr},
        {40050, "cheat_list", QT_TRANSLATE_NOOP("Commands", "一覧(&L)"), GAME, HK_LIST_CHEATS, TOOL, nullptr,
         nullptr, nullptr},
        {40063, "cheat_search", QT_TRANSLATE_NOOP("Commands", "検索(&S)"), GAME, HK_SEARCH_CHEATS, TOOL,
         nullptr, nullptr, nullptr},
        {40062, "cheats_disabled", QT_TRANSLATE_NOOP("Commands", "無効化"), ANY, HK_TOGGLE_CHEATS,
         [](D& d, int) {
             CoreSettings s = ConsoleSettings_Core();
             s.cheatsDisabled = !s.cheatsDisabled;
             ConsoleSettings_ApplyCore(s);
             d.session.ini.Set(Setting::CHEATS_DISABLE, s.cheatsDisabled);
         },
         [](D&, int) { return ConsoleSettings_Core().cheatsDisabled; }, nullptr, nullptr},
        {550, "ram_watch", QT_TRANSLATE_NOOP("Commands", "RAMウォッチ..."), GAME, NO_HOTKEY, TOOL, nullptr,
         nullptr, nullptr},
        {935, "ram_search", QT_TRANSLATE_NOOP("Commands", "RAM検索..."), GAME, NO_HOTKEY, TOOL, nullptr,
         nullptr, nullptr},
    });
    // The engines and their layers: ticked while shown.
    const CommandRun toggleEngine = [](D& d, int id) {
        CoreSettings s = ConsoleSettings_Core();
        bool& on = s.engine2DEnabled[id - 219];
        on = !on;
        ConsoleSettings_ApplyCore(s);
        d.session.ini.Set(id == 219 ? Setting::MAIN_GPU : Setting::SUB_GPU, on);
    };
    const CommandState engineShown = [](D&, int id) {
        return ConsoleSettings_Core().engine2DEnabled[id - 219];
    };
    const CommandRun toggleLayer = [](D&, int id) {
        CoreSettings s = ConsoleSettings_Core();
        bool& on = s.layerEnabled[LayerOf(id) / 5][LayerOf(id) % 5];
        on = !on;
        ConsoleSettings_ApplyCore(s);
    };
    const CommandState layerShown = [](D&, int id) {
        return ConsoleSettings_Core().layerEnabled[LayerOf(id) / 5][LayerOf(id) % 5];
    };
    add({
        {219, "main_engine", QT_TRANSLATE_NOOP("Commands", "メインGPU"), ANY, HK_TOGGLE_MAIN_GPU,
         toggleEngine, engineShown, nullptr, nullptr},
        {220, "sub_engine", QT_TRANSLATE_NOOP("Commands", "サブGPU"), ANY, HK_TOGGLE_SUB_GPU, toggleEngine,
         engineShown, nullptr, nullptr},
        {120, "main_bg0", QT_TRANSLATE_NOOP("Commands", "メインBG 0"), ANY, HK_TOGGLE_MAIN_BG0, toggleLayer,
         layerShown, nullptr, nullptr},
        {121, "main_bg1", QT_TRANSLATE_NOOP("Commands", "メインBG 1"), ANY, HK_TOGGLE_MAIN_BG0 + 1,
         toggleLayer, layerShown, nullptr, nullptr},
        {122, "main_bg2", QT_TRANSLATE_NOOP("Commands", "メインBG 2"), ANY, HK_TOGGLE_MAIN_BG0 + 2,
         toggleLayer, layerShown, nullptr, nullptr},
        {123, "main_bg3", QT_TRANSLATE_NOOP("Commands", "メインBG 3"), ANY, HK_TOGGLE_MAIN_BG0 + 3,
         toggleLayer, layerShown, nullptr, nullptr},
        {40076, "main_obj", QT_TRANSLATE_NOOP("Commands", "メインOBJ"), ANY, HK_TOGGLE_MAIN_BG0 + 4,
         toggleLayer, layerShown, nullptr, nullptr},
        {124, "sub_bg0", QT_TRANSLATE_NOOP("Commands", "サブBG 0"), ANY, HK_TOGGLE_SUB_BG0, toggleLayer,
         layerShown, nullptr, nullptr},
        {125, "sub_bg1", QT_TRANSLATE_NOOP("Commands", "サブBG 1"), ANY, HK_TOGGLE_SUB_BG0 + 1, toggleLayer,
         layerShown, nullptr, nullptr},
        {126, "sub_bg2", QT_TRANSLATE_NOOP("Commands", "サブBG 2"), ANY, HK_TOGGLE_SUB_BG0 + 2, toggleLayer,
         layerShown, nullptr, nullptr},
        {127, "sub_bg3", QT_TRANSLATE_NOOP("Commands", "サブBG 3"), ANY, HK_TOGGLE_SUB_BG0 + 3, toggleLayer,
         layerShown, nullptr, nullptr},
        {40077, "sub_obj", QT_TRANSLATE_NOOP("Commands", "サブOBJ"), ANY, HK_TOGGLE_SUB_BG0 + 4, toggleLayer,
         layerShown, nullptr, nullptr},
        {40158, "console_shown", QT_TRANSLATE_NOOP("Commands", "有効"), ANY, NO_HOTKEY,
         [](D& d, int) {
             const bool on = !d.session.ini.Get(Setting::CONSOLE_SHOW);
             d.session.ini.Set(Setting::CONSOLE_SHOW, on);
             if (on) {
                 d.OpenConsole();
                 d.ApplyConsoleOnTop();
             } else {
                 d.CloseConsole();
             }
         },
         [](D& d, int) { return d.ConsoleOpen(); }, nullptr, nullptr},
        {1500, "console_on_top", QT_TRANSLATE_NOOP("Commands", "常に最前面"), ANY, NO_HOTKEY,
         [](D& d, int) {
             d.session.ini.Set(Setting::CONSOLE_ON_TOP, !d.session.ini.Get(Setting::CONSOLE_ON_TOP));
             d.ApplyConsoleOnTop();
         },
         [](D& d, int) { return d.session.ini.Get(Setting::CONSOLE_ON_TOP); },
         [](D& d, int) { return d.ConsoleOpen(); }, nullptr},
        {318, "new_script_window", QT_TRANSLATE_NOOP("Commands", "新規スクリプトウィンドウ..."), ANY,
         HK_NEW_LUA_SCRIPT, TOOL, nullptr, nullptr, nullptr},
        {368, "close_script_windows", QT_TRANSLATE_NOOP("Commands", "全スクリプトウィンドウを閉じる"), ANY,
         HK_CLOSE_LUA_SCRIPTS, TOOL, nullptr, nullptr, nullptr},
        // Help. The program has no web address of its own to open.
        {132, "web_site", QT_TRANSLATE_NOOP("Commands", "公式サイト(&W)"), ANY, NO_HOTKEY, nullptr, nullptr,
         nullptr, QT_TRANSLATE_NOOP("Commands", "このビルドには開くWebアドレスがありません。")},
        {133, "edition_web_page", QT_TRANSLATE_NOOP("Commands", "日本語版+倍速固定追加(&J)"), ANY, NO_HOTKEY,
         nullptr, nullptr, nullptr,
         QT_TRANSLATE_NOOP("Commands", "このビルドには開くWebアドレスがありません。")},
        {134, "bug_report", QT_TRANSLATE_NOOP("Commands", "バグ報告(&S)"), ANY, NO_HOTKEY, nullptr, nullptr,
         nullptr, QT_TRANSLATE_NOOP("Commands", "このビルドには開くWebアドレスがありません。")},
        {40003, "about", QT_TRANSLATE_NOOP("Commands", "バージョン情報(&A)"), ANY, NO_HOTKEY, DIALOG, nullptr,
         nullptr, nullptr},
        {40167, "edition_info", QT_TRANSLATE_NOOP("Commands", "バージョン情報 ZK"), ANY, NO_HOTKEY, DIALOG,
         nullptr, nullptr, nullptr},
    });

    // The save slots.
    for (int n = 0; n < 10; n++) {
        rows.push_back({139 + n, SAVE_NAMES[n], DIGITS[n], GAME, HK_SAVE_TO_SLOT_0 + n,
                        [](D& d, int id) { d.SaveToSlot(id - 139, true); }, nullptr, nullptr, nullptr});
        rows.push_back({149 + n, LOAD_NAMES[n], DIGITS[n], GAME, HK_LOAD_FROM_SLOT_0 + n,
                        [](D& d, int id) { d.LoadFromSlot(id - 149, true); }, nullptr, nullptr, nullptr});
    }
    // The filters' rows come from the filter table, which knows their numbers and texts.
    static std::string filterNames[FILTER_TYPE_COUNT];
    for (u32 type : FILTER_MENU_ORDER) {
        const FilterTypeInfo& f = FilterType_Info(type);
        filterNames[type] = "filter_" + std::to_string(type);
        rows.push_back({(int)f.menuCommand, filterNames[type].c_str(), f.menuText, ANY, NO_HOTKEY,
                        [](D& d, int id) { d.SetVideoFilter(FilterOfCommand(id)); },
                        [](D& d, int id) { return d.session.filterType == FilterOfCommand(id); }, nullptr,
                        nullptr});
    }
    for (CommandRow& row : rows)
        row.checkable = row.checked != nullptr;
    return rows;
}

const std::vector<CommandRow>& CommandTable() {
    static const std::vector<CommandRow> rows = CommandRows::Build();
    return rows;
}

const CommandRow* Command_Find(int id) {
    static const std::unordered_map<int, size_t> index = [] {
        std::unordered_map<int, size_t> m;
        const std::vector<CommandRow>& rows = CommandTable();
        for (size_t i = 0; i < rows.size(); i++)
            m.emplace(rows[i].id, i);
        return m;
    }();
    const auto it = index.find(id);
    return it == index.end() ? nullptr : &CommandTable()[it->second];
}

const CommandRow* Command_FindByHotkey(int hotkey) {
    static const std::unordered_map<int, size_t> index = [] {
        std::unordered_map<int, size_t> m;
        const std::vector<CommandRow>& rows = CommandTable();
        for (size_t i = 0; i < rows.size(); i++)
            if (rows[i].hotkey != NO_HOTKEY) m.emplace(rows[i].hotkey, i);
        return m;
    }();
    const auto it = index.find(hotkey);
    return it == index.end() ? nullptr : &CommandTable()[it->second];
}

bool Command_Usable(const CommandRow& row, Desktop& d, bool romLoaded) {
    if (!row.run || row.later) return false;
    if (row.needsGame && !romLoaded) return false;
    return !row.enabled || row.enabled(d, row.id);
}
