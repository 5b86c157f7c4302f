// Hotkey table and repeat timing, the settings file and its corrections, and the pad mapping
// with a virtual SDL joystick.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frontend/qt/host_input.h"
#include "frontend/qt/hotkeys.h"
#include "frontend/qt/ini_file.h"
#include "support/temp_dir.h"

namespace {

KeyCode Key(Qt::Key k, bool keypad = false) {
    return KeyCode::Key(k, keypad);
}
constexpr Qt::KeyboardModifiers NONE = Qt::NoModifier, CTRL = Qt::ControlModifier, SHIFT = Qt::ShiftModifier;
constexpr KeyCode::Side LEFT = KeyCode::Side::LEFT, RIGHT = KeyCode::Side::RIGHT;

TEST(Hotkeys, DefaultsAndDispatch) {
    HotkeyTable t;
    InitHotkeyTable(t);
    ASSERT_EQ(t.size(), (size_t)HOTKEY_COUNT);
    std::set<std::string> keys;
    for (const HotkeyEntry& e : t)
        keys.insert(e.iniKey);
    EXPECT_EQ(keys.size(), t.size()); // every ini key once
    EXPECT_EQ(t[HK_LOAD_FROM_SLOT_0].key, Key(Qt::Key_F10));
    EXPECT_EQ(t[HK_LOAD_FROM_SLOT_0 + 1].key, Key(Qt::Key_F1));
    EXPECT_EQ(t[HK_SAVE_TO_SLOT_0 + 3].modifiers, SHIFT);
    EXPECT_EQ(t[HK_SELECT_SLOT_0 + 7].key, Key(Qt::Key_7));
    EXPECT_EQ(t[HK_FAST_FORWARD].iniKey, "FastForward");
    EXPECT_EQ(t[HK_TOGGLE_SUB_BG0 + 4].iniKey, "Toggle Sub OBJ Layer");

    std::vector<int> ran;
    auto press = [&](int id, int, bool) { ran.push_back(id); };
    // Numeric-pad minus alone switches the renderer; with Ctrl it lowers the block size; the
    // minus of the main keys is another key.
    DispatchHotkeyDown(t, Key(Qt::Key_Minus, true), NONE, true, press);
    DispatchHotkeyDown(t, Key(Qt::Key_Minus, true), CTRL, true, press);
    DispatchHotkeyDown(t, Key(Qt::Key_Minus), NONE, true, press);
    EXPECT_EQ(ran, (std::vector<int>{HK_TOGGLE_RASTERIZER, HK_JIT_BLOCK_SIZE_DEC, HK_DECREASE_SPEED}));
    ran.clear();
    DispatchHotkeyDown(t, Key(Qt::Key_F12), NONE, true, press); // F12 alone is not Ctrl+F12
    EXPECT_EQ(ran, (std::vector<int>{HK_SAVE_SCREENSHOT_AS}));
    ran.clear();
    t[HK_NEXT_SAVE_SLOT].key = Key(Qt::Key_F12); // two entries on one key both run, in table order
    DispatchHotkeyDown(t, Key(Qt::Key_F12), NONE, true, press);
    EXPECT_EQ(ran, (std::vector<int>{HK_NEXT_SAVE_SLOT, HK_SAVE_SCREENSHOT_AS}));
    EXPECT_EQ(DispatchHotkeyDown(t, KeyCode(), NONE, true, press), 0);
    t[HK_PAUSE].key = Key(Qt::Key_Escape);
    EXPECT_EQ(DispatchHotkeyDown(t, Key(Qt::Key_Escape), NONE, true, press), 0); // Escape never dispatches
    // Modifier bits the file holds but no key gives keep the entry from running.
    t[HK_FRAME_ADVANCE].unknownModifiers = 8;
    EXPECT_EQ(DispatchHotkeyDown(t, Key(Qt::Key_N), NONE, true, press), 0);
    t[HK_FRAME_ADVANCE].unknownModifiers = 0;
    // A release runs whatever the modifiers; layout and swap act on release only.
    std::vector<int> released;
    DispatchHotkeyUp(t, Key(Qt::Key_N), [&](int id, int) { released.push_back(id); });
    DispatchHotkeyUp(t, Key(Qt::Key_End), [&](int id, int) { released.push_back(id); });
    EXPECT_EQ(released, (std::vector<int>{HK_FRAME_ADVANCE, HK_LCDS_LAYOUT_MODE}));
    ran.clear();
    DispatchHotkeyDown(t, Key(Qt::Key_End), NONE, true, press);
    EXPECT_TRUE(ran.empty());
}

// A table with one entry bound to key.
HotkeyTable OneKey(KeyCode key) {
    HotkeyTable t;
    InitHotkeyTable(t);
    for (HotkeyEntry& e : t)
        e.key = {};
    t[HK_FRAME_ADVANCE].key = key;
    return t;
}

TEST(Hotkeys, RepeatTiming) {
    HotkeyRepeatScanner s;
    s.SetTiming(8, 500);
    const KeyCode a = Key(Qt::Key_A);
    const HotkeyTable t = OneKey(a);
    bool down = false;
    std::vector<KeyCode> asked;
    auto isDown = [&](KeyCode code) {
        asked.push_back(code);
        return down && code == a;
    };
    std::vector<HotkeyEvent> all;
    for (u32 now = 0; now <= 1000; now += 8) {
        down = now >= 40 && now < 800;
        s.Scan(now, true, t, isDown, all);
    }
    EXPECT_EQ(asked.size(), 1000u / 8 + 1) << "only the bound key is looked at, once a scan";
    ASSERT_FALSE(all.empty());
    EXPECT_TRUE(all.front().down);
    EXPECT_FALSE(all.front().repeat);
    EXPECT_EQ(all.front().code, a);
    // Nothing until the delay has passed, then one repeat per scan until the release.
    int repeats = 0;
    for (size_t i = 1; i + 1 < all.size(); i++) {
        EXPECT_TRUE(all[i].down && all[i].repeat);
        repeats++;
    }
    EXPECT_EQ(repeats, (792 - 540) / 8 + 1); // scans at 540, 548 ... 792
    EXPECT_FALSE(all.back().down);
    // Inactive (another window in front): a held key is released at the next scan.
    all.clear();
    down = true;
    s.Scan(2000, true, t, isDown, all);
    s.Scan(2008, false, t, isDown, all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_FALSE(all[1].down);
    // A held key that the table binds no longer (the hotkey dialog) is released once.
    all.clear();
    s.Scan(3000, true, t, isDown, all);
    s.Scan(3008, true, OneKey(Key(Qt::Key_B)), isDown, all);
    s.Scan(3016, true, OneKey(Key(Qt::Key_B)), isDown, all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[0].down);
    EXPECT_FALSE(all[1].down);
    EXPECT_EQ(all[1].code, a);
}

// A key pressed and released between two scans (and Escape, which is never a hotkey key): the tap
// is a press at the next scan, with the modifiers held at the press, and a release at the one
// after; a held key is unchanged by it.
TEST(Hotkeys, ATapBetweenTwoScansIsPressedThenReleased) {
    HostInput in;
    HotkeyRepeatScanner s;
    s.SetTiming(8, 500);
    const KeyCode keyS = Key(Qt::Key_S), keyA = Key(Qt::Key_A), escape = Key(Qt::Key_Escape);
    HotkeyTable t = OneKey(keyS);
    t[HK_PAUSE].key = escape;
    t[HK_RESET].key = keyA;
    std::vector<HotkeyEvent> events;
    const auto scan = [&](u32 now) {
        events.clear();
        s.Scan(
            now, true, t, [&](KeyCode code) { return in.IsHotkeyDown(code); }, events);
        in.ClearTaps();
    };
    in.SetKey(Key(Qt::Key_Control), true, CTRL);
    in.SetKey(keyS, true, CTRL); // Ctrl+S ...
    in.SetKey(Key(Qt::Key_Control), false);
    in.SetKey(keyS, false); // ... over before the scan, Ctrl let go first
    in.SetKey(escape, true);
    in.SetKey(escape, false);
    scan(0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, keyS);
    EXPECT_TRUE(events[0].down);
    EXPECT_FALSE(events[0].repeat);
    // The scan's events are dispatched after its ClearTaps, with the modifiers of the press.
    EXPECT_EQ(in.TapModifiers(keyS), CTRL);
    scan(8);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].down);
    scan(16);
    EXPECT_TRUE(events.empty()) << "the tap counts once";
    in.SetKey(keyA, true);
    scan(24);
    scan(32);
    EXPECT_TRUE(events.empty()) << "held: no second press";
    in.SetKey(keyA, false);
    scan(40);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].down);
}

