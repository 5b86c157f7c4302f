// Start-up, the emulation loop and the shut-down of the desktop program.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>

#include <cstdarg>
#include <cstdio>

#include "system/options.h"
#include "system/system.h"
#include "addons/slot2.h"
#include "core/corestate.h"
#include "frontend/qt/desktop_archive.h"
#include "frontend/qt/avi_recorder.h"
#include "frontend/qt/desktop.h"
#include "frontend/qt/desktop_scripts.h"
#include "frontend/qt/main_window.h"
#include "frontend/qt/screen_view.h"
#include "frontend/qt/translation.h"
#include "frontend/qt/ui_dump.h"
#include "frontend/sdl_audio/sdl_mic.h"
#include "gfx3d/renderer.h"
#include "gpu/gpu.h"
#include "movie/movie.h"
#include "opengl/gl_context.h"
#include "savestate/slots.h"
#include "sound/sound_output.h"
#include "sound/wav_recorder.h"
#include "host/host_interface.h"
#include "host/host_state.h"
#include "utils/paths.h"
#include "utils/threads.h"
#include "wifi/link_manager.h"

namespace {
void InfoBox(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    std::printf("[INFO] %s\n", text);
    QMessageBox::information(desktop ? (QWidget*)desktop->window : nullptr, "VexLora",
                             QString::fromUtf8(text));
}
bool ConfirmBox(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    std::printf("[CONF] %s\n", text);
    return QMessageBox::question(desktop ? (QWidget*)desktop->window : nullptr, "VexLora",
                                 QString::fromUtf8(text)) == QMessageBox::Yes;
}
void ErrorBox(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    std::printf("[ERR] %s\n", text);
    QMessageBox::critical(desktop ? (QWidget*)desktop->window : nullptr, "VexLora", QString::fromUtf8(text));
}
void WarningBox(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    std::printf("[WARN] %s\n", text);
    QMessageBox::warning(desktop ? (QWidget*)desktop->window : nullptr, "VexLora", QString::fromUtf8(text));
}
const UserMessageCallbacks desktopUserMessages = {InfoBox, ConfirmBox, ErrorBox, WarningBox};
} // namespace

