// The dialogs' logic without windows: the keys' warning colours, the hotkey and pad ini
// keys, and for each settings dialog its checks, the order of its apply steps and a round trip
// of its ini keys through a new start.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "firmware/user_settings.h"
#include "frontend/qt/dialogs/key_names.h"
#include "frontend/qt/dialogs/settings_logic.h"
#include "frontend/qt/ini_keys.h"
#include "opengl/gl_renderer.h"
#include "support/temp_dir.h"
#include "unit/frontend_qt/fake_dialog_host.h"

namespace {

using Calls = std::vector<std::string>;

// Leaves the remaining arguments of KeyCode::Key at their defaults, so a key built here is the
// whole key with no side. Tests that need the left or right one spell out the full call.
KeyCode Key(Qt::Key k) {
    return KeyCode::Key(k);
}
constexpr Qt::KeyboardModifiers NONE = Qt::NoModifier, ALT = Qt::AltModifier, CTRL = Qt::ControlModifier,
                                SHIFT = Qt::ShiftModifier;

// Each expectation reads the same two tables, which the test changes as it goes, so the order of
// the lines matters. X, for example, must be checked as free before the line that also gives it to
// PAD_B.
TEST(KeyNames, WarningColours) {
    HotkeyTable hk;
    InitHotkeyTable(hk);
    KeyCode pad[PAD_SLOT_COUNT];
    // Works on a copy of the default slots, so the later writes to PAD_B, PAD_LID and PAD_DEBUG
    // stay inside this test.
    for (int i = 0; i < PAD_SLOT_COUNT; i++)
        pad[i] = PadSlotDefaults[i];
    const KeyCode escape = Key(Qt::Key_Escape), shift = Key(Qt::Key_Shift), x = Key(Qt::Key_X),
                  i = Key(Qt::Key_I);
    // Pad controls: reserved, used by a hotkey without modifiers, bound twice, free.
    EXPECT_EQ(PadKeyColour(Key(Qt::Key_Super_L), pad, PAD_SLOT_COUNT, hk), KEY_COLOUR_RESERVED);
    EXPECT_EQ(PadKeyColour(Key(Qt::Key_Control), pad, PAD_SLOT_COUNT, hk), KEY_COLOUR_RESERVED);
    EXPECT_EQ(PadKeyColour(i, pad, PAD_SLOT_COUNT, hk), KEY_COLOUR_CONFLICT);     // quick save
    // No hotkey has Shift as its own key here. It conflicts because an entry holds it as a
    // modifier, so a pad button on Shift would be pressed along with that hotkey.
    EXPECT_EQ(PadKeyColour(shift, pad, PAD_SLOT_COUNT, hk), KEY_COLOUR_CONFLICT); // Shift+F1 saves
    // X already sits in one slot, the A button. One match is the control being edited, so a key
    // counts as double only from the second match on.
    EXPECT_EQ(PadKeyColour(x, pad, PAD_SLOT_COUNT, hk), KEY_COLOUR_NORMAL);
    // One side of Ctrl is no reserved key, nor is one side of Shift a hotkey's modifier.
    EXPECT_EQ(
        PadKeyColour(KeyCode::Key(Qt::Key_Control, false, KeyCode::Side::LEFT), pad, PAD_SLOT_COUNT, hk),
        KEY_COLOUR_NORMAL);
    // Select is bound to the right Shift by default. The whole Shift key gets a conflict above,
    // yet its right side alone gets none, so the default layout shows no warning here.
    EXPECT_EQ(PadKeyColour(pad[PAD_SELECT], pad, PAD_SLOT_COUNT, hk), KEY_COLOUR_NORMAL);
    pad[PAD_B] = x;
    EXPECT_EQ(PadKeyColour(x, pad, PAD_SLOT_COUNT, hk), KEY_COLOUR_DOUBLE);
    // Two slots now share Escape, which for another key would give the double colour. Escape marks
    // a disabled control, so several of them may hold it.
    pad[PAD_LID] = pad[PAD_DEBUG] = escape;
    EXPECT_EQ(PadKeyColour(escape, pad, PAD_SLOT_COUNT, hk), KEY_COLOUR_NORMAL); // Escape never counts
    // Hotkey controls.
    EXPECT_EQ(HotkeyColour(Key(Qt::Key_F4), ALT, pad, PAD_SLOT_COUNT, hk), KEY_COLOUR_RESERVED);
    EXPECT_EQ(HotkeyColour(Key(Qt::Key_O), CTRL, pad, PAD_SLOT_COUNT, hk), KEY_COLOUR_RESERVED);
    EXPECT_EQ(HotkeyColour(Key(Qt::Key_E), ALT, pad, PAD_SLOT_COUNT, hk), KEY_COLOUR_RESERVED);
    EXPECT_EQ(HotkeyColour(Key(Qt::Key_Return), ALT, pad, PAD_SLOT_COUNT, hk), KEY_COLOUR_RESERVED);
    // Reserved combinations are matched with their exact modifiers: Alt+E is reserved, but
    // Ctrl+Alt+E contains it and is still free.
    EXPECT_EQ(HotkeyColour(Key(Qt::Key_E), ALT | CTRL, pad, PAD_SLOT_COUNT, hk), KEY_COLOUR_NORMAL);
    // By now X is in both the A and the B slot. For a hotkey that is still a conflict and not a
    // double, because the double colour is about other hotkeys.
    EXPECT_EQ(HotkeyColour(x, NONE, pad, PAD_SLOT_COUNT, hk), KEY_COLOUR_CONFLICT); // the A button
    EXPECT_EQ(HotkeyColour(i, NONE, pad, PAD_SLOT_COUNT, hk), KEY_COLOUR_NORMAL);   // itself only
    hk[HK_NEXT_SAVE_SLOT].key = i;
    EXPECT_EQ(HotkeyColour(i, NONE, pad, PAD_SLOT_COUNT, hk), KEY_COLOUR_DOUBLE);
    // Unbound or disabled, a hotkey conflicts with nothing (the diagonals are unbound too).
    ASSERT_TRUE(pad[PAD_LEFT_UP].IsNone());
    // An empty KeyCode equals the empty diagonal slots, so a plain comparison with the pad would
    // report a conflict. The check relies on unbound keys being left out first.
    EXPECT_EQ(HotkeyColour(KeyCode(), NONE, pad, PAD_SLOT_COUNT, hk), KEY_COLOUR_NORMAL);
    EXPECT_EQ(HotkeyColour(escape, NONE, pad, PAD_SLOT_COUNT, hk), KEY_COLOUR_NORMAL);
    // Shift alone meets every entry that holds Shift.
    EXPECT_EQ(HotkeyColour(shift, NONE, pad, PAD_SLOT_COUNT, hk), KEY_COLOUR_DOUBLE);
}

// Saves changed tables, reads the file again as a new start would, and checks both the raw numbers
// and the tables loaded from them. The raw numbers matter on their own: existing settings files
// depend on them.
TEST(KeyNames, HotkeyAndPadKeysSurviveANewStart) {
    FakeDialogHost host;
    HotkeyTable hk;
    InitHotkeyTable(hk);
    hk[HK_PAUSE].key = Key(Qt::Key_F1);
    hk[HK_PAUSE].modifiers = SHIFT;
    hk[HK_RESET].key = Key(Qt::Key_Escape); // disabled
    SaveHotkeyConfig(host.ini, hk);
    IniFile fresh = host.Reloaded();
    // The file holds its own key numbers and not Qt's: F1 is 112, Escape 27, and Shift as a
    // modifier 4. Changing the conversion would make saved settings mean other keys.
    EXPECT_EQ(fresh.ReadInt("Hotkeys", "Pause", -1), 112);
    EXPECT_EQ(fresh.ReadInt("Hotkeys", "Pause MOD", -1), 4);
    EXPECT_EQ(fresh.ReadInt("Hotkeys", "Reset", -1), 27);
    EXPECT_EQ(fresh.ReadInt("Hotkeys", "QuickSave", -1), 'I'); // untouched entries written too
    EXPECT_EQ(fresh.ReadInt("Hotkeys", "ReloadROM MOD", -1), 6);
    HotkeyTable read;
    InitHotkeyTable(read);
    LoadHotkeyConfig(fresh, read);
    // Compares the whole table, not just the two changed entries, so an entry whose key or
    // modifiers do not survive the conversion both ways is reported by its ini name.
    for (size_t e = 0; e < hk.size(); e++) {
        EXPECT_EQ(read[e].key, hk[e].key) << hk[e].iniKey;
        EXPECT_EQ(read[e].modifiers, hk[e].modifiers) << hk[e].iniKey;
    }
    // -1 keeps the built-in default.
    fresh.WriteInt("Hotkeys", "Pause", -1);
    // The table is set back to the defaults first. It still holds F1 from the load before, and the
    // check could not tell the built-in Pause key from that leftover.
    InitHotkeyTable(read);
    LoadHotkeyConfig(fresh, read);
    EXPECT_EQ(read[HK_PAUSE].key, Key(Qt::Key_Pause));

    HostInput in;
    in.pad[PAD_A] = KeyCode::PadInput(1, 8);
    in.allowUpAndDown = true;
    in.killStylusOffScreen = true;
    SavePadConfig(host.ini, in);
    // A pad input is packed into one number: 0x8000 marks it as such, the device 1 gives 0x100 and
    // the input 8 fills the low bits, together 33032.
    EXPECT_EQ(host.Reloaded().ReadInt("Controls", "A", -1), 0x8000 | 0x100 | 8);
    // The side of a key is kept in its number: 161 is the right Shift, and loading it must give
    // back the sided KeyCode compared below.
    EXPECT_EQ(host.Reloaded().ReadInt("Controls", "Select", -1), 161);
    HostInput back;
    back.LoadPadConfig(host.Reloaded());
    EXPECT_EQ(back.pad[PAD_A], KeyCode::PadInput(1, 8));
    // B and the top screen switch were not changed before saving, so these lines check that
    // entries at their defaults come back as the defaults too.
    EXPECT_EQ(back.pad[PAD_B], Key(Qt::Key_Z));
    EXPECT_EQ(back.pad[PAD_SELECT], KeyCode::Key(Qt::Key_Shift, false, KeyCode::Side::RIGHT));
    EXPECT_TRUE(back.allowUpAndDown);
    EXPECT_FALSE(back.killStylusTopScreen);
    EXPECT_TRUE(back.killStylusOffScreen);
}

TEST(SettingsDialogs, SoundRefusesABadBufferAndAppliesInOrder) {
    FakeDialogHost host;
    CoreSettings& core = host.core;
    SoundDialogValues v = SoundDialog_Read(host, core, 80);
    // The field shows the size the host's output runs with, 5880 in the fake, as text. It stays
    // text until the check has passed, since the user can type anything.
    EXPECT_EQ(v.bufferText, "5880");
    // Covers an empty field, no number, a number with a tail, zero, a negative and one too large.
    // "12a" needs the whole text to be parsed; reading only the leading digits would accept it as
    // 12.
    for (const char* bad : {"", "abc", "12a", "0", "-5", "100000"}) {
        v.bufferText = bad;
        EXPECT_EQ(SoundDialog_Check(v).field, SOUND_FIELD_BUFFER) << bad;
    }
    v.bufferText = "2048";
    // A FieldError is true when there is something to report, so false means the values passed.
    // The test stops here otherwise, as applying them would prove nothing.
    ASSERT_FALSE(SoundDialog_Check(v));
    v.outputId = 0;
    v.volume = 40;
    v.synchMode = 0;
    v.synchMethod = 2;
    v.interpolation = 3;
    v.advanced = false;
    SoundDialog_Apply(host, v);
    // Comparing the vectors checks the order as well as the calls: the output is changed first,
    // then come its volume and the synch mode.
    EXPECT_EQ(host.calls, (Calls{"output 0 2048", "volume 40", "synch 0 2"}));
    // core is a reference to the host's settings, so it shows what the dialog handed to
    // ApplyCoreSettings without being read again.
    EXPECT_EQ(core.spuInterpolationMode, 3);
    IniFile fresh = host.Reloaded();
    EXPECT_EQ(fresh.ReadInt("Sound", "SoundCore2", -1), 0);
    EXPECT_EQ(fresh.ReadInt("Sound", "SoundBufferSize2", -1), 2048);
    EXPECT_EQ(fresh.ReadInt("Sound", "Volume", -1), 40);
    EXPECT_EQ(fresh.ReadInt("Sound", "SynchMethod", -1), 2);
    // Starts from default-constructed settings and not from the host's, so the saved interpolation
    // mode can only have come from the file.
    const CoreSettings next = ReadDialogSettingsIni(fresh, {});
    EXPECT_EQ(next.spuInterpolationMode, 3);
    EXPECT_FALSE(next.spuAdvancedCapture);
    // A new start shows what was saved, so an OK without a change keeps it.
    const SoundDialogValues shown = SoundDialog_Read(host, next, 40);
    EXPECT_EQ(shown.synchMode, 0);
    EXPECT_EQ(shown.synchMethod, 2);
    // Same output and size: the output is left running.
    host.calls.clear();
    SoundDialog_Apply(host, v);
    // The fake stored output 0 and size 2048 at the first apply. The second one finds both
    // unchanged, so no "output" call stands in front of the volume.
    EXPECT_EQ(host.calls.front(), "volume 40");
}

TEST(SettingsDialogs, The3DDialogShowsTheConfiguredRenderer) {
    // The setting, whatever renderer runs (none while a 2D game runs); -1 and 0 as start-up reads them.
    const struct {
        // Text and not a number, so that a value which is no number can be tried; a null pointer
        // leaves the key out of the file.
        const char* text;
        int shown;
    } cases[] = {{nullptr, RENDERER3D_SOFT},  {"-1", RENDERER3D_NONE},      {"0", RENDERER3D_SOFT},
                 {"1", RENDERER3D_OPENGL_32}, {"3", RENDERER3D_OPENGL_OLD}, {"7", RENDERER3D_SOFT},
                 {"x", RENDERER3D_SOFT}};
    // A new host for each case gives each an empty settings file, so no case sees the renderer
    // written by another.
    for (const auto& c : cases) {
        FakeDialogHost host;
        if (c.text) host.ini.WriteString("3D", "Renderer", c.text);
        EXPECT_EQ(Render3D_ConfiguredIndex(host.ini), c.shown) << (c.text ? c.text : "(absent)");
    }
}

TEST(SettingsDialogs, EmulationChecksTheBlockSizeBeforeAnything) {
    FakeDialogHost host;
    host.romLoaded = true;
    host.answerYes = true;
    CoreSettings& core = host.core;
    // Puts the start-up defaults in place before the dialog reads them, so that the later check on
    // useExtBios has a known starting value.
    core = ReadDialogSettingsIni(host.ini, core); // the start-up defaults
    EmulationDialogValues v = EmulationDialog_Read(core);
    v.jit = true;
    v.useExtBios = true;
    // 0 and 101 lie just outside the range 1..100 on either side; the other two are no numbers at
    // all.
    for (const char* bad : {"0", "101", "x", ""}) {
        v.jitSizeText = bad;
        const FieldError e = EmulationDialog_Apply(host, v);
        EXPECT_EQ(e.field, EMULATION_FIELD_JIT_SIZE) << bad;
        EXPECT_EQ(e.text, "JIT block size should be in range 1..100\nTry again");
    }
    // The host has a game loaded and would answer yes, so an apply that got past the block size
    // would have left at least "ask" in the list.
    EXPECT_TRUE(host.calls.empty()); // no question, no reset, nothing applied or written
    EXPECT_FALSE(core.useExtBios);
    EXPECT_FALSE(host.Reloaded().Has("BIOS", "UseExtBIOS"));

    v.jitSizeText = "40";
    // The BIOS images in use are files that can be read, each refused in its own field.
    const TempDir dir;
    const std::string arm9 = dir / "arm9.bin", arm7 = dir / "arm7.bin", folder = dir.Str();
    // Empty files are enough, because the check wants a file that can be read and does not look at
    // what is in it.
    for (const std::string& f : {arm9, arm7})
        std::fclose(std::fopen(f.c_str(), "wb"));
    // In the first row both paths are bad and the ARM9 field is named, so that one is checked
    // first. The folder row shows that a path which exists is not enough; it has to be a file.
    const struct {
        const char *arm9, *arm7;
        int field;
    } files[] = {{"/bios/arm9.bin", "", EMULATION_FIELD_ARM9_BIOS},
                 {"", arm7.c_str(), EMULATION_FIELD_ARM9_BIOS},
                 {arm9.c_str(), folder.c_str(), EMULATION_FIELD_ARM7_BIOS},
                 {arm9.c_str(), "/bios/arm7.bin", EMULATION_FIELD_ARM7_BIOS}};
    for (const auto& f : files) {
        v.arm9Bios = f.arm9;
        v.arm7Bios = f.arm7;
        const FieldError e = EmulationDialog_Apply(host, v);
        EXPECT_EQ(e.field, f.field) << f.arm9 << " " << f.arm7;
        EXPECT_NE(e.text.find("BIOS image should be a file that can be read"), std::string::npos) << e.text;
    }
    EXPECT_TRUE(host.calls.empty());
    v.useExtFirmware = true;
    v.firmwareFile = "/firmware/missing.bin";
    // arm7Bios still holds the missing path from the last row. With that and the firmware both
    // bad, the ARM7 field is reported; only once it is mended does the firmware get its turn.
    EXPECT_EQ(EmulationDialog_Apply(host, v).field, EMULATION_FIELD_ARM7_BIOS);
    v.arm7Bios = arm7;
    EXPECT_EQ(EmulationDialog_Apply(host, v).field, EMULATION_FIELD_FIRMWARE);
    v.useExtFirmware = false; // a firmware image not in use is not looked at
    EXPECT_TRUE(host.calls.empty());
    EXPECT_FALSE(host.Reloaded().Has("BIOS", "UseExtBIOS"));
    v.bootFromFirmware = true;
    EXPECT_FALSE(EmulationDialog_Apply(host, v));
    // The question comes first and the reset last, after the settings have been applied, so the
    // restarted game runs with them. Storing the core settings leaves no entry, since the fake
    // does not record ApplyCoreSettings.
    EXPECT_EQ(host.calls, (Calls{"ask", "movie settings", "reset"}));
    EXPECT_EQ(core.jitBlockSize, 40u);
    const CoreSettings next = ReadDialogSettingsIni(host.Reloaded(), {});
    EXPECT_TRUE(next.jitEnabled);
    EXPECT_EQ(next.jitBlockSize, 40u);
    EXPECT_TRUE(next.useExtBios);
    EXPECT_EQ(next.arm9BiosPath, arm9);
    EXPECT_EQ(next.arm7BiosPath, arm7);
    EXPECT_TRUE(next.bootFromFirmware);

    // With the recompiler off the stored size stays, whatever the field holds.
    host.calls.clear();
    // answerYes is still set, so the missing "ask" and "reset" below come from there being no game
    // loaded.
    host.romLoaded = false;
    v.jit = false;
    // The same kind of text was refused above. The field is checked only while the recompiler is
    // on, so the text is neither reported nor stored, and 40 stays in the settings and the file.
    v.jitSizeText = "junk";
    EXPECT_FALSE(EmulationDialog_Apply(host, v));
    EXPECT_EQ(host.calls, (Calls{"movie settings"}));
    EXPECT_EQ(core.jitBlockSize, 40u);
    EXPECT_EQ(host.Reloaded().ReadInt("Emulation", "JitSize", -1), 40);
    EXPECT_EQ(host.Reloaded().ReadInt("Emulation", "CPUmode", -1), 0);
}

TEST(SettingsDialogs, WirelessMicrophoneAndFont) {
    FakeDialogHost host;
    host.ini.WriteInt("Wifi", "Compatibility Mode", 1);
    // Off: the stored compatibility choice shows, not a cleared box.
    WifiDialogValues w = WifiDialog_Read(host.ini, 0, 0);
    EXPECT_FALSE(w.enabled);
    EXPECT_TRUE(w.compatibility);
    // With wireless running, the level decides and the file does not: 10000 is the level without
    // compatibility, although the file still says 1.
    EXPECT_FALSE(WifiDialog_Read(host.ini, 10000, 0).compatibility);
    // The two boxes become one level: off gives 0 even with compatibility ticked, on gives 10000,
    // and on with compatibility gives 65535. No game is loaded, so no question is recorded.
    const struct {
        bool enabled, compat;
        const char* call;
    } levels[] = {{false, true, "wifi 0 1"}, {true, false, "wifi 10000 1"}, {true, true, "wifi 65535 1"}};
    for (const auto& l : levels) {
        host.calls.clear();
        WifiDialog_Apply(host, {l.enabled, l.compat, 1});
        EXPECT_EQ(host.calls, (Calls{l.call}));
    }
    host.romLoaded = true;
    host.calls.clear();
    WifiDialog_Apply(host, {true, false, 0});
    // answerYes is false by default in the fake. Refusing the reset does not cancel the dialog:
    // the new level is still set and saved.
    EXPECT_EQ(host.calls, (Calls{"ask", "wifi 10000 0"})); // No: no reset
    EXPECT_EQ(host.Reloaded().ReadInt("Wifi", "Enabled", -1), 1);
    EXPECT_EQ(host.Reloaded().ReadInt("Wifi", "Compatibility Mode", -1), 0);

    // Nothing has been stored yet, so this is the default file name; the font index 33 further
    // down is a default of the same kind.
    EXPECT_EQ(MicDialog_Read(host.ini).sampleFile, "micsample.raw");
    host.calls.clear();
    MicDialog_Apply(host, {1, "/sounds/blow_0.wav"});
    EXPECT_EQ(host.calls, (Calls{"mic 1 /sounds/blow_0.wav"}));
    const MicDialogValues m = MicDialog_Read(host.Reloaded());
    EXPECT_EQ(m.mode, 1u);
    EXPECT_EQ(m.sampleFile, "/sounds/blow_0.wav");

    EXPECT_EQ(HudFontDialog_Read(host.ini), 33);
    host.calls.clear();
    HudFontDialog_Apply(host, 5);
    HudFontDialog_Apply(host, -1); // nothing selected: the font stays
    // A single entry for two applies shows that the -1 made no call, and the next line shows that
    // it did not overwrite the saved 5 either.
    EXPECT_EQ(host.calls, (Calls{"font 5"}));
    EXPECT_EQ(HudFontDialog_Read(host.Reloaded()), 5);
}

TEST(SettingsDialogs, Render3DListsLimitsAndRoundTrip) {
    FakeDialogHost host;
    EXPECT_EQ(Render3DDialog_MultisampleChoices(0), (std::vector<int>{0}));
    // The list starts with 0 for no multisampling and doubles from 2 up to the given maximum.
    EXPECT_EQ(Render3DDialog_MultisampleChoices(8), (std::vector<int>{0, 2, 4, 8}));
    // Without OpenGL a configured count is lowered to 0 and written at once.
    host.ini.WriteInt("3D", "MultisampleSize", 8);
    EXPECT_EQ(Render3DDialog_LimitMultisample(host.ini, 8, 0), 0);
    EXPECT_EQ(host.Reloaded().ReadInt("3D", "MultisampleSize", -1), 0);
    // The second argument is the configured count and the third the maximum: 16 is lowered to 8,
    // while 4 is below the limit and stays.
    EXPECT_EQ(Render3DDialog_LimitMultisample(host.ini, 16, 8), 8);
    EXPECT_EQ(Render3DDialog_LimitMultisample(host.ini, 4, 8), 4);

    // Values outside their lists at start-up are written back as the defaults.
    host.ini.WriteInt("3D", "GpuBpp", 16);
    host.ini.WriteInt("3D", "TextureScalingFactor", 3);
    Render3DSettings& r = host.render3D;
    ReadRender3DSettingsIni(host.ini, r, host.gl);
    // 16 is not among the accepted depths, so the default 15 goes back into the file; in the same
    // way the texture factor 3 becomes 1.
    EXPECT_EQ(host.Reloaded().ReadInt("3D", "GpuBpp", -1), 15);
    EXPECT_EQ(r.textureScalingFactor, 1u);

    Render3DDialogValues v = Render3DDialog_Read(host.ini, r, 2, 1);
    v.renderer = 0;
    v.prescale = 3;
    v.gpuBpp = 24;
    v.textureScale = 4;
    v.edgeMark = false;
    v.depthLEqual = true;
    v.multisample = 0;
    Render3DDialog_Apply(host, v);
    // Only calls the fake records appear here, in the order scale, renderer, depth. Edge marking
    // and the texture factor go through the settings struct and are checked through the file
    // below.
    EXPECT_EQ(host.calls, (Calls{"scale 3", "renderer 0", "bpp 24"}));
    Render3DSettings next;
    GLRenderSettings nextGl;
    IniFile fresh = host.Reloaded();
    ReadRender3DSettingsIni(fresh, next, nextGl);
    EXPECT_FALSE(next.edgeMark);
    EXPECT_EQ(next.textureScalingFactor, 4u);
    const Render3DDialogValues back = Render3DDialog_Read(fresh, next, 0, 3);
    EXPECT_EQ(back.gpuBpp, 24);
    EXPECT_TRUE(back.depthLEqual);
    EXPECT_EQ(fresh.ReadInt("3D", "PrescaleHD", -1), 3);
    // The fake's RequestRenderer writes this key itself, as part of the "renderer 0" call.
    EXPECT_EQ(fresh.ReadInt("3D", "Renderer", -1), 0);
}

// The OpenGL renderer's five switches come from the ini at start and from the dialog when
// applied (the renderer takes them at its next frame).
TEST(SettingsDialogs, Render3DSwitchesReachTheOpenGLRenderer) {
    FakeDialogHost host;
    host.ini.WriteInt("3D", "MultisampleSize", 4);
    host.ini.WriteBool("3D", "EnableShadowPolygon", false);
    host.ini.WriteBool("3D", "EnableSpecialZeroAlphaBlending", false);
    host.ini.WriteBool("3D", "EnableNDSDepthCalculation", false);
    host.ini.WriteBool("3D", "EnableDepthLEqualPolygonFacing", true);
    Render3DSettings& r = host.render3D;
    ReadRender3DSettingsIni(host.ini, r, host.gl);
    EXPECT_EQ(host.gl.multisampleSize, 4u);
    EXPECT_FALSE(host.gl.enableShadowPolygon);
    EXPECT_FALSE(host.gl.enableSpecialZeroAlphaBlending);
    EXPECT_FALSE(host.gl.enableNDSDepthCalculation);
    EXPECT_TRUE(host.gl.enableDepthLEqualPolygonFacing);
    // A count outside the list is the default.
    host.ini.WriteInt("3D", "MultisampleSize", 3);
    // The count was 4 from the first read. It has to become 0, so a bad value replaces the running
    // one and does not leave it as it was.
    ReadRender3DSettingsIni(host.ini, r, host.gl);
    EXPECT_EQ(host.gl.multisampleSize, 0u);

    Render3DDialogValues v = Render3DDialog_Read(host.ini, r, 1, 1);
    v.multisample = 8;
    v.shadowPolygon = v.specialZeroAlpha = v.ndsDepth = true;
    v.depthLEqual = false;
    Render3DDialog_Apply(host, v);
    // Nothing is read from the file between the apply and these checks, so the values reached the
    // renderer's settings through ApplyOpenGLSettings alone.
    EXPECT_EQ(host.gl.multisampleSize, 8u);
    EXPECT_TRUE(host.gl.enableShadowPolygon);
    EXPECT_TRUE(host.gl.enableSpecialZeroAlphaBlending);
    EXPECT_TRUE(host.gl.enableNDSDepthCalculation);
    EXPECT_FALSE(host.gl.enableDepthLEqualPolygonFacing);
}

TEST(SettingsDialogs, FirmwareUserSettings) {
    FakeDialogHost host;
    FirmwareUserSettings s;
    Firmware_DefaultUserSettings(&s);
    // Digits are aligned to the right and padded with zeros, so "123" ends in 01 23. Text beyond
    // twelve digits is cut at the end, and lower case is accepted.
    const struct {
        const char* text;
        u8 mac[6];
    } macs[] = {{"123", {0, 0, 0, 0, 0x01, 0x23}},
                {"0009bf123456", {0x00, 0x09, 0xBF, 0x12, 0x34, 0x56}},
                {"00G9BF123456", {0x00, 0x09, 0xBF, 0x12, 0x34, 0x56}}, // G counts as 0
                {"0009BF12345678", {0x00, 0x09, 0xBF, 0x12, 0x34, 0x56}},
                {"", {0, 0, 0, 0, 0, 0}}};
    for (const auto& m : macs) {
        // The numbers are colour, month, day and language. Month and day are list positions
        // counted from 0, so 1 and 30 become month 2 and day 31. Apply takes that date as it is;
        // refusing it is the work of FirmwareDialog_Check.
        FirmwareDialog_Apply(host.ini, s, "Nick", "", 3, 1, 30, 2, m.text);
        EXPECT_EQ(std::memcmp(s.macAddress, m.mac, 6), 0) << m.text;
    }
    FirmwareDialog_Apply(host.ini, s, "", "", 3, 1, 30, 2, "0009bf123456");
    FirmwareUserSettings defaults;
    Firmware_DefaultUserSettings(&defaults);
    // An empty nickname falls back to the default one, while an empty message is kept as empty
    // with length 0.
    EXPECT_EQ(FirmwareText(s.nickname, s.nicknameLength),
              FirmwareText(defaults.nickname, defaults.nicknameLength));
    EXPECT_EQ(s.messageLength, 0);
    EXPECT_EQ(s.birthdayMonth, 2); // "Feburary"
    EXPECT_EQ(s.birthdayDay, 31);
    IniFile fresh = host.Reloaded();
    // The address is written back in upper case, whatever case was typed.
    EXPECT_EQ(fresh.ReadString("Firmware", "macAddress"), "0009BF123456");
    EXPECT_EQ(fresh.ReadInt("Firmware", "bMonth", -1), 2);
    // Characters above 0x7F are sign-extended into their units; the file keeps the byte.
    FirmwareDialog_Apply(host.ini, s, "Ab\xE9", "Hello there, a long message!", 15, 11, 0, 5, "1");
    // As a signed char the byte 0xE9 is -23, which widened to 16 bits gives 0xFFE9. Reading the
    // file back must give the same unit, as checked below.
    EXPECT_EQ(s.nickname[2], 0xFFE9);
    // The message has 28 characters and is cut to the 26 that fit, losing "e!".
    EXPECT_EQ(s.messageLength, 26);
    FirmwareUserSettings next;
    Firmware_DefaultUserSettings(&next);
    ReadFirmwareSettingsIni(host.Reloaded(), next);
    EXPECT_EQ(FirmwareText(next.nickname, next.nicknameLength), "Ab\xE9");
    EXPECT_EQ(next.nickname[2], 0xFFE9);
    EXPECT_EQ(FirmwareText(next.message, next.messageLength), "Hello there, a long messag");
    EXPECT_EQ(next.favouriteColour, 15);
    EXPECT_EQ(next.language, 5);
    EXPECT_EQ(next.macAddress[5], 0x01);
}

TEST(SettingsDialogs, FirmwareChecksEachField) {
    // Month and day are again positions from 0, so month 1 with day 28 is 29 February, allowed
    // because no year is known. Lengths count characters and not UTF-8 bytes. The address must be
    // complete here, although Apply would pad or cut it. Field 0 means no error.
    const struct {
        const char *nickname, *message;
        int month, day;
        const char* mac;
        int field;
    } cases[] = {
        {"Rin", "", 0, 30, "0009BF123456", 0},
        {"", "", 1, 28, "0009bf123456", 0},                                              // 29 February
        {"Ab\xC3\xA9", "\xC3\xBF", 11, 0, "ABCDEF012345", 0},                            // Latin-1 letters
        {"\xE3\x83\xAA\xE3\x83\xB3", "", 0, 0, "0009BF123456", FIRMWARE_FIELD_NICKNAME}, // not Latin-1
        {"ElevenChars", "", 0, 0, "0009BF123456", FIRMWARE_FIELD_NICKNAME},
        {"Rin", "\xE2\x82\xAC", 0, 0, "0009BF123456", FIRMWARE_FIELD_MESSAGE},
        {"Rin", "Twenty-seven characters!!!!", 0, 0, "0009BF123456", FIRMWARE_FIELD_MESSAGE},
        {"Rin", "", 1, 29, "0009BF123456", FIRMWARE_FIELD_DAY}, // 30 February
        {"Rin", "", 3, 30, "0009BF123456", FIRMWARE_FIELD_DAY}, // 31 April
        {"Rin", "", 0, 0, "123", FIRMWARE_FIELD_MAC},
        {"Rin", "", 0, 0, "00G9BF123456", FIRMWARE_FIELD_MAC},
        {"Rin", "", 0, 0, "", FIRMWARE_FIELD_MAC},
    };
    for (const auto& c : cases) {
        const FieldError e = FirmwareDialog_Check(c.nickname, c.message, c.month, c.day, c.mac);
        EXPECT_EQ(e.field, c.field) << c.nickname << " " << c.message << " " << c.mac;
        // Checks both directions: an error has a text to show, and a passing case has none.
        EXPECT_EQ(e.text.empty(), c.field == 0) << e.text;
    }
}

TEST(SettingsDialogs, MicrophoneSamplesNeedAFile) {
    MicDialogValues v;
    v.mode = 1;
    // The last entry is a folder that exists, so the check has to do more than look for the path.
    for (const char* bad : {"", "/no/such/blow.wav", "/tmp"}) {
        v.sampleFile = bad;
        const FieldError e = MicDialog_Check(v);
        EXPECT_EQ(e.field, MIC_FIELD_SAMPLE_FILE) << bad;
        EXPECT_NE(e.text.find("WAV file that can be read"), std::string::npos) << e.text;
    }
    // sampleFile still holds the folder refused just before; the mode alone makes the difference.
    v.mode = 0; // the file is not used
    EXPECT_FALSE(MicDialog_Check(v));
    const TempDir dir;
    const std::string wav = dir / "blow.wav";
    // The file is empty and still passes: the check opens it but does not verify that it holds a
    // WAV.
    std::fclose(std::fopen(wav.c_str(), "wb"));
    v.mode = 1;
    v.sampleFile = wav;
    EXPECT_FALSE(MicDialog_Check(v));
}

} // namespace
