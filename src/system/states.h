#pragma once
// What a front end asks of the console for savestate files it names itself (a file dropped on
// the window, a file chosen in a dialog); the numbered slots have their own calls.
#include <string>

// Loads the state in path into the running game under the emulation lock; false with the reason
// (the game goes on as it was).
bool System_LoadStateFile(const std::string& path, std::string& why);
// Writes the running game's state to path; false with the reason.
bool System_SaveStateFile(const std::string& path, std::string& why);
