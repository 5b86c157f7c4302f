#pragma once
// The host keys of the slot-2 add-ons that take input (guitar grip, piano, paddle, card
// reader): four records of binding codes, each enabled while its device is in the slot, read
// once a frame after the console buttons.
#include "types.h"

class HostInput;
class IniFile;

struct Slot2PadKeys {
    struct GuitarGrip {
        bool enabled = false;
        u16 green = 'E', red = 'R', yellow = 'T', blue = 'Y';
    } guitar;
    struct Piano {
        bool enabled = false;
        // C, C#, D, D#, E, F, F#, G, G#, A, A#, B, high C.
        u16 keys[13] = {'Z', 'S', 'X', 'D', 'C', 'V', 'G', 'B', 'H', 'N', 'J', 'M', 188};
    } piano;
    struct Paddle {
        bool enabled = false;
        u16 dec = 'K', inc = 'L';
    } paddle;
    struct CardReader {
        bool enabled = false;
        u16 scan = 'L';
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
