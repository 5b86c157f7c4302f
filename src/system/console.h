#pragma once
// What a front end's session asks of the console as a whole, so that it needs none of the units
// behind it: a game loaded and closed, the processors run or held, the save slots, the sound's
// mute and the frame skip. Each takes the emulation lock where the console's state changes.
#include <cstddef>
#include <string>
#include <vector>

#include "types.h"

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
// The file of a save slot.
std::string System_SlotPath(int slot);
constexpr int SYSTEM_SLOT_COUNT = 10;

// The game's save file.
std::string System_BatteryPath();
// The saves the game wrote this run that did not reach the disk, the card's and the GBA
// cartridge's, one line each ("the game's save could not be written to 'x.vlv': why"); empty
// when every save is on disk. Read once the console has shut down (which writes them).
std::vector<std::string> System_LostSaves();
// A stop signal's last resort, from a thread of its own while the main thread is held by script
// code that nothing interrupts (perhaps inside a frame, with the emulation lock): finishes the
// WAV recording and the movie and writes the game's saves as the shut-down would, without that
// lock and without shutting the console down (the held thread may still read it). A line for
// each file that could not be finished (the saves' as System_LostSaves gives them).
struct FileNotFinished {
    enum Kind { WAV, MOVIE, SAVE } kind;
    std::string why;
};
std::vector<FileNotFinished> System_FinishFilesHeld();
// False, with why ("the firmware '<file>': it is not ..."), when a firmware file was asked for and
// the firmware reader turned it down (the built-in firmware runs then).
bool System_FirmwareFileTaken(std::string& why);
// The main RAM as the ARM9 sees it (4 MiB, or the debug console's 8 MiB).
const u8* System_MainRam(size_t& bytes);
// The clock runs from this start with the emulated frames (and the flash card's files are dated
// by it): nothing of the host's time gets in.
struct CalendarTime;
void System_FixClock(const CalendarTime& start);

// What the on-screen counters show of the console's work: the 3D frames of the last 60 frames,
// the processors' load (percent, averaged over the last 16 frames), the frame loop's passes of
// the last frame, and whether the load ring starts a new round with the coming frame.
struct SystemLoad {
    u32 rate3D = 0;
    u32 arm9Percent = 0, arm7Percent = 0;
    u32 passes = 0;
    bool loadRingStart = false;
};
SystemLoad System_ReadLoad();
// When each save slot was saved ("" for an empty slot), read from the slots' files now.
std::vector<std::string> System_SlotDates();
