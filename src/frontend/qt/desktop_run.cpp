// Start-up, the emulation loop and the shut-down of the desktop program.
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QToolBar>

#include <csignal>
#include <cstdarg>
#include <cstdio>

#include "frontend/qt/avi_recorder.h"
#include "frontend/qt/console_window.h"
#include "frontend/qt/desktop.h"
#include "frontend/qt/desktop_archive.h"
#include "frontend/qt/desktop_scripts.h"
#include "frontend/qt/dialogs/settings_logic.h"
#include "frontend/qt/ini_settings.h"
#include "frontend/qt/main_window.h"
#include "frontend/qt/screen_view.h"
#include "frontend/qt/translation.h"
#include "frontend/qt/ui_dump.h"
#include "frontend/qt/window_fit.h"
#include "frontend/sdl_audio/sdl_mic.h"
#include "host/host_interface.h"
#include "host/host_state.h"
#include "system/cheats.h"
#include "system/console_settings.h"
#include "system/display.h"
#include "system/media.h"
#include "system/options.h"
#include "system/renderer.h"
#include "system/slot_devices.h"
#include "system/sound_output.h"
#include "system/system.h"
#include "system/wifi_link.h"
#include "utils/files.h"
#include "utils/paths.h"
#include "utils/stop_watchdog.h"
#include "utils/threads.h"

namespace {
// How long the main loop has to meet a stop signal before the watchdog finishes the files.
constexpr int STOP_GRACE_MS = 3000;
// The program whose window the message boxes belong to, while it runs (the callbacks take no
// context of their own).
Desktop* messageOwner = nullptr;

// The core's messages: logged with their mark, then in a box of the program (on standard error
// where no one is to answer it; a confirmation then answers no, as on a console).
QMessageBox::StandardButton MessageBox(const char* mark, QMessageBox::Icon icon,
                                       QMessageBox::StandardButtons buttons, const char* format, va_list ap) {
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, ap);
    std::printf("%s %s\n", mark, text);
    if (!messageOwner) {
        std::fprintf(stderr, "vexlora: %s\n", text);
        return QMessageBox::NoButton;
    }
    return messageOwner->AskBox(icon, QString::fromUtf8(text), buttons);
}
void InfoBox(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    MessageBox("[INFO]", QMessageBox::Information, QMessageBox::Ok, format, ap);
    va_end(ap);
}
bool ConfirmBox(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const QMessageBox::StandardButton chosen =
        MessageBox("[CONF]", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, format, ap);
    va_end(ap);
    return chosen == QMessageBox::Yes;
}
void ErrorBox(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    MessageBox("[ERR]", QMessageBox::Critical, QMessageBox::Ok, format, ap);
    va_end(ap);
}
void WarningBox(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    MessageBox("[WARN]", QMessageBox::Warning, QMessageBox::Ok, format, ap);
    va_end(ap);
}
const UserMessageCallbacks desktopUserMessages = {InfoBox, ConfirmBox, ErrorBox, WarningBox};
} // namespace

QMessageBox::StandardButton Desktop::AskBox(QMessageBox::Icon icon, const QString& text,
                                            QMessageBox::StandardButtons buttons) {
    if (session.exitAfterFrames || QuitSignal() != 0) {
        std::fprintf(stderr, "vexlora: %s\n", text.toUtf8().constData());
        return QMessageBox::NoButton;
    }
    QMessageBox box(icon, "VexLora", text, buttons, window);
    box.exec();
    return box.standardButton(box.clickedButton());
}

