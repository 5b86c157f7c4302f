#pragma once
// What a movie is doing, and how a recording starts.
enum MovieMode : int {
    MOVIEMODE_INACTIVE = 0,
    MOVIEMODE_RECORD = 1,
    MOVIEMODE_PLAY = 2,
    MOVIEMODE_FINISHED = 3,
};

enum MovieStartMode : int {
    MOVIE_START_POWER_ON = 0, // empty save memory
    MOVIE_START_SRAM = 1,     // save memory from a ".vlv" file, kept in the movie
    MOVIE_START_SAVESTATE = 2 // a savestate written beside the movie (".vlt")
};
