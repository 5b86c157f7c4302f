#include "frontend/qt/hotkeys.h"

// Marks the names for the translation, which the dialog looks up (lupdate reads the marker).
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, text) text
#endif

const char* const HOTKEY_SLOT_FAMILY_NAMES[3] = {QT_TRANSLATE_NOOP("Hotkeys", "スロットに保存"),
                                                 QT_TRANSLATE_NOOP("Hotkeys", "スロットから読込"),
                                                 QT_TRANSLATE_NOOP("Hotkeys", "保存スロット選択")};

namespace {

struct NamedDefault {
    const char* iniKey;
    u16 key;
    u16 modifiers;
    int page;
    const char* name;
};

// Entries 30-107 in table order.
const NamedDefault NAMED[] = {
    {"QuickSave", 0x49, 0, 4, QT_TRANSLATE_NOOP("Hotkeys", "クイックセーブ")},                     // 30
    {"QuickLoad", 0x50, 0, 4, QT_TRANSLATE_NOOP("Hotkeys", "クイックロード")},                     // 31
    {"NextSaveSlot", 0x00, 0, 4, QT_TRANSLATE_NOOP("Hotkeys", "次のセーブスロット")},              // 32
    {"PreviousSaveSlot", 0x00, 0, 4, QT_TRANSLATE_NOOP("Hotkeys", "前のセーブスロット")},          // 33
    {"Rotate0", 0x00, 0, 6, QT_TRANSLATE_NOOP("Hotkeys", "回転 0度")},                             // 34
    {"Rotate90", 0x00, 0, 6, QT_TRANSLATE_NOOP("Hotkeys", "回転 90度")},                           // 35
    {"Rotate180", 0x00, 0, 6, QT_TRANSLATE_NOOP("Hotkeys", "回転 180度")},                         // 36
    {"Rotate270", 0x00, 0, 6, QT_TRANSLATE_NOOP("Hotkeys", "回転 270度")},                         // 37
    {"Toggle Cursor", 0x00, 0, 6, QT_TRANSLATE_NOOP("Hotkeys", "カーソル切替")},                   // 38
    {"OpenROM", 0x4F, 2, 0, QT_TRANSLATE_NOOP("Hotkeys", "ROM開く")},                              // 39
    {"ReloadROM", 0x52, 6, 0, QT_TRANSLATE_NOOP("Hotkeys", "ROM再読込")},                          // 40
    {"Reset", 0x52, 2, 0, QT_TRANSLATE_NOOP("Hotkeys", "リセット")},                               // 41
    {"Pause", 0x13, 0, 0, QT_TRANSLATE_NOOP("Hotkeys", "一時停止")},                               // 42
    {"CpuMode", 0x91, 0, 0, QT_TRANSLATE_NOOP("Hotkeys", "CPUモード")},                            // 43
    {"JitBlockSizeDec", 0x6D, 2, 0, QT_TRANSLATE_NOOP("Hotkeys", "JITブロックサイズ減少")},        // 44
    {"JitBlockSizeInc", 0x6B, 2, 0, QT_TRANSLATE_NOOP("Hotkeys", "JITブロックサイズ増加")},        // 45
    {"FrameAdvance", 0x4E, 0, 0, QT_TRANSLATE_NOOP("Hotkeys", "コマ送り")},                        // 46
    {"FastForward", 0x09, 0, 0, QT_TRANSLATE_NOOP("Hotkeys", "早送り")},                           // 47
    {"FastForwardToggle", 0x00, 0, 0, QT_TRANSLATE_NOOP("Hotkeys", "早送り切替")},                 // 48
    {"IncreaseSpeed", 0xBB, 0, 0, QT_TRANSLATE_NOOP("Hotkeys", "速度上げる")},                     // 49
    {"DecreaseSpeed", 0xBD, 0, 0, QT_TRANSLATE_NOOP("Hotkeys", "速度下げる")},                     // 50
    {"FrameLimitToggle", 0x00, 0, 0, QT_TRANSLATE_NOOP("Hotkeys", "FPS制限切替")},                 // 51
    {"Microphone", 0x00, 0, 0, QT_TRANSLATE_NOOP("Hotkeys", "マイク")},                            // 52
    {"Mic Prev Sample", 0x00, 0, 0, QT_TRANSLATE_NOOP("Hotkeys", "マイク前サンプル")},             // 53
    {"Mic Next Sample", 0x00, 0, 0, QT_TRANSLATE_NOOP("Hotkeys", "マイク次サンプル")},             // 54
    {"IncreasePressure", 0xBB, 4, 0, QT_TRANSLATE_NOOP("Hotkeys", "筆圧上げる")},                  // 55
    {"DecreasePressure", 0xBD, 4, 0, QT_TRANSLATE_NOOP("Hotkeys", "筆圧下げる")},                  // 56
    {"PlayMovie", 0x00, 0, 2, QT_TRANSLATE_NOOP("Hotkeys", "ムービー再生")},                       // 57
    {"RecordMovie", 0x00, 0, 2, QT_TRANSLATE_NOOP("Hotkeys", "ムービー録画")},                     // 58
    {"StopMovie", 0x00, 0, 2, QT_TRANSLATE_NOOP("Hotkeys", "ムービー停止")},                       // 59
    {"ToggleReadOnly", 0x00, 0, 2, QT_TRANSLATE_NOOP("Hotkeys", "読取専用切替")},                  // 60
    {"TurboRight", 0x00, 0, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 右")},                           // 61
    {"TurboLeft", 0x00, 0, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 左")},                            // 62
    {"TurboDown", 0x00, 0, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 下")},                            // 63
    {"TurboUp", 0x00, 0, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 上")},                              // 64
    {"TurboSelect", 0x00, 0, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 Select")},                      // 65
    {"TurboStart", 0x00, 0, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 Start")},                        // 66
    {"TurboB", 0x00, 0, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 B")},                                // 67
    {"TurboA", 0x00, 0, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 A")},                                // 68
    {"TurboY", 0x00, 0, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 Y")},                                // 69
    {"TurboX", 0x00, 0, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 X")},                                // 70
    {"TurboR", 0x00, 0, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 R")},                                // 71
    {"TurboL", 0x00, 0, 5, QT_TRANSLATE_NOOP("Hotkeys", "連射 L")},                                // 72
    {"AutoHold", 0x00, 0, 0, QT_TRANSLATE_NOOP("Hotkeys", "オートホールド")},                      // 73
    {"AutoHoldClear", 0x00, 0, 0, QT_TRANSLATE_NOOP("Hotkeys", "オートホールド解除")},             // 74
    {"ToggleRasterizer", 0x6D, 0, 6, QT_TRANSLATE_NOOP("Hotkeys", "ラスタライザ切替")},            // 75
    {"SaveScreenshotas", 0x7B, 0, 1, QT_TRANSLATE_NOOP("Hotkeys", "スクリーンショット保存")},      // 76
    {"QuickScreenshot", 0x7B, 2, 1, QT_TRANSLATE_NOOP("Hotkeys", "クイックスクリーンショット")},   // 77
    {"RecordWAV", 0x00, 0, 2, QT_TRANSLATE_NOOP("Hotkeys", "WAV録音")},                            // 78
    {"RecordAVI", 0x00, 0, 2, QT_TRANSLATE_NOOP("Hotkeys", "AVI録画")},                            // 79
    {"ToggleFrameDisplay", 0xBE, 0, 1, QT_TRANSLATE_NOOP("Hotkeys", "フレーム表示切替")},          // 80
    {"ToggleFPSDisplay", 0x00, 0, 1, QT_TRANSLATE_NOOP("Hotkeys", "FPS表示切替")},                 // 81
    {"ToggleInputDisplay", 0xBC, 0, 1, QT_TRANSLATE_NOOP("Hotkeys", "入力表示切替")},              // 82
    {"ToggleLagDisplay", 0x00, 0, 1, QT_TRANSLATE_NOOP("Hotkeys", "ラグ表示切替")},                // 83
    {"ResetLagCounter", 0x00, 0, 1, QT_TRANSLATE_NOOP("Hotkeys", "ラグカウンタリセット")},         // 84
    {"StylusAutoHold", 0x00, 0, 1, QT_TRANSLATE_NOOP("Hotkeys", "タッチペンオートホールド")},      // 85
    {"LCDsLayoutMode", 0x23, 0, 1, QT_TRANSLATE_NOOP("Hotkeys", "画面配置モード")},                // 86
    {"LCDsSwap", 0x22, 0, 1, QT_TRANSLATE_NOOP("Hotkeys", "画面入替")},                            // 87
    {"ListCheats", 0x4C, 2, 1, QT_TRANSLATE_NOOP("Hotkeys", "チート一覧")},                        // 88
    {"SearchCheats", 0x53, 2, 1, QT_TRANSLATE_NOOP("Hotkeys", "チート検索")},                      // 89
    {"ToggleCheats", 0x43, 2, 1, QT_TRANSLATE_NOOP("Hotkeys", "チート切替")},                      // 90
    {"NewLuaScript", 0x00, 0, 1, QT_TRANSLATE_NOOP("Hotkeys", "新規Luaウィンドウ")},               // 91
    {"CloseLuaScripts", 0x00, 0, 1, QT_TRANSLATE_NOOP("Hotkeys", "Luaウィンドウ全閉")},            // 92
    {"MostRecentLuaScript", 0x00, 0, 1, QT_TRANSLATE_NOOP("Hotkeys", "最近のLuaスクリプト")},      // 93
    {"IncreaseVolume", 0x00, 0, 1, QT_TRANSLATE_NOOP("Hotkeys", "音量上げる")},                    // 94
    {"DecreaseVolume", 0x00, 0, 1, QT_TRANSLATE_NOOP("Hotkeys", "音量下げる")},                    // 95
    {"Toggle Main GPU", 0x00, 0, 6, QT_TRANSLATE_NOOP("Hotkeys", "メインGPU切替")},                // 96
    {"Toggle Main BG 0 Layer", 0x00, 0, 6, QT_TRANSLATE_NOOP("Hotkeys", "メインBG0レイヤー切替")}, // 97
    {"Toggle Main BG 1 Layer", 0x00, 0, 6, QT_TRANSLATE_NOOP("Hotkeys", "メインBG1レイヤー切替")}, // 98
    {"Toggle Main BG 2 Layer", 0x00, 0, 6, QT_TRANSLATE_NOOP("Hotkeys", "メインBG2レイヤー切替")}, // 99
    {"Toggle Main BG 3 Layer", 0x00, 0, 6, QT_TRANSLATE_NOOP("Hotkeys", "メインBG3レイヤー切替")}, // 100
    {"Toggle Main OBJ Layer", 0x00, 0, 6, QT_TRANSLATE_NOOP("Hotkeys", "メインOBJレイヤー切替")},  // 101
    {"Toggle Sub GPU", 0x00, 0, 6, QT_TRANSLATE_NOOP("Hotkeys", "サブGPU切替")},                   // 102
    {"Toggle Sub BG 0 Layer", 0x00, 0, 6, QT_TRANSLATE_NOOP("Hotkeys", "サブBG0レイヤー切替")},    // 103
    {"Toggle Sub BG 1 Layer", 0x00, 0, 6, QT_TRANSLATE_NOOP("Hotkeys", "サブBG1レイヤー切替")},    // 104
    {"Toggle Sub BG 2 Layer", 0x00, 0, 6, QT_TRANSLATE_NOOP("Hotkeys", "サブBG2レイヤー切替")},    // 105
    {"Toggle Sub BG 3 Layer", 0x00, 0, 6, QT_TRANSLATE_NOOP("Hotkeys", "サブBG3レイヤー切替")},    // 106
    {"Toggle Sub OBJ Layer", 0x00, 0, 6, QT_TRANSLATE_NOOP("Hotkeys", "サブOBJレイヤー切替")},     // 107
};
static_assert(sizeof(NAMED) / sizeof(NAMED[0]) == HOTKEY_COUNT - HK_QUICK_SAVE);

bool HasRelease(int id) {
    return id == HK_FRAME_ADVANCE || id == HK_FAST_FORWARD || id == HK_MICROPHONE ||
           (id >= HK_TURBO_RIGHT && id < HK_TURBO_RIGHT + 12) || id == HK_AUTO_HOLD ||
           id == HK_LCDS_LAYOUT_MODE || id == HK_LCDS_SWAP;
}
bool HasPress(int id) {
    return id != HK_LCDS_LAYOUT_MODE && id != HK_LCDS_SWAP;
}

constexpr u16 KEY_F1 = 0x70, KEY_F10 = 0x79, KEY_ESCAPE = 0x1B;

} // namespace

void InitHotkeyTable(HotkeyTable& table) {
    table.assign(HOTKEY_COUNT, HotkeyEntry{});
    for (int n = 0; n < 10; n++) {
        const u16 fkey = n == 0 ? KEY_F10 : (u16)(KEY_F1 + n - 1);
        const std::string digit = std::to_string(n);
        table[HK_SAVE_TO_SLOT_0 + n] = {fkey,
                                        MOD_SHIFT,
                                        true,
                                        false,
                                        3,
                                        HOTKEY_SLOT_FAMILY_NAMES[0] + (" " + digit),
                                        "SaveToSlot" + digit,
                                        n};
        table[HK_LOAD_FROM_SLOT_0 + n] = {
            fkey, 0, true, false, 3, HOTKEY_SLOT_FAMILY_NAMES[1] + (" " + digit), "LoadFromSlot" + digit, n};
        table[HK_SELECT_SLOT_0 + n] = {
            (u16)(0x30 + n),      0, true, false, 4, HOTKEY_SLOT_FAMILY_NAMES[2] + (" " + digit),
            "SelectSlot" + digit, n};
    }
    for (int i = HK_QUICK_SAVE; i < HOTKEY_COUNT; i++) {
        const NamedDefault& d = NAMED[i - HK_QUICK_SAVE];
        table[i] = {d.key, d.modifiers, HasPress(i), HasRelease(i), d.page, d.name, d.iniKey, 0};
    }
}

int DispatchHotkeyDown(const HotkeyTable& table, u16 code, u16 modifiers, bool justPressed,
                       const std::function<void(int, int, bool)>& onPress) {
    if (code == 0 || code == KEY_ESCAPE) return 0;
    int ran = 0;
    for (size_t i = 0; i < table.size(); i++) {
        const HotkeyEntry& e = table[i];
        if (e.key == code && e.modifiers == modifiers && e.hasPress) {
            onPress((int)i, e.param, justPressed);
            ran++;
        }
    }
    return ran;
}

int DispatchHotkeyUp(const HotkeyTable& table, u16 code, const std::function<void(int, int)>& onRelease) {
    if (code == 0) return 0;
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

void HotkeyRepeatScanner::SetTiming(u32 periodMs, u32 delayMs) {
    period = periodMs ? periodMs : 1;
    delay = delayMs < period ? period : delayMs;
}

void HotkeyRepeatScanner::Scan(u32 now, bool active, u32 firstCode, u32 codeCount,
                               const std::function<bool(u16)>& isDown, std::vector<HotkeyEvent>& events) {
    KeyRepeatState* table = (firstCode & 0x8000) ? pads : keys;
    for (u32 i = 0; i < codeCount; i++) {
        const u16 code = (u16)(firstCode + i);
        KeyRepeatState& r = table[code & 0xFFF];
        if (!active || !isDown(code)) {
            r.count = 1;
            if (r.pressed) events.push_back({code, false, false, 1});
            r.pressed = false;
            continue;
        }
        const u32 elapsed = now - r.firstTime;
        if (r.pressed) {
            if (elapsed < delay) continue;
            if (r.count != 0xFFFF) r.count++;
            events.push_back({code, true, true, r.count});
        } else {
            r.firstTime = now;
            if (elapsed >= delay && r.count != 0xFFFF) r.count++;
            events.push_back({code, true, false, r.count});
            r.pressed = true;
        }
    }
}
