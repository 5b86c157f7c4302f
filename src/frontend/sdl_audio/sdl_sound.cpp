/*
 * Queues 16-bit stereo sound at 44100 Hz on an SDL device and runs the thread that keeps it fed.
 * The sound unit reaches the device through the function table SoundCoreSdl, while the writer
 * thread calls SoundOutput_Push under the emulation lock. Volume and mute are atomics that Write
 * reads once per call, so a change takes effect from the next call.
 */
#include "frontend/sdl_audio/sdl_sound.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "utils/threads.h"

namespace {

SDL_AudioDeviceID device = 0;
u32 capacity = 0; // stereo samples the queue may hold
bool started = false;
std::atomic<int> volume{100};
std::atomic<bool> muted{false};
std::vector<s16> scratch; // sized at init: the write path allocates nothing

std::thread writer;
std::atomic<bool> writerRunning{false};

int Init(int bufferSize) {
    if (bufferSize <= 0) return -1;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "SDL sound: %s\n", SDL_GetError());
        return -1;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    // With no changes allowed SDL converts for the device, so a stereo sample stays 4 bytes, as
    // FreeSpace and Write count it.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        std::fprintf(stderr, "SDL sound: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return -1;
    }
    capacity = (u32)bufferSize;
    scratch.assign((size_t)capacity * 2, 0);
    started = false; // the device plays from the first write, so it starts with sound
    return 0;
}

void Shutdown() {
    if (device == 0) return;
    SDL_CloseAudioDevice(device);
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

u32 FreeSpace() {
    if (device == 0) return 0;
    const u32 queued = SDL_GetQueuedAudioSize(device) / 4;
    // Write does not stop at capacity, so the queue can exceed it; the test keeps the unsigned
    // difference from wrapping.
    return queued < capacity ? capacity - queued : 0;
}

void Write(const s16* samples, u32 count) {
    if (device == 0 || count == 0) return;
    const int v = muted.load(std::memory_order_relaxed) ? 0 : volume.load(std::memory_order_relaxed);
    while (count) {
        // scratch holds capacity stereo samples, so longer input goes in pieces: 2500 with a
        // capacity of 1000 goes as 1000, 1000 and 500.
        const u32 n = std::min(count, capacity);
        const s16* out = samples;
        // Full volume queues the caller's samples directly. Muted sound is queued as zeros, so the
        // queue keeps its pace. SDL copies what it is given, which lets scratch be reused for the
        // next piece.
        if (v != 100) {
            for (u32 i = 0; i < 2 * n; i++)
                scratch[i] = (s16)(samples[i] * v / 100);
            out = scratch.data();
        }
        SDL_QueueAudio(device, out, n * 4);
        samples += 2 * n;
        count -= n;
    }
    if (!started) {
        SDL_PauseAudioDevice(device, 0);
        started = true;
    }
}

void Mute() {
    muted = true;
}
void Unmute() {
    muted = false;
}
void SetVolume(int v) {
    volume = v < 0 ? 0 : (v > 100 ? 100 : v);
}
void Clear() {
    if (device) SDL_ClearQueuedAudio(device);
}

} // namespace

const SoundCoreInterface SoundCoreSdl = {
    SNDCORE_SDL, "SDL Sound Interface",
    Init,        Shutdown,
    Write,       FreeSpace,
    Mute,        Unmute,
    SetVolume,   Clear,
    nullptr,     nullptr,
};

bool SdlSound_Register() {
    static const bool registered = SoundOutput_Register(&SoundCoreSdl);
    return registered;
}

void SdlSound_StartWriter() {
    // A second start must stop here: assigning to a std::thread that is still joinable ends the
    // program.
    if (writerRunning.exchange(true)) return;
    writer = std::thread([] {
        while (writerRunning.load()) {
            {
                std::lock_guard<EmulationLock> hold(emulationLock);
                SoundOutput_Push();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
}

void SdlSound_StopWriter() {
    if (!writerRunning.exchange(false)) return;
    // The thread may be waiting for emulationLock, so a caller that holds it would wait here
    // forever.
    if (writer.joinable()) writer.join();
}
