#pragma once
// The SDL2 host sound output: a SoundCoreInterface record that queues the sound unit's
// samples on an SDL audio device, and the writer thread that feeds it every 10 ms.
#include "system/sound_output.h"

constexpr int SNDCORE_SDL = 2;
extern const SoundCoreInterface SoundCoreSdl;

// Adds the record to the sound unit's list (once); SoundOutput_Change(SNDCORE_SDL, n) selects it.
bool SdlSound_Register();

// While running, every 10 ms: take the emulation lock, SoundOutput_Push, release it.
void SdlSound_StartWriter();
void SdlSound_StopWriter();
