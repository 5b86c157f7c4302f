#include "frontend/qt/dialogs/key_names.h"
#include "frontend/qt/ini_settings.h"

#include <cstdio>

#include "frontend/qt/ini_file.h"

namespace {

const char* const PAD_INPUT_NAMES[59] = {
    "Left",        "Right",        "Up",          "Down",         "POV Left", "POV Right",  "POV Up",
    "POV Down",    nullptr,        nullptr,       nullptr,        nullptr,    nullptr,      nullptr,
    nullptr,       nullptr,        nullptr,       nullptr,        nullptr,    nullptr,      nullptr,
    nullptr,       nullptr,        nullptr,       nullptr,        nullptr,    nullptr,      nullptr,
    nullptr,       nullptr,        nullptr,       nullptr,        nullptr,    nullptr,      nullptr,
    nullptr,       nullptr,        nullptr,       nullptr,        nullptr,    nullptr,      "Z -",
    "Z +",         "R Up",         "R Down",      "U Up",         "U Down",   "V Up",       "V Down",
    "POV Dn Left", "POV Dn Right", "POV Up Left", "POV Up Right", "X Rot Up", "X Rot Down", "Y Rot Up",
    "Y Rot Down",  "Z Rot Up",     "Z Rot Down"};

const char* KeyTableName(u16 code) {
    switch (code) {
    case 0:
    case 27:
        return "Disabled";
    case 3:
    case 19:
        return "Pause";
    case 8:
        return "Backspace";
    case 9:
        return "Tab";
    case 13:
        return "Enter";
    case 12:
    case 46:
        return "Delete";
    case 16:
        return "Shift";
    case 17:
        return "Control";
    case 18:
        return "Alt";
    case 20:
        return "Capslock";
    case 32:
        return "Space";
    case 33:
        return "PgUp";
    case 34:
        return "PgDn";
    case 35:
        return "End";
    case 36:
        return "Home";
    case 37:
        return "Left";
    case 38:
        return "Up";
    case 39:
        return "Right";
    case 40:
        return "Down";
    case 41:
        return "Select";
    case 42:
        return "Print";
    case 43:
        return "Execute";
    case 44:
        return "SnapShot";
    case 45:
        return "Insert";
    case 47:
        return "Help";
    case 91:
        return "LWinKey";
    case 92:
        return "RWinKey";
    case 93:
        return "AppKey";
    case 106:
        return "Numpad *";
    case 107:
        return "Numpad +";
    case 108:
        return "Separator";
    case 109:
        return "Numpad -";
    case 110:
        return "Numpad .";
    case 111:
        return "Numpad /";
    case 144:
        return "Num-lock";
    case 145:
        return "Scroll-lock";
    case 160:
        return "LShift";
    case 161:
        return "RShift";
    case 162:
        return "LCtrl";
    case 163:
        return "RCtrl";
    case 164:
        return "LAlt";
    case 165:
        return "RAlt";
    case 186:
        return "Semi-Colon";
    case 187:
        return "=";
    case 188:
        return "Comma";
    case 189:
        return "-";
    case 190:
        return "Period";
    case 191:
        return "/";
    case 192:
        return "`";
    case 219:
        return "[";
    case 220:
        return "\\";
    case 221:
        return "]";
    case 222:
        return "Apostrophe";
    default:
        return nullptr;
    }
}

// Keys the system keeps for itself whatever the modifiers: Ctrl, Alt, Caps Lock, Print Screen,
// the Windows and Applications keys, Sleep, Num Lock and Scroll Lock.
bool IsReservedKey(u16 code) {
    static constexpr u16 RESERVED[] = {17, 18, 20, 44, 91, 92, 93, 95, 144, 145};
    for (u16 r : RESERVED)
        if (code == r) return true;
    return false;
}

bool IsModifierKey(u16 code) {
    return code == 16 || code == 17 || code == 18;
}

u16 ModifierBitOf(u16 code) {
    return code == 16 ? MOD_SHIFT : code == 17 ? MOD_CTRL : code == 18 ? MOD_ALT : 0;
}

// The entry and the combination would both fire on one press.
bool HotkeyConflicts(const HotkeyEntry& e, u16 code, u16 modifiers) {
    if (code == 0 || code == 27) return false;
    if (e.key == code && e.modifiers == modifiers) return true;
    if (IsModifierKey(code) && (e.modifiers & ModifierBitOf(code))) return true;
    if (IsModifierKey(e.key) && (modifiers & ModifierBitOf(e.key))) return true;
    return false;
}

} // namespace

