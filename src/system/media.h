#pragma once
// The game card and the slot devices as a front end checks and chooses them: the files a slot-2
// device reads (a GBA cartridge ROM, a CompactFlash image) and the ROM database, checked before
// anything starts.
#include <string>

// False with why ("is not ...", to follow the file's name) when the file cannot serve.
bool Media_CheckGbaRom(const std::string& path, std::string& why);
bool Media_CheckCompactFlashImage(const std::string& path, std::string& why);
bool Media_CheckRomDatabase(const std::string& path, std::string& why);