int Desktop::Run(CmdLineOptions& options) {
    upTime.start();
    // SIGINT and SIGTERM are heard from here on, also while a box of the start-up waits (the
    // check closes it).
    quitTimer = new QTimer();
    QObject::connect(quitTimer, &QTimer::timeout, [this] { CheckQuitSignal(); });
    quitTimer->start(100);
    ConsoleLog_Install();
    session.ini.onSaveError = [this](const std::string& why) {
        // Before the window exists it is shown with the window.
        if (window) Notice("VexLora", QString::fromStdString(why));
    };
    // No settings file yet: the first start, whose window size is chosen for the screen.
    const bool firstStart = !session.ini.Load(LocateIniFile()) && session.ini.LoadError().empty();
    InstallUiTranslation(ChooseUiLanguage(session.ini.Get(Setting::UI_LANGUAGE)));
    ReadSettings(options);
    // The emulator options of the command line over the settings file, for this run.
    SystemOptions_ApplyToSettings(options);

    messageOwner = this;
    InstallPorts(&desktopUserMessages);

    CoreSettings core = ConsoleSettings_Core();
    core.trovixImportPath = options.trovixImport;
    ConsoleSettings_ApplyCore(core);
    if (std::string why;
        !Media_TakeFormerRomDatabase(Media_FormerRomDatabasePath(), Media_DefaultRomDatabasePath(), why))
        std::fprintf(stderr, "warning: the ROM database beside the program is not carried over: %s\n",
                     why.c_str());
    const int init = InitSystem();
    // A release list is converted and the program ends, as the runner does: no window.
    if (init == INIT_DATABASE_IMPORTED || init == INIT_DATABASE_IMPORT_FAILED) {
        if (init == INIT_DATABASE_IMPORT_FAILED)
            std::fprintf(stderr, "vexlora: cannot import the release list '%s'\n",
                         options.trovixImport.c_str());
        session.RemovePorts();
        messageOwner = nullptr;
        return init == INIT_DATABASE_IMPORTED ? 0 : 1;
    }
    if (init != INIT_OK) {
        AskBox(QMessageBox::Critical, QString("The console could not be started (status %1)").arg(init));
        session.RemovePorts();
        messageOwner = nullptr;
        return -1;
    }
    // Before any script can run, and past the returns that end the program without a run (each
    // run that comes here ends with StopWatchdog_Done).
    StopWatchdog_Start(STOP_GRACE_MS, [this](int sig) { return FinishHeldRun(sig); });
    if (QuitSignal()) StopWatchdog_Signal(QuitSignal()); // one that came before the watchdog listened
    ApplyDialogSettingsAtStart();
    SystemOptions_ApplyResolution(options);
    SelectRenderer3D(options);
    SelectSlot2Device();
    SystemOptions_ApplySlots(options);
    EnableSlot2PadKeys();

    view = new ScreenView(pages, session.layout, (session.windowStyle & STYLE_VSYNC) != 0);
    view->SetTextureFilter(session.textureFilter);
    view->SetGapColor(session.gapColor);
    view->SetFilterType(session.filterType);
    windowOwner = std::make_unique<MainWindow>(this, view);
    window = windowOwner.get();
    WindowFit_Install();
    QObject::connect(view, &ScreenView::StylusAt, [this](int x, int y, bool down) {
        // The HUD layout editor takes the mouse first; the game gets no touch then.
        if (!DesktopScripts_HudMouse(x, y, down)) StylusAt(x, y, down);
    });
    QObject::connect(view, &ScreenView::Resized, [this](int w, int h) { ViewResized(w, h); });
    QObject::connect(view, &ScreenView::FileDropped,
                     [this](const QString& path) { OpenDroppedFile(path.toStdString()); });
    QObject::connect(view, &ScreenView::PointerMoved, [this] { PointerMoved(); });
    QObject::connect(view, &ScreenView::FocusGained, [this] { FocusChanged(true); });
    window->RebuildRecentMenu();
    if (!session.ini.LoadError().empty())
        Notice("VexLora", QString::fromStdString(session.ini.LoadError()));
    else if (!session.ini.SaveError().empty())
        Notice("VexLora", QString::fromStdString(session.ini.SaveError()));
    InstallToolHost();
    DesktopScripts_Start(
        {session.ini, window, view, session.layout, session, [this](int id) { Command(id); }});
    window->Toolbar()->setVisible(session.showToolbar);

    StartSound(options);
    ApplyMicMode();
    input.InitJoysticks();

    // The hotkey scan: every 8 ms, a repeat delay of 500 ms.
    scanner.SetTiming(8, 500);
    hotkeyTimer = new QTimer(window);
    QObject::connect(hotkeyTimer, &QTimer::timeout, [this] { HotkeyPoll(); });
    hotkeyTimer->start((int)scanner.PeriodMs());
    UiDump_StartFromEnvironment(window);

    const s32 posX = (s32)session.ini.Get(Setting::WINDOW_POS_X);
    const s32 posY = (s32)session.ini.Get(Setting::WINDOW_POS_Y);
    SetWindowStyleFlags(session.windowStyle);
    // Placed before it is shown, so that the window manager maps it there at once.
    if (posX != WINDOW_POSITION_DEFAULT && posY != WINDOW_POSITION_DEFAULT)
        PlaceWindowInside(QPoint(posX, posY));
    window->show();
    if (firstStart) session.SetWindowSizeFactor(FirstStartWindowSize());
    ApplyWindowSize(WindowSizeScale(session.windowSizeFactor));
    if (session.windowStyle & STYLE_LOCKDOWN)
        SetWindowStyleFlags(session.windowStyle); // at the size just set
    if (options.windowedFullscreen) EnterFullscreen();
    if (session.ini.Get(Setting::CONSOLE_SHOW)) OpenConsole();
    UpdateMenuState();

    session.run.userPaused = session.startPaused = options.startPaused != 0;
    DesktopArchive_Start();
    // A run that is to end by itself (--frames) ends at once when its game cannot be opened.
    bool cheatFileRefused = false;
    if (!options.ndsFile.empty()) {
        if (OpenRom(options.ndsFile))
            cheatFileRefused = !Cheats_GameFileFault().empty();
        else if (session.exitAfterFrames)
            session.exitCode = DesktopSession::EXIT_CODE_BAD_FILE;
    }
    session.StartRunFiles(options);
    // The recording items say the recordings started here.
    UpdateMenuState();
    // What the command line asked for cannot be done: the run ends at once.
    if (session.exitCode != 0) session.run.quitRequested = true;
    // The game's cheat file, read with the game the command line names, was refused in a notice:
    // the game plays on without cheats (the file kept as it is), and the run ends with 2.
    if (cheatFileRefused && session.exitCode == 0) session.exitCode = 2;

    const qint64 loopStart = upTime.elapsed();
    const u64 framesBefore = session.framesRun;
    session.RunLoop();
    if (session.exitAfterFrames) {
        // Frames a second over the whole loop, for comparisons with the headless runner.
        const double seconds = (double)(upTime.elapsed() - loopStart) / 1000.0;
        std::printf("frames: %llu, seconds: %.3f, fps: %.1f\n",
                    (unsigned long long)(session.framesRun - framesBefore), seconds,
                    seconds > 0 ? (double)(session.framesRun - framesBefore) / seconds : 0.0);
    }
    Shutdown();
    // The terminal closed: the files are finished, and the code says that the run was cut short
    // (SIGINT and SIGTERM quit as the menu's Quit does).
    if (QuitSignal() == SIGHUP && session.exitCode == 0) session.exitCode = 128 + SIGHUP;
    StopWatchdog_Done(session.exitCode);
    return session.exitCode;
}

