// The command ids of the menus and toolbar, and the hotkey actions.
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QToolBar>

#include <cstdio>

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
#include "system/console_settings.h"
#include "system/input.h"
#include "system/movies.h"
#include "system/recordings.h"
#include "system/system.h"
#include "utils/paths.h"
#include "utils/threads.h"

void Desktop::Command(int id) {
    if (const CommandRow* row = Command_Find(id)) {
        // A hotkey or a script reaches a command as the menu does: not while it is greyed.
        if (Command_Usable(*row, *this, session.romLoaded)) row->run(*this, id);
        return UpdateMenuState();
    }
    // The menus filled at run time: the scripts' own, the recent games.
    if (DesktopScripts_Command(id)) return;
    if (id >= 65501 && id <= 65510) return OpenRecentRom(id - 65501);
    if (id == 65500 &&
        QMessageBox::question(window, "VexLora", "Are you sure you want to clear the recent ROMs list?") ==
            QMessageBox::Yes)
        session.ClearRecentGames();
}

void Desktop::SaveScreenshotAs() {
    const bool paused = session.run.CorePause(false);
    // Proposed: the name the template gives, in the screenshots' folder, as the chosen format.
    const bool bmp = pathSettings.defaultFormat == 1;
    const std::string folder = pathSettings.GetPathString(PathSettings::Screenshots);
    const QString png = "png file (*.png)", bitmap = "Bmp file (*.bmp)";
    QFileDialog dialog(
        window, "Print Screen Save As",
        QString::fromStdString(folder + pathSettings.FormatFileName() + (bmp ? ".bmp" : ".png")),
        png + ";;" + bitmap + ";;Any file (*.*)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(bmp ? "bmp" : "png");
    dialog.selectNameFilter(bmp ? bitmap : png);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const std::string path = dialog.selectedFiles().first().toStdString();
        // The file's own extension decides what is written; any other the chosen format.
        const QString ext = QString::fromStdString(Path_GetExtension(path)).toLower();
        const int format = ext == ".bmp" ? 1 : ext == ".png" ? 0 : (int)pathSettings.defaultFormat;
        if (!WriteScreenshot(path, format))
            Notice("VexLora", QString::fromStdString("Cannot write the screenshot " + path));
        pathSettings.SetPathString(PathSettings::Screenshots, Path_GetDirectory(path));
        session.ini.Set(Setting::PATH_SETTING, Path_GetDirectory(path),
                        PathSettings::KindIniKey(PathSettings::Screenshots));
    }
    if (paused && session.romLoaded) session.run.CoreUnpause(false);
}

void Desktop::QuickScreenshot() {
    std::string name = pathSettings.GetPathString(PathSettings::Screenshots) + pathSettings.FormatFileName();
    if (name.size() > 256) name.resize(256);
    name += pathSettings.defaultFormat == 1 ? ".bmp" : ".png";
    if (WriteScreenshot(name, (int)pathSettings.defaultFormat))
        ShowMessage(QString::fromStdString(name));
    else
        Notice("VexLora", QString::fromStdString("Cannot write the screenshot " + name));
}

void Desktop::HotkeyPress(int id, int param, bool justPressed) {
    // A hotkey with a menu command runs it, once per press, as the menu would.
    if (const CommandRow* row = Command_FindByHotkey(id)) {
        if (justPressed) Command(row->id);
        return;
    }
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
    case HK_RELOAD_ROM:
        return OpenRecentRom(0);
    case HK_CPU_MODE: {
        CoreSettings s = ConsoleSettings_Core();
        s.jitEnabled = !s.jitEnabled;
        ConsoleSettings_ApplyCore(s);
        ConsoleSettings_ResetRecompiler(s.jitEnabled, false);
        return ShowMessage(QString("CPU mode: %1").arg(s.jitEnabled ? "JIT" : "Interpreter"));
    }
    case HK_JIT_BLOCK_SIZE_DEC:
    case HK_JIT_BLOCK_SIZE_INC: {
        CoreSettings s = ConsoleSettings_Core();
        u32& size = s.jitBlockSize;
        if (!s.jitEnabled || (id == HK_JIT_BLOCK_SIZE_INC ? size > 99 : size < 2)) return;
        size += id == HK_JIT_BLOCK_SIZE_INC ? 1 : (u32)-1;
        ConsoleSettings_ApplyCore(s);
        ShowMessage(QString("JIT block size changed to: %1").arg(size));
        ConsoleSettings_ResetRecompiler(true, true);
        return;
    }
    case HK_FRAME_ADVANCE:
        return session.run.FrameAdvanceKey(true);
    case HK_FAST_FORWARD:
        return session.SetFastForward(true);
    case HK_FAST_FORWARD_TOGGLE:
        return session.SetFastForward(!session.run.fastForward);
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
        if (!justPressed) return;
        session.ToggleFrameLimit();
        return UpdateMenuState();
    case HK_MICROPHONE:
        ConsoleInput_SetMicrophone(1);
        return;
    case HK_MIC_PREV_SAMPLE:
    case HK_MIC_NEXT_SAMPLE: {
        const u8 n = id == HK_MIC_NEXT_SAMPLE ? Mic_SelectNextSample() : Mic_SelectPreviousSample();
        return ShowMessage(QString("Mic sample %1 selected").arg(n));
    }
    case HK_INCREASE_PRESSURE:
    case HK_DECREASE_PRESSURE: {
        CoreSettings s = ConsoleSettings_Core();
        u32& p = s.stylusPressure;
        p = id == HK_INCREASE_PRESSURE ? (p + 10 > 100 ? 100 : p + 10) : (p < 10 ? 0 : p - 10);
        ConsoleSettings_ApplyCore(s);
        return ShowMessage(QString("Stylus Pressure to %1%").arg(p));
    }
    case HK_TOGGLE_READ_ONLY:
        Movies_SetReadOnly(!Movies_ReadOnly());
        return ShowMessage(QString(Movies_ReadOnly() ? "Read-Only" : "Read+Write") +
                           (System_MovieActive() ? "" : " (no movie)"));
    case HK_AUTO_HOLD:
        input.autoHoldMode = true;
        return;
    case HK_AUTO_HOLD_CLEAR:
        for (bool& h : input.hold)
            h = false;
        Host_ClearAutoHold();
        stylusHold = false;
        return;
    case HK_TOGGLE_RASTERIZER: {
        if (!justPressed) return;
        // Between the OpenGL renderers and the software one.
        const int now = (int)session.ini.Get(Setting::RENDERER);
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
    case HK_RESET_LAG_COUNTER:
        return System_ResetLagCounter();
    case HK_MOST_RECENT_LUA_SCRIPT:
        if (justPressed) ScriptWindows_OpenRecent(0);
        return;
    case HK_INCREASE_VOLUME:
        session.SetVolume(session.volume + 5);
        return ShowMessage(QString("Volume %1").arg(session.volume));
    case HK_DECREASE_VOLUME:
        session.SetVolume(session.volume - 5);
        return ShowMessage(QString("Volume %1").arg(session.volume));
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
        return session.run.FrameAdvanceKey(false);
    case HK_FAST_FORWARD:
        return session.SetFastForward(false);
    case HK_MICROPHONE:
        ConsoleInput_SetMicrophone(0);
        return;
    case HK_AUTO_HOLD:
        input.autoHoldMode = false;
        return;
    case HK_LCDS_LAYOUT_MODE:
        return SetScreenLayout(((int)session.layout.layout + 1) % 3);
    case HK_LCDS_SWAP:
        return SetScreenSwap(-1);
    default:
        return;
    }
}
