/*
 * Turns host keys and game pads into the console's fourteen buttons. SetKey records keyboard
 * events and PollJoysticks samples the pads; IsHostKeyUp reads both, so the pad word and the
 * hotkeys share one view of what is held. ProcessHostInput builds the buttons from that word,
 * turbo and hold, ApplyOppositeDirectionRule then settles opposed directions, and
 * HostInput_SendToCore stages the result. CaptureJoystickInput is a separate path that names a
 * newly pressed pad input, with latches of its own.
 */
#include "frontend/qt/host_input.h"
#include "frontend/qt/ini_settings.h"

#include <SDL.h>

#include <cstdio>

#include "frontend/qt/ini_file.h"
#include "frontend/qt/ini_keys.h"
#include "system/input.h"

// The order of the slots is shared with PadSlotDefaults and with SLOT_BITS in PollPadWord, so a
// slot added or moved here must change in all three. The texts are ini keys: a renamed one no
// longer finds the user's stored choice.
const char* const PadSlotIniKeys[PAD_SLOT_COUNT] = {
    "Left",   "Right", "Up",    "Down", "Left_Up", "Left_Down", "Right_Up", "Right_Down", "Start",
    "Select", "Lid",   "Debug", "A",    "B",       "X",         "Y",        "L",          "R"};
// An empty entry is a slot without a key: the four diagonals, Lid and Debug answer to nothing
// until the ini file assigns them.
const KeyCode PadSlotDefaults[PAD_SLOT_COUNT] = {KeyCode::Key(Qt::Key_Left),
                                                 KeyCode::Key(Qt::Key_Right),
                                                 KeyCode::Key(Qt::Key_Up),
                                                 KeyCode::Key(Qt::Key_Down),
                                                 {},
                                                 {},
                                                 {},
                                                 {},
                                                 KeyCode::Key(Qt::Key_Return),
                                                 KeyCode::Key(Qt::Key_Shift, false, KeyCode::Side::RIGHT),
                                                 {},
                                                 {},
                                                 KeyCode::Key(Qt::Key_X),
                                                 KeyCode::Key(Qt::Key_Z),
                                                 KeyCode::Key(Qt::Key_S),
                                                 KeyCode::Key(Qt::Key_A),
                                                 KeyCode::Key(Qt::Key_Q),
                                                 KeyCode::Key(Qt::Key_W)};

namespace {
// Pad word bit of each core button.
constexpr u32 CORE_BUTTON_BITS[14] = {PADBIT_DEBUG, PADBIT_R,    PADBIT_L,     PADBIT_X,      PADBIT_Y,
                                      PADBIT_A,     PADBIT_B,    PADBIT_START, PADBIT_SELECT, PADBIT_UP,
                                      PADBIT_DOWN,  PADBIT_LEFT, PADBIT_RIGHT, PADBIT_LID};
// Turbo pattern by phase: pressed, released, pressed, released.
constexpr bool TURBO_PATTERN[4] = {true, false, true, false};

// The pads the Rumble Pak drives: those of the input that opened them last.
HostInput* rumbleInput = nullptr;
void RumbleHook(bool on) {
    if (rumbleInput) rumbleInput->SetPadRumble(on);
}
} // namespace

void (*HostInput::RumblePort())(bool on) {
    return RumbleHook;
}

HostInput::HostInput() {
    for (int i = 0; i < PAD_SLOT_COUNT; i++)
        pad[i] = PadSlotDefaults[i];
}

void HostInput::LoadPadConfig(const IniFile& ini) {
    for (int i = 0; i < PAD_SLOT_COUNT; i++) {
        // Back to the default first, so a second load leaves nothing of the earlier mapping; a
        // negative ini value keeps this default.
        pad[i] = PadSlotDefaults[i];
        const s64 v = ini.Get(Setting::PAD_KEY, PadSlotIniKeys[i]);
        if (v >= 0) pad[i] = KeyFromIni((u16)v);
    }
    allowUpAndDown = ini.Get(Setting::ALLOW_UP_AND_DOWN);
    allowBackgroundInput = ini.Get(Setting::ALLOW_BACKGROUND_INPUT);
    killStylusTopScreen = ini.Get(Setting::KILL_STYLUS_TOP_SCREEN);
    killStylusOffScreen = ini.Get(Setting::KILL_STYLUS_OFF_SCREEN);
    const s64 t = ini.Get(Setting::DIGITALIZATION_THRESHOLD);
    // A percentage of an axis's travel. At 100 no axis can register, as the polls ask for more
    // than the threshold and the travel ends at 100.
    digitalizationThreshold = t < 0 ? 0 : (t > 100 ? 100 : (int)t);
}

