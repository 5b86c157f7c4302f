#pragma once
// What a front end's session asks of the console for its recordings: movies played and recorded,
// the sound written to a WAV file, and the finished picture a video recorder takes each frame.
#include <functional>
#include <string>

#include "movie/movie_modes.h"
#include "types.h"

// Empty on success, else the reason. Both take the emulation lock.
std::string System_PlayMovie(const std::string& path, bool readOnly);
// sramPath is read for MOVIE_START_SRAM only; clockStart -1 keeps the default clock.
std::string System_RecordMovie(const std::string& path, MovieStartMode mode, const std::string& sramPath = {},
                               const std::string& author = {}, s64 clockStart = -1);
bool System_MovieActive();
// Ends a playing or recording movie; false with the reason when the recording could not be written.
bool System_StopMovie(std::string& why);

// source: 0 the core's sound, 1 what the sound output plays. False with the reason.
bool System_StartWav(const std::string& path, int source, std::string& why);
// False when the file could not be written whole.
bool System_StopWav();
bool System_WavRecording();

// The size of one screen as the console renders it now.
void System_ScreenSize(u32& width, u32& height);
// The frame's finished picture (both screens, the upper first), given to take under the
// emulation lock; false when there is none.
struct SystemPicture {
    const void* pixels = nullptr;
    u32 width = 0, height = 0; // of one screen
    bool rgba8888 = false;
};
bool System_TakePicture(const std::function<void(const SystemPicture&)>& take);
