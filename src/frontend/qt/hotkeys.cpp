/*
 * Fills the default hotkey table, finds the entries a key code belongs to and tracks held keys
 * over time. InitHotkeyTable writes the table by id, and the other functions take it as a
 * read-only argument, so changed bindings count from the next call. The scanner works on key codes
 * and knows nothing of modifiers: its events carry a code, and the dispatch functions map a code
 * back to entries, comparing modifiers at a press but not at a release. Scan keeps its state
 * between calls, so its results depend on regular calls with a running millisecond clock.
 */
#include "frontend/qt/hotkeys.h"

// Marks the names for the translation, which the dialog looks up (lupdate reads the marker).
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, text) text
#endif

// The order is save, load, select, matching the indices 0 to 2 that InitHotkeyTable uses for
// entries 0-9, 10-19 and 20-29.
const char* const HOTKEY_SLOT_FAMILY_NAMES[3] = {QT_TRANSLATE_NOOP("Hotkeys", "スロットに保存"),
                                                 QT_TRANSLATE_NOOP("Hotkeys", "スロットから読込"),
                                                 QT_TRANSLATE_NOOP("Hotkeys", "保存スロット選択")};

namespace {

constexpr Qt::KeyboardModifiers NONE = Qt::NoModifier, CTRL = Qt::ControlModifier, SHIFT = Qt::ShiftModifier,
                                CTRL_SHIFT = Qt::ControlModifier | Qt::ShiftModifier;

// One row of defaults for a hotkey outside the slot families. A row holds no id: its position
// gives it, so a row inserted or moved shifts the ids of those after it.
struct NamedDefault {
    // Copied unchanged into the entry. Some spellings contain spaces and some do not, so they
    // can't be derived from the HotkeyId names.
    const char* iniKey;
    // Empty braces leave the hotkey unassigned by default.
    KeyCode key;
    // Kept apart from the key so that one key can serve several hotkeys: R with Ctrl is Reset, R
    // with Ctrl and Shift is ReloadROM.
    Qt::KeyboardModifiers modifiers;
    int page;
    // The untranslated source text, since the marker macro yields its text argument as it stands.
    const char* name;
};

// Entries 30-107 in table order.
const NamedDefault NAMED[] = {
    {"QuickSave", KeyCode::Key(Qt::Key_I), NONE, 4, QT_TRANSLATE_NOOP("Hotkeys", "クイックセーブ")},   // 30
    {"QuickLoad", KeyCode::Key(Qt::Key_P), NONE, 4, QT_TRANSLATE_NOOP("Hotkeys", "クイックロード")},   // 31
    {"NextSaveSlot", {}, NONE, 4, QT_TRANSLATE_NOOP("Hotkeys", "次のセーブスロット")},                 // 32
    {"PreviousSaveSlot", {}, NONE, 4, QT_TRANSLATE_NOOP("Hotkeys", "前のセーブスロット")},             // 33
    {"Rotate0", {}, NONE, 6, QT_TRANSLATE_NOOP("Hotkeys", "回転 0度")},                                // 34
    {"Rotate90", {}, NONE, 6, QT_TRANSLATE_NOOP("Hotkeys", "回転 90度")},                              // 35
    {"Rotate180", {}, NONE, 6, QT_TRANSLATE_NOOP("Hotkeys", "回転 180度")},                            // 36
    {"Rotate270", {}, NONE, 6, QT_TRANSLATE_NOOP("Hotkeys", "回転 270度")},                            // 37
    {"Toggle Cursor", {}, NONE, 6, QT_TRANSLATE_NOOP("Hotkeys", "カーソル切替")},                      // 38
    {"OpenROM", KeyCode::Key(Qt::Key_O), CTRL, 0, QT_TRANSLATE_NOOP("Hotkeys", "ROM開く")},            // 39
    {"ReloadROM", KeyCode::Key(Qt::Key_R), CTRL_SHIFT, 0, QT_TRANSLATE_NOOP("Hotkeys", "ROM再読込")},  // 40
    {"Reset", KeyCode::Key(Qt::Key_R), CTRL, 0, QT_TRANSLATE_NOOP("Hotkeys", "リセット")},             // 41
    {"Pause", KeyCode::Key(Qt::Key_Pause), NONE, 0, QT_TRANSLATE_NOOP("Hotkeys", "一時停止")},         // 42
    {"CpuMode", KeyCode::Key(Qt::Key_ScrollLock), NONE, 0, QT_TRANSLATE_NOOP("Hotkeys", "CPUモード")}, // 43
    {"JitBlockSizeDec", KeyCode::Key(Qt::Key_Minus, true), CTRL, 0,
     QT_TRANSLATE_NOOP("Hotkeys", "JITブロックサイズ減少")}, // 44
    {"JitBlockSizeInc", KeyCode::Key(Qt::Key_Plus, true), CTRL, 0,
     QT_TRANSLATE_NOOP("Hotkeys", "JITブロックサイズ増加")},                                             // 45
    {"FrameAdvance", KeyCode::Key(Qt::Key_N), NONE, 0, QT_TRANSLATE_NOOP("Hotkeys", "コマ送り")},        // 46
    {"FastForward", KeyCode::Key(Qt::Key_Tab), NONE, 0, QT_TRANSLATE_NOOP("Hotkeys", "早送り")},         // 47
    {"FastForwardToggle", {}, NONE, 0, QT_TRANSLATE_NOOP("Hotkeys", "早送り切替")},                      // 48
    {"IncreaseSpeed", KeyCode::Key(Qt::Key_Equal), NONE, 0, QT_TRANSLATE_NOOP("Hotkeys", "速度上げる")}, // 49
    {"DecreaseSpeed", KeyCode::Key(Qt::Key_Minus), NONE, 0, QT_TRANSLATE_NOOP("Hotkeys", "速度下げる")}, // 50
    {"FrameLimitToggle", {}, NONE, 0, QT_TRANSLATE_NOOP("Hotkeys", "FPS制限切替")},                      // 51
    {"Microphone", {}, NONE, 0, QT_TRANSLATE_NOOP("Hotkeys", "マイク")},                                 // 52
    {"Mic Prev Sample", {}, NONE, 0, QT_TRANSLATE_NOOP("Hotkeys", "マイク前サンプル")},                  // 53
    {"Mic Next Sample", {}, NONE, 0, QT_TRANSLATE_NOOP("Hotkeys", "マイク次サンプル")},                  // 54
    {"IncreasePressure", KeyCode::Key(Qt::Key_Equal), SHIFT, 0,
     QT_TRANSLATE_NOOP("Hotkeys", "筆圧上げる")}, // 55
    {"DecreasePressure", KeyCode::Key(Qt::Key_Minus), SHIFT, 0,
     QT_TRANSLATE_NOOP("Hotkeys", "筆圧下げる")},                                       // 56
    {"PlayMovie", {}, NONE, 2, QT_TRANSLATE_NOOP("Hotkeys", "ムービー再生")},           // 57
    {"RecordMovie", {}, NONE, 2, QT_TRANSLATE_NOOP("Hotkeys", "ムービー録画")},         // 58
    {"StopMovie", {}, NONE, 2, QT_TRANSLATE_NOOP("Hotkeys", "ムービー停止")},           // 59
    {"ToggleReadOnly", {}, NONE, 2, QT_TRANSLATE_NOOP("Hotkeys", "読取専用切替")},      // 60
    {"TurboRight", {}, NONE, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 右")},               // 61
    {"TurboLeft", {}, NONE, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 左")},                // 62
    {"TurboDown", {}, NONE, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 下")},                // 63
    {"TurboUp", {}, NONE, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 上")},                  // 64
    {"TurboSelect", {}, NONE, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 Select")},          // 65
    {"TurboStart", {}, NONE, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 Start")},            // 66
    {"TurboB", {}, NONE, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 B")},                    // 67
    {"TurboA", {}, NONE, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 A")},                    // 68
    {"TurboY", {}, NONE, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 Y")},                    // 69
    {"TurboX", {}, NONE, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 X")},                    // 70
    {"TurboR", {}, NONE, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 R")},                    // 71
    {"TurboL", {}, NONE, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 L")},                    // 72
    {"AutoHold", {}, NONE, 0, QT_TRANSLATE_NOOP("Hotkeys", "オートホールド")},          // 73
    {"AutoHoldClear", {}, NONE, 0, QT_TRANSLATE_NOOP("Hotkeys", "オートホールド解除")}, // 74
    {"ToggleRasterizer", KeyCode::Key(Qt::Key_Minus, true), NONE, 6,
     QT_TRANSLATE_NOOP("Hotkeys", "ラスタライザ切替")}, // 75
    {"SaveScreenshotas", KeyCode::Key(Qt::Key_F12), NONE, 1,
     QT_TRANSLATE_NOOP("Hotkeys", "スクリーンショット保存")}, // 76
    {"QuickScreenshot", KeyCode::Key(Qt::Key_F12), CTRL, 1,
     QT_TRANSLATE_NOOP("Hotkeys", "クイックスクリーンショット")},        // 77
    {"RecordWAV", {}, NONE, 2, QT_TRANSLATE_NOOP("Hotkeys", "WAV録音")}, // 78
    {"RecordAVI", {}, NONE, 2, QT_TRANSLATE_NOOP("Hotkeys", "AVI録画")}, // 79
    {"ToggleFrameDisplay", KeyCode::Key(Qt::Key_Period), NONE, 1,
     QT_TRANSLATE_NOOP("Hotkeys", "フレーム表示切替")},                             // 80
    {"ToggleFPSDisplay", {}, NONE, 1, QT_TRANSLATE_NOOP("Hotkeys", "FPS表示切替")}, // 81
    {"ToggleInputDisplay", KeyCode::Key(Qt::Key_Comma), NONE, 1,
     QT_TRANSLATE_NOOP("Hotkeys", "入力表示切替")},                                            // 82
    {"ToggleLagDisplay", {}, NONE, 1, QT_TRANSLATE_NOOP("Hotkeys", "ラグ表示切替")},           // 83
    {"ResetLagCounter", {}, NONE, 1, QT_TRANSLATE_NOOP("Hotkeys", "ラグカウンタリセット")},    // 84
    {"StylusAutoHold", {}, NONE, 1, QT_TRANSLATE_NOOP("Hotkeys", "タッチペンオートホールド")}, // 85
    {"LCDsLayoutMode", KeyCode::Key(Qt::Key_End), NONE, 1,
     QT_TRANSLATE_NOOP("Hotkeys", "画面配置モード")},                                                // 86
    {"LCDsSwap", KeyCode::Key(Qt::Key_PageDown), NONE, 1, QT_TRANSLATE_NOOP("Hotkeys", "画面入替")}, // 87
    {"ListCheats", KeyCode::Key(Qt::Key_L), CTRL, 1, QT_TRANSLATE_NOOP("Hotkeys", "チート一覧")},    // 88
    {"SearchCheats", KeyCode::Key(Qt::Key_S), CTRL, 1, QT_TRANSLATE_NOOP("Hotkeys", "チート検索")},  // 89
    {"ToggleCheats", KeyCode::Key(Qt::Key_C), CTRL, 1, QT_TRANSLATE_NOOP("Hotkeys", "チート切替")},  // 90
    {"NewLuaScript", {}, NONE, 1, QT_TRANSLATE_NOOP("Hotkeys", "新規Luaウィンドウ")},                // 91
    {"CloseLuaScripts", {}, NONE, 1, QT_TRANSLATE_NOOP("Hotkeys", "Luaウィンドウ全閉")},             // 92
    {"MostRecentLuaScript", {}, NONE, 1, QT_TRANSLATE_NOOP("Hotkeys", "最近のLuaスクリプト")},       // 93
    {"IncreaseVolume", {}, NONE, 1, QT_TRANSLATE_NOOP("Hotkeys", "音量上げる")},                     // 94
    {"DecreaseVolume", {}, NONE, 1, QT_TRANSLATE_NOOP("Hotkeys", "音量下げる")},                     // 95
    {"Toggle Main GPU", {}, NONE, 6, QT_TRANSLATE_NOOP("Hotkeys", "メインGPU切替")},                 // 96
    {"Toggle Main BG 0 Layer", {}, NONE, 6, QT_TRANSLATE_NOOP("Hotkeys", "メインBG0レイヤー切替")},  // 97
    {"Toggle Main BG 1 Layer", {}, NONE, 6, QT_TRANSLATE_NOOP("Hotkeys", "メインBG1レイヤー切替")},  // 98
    {"Toggle Main BG 2 Layer", {}, NONE, 6, QT_TRANSLATE_NOOP("Hotkeys", "メインBG2レイヤー切替")},  // 99
    {"Toggle Main BG 3 Layer", {}, NONE, 6, QT_TRANSLATE_NOOP("Hotkeys", "メインBG3レイヤー切替")},  // 100
    {"Toggle Main OBJ Layer", {}, NONE, 6, QT_TRANSLATE_NOOP("Hotkeys", "メインOBJレイヤー切替")},   // 101
    {"Toggle Sub GPU", {}, NONE, 6, QT_TRANSLATE_NOOP("Hotkeys", "サブGPU切替")},                    // 102
    {"Toggle Sub BG 0 Layer", {}, NONE, 6, QT_TRANSLATE_NOOP("Hotkeys", "サブBG0レイヤー切替")},     // 103
    {"Toggle Sub BG 1 Layer", {}, NONE, 6, QT_TRANSLATE_NOOP("Hotkeys", "サブBG1レイヤー切替")},     // 104
    {"Toggle Sub BG 2 Layer", {}, NONE, 6, QT_TRANSLATE_NOOP("Hotkeys", "サブBG2レイヤー切替")},     // 105
    {"Toggle Sub BG 3 Layer", {}, NONE, 6, QT_TRANSLATE_NOOP("Hotkeys", "サブBG3レイヤー切替")},     // 106
    {"Toggle Sub OBJ Layer", {}, NONE, 6, QT_TRANSLATE_NOOP("Hotkeys", "サブOBJレイヤー切替")},      // 107
};
// 108 ids minus the first 30 slot entries leaves 78 rows. This catches a missing or extra row at
// compile time, but not two rows in the wrong order.
static_assert(sizeof(NAMED) / sizeof(NAMED[0]) == HOTKEY_COUNT - HK_QUICK_SAVE);

// Tells which hotkeys act when their key is let go. Besides the held functions these are the
// twelve turbo ids, 61 to 72, tested as a range because just the first of them has an enumerator.
bool HasRelease(int id) {
    return id == HK_FRAME_ADVANCE || id == HK_FAST_FORWARD || id == HK_MICROPHONE ||
           (id >= HK_TURBO_RIGHT && id < HK_TURBO_RIGHT + 12) || id == HK_AUTO_HOLD ||
           id == HK_LCDS_LAYOUT_MODE || id == HK_LCDS_SWAP;
}
// The two screen layout hotkeys run on release alone, so DispatchHotkeyDown passes them over and
// DispatchHotkeyUp runs them.
bool HasPress(int id) {
    return id != HK_LCDS_LAYOUT_MODE && id != HK_LCDS_SWAP;
}

} // namespace

// Builds the whole table anew: assign discards what it held, including changed bindings, so stored
// settings have to be applied after this call.
void InitHotkeyTable(HotkeyTable& table) {
    table.assign(HOTKEY_COUNT, HotkeyEntry{});
    for (int n = 0; n < 10; n++) {
        // Slot 0 takes F10 because there is no F0. For the rest n - 1 is the offset from F1: n = 1
        // gives F1 and n = 9 gives F9.
        const KeyCode fkey = KeyCode::Key(n == 0 ? Qt::Key_F10 : (Qt::Key)(Qt::Key_F1 + n - 1));
        const std::string digit = std::to_string(n);
        // The values follow the field order of HotkeyEntry, so reordering its fields would break
        // these lists. The last one, param, hands the slot number to the handler.
        table[HK_SAVE_TO_SLOT_0 + n] = {fkey,
                                        Qt::ShiftModifier,
                                        0,
                                        true,
                                        false,
                                        3,
                                        HOTKEY_SLOT_FAMILY_NAMES[0] + (" " + digit),
                                        "SaveToSlot" + digit,
                                        n};
        // Shares its function key with the save entry of the same slot. Saving needs Shift and
        // loading needs no modifier, and the exact comparison at dispatch keeps them apart.
        table[HK_LOAD_FROM_SLOT_0 + n] = {
            fkey, {}, 0, true, false, 3, HOTKEY_SLOT_FAMILY_NAMES[1] + (" " + digit), "LoadFromSlot" + digit,
            n};
        // Qt numbers the digit keys consecutively, so adding n to Key_0 gives the key of that
        // digit.
        table[HK_SELECT_SLOT_0 + n] = {KeyCode::Key((Qt::Key)(Qt::Key_0 + n)),
                                       {},
                                       0,
                                       true,
                                       false,
                                       4,
                                       HOTKEY_SLOT_FAMILY_NAMES[2] + (" " + digit),
                                       "SelectSlot" + digit,
                                       n};
    }
    // Ids start at 30 here while the rows start at 0: id 41, Reset, reads row 11. These entries
    // get param 0.
    for (int i = HK_QUICK_SAVE; i < HOTKEY_COUNT; i++) {
        const NamedDefault& d = NAMED[i - HK_QUICK_SAVE];
        table[i] = {d.key, d.modifiers, 0, HasPress(i), HasRelease(i), d.page, d.name, d.iniKey, 0};
    }
}

// Walks the whole table without stopping at a match, so several hotkeys with the same key and
// modifiers all run.
int DispatchHotkeyDown(const HotkeyTable& table, KeyCode code, Qt::KeyboardModifiers modifiers,
                       bool justPressed, const std::function<void(int, int, bool)>& onPress) {
    // Unassigned entries hold the empty code, so without this return an empty code would match
    // every one of them that has no modifiers.
    if (code.Disables()) return 0;
    int ran = 0;
    for (size_t i = 0; i < table.size(); i++) {
        const HotkeyEntry& e = table[i];
        // Modifiers must be equal, not merely included: Ctrl+Shift+R runs ReloadROM but not Reset,
        // whose entry has Ctrl alone.
        if (e.key == code && e.modifiers == modifiers && !e.unknownModifiers && e.hasPress) {
            onPress((int)i, e.param, justPressed);
            ran++;
        }
    }
    return ran;
}

// Ignoring modifiers lets a held function end even if Ctrl or Shift was let go before the key. It
// also means a release can come without a press: Shift+Tab does not start the default FastForward,
// yet letting Tab go runs its release, so handlers must cope with that.
int DispatchHotkeyUp(const HotkeyTable& table, KeyCode code, const std::function<void(int, int)>& onRelease) {
    if (code.IsNone()) return 0;
    int ran = 0;
    for (size_t i = 0; i < table.size(); i++) {
        const HotkeyEntry& e = table[i];
        if (e.key == code && e.hasRelease) {
            onRelease((int)i, e.param);
            ran++;
        }
    }
    return ran;
}

// A period of 0 becomes 1, and the delay is raised to at least the period: (0, 0) gives 1 and 1,
// (50, 20) gives 50 and 50. Scan itself reads just the delay; the period is there for whoever
// paces the scans.
void HotkeyRepeatScanner::SetTiming(u32 periodMs, u32 delayMs) {
    period = periodMs ? periodMs : 1;
    delay = delayMs < period ? period : delayMs;
}

// Finds the state of a code or appends a new one. The caller must make sure there is room for it.
// The reference holds until the next Scan, which may move states.
HotkeyRepeatScanner::KeyRepeatState& HotkeyRepeatScanner::StateOf(KeyCode code) {
    for (int i = 0; i < stateCount; i++)
        if (states[i].code == code) return states[i];
    KeyRepeatState& s = states[stateCount++];
    // The slot may still contain a state that an earlier compaction left behind, so it is reset
    // before use.
    s = KeyRepeatState{};
    s.code = code;
    return s;
}

// Works in two passes: first it drops the states of keys the table no longer binds, then it visits
// the bound keys in table order. Events are appended and the vector is not cleared here, so the
// caller has to empty it between scans.
void HotkeyRepeatScanner::Scan(u32 now, bool active, const HotkeyTable& table,
                               const std::function<bool(KeyCode)>& isDown, std::vector<HotkeyEvent>& events) {
    // A key unbound since the last scan (the hotkey dialog) is let go if it was down.
    for (int i = 0; i < stateCount; i++)
        states[i].bound = false;
    for (const HotkeyEntry& e : table)
        for (int i = 0; i < stateCount; i++)
            if (states[i].code == e.key) states[i].bound = true;
    int kept = 0;
    for (int i = 0; i < stateCount; i++) {
        if (!states[i].bound) {
            // The state is about to be dropped, so this is the last chance to report the release;
            // without it a held function would stay on.
            if (states[i].pressed) events.push_back({states[i].code, false, false, 1});
            continue;
        }
        // Closes the gaps in place. kept never exceeds i, so no unread state is overwritten: of A,
        // B, C with B unbound, C moves to index 1 and two remain.
        states[kept++] = states[i];
    }
    stateCount = kept;
    for (size_t n = 0; n < table.size(); n++) {
        const KeyCode code = table[n].key;
        if (code.Disables()) continue;
        // A key shared by several entries is handled at the first of them. F1 stands in entries 1
        // and 11 by default; handling it twice would push two repeats per scan while it is held.
        bool earlier = false;
        for (size_t m = 0; m < n && !earlier; m++)
            earlier = table[m].key == code;
        if (earlier || stateCount == HOTKEY_COUNT) continue;
        KeyRepeatState& r = StateOf(code);
        // While inactive, keys count as up without asking isDown, so a key held when input goes
        // inactive gets its release at the next scan.
        if (!active || !isDown(code)) {
            // Reset at every scan that finds the key up, so a count never carries over from one
            // hold to the next.
            r.count = 1;
            if (r.pressed) events.push_back({code, false, false, 1});
            r.pressed = false;
            continue;
        }
        // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 gives 32.
        // It must come before firstTime is overwritten below, as the press branch needs the time
        // since the previous press.
        const u32 elapsed = now - r.firstTime;
        if (r.pressed) {
            // firstTime stays at the press during a hold. With a delay of 500 and a press at 1000,
            // a scan at 1400 is silent, and from 1500 on each scan sends a repeat.
            if (elapsed < delay) continue;
            // The count stops at 0xFFFF instead of wrapping to 0.
            if (r.count != 0xFFFF) r.count++;
            events.push_back({code, true, true, r.count});
        } else {
            r.firstTime = now;
            // A press starts with count 1, or with 2 if at least the delay has passed since the
            // previous press began.
            if (elapsed >= delay && r.count != 0xFFFF) r.count++;
            events.push_back({code, true, false, r.count});
            r.pressed = true;
        }
    }
}
