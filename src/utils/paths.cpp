/*
 * Keeps a folder for each kind of file and turns kinds, ROM names and name formats into path text.
 * Stored folders may be relative; FolderOf resolves them against the base folder at each call, so
 * a later change of userDataFolder takes effect at once. The ini readers and the setters change
 * only the stored strings, while a GET through GetPath also creates the folder. SetRomPath has to
 * run before the ROM-based names mean anything, as they are built from the name it stores. The
 * free helpers below work on text alone, except those that ask the system about files, the working
 * folder or the user's home.
 */
#include "utils/paths.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "utils/strings.h"

// Constructed before main, and its constructor already reads the default folder table. That works
// because the table holds only constant pointers, filled in before any constructor runs.
PathSettings pathSettings;

namespace {
// Indexed by PathKind, so the order must follow the enum. The null entry belongs to ProgramFolder,
// which the loops over the kinds stop short of; they rely on it being the last kind.
const char* const KIND_INI_KEYS[PathSettings::PATH_KIND_COUNT] = {
    "Roms",   "Battery",      "SramImportExport", "States", "StateSlots", "Screenshots", "AviFiles",
    "Cheats", "SoundSamples", "Firmware",         "Lua",    "Slot1D",     nullptr};

// Default folders below the base folder.
const char* const KIND_DEFAULT_FOLDERS[PathSettings::PATH_KIND_COUNT] = {
    "Roms",   "Battery",      "Battery",  "States", "States", "Screenshots", "AviFiles",
    "Cheats", "SoundSamples", "Firmware", "Lua",    "Slot1D", nullptr};

// Zero point of the %t token. A steady clock keeps the count from jumping when the system time is
// set.
const auto programStart = std::chrono::steady_clock::now();

bool ValidKind(int kind) {
    return kind >= 0 && kind < PathSettings::PATH_KIND_COUNT;
}

// The set Windows refuses in file names, applied on every platform. SetRomPath replaces these
// characters, FormatFileName drops them.
bool IsForbiddenNameChar(char c) {
    switch (c) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
        return true;
    default:
        return false;
    }
}

