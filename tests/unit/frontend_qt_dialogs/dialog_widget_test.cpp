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

#include <cstdio>
#include <memory>

#include "core/input.h"
#include "frontend/qt/dialogs/input_dialogs.h"
#include "frontend/qt/dialogs/key_capture.h"
#include "frontend/qt/dialogs/key_names.h"
#include "frontend/qt/dialogs/key_text.h"
#include "frontend/qt/dialogs/settings_dialogs.h"
#include "frontend/qt/ini_keys.h"
#include "frontend/qt/key_events.h"
#include "gpu/gpu.h"
#include "support/temp_dir.h"
#include "system/system.h"
#include "unit/frontend_qt/fake_dialog_host.h"
#include "unit/frontend_qt/pad_frames.h"

namespace {

// Sets up the one QApplication the widget tests need, then checks the pad, hotkey and settings
// dialogs and the conversion of keys to codes and names. Press() and Release() send key events
// straight to a control, without the window system. The pad and hotkey dialogs change the caller's
// tables while they are open and put them back on Cancel. The settings dialogs hold their values
// until an accepted OK, so a refused field leaves both the host and the ini file untouched. Saved
// values are checked by loading them into fresh objects.
class QtEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override {
        // Has to come before the QApplication, which picks its platform plugin while it is being
        // constructed.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps a reference to argc and the argv pointer for its whole life, so these
        // are static and not locals that end with SetUp().
        static int argc = 1;
        static char name[] = "vl_test_frontend_qt_dialogs";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    // Destroys the application after the last test and before static objects go, while Qt can
    // still shut down in order.
    void TearDown() override { app.reset(); }
    std::unique_ptr<QApplication> app;
};
// The variable exists for its initialiser, which registers the environment before main() starts
// the tests. GoogleTest owns the object and deletes it.
const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// sendEvent() delivers at once and does not take ownership, so the event can live on the stack and
// its effect can be checked on the next line. The modifiers are whatever the caller passes; a
// Shift pressed earlier is not remembered here.
void Press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &down);
}
void Release(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent up(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &up);
}
KeyCode Key(Qt::Key k) {
    return KeyCode::Key(k);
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
        // The binding is already in the caller's table although OK has not been pressed.
        EXPECT_EQ(in.pad[PAD_A], Key(Qt::Key_K)); // live at once
        EXPECT_EQ(d.Control(PAD_A)->Text(), "K");
        // Escape is stored as an ordinary key code, and it is the name lookup that shows it as
        // "Disabled".
        EXPECT_EQ(in.pad[PAD_B], Key(Qt::Key_Escape));
        EXPECT_EQ(d.Control(PAD_B)->Text(), "Disabled");
        // The same key on two buttons shows both blue; a quick-save key shows pink.
        Press(d.Control(PAD_X), Qt::Key_K, Qt::NoModifier, "k");
        // Colours are held with blue in the high byte, so 0xFF0000 is blue. A is checked although
        // X was the one changed: a new key must recolour the other controls too.
        EXPECT_EQ(d.Control(PAD_A)->Colour(), 0xFF0000u);
        Press(d.Control(PAD_Y), Qt::Key_I, Qt::NoModifier, "i");
        EXPECT_EQ(d.Control(PAD_Y)->Colour(), 0xFF00FFu);
        ClickCancel(d);
    }
    // Four buttons were changed live; Cancel has to bring back the keys from before the dialog
    // opened.
    EXPECT_EQ(in.pad[PAD_A], Key(Qt::Key_X));
    EXPECT_EQ(in.pad[PAD_B], Key(Qt::Key_Z));
    EXPECT_FALSE(host.Reloaded().Has("Controls", "A"));
    {
        PadConfigDialog d(in, hk, host.ini);
        d.show();
        Press(d.Control(PAD_START), Qt::Key_Space, Qt::NoModifier, " ");
        d.AllowUpAndDownBox()->setChecked(true);
        ClickOk(d);
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    // A second HostInput takes its keys from the file, so the check does not lean on the live
    // table that the dialog changed directly.
    HostInput next;
    next.LoadPadConfig(host.Reloaded());
    EXPECT_EQ(next.pad[PAD_START], Key(Qt::Key_Space));
    EXPECT_EQ(host.Reloaded().ReadInt("Controls", "Start", -1), 32);
    EXPECT_TRUE(next.allowUpAndDown);
}