std::string KeyCodeName(u16 code) {
    char text[48];
    if (code & 0x8000) {
        const int pad = (code >> 8) & 0xF, input = code & 0xFF;
        if (input >= 8 && input <= 40)
            std::snprintf(text, sizeof(text), "(J%x)Button %d", pad, input - 8);
        else if (input < 59)
            std::snprintf(text, sizeof(text), "(J%x)%s", pad, PAD_INPUT_NAMES[input]);
        else
            std::snprintf(text, sizeof(text), "(J%x)#[%d]", pad, input);
        return text;
    }
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return std::string(1, (char)code);
    if (code >= 96 && code <= 105) {
        std::snprintf(text, sizeof(text), "Numpad-%c", '0' + (code - 96));
        return text;
    }
    if (code >= 112 && code <= 123) {
        std::snprintf(text, sizeof(text), "F%d", code - 111);
        return text;
    }
    if (code <= 222)
        if (const char* name = KeyTableName(code)) return name;
    std::snprintf(text, sizeof(text), "#%d", code);
    return text;
}

std::string HotkeyName(u16 code, u16 modifiers) {
    if (code == 0 || code == 27) return KeyCodeName(code);
    if (code == 16) return "Shift";
    if (code == 17) return "Control";
    if (code == 18) return "Alt";
    std::string s;
    if (modifiers & MOD_CTRL) s += "Ctrl + ";
    if (modifiers & MOD_ALT) s += "Alt + ";
    if (modifiers & MOD_SHIFT) s += "Shift + ";
    return s + KeyCodeName(code);
}

u32 PadKeyColour(u16 code, const u16* pad, int padCount, const HotkeyTable& hotkeys) {
    if (IsReservedKey(code)) return KEY_COLOUR_RESERVED;
    if (code != 0 && code != 27)
        for (const HotkeyEntry& e : hotkeys) {
            if ((e.key == code && e.modifiers == 0) || (code == 16 && (e.modifiers & MOD_SHIFT)) ||
                (code == 18 && (e.modifiers & MOD_ALT)))
                return KEY_COLOUR_CONFLICT;
        }
    if (code == 0 || code == 27) return KEY_COLOUR_NORMAL;
    int n = 0;
    for (int i = 0; i < padCount; i++)
        n += pad[i] == code;
    return n >= 2 ? KEY_COLOUR_DOUBLE : KEY_COLOUR_NORMAL;
}

u32 HotkeyColour(u16 code, u16 modifiers, const u16* pad, int padCount, const HotkeyTable& hotkeys) {
    if (IsReservedKey(code)) return KEY_COLOUR_RESERVED;
    if (code == 115 && (modifiers & MOD_ALT)) return KEY_COLOUR_RESERVED;
    if (code == 'O' && modifiers == MOD_CTRL) return KEY_COLOUR_RESERVED;
    if (modifiers == MOD_ALT) {
        static constexpr u16 ALT_RESERVED[] = {'A', 'E', 'R', 'T', 116, 118, 119, 120, 219, 221, 13, 46};
        for (u16 r : ALT_RESERVED)
            if (code == r) return KEY_COLOUR_RESERVED;
    }
    if (modifiers == 0)
        for (int i = 0; i < padCount; i++)
            if (pad[i] == code) return KEY_COLOUR_CONFLICT;
    int n = 0;
    for (const HotkeyEntry& e : hotkeys)
        n += HotkeyConflicts(e, code, modifiers);
    return n >= 2 ? KEY_COLOUR_DOUBLE : KEY_COLOUR_NORMAL;
}

void LoadHotkeyConfig(const IniFile& ini, HotkeyTable& table) {
    for (HotkeyEntry& e : table) {
        const s64 key = ini.Get(Setting::HOTKEY, e.iniKey);
        if (key >= 0) e.key = (u16)key;
        const s64 mod = ini.Get(Setting::HOTKEY, e.iniKey + " MOD");
        if (mod >= 0) e.modifiers = (u16)mod;
    }
}

void SaveHotkeyConfig(IniFile& ini, const HotkeyTable& table) {
    ini.SetAutoSave(false);
    for (const HotkeyEntry& e : table) {
        ini.Set(Setting::HOTKEY, e.key, e.iniKey);
        ini.Set(Setting::HOTKEY, e.modifiers, e.iniKey + " MOD");
    }
    ini.SetAutoSave(true);
    ini.Save();
}

void SavePadConfig(IniFile& ini, const HostInput& input) {
    ini.SetAutoSave(false);
    for (int i = 0; i < PAD_SLOT_COUNT; i++)
        ini.Set(Setting::PAD_KEY, input.pad[i], PadSlotIniKeys[i]);
    ini.Set(Setting::ALLOW_UP_AND_DOWN, input.allowUpAndDown);
    ini.Set(Setting::KILL_STYLUS_TOP_SCREEN, input.killStylusTopScreen);
    ini.Set(Setting::KILL_STYLUS_OFF_SCREEN, input.killStylusOffScreen);
    ini.SetAutoSave(true);
    ini.Save();
}