// Without HOME (a service, `env -i`) the account's own home; else none, never a shared folder
// such as /tmp where any user could plant links. A relative HOME would move with the working
// folder, which scripts change.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return home;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> text(16384);
    // A result of 0 with found still null means the user has no entry. pw_dir points into text, so
    // it has to be copied into the returned string before text is destroyed.
    if (getpwuid_r(getuid(), &entry, text.data(), text.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

// The variable's value stands in for home and fallback together: XDG_DATA_HOME=/d gives
// /d/vexlora, while without it a home of /home/u gives /home/u/.local/share/vexlora.
std::string XdgFolder(const char* variable, const char* fallbackBelowHome) {
    const char* value = std::getenv(variable);
    // The XDG rules ignore relative values.
    if (value && *value == '/') return Path_Join(value, "vexlora");
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    return Path_Join(Path_Join(home, fallbackBelowHome), "vexlora");
}
} // namespace

std::string StateSlotExtension(int slot) {
    if (slot < 0 || slot > 9) slot = 0;
    return std::string(".vl") + static_cast<char>('0' + slot);
}

// ---- PathSettings ----

PathSettings::PathSettings() {
    SetDefaults();
}

const char* PathSettings::KindIniKey(int kind) {
    return ValidKind(kind) ? KIND_INI_KEYS[kind] : nullptr;
}

std::string PathSettings::BaseFolder() const {
    return userDataFolder.empty() ? Path_GetUserDataFolder() : userDataFolder;
}

void PathSettings::SetDefaults() {
    for (int k = 0; k < ProgramFolder; k++)
        pathStrings[k] = KIND_DEFAULT_FOLDERS[k];
    // Asked for anew at every reset; LoadIni, SaveIni and a SET leave this entry alone.
    pathStrings[ProgramFolder] = Path_GetProgramFolder();
    format = "%f_%s_%r";
    lastVisit = 1;
    R4format = 0;
    defaultFormat = 0;
}

// An empty folder or format value counts as missing, so a blank ini line cannot wipe a setting.
// Numbers are trimmed first because Str_ParseInt refuses surrounding blanks; text that is no
// number leaves the setting as it was.
void PathSettings::LoadIni(const IniReadFn& read) {
    if (!read) return;
    std::string value;
    for (int k = 0; k < ProgramFolder; k++)
        if (read("PathSettings", KIND_INI_KEYS[k], value) && !value.empty()) pathStrings[k] = value;
    if (read("PathSettings", "format", value) && !value.empty()) format = value.substr(0, FORMAT_MAX_LENGTH);
    long long n;
    if (read("PathSettings", "lastVisit", value) && Str_ParseInt(Str_Trim(value), n)) lastVisit = n != 0;
    // Only exactly 1 selects the second format here; 2 gives 0, unlike R4format below, where 2
    // gives 1.
    if (read("PathSettings", "defaultFormat", value) && Str_ParseInt(Str_Trim(value), n))
        defaultFormat = n == 1;
    // Only two databases exist; larger values mean the second.
    if (read("PathSettings", "R4format", value) && Str_ParseInt(Str_Trim(value), n))
        R4format = n >= 1 ? 1 : 0;
}

void PathSettings::SaveIni(const IniWriteFn& write) const {
    if (!write) return;
    for (int k = 0; k < ProgramFolder; k++)
        write("PathSettings", KIND_INI_KEYS[k], pathStrings[k]);
    write("PathSettings", "R4format", std::to_string(R4format));
    write("PathSettings", "defaultFormat", std::to_string(defaultFormat));
    write("PathSettings", "format", format);
    write("PathSettings", "lastVisit", std::to_string(lastVisit));
}

// With a valid kind, any mode other than SET acts as GET. For an unknown kind, GET clears the
// buffer so that no stale path is used, and SET does nothing.
void PathSettings::GetPath(int mode, int kind, std::string& buffer) {
    if (!ValidKind(kind)) {
        if (mode == GET) buffer.clear();
        return;
    }
    if (mode == SET) {
        if (kind != ProgramFolder) pathStrings[kind] = buffer;
        return;
    }
    buffer = FolderOf(kind);
    // FolderOf ends the path with a separator, which Path_CreateFolders needs in order to make the
    // last folder too. The program's own folder exists already and is left out.
    if (kind != ProgramFolder && !buffer.empty()) Path_CreateFolders(buffer);
}

std::string PathSettings::FolderOf(int kind) const {
    if (!ValidKind(kind)) return std::string();
    std::string folder = pathStrings[kind];
    if (!Path_IsAbsolute(folder)) {
        const std::string base = BaseFolder();
        if (base.empty()) return std::string();
        // Both an empty entry and "." mean the base folder itself. With base /d, "States" becomes
        // /d/States and then, below, /d/States/.
        folder = folder.empty() || folder == "." ? base : Path_Join(base, folder);
    }
    return Path_WithTrailingSeparator(folder);
}

std::string PathSettings::GetPathString(int kind) {
    std::string s;
    GetPath(GET, kind, s);
    return s;
}

void PathSettings::SetPathString(int kind, const std::string& folder) {
    // GetPath takes its buffer by non-const reference for both modes, hence the copy.
    std::string s = folder;
    GetPath(SET, kind, s);
}

void PathSettings::GetPathForRom(int kind, std::string& buffer) {
    GetPath(GET, kind, buffer);
    // The folder ends in a separator, so the name can be appended directly. An empty folder must
    // stay empty, or the bare ROM name would become a path relative to the working folder.
    if (!buffer.empty()) buffer += GetRomNameWithoutExtension();
}

std::string PathSettings::GetPathForRom(int kind) {
    std::string s;
    GetPathForRom(kind, s);
    return s;
}

void PathSettings::SetRomPath(const std::string& path) {
    romPath = path;
    // "archive|member" (nested: "outer|inner|member"): the innermost member's name is the
    // game's name; a file whose own name holds a bar keeps it.
    struct stat st {};
    // The whole path is tried as a file first; only when that fails is a bar taken as the archive
    // separator. "a.zip|b.zip|dir/game.nds" splits at the last bar, and the file name of
    // "dir/game.nds" is "game.nds".
    const size_t bar = stat(path.c_str(), &st) == 0 ? std::string::npos : path.rfind('|');
    const std::string named = bar == std::string::npos ? path : path.substr(bar + 1);
    romName = Path_GetFileName(named);
    for (char& c : romName)
        if (IsForbiddenNameChar(c)) c = '*';
}

std::string PathSettings::GetRomNameWithoutExtension() const {
    const size_t dot = romName.rfind('.');
    return dot == std::string::npos ? romName : romName.substr(0, dot);
}

// Builds the whole text in out before touching buffer. With the format "%f_%t" and the ROM
// "Game.nds", 1500 ms after start, the result is "Game_1500".
void PathSettings::FormatFileName(std::string& buffer) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string out;
    for (size_t i = 0; i < format.size(); i++) {
        const char c = format[i];
        // A '%' that ends the format has no token letter after it and is kept as plain text.
        if (c != '%' || i + 1 >= format.size()) {
            out.push_back(c);
            continue;
        }
        const char t = format[++i];
        if (t == 'f') {
            out += GetRomNameWithoutExtension();
        } else if (t == 'r') {
            out += std::to_string(std::rand());
        } else if (t == 't') {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - programStart);
            out += std::to_string(ms.count());
        } else {
            const char spec[3] = {'%', t, '\0'};
            char piece[64];
            // strftime returns 0 when the result is empty or does not fit, and then nothing is
            // appended.
            const size_t n = std::strftime(piece, sizeof(piece), spec, &local);
            out.append(piece, n);
        }
    }
    // Filtering comes after expansion because tokens can bring in forbidden characters themselves:
    // %D gives "01/02/24", which ends up as "010224".
    buffer.clear();
    for (char ch : out)
        if (!IsForbiddenNameChar(ch)) buffer.push_back(ch);
}

