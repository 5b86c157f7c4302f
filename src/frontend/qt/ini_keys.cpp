/*
 * Converts the file's 16-bit numbers to KeyCode and back, with one table of key runs searched in
 * both directions. Pad inputs are told by their top bit and never reach the table, and numbers
 * without a row travel inside an unknown code. Modifier bits are split and joined separately, with
 * the bits that have no meaning here handed back to the caller to keep.
 */
#include "frontend/qt/ini_keys.h"

namespace {

using Side = KeyCode::Side;

// A run of count numbers from number on, each the key after the previous one.
struct KeyRow {
    u8 number;
    Qt::Key key;
    u8 count;
    bool keypad;
    Side side;
};

constexpr KeyRow ROW(u8 number, Qt::Key key, u8 count = 1) {
    return {number, key, count, false, Side::ANY};
}
constexpr KeyRow KEYPAD(u8 number, Qt::Key key, u8 count = 1) {
    return {number, key, count, true, Side::ANY};
}
// The side is what separates these rows from the plain Shift, Control and Alt rows, which have the
// same Qt key.
constexpr KeyRow SIDE(u8 number, Qt::Key key, Side side) {
    return {number, key, 1, false, side};
}

// Both searches take the first match, so no two rows may share a number, nor a key with the same
// keypad flag and side. Runs rely on Qt numbering digits, letters and function keys in sequence:
// 0x72 is F1 + 2, F3.
constexpr KeyRow TABLE[] = {
    ROW(0x03, Qt::Key_Cancel),
    ROW(0x08, Qt::Key_Backspace),
    ROW(0x09, Qt::Key_Tab),
    ROW(0x0C, Qt::Key_Clear),
    ROW(0x0D, Qt::Key_Return),
    ROW(0x10, Qt::Key_Shift),
    ROW(0x11, Qt::Key_Control),
    ROW(0x12, Qt::Key_Alt),
    ROW(0x13, Qt::Key_Pause),
    ROW(0x14, Qt::Key_CapsLock),
    ROW(0x1B, Qt::Key_Escape),
    ROW(0x20, Qt::Key_Space),
    ROW(0x21, Qt::Key_PageUp),
    ROW(0x22, Qt::Key_PageDown),
    ROW(0x23, Qt::Key_End),
    ROW(0x24, Qt::Key_Home),
    ROW(0x25, Qt::Key_Left),
    ROW(0x26, Qt::Key_Up),
    ROW(0x27, Qt::Key_Right),
    ROW(0x28, Qt::Key_Down),
    ROW(0x29, Qt::Key_Select),
    ROW(0x2A, Qt::Key_Printer),
    ROW(0x2B, Qt::Key_Execute),
    ROW(0x2C, Qt::Key_Print),
    ROW(0x2D, Qt::Key_Insert),
    ROW(0x2E, Qt::Key_Delete),
    ROW(0x2F, Qt::Key_Help),
    ROW(0x30, Qt::Key_0, 10),
    ROW(0x41, Qt::Key_A, 26),
    ROW(0x5B, Qt::Key_Super_L),
    ROW(0x5C, Qt::Key_Super_R),
    ROW(0x5D, Qt::Key_Menu),
    ROW(0x5F, Qt::Key_Sleep),
    KEYPAD(0x60, Qt::Key_0, 10),
    KEYPAD(0x6A, Qt::Key_Asterisk),
    KEYPAD(0x6B, Qt::Key_Plus),
    KEYPAD(0x6C, Qt::Key_Comma),
    KEYPAD(0x6D, Qt::Key_Minus),
    KEYPAD(0x6E, Qt::Key_Period),
    KEYPAD(0x6F, Qt::Key_Slash),
    ROW(0x70, Qt::Key_F1, 24),
    ROW(0x90, Qt::Key_NumLock),
    ROW(0x91, Qt::Key_ScrollLock),
    SIDE(0xA0, Qt::Key_Shift, Side::LEFT),
    SIDE(0xA1, Qt::Key_Shift, Side::RIGHT),
    SIDE(0xA2, Qt::Key_Control, Side::LEFT),
    SIDE(0xA3, Qt::Key_Control, Side::RIGHT),
    SIDE(0xA4, Qt::Key_Alt, Side::LEFT),
    SIDE(0xA5, Qt::Key_Alt, Side::RIGHT),
    ROW(0xAD, Qt::Key_VolumeMute),
    ROW(0xAE, Qt::Key_VolumeDown),
    ROW(0xAF, Qt::Key_VolumeUp),
    ROW(0xB0, Qt::Key_MediaNext),
    ROW(0xB1, Qt::Key_MediaPrevious),
    ROW(0xB2, Qt::Key_MediaStop),
    ROW(0xB3, Qt::Key_MediaTogglePlayPause),
    ROW(0xBA, Qt::Key_Semicolon),
    ROW(0xBB, Qt::Key_Equal),
    ROW(0xBC, Qt::Key_Comma),
    ROW(0xBD, Qt::Key_Minus),
    ROW(0xBE, Qt::Key_Period),
    ROW(0xBF, Qt::Key_Slash),
    ROW(0xC0, Qt::Key_QuoteLeft),
    ROW(0xDB, Qt::Key_BracketLeft),
    ROW(0xDC, Qt::Key_Backslash),
    ROW(0xDD, Qt::Key_BracketRight),
    ROW(0xDE, Qt::Key_Apostrophe),
};

// Leaves seven bits for the pad and eight for its input.
constexpr u16 PAD_BASE = 0x8000;
constexpr u16 ALT = 1, CTRL = 2, SHIFT = 4;

} // namespace

