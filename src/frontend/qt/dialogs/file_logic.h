#pragma once
// The path settings with the file association, and the movie record and replay dialogs, without
// their windows.
#include <string>
#include "types.h"

class IniFile;

// Section "PathSettings" in the dialog's order (the folders, "R4format", the two folders the
// dialog does not show, "defaultFormat", "format", "lastVisit", "Associate") and "Scripting"
// "AutoLoad".
void PathSettings_SaveIni(IniFile& ini, bool associate, bool luaAutoLoad);
// The folders and options of "PathSettings" read again (Cancel).
void PathSettings_ReloadIni(const IniFile& ini);
constexpr size_t SCREENSHOT_FORMAT_MAX = 20;

// The association of the console's game files with this program, in the user's data folder
// ($XDG_DATA_HOME or ~/.local/share): a desktop entry and a MIME type for .nds, .srl and
// .ds.gba, made the default through xdg-mime. Clearing removes only what these made (a default
// that names another program stays). False with why when a file could not be written.
struct FileAssociation {
    std::string dataFolder;   // empty: the user's
    std::string configFolder; // of mimeapps.list; empty: $XDG_CONFIG_HOME or ~/.config
    std::string program;      // the executable the entry starts
};
constexpr char ASSOCIATION_DESKTOP_FILE[] = "vexlora-games.desktop";
constexpr char ASSOCIATION_MIME_TYPE[] = "application/x-nintendo-ds-rom";
bool ApplyFileAssociation(const FileAssociation& a, bool associate, std::string& why);
// The text of a mimeapps.list with desktopFile taken out of every association list (a list left
// empty goes); changed says whether anything went.
std::string MimeAppsWithout(const std::string& text, const std::string& desktopFile, bool& changed);
// The desktop entry's Exec value for a program path (quoted and escaped as desktop entries ask).
std::string DesktopExecLine(const std::string& program);

// Why a folder typed into the path settings cannot be used (empty when it can: a folder, one not
// made yet, or none for the default): something else of that name is there.
std::string PathFolderRefusal(const std::string& folder);

// Movies.
// A bare name typed into a movie file field becomes a full path in the folder cwd with ".vlm"
// when it has no dot; caret is moved along. Names with '/' or ':' (or under 2 characters) stay.
bool CompleteMoviePath(std::string& text, int& caret, const std::string& cwd);
bool IsPathWritable(const std::string& path);
bool IsPathReadable(const std::string& path);
// "%02d:%02d:%02d.%02d" of a movie of n frames (59.8261 frames a second).
std::string MovieLengthText(u64 frames);

// When the program was built: the date and time its compiler gives, "Dec 29 2026 07:30:00".
const char* BuildDateTime();
// 100-nanosecond ticks since 0001-01-01 00:00:00 (the movie clock start).
s64 MovieClockTicks(int year, int month, int day, int hour, int minute, int second);
// Record start mode: 0 from power on, 1 from power on with the save memory of a file, 2 from
// the current state.
struct MovieInfo {
    bool read = false;
    std::string length, frames, rerecords, rom;
};
MovieInfo ReadMovieInfo(const std::string& path);
