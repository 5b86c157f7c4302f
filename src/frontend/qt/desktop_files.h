#pragma once
// File helpers of the desktop program: the check of a game image before it replaces the running
// game, and the resolution of relative script paths.
#include <string>

// True when path can be a game image (a plain image with a valid card header, or an archive the
// loader looks into); why says what is wrong otherwise.
bool CheckGameImage(const std::string& path, std::string& why);

// A relative path without its leading "./", "/" and blanks, tried in the current folder and then
// below extraFolder (when not empty); the first that opens, else the stripped path. Absolute
// paths (a leading '/' on this system, or a drive letter) come back unchanged; an "archive|member"
// suffix is kept and left out of the test.
std::string ResolveRelativePath(const std::string& path, const std::string& extraFolder = "");

// What a file dropped on the main window is, by its name's extension (any case): a movie to play,
// a savestate to load (".vl0" to ".vl9", ".vl-", ".vlt"), a script for a script window, a RAM
// watch list, or else a game image or archive to open. Only the file's own name counts, so that
// a folder named like a savestate does not turn the games in it into states.
enum class DroppedFile { MOVIE, SAVESTATE, SCRIPT, WATCH_LIST, GAME };
DroppedFile ClassifyDroppedFile(const std::string& path);

// The file a recording's save dialog proposes: the folder, the expanded name template cut so that
// folder and name stay within 256 characters, then the extension (".avi", ".wav").
std::string ProposedRecordingPath(const std::string& folder, const std::string& name, const char* extension);

// Whether the game's save file can be read and written (a missing one: whether it can be made;
// the probe leaves no file behind, so that no empty save is read later).
bool CheckBatteryFileAccess(const std::string& path);
