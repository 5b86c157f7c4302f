// The dialogs as widgets (QT_QPA_PLATFORM=offscreen): each opened on the settings, a value
// changed through its controls or synthetic key events, OK or Cancel pressed, and the ini file
// read again as a new start would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <SDL.h>
#include <unistd.h>

#include <memory>

#include "core/input.h"
#include "frontend/qt/dialogs/input_dialogs.h"
#include "frontend/qt/dialogs/key_capture.h"
#include "frontend/qt/dialogs/key_names.h"
#include "frontend/qt/dialogs/settings_dialogs.h"
#include "gpu/gpu.h"
#include "system/system.h"
#include "unit/frontend_qt/fake_dialog_host.h"
#include "unit/frontend_qt/pad_frames.h"

namespace {

class QtEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "vl_test_frontend_qt_dialogs";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app.reset(); }
    std::unique_ptr<QApplication> app;
};
const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

void Press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &down);
}
void Release(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent up(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &up);
}
void ClickOk(QDialog& d) {
    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}
void ClickCancel(QDialog& d) {
    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
}

TEST(PadConfigDialogWidget, KeysChosenLiveCancelRestoresOkSaves) {
    FakeDialogHost host;
    HotkeyTable hk;
    InitHotkeyTable(hk);
    HostInput in;
    {
        PadConfigDialog d(in, hk, host.ini);
        d.show();
        Press(d.Control(PAD_A), Qt::Key_K, Qt::NoModifier, "k");
        Press(d.Control(PAD_B), Qt::Key_Escape);
        EXPECT_EQ(in.pad[PAD_A], 'K'); // live at once
        EXPECT_EQ(d.Control(PAD_A)->Text(), "K");
        EXPECT_EQ(in.pad[PAD_B], 27);
        EXPECT_EQ(d.Control(PAD_B)->Text(), "Disabled");
        // The same key on two buttons shows both blue; a quick-save key shows pink.
        Press(d.Control(PAD_X), Qt::Key_K, Qt::NoModifier, "k");
        EXPECT_EQ(d.Control(PAD_A)->Colour(), 0xFF0000u);
        Press(d.Control(PAD_Y), Qt::Key_I, Qt::NoModifier, "i");
        EXPECT_EQ(d.Control(PAD_Y)->Colour(), 0xFF00FFu);
        ClickCancel(d);
    }
    EXPECT_EQ(in.pad[PAD_A], 88);
    EXPECT_EQ(in.pad[PAD_B], 90);
    EXPECT_FALSE(host.Reloaded().Has("Controls", "A"));
    {
        PadConfigDialog d(in, hk, host.ini);
        d.show();
        Press(d.Control(PAD_START), Qt::Key_Space, Qt::NoModifier, " ");
        d.AllowUpAndDownBox()->setChecked(true);
        ClickOk(d);
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    HostInput next;
    next.LoadPadConfig(host.Reloaded());
    EXPECT_EQ(next.pad[PAD_START], 32);
    EXPECT_TRUE(next.allowUpAndDown);
}

// A virtual SDL pad's button bound to A through the dialog presses A in the desktop test picture,
// which turns its upper screen from red to green while A is held.
TEST(PadConfigDialogWidget, AVirtualPadButtonBoundThroughTheDialogPressesA) {
    const std::string rom = std::string(VL_GUEST_ROMS_DIR) + "/desktop.nds";
    if (access(rom.c_str(), R_OK) != 0) GTEST_SKIP() << "guest test programs not built";
    SDL_SetHint(SDL_HINT_JOYSTICK_THREAD, "0");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 1);
    ASSERT_GE(device, 0) << SDL_GetError();
    FakeDialogHost host;
    HotkeyTable hk;
    InitHotkeyTable(hk);
    HostInput in;
    ASSERT_TRUE(in.InitJoysticks());
    SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    u32 now = 1000;
    {
        PadConfigDialog d(in, hk, host.ini);
        d.SetPadCapture([&] { return in.CaptureJoystickInput(now); });
        d.show();
        d.Control(PAD_A)->PollPadCapture(); // nothing moved yet
        EXPECT_EQ(in.pad[PAD_A], 88);
        SDL_JoystickSetVirtualButton(j, 3, 1);
        now += 125;
        d.Control(PAD_A)->PollPadCapture();
        EXPECT_EQ(in.pad[PAD_A], 0x8000 | (8 + 3));
        EXPECT_EQ(d.Control(PAD_A)->Text(), "(J0)Button 3");
        // Still held: reported once only, so the next control keeps its key.
        now += 500;
        d.Control(PAD_B)->PollPadCapture();
        EXPECT_EQ(in.pad[PAD_B], 90);
        SDL_JoystickSetVirtualButton(j, 3, 0);
        ClickOk(d);
    }
    EXPECT_EQ(host.Reloaded().ReadInt("Controls", "A", -1), 0x8000 | (8 + 3));
    ASSERT_EQ(InitSystem(), INIT_OK);
    ASSERT_EQ(LoadRom(rom.c_str()), 1);
    auto upperColour = [&](bool pressed, int frames) {
        RunFramesWithPad(in, j, pressed, frames, 3);
        return gpuCore->ScreenPixels(0)[100 * 256 + 128] & 0x7FFF;
    };
    EXPECT_EQ(upperColour(false, 30), 0x001F);
    EXPECT_EQ(upperColour(true, 3), 0x03E0);
    EXPECT_EQ(upperColour(false, 3), 0x001F);
    ShutdownSystem();
    in.ShutdownJoysticks();
    SDL_JoystickDetachVirtual(device);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

TEST(HotkeyDialogWidget, PagesModifiersAndCancel) {
    FakeDialogHost host;
    HotkeyTable hk;
    InitHotkeyTable(hk);
    const HostInput in;
    {
        HotkeyDialog d(hk, in, host.ini);
        d.show();
        // Page 0 holds the main hotkeys; row 3 of it is "一時停止" (Pause).
        int pauseRow = -1;
        for (int r = 0; r < HotkeyDialog::ROWS; r++)
            if (d.Label(r)->text() == QString::fromStdString(hk[HK_PAUSE].name)) pauseRow = r;
        ASSERT_GE(pauseRow, 0);
        // Shift held, F1 pressed, both released: Shift + F1.
        KeyCaptureControl* c = d.Control(pauseRow);
        Press(c, Qt::Key_Shift, Qt::ShiftModifier);
        Press(c, Qt::Key_F1, Qt::ShiftModifier);
        Release(c, Qt::Key_F1, Qt::ShiftModifier);
        Release(c, Qt::Key_Shift);
        EXPECT_EQ(hk[HK_PAUSE].key, 112);
        EXPECT_EQ(hk[HK_PAUSE].modifiers, MOD_SHIFT);
        EXPECT_EQ(c->Text(), "Shift + F1");
        // Another page: the slots page shows 20 rows, the turbo page 12 and hides the rest.
        d.PageList()->setCurrentIndex(5);
        EXPECT_EQ(d.Label(0)->text(), QString::fromStdString(hk[HK_TURBO_RIGHT].name));
        EXPECT_TRUE(d.Control(12)->isHidden());
        // Ctrl pressed and released alone binds Control.
        Press(d.Control(0), Qt::Key_Control, Qt::ControlModifier);
        Release(d.Control(0), Qt::Key_Control);
        EXPECT_EQ(hk[HK_TURBO_RIGHT].key, 17);
        EXPECT_EQ(hk[HK_TURBO_RIGHT].modifiers, 0);
        ClickCancel(d);
    }
    EXPECT_EQ(hk[HK_PAUSE].key, 0x13); // every page restored
    EXPECT_EQ(hk[HK_TURBO_RIGHT].key, 0);
    {
        HotkeyDialog d(hk, in, host.ini);
        d.show();
        d.PageList()->setCurrentIndex(5);
        Press(d.Control(1), Qt::Key_T, Qt::ControlModifier, "t");
        ClickOk(d);
    }
    HotkeyTable next;
    InitHotkeyTable(next);
    LoadHotkeyConfig(host.Reloaded(), next);
    EXPECT_EQ(next[HK_TURBO_RIGHT + 1].key, 'T');
    EXPECT_EQ(next[HK_TURBO_RIGHT + 1].modifiers, MOD_CTRL);
}

TEST(SettingsDialogWidgets, RefusedFieldsKeepTheDialogOpenAndApplyNothing) {
    EmulationSettingsDialog::quietErrors = true;
    FakeDialogHost host;
    CoreSettings core;
    ReadDialogSettingsIni(host.ini, core);
    {
        EmulationSettingsDialog d(host, core);
        d.show();
        EXPECT_FALSE(d.jitSize->isEnabled());
        EXPECT_FALSE(d.arm9->isEnabled()); // no BIOS files in use
        d.jit->setChecked(true);
        EXPECT_TRUE(d.jitSize->isEnabled());
        d.useBios->setChecked(true);
        d.jitSize->setText("500");
        ClickOk(d);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.jitSize->property("refused").toBool());
        EXPECT_FALSE(core.jitEnabled);
        EXPECT_FALSE(host.Reloaded().Has("Emulation", "CPUmode"));
        d.jitSize->setText("64");
        ClickOk(d);
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    CoreSettings next;
    ReadDialogSettingsIni(host.Reloaded(), next);
    EXPECT_TRUE(next.jitEnabled);
    EXPECT_EQ(next.jitBlockSize, 64u);
    EXPECT_TRUE(next.useExtBios);

    int volume = 100;
    host.calls.clear();
    {
        SoundSettingsDialog d(host, core, volume);
        d.show();
        d.buffer->setText("lots");
        d.volumeBar->setValue(30);
        ClickOk(d);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(host.calls.empty());
        d.buffer->setText("1024");
        d.modeDual->click();
        EXPECT_FALSE(d.methods[0]->parentWidget()->isEnabled());
        ClickOk(d);
    }
    EXPECT_EQ(volume, 30);
    EXPECT_EQ(host.Reloaded().ReadInt("Sound", "SoundBufferSize2", -1), 1024);
    EXPECT_EQ(host.Reloaded().ReadInt("Sound", "SynchMode", -1), 0);
    EmulationSettingsDialog::quietErrors = false;
}

TEST(SettingsDialogWidgets, EachDialogChangedAndRead) {
    FakeDialogHost host;
    {
        WifiSettingsDialog d(host, 0, 0);
        EXPECT_FALSE(d.adapters->isEnabled()); // no wireless unit here: the error line alone
        d.enabled->setChecked(true);
        ClickOk(d);
    }
    EXPECT_EQ(host.Reloaded().ReadInt("Wifi", "Enabled", -1), 1);
    {
        MicSettingsDialog d(host);
        EXPECT_FALSE(d.file->isEnabled());
        d.samples->click();
        EXPECT_TRUE(d.file->isEnabled());
        d.file->setText("/tmp/blow.wav");
        ClickOk(d);
    }
    EXPECT_EQ(host.Reloaded().ReadString("MicSettings", "MicSampleFile"), "/tmp/blow.wav");
    EXPECT_EQ(host.Reloaded().ReadInt("MicSettings", "MicMode", -1), 1);
    Render3DSettings r;
    {
        Render3DSettingsDialog d(host, r, 0, 1, 0);
        EXPECT_EQ(d.multisample->count(), 1); // "Disabled" only without OpenGL
        d.defaults->click();
        EXPECT_EQ(d.renderer->currentIndex(), 2);
        d.prescale->setValue(2);
        d.fog->setChecked(false);
        d.colourDepth->setCurrentIndex(0);
        ClickOk(d);
    }
    IniFile fresh = host.Reloaded();
    EXPECT_EQ(fresh.ReadInt("3D", "Renderer", -1), 2);
    EXPECT_EQ(fresh.ReadInt("3D", "PrescaleHD", -1), 2);
    EXPECT_EQ(fresh.ReadInt("3D", "EnableFog", -1), 0);
    EXPECT_EQ(fresh.ReadInt("3D", "GpuBpp", -1), 15);
    {
        HudFontDialog d(host);
        EXPECT_EQ(d.fonts->currentRow(), 33);
        d.fonts->setCurrentRow(7);
        ClickOk(d);
    }
    EXPECT_EQ(host.Reloaded().ReadInt("Display", "HUD Font", -1), 7);
    {
        HudFontDialog d(host);
        d.fonts->setCurrentRow(1);
        ClickCancel(d);
    }
    EXPECT_EQ(host.Reloaded().ReadInt("Display", "HUD Font", -1), 7);
}

} // namespace
