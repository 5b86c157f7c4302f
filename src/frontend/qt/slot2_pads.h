#pragma once
// The host keys of the slot-2 add-ons that take input (guitar grip, piano, paddle, card
// reader): four records of binding codes, each enabled while its device is in the slot, read
// once a frame after the console buttons.
#include "frontend/qt/key_code.h"
#include "types.h"

class HostInput;
class IniFile;

struct Slot2PadKeys {
    struct GuitarGrip {
        bool enabled = false;
        KeyCode green = KeyCode::Key(Qt::Key_E), red = KeyCode::Key(Qt::Key_R),
                yellow = KeyCode::Key(Qt::Key_T), blue = KeyCode::Key(Qt::Key_Y);
    } guitar;
    struct Piano {
        bool enabled = false;
        // C, C#, D, D#, E, F, F#, G, G#, A, A#, B, high C.
        KeyCode keys[13] = {KeyCode::Key(Qt::Key_Z),    KeyCode::Key(Qt::Key_S), KeyCode::Key(Qt::Key_X),
                            KeyCode::Key(Qt::Key_D),    KeyCode::Key(Qt::Key_C), KeyCode::Key(Qt::Key_V),
                            KeyCode::Key(Qt::Key_G),    KeyCode::Key(Qt::Key_B), KeyCode::Key(Qt::Key_H),
                            KeyCode::Key(Qt::Key_N),    KeyCode::Key(Qt::Key_J), KeyCode::Key(Qt::Key_M),
                            KeyCode::Key(Qt::Key_Comma)};
    } piano;
    struct Paddle {
        bool enabled = false;
        KeyCode dec = KeyCode::Key(Qt::Key_K), inc = KeyCode::Key(Qt::Key_L);
    } paddle;
    struct CardReader {
        bool enabled = false;
        KeyCode scan = KeyCode::Key(Qt::Key_L);
    } cardReader;

    // Defaults, then every key of the sections "Slot2.GuitarGrip", "Slot2.Piano", "Slot2.Paddle"
    // and "Slot2.HCV1000" whose value is not -1.
    void Load(const IniFile& ini);
    // Exactly the record of the device in the slot (the NDS_SLOT2_* index, "Auto" resolved).
    void EnableFor(u32 slot2Type);
    // Pressed keys into the devices; while input is not active the grip and the piano read
    // released and the paddle and the card reader are left alone.
    void Apply(const HostInput& input, bool active) const;
};

extern const char* const PIANO_INI_KEYS[13];