// A virtual SDL pad's button bound to A through the dialog presses A in the desktop test picture,
// which turns its upper screen from red to green while A is held.
TEST(PadConfigDialogWidget, AVirtualPadButtonBoundThroughTheDialogPressesA) {
    const std::string rom = std::string(VL_GUEST_ROMS_DIR) + "/desktop.nds";
    if (access(rom.c_str(), R_OK) != 0) GTEST_SKIP() << "guest test programs not built";
    // SDL reads this hint when the joystick subsystem starts, so it is set first.
    SDL_SetHint(SDL_HINT_JOYSTICK_THREAD, "0");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    // The virtual pad has 2 axes, 8 buttons and 1 hat.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 1);
    ASSERT_GE(device, 0) << SDL_GetError();
    FakeDialogHost host;
    HotkeyTable hk;
    InitHotkeyTable(hk);
    HostInput in;
    ASSERT_TRUE(in.InitJoysticks());
    // SDL finds a joystick by instance id only once it has been opened, so this follows
    // InitJoysticks().
    SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    // The test keeps its own clock and moves it by hand; the capture lambda reads it by reference,
    // so no real waiting is needed.
    u32 now = 1000;
    {
        PadConfigDialog d(in, hk, host.ini);
        d.SetPadCapture([&] { return in.CaptureJoystickInput(now); });
        d.show();
        d.Control(PAD_A)->PollPadCapture(); // nothing moved yet
        EXPECT_EQ(in.pad[PAD_A], Key(Qt::Key_X));
        SDL_JoystickSetVirtualButton(j, 3, 1);
        now += 125;
        d.Control(PAD_A)->PollPadCapture();
        // Buttons follow eight other input codes, so button 3 is input 11, and with the pad flag
        // the file holds 0x8000 | 11 = 32779.
        EXPECT_EQ(in.pad[PAD_A], KeyCode::PadInput(0, 8 + 3));
        EXPECT_EQ(d.Control(PAD_A)->Text(), "(J0)Button 3");
        // Still held: reported once only, so the next control keeps its key.
        now += 500;
        d.Control(PAD_B)->PollPadCapture();
        EXPECT_EQ(in.pad[PAD_B], Key(Qt::Key_Z));
        // Let go before the emulation starts, so that its first frames see A released.
        SDL_JoystickSetVirtualButton(j, 3, 0);
        ClickOk(d);
    }
    EXPECT_EQ(host.Reloaded().ReadInt("Controls", "A", -1), 0x8000 | (8 + 3));
    ASSERT_EQ(InitSystem(), INIT_OK);
    ASSERT_EQ(LoadRom(rom.c_str()), 1);
    // Runs some frames with the button up or down and returns the upper screen's pixel at x 128, y
    // 100. The mask drops bit 15 and leaves the 15-bit colour, with red in the low five bits:
    // 0x001F is full red, 0x03E0 full green.
    auto upperColour = [&](bool pressed, int frames) {
        RunFramesWithPad(in, j, pressed, frames, 3);
        return gpuCore->ScreenPixels(0)[100 * 256 + 128] & 0x7FFF;
    };
    // The first run is longer to give the program time to start and draw; afterwards 3 frames are
    // enough to see a change.
    EXPECT_EQ(upperColour(false, 30), 0x001F);
    EXPECT_EQ(upperColour(true, 3), 0x03E0);
    EXPECT_EQ(upperColour(false, 3), 0x001F);
    // Taken down in reverse: the emulator, then the input code's joysticks, then the virtual
    // device, and SDL's subsystem last.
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
        // The row is looked up by its label, so the test does not depend on the order of rows
        // within the page.
        for (int r = 0; r < HotkeyDialog::ROWS; r++)
            if (d.Label(r)->text() == QString::fromStdString(hk[HK_PAUSE].name)) pauseRow = r;
        ASSERT_GE(pauseRow, 0);
        // Shift held, F1 pressed, both released: Shift+F1.
        KeyCaptureControl* c = d.Control(pauseRow);
        Press(c, Qt::Key_Shift, Qt::ShiftModifier);
        Press(c, Qt::Key_F1, Qt::ShiftModifier);
        Release(c, Qt::Key_F1, Qt::ShiftModifier);
        Release(c, Qt::Key_Shift);
        EXPECT_EQ(hk[HK_PAUSE].key, Key(Qt::Key_F1));
        EXPECT_EQ(hk[HK_PAUSE].modifiers, Qt::ShiftModifier);
        EXPECT_EQ(c->Text(), "Shift+F1");
        // Another page: the slots page shows 20 rows, the turbo page 12 and hides the rest.
        d.PageList()->setCurrentIndex(5);
        EXPECT_EQ(d.Label(0)->text(), QString::fromStdString(hk[HK_TURBO_RIGHT].name));
        // The turbo page fills rows 0 to 11, which makes row 12 the first hidden one.
        EXPECT_TRUE(d.Control(12)->isHidden());
        // Ctrl pressed and released alone binds Ctrl, either side.
        Press(d.Control(0), Qt::Key_Control, Qt::ControlModifier);
        Release(d.Control(0), Qt::Key_Control);
        EXPECT_EQ(hk[HK_TURBO_RIGHT].key, Key(Qt::Key_Control));
        // The modifier became the key itself, so it must not be recorded a second time as its own
        // modifier.
        EXPECT_EQ(hk[HK_TURBO_RIGHT].modifiers, Qt::NoModifier);
        // A key the settings file cannot hold binds nothing.
        Press(d.Control(1), Qt::Key_AltGr);
        Release(d.Control(1), Qt::Key_AltGr);
        Press(d.Control(1), Qt::Key_Adiaeresis, Qt::NoModifier, "ä");
        EXPECT_TRUE(hk[HK_TURBO_RIGHT + 1].key.IsNone());
        ClickCancel(d);
    }
    // Page 5 was showing when Cancel was pressed, so this also proves that changes on a page no
    // longer shown are undone.
    EXPECT_EQ(hk[HK_PAUSE].key, Key(Qt::Key_Pause)); // every page restored
    EXPECT_TRUE(hk[HK_TURBO_RIGHT].key.IsNone());
    {
        HotkeyDialog d(hk, in, host.ini);
        d.show();
        d.PageList()->setCurrentIndex(5);
        // No release is sent: an ordinary key binds as soon as it is pressed, while a lone
        // modifier above was bound after its release.
        Press(d.Control(1), Qt::Key_T, Qt::ControlModifier, "t");
        ClickOk(d);
    }
    HotkeyTable next;
    InitHotkeyTable(next);
    LoadHotkeyConfig(host.Reloaded(), next);
    EXPECT_EQ(next[HK_TURBO_RIGHT + 1].key, Key(Qt::Key_T));
    EXPECT_EQ(next[HK_TURBO_RIGHT + 1].modifiers, Qt::ControlModifier);
    // Modifiers have an entry of their own beside the key's, and Ctrl is written as 2.
    EXPECT_EQ(host.Reloaded().ReadInt("Hotkeys", "TurboLeft MOD", -1), 2);
}

