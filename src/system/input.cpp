/*
 * Passes a front end's input on to the pending console input and the slot-2 devices.
 * ConsoleInput_Stage sets buttons and stylus and only then commits, so both belong to the same
 * committed input.
 */
#include "system/input.h"

#include "addons/slot2.h"
#include "core/input.h"

void ConsoleInput_Stage(const u8 b[BUTTON_COUNT], bool touchDown, u16 x, u16 y) {
    // The arguments are positional and follow Input_SetButtons, so a button is picked by its index
    // name, not by array order.
    Input_SetButtons(b[BUTTON_RIGHT], b[BUTTON_LEFT], b[BUTTON_DOWN], b[BUTTON_UP], b[BUTTON_SELECT],
                     b[BUTTON_START], b[BUTTON_B], b[BUTTON_A], b[BUTTON_Y], b[BUTTON_X], b[BUTTON_L],
                     b[BUTTON_R], b[BUTTON_DEBUG], b[BUTTON_LID]);
    if (touchDown)
        Input_SetTouch(x, y);
    else
        Input_ReleaseTouch();
    Input_Commit();
}

void ConsoleInput_SetMicrophone(u8 value) {
    Input_SetMicrophone(value);
}

void ConsoleInput_SetGuitarGrip(bool green, bool red, bool yellow, bool blue) {
    GuitarGrip_SetKeys(green, red, yellow, blue);
}

void ConsoleInput_SetPianoKeys(u16 pressedMask) {
    Piano_SetKeys(pressedMask);
}

void ConsoleInput_MovePaddle(s16 delta) {
    Paddle_AddDelta(delta);
}

void ConsoleInput_ScanCard(bool scanning) {
    HCV1000_SetScanning(scanning);
}

void ConsoleInput_SetRumbleCallback(void (*callback)(bool on)) {
    Slot2_SetRumbleCallback(callback);
}
