/*
 * Keeps the movie mode and reset flag; starting playback clears auto-hold but leaves movieMode
 * unchanged.
 */
#include "core/neighbours/movie.h"

#include "core/input.h"

MovieMode movieMode = MOVIEMODE_INACTIVE;
bool movieResetPending = false;

void Movie_RecordFrame() {
    movieResetPending = false;
}
void Movie_StartPlayback() {
    Input_ClearAutoHold();
}
void Movie_Stop() {
    movieMode = MOVIEMODE_INACTIVE;
}
void Movie_RestoreSettings() {}
