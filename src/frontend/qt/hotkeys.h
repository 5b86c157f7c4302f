#pragma once
// The hotkey table (slot families and the named hotkeys with their default keys), the press
// and release dispatch over it, and the scan that turns held keys into press, repeat and
// release events with the repeat delay.
#include <functional>
#include <string>
#include <vector>
#include "frontend/qt/key_code.h"
#include "types.h"

enum HotkeyId : int {
    HK_SAVE_TO_SLOT_0 = 0,
    HK_LOAD_FROM_SLOT_0 = 10,
    HK_SELECT_SLOT_0 = 20,
    HK_QUICK_SAVE = 30,
    HK_QUICK_LOAD,
    HK_NEXT_SAVE_SLOT,
    HK_PREVIOUS_SAVE_SLOT,
    HK_ROTATE_0,
    HK_ROTATE_90,
    HK_ROTATE_180,
    HK_ROTATE_270,
    HK_TOGGLE_CURSOR,
    HK_OPEN_ROM,
    HK_RELOAD_ROM,
    HK_RESET,
    HK_PAUSE,
    HK_CPU_MODE,
    HK_JIT_BLOCK_SIZE_DEC,
    HK_JIT_BLOCK_SIZE_INC,
    HK_FRAME_ADVANCE,
    HK_FAST_FORWARD,
    HK_FAST_FORWARD_TOGGLE,
    HK_INCREASE_SPEED,
    HK_DECREASE_SPEED,
    HK_FRAME_LIMIT_TOGGLE,
    HK_MICROPHONE,
    HK_MIC_PREV_SAMPLE,
    HK_MIC_NEXT_SAMPLE,
    HK_INCREASE_PRESSURE,
    HK_DECREASE_PRESSURE,
    HK_PLAY_MOVIE,
    HK_RECORD_MOVIE,
    HK_STOP_MOVIE,
    HK_TOGGLE_READ_ONLY,
    HK_TURBO_RIGHT, // 61; then Left, Down, Up, Select, Start, B, A, Y, X, R, L
    HK_AUTO_HOLD = 73,
    HK_AUTO_HOLD_CLEAR,
    HK_TOGGLE_RASTERIZER,
    HK_SAVE_SCREENSHOT_AS,
    HK_QUICK_SCREENSHOT,
    HK_RECORD_WAV,
    HK_RECORD_AVI,
    HK_TOGGLE_FRAME_DISPLAY,
    HK_TOGGLE_FPS_DISPLAY,
    HK_TOGGLE_INPUT_DISPLAY,
    HK_TOGGLE_LAG_DISPLAY,
    HK_RESET_LAG_COUNTER,
    HK_STYLUS_AUTO_HOLD,
    HK_LCDS_LAYOUT_MODE,
    HK_LCDS_SWAP,
    HK_LIST_CHEATS,
    HK_SEARCH_CHEATS,
    HK_TOGGLE_CHEATS,
    HK_NEW_LUA_SCRIPT,
    HK_CLOSE_LUA_SCRIPTS,
    HK_MOST_RECENT_LUA_SCRIPT,
    HK_INCREASE_VOLUME,
    HK_DECREASE_VOLUME,
    HK_TOGGLE_MAIN_GPU,
    HK_TOGGLE_MAIN_BG0, // then BG1-BG3, OBJ
    HK_TOGGLE_SUB_GPU = 102,
    HK_TOGGLE_SUB_BG0, // then BG1-BG3, OBJ
    HOTKEY_COUNT = 108,
};

// The names of the three slot families (entries 0-29), each followed by a space and the slot's
// digit in an entry's name; the names are the source texts of the translation, context "Hotkeys".
extern const char* const HOTKEY_SLOT_FAMILY_NAMES[3];

struct HotkeyEntry {
    KeyCode key;                     // empty: not assigned
    Qt::KeyboardModifiers modifiers; // Alt, Ctrl and Shift held with the key
    u16 unknownModifiers = 0;        // stored modifier bits of no modifier: kept, and never pressed
    bool hasPress = false;
    bool hasRelease = false;
    int page = 7;
    std::string name;
    std::string iniKey;
    int param = 0;
};

using HotkeyTable = std::vector<HotkeyEntry>; // HOTKEY_COUNT entries, in HotkeyId order

// The defaults: keys, modifiers, pages, names, ini keys, params and which handlers exist.
void InitHotkeyTable(HotkeyTable& table);

// Runs onPress(id, param, justPressed) of every entry bound to code with exactly modifiers, in
// table order; the empty code and Escape never dispatch. Returns how many ran.
int DispatchHotkeyDown(const HotkeyTable& table, KeyCode code, Qt::KeyboardModifiers modifiers,
                       bool justPressed,
                       const std::function<void(int id, int param, bool justPressed)>& onPress);
// Runs onRelease of every entry bound to code, whatever the modifiers.
int DispatchHotkeyUp(const HotkeyTable& table, KeyCode code,
                     const std::function<void(int id, int param)>& onRelease);

// The scan of held triggers with auto-repeat: one press event, nothing for the repeat delay,
// then one repeat per scan, and one release.
struct HotkeyEvent {
    KeyCode code;
    bool down;
    bool repeat; // down only: the trigger was already down at the previous scan
    u16 count;
};
class HotkeyRepeatScanner {
  public:
    void SetTiming(u32 periodMs, u32 delayMs);
    u32 PeriodMs() const { return period; }
    u32 DelayMs() const { return delay; }
    // isDown(code) for every key the table binds (the empty code and Escape never), each once; a
    // key no longer bound that was down is released.
    void Scan(u32 nowMs, bool active, const HotkeyTable& table, const std::function<bool(KeyCode)>& isDown,
              std::vector<HotkeyEvent>& events);

  private:
    struct KeyRepeatState {
        KeyCode code;
        bool pressed = false;
        u32 firstTime = 0;
        u16 count = 1;
        bool bound = false; // seen in the table at this scan
    };
    KeyRepeatState& StateOf(KeyCode code);
    // One per key the table binds: at most one per entry.
    KeyRepeatState states[HOTKEY_COUNT];
    int stateCount = 0;
    u32 period = 8;
    u32 delay = 500;
};