int Desktop::FinishHeldRun(int sig) {
    // The streams back where they went before, the captured text passed on: what follows is said
    // there, not left in the capture when the process ends.
    std::fflush(stdout);
    std::fflush(stderr);
    ConsoleLog_Remove();
    std::fprintf(stderr,
                 "vexlora: the script did not give way within %d s of signal %d (code that runs where no "
                 "stop reaches it, such as a hook function or a __gc that does not return): its files "
                 "were finished beside it\n",
                 STOP_GRACE_MS / 1000, sig);
    int code = session.FinishRecordingsHeld();
    if (sig == SIGHUP && code == 0) code = 128 + SIGHUP;
    return code;
}

namespace {
// The width the menu bar needs for all its menus side by side (its size hint is the width of
// what it shows, overflow button included).
int MenuBarFullWidth(const QMenuBar* bar) {
    const QStyle* style = bar->style();
    const int spacing = style->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, bar);
    int width = 2 * (style->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, bar) +
                     style->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, bar));
    for (const QAction* a : bar->actions()) {
        if (!a->isVisible()) continue;
        QStyleOptionMenuItem opt;
        opt.initFrom(bar);
        opt.menuItemType = QStyleOptionMenuItem::Normal;
        opt.text = a->text();
        const QSize text = bar->fontMetrics().size(Qt::TextShowMnemonic, a->text());
        width += style->sizeFromContents(QStyle::CT_MenuBarItem, &opt, text, bar).width() + spacing;
    }
    return width;
}
} // namespace

u16 Desktop::FirstStartWindowSize() {
    // The menu's sizes, smallest first: the first whose window shows the whole menu bar (at 1x
    // it ends in its overflow button) and fits the screen; else a free size as wide as the menu
    // bar when that fits; else the largest size that fits.
    static constexpr u16 SIZES[] = {1, 65535, 2, 65534, 3, 4};
    const QSize bars = window->size() - window->ViewSize();
    const int menuWidth = MenuBarFullWidth(window->menuBar());
    const QScreen* screen = window->screen();
    // Room for a window manager's frame.
    const QSize room = screen ? screen->availableGeometry().size() - QSize(16, 48) : QSize(1 << 20, 1 << 20);
    const qreal dpr = view ? view->devicePixelRatio() : 1.0;
    auto fits = [&](s32 w, s32 h) {
        return (int)(w / dpr) + bars.width() <= room.width() &&
               (int)(h / dpr) + bars.height() <= room.height();
    };
    u16 chosen = 1;
    for (u16 size : SIZES) {
        s32 w, h;
        ScaledClientSize(session.layout, WindowSizeScale(size), w, h);
        if (!fits(w, h)) break;
        chosen = size;
        if ((int)(w / dpr) + bars.width() >= menuWidth) return size;
    }
    // Between two sizes: a free size just as wide as the menu bar, the screens in proportion.
    s32 bw, bh;
    BaseSizeForLayout(session.layout, bw, bh);
    const s32 w = (s32)((menuWidth - bars.width()) * dpr), h = bw > 0 ? (s32)((s64)w * bh / bw) : 0;
    if (w <= 0 || h <= 0 || !fits(w, h)) return chosen;
    session.ini.Set(Setting::WINDOW_WIDTH, w);
    session.ini.Set(Setting::WINDOW_HEIGHT, h);
    return 0;
}

