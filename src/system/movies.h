#pragma once
// Movies as a front end starts, shows and ends them, between frames; the movie's own document
// (MovieFile) is what the open dialogs read.
#include <string>

#include "movie/movie_file.h"
#include "movie/movie_modes.h"

// An empty result is success, else the reason.
std::string Movies_Play(const std::string& path, bool readOnly);
std::string Movies_Record(const std::string& path, MovieStartMode mode = MOVIE_START_POWER_ON,
                          const std::string& sramPath = {}, const std::string& author = {});
// False, with why, when the recording's file could not be written.
bool Movies_Stop(std::string* why = nullptr);
bool Movies_Active();
MovieMode Movies_Mode();
bool Movies_ReadOnly();
void Movies_SetReadOnly(bool readOnly);
// The file of the movie being recorded or played (empty when none was started).
const std::string& Movies_Path();
// The savestate a movie recorded from a savestate starts with (beside the movie, ".vlt").
std::string Movies_StatePath(const std::string& moviePath);
// The user's settings back after a played movie's own.
void Movies_RestoreSettings();
