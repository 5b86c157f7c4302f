#pragma once
// Savestate chunk 111 of the wireless unit.
#include "types.h"

class EMUFILE;

constexpr u32 WIFI_SAVE_CHUNK_ID = 111;

void Wifi_SaveState(EMUFILE& os);
// False (the state unchanged) for a chunk of the wrong size or version or with unusable slots.
bool Wifi_LoadState(EMUFILE& is, u32 size);