// The names Qt gives keys and modifiers (untranslated here), and the program's own texts where Qt
// has none.
TEST(KeyNames, TextOfEveryKind) {
    const struct {
        u16 number; // as the settings file holds it
        const char* name;
    } cases[] = {
        {0, "Disabled"},
        {27, "Disabled"},
        {19, "Pause"},
        {'A', "A"},
        {'7', "7"},
        {96, "Num+0"},
        {107, "Num++"},
        {112, "F1"},
        {123, "F12"},
        {13, "Return"},
        {33, "PgUp"},
        {32, "Space"},
        {16, "Shift"},
        {160, "LShift"},
        {161, "RShift"},
        {163, "RCtrl"},
        {220, "\\"},
        {188, ","},
        {124, "F13"},
        {7, "#7"},
        {250, "#250"},
        {0x8000 | 0x300 | 9, "(J3)Button 1"},
        {0x8000 | 0xA00 | 6, "(Ja)POV Up"},
        {0x8000 | 52, "(J0)POV Up Right"},
        {0x8000 | 58, "(J0)Z Rot Down"},
        {0x8000 | 59, "(J0)#[59]"},
    };
    // Each number goes through KeyFromIni() first, so decoding is tested along with naming. For
    // pads, bit 15 is the flag, the next hex digit down the pad and the low byte the input: 0x8309
    // is pad 3, input 9, which is button 1 as buttons start at 8. Pad 10 shows as "a".
    for (const auto& c : cases)
        EXPECT_EQ(KeyCodeName(KeyFromIni(c.number)).toStdString(), c.name) << c.number;
    EXPECT_EQ(HotkeyName(Key(Qt::Key_F1), Qt::ShiftModifier), "Shift+F1");
    // The prefix order is fixed as Ctrl, Alt, Shift, whatever order the flags are combined in.
    EXPECT_EQ(HotkeyName(Key(Qt::Key_S), Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier),
              "Ctrl+Alt+Shift+S");
    // The second argument marks a keypad key, which is what puts "Num+" before the minus.
    EXPECT_EQ(HotkeyName(KeyCode::Key(Qt::Key_Minus, true), Qt::ControlModifier), "Ctrl+Num+-");
    EXPECT_EQ(HotkeyName(Key(Qt::Key_Control), Qt::ControlModifier), KeyCodeName(Key(Qt::Key_Control)))
        << "a modifier alone carries no prefix";
    // A disabled hotkey shows no prefix even when modifiers are stored with it.
    EXPECT_EQ(HotkeyName(Key(Qt::Key_Escape), Qt::ControlModifier), "Disabled");
    EXPECT_EQ(HotkeyName(KeyCode::PadInput(1, 10), Qt::AltModifier), "Alt+(J1)Button 2");
}

