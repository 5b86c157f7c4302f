/*
 * Warning colours for bindings are worked out here, and bindings are moved between the live tables
 * and the settings file. The two colour functions test in order of weight: reserved by the system,
 * in conflict with the other table, double within its own table, then normal. They expect the
 * binding in question to be in its own table already, so one match is the binding itself and two
 * mean a double. The save functions turn automatic saving off, set the values and then save once.
 */
#include "frontend/qt/dialogs/key_names.h"
#include "frontend/qt/ini_settings.h"

#include "frontend/qt/ini_file.h"
#include "frontend/qt/ini_keys.h"

namespace {

KeyCode Key(Qt::Key k) {
    return KeyCode::Key(k);
}

// Keys the system keeps for itself whatever the modifiers: Ctrl, Alt (either side alike, not each
// side alone), Caps Lock, Print Screen, the Windows and Applications keys, Sleep, Num Lock and
// Scroll Lock.
bool IsReservedKey(KeyCode code) {
    static constexpr Qt::Key RESERVED[] = {
        Qt::Key_Control, Qt::Key_Alt,  Qt::Key_CapsLock, Qt::Key_Print,   Qt::Key_Super_L,
        Qt::Key_Super_R, Qt::Key_Menu, Qt::Key_Sleep,    Qt::Key_NumLock, Qt::Key_ScrollLock};
    for (Qt::Key r : RESERVED)
        if (code == Key(r)) return true;
    return false;
}

// Shift, Ctrl or Alt bound without a side: the modifier it is.
Qt::KeyboardModifiers ModifierOf(KeyCode code) {
    if (code == Key(Qt::Key_Shift)) return Qt::ShiftModifier;
    if (code == Key(Qt::Key_Control)) return Qt::ControlModifier;
    if (code == Key(Qt::Key_Alt)) return Qt::AltModifier;
    return {};
}

// The entry and the combination would both fire on one press.
bool HotkeyConflicts(const HotkeyEntry& e, KeyCode code, Qt::KeyboardModifiers modifiers) {
    // Hotkeys that are switched off do not clash with one another, however many there are.
    if (code.Disables()) return false;
    // An entry with modifier bits the program does not know is not an exact match for a known
    // combination.
    if (e.key == code && e.modifiers == modifiers && !e.unknownModifiers) return true;
    // Shift bound alone clashes with an entry on Shift+F1, because Shift goes down on the way to
    // it.
    if (ModifierOf(code) && (e.modifiers & ModifierOf(code))) return true;
    // The same clash seen from the other side: Shift+F1 is being tested and the entry is Shift
    // alone.
    if (ModifierOf(e.key) && (modifiers & ModifierOf(e.key))) return true;
    return false;
}

} // namespace

u32 PadKeyColour(KeyCode code, const KeyCode* pad, int padCount, const HotkeyTable& hotkeys) {
    if (IsReservedKey(code)) return KEY_COLOUR_RESERVED;
    // Returned before the counting, since empty slots would otherwise match each other and show as
    // doubles.
    if (code.Disables()) return KEY_COLOUR_NORMAL;
    for (const HotkeyEntry& e : hotkeys) {
        // A pad key meets a hotkey on the same key when that hotkey needs no modifiers. Shift as a
        // pad key also meets each hotkey that uses Shift.
        if ((e.key == code && !e.modifiers && !e.unknownModifiers) ||
            (code == Key(Qt::Key_Shift) && (e.modifiers & Qt::ShiftModifier)) ||
            (code == Key(Qt::Key_Alt) && (e.modifiers & Qt::AltModifier)))
            return KEY_COLOUR_CONFLICT;
    }
    // The slot being coloured is in pad and counts as 1; a second slot on the same code makes 2.
    int n = 0;
    for (int i = 0; i < padCount; i++)
        n += pad[i] == code;
    return n >= 2 ? KEY_COLOUR_DOUBLE : KEY_COLOUR_NORMAL;
}

