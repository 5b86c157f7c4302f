#pragma once
// What the key-capture controls show besides the key's name (key_text.h): the colour that warns
// about a double binding or a reserved key; and the bindings in the settings file.
#include <string>
#include "frontend/qt/host_input.h"
#include "frontend/qt/hotkeys.h"

class IniFile;

// State colours (0x00BBGGRR, as the controls paint them).
enum : u32 {
    KEY_COLOUR_NORMAL = 0xFFFFFF,
    KEY_COLOUR_RESERVED = 0x0000FF,
    KEY_COLOUR_CONFLICT = 0xFF00FF,
    KEY_COLOUR_DOUBLE = 0xFF0000,
    KEY_COLOUR_DISABLED = 0xC0C0C0,
};

// The pad slots of pad (PAD_SLOT_COUNT codes) and the hotkeys decide the colours.
u32 PadKeyColour(KeyCode code, const KeyCode* pad, int padCount, const HotkeyTable& hotkeys);
u32 HotkeyColour(KeyCode code, Qt::KeyboardModifiers modifiers, const KeyCode* pad, int padCount,
                 const HotkeyTable& hotkeys);

// Section "Hotkeys": "<name>" the key, "<name> MOD" the modifiers, both as unsigned 16-bit
// decimals (ini_keys.h); a missing key or -1 keeps the entry's value.
void LoadHotkeyConfig(const IniFile& ini, HotkeyTable& table);
void SaveHotkeyConfig(IniFile& ini, const HotkeyTable& table);
// Section "Controls": the eighteen slots, then "AllowUpAndDown", "KillStylusTopScreen",
// "KillStylusOffScreen".
void SavePadConfig(IniFile& ini, const HostInput& input);