bool HostInput::InitJoysticks() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(stderr, "vexlora: game pads unavailable: %s\n", SDL_GetError());
        return false;
    }
    joystickInit = true;
    padCount = 0;
    const int n = SDL_NumJoysticks();
    // Pads that fail to open are skipped without leaving a gap, so the pad number is the order of
    // opening and can differ from SDL's device index.
    for (int i = 0; i < n && padCount < MAX_PADS; i++) {
        SDL_Joystick* j = SDL_JoystickOpen(i);
        if (!j) continue;
        std::printf("   - gamecontrol successfully inited: %s\n", SDL_JoystickName(j));
        joysticks[padCount++] = j;
    }
    rumbleInput = this;
    return true;
}

void HostInput::SetPadRumble(bool on) {
    // Both motors at full speed for as long as SDL allows (65 s); the pak's next switch ends it sooner.
    const Uint16 speed = on ? 0xFFFF : 0;
    for (int p = 0; p < padCount; p++)
        if (joysticks[p])
            SDL_JoystickRumble(static_cast<SDL_Joystick*>(joysticks[p]), speed, speed, on ? 0xFFFFu : 0u);
}

void HostInput::ShutdownJoysticks() {
    // The motors are stopped while the pads are still open, and the pads are closed before the
    // subsystem quits. If another input has taken the rumble over, it is left alone.
    if (rumbleInput == this) {
        SetPadRumble(false);
        rumbleInput = nullptr;
    }
    for (void*& j : joysticks) {
        if (j) SDL_JoystickClose(static_cast<SDL_Joystick*>(j));
        j = nullptr;
    }
    padCount = 0;
    if (joystickInit) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    joystickInit = false;
}

void HostInput::PollJoysticks() {
    if (!joystickInit) return;
    SDL_JoystickUpdate();
    const int threshold = digitalizationThreshold;
    for (int p = 0; p < MAX_PADS; p++) {
        bool* s = padState[p];
        for (int i = 0; i < PAD_INPUTS; i++)
            s[i] = false;
        SDL_Joystick* j = static_cast<SDL_Joystick*>(joysticks[p]);
        if (!j) continue;
        auto axis = [&](int index, int below, int above) {
            if (index >= SDL_JoystickNumAxes(j)) return;
            const int v = SDL_JoystickGetAxis(j, index); // -32768..32767
            // Maps the range to -100..100: -32768 gives -100, 0 gives 0 and 32767 gives 100. The
            // division cuts off before 100 is taken away, so an axis at -1 already gives -1, while
            // the first positive step comes at 328.
            const int percent = (v + 32768) * 200 / 65535 - 100;
            if (percent < -threshold) s[below] = true;
            if (percent > threshold) s[above] = true;
        };
        axis(0, 0, 1);
        axis(1, 2, 3);
        axis(2, 41, 42);
        axis(3, 53, 54);
        axis(4, 55, 56);
        axis(5, 57, 58);
        if (SDL_JoystickNumHats(j) > 0) {
            const Uint8 h = SDL_JoystickGetHat(j, 0);
            if (h & SDL_HAT_LEFT) s[4] = true;
            if (h & SDL_HAT_RIGHT) s[5] = true;
            if (h & SDL_HAT_UP) s[6] = true;
            if (h & SDL_HAT_DOWN) s[7] = true;
        }
        const int buttons = SDL_JoystickNumButtons(j);
        for (int b = 0; b < buttons && b <= 32; b++)
            s[8 + b] = SDL_JoystickGetButton(j, b) != 0;
    }
}

