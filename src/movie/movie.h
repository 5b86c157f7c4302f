#pragma once
// Input movies: recording every frame's input from power-on and playing it back, read-only or
// read+write; a savestate carries the active movie (chunk 101), and loading one while a
// read+write movie runs cuts the movie there, counts a rerecord and records on.
#include <string>
#include "movie/movie_file.h"
#include "types.h"

class EMUFILE;

enum MovieMode : int {
    MOVIEMODE_INACTIVE = 0,
    MOVIEMODE_RECORD = 1,
    MOVIEMODE_PLAY = 2,
    MOVIEMODE_FINISHED = 3,
};

extern MovieMode movieMode;
extern bool movieResetPending;
extern bool movieReadOnly;
extern MovieFile currentMovie;

inline bool Movie_IsActive() {
    return movieMode != MOVIEMODE_INACTIVE;
}
// Recording or playing (touch values are stored at movie precision then).
inline bool Movie_IsRecordingOrPlaying() {
    return movieMode != MOVIEMODE_INACTIVE && movieMode != MOVIEMODE_FINISHED;
}

// Both reset the console; an empty result is success, else the reason.
std::string Movie_StartPlayback(const std::string& path, bool readOnly);
std::string Movie_StartRecording(const std::string& path);
// Ends the movie; a recording is written to its file (atomically). False when that failed.
bool Movie_Stop(std::string* error = nullptr);
// The front end's frame step: PlayFrame fills the buffered input before it is applied,
// RecordFrame stores the applied input.
void Movie_PlayFrame();
void Movie_RecordFrame();
void Movie_RestoreSettings();
// Savestate chunk 101.
void Movie_WriteStateChunk(EMUFILE& os);
bool Movie_ReadStateChunk(EMUFILE& is, u32 size);
