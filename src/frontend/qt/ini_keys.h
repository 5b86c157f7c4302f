#pragma once
// The key bindings as the settings file stores them. The sections "Controls", "Hotkeys" and the
// slot-2 pads' hold Windows-style virtual-key numbers (1-255) and pad inputs (0x8000 + pad * 256
// + input), the hotkeys' modifiers as the sum of Alt 1, Ctrl 2 and Shift 4; past the file the
// program knows only KeyCode. One table turns the numbers into keys and back; a number it does
// not know becomes an unknown code that turns back into the same number, so that a file loads
// and saves unchanged.
#include "frontend/qt/key_code.h"

KeyCode KeyFromIni(u16 number);
// The number of code; 0 for the empty code and for a key the file has no number for.
u16 KeyToIni(KeyCode code);
// A key the file can hold (the key-capture controls bind no other).
bool IniStoresKey(KeyCode code);

// The stored modifier bits: Alt, Ctrl and Shift; the other bits are kept apart in unknownBits.
Qt::KeyboardModifiers ModifiersFromIni(u16 bits, u16& unknownBits);
u16 ModifiersToIni(Qt::KeyboardModifiers modifiers, u16 unknownBits);
