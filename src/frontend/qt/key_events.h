#pragma once
// Qt key events as the program's key codes.
#include <Qt>

#include "frontend/qt/key_code.h"

class QKeyEvent;

// The key of an event as the bindings name it: the unshifted key of a shifted symbol (so that a
// press and its release agree whatever Shift did meanwhile), the keypad's digits and signs
// marked, Enter as Return, Backtab as Tab, and the side of Shift, Ctrl and Alt. Empty when Qt
// knows no key.
KeyCode KeyCodeOf(const QKeyEvent* e);
// Alt, Ctrl and Shift of the held modifiers (the only ones a hotkey takes).
Qt::KeyboardModifiers HotkeyModifiersOf(Qt::KeyboardModifiers m);
