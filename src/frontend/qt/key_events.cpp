#include "frontend/qt/key_events.h"

#include <QKeyEvent>

#include "frontend/qt/hotkeys.h"

unsigned short ModifiersOf(Qt::KeyboardModifiers m) {
    unsigned short v = 0;
    if (m & Qt::AltModifier) v |= MOD_ALT;
    if (m & Qt::ControlModifier) v |= MOD_CTRL;
    if (m & Qt::ShiftModifier) v |= MOD_SHIFT;
    return v;
}

unsigned short VirtualKeyOf(QKeyEvent* e) {
    const int k = e->key();
    const bool keypad = (e->modifiers() & Qt::KeypadModifier) != 0;
    if (keypad) {
        if (k >= Qt::Key_0 && k <= Qt::Key_9) return (unsigned short)(0x60 + (k - Qt::Key_0));
        switch (k) {
        case Qt::Key_Asterisk:
            return 0x6A;
        case Qt::Key_Plus:
            return 0x6B;
        case Qt::Key_Minus:
            return 0x6D;
        case Qt::Key_Period:
            return 0x6E;
        case Qt::Key_Slash:
            return 0x6F;
        case Qt::Key_Enter:
            return 0x0D;
        default:
            break;
        }
    }
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return (unsigned short)(0x41 + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return (unsigned short)(0x30 + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return (unsigned short)(0x70 + (k - Qt::Key_F1));
    // X11 key symbols tell the left and right modifier keys apart.
    const quint32 sym = e->nativeVirtualKey();
    switch (k) {
    case Qt::Key_Shift:
        return sym == 0xFFE2 ? 0xA1 : 0xA0;
    case Qt::Key_Control:
        return sym == 0xFFE4 ? 0xA3 : 0xA2;
    case Qt::Key_Alt:
        return 0x12;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return 0x28;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 0x09;
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_Insert:
        return 0x2D;
    case Qt::Key_Delete:
        return 0x2E;
    case Qt::Key_Print:
        return 0x2C;
    case Qt::Key_Pause:
        return 0x13;
    case Qt::Key_ScrollLock:
        return 0x91;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return 0xBB;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return 0xBD;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return 0xBC;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return 0xBE;
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return 0xBF;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return 0xBA;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return 0xDE;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return 0xDB;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return 0xDD;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return 0xDC;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return 0xC0;
    default:
        break;
    }
    // Shifted digits.
    static const int SHIFTED[10] = {
        Qt::Key_ParenRight, Qt::Key_Exclam,      Qt::Key_At,        Qt::Key_NumberSign, Qt::Key_Dollar,
        Qt::Key_Percent,    Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk,   Qt::Key_ParenLeft};
    for (int d = 0; d < 10; d++)
        if (k == SHIFTED[d]) return (unsigned short)(0x30 + d);
    return 0;
}
