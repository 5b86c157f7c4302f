/*
 * Thin access to the movie state and paths; the read-only flag is read and set directly, the other
 * calls forward or return the mode.
 */
#include "system/movies.h"

#include "movie/movie.h"

MovieMode Movies_Mode() {
    return movieMode;
}

bool Movies_ReadOnly() {
    return movieReadOnly;
}

void Movies_SetReadOnly(bool readOnly) {
    movieReadOnly = readOnly;
}

const std::string& Movies_Path() {
    return Movie_Path();
}

std::string Movies_StatePath(const std::string& moviePath) {
    return Movie_StatePath(moviePath);
}

void Movies_RestoreSettings() {
    Movie_RestoreSettings();
}
