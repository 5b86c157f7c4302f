#pragma once
// What a front end shows of the movie (started and ended through recordings.h) and the movie's
// own document (MovieFile), which the open dialogs read.
#include <string>

#include "movie/movie_file.h"
#include "movie/movie_modes.h"

MovieMode Movies_Mode();
bool Movies_ReadOnly();
void Movies_SetReadOnly(bool readOnly);
// The file of the movie being recorded or played (empty when none was started).
const std::string& Movies_Path();
// The savestate a movie recorded from a savestate starts with (beside the movie, ".vlt").
std::string Movies_StatePath(const std::string& moviePath);
// The user's settings back after a played movie's own.
void Movies_RestoreSettings();