std::string PathSettings::FormatFileName() {
    std::string s;
    FormatFileName(s);
    return s;
}

// ---- Path helpers ----

bool Path_IsSeparator(char c) {
    return c == '/' || c == '\\';
}

namespace {
size_t LastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}
} // namespace

std::string Path_GetFileName(const std::string& path) {
    const size_t sep = LastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string Path_GetFileNamePart(const std::string& path) {
    const std::string name = Path_GetFileName(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string Path_GetDirectory(const std::string& path) {
    const size_t sep = LastSeparator(path);
    return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

// For "/a.b/c" the last dot is at 2 and the last separator at 4, so the path comes back whole;
// "/a/c.tar.gz" loses only ".gz".
std::string Path_StripExtension(const std::string& path) {
    const size_t sep = LastSeparator(path);
    const size_t dot = path.rfind('.');
    // A dot in a folder name is not an extension.
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return path;
    return path.substr(0, dot);
}

// Relies on Path_StripExtension returning a prefix of the path: "x/y.nds" strips to 3 characters,
// and the rest is ".nds".
std::string Path_GetExtension(const std::string& path) {
    const std::string stripped = Path_StripExtension(path);
    return path.substr(stripped.size());
}

bool Path_IsAbsolute(const std::string& path) {
    if (path.empty()) return false;
    if (Path_IsSeparator(path[0])) return true;
    // Drive letters, for paths written by the Windows build.
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

std::string Path_Join(const std::string& a, const std::string& b) {
    if (a.empty() || Path_IsAbsolute(b)) return b;
    if (b.empty()) return a;
    return Path_IsSeparator(a.back()) ? a + b : a + "/" + b;
}

std::string Path_MakeAbsolute(const std::string& path) {
    if (path.empty() || Path_IsAbsolute(path)) return path;
    std::vector<char> cwd(4096);
    while (!getcwd(cwd.data(), cwd.size())) {
        // ERANGE only says the buffer is too small, so it is doubled and tried again. On other
        // errors the path is returned still relative.
        if (errno != ERANGE) return path;
        cwd.resize(cwd.size() * 2);
    }
    return Path_Join(cwd.data(), path);
}

std::string Path_WithTrailingSeparator(const std::string& path) {
    if (path.empty()) return "/";
    return Path_IsSeparator(path.back()) ? path : path + "/";
}

void Path_CreateFolders(const std::string& path) {
    // Starts at 1 so that a leading '/' does not yield an empty prefix. "/a/b/" makes "/a", then
    // "/a/b"; parents have to come first, as mkdir creates one level at a time.
    for (size_t i = 1; i < path.size(); i++) {
        if (!Path_IsSeparator(path[i])) continue;
        const std::string prefix = path.substr(0, i);
        mkdir(prefix.c_str(), 0755); // an existing folder is fine; other failures surface on use
    }
}

bool Path_FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool Path_IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Path_GetProgramFolder() {
    std::string buffer(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return ".";
    // readlink writes no terminator and returns the length, so the string is cut to it before the
    // folder is split off.
    buffer.resize(static_cast<size_t>(n));
    return Path_GetDirectory(buffer);
}

std::string Path_GetUserDataFolder() {
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string Path_GetUserConfigFolder() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string Path_NoUserFoldersReason() {
    if (!Path_GetUserDataFolder().empty() && !Path_GetUserConfigFolder().empty()) return {};
    return "there is no home folder (HOME is not set and the password database names none for this user)";
}