// A binding without a side is held by either side's key; a binding of one side by that side only.
TEST(HostInput, ModifierSidesAndTheKeypad) {
    HostInput in;
    const KeyCode shift = Key(Qt::Key_Shift), leftShift = KeyCode::Key(Qt::Key_Shift, false, LEFT),
                  rightShift = KeyCode::Key(Qt::Key_Shift, false, RIGHT);
    in.SetKey(rightShift, true);
    EXPECT_FALSE(in.IsHostKeyUp(shift));
    EXPECT_FALSE(in.IsHostKeyUp(rightShift));
    EXPECT_TRUE(in.IsHostKeyUp(leftShift));
    in.SetKey(leftShift, true);
    in.SetKey(rightShift, false);
    EXPECT_FALSE(in.IsHostKeyUp(shift)) << "the other side still holds Shift";
    in.SetKey(leftShift, false);
    EXPECT_TRUE(in.IsHostKeyUp(shift));
    // The keypad's digit and the main keys' digit are two keys.
    in.SetKey(Key(Qt::Key_5, true), true);
    EXPECT_FALSE(in.IsHostKeyUp(Key(Qt::Key_5, true)));
    EXPECT_TRUE(in.IsHostKeyUp(Key(Qt::Key_5)));
    // Pause and a number no key has are never held.
    in.SetKey(Key(Qt::Key_Pause), true);
    EXPECT_TRUE(in.IsHostKeyUp(Key(Qt::Key_Pause)));
    EXPECT_TRUE(in.IsHostKeyUp(KeyCode::Unknown(7)));
    // More keys down than the list holds: the others are dropped, none is lost track of.
    in.ReleaseAllKeys();
    for (int k = 0; k < 40; k++)
        in.SetKey(Key((Qt::Key)(Qt::Key_F1 + k)), true);
    EXPECT_FALSE(in.IsHostKeyUp(Key(Qt::Key_F1)));
    for (int k = 0; k < 40; k++)
        in.SetKey(Key((Qt::Key)(Qt::Key_F1 + k)), false);
    in.ClearTaps();
    in.SetKey(Key(Qt::Key_A), true);
    EXPECT_FALSE(in.IsHostKeyUp(Key(Qt::Key_A))) << "released keys give their place up";
    EXPECT_TRUE(in.IsHostKeyUp(Key(Qt::Key_F1)));
}

