// The dialogs of the menus: opened with the emulation paused, their changes applied through the
// program's DialogHost.
#include <QMessageBox>

#include <cstdio>

#include "system/system.h"
#include "frontend/qt/desktop.h"
#include "frontend/qt/dialogs/input_dialogs.h"
#include "frontend/qt/dialogs/key_names.h"
#include "frontend/qt/dialogs/settings_dialogs.h"
#include "frontend/qt/main_window.h"
#include "gfx3d/renderer.h"
#include "gpu/gpu.h"
#include "movie/movie.h"
#include "osd/draw_target.h"
#include "sound/sound_output.h"
#include "utils/threads.h"
#include "wifi/link_manager.h"

class DesktopDialogHost final : public DialogHost {
  public:
    explicit DesktopDialogHost(Desktop& d) : desktop(d) {}
    IniFile& Ini() override { return desktop.ini; }
    bool RomLoaded() const override { return desktop.romLoaded; }
    bool AskResetNow() override {
        return QMessageBox::question(desktop.window, "VexLora",
                                     "The current ROM needs to be reset to apply changes.\nReset now ?") ==
               QMessageBox::Yes;
    }
    void ResetSystem() override {
        std::lock_guard<EmulationLock> hold(emulationLock);
        ::ResetSystem();
    }
    int SoundOutputId() const override { return SpuCoreId; }
    int SoundBufferSize() const override { return SpuBufferSize; }
    void ChangeSoundOutput(int id, int bufferSize) override {
        std::lock_guard<EmulationLock> hold(emulationLock);
        if (Spu_ChangeSoundCore(id, bufferSize) != 0) Spu_ChangeSoundCore(SNDCORE_DUMMY, 0);
    }
    void SetVolume(int volume) override { Spu_SetVolume(volume); }
    void SetSynchMode(int mode, int method) override {
        std::lock_guard<EmulationLock> hold(emulationLock);
        Spu_SetSynchMode(mode, method);
    }
    void SetWifi(u32 level, int adapter) override {
        if (!wifiLinkManager) return;
        wifiLinkManager->SetEmulationLevel(level);
        wifiLinkManager->SetBridgeAdapterIndex(adapter);
    }
    void ApplyMicrophone(u32 mode, const std::string& file) override {
        desktop.micModeSetting = mode;
        desktop.micSampleFile = file;
        desktop.ApplyMicMode();
    }
    void RequestFramebufferScale(int factor) override {
        if (!gpuCore) return;
        std::lock_guard<EmulationLock> hold(emulationLock);
        gpuCore->SetFramebufferSize(GPU_SCREEN_WIDTH * (u64)factor, GPU_SCREEN_HEIGHT * (u64)factor);
    }
    void RequestRenderer(int index) override {
        std::printf("Attempting change to 3d core to: %s\n", RENDERER_NAMES[index]);
        if (gpuCore) gpuCore->Request3DRendererChange(index);
        desktop.ini.WriteInt("3D", "Renderer", index);
    }
    void ApplyColourDepth(int bpp) override {
        // The presentation takes 16-bit or 32-bit pictures; 18-bit colour is shown through 32 bits.
        if (!gpuCore) return;
        std::lock_guard<EmulationLock> hold(emulationLock);
        gpuCore->SetOutputFormat(bpp == 15 ? PIXEL_FORMAT_RGBA5551 : PIXEL_FORMAT_RGBA8888);
    }
    void SetHudFont(int index) override { HudDrawTarget().setFont(osdFontNames[index]); }
    void RestoreMovieSettings() override { Movie_RestoreSettings(); }

  private:
    Desktop& desktop;
};

void Desktop::ReadDialogSettings() {
    ReadDialogSettingsIni(ini, coreSettings);
    ReadRender3DSettingsIni(ini, render3DSettings);
    LoadHotkeyConfig(ini, hotkeys);
}

void Desktop::ApplyDialogSettingsAtStart() {
    dialogHost = std::make_unique<DesktopDialogHost>(*this);
    if (wifiLinkManager) {
        const bool on = ini.ReadBool("Wifi", "Enabled", false);
        const u32 level = !on ? 0 : ini.ReadBool("Wifi", "Compatibility Mode", false) ? 0xFFFF : 10000;
        dialogHost->SetWifi(level, (int)ini.ReadInt("Wifi", "BridgeAdapter", 0));
    }
    const s64 scale = ini.ReadInt("3D", "PrescaleHD", 1);
    if (scale > 1 && scale <= 16) dialogHost->RequestFramebufferScale((int)scale);
    const int bpp = (int)ini.ReadInt("3D", "GpuBpp", 18);
    if (bpp != 15) dialogHost->ApplyColourDepth(bpp);
    dialogHost->SetHudFont(HudFontDialog_Read(ini));
}

bool Desktop::DialogCommand(int id) {
    // A dialog runs between two frames with the emulation paused, and the run goes on after it.
    auto run = [this](QDialog& d) {
        const bool paused = this->run->CorePause(true);
        d.exec();
        if (paused && romLoaded) this->run->CoreUnpause(true);
        UpdateMenuState();
    };
    DialogHost& host = *dialogHost;
    switch (id) {
    case 131: {
        SoundSettingsDialog d(host, coreSettings, volume, window);
        run(d);
        return true;
    }
    case 40007: {
        WifiSettingsDialog d(host, wifiLinkManager ? wifiLinkManager->GetEmulationLevel() : 0,
                             wifiLinkManager ? wifiLinkManager->GetBridgeAdapterIndex() : 0, window);
        run(d);
        return true;
    }
    case 5001: {
        MicSettingsDialog d(host, window);
        run(d);
        return true;
    }
    case 40004: {
        EmulationSettingsDialog d(host, coreSettings, window);
        run(d);
        return true;
    }
    case 40040: {
        const int renderer = currentCore3DIndex;
        const int scale = gpuCore ? (int)(gpuCore->scaledWidth / GPU_SCREEN_WIDTH) : 1;
        Render3DSettingsDialog d(host, render3DSettings, renderer, scale, LargestMultisampleCount(), window);
        d.exec(); // the 3D settings leave the emulation running
        UpdateMenuState();
        return true;
    }
    case 40087: {
        HudFontDialog d(host, window);
        d.exec();
        return true;
    }
    case 180: {
        PadConfigDialog d(input, hotkeys, ini, window);
        d.SetPadCapture([this] { return input.CaptureJoystickInput((u32)upTime.elapsed()); });
        run(d);
        return true;
    }
    case 60079: {
        HotkeyDialog d(hotkeys, input, ini, window);
        d.SetPadCapture([this] { return input.CaptureJoystickInput((u32)upTime.elapsed()); });
        run(d);
        return true;
    }
    default:
        return false;
    }
}