// A clash with the pad is reported before a double among the hotkeys, so a binding with both
// problems shows the conflict colour.
u32 HotkeyColour(KeyCode code, Qt::KeyboardModifiers modifiers, const KeyCode* pad, int padCount,
                 const HotkeyTable& hotkeys) {
    if (IsReservedKey(code)) return KEY_COLOUR_RESERVED;
    // Extra modifiers do not matter here, so Alt+Shift+F4 is reserved too. The tests for Ctrl+O
    // and the Alt list below want exactly that modifier, so Ctrl+Shift+O passes.
    if (code == Key(Qt::Key_F4) && (modifiers & Qt::AltModifier)) return KEY_COLOUR_RESERVED;
    if (code == Key(Qt::Key_O) && modifiers == Qt::ControlModifier) return KEY_COLOUR_RESERVED;
    if (modifiers == Qt::AltModifier) {
        static constexpr Qt::Key ALT_RESERVED[] = {
            Qt::Key_A,      Qt::Key_E,     Qt::Key_R,  Qt::Key_T,           Qt::Key_F5,
            Qt::Key_F7,     Qt::Key_F8,    Qt::Key_F9, Qt::Key_BracketLeft, Qt::Key_BracketRight,
            Qt::Key_Return, Qt::Key_Delete};
        for (Qt::Key r : ALT_RESERVED)
            if (code == Key(r)) return KEY_COLOUR_RESERVED;
    }
    // An unbound hotkey meets no unbound pad slot.
    if (!modifiers && !code.Disables())
        for (int i = 0; i < padCount; i++)
            if (pad[i] == code) return KEY_COLOUR_CONFLICT;
    // The entry's own exact match gives 1. Two entries on Ctrl+F5 give 2, and both rows get the
    // double colour.
    int n = 0;
    for (const HotkeyEntry& e : hotkeys)
        n += HotkeyConflicts(e, code, modifiers);
    return n >= 2 ? KEY_COLOUR_DOUBLE : KEY_COLOUR_NORMAL;
}

void LoadHotkeyConfig(const IniFile& ini, HotkeyTable& table) {
    for (HotkeyEntry& e : table) {
        // The sign is tested on the wide value, so a stored 65535 still counts as a number and is
        // not taken for -1 by the cast to 16 bits.
        const s64 key = ini.Get(Setting::HOTKEY, e.iniKey);
        if (key >= 0) e.key = KeyFromIni((u16)key);
        const s64 mod = ini.Get(Setting::HOTKEY, e.iniKey + " MOD");
        // Bits without a known modifier are put into unknownModifiers, from where
        // SaveHotkeyConfig() writes them back.
        if (mod >= 0) e.modifiers = ModifiersFromIni((u16)mod, e.unknownModifiers);
    }
}

void SaveHotkeyConfig(IniFile& ini, const HotkeyTable& table) {
    // With automatic saving off, the loop does not write the file for each of its values; the
    // closing Save() does it once.
    ini.SetAutoSave(false);
    for (const HotkeyEntry& e : table) {
        ini.Set(Setting::HOTKEY, KeyToIni(e.key), e.iniKey);
        ini.Set(Setting::HOTKEY, ModifiersToIni(e.modifiers, e.unknownModifiers), e.iniKey + " MOD");
    }
    ini.SetAutoSave(true);
    ini.Save();
}

void SavePadConfig(IniFile& ini, const HostInput& input) {
    ini.SetAutoSave(false);
    // PadSlotIniKeys runs parallel to input.pad, so both have to keep the same slot order.
    for (int i = 0; i < PAD_SLOT_COUNT; i++)
        ini.Set(Setting::PAD_KEY, KeyToIni(input.pad[i]), PadSlotIniKeys[i]);
    ini.Set(Setting::ALLOW_UP_AND_DOWN, input.allowUpAndDown);
    ini.Set(Setting::KILL_STYLUS_TOP_SCREEN, input.killStylusTopScreen);
    ini.Set(Setting::KILL_STYLUS_OFF_SCREEN, input.killStylusOffScreen);
    ini.SetAutoSave(true);
    ini.Save();
}