void Desktop::SelectSlot2Device() {
    u32 index = SlotDevices_Slot2Chosen();
    if (session.ini.Has(Setting::SLOT2_ID)) {
        index = NDS_SLOT2_AUTO;
        SlotDevices_Slot2FromId((u8)session.ini.Get(Setting::SLOT2_ID), index);
    }
    // The GBA cartridge and the flash card take the files their dialog chose; a GBA ROM that is
    // missing or no GBA ROM leaves the slot empty, with the reason.
    ApplyCompactFlashSettings(slot2Files);
    ApplyGbaCartridgeSettings(slot2Files);
    std::string why;
    if (index == NDS_SLOT2_GBACART && !Media_CheckGbaRom(slot2Files.gbaRom, why)) {
        if (!slot2Files.gbaRom.empty())
            std::fprintf(stderr, "vexlora: slot 2: cannot use %s: it %s\n", slot2Files.gbaRom.c_str(),
                         why.c_str());
        index = NDS_SLOT2_NONE;
    }
    if (index >= NDS_SLOT2_COUNT) index = NDS_SLOT2_NONE;
    SlotDevices_SetCardId(slot2Files.barcode);
    SlotDevices_SelectSlot2(index);
    EnableSlot2PadKeys();
}

void Desktop::SelectRenderer3D(const CmdLineOptions& options) {
    s64 index = Render3D_ConfiguredIndex(session.ini);
    // NONE, SW, OLDGL, GL, AUTOGL on the command line.
    static constexpr int CHOICE[6] = {-1,
                                      RENDERER3D_NONE,
                                      RENDERER3D_SOFT,
                                      RENDERER3D_OPENGL_OLD,
                                      RENDERER3D_OPENGL_32,
                                      RENDERER3D_OPENGL_32};
    if (options.render3dMain >= 1 && options.render3dMain <= 5) index = CHOICE[options.render3dMain];
    if (index < 0 || index > 3) index = RENDERER3D_SOFT;
    if (!Display_Ready()) return;
    // The OpenGL renderers draw off screen on a surfaceless context of their own; the window
    // shows the composed picture as with the software renderer.
    Renderer_InstallOpenGLContext();
    std::printf("Attempting change to 3d core to: %s\n", Renderer_Name((int)index));
    if (Renderer_Request((int)index) != index && index != RENDERER3D_SOFT) Renderer_Request(RENDERER3D_SOFT);
}

void Desktop::Shutdown() {
    if (hotkeyTimer) hotkeyTimer->stop();
    {
        // Recordings first, so that their files are whole whatever stops the run.
        StopWatchdogStep finishing;
        session.FinishRecordings();
    }
    WifiLink_Stop();
    Display_FinishFrame();
    Display_SetFrameListener(nullptr);
    // Outside the watchdog's steps: a script's __gc that never returns is ended from outside.
    session.StopScripts();
    DesktopScripts_Shutdown();
    // From here on no script runs; the saves are written below.
    StopWatchdogStep finishing;
    RemoveToolHost();
    // The display thread first: it reads the frame pages.
    if (view) view->StopDisplayThread();
    if (window) {
        session.ini.SetAutoSave(false);
        SaveWindowGeometry();
        CloseConsole();
        session.ini.Set(Setting::VOLUME, session.volume);
        session.ini.SetAutoSave(true);
        session.ini.Save();
    }
    input.ShutdownJoysticks();
    SdlMic_Close();
    {
        // The sound driver is stopped under the lock its writer takes.
        std::lock_guard<EmulationLock> hold(emulationLock);
        SoundOutput_Change(SNDCORE_DUMMY, 0);
    }
    // The game's saves are written here: a box saying one could not be goes at a stop signal.
    ShutdownSystem();
    if (quitTimer) quitTimer->stop();
    windowOwner.reset(); // deletes the view
    window = nullptr;
    view = nullptr;
    session.RemovePorts();
    messageOwner = nullptr;
    ConsoleLog_Remove();
}