// Only a change from released to pressed counts, and the first one found in a call is the answer.
// The latches of the others are set all the same, so an input pressed together with it must be let
// go before it can be reported.
KeyCode HostInput::CaptureJoystickInput(u32 nowMs) {
    if (!joystickInit) return {};
    SDL_JoystickUpdate();
    KeyCode found;
    const int threshold = digitalizationThreshold;
    for (int p = 0; p < padCount; p++) {
        SDL_Joystick* j = static_cast<SDL_Joystick*>(joysticks[p]);
        if (!j) continue;
        // A pad's latches: 0 to 11 for the two sides of six axes, 12 to 19 for the eight hat
        // positions, 20 to 147 for the buttons.
        bool* latch = captureLatch[p];
        auto report = [&](int input) {
            if (found.IsNone()) found = KeyCode::PadInput(p, input);
        };
        // Axes X, Y, Z, X/Y/Z rotation: a latch per side, so a held axis reports once.
        static constexpr int AXIS_INPUTS[6][2] = {{0, 1}, {2, 3}, {41, 42}, {53, 54}, {55, 56}, {57, 58}};
        for (int a = 0; a < 6; a++) {
            if (a >= SDL_JoystickNumAxes(j)) break;
            const int v = SDL_JoystickGetAxis(j, a);
            const int percent = (v + 32768) * 200 / 65535 - 100;
            bool& below = latch[2 * a];
            bool& above = latch[2 * a + 1];
            if (percent < -threshold) {
                above = false;
                if (!below) report(AXIS_INPUTS[a][0]);
                below = true;
            } else if (percent > threshold) {
                below = false;
                if (!above) report(AXIS_INPUTS[a][1]);
                above = true;
            } else {
                below = above = false;
            }
        }
        if (SDL_JoystickNumHats(j) > 0) {
            static constexpr Uint8 HAT[8] = {SDL_HAT_UP,   SDL_HAT_RIGHTUP,  SDL_HAT_RIGHT, SDL_HAT_RIGHTDOWN,
                                             SDL_HAT_DOWN, SDL_HAT_LEFTDOWN, SDL_HAT_LEFT,  SDL_HAT_LEFTUP};
            static constexpr int HAT_INPUTS[8] = {6, 52, 5, 50, 7, 49, 4, 51};
            const Uint8 h = SDL_JoystickGetHat(j, 0);
            for (int d = 0; d < 8; d++) {
                bool& l = latch[12 + d];
                if (h == HAT[d]) {
                    if (!l) report(HAT_INPUTS[d]);
                    l = true;
                } else {
                    l = false;
                }
            }
        }
        const int buttons = SDL_JoystickNumButtons(j);
        for (int b = 0; b < buttons && b < 128; b++) {
            bool& l = latch[20 + b];
            if (SDL_JoystickGetButton(j, b)) {
                if (!l) report(8 + b);
                l = true;
            } else {
                l = false;
            }
        }
    }
    if (found.IsNone()) return {};
    // A find within 300 ms of the last reported one is dropped, not put off, because its latch is
    // already set.
    if (captureReported && nowMs - lastCaptureMs <= 300) return {};
    captureReported = true;
    lastCaptureMs = nowMs;
    return found;
}

// A tap outlives the release until ClearTaps, so a key pressed and let go between two scans is
// still seen. When the table is full and no entry is free, a new key's press is dropped; the
// release of an unlisted key changes nothing.
void HostInput::SetKey(KeyCode key, bool down, Qt::KeyboardModifiers modifiers) {
    if (!key.IsKey()) return;
    KeyState* s = nullptr;
    for (int i = 0; i < keyCount && !s; i++)
        if (keyStates[i].key == key) s = &keyStates[i];
    if (!s) {
        if (!down) return;
        // A key neither down nor tapped gives its place up (its modifiers were read at its scan).
        for (int i = 0; i < keyCount && !s; i++)
            if (!keyStates[i].down && !keyStates[i].tapped) s = &keyStates[i];
        if (!s && keyCount < MAX_KEYS) s = &keyStates[keyCount++];
        if (!s) return;
        *s = KeyState{key, false, false, {}};
    }
    s->down = down;
    if (down) {
        s->tapped = true;
        s->modifiers = modifiers;
    }
}

void HostInput::ReleaseAllKeys() {
    for (int i = 0; i < keyCount; i++)
        keyStates[i].down = false;
    ClearTaps();
}

// The keys the key state reports at all (none, Escape and Pause never are).
static bool Reported(KeyCode code) {
    return code.IsKey() && !code.Disables() && !code.Is(Qt::Key_Pause);
}

bool HostInput::IsHotkeyDown(KeyCode code) const {
    if (!IsHostKeyUp(code)) return true;
    if (!Reported(code)) return false;
    for (int i = 0; i < keyCount; i++)
        if (keyStates[i].tapped && code.HeldBy(keyStates[i].key)) return true;
    return false;
}

// The entry need not be down or tapped, so this still answers after ClearTaps, until SetKey gives
// the entry to another key.
Qt::KeyboardModifiers HostInput::TapModifiers(KeyCode code) const {
    for (int i = 0; i < keyCount; i++)
        if (code.HeldBy(keyStates[i].key)) return keyStates[i].modifiers;
    return {};
}

void HostInput::ClearTaps() {
    // The keys let go stay listed with their modifiers, which the scan's events read afterwards.
    for (int i = 0; i < keyCount; i++)
        keyStates[i].tapped = false;
}

bool HostInput::IsHostKeyUp(KeyCode code) const {
    if (code.IsPad()) {
        const int p = code.Pad(), input = code.Input();
        if (p >= MAX_PADS || input >= PAD_INPUTS) return true;
        return !padState[p][input];
    }
    if (!Reported(code)) return true;
    for (int i = 0; i < keyCount; i++)
        if (keyStates[i].down && code.HeldBy(keyStates[i].key)) return false;
    return true;
}

