/*
 * Binding names are built by trying the special cases first: disabled, a pad's input, an unknown
 * number, one side of a modifier, and last Qt's own key name. HotkeyName() puts modifiers in front
 * and falls back on KeyCodeName() where there are none to show.
 */
#include "frontend/qt/dialogs/key_text.h"

#include <QCoreApplication>
#include <QKeySequence>

namespace {

// Indexed by the input number. The null entries, 8 to 40, are the buttons, which PadInputName()
// names by number before it looks here; the two ranges have to stay in step, or a null name would
// be used.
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

QString PadInputName(KeyCode code) {
    const int input = code.Input();
    // The pad number is written in hexadecimal, so pad 10 shows as "(Ja)".
    const QString pad = QString("(J%1)").arg(code.Pad(), 0, 16);
    // Inputs 8 to 40 become Button 0 to Button 32.
    if (input >= 8 && input <= 40) return pad + QString("Button %1").arg(input - 8);
    if (input < 59) return pad + PAD_INPUT_NAMES[input];
    // Numbers past the end of the table still get a distinct text.
    return pad + QString("#[%1]").arg(input);
}

// One side of Shift, Ctrl or Alt: Qt names the key only.
const char* SideName(KeyCode code) {
    // A side that is not LEFT is taken as right, so KeyCodeName() rules out ANY before it calls
    // this.
    const bool left = code.KeySide() == KeyCode::Side::LEFT;
    if (code.Is(Qt::Key_Shift)) return left ? "LShift" : "RShift";
    if (code.Is(Qt::Key_Control)) return left ? "LCtrl" : "RCtrl";
    if (code.Is(Qt::Key_Alt)) return left ? "LAlt" : "RAlt";
    return nullptr;
}

QString QtName(KeyCode code, Qt::KeyboardModifiers modifiers) {
    // With the keypad flag Qt names a keypad key differently from the same key on the main
    // keyboard.
    if (code.Keypad()) modifiers |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(modifiers, code.QtKey())).toString(QKeySequence::NativeText);
}

} // namespace

// The order matters: Qt's name is asked for last, when the code is neither a pad input nor an
// unknown number. A sided key that SideName() does not know also ends there.
QString KeyCodeName(KeyCode code) {
    if (code.Disables()) return "Disabled";
    if (code.IsPad()) return PadInputName(code);
    if (code.IsUnknown()) return QString("#%1").arg(code.UnknownNumber());
    if (code.KeySide() != KeyCode::Side::ANY)
        if (const char* side = SideName(code)) return side;
    return QtName(code, {});
}

QString HotkeyName(KeyCode code, Qt::KeyboardModifiers modifiers) {
    if (code.Disables() || code.IsModifierKey() || !modifiers) return KeyCodeName(code);
    if (code.IsKey()) return QtName(code, modifiers);
    // A pad's input or an unknown number after Qt's names of the modifiers.
    QString prefix = QtName(KeyCode::Key(Qt::Key_A), modifiers);
    // The A was there just to get Qt's prefix: "Ctrl+A" loses its last character, and "Ctrl+" then
    // goes before a name such as "(J0)Button 3".
    prefix.chop(1);
    return prefix + KeyCodeName(code);
}
