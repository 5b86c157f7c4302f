#pragma once
// The microphone as the front end feeds it: a list of recorded samples (8-bit unsigned PCM,
// 0x80 silence) played while the microphone key is held, a built-in noise pattern, white noise,
// or a live capture ring; and its savestate chunk.
#include <string>
#include <vector>

#include "types.h"

class EMUFILE;

enum MicMode : u32 { MIC_MODE_INTERNAL_NOISE = 0, MIC_MODE_SAMPLES = 1, MIC_MODE_WHITE_NOISE = 2, MIC_MODE_PHYSICAL = 3 };
extern u32 micMode;
extern u8 micSampleSelection;

// A WAV file's 8-bit mono PCM "data" chunks, appended one sample each; false with why (the
// file's bytes are outside data).
bool Mic_ParseWav(const u8* data, size_t size, std::vector<std::vector<u8>>& samples, std::string& why);
// Empties the list, then loads path ("NAME_0.wav" loads NAME_0.wav, NAME_1.wav, ... up to the
// first missing one); an empty path leaves the list empty. false with why.
bool Mic_LoadSamples(const std::string& path, std::string& why);
const std::vector<std::vector<u8>>& Mic_Samples();
// Movie playback replaces the list with the movie's own.
void Mic_SetSamples(const std::vector<std::vector<u8>>& samples);

// The next byte of the microphone channel; `held` is the microphone flag of the applied input.
u8 Mic_Feed(bool held);
void Mic_Reset();

// Savestate chunk 81.
void SaveMicState(EMUFILE& os);
bool LoadMicState(EMUFILE& is, u32 size);
