#pragma once
// The microphone as the front end feeds it: a list of recorded samples (8-bit unsigned PCM,
// 0x80 silence) played while the microphone key is held, a built-in noise pattern, white noise,
// or a live capture ring; and its savestate chunk.
#include <string>
#include <vector>

#include "types.h"

class EMUFILE;

enum MicMode : u32 {
    MIC_MODE_INTERNAL_NOISE = 0,
    MIC_MODE_SAMPLES = 1,
    MIC_MODE_WHITE_NOISE = 2,
    MIC_MODE_PHYSICAL = 3
};
extern u32 micMode;
extern u8 micSampleSelection;

// A PCM WAV file's "data" chunks (8 or 16 bits, mono or stereo, any rate), appended one sample
// each as the microphone takes them: 8-bit unsigned mono at MIC_CAPTURE_RATE. false with why
// (nothing appended).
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
// The selection steps, held inside the list; each returns the new selection.
u8 Mic_SelectNextSample();
u8 Mic_SelectPreviousSample();

// The live capture. The capture thread pushes what the device recorded (8-bit unsigned mono at
// MIC_CAPTURE_RATE) into a ring that takes no lock; the emulation thread pumps whole blocks from
// it into the capture buffers the feed reads, so the two never touch the same bytes.
constexpr u32 MIC_CAPTURE_RATE = 16000;
constexpr u32 MIC_CAPTURE_BLOCK = 4096; // bytes: 256 ms
// Capture thread: any length; what does not fit the ring (a second of sound) is dropped.
void Mic_PushCapture(const u8* data, size_t length);
// Emulation thread: moves the finished blocks, at most the newest two, into the capture buffers.
void Mic_PumpCapture();
// Silence in both capture buffers and an empty ring, as when the device opens.
void Mic_ResetCapture();
// While a movie records or plays, the live microphone is silent (it cannot be replayed).
void Mic_SetMovieActive(bool active);

// Savestate chunk 81.
void SaveMicState(EMUFILE& os);
bool LoadMicState(EMUFILE& is, u32 size);