int Desktop::Run(CmdLineOptions& options) {
    upTime.start();
    ini.Load(LocateIniFile());
    InstallUiTranslation(ChooseUiLanguage(ini.ReadString(LANGUAGE_SECTION, LANGUAGE_KEY)));
    ReadSettings(options);
    // The emulator options of the command line over the settings file, for this run.
    SystemOptions_ApplyToSettings(options);

    InstallHostPort();
    UserMessages_Set(&desktopUserMessages);

    const int init = InitSystem();
    if (init != INIT_OK) {
        QMessageBox::critical(nullptr, "VexLora",
                              QString("The console could not be started (status %1)").arg(init));
        HostInterface_Set(nullptr);
        UserMessages_Set(nullptr);
        return -1;
    }
    InstallFrameListener();
    InstallFrameStep();
    ApplyDialogSettingsAtStart();
    SystemOptions_ApplyResolution(options);
    SelectRenderer3D(options);
    SelectSlot2Device();
    SystemOptions_ApplySlots(options);
    EnableSlot2PadKeys();

    view = new ScreenView(pages, layout);
    view->SetTextureFilter(textureFilter);
    view->SetGapColor(gapColor);
    view->SetFilterType(filterType);
    windowOwner = std::make_unique<MainWindow>(view);
    window = windowOwner.get();
    QObject::connect(view, &ScreenView::StylusAt, [this](int x, int y, bool down) { StylusAt(x, y, down); });
    QObject::connect(view, &ScreenView::Resized, [this](int w, int h) { ViewResized(w, h); });
    window->RebuildRecentMenu();
    InstallToolHost();
    DesktopScripts_Start(ini);
    window->Toolbar()->setVisible(showToolbar);

    StartSound(options);
    ApplyMicMode();
    input.InitJoysticks();

    // The hotkey scan: every 8 ms, a repeat delay of 500 ms.
    scanner.SetTiming(8, 500);
    hotkeyTimer = new QTimer(window);
    QObject::connect(hotkeyTimer, &QTimer::timeout, [this] { HotkeyPoll(); });
    hotkeyTimer->start((int)scanner.PeriodMs());
    quitTimer = new QTimer(window);
    QObject::connect(quitTimer, &QTimer::timeout, [this] { CheckQuitSignal(); });
    quitTimer->start(100);
    UiDump_StartFromEnvironment(window);

    const s32 posX = CorrectWindowPosition(ini.ReadInt("Video", "WindowPosX", WINDOW_POSITION_DEFAULT));
    const s32 posY = CorrectWindowPosition(ini.ReadInt("Video", "WindowPosY", WINDOW_POSITION_DEFAULT));
    SetWindowStyleFlags(windowStyle);
    window->show();
    if (posX != WINDOW_POSITION_DEFAULT && posY != WINDOW_POSITION_DEFAULT) window->move(posX, posY);
    ApplyWindowSize(windowSizeFactor == 0 ? 0.0f : (float)windowSizeFactor);
    if (windowStyle & STYLE_LOCKDOWN) SetWindowStyleFlags(windowStyle); // at the size just set
    if (options.windowedFullscreen) EnterFullscreen();
    UpdateMenuState();

    run->userPaused = options.startPaused != 0;
    DesktopArchive_Start();
    if (!options.ndsFile.empty()) OpenRom(options.ndsFile);
    if (romLoaded) {
        if (!options.playMovie.empty()) {
            const std::string why = Movie_StartPlayback(options.playMovie, true);
            if (!why.empty()) ShowMessage(QString::fromStdString("Movie: " + why));
        } else if (!options.recordMovie.empty()) {
            const std::string why = Movie_StartRecording(options.recordMovie, MOVIE_START_POWER_ON, "");
            if (!why.empty()) ShowMessage(QString::fromStdString("Movie: " + why));
        }
        if (options.loadSlot != -1) {
            std::string why;
            const int slot = options.loadSlot % 10;
            if (Savestate_LoadSlot(slot, why)) currentSaveSlot = slot;
        }
    }
    if (!wavPath.empty() && !WavRecorder_Open(wavPath.c_str(), WAV_SOURCE_CORE))
        std::fprintf(stderr, "vexlora: cannot create '%s'\n", wavPath.c_str());
    if (!aviPath.empty() && !StartAviRecording(aviPath))
        std::fprintf(stderr, "vexlora: cannot record '%s'\n", aviPath.c_str());

    run->InitThrottle();
    secondStart = upTime.elapsed();
    const qint64 loopStart = upTime.elapsed();
    const u64 framesBefore = framesRun;
    while (!run->quitRequested) {
        while (run->CoreRunningFlag() && !run->quitRequested) {
            StepEmulationCore();
            UpdateFrameCounters();
            run->ThrottleFrame(true, -1);
            PumpMessages();
        }
        // The paused state as the machine's breakpoints and scripts see it.
        emulationPaused.store(run->userPaused, std::memory_order_relaxed);
        if (run->quitRequested) break;
        IdleWhilePaused();
        PumpMessages();
    }
    if (exitAfterFrames) {
        // Frames a second over the whole loop, for comparisons with the headless runner.
        const double seconds = (double)(upTime.elapsed() - loopStart) / 1000.0;
        std::printf("frames: %llu, seconds: %.3f, fps: %.1f\n",
                    (unsigned long long)(framesRun - framesBefore), seconds,
                    seconds > 0 ? (double)(framesRun - framesBefore) / seconds : 0.0);
    }
    Shutdown();
    return 0;
}

