#pragma once
// Keyboard and game-pad input of the desktop program. Every binding is one KeyCode: a key of the
// keyboard or an input of a pad. The window feeds key state; SDL supplies the pads.
#include <string>
#include "frontend/qt/key_code.h"
#include "types.h"

class IniFile;

enum PadSlot : int {
    PAD_LEFT = 0,
    PAD_RIGHT,
    PAD_UP,
    PAD_DOWN,
    PAD_LEFT_UP,
    PAD_LEFT_DOWN,
    PAD_RIGHT_UP,
    PAD_RIGHT_DOWN,
    PAD_START,
    PAD_SELECT,
    PAD_LID,
    PAD_DEBUG,
    PAD_A,
    PAD_B,
    PAD_X,
    PAD_Y,
    PAD_L,
    PAD_R,
    PAD_SLOT_COUNT
};

// Bits of the pad state word.
enum : u32 {
    PADBIT_LEFT = 1u << 0,
    PADBIT_RIGHT = 1u << 1,
    PADBIT_UP = 1u << 2,
    PADBIT_DOWN = 1u << 3,
    PADBIT_START = 1u << 4,
    PADBIT_SELECT = 1u << 5,
    PADBIT_LID = 1u << 6,
    PADBIT_DEBUG = 1u << 7,
    PADBIT_A = 1u << 8,
    PADBIT_B = 1u << 9,
    PADBIT_X = 1u << 10,
    PADBIT_Y = 1u << 11,
    PADBIT_L = 1u << 12,
    PADBIT_R = 1u << 13,
    PADBIT_ALWAYS = 1u << 31,
};

extern const char* const PadSlotIniKeys[PAD_SLOT_COUNT];
extern const KeyCode PadSlotDefaults[PAD_SLOT_COUNT];

constexpr int MAX_PADS = 16;
constexpr int PAD_INPUTS = 59;

class HostInput {
  public:
    HostInput();
    // Section "Controls": the eighteen slots (a value of -1 or a missing key keeps the default)
    // and the options.
    void LoadPadConfig(const IniFile& ini);
    // SDL's joystick subsystem; false when it cannot start (pads then read released).
    bool InitJoysticks();
    // The rumble pak's motor for the console's ports: the game pads' while they are open.
    static void (*RumblePort())(bool on);
    void ShutdownJoysticks();
    void PollJoysticks();
    // Every open pad's motors on or off; the slot-2 Rumble Pak's switch while the pads are open.
    void SetPadRumble(bool on);
    // One capture scan of the key-binding controls: the code of an input that moved past its
    // threshold or was pressed since the last scan (axes, the hat's eight directions, buttons),
    // else empty. A report within 300 ms of the previous one is dropped.
    KeyCode CaptureJoystickInput(u32 nowMs);

    // A key of the keyboard went down or up (key knows its side); modifiers: those held at a
    // press, kept for a tap the hotkey scan sees only afterwards.
    void SetKey(KeyCode key, bool down, Qt::KeyboardModifiers modifiers = {});
    void ReleaseAllKeys();
    // binding is not held: no key that is down holds it (the empty code, Escape and Pause never
    // are held), or its pad input is released.
    bool IsHostKeyUp(KeyCode binding) const;
    // For the hotkey scan: held, or pressed since the last ClearTaps, so that a key pressed and
    // released between two scans still counts as down at the first of them.
    bool IsHotkeyDown(KeyCode binding) const;
    // The modifiers held when a key holding binding was last pressed (still after ClearTaps).
    Qt::KeyboardModifiers TapModifiers(KeyCode binding) const;
    void ClearTaps();

    // The pad word of the bound keys (bit 31 always set); inactive gives bit 31 alone.
    u32 PollPadWord(bool active) const;
    // The per-frame mapping: turbo, auto-hold latches, direction hold counters; writes the
    // fourteen button flags (core order Debug, R, L, X, Y, A, B, Start, Select, Up, Down, Left,
    // Right, Lid) into buttons.
    void ProcessHostInput(bool active, u8 buttons[14]);
    // Up+Down or Left+Right: the direction pressed later stays, Down or Right on a tie.
    void ApplyOppositeDirectionRule(u8 buttons[14]) const;
    void AdvanceTurboPhases();

    KeyCode pad[PAD_SLOT_COUNT];
    bool allowUpAndDown = false;
    bool allowBackgroundInput = false;
    bool killStylusTopScreen = false;
    bool killStylusOffScreen = false;
    int digitalizationThreshold = 50;

    bool turbo[14] = {};
    u8 turboPhase[14] = {};
    bool hold[14] = {};
    bool autoHoldMode = false;
    u32 holdCounters[4] = {}; // Up, Down, Left, Right
    int padCount = 0;

  private:
    // The keys down or tapped since the last ClearTaps, and those let go since (until another key
    // takes their place); a full list takes no more.
    struct KeyState {
        KeyCode key;
        bool down;
        bool tapped;
        Qt::KeyboardModifiers modifiers;
    };
    static constexpr int MAX_KEYS = 32;
    KeyState keyStates[MAX_KEYS] = {};
    int keyCount = 0;
    bool padState[MAX_PADS][PAD_INPUTS] = {};
    void* joysticks[MAX_PADS] = {};
    bool joystickInit = false;
    bool captureLatch[MAX_PADS][12 + 8 + 128] = {}; // axes below/above, hat directions, buttons
    bool captureReported = false;
    u32 lastCaptureMs = 0;
    u32 previousWord = PADBIT_ALWAYS;
};

// Stages the fourteen flags and the touch (pixels of the lower screen) for the coming frame.
void HostInput_SendToCore(const u8 buttons[14], bool touchDown, u16 x, u16 y);

// Core button order.
enum CoreButton : int {
    CB_DEBUG = 0,
    CB_R,
    CB_L,
    CB_X,
    CB_Y,
    CB_A,
    CB_B,
    CB_START,
    CB_SELECT,
    CB_UP,
    CB_DOWN,
    CB_LEFT,
    CB_RIGHT,
    CB_LID
};
