#include "system/sound_output.h"

#include "sound/sound_output.h"
#include "sound/wav_recorder.h"

std::vector<SoundOutputChoice> SoundOutput_Choices() {
    std::vector<SoundOutputChoice> all;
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

void SoundOutput_SetVolume(int volume) {
    Spu_SetVolume(volume);
}

bool SoundOutput_StartWav(const std::string& path, bool afterOutput, std::string& why) {
    return WavRecorder_Open(path.c_str(), afterOutput ? WAV_SOURCE_OUTPUT : WAV_SOURCE_CORE, &why);
}

bool SoundOutput_StopWav() {
    return WavRecorder_Close();
}

bool SoundOutput_WavRecording() {
    return WavRecorder_IsRecording();
}
