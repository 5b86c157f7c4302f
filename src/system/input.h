#pragma once
// The host's input as a front end hands it to the console: one frame's buttons (indexed by
// InputButton), stylus and microphone, staged as the pending input the frame step applies; and
// the keys and rumble of the slot-2 controllers.
#include "core/input_buttons.h"
#include "types.h"

// The buttons held and the stylus (x, y in pixels while down), committed as the pending input.
void ConsoleInput_Stage(const u8 held[BUTTON_COUNT], bool touchDown, u16 x, u16 y);
// The microphone blown (1) or not; taken with the next staged input.
void ConsoleInput_SetMicrophone(u8 value);

void ConsoleInput_SetGuitarGrip(bool green, bool red, bool yellow, bool blue);
void ConsoleInput_SetPianoKeys(u16 pressedMask);
void ConsoleInput_MovePaddle(s16 delta);
void ConsoleInput_ScanCard(bool scanning);
// Called with on/off as the game drives the rumble pak; nullptr to stop.
void ConsoleInput_SetRumbleCallback(void (*callback)(bool on));
