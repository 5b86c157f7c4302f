#pragma once
// The console's sound as a front end plays it: the host output chosen (the records a front end
// adds, SoundCoreInterface), its buffer, volume and synchronisation. The WAV recording is one of
// the recordings (recordings.h).
#include <vector>

#include "sound/sound_core.h"

struct SoundOutputChoice {
    int id;
    const char* name;
};
// Every output the list holds, the silent one first.
std::vector<SoundOutputChoice> SoundOutput_Choices();
// Adds a front end's output to the list (once).
bool SoundOutput_Register(const SoundCoreInterface* output);
// 0 when the output started, -1 when it could not (the previous one is gone then).
int SoundOutput_Change(int id, int bufferSize);
int SoundOutput_Current();
int SoundOutput_BufferSize();
void SoundOutput_SetSynch(int mode, int method);
void SoundOutput_SetVolume(int volume); // 0-100
// The sound unit's samples so far to the output; under the emulation lock.
void SoundOutput_Push();
