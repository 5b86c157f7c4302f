#pragma once
// The sound output interface: one host output record is current at a time; the sound unit
// starts, selects and feeds it. The core names only the silent Dummy record; front ends add
// theirs with Spu_RegisterSoundCore.
#include "sound/sound_core.h"
#include "types.h"

extern const SoundCoreInterface SoundCoreDummy;

// Null-terminated; the Dummy record first.
extern const SoundCoreInterface* SoundCoreList[];
// Adds a host output record (false when the list is full or the id is taken).
bool Spu_RegisterSoundCore(const SoundCoreInterface* core);

extern const SoundCoreInterface* CurrentSoundCore;
extern int SpuCoreId;
extern int SpuBufferSize;
extern int SpuVolume;
extern int SpuSynchMode;
extern int SpuSynchMethod;
extern AudioSynchronizer* SpuSynchronizer;

int Spu_Init(int coreId, int bufferSize); // 0, or -1 when the sound core cannot start
void Spu_Shutdown();
void Spu_Reset(bool setBias);
int Spu_ChangeSoundCore(int coreId, int bufferSize);
void Spu_SetSynchMode(int mode, int method);
void Spu_PushToSoundCore();
void Spu_SetVolume(int volume);
void Spu_SetMuted(bool muted);
const SoundCoreInterface* Spu_GetSoundCore();
