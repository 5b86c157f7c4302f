#pragma once
// A binding of the program's keys past the key event: one of
// - a keyboard key: Qt's key, whether it lies on the keypad, and for Shift, Ctrl, Alt which side
//   (a binding without a side takes either);
// - input b of game pad j (0-7 axis and hat directions, 8-40 buttons 0-32, the rest of the axes
//   up to 58);
// - a number read from the settings file that names no key, kept so that saving writes it back.
// The empty code binds nothing. Codes compare by value and fit in 32 bits, so that the per-frame
// look-ups copy and compare words.
#include <QtCore/qnamespace.h>

#include "types.h"

class KeyCode {
  public:
    enum class Side : u8 { ANY, LEFT, RIGHT };

    constexpr KeyCode() = default;
    static constexpr KeyCode Key(Qt::Key key, bool keypad = false, Side side = Side::ANY) {
        return KeyCode(((u32)key & KEY_MASK) | (keypad ? KEYPAD_BIT : 0) | ((u32)side << SIDE_SHIFT));
    }
    static constexpr KeyCode PadInput(int pad, int input) {
        return KeyCode(PAD_KIND | ((u32)(pad & 0x7F) << 8) | (u32)(input & 0xFF));
    }
    // A settings number with no key of its own.
    static constexpr KeyCode Unknown(u16 number) { return KeyCode(UNKNOWN_KIND | number); }

    constexpr bool IsNone() const { return bits == 0; }
    constexpr bool IsKey() const { return bits != 0 && (bits & KIND_MASK) == 0; }
    constexpr bool IsPad() const { return (bits & KIND_MASK) == PAD_KIND; }
    constexpr bool IsUnknown() const { return (bits & KIND_MASK) == UNKNOWN_KIND; }

    constexpr Qt::Key QtKey() const { return IsKey() ? (Qt::Key)(bits & KEY_MASK) : (Qt::Key)0; }
    constexpr bool Keypad() const { return IsKey() && (bits & KEYPAD_BIT); }
    constexpr Side KeySide() const { return IsKey() ? (Side)((bits >> SIDE_SHIFT) & 3) : Side::ANY; }
    constexpr int Pad() const { return IsPad() ? (int)((bits >> 8) & 0x7F) : -1; }
    constexpr int Input() const { return IsPad() ? (int)(bits & 0xFF) : -1; }
    constexpr u16 UnknownNumber() const { return IsUnknown() ? (u16)bits : 0; }

    constexpr bool Is(Qt::Key key) const { return IsKey() && QtKey() == key; }
    // Shift, Ctrl or Alt, either side.
    constexpr bool IsModifierKey() const {
        return Is(Qt::Key_Shift) || Is(Qt::Key_Control) || Is(Qt::Key_Alt);
    }
    // Escape disables what it is bound to, as the empty code does.
    constexpr bool Disables() const { return IsNone() || Is(Qt::Key_Escape); }
    // The same key without its side.
    constexpr KeyCode AnySide() const { return IsKey() ? KeyCode(bits & ~SIDE_MASK) : *this; }
    // A key that is down (it knows its side) holds this binding.
    constexpr bool HeldBy(KeyCode down) const {
        return bits == down.bits ||
               (IsKey() && KeySide() == Side::ANY && AnySide().bits == down.AnySide().bits);
    }

    constexpr u32 Bits() const { return bits; }
    constexpr bool operator==(const KeyCode&) const = default;

  private:
    constexpr explicit KeyCode(u32 b) : bits(b) {}
    static constexpr u32 KEY_MASK = 0x01FFFFFF; // every Qt::Key value
    static constexpr u32 KEYPAD_BIT = 1u << 25;
    static constexpr u32 SIDE_SHIFT = 26;
    static constexpr u32 SIDE_MASK = 3u << SIDE_SHIFT;
    static constexpr u32 KIND_MASK = 3u << 30;
    static constexpr u32 PAD_KIND = 1u << 30;
    static constexpr u32 UNKNOWN_KIND = 2u << 30;
    u32 bits = 0;
};