void Desktop::SelectSlot2Device() {
    u32 index = slot2DeviceType;
    if (ini.Has("Slot2", "id")) {
        const s64 id = ini.ReadInt("Slot2", "id", 0);
        index = NDS_SLOT2_AUTO;
        if (id >= 0 && id <= 0xFF) Slot2_TypeFromId((u8)id, index);
    }
    // The GBA cartridge and the flash card take the files their dialog chose; a GBA ROM that is
    // missing or no GBA ROM leaves the slot empty, with the reason.
    ApplyCompactFlashSettings(slot2Files);
    ApplyGbaCartridgeSettings(slot2Files);
    std::string why;
    if (index == NDS_SLOT2_GBACART && !Slot2_CheckGbaRomFile(slot2Files.gbaRom, why)) {
        if (!slot2Files.gbaRom.empty())
            std::fprintf(stderr, "vexlora: slot 2: cannot use %s: it %s\n", slot2Files.gbaRom.c_str(),
                         why.c_str());
        index = NDS_SLOT2_NONE;
    }
    if (index >= NDS_SLOT2_COUNT) index = NDS_SLOT2_NONE;
    Slot2_SetHcvCardId(slot2Files.barcode.c_str());
    Slot2_SelectDevice(index);
    EnableSlot2PadKeys();
}

void Desktop::SelectRenderer3D(const CmdLineOptions& options) {
    s64 index = ini.ReadInt("3D", "Renderer", RENDERER3D_SOFT);
    if (index == -1) index = RENDERER3D_NONE;
    if (index == 0) index = RENDERER3D_SOFT;
    // NONE, SW, OLDGL, GL, AUTOGL on the command line.
    static constexpr int CHOICE[6] = {-1,
                                      RENDERER3D_NONE,
                                      RENDERER3D_SOFT,
                                      RENDERER3D_OPENGL_OLD,
                                      RENDERER3D_OPENGL_32,
                                      RENDERER3D_OPENGL_32};
    if (options.render3dMain >= 1 && options.render3dMain <= 5) index = CHOICE[options.render3dMain];
    if (index < 0 || index > 3) index = RENDERER3D_SOFT;
    if (!gpuCore) return;
    // The OpenGL renderers draw off screen on a surfaceless context of their own; the window
    // shows the composed picture as with the software renderer.
    EglContext_InstallHooks();
    std::printf("Attempting change to 3d core to: %s\n", core3DList[index] ? core3DList[index]->name : "?");
    if (gpuCore->Request3DRendererChange((int)index) != index && index != RENDERER3D_SOFT)
        gpuCore->Request3DRendererChange(RENDERER3D_SOFT);
}

void Desktop::Shutdown() {
    if (hotkeyTimer) hotkeyTimer->stop();
    if (quitTimer) quitTimer->stop();
    // Recordings first, so that their files are whole whatever stops the run.
    avi.reset();
    WavRecorder_Close();
    if (Movie_IsActive()) Movie_Stop();
    if (wifiLinkManager) wifiLinkManager->StopLinks();
    if (gpuCore) {
        gpuCore->FinishFrame();
        gpuCore->SetFrameListener(nullptr);
    }
    DesktopScripts_Shutdown();
    RemoveToolHost();
    // The display thread first: it reads the frame pages.
    if (view) view->StopDisplayThread();
    if (window) {
        ini.SetAutoSave(false);
        SaveWindowGeometry();
        ini.WriteInt("Sound", "Volume", volume);
        ini.SetAutoSave(true);
        ini.Save();
    }
    input.ShutdownJoysticks();
    SdlMic_Close();
    {
        // The sound driver is stopped under the lock its writer takes.
        std::lock_guard<EmulationLock> hold(emulationLock);
        Spu_ChangeSoundCore(SNDCORE_DUMMY, 0);
    }
    ShutdownSystem();
    windowOwner.reset(); // deletes the view
    window = nullptr;
    view = nullptr;
    HostInterface_Set(nullptr);
    UserMessages_Set(nullptr);
}
