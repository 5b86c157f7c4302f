// The command ids of the menus and toolbar, and the hotkey actions.
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QToolBar>

#include <cstdio>

#include "core/settings.h"
#include "filters/frame_filter.h"
#include "frontend/qt/commands.h"
#include "frontend/qt/desktop.h"
#include "frontend/qt/desktop_scripts.h"
#include "frontend/qt/dialogs/settings_logic.h"
#include "frontend/qt/ini_settings.h"
#include "frontend/qt/main_window.h"
#include "frontend/qt/screen_view.h"
#include "frontend/qt/tools/lua_script_window.h"
#include "frontend/qt/tools/ram_watch_window.h"
#include "frontend/qt/tools/tool_window.h"
#include "host/host_state.h"
#include "host/microphone.h"
#include "movie/movie.h"
#include "recompiler/jit.h"
#include "sound/sound_output.h"
#include "sound/wav_recorder.h"
#include "system/input.h"
#include "system/system.h"
#include "utils/paths.h"
#include "utils/threads.h"

void Desktop::Command(int id) {
    // A hotkey or a script reaches a command as the menu does: not while it is greyed.
    if (const CommandRow* row = Command_Find(id);
        row && (row->later || (row->needsGame && !session.romLoaded)))
        return;
    if (Tools_Command(id)) return;
    if (DesktopScripts_Command(id)) return;
    if (DialogCommand(id)) return;
    if (id >= 65501 && id <= 65510) return OpenRecentRom(id - 65501);
    for (u32 type = 0; type < FILTER_TYPE_COUNT; type++)
        if ((u32)id == FilterType_Info(type).menuCommand) return SetVideoFilter(type);
    if (id >= 139 && id <= 148) return SaveToSlot(id - 139, true);
    if (id >= 149 && id <= 158) return LoadFromSlot(id - 149, true);
    if (id >= 191 && id <= 200) {
        session.SetFrameSkipCount((u32)(id - 191));
        return UpdateMenuState();
    }
    if (id >= 40143 && id <= 40148) {
        const float old = layout.screenSizeRatio;
        session.SetScreenSizeRatio((float)(1.0 + (id - 40143) * 0.1));
        if (layout.layout == LAYOUT_HORIZONTAL && view) {
            const qreal dpr = view->devicePixelRatio();
            window->SetViewSize((int)(view->width() * dpr * old / layout.screenSizeRatio),
                                (int)(view->height() * dpr));
        }
        if (view) view->Relayout();
        return UpdateMenuState();
    }
    switch (id) {
    case 65500:
        if (QMessageBox::question(window, "VexLora",
                                  "Are you sure you want to clear the recent ROMs list?") == QMessageBox::Yes)
            session.ClearRecentGames();
        return;
    case 101:
        return OpenRomDialog();
    case 113:
        session.TogglePause();
        return UpdateMenuState();
    case 40053:
        session.ToggleMute();
        return UpdateMenuState();
    case 129:
        return HotkeyPress(HK_SAVE_SCREENSHOT_AS, 0, true);
    case 130:
        return HotkeyPress(HK_QUICK_SCREENSHOT, 0, true);
    case 40017:
    case 40026:
        if (session.WavRecording()) {
            session.StopWav();
            return UpdateMenuState();
        }
        return StartWavRecordingDialog(id == 40017 ? 0 : 1);
    case 40015:
        return session.AviRecording() ? StopAviRecording() : StartAviRecordingDialog();
    case 40019:
        return session.StopMovie();
    case 114:
        if (movieMode == MOVIEMODE_PLAY && movieReadOnly) return;
        {
            std::lock_guard<EmulationLock> hold(emulationLock);
            ResetSystem();
        }
        Tools_RefreshNow();
        if (!Movie_IsActive() && !run->userPaused) run->Unpause();
        return;
    case 328:
        return CloseRom();
    case 102:
        // Unsaved RAM watches are asked about first; Cancel keeps the program running.
        if (!RamWatch_AskSaveChanges()) return;
        return RequestQuit();
    case 40055:
    case 40056:
    case 40057:
        if ((int)layout.layout != id - 40055) SetScreenLayout(id - 40055);
        return;
    case 40059:
        return SetScreenSwap(0);
    case 40058:
        return SetScreenSwap(1);
    case 40060:
        return SetScreenSwap(2);
    case 40061:
        return SetScreenSwap(3);
    case 1003:
    case 1004:
    case 1005:
    case 1006:
        return SetWindowRotation((id - 1003) * 90, true);
    case 1010:
    case 40006:
    case 1011:
    case 40054:
    case 1012:
    case 1013:
    case 1105: {
        const u16 v = id == 1010    ? 1
                      : id == 40006 ? 65535
                      : id == 1011  ? 2
                      : id == 40054 ? 65534
                      : id == 1012  ? 3
                      : id == 1013  ? 4
                                    : 5;
        session.SetWindowSizeFactor(v);
        ApplyWindowSize(WindowSizeScale(v));
        return UpdateMenuState();
    }
    case 40008:
        SetWindowStyleFlags(windowStyle ^ STYLE_ON_TOP);
        ini.Set(Setting::WINDOW_ALWAYS_ON_TOP, windowStyle & STYLE_ON_TOP);
        return UpdateMenuState();
    case 40066:
    case 40151: {
        // Out of full screen for the change, and back in afterwards.
        const bool wasFull = IsFullscreenOrMaximized();
        const bool wasStyleFull = (windowStyle & STYLE_FULLSCREEN) != 0;
        if (wasFull) {
            if (window->isMaximized() && !wasStyleFull) window->showNormal();
            LeaveFullscreen();
        }
        if (id == 40066) {
            SetWindowStyleFlags(windowStyle ^ STYLE_LOCKDOWN);
            ini.Set(Setting::WINDOW_LOCKDOWN, windowStyle & STYLE_LOCKDOWN);
        } else {
            SetWindowStyleFlags(windowStyle ^ STYLE_BORDERLESS_FULLSCREEN);
            ini.Set(Setting::NON_EXCLUSIVE_FULLSCREEN, windowStyle & STYLE_BORDERLESS_FULLSCREEN);
        }
        if (wasStyleFull)
            EnterFullscreen();
        else if (wasFull)
            window->showMaximized();
        return UpdateMenuState();
    }
    case 40150:
        SetWindowStyleFlags(windowStyle ^ STYLE_MENU_IN_FULLSCREEN);
        ini.Set(Setting::SHOW_MENU_IN_FULLSCREEN, windowStyle & STYLE_MENU_IN_FULLSCREEN);
        return UpdateMenuState();
    case 40152:
        ini.Set(Setting::AUTO_HIDE_CURSOR, !ini.Get(Setting::AUTO_HIDE_CURSOR));
        return UpdateMenuState();
    case 40022:
        splitBorderDrag = !splitBorderDrag;
        ini.Set(Setting::WINDOW_SPLIT_BORDER_DRAG, splitBorderDrag);
        return UpdateMenuState();
    case 40149:
        layout.verticallyCenterResized = !layout.verticallyCenterResized;
        ini.Set(Setting::VERTICALLY_CENTER_RESIZED, layout.verticallyCenterResized);
        if (view) view->Relayout();
        return UpdateMenuState();
    case 40000:
        return SetScreenGap(0);
    case 40001:
        return SetScreenGap(5);
    case 40002:
        return SetScreenGap(64);
    case 40021:
        return SetScreenGap(90);
    case 40023:
    case 40024:
    case 40025:
        session.SetGapColor(id == 40023 ? 0xFFFFFF : id == 40024 ? 0x7F7F7F : 0);
        if (view) {
            view->SetGapColor(gapColor);
            view->RequestPresent();
        }
        return UpdateMenuState();
    case 1009:
        layout.windowForceRatio = !layout.windowForceRatio;
        ini.Set(Setting::WINDOW_FORCE_RATIO, layout.windowForceRatio);
        if (view) view->Relayout();
        return UpdateMenuState();
    case 40107:
        layout.windowPadToInteger = !layout.windowPadToInteger;
        ini.Set(Setting::WINDOW_PAD_TO_INTEGER, layout.windowPadToInteger);
        if (view) view->Relayout();
        return UpdateMenuState();
    case 40069: {
        const bool show = !window->Toolbar()->isVisible();
        window->Toolbar()->setVisible(show);
        ini.Set(Setting::SHOW_TOOLBAR, show);
        return UpdateMenuState();
    }
    case 305:
        backgroundPause = !backgroundPause;
        if (backgroundPause) input.allowBackgroundInput = false;
        ini.Set(Setting::BACKGROUND_PAUSE, backgroundPause);
        ini.Set(Setting::ALLOW_BACKGROUND_INPUT, input.allowBackgroundInput);
        return UpdateMenuState();
    case 306:
        input.allowBackgroundInput = !input.allowBackgroundInput;
        ini.Set(Setting::ALLOW_BACKGROUND_INPUT, input.allowBackgroundInput);
        return UpdateMenuState();
    case 40106:
        textureFilter = !textureFilter;
        if (view) {
            view->SetTextureFilter(textureFilter);
            view->RequestPresent();
        }
        ini.Set(Setting::DISPLAY_METHOD_FILTER, textureFilter);
        return UpdateMenuState();
    case 40160:
    case 40161:
    case 40163:
    case 40164:
        session.SetSpeedStep(id == 40160 ? 7 : id == 40161 ? 3 : id == 40163 ? 2 : 1);
        return UpdateMenuState();
    case 40165:
        session.SetUnlimitedSpeed();
        return UpdateMenuState();
    case 221:
        session.ToggleAutoFrameSkip();
        return UpdateMenuState();
    case 40005:
        session.ToggleFrameLimit();
        return UpdateMenuState();
    case 40159:
    case 40166:
        session.ToggleFrameLimitHold();
        return;
    case 40062:
        coreSettings.cheatsDisabled = !coreSettings.cheatsDisabled;
        ini.Set(Setting::CHEATS_DISABLE, coreSettings.cheatsDisabled);
        return UpdateMenuState();
    case 219:
    case 220:
        coreSettings.engine2DEnabled[id - 219] = !coreSettings.engine2DEnabled[id - 219];
        ini.Set(id == 219 ? Setting::MAIN_GPU : Setting::SUB_GPU, coreSettings.engine2DEnabled[id - 219]);
        return;
    case 120:
    case 121:
    case 122:
    case 123:
        coreSettings.layerEnabled[0][id - 120] = !coreSettings.layerEnabled[0][id - 120];
        return;
    case 40076:
        coreSettings.layerEnabled[0][4] = !coreSettings.layerEnabled[0][4];
        return;
    case 124:
    case 125:
    case 126:
    case 127:
        coreSettings.layerEnabled[1][id - 124] = !coreSettings.layerEnabled[1][id - 124];
        return;
    case 40077:
        coreSettings.layerEnabled[1][4] = !coreSettings.layerEnabled[1][4];
        return;
    default:
        return;
    }
}

