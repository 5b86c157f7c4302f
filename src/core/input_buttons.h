#pragma once
// The console's buttons in the order of the input records (and of the movie's and the front
// ends' button tables).
enum InputButton : int {
    BUTTON_DEBUG = 0,
    BUTTON_R,
    BUTTON_L,
    BUTTON_X,
    BUTTON_Y,
    BUTTON_A,
    BUTTON_B,
    BUTTON_START,
    BUTTON_SELECT,
    BUTTON_UP,
    BUTTON_DOWN,
    BUTTON_LEFT,
    BUTTON_RIGHT,
    BUTTON_LID,
    BUTTON_COUNT
};
