#pragma once
// The screens as a front end shows them: their rendered size and pixels, the frame listener the
// graphics core hands each finished frame to (DisplayInfo, GpuFrameListener), and the size and
// pixel format the screens are rendered at. Before InitSystem there are no screens.
#include "gpu/frame_listener.h"
#include "types.h"

bool Display_Ready();
// One screen's rendered size (256 x 192 times the resolution factor).
u32 Display_Width();
u32 Display_Height();
// Both screens, upper above lower, at the rendered size as 0xFFRRGGBB.
void Display_ScreensToArgb(u32* picture);
// A screen's native picture (256 x 192, 15-bit colour), null before InitSystem.
const u16* Display_NativeScreen(int screen);
// Kept, and given to the display whenever the console's start makes it.
void Display_SetFrameListener(GpuFrameListener* listener);
// The console's start: the kept listener to the display just made.
void Display_AttachFrameListener();
const DisplayInfo& Display_Info();
// Whether the frame now ending was skipped (no picture drawn).
bool Display_FrameSkipped();
// Ends a frame in flight (before a pause or the shut-down).
void Display_FinishFrame();
void Display_SetResolutionFactor(u32 factor);
// 15-bit pixels (as the 15-bit screens hold them) to 8 bits a channel, red first.
void Display_Rgb555ToRgb888(const u16* pixels, u8* rgb, u32 count);
// 15 or 24 bits a pixel.
void Display_SetColorDepth(int bits);