// Key events as the bindings see them: shifted symbols on their keys, the keypad apart, the side
// of a modifier from its X11 key symbol.
TEST(KeyNames, KeyEventsAsCodes) {
    // The symbol goes in as the event's native virtual key, where Qt puts the key symbol on X11; 0
    // leaves the side of a modifier open.
    const auto of = [](int key, Qt::KeyboardModifiers mods, quint32 sym = 0) {
        const QKeyEvent e(QEvent::KeyPress, key, mods, 0, sym, 0);
        return KeyCodeOf(&e);
    };
    EXPECT_EQ(of(Qt::Key_A, Qt::NoModifier), Key(Qt::Key_A));
    EXPECT_EQ(of(Qt::Key_Plus, Qt::ShiftModifier), Key(Qt::Key_Equal));
    EXPECT_EQ(of(Qt::Key_Exclam, Qt::ShiftModifier), Key(Qt::Key_1));
    // Qt reports Shift+Tab as a key of its own, Backtab, which has to lead back to Tab.
    EXPECT_EQ(of(Qt::Key_Backtab, Qt::ShiftModifier), Key(Qt::Key_Tab));
    EXPECT_EQ(of(Qt::Key_Plus, Qt::KeypadModifier), KeyCode::Key(Qt::Key_Plus, true));
    EXPECT_EQ(of(Qt::Key_5, Qt::KeypadModifier), KeyCode::Key(Qt::Key_5, true));
    // Keypad digits and signs stay apart from the main keys, but keypad Enter and the arrows are
    // folded into the ordinary ones.
    EXPECT_EQ(of(Qt::Key_Enter, Qt::KeypadModifier), Key(Qt::Key_Return));
    EXPECT_EQ(of(Qt::Key_Left, Qt::KeypadModifier), Key(Qt::Key_Left));
    // X11 numbers the modifier symbols in left and right pairs: 0xFFE1 and 0xFFE2 for Shift,
    // 0xFFE3 and 0xFFE4 for Control, 0xFFE9 and 0xFFEA for Alt.
    EXPECT_EQ(of(Qt::Key_Shift, Qt::ShiftModifier, 0xFFE2),
              KeyCode::Key(Qt::Key_Shift, false, KeyCode::Side::RIGHT));
    EXPECT_EQ(of(Qt::Key_Shift, Qt::ShiftModifier, 0xFFE1),
              KeyCode::Key(Qt::Key_Shift, false, KeyCode::Side::LEFT));
    EXPECT_EQ(of(Qt::Key_Control, Qt::ControlModifier, 0xFFE4),
              KeyCode::Key(Qt::Key_Control, false, KeyCode::Side::RIGHT));
    EXPECT_EQ(of(Qt::Key_Alt, Qt::AltModifier, 0xFFE9),
              KeyCode::Key(Qt::Key_Alt, false, KeyCode::Side::LEFT));
    EXPECT_TRUE(of(0, Qt::NoModifier).IsNone());
    // The keypad and Meta flags are dropped, so they cannot keep a pressed key from matching its
    // hotkey.
    EXPECT_EQ(HotkeyModifiersOf(Qt::ShiftModifier | Qt::KeypadModifier | Qt::MetaModifier),
              Qt::ShiftModifier);
}