// Looks only at what is held at this moment: a tap that ended before the call, which IsHotkeyDown
// would still report, does not reach the word.
u32 HostInput::PollPadWord(bool active) const {
    if (!active) return PADBIT_ALWAYS;
    u32 w = PADBIT_ALWAYS;
    static constexpr u32 SLOT_BITS[PAD_SLOT_COUNT] = {PADBIT_LEFT,
                                                      PADBIT_RIGHT,
                                                      PADBIT_UP,
                                                      PADBIT_DOWN,
                                                      PADBIT_LEFT | PADBIT_UP,
                                                      PADBIT_LEFT | PADBIT_DOWN,
                                                      PADBIT_RIGHT | PADBIT_UP,
                                                      PADBIT_RIGHT | PADBIT_DOWN,
                                                      PADBIT_START,
                                                      PADBIT_SELECT,
                                                      PADBIT_LID,
                                                      PADBIT_DEBUG,
                                                      PADBIT_A,
                                                      PADBIT_B,
                                                      PADBIT_X,
                                                      PADBIT_Y,
                                                      PADBIT_L,
                                                      PADBIT_R};
    for (int i = 0; i < PAD_SLOT_COUNT; i++)
        if (!IsHostKeyUp(pad[i])) w |= SLOT_BITS[i];
    return w;
}

void HostInput::ProcessHostInput(bool active, u8 buttons[14]) {
    const u32 prev = previousWord;
    const u32 word = PollPadWord(active);
    // Kept with auto-hold mode off too, so that switching it on does not take keys already held
    // for new presses. An inactive call stores a word without keys, so a key still held when input
    // becomes active again counts as a new press.
    previousWord = word;
    if (autoHoldMode)
        for (int b = 0; b < 14; b++) {
            if (b == CB_DEBUG || b == CB_LID) continue;
            const u32 bit = CORE_BUTTON_BITS[b];
            if ((word & bit) && !(prev & bit)) hold[b] = !hold[b];
        }
    if (!allowUpAndDown) {
        const u32 dirs[4] = {PADBIT_UP, PADBIT_DOWN, PADBIT_LEFT, PADBIT_RIGHT};
        for (int i = 0; i < 4; i++)
            holdCounters[i] = (word & dirs[i]) ? holdCounters[i] + 1 : 0;
    }
    for (int b = 0; b < 14; b++) {
        // Turbo replaces the key's state: the button pulses whether or not its key is held, even
        // while inactive. Hold then inverts the value, so without turbo a held button is pressed
        // at rest and released while its key is down.
        const bool value = turbo[b] ? TURBO_PATTERN[turboPhase[b] & 3] : (word & CORE_BUTTON_BITS[b]) != 0;
        buttons[b] = (u8)(value != hold[b]);
    }
}

// Uses the counters of the ProcessHostInput call that filled the buttons. The direction with the
// smaller count, pressed last, wins: Up at 5 and Down at 1 clears Up. On a tie Down and Right
// stay. The counts follow the keys alone, so a direction kept on by hold with its key up counts 0
// and beats one being pressed.
void HostInput::ApplyOppositeDirectionRule(u8 buttons[14]) const {
    if (allowUpAndDown) return;
    if (buttons[CB_UP] && buttons[CB_DOWN]) {
        if (holdCounters[0] < holdCounters[1])
            buttons[CB_DOWN] = 0;
        else
            buttons[CB_UP] = 0;
    }
    if (buttons[CB_LEFT] && buttons[CB_RIGHT]) {
        if (holdCounters[2] < holdCounters[3])
            buttons[CB_RIGHT] = 0;
        else
            buttons[CB_LEFT] = 0;
    }
}

// The phase runs 0, 1, 2, 3 and back to 0; a button without turbo is put back to 0, where the
// pattern starts pressed. ProcessHostInput does not move it, so repeated calls between two
// advances give the same turbo value.
void HostInput::AdvanceTurboPhases() {
    for (int b = 0; b < 14; b++)
        turboPhase[b] = (turbo[b] && turboPhase[b] + 1 <= 3) ? (u8)(turboPhase[b] + 1) : 0;
}

void HostInput_SendToCore(const u8 b[14], bool touchDown, u16 x, u16 y) {
    // The array is passed on by index, so both enumerations must agree. The check covers three of
    // the fourteen positions; a change among the others has to be made on both sides by hand.
    static_assert((int)CB_RIGHT == BUTTON_RIGHT && (int)CB_LID == BUTTON_LID && (int)CB_DEBUG == BUTTON_DEBUG,
                  "the host's buttons are in the console's order");
    ConsoleInput_Stage(b, touchDown, x, y);
}
