/*
 * Records from the host's default capture device and passes each block to the microphone unit, and
 * carries out changes of microphone mode. SDL calls Capture on its own thread while the device is
 * open; the device id, zero when closed, tells open and close whether there is work to do. A mode
 * change closes the device before it touches the mode or the samples, so no callback runs during
 * the switch.
 */
#include "frontend/sdl_audio/sdl_mic.h"

#include <SDL.h>

#include <cstdio>

#include "host/microphone.h"

namespace {

SDL_AudioDeviceID device = 0;

void SDLCALL Capture(void*, Uint8* stream, int length) {
    // The test keeps a negative length from turning into a huge size_t.
    if (length > 0) Mic_PushCapture(stream, (size_t)length);
}

} // namespace

bool SdlMic_Open(std::string& why) {
    if (device != 0) return true;
    // SDL counts these calls, so a failed open and SdlMic_Close each give back exactly one.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return false;
    }
    // Silence in the buffers before the first block arrives.
    Mic_ResetCapture();
    SDL_AudioSpec want{}, have{};
    want.freq = (int)MIC_CAPTURE_RATE;
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = 1024; // 64 ms a callback
    want.callback = Capture;
    // No changes allowed: SDL converts the device's own format and rate into this one.
    device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (device == 0) {
        why = *SDL_GetError() ? SDL_GetError() : "no capture device";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens devices paused; the callbacks start here.
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void SdlMic_Close() {
    if (device == 0) return;
    // Returns after the last callback has finished.
    SDL_CloseAudioDevice(device);
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    Mic_ResetCapture();
}

bool SdlMic_IsOpen() {
    return device != 0;
}

MicApplyResult Mic_ApplyMode(u32 mode, const std::string& sampleFile) {
    MicApplyResult result;
    if (SdlMic_IsOpen()) {
        SdlMic_Close();
        std::printf("SDL microphone DEinit OK\n");
    }
    // A mode above the last one, such as 4, falls back to internal noise.
    micMode = mode <= MIC_MODE_PHYSICAL ? mode : MIC_MODE_INTERNAL_NOISE;
    std::string why;
    if (micMode == MIC_MODE_SAMPLES) {
        if (Mic_LoadSamples(sampleFile, why)) {
            result.text = "Mic sample " + std::to_string(micSampleSelection) + " selected";
        } else {
            std::fprintf(stderr, "vexlora: %s: %s\n", sampleFile.c_str(), why.c_str());
            result.ok = false;
            result.text = "Unable to read the mic sample";
        }
        return result;
    }
    // The result is ignored here: the empty name serves to empty the list, and a failed open below
    // sets why again.
    Mic_LoadSamples("", why);
    if (micMode != MIC_MODE_PHYSICAL) return result;
    if (!SdlMic_Open(why)) {
        // The game goes on with a silent microphone.
        result.ok = false;
        result.text = "Unable to open the microphone (" + why + "); the microphone stays silent";
        std::fprintf(stderr, "vexlora: %s\n", result.text.c_str());
        return result;
    }
    std::printf("SDL microphone init OK\n");
    return result;
}
