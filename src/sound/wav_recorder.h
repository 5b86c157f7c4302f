#pragma once
// Records the sound to a WAV file (PCM, 2 channels, 44100 Hz, 16 bits): either the emulated
// unit's own output or what goes to the host's sound core.
#include <string>

#include "types.h"

enum WavSource : int { WAV_SOURCE_CORE = 0, WAV_SOURCE_OUTPUT = 1 };
constexpr u32 WAV_HEADER_SIZE = 44;

// Finishes a running recording first; mode -1 means WAV_SOURCE_CORE. False, with why if given,
// when the file cannot be created or is one a writer must not replace (read-only, a folder, a
// pipe); nothing else changes then.
bool WavRecorder_Open(const char* path, int mode, std::string* why = nullptr);
// Writes the final sizes and closes. False when any write of this recording failed.
bool WavRecorder_Close();
// A file is open (set by Open, cleared by Close): asked every scanline.
extern bool wavRecorderOpen;
inline bool WavRecorder_IsRecording() {
    return wavRecorderOpen;
}
// Appends count stereo samples when a file is open in this mode.
void WavRecorder_Write(const s16* samples, u32 count, int mode);
// A write of the current (or last closed) recording failed.
bool WavRecorder_WriteFailed();