std::string TempIni(const std::string& text) {
    char name[] = "/tmp/vl_ini_XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    std::ofstream(name) << text;
    return name;
}

TEST(Ini, CaseInsensitiveKeysAndSafeWrites) {
    const std::string path = TempIni("[video]\nwindow size = 3\n[Controls]\nA=88\n");
    IniFile ini;
    ASSERT_TRUE(ini.Load(path));
    EXPECT_EQ(ini.ReadInt("Video", "Window Size", 0), 3);
    EXPECT_EQ(ini.ReadInt("Video", "Missing", 7), 7);
    ini.WriteInt("VIDEO", "WINDOW SIZE", 65535);
    ini.WriteString("General", "Recent Rom 0", "/games/a b.nds\nX=1"); // a line break stays in the value
    IniFile again;
    again.Load(path);
    EXPECT_EQ(again.ReadInt("Video", "Window Size", 0), 65535);
    EXPECT_EQ(again.ReadString("General", "Recent Rom 0"), "/games/a b.nds X=1");
    EXPECT_FALSE(again.Has("General", "X"));
    ini.WriteBool("Video", "VSync", 256);
    again.Load(path);
    EXPECT_EQ(again.ReadInt("Video", "VSync", 9), 0); // the low byte
    std::remove(path.c_str());
    // The file lies below XDG_CONFIG_HOME.
    const char* before = getenv("XDG_CONFIG_HOME");
    const std::string saved = before ? before : "";
    const TempDir config; // the look-up makes the folder
    setenv("XDG_CONFIG_HOME", config.Str().c_str(), 1);
    EXPECT_EQ(LocateIniFile(), config / "vexlora/vexlora.ini");
    if (before)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST(Ini, Corrections) {
    EXPECT_EQ(CorrectWindowPosition(-20000), WINDOW_POSITION_DEFAULT);
    EXPECT_EQ(CorrectWindowPosition(-500), -500);
    EXPECT_EQ(CorrectScreenLayout(5), 0u);
    EXPECT_EQ(CorrectScreenLayout(2), 2u);
    EXPECT_EQ(CorrectJitBlockSize(0), 1u);
    EXPECT_EQ(CorrectJitBlockSize(101), 100u);
    EXPECT_EQ(CorrectJitBlockSize(-1), 100u); // read as a large unsigned number
    EXPECT_EQ(CorrectJitBlockSize(50), 50u);
    EXPECT_FALSE(IsAllowedValue(16, {15, 18, 24}));
    EXPECT_TRUE(IsAllowedValue(18, {15, 18, 24}));
}

TEST(HostInput, BindingsDirectionsTurboAndHold) {
    HostInput in;
    u8 b[14];
    // The empty code and Escape never press.
    for (KeyCode code : {KeyCode(), Key(Qt::Key_Escape)}) {
        in.SetKey(code, true);
        EXPECT_TRUE(in.IsHostKeyUp(code));
    }
    in.pad[PAD_RIGHT_UP] = Key(Qt::Key_U); // a diagonal presses both directions
    in.SetKey(Key(Qt::Key_U), true);
    in.ProcessHostInput(true, b);
    EXPECT_TRUE(b[CB_RIGHT] && b[CB_UP]);
    in.SetKey(Key(Qt::Key_U), false);
    // Left held, then Right: Right wins; Right released: Left again.
    in.SetKey(Key(Qt::Key_Left), true);
    in.ProcessHostInput(true, b);
    in.SetKey(Key(Qt::Key_Right), true);
    in.ProcessHostInput(true, b);
    in.ApplyOppositeDirectionRule(b);
    EXPECT_TRUE(b[CB_RIGHT] && !b[CB_LEFT]);
    in.SetKey(Key(Qt::Key_Right), false);
    in.ProcessHostInput(true, b);
    in.ApplyOppositeDirectionRule(b);
    EXPECT_TRUE(b[CB_LEFT] && !b[CB_RIGHT]);
    in.SetKey(Key(Qt::Key_Left), false);
    // Turbo: pressed, released, pressed, released whatever the key does.
    in.turbo[CB_A] = true;
    std::string pattern;
    for (int f = 0; f < 4; f++) {
        in.ProcessHostInput(true, b);
        pattern += b[CB_A] ? 'P' : '-';
        in.AdvanceTurboPhases();
    }
    EXPECT_EQ(pattern, "P-P-");
    in.turbo[CB_A] = false;
    // Auto-hold: a press in hold mode latches; the button then reads inverted.
    in.autoHoldMode = true;
    in.SetKey(Key(Qt::Key_X), true);
    in.ProcessHostInput(true, b);
    in.autoHoldMode = false;
    EXPECT_FALSE(b[CB_A]);
    in.SetKey(Key(Qt::Key_X), false);
    in.ProcessHostInput(true, b);
    EXPECT_TRUE(b[CB_A]);
    // In the background only latches and turbo remain.
    in.SetKey(Key(Qt::Key_Z), true);
    in.ProcessHostInput(false, b);
    EXPECT_FALSE(b[CB_B]);
    EXPECT_TRUE(b[CB_A]);
}

TEST(HostInput, VirtualJoystickPressesTheBoundButton) {
    SDL_SetHint(SDL_HINT_JOYSTICK_THREAD, "0");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 1);
    ASSERT_GE(device, 0) << SDL_GetError();
    const std::string path = TempIni("[Controls]\nA=32776\nB=32769\n"); // pad 0: button 0, X axis right
    IniFile ini;
    ini.Load(path);
    HostInput in;
    in.LoadPadConfig(ini);
    ASSERT_TRUE(in.InitJoysticks());
    ASSERT_GE(in.padCount, 1);
    SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(j, nullptr);
    u8 b[14];
    in.PollJoysticks();
    in.ProcessHostInput(true, b);
    EXPECT_FALSE(b[CB_A]);
    SDL_JoystickSetVirtualButton(j, 0, 1);
    SDL_JoystickSetVirtualAxis(j, 0, 30000);
    in.PollJoysticks();
    in.ProcessHostInput(true, b);
    EXPECT_TRUE(b[CB_A]);
    EXPECT_TRUE(b[CB_B]);
    SDL_JoystickSetVirtualAxis(j, 0, 16000); // below the 50 % threshold
    in.PollJoysticks();
    in.ProcessHostInput(true, b);
    EXPECT_FALSE(b[CB_B]);
    in.ShutdownJoysticks();
    SDL_JoystickDetachVirtual(device);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    std::remove(path.c_str());
}

} // namespace

