#include "system/movies.h"

#include "movie/movie.h"

std::string Movies_Play(const std::string& path, bool readOnly) {
    return Movie_StartPlayback(path, readOnly);
}

std::string Movies_Record(const std::string& path, MovieStartMode mode, const std::string& sramPath,
                          const std::string& author) {
    return Movie_StartRecording(path, mode, sramPath, author);
}

bool Movies_Stop(std::string* why) {
    return Movie_Stop(why);
}

bool Movies_Active() {
    return Movie_IsActive();
}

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
