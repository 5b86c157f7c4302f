/*
 * Loads the slot-2 key bindings from the ini file, enables the record that fits a device type and
 * turns held host keys into device input. Load resets the whole object, the enabled flags
 * included, so EnableFor has to run after it. Apply then reads both, and with no record enabled it
 * sends nothing.
 */
#include "frontend/qt/slot2_pads.h"
#include "frontend/qt/ini_settings.h"

#include "frontend/qt/host_input.h"
#include "frontend/qt/ini_file.h"
#include "frontend/qt/ini_keys.h"
#include "system/input.h"
#include "system/slot_devices.h"

const char* const PIANO_INI_KEYS[13] = {"C", "CS", "D", "DS", "E", "F",  "FS",
                                        "G", "GS", "A", "AS", "B", "HIC"};

namespace {
// A negative value leaves the slot alone, which keeps the default that Load has just restored.
void ReadKey(const IniFile& ini, const IniInt& d, const char* key, KeyCode& slot) {
    const s64 v = ini.Get(d, key);
    if (v >= 0) slot = KeyFromIni((u16)v);
}
} // namespace

void Slot2PadKeys::Load(const IniFile& ini) {
    *this = Slot2PadKeys{};
    ReadKey(ini, Setting::GUITAR_GRIP_KEY, "GREEN", guitar.green);
    ReadKey(ini, Setting::GUITAR_GRIP_KEY, "RED", guitar.red);
    ReadKey(ini, Setting::GUITAR_GRIP_KEY, "YELLOW", guitar.yellow);
    ReadKey(ini, Setting::GUITAR_GRIP_KEY, "BLUE", guitar.blue);
    for (int i = 0; i < 13; i++)
        ReadKey(ini, Setting::PIANO_KEY, PIANO_INI_KEYS[i], piano.keys[i]);
    ReadKey(ini, Setting::PADDLE_KEY, "DEC", paddle.dec);
    ReadKey(ini, Setting::PADDLE_KEY, "INC", paddle.inc);
    ReadKey(ini, Setting::HCV_SCAN_KEY, "scankey", cardReader.scan);
}

void Slot2PadKeys::EnableFor(u32 type) {
    guitar.enabled = type == NDS_SLOT2_GUITARGRIP;
    piano.enabled = type == NDS_SLOT2_EASYPIANO;
    paddle.enabled = type == NDS_SLOT2_PADDLE;
    cardReader.enabled = type == NDS_SLOT2_HCV1000;
}

void Slot2PadKeys::Apply(const HostInput& in, bool active) const {
    auto down = [&](KeyCode code) { return !in.IsHostKeyUp(code); };
    if (!active) {
        if (guitar.enabled) ConsoleInput_SetGuitarGrip(false, false, false, false);
        if (piano.enabled) ConsoleInput_SetPianoKeys(0);
        return;
    }
    if (guitar.enabled)
        ConsoleInput_SetGuitarGrip(down(guitar.green), down(guitar.red), down(guitar.yellow),
                                   down(guitar.blue));
    if (piano.enabled) {
        u16 mask = 0;
        // Bit i stands for keys[i]: C and E held (indexes 0 and 4) give the mask 0x11.
        for (int i = 0; i < 13; i++)
            if (down(piano.keys[i])) mask |= (u16)(1u << i);
        ConsoleInput_SetPianoKeys(mask);
    }
    if (paddle.enabled) {
        // Two separate tests, no else: with both keys held, +5 and then -5 are sent in the same
        // call.
        if (down(paddle.inc)) ConsoleInput_MovePaddle(5);
        if (down(paddle.dec)) ConsoleInput_MovePaddle(-5);
    }
    if (cardReader.enabled && down(cardReader.scan)) ConsoleInput_ScanCard(true);
}
