#pragma once
// Input movies: recording every frame's input from power-on and playing it back, read-only or
// read+write; a savestate carries the active movie (chunk 101), and loading one while a
// read+write movie runs cuts the movie there, counts a rerecord and records on. A savestate of
// another movie (another identifier) is refused.
#include <string>
#include <vector>
#include "movie/movie_file.h"
#include "movie/movie_modes.h"
#include "types.h"

class EMUFILE;

extern MovieMode movieMode;
extern bool movieResetPending;
extern bool movieReadOnly;
extern MovieFile currentMovie;
// The file of the movie being recorded or played (empty when none was started).
const std::string& Movie_Path();

inline bool Movie_IsActive() {
    return movieMode != MOVIEMODE_INACTIVE;
}
// Recording or playing (touch values are stored at movie precision then).
inline bool Movie_IsRecordingOrPlaying() {
    return movieMode != MOVIEMODE_INACTIVE && movieMode != MOVIEMODE_FINISHED;
}

// An empty result is success, else the reason. Playback applies the movie's settings until the
// first reset after the movie stopped; the game's save memory lives in memory only while a
// movie runs, so the battery file is never written by one.
std::string Movie_StartPlayback(const std::string& path, bool readOnly);
// clockStart: the emulated clock's start in CalendarTime ticks; -1 keeps the default (the fixed
// clock's time when the clock is fixed, else 2009-01-01 00:00:00).
std::string Movie_StartRecording(const std::string& path, MovieStartMode mode = MOVIE_START_POWER_ON,
                                 const std::string& sramPath = {}, const std::string& author = {},
                                 s64 clockStart = -1);
// The movie's save-memory image (a ".vlv" file) into the save memory; false, with the device as
// it was, when the image is not one.
bool Movie_LoadSram(const std::vector<u8>& image);
// The movie's savestate: the movie path with its extension (if it has one) replaced by ".vlt".
std::string Movie_StatePath(const std::string& moviePath);
// Empty when the movie may have been recorded on the loaded game, else a warning that says
// which game it was recorded on. Playback only warns: a movie may still serve on another dump.
std::string Movie_OtherGame(const MovieFile& m);
// The settings a movie records, taken from the emulator now; and their application (fields
// that are absent leave the setting alone; a recompiler block size outside 1-100 turns it off).
MovieFile Movie_SettingsFromCore();
void Movie_ApplySettings(const MovieFile& m);
// Ends the movie. A recording's file is closed; it holds every frame already, unless a write
// failed on the way, and then the whole movie is written (atomically). False when that failed.
bool Movie_Stop(std::string* error = nullptr);
// The front end's frame step: PlayFrame fills the buffered input before it is applied,
// RecordFrame stores the applied input.
void Movie_PlayFrame();
void Movie_RecordFrame();
// Puts back the user's settings taken when playback started, once no movie is active (resets
// inside a movie keep its settings).
void Movie_RestoreSettings();
// Savestate chunk 101. The reader only checks the chunk and keeps it: the movie changes only
// once the whole state has loaded (Movie_EndStateLoad), so a refused load leaves it as it was.
// The console reset a recording or playback from power-on starts with (set from above).
void Movie_SetResetStep(bool (*reset)());
void Movie_WriteStateChunk(EMUFILE& os);
bool Movie_ReadStateChunk(EMUFILE& is, u32 size);
// Around a savestate load: Begin forgets any kept chunk; End applies the one the load kept, or
// refuses it (false, error saying why: the state of another movie), or, when the load was
// refused elsewhere, drops it.
void Movie_BeginStateLoad();
bool Movie_EndStateLoad(bool refused, std::string& error);
