#pragma once
// The names of bindings as the key-capture controls and the menus' shortcut column show them:
// Qt's own names of keys and modifiers (QKeySequence's native text, which Qt translates), and
// the program's own texts where Qt has none: "Disabled", the sides of Shift, Ctrl and Alt, the
// pads' inputs and "#<number>" for a stored number no key has.
#include <QString>

#include "frontend/qt/key_code.h"

QString KeyCodeName(KeyCode code);
// With the modifiers before the key; Shift, Ctrl and Alt bound alone carry none.
QString HotkeyName(KeyCode code, Qt::KeyboardModifiers modifiers);
