#pragma once
// Folders of the program's files by kind, and path string helpers. Paths are UTF-8 std::string;
// both '/' and '\\' count as separators when splitting.
#include <functional>
#include <string>
#include "types.h"

// File name extensions of the program's own files.
inline constexpr const char* SAVE_FILE_EXTENSION = ".vlv";
inline constexpr const char* CHEAT_FILE_EXTENSION = ".vlc";
inline constexpr const char* STATE_FILE_EXTENSION = ".vlt";
inline constexpr const char* MOVIE_FILE_EXTENSION = ".vlm";
// ".vl0" .. ".vl9"; a slot outside 0..9 gives ".vl0".
std::string StateSlotExtension(int slot);

// Reads an ini value: true and `value` set when (section, key) exists.
using IniReadFn = std::function<bool(const std::string& section, const std::string& key, std::string& value)>;
using IniWriteFn =
    std::function<void(const std::string& section, const std::string& key, const std::string& value)>;

class PathSettings final {
  public:
    enum PathKind : int {
        Roms = 0,
        Battery,
        SramImportExport,
        States,
        StateSlots,
        Screenshots,
        AviFiles,
        Cheats,
        SoundSamples,
        Firmware,
        Lua,
        Slot1D,
        ProgramFolder, // where the executable lies (read only); not stored in the ini
        PATH_KIND_COUNT
    };
    enum : int { GET = 0, SET = 1 };
    enum : size_t { FORMAT_MAX_LENGTH = 19 };

    PathSettings();

    // Default folders below the base folder: userDataFolder when set, else the user data folder
    // (XDG data folder on Linux; the program folder may be read-only).
    void SetDefaults();
    // Re-reads every folder key and "format", "lastVisit", "defaultFormat", "R4format" of section
    // "PathSettings"; missing keys keep their value.
    void LoadIni(const IniReadFn& read);
    void SaveIni(const IniWriteFn& write) const;

    // mode GET: the folder of the kind, absolute, ending in '/', created when missing; empty (and
    // nothing created) for a folder below the base folder when there is none (no home folder).
    // mode SET: stores `buffer` as the kind's folder.
    void GetPath(int mode, int kind, std::string& buffer);
    std::string GetPathString(int kind);
    // The folder GetPath gives, without creating it (empty for an unknown kind).
    std::string FolderOf(int kind) const;
    void SetPathString(int kind, const std::string& folder);
    // The folder of the kind followed by the current ROM's file name without extension; empty
    // when the kind has no folder.
    void GetPathForRom(int kind, std::string& buffer);
    std::string GetPathForRom(int kind);
    std::string GetPathForRom(int kind, const char* extension) {
        const std::string base = GetPathForRom(kind);
        return base.empty() ? base : base + extension;
    }

    // The ROM path ("archive|member" names an archive member); the file name is that of the member.
    void SetRomPath(const std::string& path);
    const std::string& GetRomPath() const { return romPath; }
    // File-name part of the ROM (with extension); characters file names may not hold become '*'.
    const std::string& GetRomName() const { return romName; }
    std::string GetRomNameWithoutExtension() const;

    // Expands `format` for the current ROM and time into a name without extension; the characters
    // \ / : * ? " < > | are removed. Tokens: %f file name, %r random 0..RAND_MAX, %t milliseconds
    // since start-up, every other % token as strftime (so "%s" is seconds since 1970).
    void FormatFileName(std::string& buffer);
    std::string FormatFileName();

    static const char* KindIniKey(int kind);

    std::string pathStrings[PATH_KIND_COUNT];
    std::string format = "%f_%s_%r";
    u8 lastVisit = 1;
    u32 R4format = 0;      // 0 "cheat.dat", 1 "usrcheat.dat"
    u32 defaultFormat = 0; // screenshots: 0 PNG, 1 BMP
    std::string userDataFolder;

  private:
    std::string BaseFolder() const;
    std::string romPath;
    std::string romName;
};

extern PathSettings pathSettings;

// Path helpers.
bool Path_IsSeparator(char c);
// Text after the last separator, cut before its last '.'.
std::string Path_GetFileNamePart(const std::string& path);
// Text after the last separator.
std::string Path_GetFileName(const std::string& path);
// Text before the last separator (empty when there is none).
std::string Path_GetDirectory(const std::string& path);
// Text before the last '.' of the file-name part; the path itself when the name has no '.'.
std::string Path_StripExtension(const std::string& path);
// The extension with its '.', or empty.
std::string Path_GetExtension(const std::string& path);
bool Path_IsAbsolute(const std::string& path);
// a + '/' + b, without doubling a separator; b absolute gives b.
std::string Path_Join(const std::string& a, const std::string& b);
// path joined to the working folder when it is relative (empty stays empty): for a path kept for
// later, which a script's change of the working folder must not move.
std::string Path_MakeAbsolute(const std::string& path);
// Ensures one trailing '/'.
std::string Path_WithTrailingSeparator(const std::string& path);
// Creates every folder prefix of the path (the text before each separator); the part after the
// last separator is not created. Failures are ignored.
void Path_CreateFolders(const std::string& path);
bool Path_FileExists(const std::string& path);
bool Path_IsDirectory(const std::string& path);
// Folder of the running executable (no trailing separator).
std::string Path_GetProgramFolder();
// $XDG_DATA_HOME/vexlora, else ~/.local/share/vexlora. "~" is $HOME when it is absolute, else the
// account's home in the password database; with neither, and no XDG_DATA_HOME, empty: there is
// no folder of ours (never a folder every user can write, such as /tmp).
std::string Path_GetUserDataFolder();
// $XDG_CONFIG_HOME/vexlora, else ~/.config/vexlora; empty as Path_GetUserDataFolder.
std::string Path_GetUserConfigFolder();
// Why both folders above are not there when one of them is empty ("there is no home folder
// (...)"), else empty.
std::string Path_NoUserFoldersReason();
