#pragma once
// A host sound output as the sound unit drives it: the record a front end supplies, and the
// silent one the core names itself.
#include "types.h"

class AudioSynchronizer;

struct SoundCoreInterface {
    int id;
    const char* name;
    int (*init)(int bufferSize); // stereo samples; 0 success, -1 failure
    void (*shutdown)();          // also on a record never initialised
    void (*writeSamples)(const s16* samples, u32 count);
    u32 (*freeSpace)(); // stereo samples writeSamples takes now
    void (*mute)();
    void (*unmute)();
    void (*setVolume)(int volume); // 0-100
    void (*clearBuffer)();
    // Optional: takes every scanline's samples in place of the synchroniser.
    void (*takeLineSamples)(const s16* samples, u32 count, int synchMode, AudioSynchronizer* synchronizer);
    // Optional: supplies the samples of every push in place of the synchroniser or the output copy.
    u32 (*fillOutputSamples)(s16* buffer, u32 count, int synchMode, AudioSynchronizer* synchronizer);
};

constexpr int SNDCORE_DUMMY = 0;
constexpr int SPU_DEFAULT_BUFFER = 740;
