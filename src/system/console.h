#pragma once
// What a front end's session asks of the console as a whole, so that it needs none of the units
// behind it: a game loaded and closed, the processors run or held, the save slots, the sound's
// mute and the frame skip. Each takes the emulation lock where the console's state changes.
#include <string>

// A game image (physical: an archive member's extracted copy and logical the name it goes by;
// both empty for a plain file); false with the reason ("is not a valid game image", ...).
bool System_LoadGame(const std::string& path, const std::string& physical, const std::string& logical,
                     std::string& why);
// Stops an active movie and closes the game image.
void System_CloseGame();
// A pause: notes where both processors stand, stops the wireless links, finishes the frame.
void System_Halt();
void System_SetRunning(bool running);
bool System_Running();
void System_MuteSound(bool mute);
// The coming frame without its drawing work, or that asked for no more.
void System_RequestFrameSkip();
void System_CancelFrameSkip();
// Save slots 0-9 of the running game; false with the reason.
bool System_SaveSlot(int slot, std::string& why);
bool System_LoadSlot(int slot, std::string& why);