void Desktop::HotkeyPress(int id, int param, bool justPressed) {
    if (id >= HK_SAVE_TO_SLOT_0 && id < HK_SAVE_TO_SLOT_0 + 10) return SaveToSlot(param, justPressed);
    if (id >= HK_LOAD_FROM_SLOT_0 && id < HK_LOAD_FROM_SLOT_0 + 10) return LoadFromSlot(param, justPressed);
    if (id >= HK_SELECT_SLOT_0 && id < HK_SELECT_SLOT_0 + 10) {
        if (!session.romLoaded) return;
        session.SelectSlot(param);
        return ShowMessage(QString("State %1 selected").arg(param));
    }
    if (id >= HK_TURBO_RIGHT && id < HK_TURBO_RIGHT + 12) {
        // Turbo keys in table order: Right, Left, Down, Up, Select, Start, B, A, Y, X, R, L.
        static const int BUTTON[12] = {CB_RIGHT, CB_LEFT, CB_DOWN, CB_UP, CB_SELECT, CB_START,
                                       CB_B,     CB_A,    CB_Y,    CB_X,  CB_R,      CB_L};
        input.turbo[BUTTON[id - HK_TURBO_RIGHT]] = true;
        return;
    }
    if (id >= HK_TOGGLE_MAIN_BG0 && id < HK_TOGGLE_MAIN_BG0 + 5)
        return Command(id - HK_TOGGLE_MAIN_BG0 < 4 ? 120 + id - HK_TOGGLE_MAIN_BG0 : 40076);
    if (id >= HK_TOGGLE_SUB_BG0 && id < HK_TOGGLE_SUB_BG0 + 5)
        return Command(id - HK_TOGGLE_SUB_BG0 < 4 ? 124 + id - HK_TOGGLE_SUB_BG0 : 40077);
    switch (id) {
    case HK_QUICK_SAVE:
        return SaveToSlot(session.currentSaveSlot, justPressed);
    case HK_QUICK_LOAD:
        return LoadFromSlot(session.currentSaveSlot, justPressed);
    case HK_NEXT_SAVE_SLOT:
        session.SelectSlot(session.currentSaveSlot + 1);
        return ShowMessage(QString("State %1 selected").arg(session.currentSaveSlot));
    case HK_PREVIOUS_SAVE_SLOT:
        session.SelectSlot(session.currentSaveSlot + 9);
        return ShowMessage(QString("State %1 selected").arg(session.currentSaveSlot));
    case HK_ROTATE_0:
    case HK_ROTATE_90:
    case HK_ROTATE_180:
    case HK_ROTATE_270:
        return SetWindowRotation((id - HK_ROTATE_0) * 90, true);
    case HK_OPEN_ROM:
        return OpenRomDialog();
    case HK_RELOAD_ROM:
        return OpenRecentRom(0);
    case HK_RESET:
        return Command(114);
    case HK_PAUSE:
        if (justPressed) {
            session.TogglePause();
            UpdateMenuState();
        }
        return;
    case HK_CPU_MODE:
        coreSettings.jitEnabled = !coreSettings.jitEnabled;
        {
            std::lock_guard<EmulationLock> hold(emulationLock);
            Jit_Reset(coreSettings.jitEnabled, false);
        }
        return ShowMessage(QString("CPU mode: %1").arg(coreSettings.jitEnabled ? "JIT" : "Interpreter"));
    case HK_JIT_BLOCK_SIZE_DEC:
    case HK_JIT_BLOCK_SIZE_INC: {
        if (!coreSettings.jitEnabled) return;
        u32& size = coreSettings.jitBlockSize;
        if (id == HK_JIT_BLOCK_SIZE_INC ? size > 99 : size < 2) return;
        size += id == HK_JIT_BLOCK_SIZE_INC ? 1 : (u32)-1;
        ShowMessage(QString("JIT block size changed to: %1").arg(size));
        std::lock_guard<EmulationLock> hold(emulationLock);
        Jit_Reset(true, true);
        return;
    }
    case HK_FRAME_ADVANCE:
        return run->FrameAdvanceKey(true);
    case HK_FAST_FORWARD:
        return session.SetFastForward(true);
    case HK_FAST_FORWARD_TOGGLE:
        return session.SetFastForward(!run->fastForward);
    case HK_INCREASE_SPEED:
    case HK_DECREASE_SPEED: {
        const double f = session.ChangeSpeed(id == HK_INCREASE_SPEED);
        std::printf(id == HK_INCREASE_SPEED ? "Throttle fps scaling increased to: %f\n"
                                            : "Throttle fps scaling decreased to: %f\n",
                    f);
        ShowMessage(QString::asprintf(
            id == HK_INCREASE_SPEED ? "Target FPS up to %2.04f" : "Target FPS down to %2.04f", f));
        return;
    }
    case HK_FRAME_LIMIT_TOGGLE:
        return Command(40005);
    case HK_MICROPHONE:
        ConsoleInput_SetMicrophone(1);
        return;
    case HK_MIC_PREV_SAMPLE:
    case HK_MIC_NEXT_SAMPLE: {
        const u8 n = id == HK_MIC_NEXT_SAMPLE ? Mic_SelectNextSample() : Mic_SelectPreviousSample();
        return ShowMessage(QString("Mic sample %1 selected").arg(n));
    }
    case HK_INCREASE_PRESSURE:
        coreSettings.stylusPressure =
            coreSettings.stylusPressure + 10 > 100 ? 100 : coreSettings.stylusPressure + 10;
        return ShowMessage(QString("Stylus pressure %1").arg(coreSettings.stylusPressure));
    case HK_DECREASE_PRESSURE:
        coreSettings.stylusPressure = coreSettings.stylusPressure < 10 ? 0 : coreSettings.stylusPressure - 10;
        return ShowMessage(QString("Stylus pressure %1").arg(coreSettings.stylusPressure));
    case HK_PLAY_MOVIE:
        if (justPressed) Command(603);
        return;
    case HK_RECORD_MOVIE:
        if (justPressed) Command(602);
        return;
    case HK_STOP_MOVIE:
        return Command(40019);
    case HK_TOGGLE_READ_ONLY:
        movieReadOnly = !movieReadOnly;
        return ShowMessage(QString(movieReadOnly ? "Read-Only" : "Read+Write") +
                           (Movie_IsActive() ? "" : " (no movie)"));
    case HK_AUTO_HOLD:
        input.autoHoldMode = true;
        return;
    case HK_AUTO_HOLD_CLEAR:
        for (bool& h : input.hold)
            h = false;
        Host_ClearAutoHold();
        stylusHold = false;
        return;
    case HK_SAVE_SCREENSHOT_AS: {
        if (!justPressed || !session.romLoaded) return;
        const bool paused = run->CorePause(false);
        const QString folder = QString::fromStdString(pathSettings.GetPathString(PathSettings::Screenshots));
        const QString name = QFileDialog::getSaveFileName(
            window, QCoreApplication::translate("Desktop", "スクリーンショット保存"), folder,
            "PNG (*.png);;BMP (*.bmp)");
        if (!name.isEmpty()) {
            const std::string path = name.toStdString();
            WriteScreenshot(path, Path_GetExtension(path) == "bmp" ? 1 : 0);
            pathSettings.SetPathString(PathSettings::Screenshots, Path_GetDirectory(path));
            ini.Set(Setting::PATH_SETTING, Path_GetDirectory(path),
                    PathSettings::KindIniKey(PathSettings::Screenshots));
        }
        if (paused && session.romLoaded) run->CoreUnpause(false);
        return;
    }
    case HK_QUICK_SCREENSHOT: {
        if (!justPressed || !session.romLoaded) return;
        std::string name =
            pathSettings.GetPathString(PathSettings::Screenshots) + pathSettings.FormatFileName();
        if (name.size() > 256) name.resize(256);
        name += pathSettings.defaultFormat == 1 ? ".bmp" : ".png";
        if (WriteScreenshot(name, (int)pathSettings.defaultFormat)) ShowMessage(QString::fromStdString(name));
        return;
    }
    case HK_TOGGLE_FRAME_DISPLAY:
    case HK_TOGGLE_FPS_DISPLAY:
    case HK_TOGGLE_INPUT_DISPLAY:
    case HK_TOGGLE_LAG_DISPLAY:
        if (justPressed) Command(40009 + id - HK_TOGGLE_FRAME_DISPLAY);
        return;
    case HK_TOGGLE_RASTERIZER: {
        if (!justPressed) return;
        // Between the OpenGL renderers and the software one.
        const int now = (int)ini.Get(Setting::RENDERER);
        dialogHost->RequestRenderer(now == 1 || now == 3 ? 2 : 1);
        return;
    }
    case HK_TOGGLE_CURSOR:
        if (!justPressed || !view) return;
        if (view->cursor().shape() == Qt::BlankCursor)
            view->unsetCursor();
        else
            view->setCursor(Qt::BlankCursor);
        return;
    case HK_STYLUS_AUTO_HOLD:
        if (justPressed) stylusHold = !stylusHold;
        return;
    case HK_RECORD_WAV:
        return Command(40017);
    case HK_RECORD_AVI:
        return Command(40015);
    case HK_RESET_LAG_COUNTER:
        lagFrameCount = 0;
        lagStreak = 0;
        return;
    case HK_LIST_CHEATS:
        if (justPressed) Command(40050);
        return;
    case HK_SEARCH_CHEATS:
        if (justPressed) Command(40063);
        return;
    case HK_NEW_LUA_SCRIPT:
        if (justPressed) Command(318);
        return;
    case HK_CLOSE_LUA_SCRIPTS:
        if (justPressed) Command(368);
        return;
    case HK_MOST_RECENT_LUA_SCRIPT:
        if (justPressed) ScriptWindows_OpenRecent(0);
        return;
    case HK_TOGGLE_CHEATS:
        return Command(40062);
    case HK_INCREASE_VOLUME:
        session.SetVolume(volume + 5);
        return ShowMessage(QString("Volume %1").arg(volume));
    case HK_DECREASE_VOLUME:
        session.SetVolume(volume - 5);
        return ShowMessage(QString("Volume %1").arg(volume));
    case HK_TOGGLE_MAIN_GPU:
        return Command(219);
    case HK_TOGGLE_SUB_GPU:
        return Command(220);
    default:
        return;
    }
}

void Desktop::HotkeyRelease(int id, int) {
    if (id >= HK_TURBO_RIGHT && id < HK_TURBO_RIGHT + 12) {
        static const int BUTTON[12] = {CB_RIGHT, CB_LEFT, CB_DOWN, CB_UP, CB_SELECT, CB_START,
                                       CB_B,     CB_A,    CB_Y,    CB_X,  CB_R,      CB_L};
        input.turbo[BUTTON[id - HK_TURBO_RIGHT]] = false;
        return;
    }
    switch (id) {
    case HK_FRAME_ADVANCE:
        return run->FrameAdvanceKey(false);
    case HK_FAST_FORWARD:
        return session.SetFastForward(false);
    case HK_MICROPHONE:
        ConsoleInput_SetMicrophone(0);
        return;
    case HK_AUTO_HOLD:
        input.autoHoldMode = false;
        return;
    case HK_LCDS_LAYOUT_MODE:
        return SetScreenLayout(((int)layout.layout + 1) % 3);
    case HK_LCDS_SWAP:
        return SetScreenSwap(-1);
    default:
        return;
    }
}
