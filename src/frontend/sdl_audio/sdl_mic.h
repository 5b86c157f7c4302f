#pragma once
// The host's microphone through SDL2 audio capture, and the choice of what the emulated
// microphone hears (the microphone mode).
#include <string>
#include "types.h"

// Opens the default capture device for 8-bit unsigned mono at 16000 Hz (SDL converts whatever
// the device records) feeding the microphone unit's capture ring; false with why.
bool SdlMic_Open(std::string& why);
void SdlMic_Close();
bool SdlMic_IsOpen();

// What applying a microphone mode has to tell the user; text is empty when there is nothing.
struct MicApplyResult {
    bool ok = true;
    std::string text;
};
// Closes the device, then loads the sample file (mode 1), empties the sample list (other modes)
// and opens the device (mode 3). A device that cannot open leaves the microphone silent.
MicApplyResult Mic_ApplyMode(u32 mode, const std::string& sampleFile);
