// The key numbers of the settings file and the program's key codes: the table both ways, every
// number back unchanged, and a file with keys set that loads and saves byte for byte the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "frontend/qt/dialogs/key_names.h"
#include "frontend/qt/ini_file.h"
#include "frontend/qt/ini_keys.h"
#include "frontend/qt/slot2_pads.h"

namespace {

using Side = KeyCode::Side;

// Each row is checked in both directions, so number and key code have to pair off one to one: two
// rows sharing a number or a key would fail one of the checks. Side and keypad flag count as part
// of the key, as 0x10, 0xA0 and 0xA1 show for Shift and 0x30 and 0x60 for the digit 0.
TEST(IniKeys, TheTableBothWays) {
    // Pad inputs set the top bit, with the pad in bits 8 to 11 and the input in the low byte:
    // 0x8000 | 0x300 | 9 is 0x8309, pad 3 input 9. The largest, 0x8FFF, is pad 15 input 255.
    const struct {
        u16 number;
        KeyCode key;
    } cases[] = {
        {0x41, KeyCode::Key(Qt::Key_A)},
        {0x5A, KeyCode::Key(Qt::Key_Z)},
        {0x30, KeyCode::Key(Qt::Key_0)},
        {0x39, KeyCode::Key(Qt::Key_9)},
        {0x60, KeyCode::Key(Qt::Key_0, true)},
        {0x69, KeyCode::Key(Qt::Key_9, true)},
        {0x6A, KeyCode::Key(Qt::Key_Asterisk, true)},
        {0x6B, KeyCode::Key(Qt::Key_Plus, true)},
        {0x6D, KeyCode::Key(Qt::Key_Minus, true)},
        {0x6E, KeyCode::Key(Qt::Key_Period, true)},
        {0x6F, KeyCode::Key(Qt::Key_Slash, true)},
        {0x70, KeyCode::Key(Qt::Key_F1)},
        {0x7B, KeyCode::Key(Qt::Key_F12)},
        {0x87, KeyCode::Key(Qt::Key_F24)},
        {0x08, KeyCode::Key(Qt::Key_Backspace)},
        {0x09, KeyCode::Key(Qt::Key_Tab)},
        {0x0D, KeyCode::Key(Qt::Key_Return)},
        {0x13, KeyCode::Key(Qt::Key_Pause)},
        {0x1B, KeyCode::Key(Qt::Key_Escape)},
        {0x20, KeyCode::Key(Qt::Key_Space)},
        {0x21, KeyCode::Key(Qt::Key_PageUp)},
        {0x22, KeyCode::Key(Qt::Key_PageDown)},
        {0x23, KeyCode::Key(Qt::Key_End)},
        {0x24, KeyCode::Key(Qt::Key_Home)},
        {0x25, KeyCode::Key(Qt::Key_Left)},
        {0x26, KeyCode::Key(Qt::Key_Up)},
        {0x27, KeyCode::Key(Qt::Key_Right)},
        {0x28, KeyCode::Key(Qt::Key_Down)},
        {0x2C, KeyCode::Key(Qt::Key_Print)},
        {0x2D, KeyCode::Key(Qt::Key_Insert)},
        {0x2E, KeyCode::Key(Qt::Key_Delete)},
        {0x5B, KeyCode::Key(Qt::Key_Super_L)},
        {0x91, KeyCode::Key(Qt::Key_ScrollLock)},
        {0x10, KeyCode::Key(Qt::Key_Shift)},
        {0x11, KeyCode::Key(Qt::Key_Control)},
        {0x12, KeyCode::Key(Qt::Key_Alt)},
        {0xA0, KeyCode::Key(Qt::Key_Shift, false, Side::LEFT)},
        {0xA1, KeyCode::Key(Qt::Key_Shift, false, Side::RIGHT)},
        {0xA2, KeyCode::Key(Qt::Key_Control, false, Side::LEFT)},
        {0xA3, KeyCode::Key(Qt::Key_Control, false, Side::RIGHT)},
        {0xA4, KeyCode::Key(Qt::Key_Alt, false, Side::LEFT)},
        {0xA5, KeyCode::Key(Qt::Key_Alt, false, Side::RIGHT)},
        {0xBA, KeyCode::Key(Qt::Key_Semicolon)},
        {0xBB, KeyCode::Key(Qt::Key_Equal)},
        {0xBC, KeyCode::Key(Qt::Key_Comma)},
        {0xBD, KeyCode::Key(Qt::Key_Minus)},
        {0xBE, KeyCode::Key(Qt::Key_Period)},
        {0xBF, KeyCode::Key(Qt::Key_Slash)},
        {0xC0, KeyCode::Key(Qt::Key_QuoteLeft)},
        {0xDB, KeyCode::Key(Qt::Key_BracketLeft)},
        {0xDC, KeyCode::Key(Qt::Key_Backslash)},
        {0xDD, KeyCode::Key(Qt::Key_BracketRight)},
        {0xDE, KeyCode::Key(Qt::Key_Apostrophe)},
        {0x8000 | 0x300 | 9, KeyCode::PadInput(3, 9)},
        {0x8000 | 58, KeyCode::PadInput(0, 58)},
        {0x8000 | 0xF00 | 0xFF, KeyCode::PadInput(15, 255)},
        // Numbers no key has stay numbers.
        {0x07, KeyCode::Unknown(0x07)},
        {0xFF, KeyCode::Unknown(0xFF)},
        {0x1234, KeyCode::Unknown(0x1234)},
        {0, KeyCode()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyFromIni(c.number), c.key) << c.number;
        EXPECT_EQ(KeyToIni(c.key), c.number) << c.number;
    }
    // Keys the file has no number for: none, and the capture binds none of them.
    for (KeyCode k : {KeyCode::Key(Qt::Key_Exclam), KeyCode::Key(Qt::Key_A, true),
                      KeyCode::Key(Qt::Key_AltGr), KeyCode::Key(Qt::Key_Space, false, Side::LEFT)}) {
        // The result 0 is also the number of an empty KeyCode, so it can't tell "no key" from "a
        // key without a number". IniStoresKey gives that answer.
        EXPECT_EQ(KeyToIni(k), 0) << k.Bits();
        EXPECT_FALSE(IniStoresKey(k)) << k.Bits();
    }
    // Modifiers: Alt 1, Ctrl 2, Shift 4; other bits kept beside them.
    u16 unknown = 0;
    // 6 is 2 + 4, Ctrl and Shift, which leaves nothing over for the second argument.
    EXPECT_EQ(ModifiersFromIni(6, unknown), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(unknown, 0);
    // 0x4009 splits in two: bit 1 becomes Alt, while 8 and 0x4000 belong to no modifier and come
    // back through unknown. A caller has to keep that value and pass it to ModifiersToIni, or a
    // save would drop those bits.
    EXPECT_EQ(ModifiersFromIni(1 | 8 | 0x4000, unknown), Qt::AltModifier);
    EXPECT_EQ(unknown, 8 | 0x4000);
    EXPECT_EQ(ModifiersToIni(Qt::AltModifier, unknown), 1 | 8 | 0x4000);
    // Qt's keypad flag has no bit in the file, so only Ctrl's 2 is written.
    EXPECT_EQ(ModifiersToIni(Qt::ControlModifier | Qt::KeypadModifier, 0), 2);
}

TEST(IniKeys, EveryNumberComesBack) {
    // The counter is wider than the u16 it stands for: a u16 would wrap from 0xFFFF to 0 and the
    // loop would never end.
    for (u32 n = 0; n <= 0xFFFF; n++) {
        const KeyCode key = KeyFromIni((u16)n);
        ASSERT_EQ(KeyToIni(key), n) << n;
        // Zero is the one number that means no key. Every other one, known or not, has to give a
        // key that counts as set.
        ASSERT_EQ(key.IsNone(), n == 0) << n;
        if (n != 0) {
            ASSERT_TRUE(IniStoresKey(key)) << n;
        }
    }
    for (u32 bits = 0; bits <= 0xFFFF; bits++) {
        u16 unknown = 0;
        const Qt::KeyboardModifiers m = ModifiersFromIni((u16)bits, unknown);
        ASSERT_EQ(ModifiersToIni(m, unknown), bits) << bits;
    }
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened reads as an empty
// string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A file as the program writes it, with keys of every kind set (a keypad key, both sides of
// Shift, a pad's inputs, numbers no key has, modifier bits no modifier has): loaded and saved
// again, it is the same file.
TEST(IniKeys, AFileWithKeysSetLoadsAndSavesUnchanged) {
    // The table is filled once here only for its iniKey names and their order, from which the text
    // below is built.
    HotkeyTable table;
    InitHotkeyTable(table);
    std::string text = "[Controls]\n";
    // The values follow the order of PadSlotIniKeys and are decimal, as in the file: 103 is 0x67,
    // keypad 7; 160 is 0xA0, left Shift; 33537 is 0x8301, pad 3 input 1. A new slot without a
    // value here would leave a null pointer for the string building below.
    const char* const padValues[PAD_SLOT_COUNT] = {"37",    "39",  "38", "40",  "0",  "103",
                                                   "105",   "99",  "13", "161", "7",  "255",
                                                   "32776", "160", "83", "65",  "81", "33537"};
    for (int i = 0; i < PAD_SLOT_COUNT; i++)
        text += std::string(PadSlotIniKeys[i]) + "=" + padValues[i] + "\n";
    text += "AllowUpAndDown=1\nKillStylusTopScreen=0\nKillStylusOffScreen=1\n\n[Hotkeys]\n";
    int n = 0;
    for (const HotkeyEntry& e : table) {
        // Both lists have ten entries and are read with the same index, so position 2 pairs 109
        // (0x6D, keypad minus) with modifier 2 (Ctrl). Position 5 pairs 4660 (0x1234, no key) with
        // the unknown bit 8.
        static const char* const keys[] = {"112", "16", "109", "0", "27", "4660", "36", "32800", "192", "17"};
        static const char* const mods[] = {"4", "0", "2", "0", "0", "8", "7", "0", "1", "0"};
        text += e.iniKey + "=" + keys[n % 10] + "\n" + e.iniKey + " MOD=" + mods[n % 10] + "\n";
        n++;
    }
    // 90 is 0x5A, the Z key. The blank line that ends each section is part of the text compared at
    // the end.
    text += "\n[Slot2.Piano]\nC=90\nCS=250\n\n";
    char name[] = "/tmp/vl_ini_keys_XXXXXX";
    // mkstemp fills in the X's in place, so name has to be a writable array, and it leaves the new
    // file open. Only the name is needed.
    close(mkstemp(name));
    // The unnamed stream is destroyed at the end of this statement, so the text is on disk before
    // Load reads it.
    std::ofstream(name, std::ios::binary) << text;

    IniFile ini;
    ASSERT_TRUE(ini.Load(name));
    HostInput input;
    input.LoadPadConfig(ini);
    InitHotkeyTable(table);
    LoadHotkeyConfig(ini, table);
    EXPECT_EQ(input.pad[PAD_LEFT_DOWN], KeyCode::Key(Qt::Key_7, true));
    EXPECT_EQ(input.pad[PAD_B], KeyCode::Key(Qt::Key_Shift, false, Side::LEFT));
    EXPECT_EQ(input.pad[PAD_R], KeyCode::PadInput(3, 1));
    // Entry 2 took position 2 of both lists above, 109 and 2.
    EXPECT_EQ(table[2].key, KeyCode::Key(Qt::Key_Minus, true));
    EXPECT_EQ(table[2].modifiers, Qt::ControlModifier);
    SavePadConfig(ini, input);
    SaveHotkeyConfig(ini, table);
    EXPECT_EQ(ReadAll(name), text);

    // And the slot-2 pads' keys, saved through the dialog's apply step elsewhere, read back so.
    Slot2PadKeys keys;
    // Read from the same IniFile after the two saves, so this also shows that saving pads and
    // hotkeys leaves the piano section in place.
    keys.Load(ini);
    EXPECT_EQ(keys.piano.keys[0], KeyCode::Key(Qt::Key_Z));
    EXPECT_EQ(KeyToIni(keys.piano.keys[1]), 250);
    std::remove(name);
}

} // namespace