KeyCode KeyFromIni(u16 number) {
    if (number == 0) return {};
    // 0x8203 is pad 2, input 3. Without this test it would match no row and end as an unknown key.
    if (number & PAD_BASE) return KeyCode::PadInput((number >> 8) & 0x7F, number & 0xFF);
    // For 0x43 the run from 0x41 matches with an offset of 2, giving Key_C.
    for (const KeyRow& r : TABLE)
        if (number >= r.number && number < r.number + r.count)
            return KeyCode::Key((Qt::Key)(r.key + (number - r.number)), r.keypad, r.side);
    // A number with no row, such as 0x07, is carried along so that KeyToIni can return it.
    return KeyCode::Unknown(number);
}

u16 KeyToIni(KeyCode code) {
    if (code.IsPad()) return (u16)(PAD_BASE | code.Pad() << 8 | code.Input());
    if (code.IsUnknown()) return code.UnknownNumber();
    if (!code.IsKey()) return 0;
    const int key = code.QtKey();
    // Keypad flag and side must match exactly: Shift gives 0x10 with no side and 0xA0 for the left
    // one, and a keypad key without a row gives 0.
    for (const KeyRow& r : TABLE)
        if (key >= r.key && key < r.key + r.count && code.Keypad() == r.keypad && code.KeySide() == r.side)
            return (u16)(r.number + (key - r.key));
    return 0;
}

// Pad inputs pass always, since their top bit keeps the number from being 0.
bool IniStoresKey(KeyCode code) {
    return KeyToIni(code) != 0;
}

Qt::KeyboardModifiers ModifiersFromIni(u16 bits, u16& unknownBits) {
    Qt::KeyboardModifiers m;
    if (bits & ALT) m |= Qt::AltModifier;
    if (bits & CTRL) m |= Qt::ControlModifier;
    if (bits & SHIFT) m |= Qt::ShiftModifier;
    // For 0x0B, Alt and Ctrl are returned and 8 is left here.
    unknownBits = bits & (u16) ~(ALT | CTRL | SHIFT);
    return m;
}

u16 ModifiersToIni(Qt::KeyboardModifiers m, u16 unknownBits) {
    // Cleared first, so that a leftover bit cannot switch on a modifier missing from m. Alt and
    // Ctrl with 8 give 0x0B again; other Qt modifiers, such as Meta, are not stored.
    u16 bits = unknownBits & (u16) ~(ALT | CTRL | SHIFT);
    if (m & Qt::AltModifier) bits |= ALT;
    if (m & Qt::ControlModifier) bits |= CTRL;
    if (m & Qt::ShiftModifier) bits |= SHIFT;
    return bits;
}
