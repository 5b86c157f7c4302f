/*
 * Lists the sound outputs and forwards a front end's output, buffer, volume and synchronisation
 * requests to the sound unit.
 */
#include "system/sound_output.h"

#include "sound/sound_output.h"

std::vector<SoundOutputChoice> SoundOutput_Choices() {
    std::vector<SoundOutputChoice> all;
    // A null entry ends the list. Only the name's pointer is copied, so the text still belongs to
    // the output's record.
    for (int i = 0; SoundCoreList[i]; i++)
        all.push_back({SoundCoreList[i]->id, SoundCoreList[i]->name});
    return all;
}

bool SoundOutput_Register(const SoundCoreInterface* output) {
    return Spu_RegisterSoundCore(output);
}

int SoundOutput_Change(int id, int bufferSize) {
    return Spu_ChangeSoundCore(id, bufferSize);
}

int SoundOutput_Current() {
    return SpuCoreId;
}

int SoundOutput_BufferSize() {
    return SpuBufferSize;
}

void SoundOutput_SetSynch(int mode, int method) {
    Spu_SetSynchMode(mode, method);
}

void SoundOutput_Push() {
    Spu_PushToSoundCore();
}

void SoundOutput_SetVolume(int volume) {
    Spu_SetVolume(volume);
}
