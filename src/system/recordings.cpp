/*
 * Wraps the movie, WAV and GPU modules for a front end. Starting or stopping a movie and taking a
 * picture hold the emulation lock; the WAV calls and the plain queries do not.
 */
#include "system/recordings.h"

#include <mutex>

#include "gpu/gpu.h"
#include "movie/movie.h"
#include "sound/wav_recorder.h"
#include "utils/threads.h"

std::string System_PlayMovie(const std::string& path, bool readOnly) {
    std::lock_guard<EmulationLock> hold(emulationLock);
    return Movie_StartPlayback(path, readOnly);
}

std::string System_RecordMovie(const std::string& path, MovieStartMode mode, const std::string& sramPath,
                               const std::string& author, s64 clockStart) {
    std::lock_guard<EmulationLock> hold(emulationLock);
    // sramPath is dropped for the other start modes, so a leftover path cannot reach the movie
    // code.
    return Movie_StartRecording(path, mode, mode == MOVIE_START_SRAM ? sramPath : std::string(), author,
                                clockStart);
}

bool System_MovieActive() {
    return Movie_IsActive();
}

bool System_StopMovie(std::string& why) {
    std::lock_guard<EmulationLock> hold(emulationLock);
    // With no movie active this succeeds and leaves why untouched. The test is made under the
    // lock, together with the stop.
    return !Movie_IsActive() || Movie_Stop(&why);
}

bool System_StartWav(const std::string& path, int source, std::string& why) {
    return WavRecorder_Open(path.c_str(), source, &why);
}

bool System_StopWav() {
    return WavRecorder_Close();
}

bool System_WavRecording() {
    return WavRecorder_IsRecording();
}

void System_ScreenSize(u32& width, u32& height) {
    // Before the GPU exists the unscaled size of one screen is given.
    width = gpuCore ? (u32)gpuCore->scaledWidth : GPU_SCREEN_WIDTH;
    height = gpuCore ? (u32)gpuCore->scaledHeight : GPU_SCREEN_HEIGHT;
}

bool System_TakePicture(const std::function<void(const SystemPicture&)>& take) {
    std::lock_guard<EmulationLock> hold(emulationLock);
    if (!gpuCore) return false;
    const DisplayInfo& info = gpuCore->GetDisplayInfo();
    if (!info.masterFramebuffer) return false;
    // take receives the display's own framebuffer pointer, not a copy: it should finish with the
    // pixels before it returns and the lock is released.
    take({info.masterFramebuffer, (u32)info.customWidth, (u32)info.customHeight,
          info.colorFormat != PIXEL_FORMAT_RGBA5551});
    return true;
}
