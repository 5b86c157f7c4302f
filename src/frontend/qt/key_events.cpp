/*
 * Turns a Qt key event into a KeyCode, mapping a shifted symbol back to the key it lies on.
 * KeyCodeOf sorts the event in a fixed order: no key, keypad sign, modifier with its side, then
 * the rest through Unshifted. HotkeyModifiersOf masks the modifiers that go with such a code.
 * Nothing is kept between events.
 */
#include "frontend/qt/key_events.h"

#include <QKeyEvent>

namespace {

// The key a shifted symbol lies on (US layout), else the key itself.
Qt::Key Unshifted(int k) {
    switch (k) {
    case Qt::Key_Plus:
        return Qt::Key_Equal;
    case Qt::Key_Underscore:
        return Qt::Key_Minus;
    case Qt::Key_Less:
        return Qt::Key_Comma;
    case Qt::Key_Greater:
        return Qt::Key_Period;
    case Qt::Key_Question:
        return Qt::Key_Slash;
    case Qt::Key_Colon:
        return Qt::Key_Semicolon;
    case Qt::Key_QuoteDbl:
        return Qt::Key_Apostrophe;
    case Qt::Key_BraceLeft:
        return Qt::Key_BracketLeft;
    case Qt::Key_BraceRight:
        return Qt::Key_BracketRight;
    case Qt::Key_Bar:
        return Qt::Key_Backslash;
    case Qt::Key_AsciiTilde:
        return Qt::Key_QuoteLeft;
    case Qt::Key_Backtab:
        return Qt::Key_Tab;
    case Qt::Key_Enter:
        return Qt::Key_Return;
    default:
        break;
    }
    static constexpr int SHIFTED_DIGITS[10] = {
        Qt::Key_ParenRight, Qt::Key_Exclam,      Qt::Key_At,        Qt::Key_NumberSign, Qt::Key_Dollar,
        Qt::Key_Percent,    Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk,   Qt::Key_ParenLeft};
    // The index is the digit: Key_Percent stands at 5 and gives Key_0 + 5, which is Key_5.
    for (int d = 0; d < 10; d++)
        if (k == SHIFTED_DIGITS[d]) return (Qt::Key)(Qt::Key_0 + d);
    return (Qt::Key)k;
}

bool KeypadSign(int k) {
    return (k >= Qt::Key_0 && k <= Qt::Key_9) || k == Qt::Key_Asterisk || k == Qt::Key_Plus ||
           k == Qt::Key_Minus || k == Qt::Key_Period || k == Qt::Key_Slash || k == Qt::Key_Comma;
}

// X11 key symbols of the right-hand modifier keys.
constexpr quint32 XK_SHIFT_R = 0xFFE2, XK_CONTROL_R = 0xFFE4, XK_ALT_R = 0xFFEA;

} // namespace

Qt::KeyboardModifiers HotkeyModifiersOf(Qt::KeyboardModifiers m) {
    return m & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier);
}

KeyCode KeyCodeOf(const QKeyEvent* e) {
    const int k = e->key();
    // Key_unknown is not zero, so without this test it would become a code that IsKey() accepts.
    if (k == 0 || k == Qt::Key_unknown) return {};
    // Has to come before Unshifted, which would turn the keypad's * into 8 and its + into =.
    // Keypad keys outside KeypadSign, such as Enter or the arrows, go on and get the same code as
    // their twins off the keypad.
    if ((e->modifiers() & Qt::KeypadModifier) && KeypadSign(k)) return KeyCode::Key((Qt::Key)k, true);
    const quint32 sym = e->nativeVirtualKey();
    using Side = KeyCode::Side;
    switch (k) {
    case Qt::Key_Shift:
        // Any other symbol, 0 included, counts as the left key, so a modifier's code from here
        // never has Side::ANY.
        return KeyCode::Key(Qt::Key_Shift, false, sym == XK_SHIFT_R ? Side::RIGHT : Side::LEFT);
    case Qt::Key_Control:
        return KeyCode::Key(Qt::Key_Control, false, sym == XK_CONTROL_R ? Side::RIGHT : Side::LEFT);
    case Qt::Key_Alt:
        return KeyCode::Key(Qt::Key_Alt, false, sym == XK_ALT_R ? Side::RIGHT : Side::LEFT);
    default:
        return KeyCode::Key(Unshifted(k));
    }
}