TEST(SettingsDialogWidgets, RefusedFieldsKeepTheDialogOpenAndApplyNothing) {
    EmulationSettingsDialog::quietErrors = true;
    FakeDialogHost host;
    // A reference to the host's own settings, so the checks below see whatever the dialog applies.
    CoreSettings& core = host.core;
    core = ReadDialogSettingsIni(host.ini, core);
    {
        EmulationSettingsDialog d(host);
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
        // The JIT box was ticked and valid, but the refused size holds back every change.
        EXPECT_FALSE(core.jitEnabled);
        EXPECT_FALSE(host.Reloaded().Has("Emulation", "CPUmode"));
        d.jitSize->setText("64");
        // The BIOS images in use name no file yet: the ARM9 one is refused, marked with what
        // it takes, and the size's mark has gone.
        ClickOk(d);
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(d.jitSize->property("refused").toBool());
        EXPECT_TRUE(d.arm9->property("refused").toBool());
        EXPECT_NE(d.arm9->toolTip().indexOf("ARM9 BIOS image should be a file that can be read"), -1);
        EXPECT_FALSE(host.Reloaded().Has("Emulation", "CPUmode"));
        const TempDir dir;
        const std::string bios = dir / "bios.bin";
        // An empty file will do here, as the field asks for a file that can be read. Opening it
        // for writing creates it, and closing it at once leaves it on disk.
        std::fclose(std::fopen(bios.c_str(), "wb"));
        d.arm9->setText(QString::fromStdString(bios));
        d.arm7->setText(QString::fromStdString(bios));
        ClickOk(d);
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    // Read over default-constructed settings, so the values do not come from the host's live copy.
    const CoreSettings next = ReadDialogSettingsIni(host.Reloaded(), {});
    EXPECT_TRUE(next.jitEnabled);
    EXPECT_EQ(next.jitBlockSize, 64u);
    EXPECT_TRUE(next.useExtBios);

    int volume = 100;
    // The emulation dialog may have left calls behind; emptied so that the check below concerns
    // the sound dialog alone.
    host.calls.clear();
    {
        SoundSettingsDialog d(host, volume);
        d.show();
        d.buffer->setText("lots");
        d.volumeBar->setValue(30);
        ClickOk(d);
        EXPECT_TRUE(d.isVisible());
        // The volume was already moved to 30, but with the buffer size refused nothing may reach
        // the host.
        EXPECT_TRUE(host.calls.empty());
        d.buffer->setText("1024");
        d.modeDual->click();
        // The synchronisation methods do not apply in dual mode, so the box that holds them is
        // switched off as a whole.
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
    const TempDir dir;
    const std::string blow = dir / "blow.wav";
    {
        MicSettingsDialog d(host);
        EXPECT_FALSE(d.file->isEnabled());
        d.samples->click();
        EXPECT_TRUE(d.file->isEnabled());
        // A sample file that is not there is refused in its field, nothing written.
        EmulationSettingsDialog::quietErrors = true;
        d.show();
        d.file->setText("/no/such/blow.wav");
        ClickOk(d);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.file->property("refused").toBool());
        EXPECT_FALSE(host.Reloaded().Has("MicSettings", "MicMode"));
        std::fclose(std::fopen(blow.c_str(), "wb"));
        d.file->setText(QString::fromStdString(blow));
        ClickOk(d);
        EmulationSettingsDialog::quietErrors = false;
    }
    EXPECT_EQ(host.Reloaded().ReadString("MicSettings", "MicSampleFile"), blow);
    EXPECT_EQ(host.Reloaded().ReadInt("MicSettings", "MicMode", -1), 1);
    {
        Render3DSettingsDialog d(host, 0, 1, 0);
        EXPECT_EQ(d.multisample->count(), 1); // "Disabled" only without OpenGL
        // Pressed before the other changes, since defaults filled in later would overwrite them.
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
    // The first entry of the colour depth list is saved as its bit count, 15, not as its index 0.
    EXPECT_EQ(fresh.ReadInt("3D", "GpuBpp", -1), 15);
    EXPECT_FALSE(host.render3D.fog); // the changed copy was handed back
    {
        HudFontDialog d(host);
        EXPECT_EQ(d.fonts->currentRow(), 33);
        d.fonts->setCurrentRow(7);
        ClickOk(d);
    }
    EXPECT_EQ(host.Reloaded().ReadInt("Display", "HUD Font", -1), 7);
    {
        HudFontDialog d(host);
        // Row 1 is selected and then cancelled, so the 7 saved by the dialog before must still be
        // in the file.
        d.fonts->setCurrentRow(1);
        ClickCancel(d);
    }
    EXPECT_EQ(host.Reloaded().ReadInt("Display", "HUD Font", -1), 7);
}

} // namespace
