#pragma once
// The input movie recorder and player as the console core sees them. Until the movie
// subsystem is built no movie is ever active: the mode stays inactive and the calls below
// only keep the reset flag that a recorder would write into its next frame.
#include "types.h"

enum MovieMode : int {
    MOVIEMODE_INACTIVE = 0,
    MOVIEMODE_RECORD = 1,
    MOVIEMODE_PLAY = 2,
    MOVIEMODE_FINISHED = 3,
};

extern MovieMode movieMode;
extern bool movieResetPending;

inline bool Movie_IsActive() {
    return movieMode != MOVIEMODE_INACTIVE;
}
// Recording or playing (touch values are stored at movie precision then).
inline bool Movie_IsRecordingOrPlaying() {
    return movieMode != MOVIEMODE_INACTIVE && movieMode != MOVIEMODE_FINISHED;
}

void Movie_RecordFrame();
void Movie_StartPlayback();
void Movie_Stop();
void Movie_RestoreSettings();
