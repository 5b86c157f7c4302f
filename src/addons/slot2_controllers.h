#pragma once
// State shared between the controller add-ons and the functions that feed them host input.
#include "types.h"

namespace slot2input {
extern u8 guitarKeys;   // active low: green bit 6, red 5, yellow 4, blue 3
extern u16 pianoKeys;   // active low, see Piano_SetKeys; bits 11, 12 and 15 read 1
extern u16 paddleValue; // wraps
extern char hcvCardId[16];
extern bool hcvScanning;
} // namespace slot2input
