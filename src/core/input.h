#pragma once
// Staged host input (buttons, touch, lid, microphone) and its conversion, at the start of
// each frame, into the key registers, the touch-screen controller's values and the keypad
// and lid interrupts.
#include "core/input_buttons.h"
#include "types.h"

class EMUFILE;

// Per-button turbo phase counters (0-3) of the front end's turbo keys, kept in savestates.
constexpr int INPUT_BUTTON_COUNT = 14;
extern u32 turboPhase[INPUT_BUTTON_COUNT];

struct UserInput {
    u8 buttons[BUTTON_COUNT] = {}; // 0 = released
    u16 touchX = 0;                // 1/16 pixel
    u16 touchY = 0;
    bool touchDown = false;
    u32 microphone = 0;
};

struct TouchState {
    u16 touchAdcX = 0; // 0-4095
    u16 touchAdcY = 0;
    u16 rawX = 0; // pixel << 4
    u16 rawY = 0;
    u32 touchActive = 0;
    u32 jitterCounter = 0;
};

extern UserInput intendedInput;
extern UserInput bufferedInput;
extern UserInput appliedInput;
extern bool bufferedInputPending;
extern u32 lidClosed;
extern u8 lidDebounce;
extern TouchState touchState;

struct TouchCalibration;
void Input_SetCalibration(const TouchCalibration& calibration);
const TouchCalibration& Input_GetCalibration();

void Input_SetButtons(u8 right, u8 left, u8 down, u8 up, u8 select, u8 start, u8 b, u8 a, u8 y, u8 x, u8 l,
                      u8 r, u8 debug, u8 lid);
void Input_SetTouch(u16 x, u16 y);
void Input_ReleaseTouch();
void Input_SetMicrophone(u8 value);
void Input_Commit();
void Input_Apply();
// Set from above: whether touches are taken in whole pixels (a movie records and plays them so).
void Input_SetCoarseTouchSource(bool (*coarse)());
void Input_Clear();
void ApplyPadInput();
// Clears every input record, the lid and the touch state (system reset).
void Input_Reset();

// Converts a pixel coordinate to the 12-bit ADC value with the given calibration axis;
// a zero screen span (bad calibration) falls back to the default calibration.
u16 Input_TouchToAdc(s32 pixel, s32 scr1, s32 adc1, s32 adcSpan, s32 scrSpan, bool yAxis);