#include "addons/slot2.h"
#include "core/input.h"
#include "gpu/gpu.h"
#include "host/host_interface.h"
#include "system/ports.h"
#include "system/system.h"
#include "unit/frontend_qt/pad_frames.h"

namespace {

// The desktop test picture turns its upper screen from red to green while A is held: a virtual
// pad's button, bound to A, reaches the game through the program's input path.
TEST(HostInput, TheGameSeesAVirtualPadButton) {
    const std::string rom = std::string(VL_GUEST_ROMS_DIR) + "/desktop.nds";
    if (access(rom.c_str(), R_OK) != 0) GTEST_SKIP() << "guest test programs not built";
    SDL_SetHint(SDL_HINT_JOYSTICK_THREAD, "0");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 1);
    ASSERT_GE(device, 0) << SDL_GetError();
    HostInput in;
    in.pad[PAD_A] = KeyCode::PadInput(0, 8);
    ASSERT_TRUE(in.InitJoysticks());
    SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    // The rumble port as the desktop's ports install it, before the console starts.
    ConsolePorts ports;
    ports.rumble = HostInput::RumblePort();
    ConsolePorts_Install(ports);
    ASSERT_EQ(InitSystem(), INIT_OK);
    ASSERT_EQ(LoadRom(rom.c_str()), 1);
    auto upperColour = [&](bool pressed, int frames) {
        RunFramesWithPad(in, j, pressed, frames);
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

// With a Rumble Pak in slot 2 the desktop test picture runs the motor while A is held: the pad
// that presses A feels it, at full speed on both motors, and stops with the button.
TEST(HostInput, TheRumblePakDrivesThePadsMotors) {
    const std::string rom = std::string(VL_GUEST_ROMS_DIR) + "/desktop.nds";
    if (access(rom.c_str(), R_OK) != 0) GTEST_SKIP() << "guest test programs not built";
    SDL_SetHint(SDL_HINT_JOYSTICK_THREAD, "0");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    static std::vector<std::pair<u16, u16>> felt;
    felt.clear();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.nbuttons = 4;
    desc.Rumble = [](void*, Uint16 low, Uint16 high) {
        felt.emplace_back(low, high);
        return 0;
    };
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    HostInput in;
    in.pad[PAD_A] = KeyCode::PadInput(0, 8);
    ASSERT_TRUE(in.InitJoysticks());
    SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    // The rumble port as the desktop's ports install it, before the console starts.
    ConsolePorts ports;
    ports.rumble = HostInput::RumblePort();
    ConsolePorts_Install(ports);
    ASSERT_EQ(InitSystem(), INIT_OK);
    Slot2_SelectDevice(NDS_SLOT2_RUMBLEPAK);
    ASSERT_EQ(LoadRom(rom.c_str()), 1);
    RunFramesWithPad(in, j, false, 30);
    EXPECT_TRUE(felt.empty()) << "no rumble before A";
    RunFramesWithPad(in, j, true, 3);
    ASSERT_EQ(felt.size(), 1u);
    EXPECT_EQ(felt[0], std::make_pair((u16)0xFFFF, (u16)0xFFFF));
    RunFramesWithPad(in, j, false, 3);
    ASSERT_EQ(felt.size(), 2u);
    EXPECT_EQ(felt[1], std::make_pair((u16)0, (u16)0));
    ShutdownSystem();
    ConsolePorts_Remove();
    Slot2_SelectDevice(NDS_SLOT2_NONE);
    in.ShutdownJoysticks();
    SDL_JoystickDetachVirtual(device);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

} // namespace
