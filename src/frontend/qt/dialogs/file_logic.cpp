/*
 * Does the work behind the path and movie dialogs without touching a widget: it moves the path
 * settings between the shared pathSettings and the ini, sets up or removes the per-user file
 * association, completes and checks typed paths, and turns movie files and clock values into what
 * a dialog needs. The association is the longest path: ApplyFileAssociation builds a desktop entry
 * and a MIME description, stores them through WriteWhole, then lets system tools register them
 * through RunProgram. Removing it deletes those files and filters mimeapps.list through
 * MimeAppsWithout. Failures come back as false, an empty result or a text in why, not as
 * exceptions of its own.
 */
#include "frontend/qt/dialogs/file_logic.h"
#include "frontend/qt/ini_settings.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "frontend/qt/ini_file.h"
#include "system/movies.h"
#include "utils/calendar_time.h"
#include "utils/emufile.h"
#include "utils/paths.h"

// POSIX leaves it to the program to declare this; RunProgram copies the child's environment from
// it.
extern char** environ;

namespace {

// PathSettings_SaveIni writes the keys in this order and finds each kind by its name, so the order
// here is independent of the kind numbers.
const char* const FOLDER_KINDS_SHOWN_ORDER[] = {"Roms",       "Battery",     "SramImportExport", "States",
                                                "StateSlots", "Screenshots", "AviFiles",         "Cheats"};

// A variable that is set but empty counts as unset. With HOME=/home/u and no XDG_CONFIG_HOME,
// ".config" gives "/home/u/.config"; without HOME the result is relative to the current folder.
std::string EnvFolder(const char* var, const char* homeSub) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/" + homeSub;
}

bool WriteWhole(const std::string& path, const std::string& text, std::string& why) {
    // Through a temporary file and a rename: a failed write leaves no half file.
    const std::string tmp = path + ".tmp";
    {
        // The inner block closes the stream before the rename below.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) {
            why = "cannot write " + tmp;
            return false;
        }
        f << text;
        // The text may still sit in the stream's buffer, so a full disk can first show up at this
        // flush.
        if (!f.flush()) {
            why = "cannot write " + tmp;
            return false;
        }
    }
    // The temporary file is in the same folder as the target, so the rename stays on one file
    // system and replaces an old file in one step.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        why = "cannot write " + path;
        return false;
    }
    return true;
}

// Runs a program with its arguments (no shell); its exit status, -1 when it could not start.
int RunProgram(const std::vector<std::string>& args, const std::string& configFolder) {
    // These pointers, like those in envp, point into the strings themselves, so args and env must
    // stay unchanged until the spawn has returned.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Fill env completely before taking pointers: a push_back that grows the vector can move its
    // strings.
    std::vector<std::string> env;
    // The inherited value is dropped first, so that the child finds exactly one XDG_CONFIG_HOME,
    // the folder the caller works with.
    for (char** e = environ; *e; e++)
        if (std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0) env.push_back(*e);
    env.push_back("XDG_CONFIG_HOME=" + configFolder);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid;
    // Looks the program up in PATH and returns an error number, not -1, on failure.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    // A child ended by a signal has no exit status and also counts as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// mimeapps.list without the entries that name our desktop file.
void RemoveOurDefaults(const std::string& mimeapps) {
    std::ifstream in(mimeapps, std::ios::binary);
    if (!in) return;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    bool changed = false;
    const std::string out = MimeAppsWithout(text, ASSOCIATION_DESKTOP_FILE, changed);
    std::string why;
    if (changed) WriteWhole(mimeapps, out, why);
}

} // namespace

// Works line by line and copies lines it has no reason to change as they are.
// "x=a.desktop;ours;b.desktop;" becomes "x=a.desktop;b.desktop;", while "x=ours" disappears with
// its line break.
std::string MimeAppsWithout(const std::string& text, const std::string& desktopFile, bool& changed) {
    changed = false;
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a line break must not gain one in the output.
        const bool lastLine = end == std::string::npos;
        if (lastLine) end = text.size();
        std::string line = text.substr(at, end - at);
        at = lastLine ? end : end + 1;
        const size_t eq = line.find('=');
        // Finding '=' proves the line is not empty, so line[0] is valid. The search is only a
        // first sieve; the exact comparison of items below decides, so a longer name containing
        // ours stays.
        if (eq != std::string::npos && line[0] != '[' && line[0] != '#' &&
            line.find(desktopFile, eq + 1) != std::string::npos) {
            // Keep the other programs of a list ("a.desktop;ours;b.desktop;").
            std::string kept;
            size_t from = eq + 1;
            bool dropped = false;
            // from may equal the size after a closing ';', which yields one empty item that is
            // ignored; the next step passes the size and ends the loop.
            while (from <= line.size()) {
                size_t semi = line.find(';', from);
                if (semi == std::string::npos) semi = line.size();
                const std::string item = line.substr(from, semi - from);
                if (item == desktopFile)
                    dropped = true;
                else if (!item.empty())
                    kept += item + ";";
                from = semi + 1;
            }
            if (dropped) {
                changed = true;
                if (kept.empty()) continue;
                line = line.substr(0, eq + 1) + kept;
            }
        }
        out += line;
        if (!lastLine) out += '\n';
    }
    return out;
}

// Auto-save is off while the values are set and back on before the single Save at the end.
void PathSettings_SaveIni(IniFile& ini, bool associate, bool luaAutoLoad) {
    ini.SetAutoSave(false);
    for (const char* key : FOLDER_KINDS_SHOWN_ORDER)
        for (int k = 0; k < PathSettings::ProgramFolder; k++)
            if (std::string(PathSettings::KindIniKey(k)) == key)
                ini.Set(Setting::PATH_SETTING, pathSettings.pathStrings[k], key);
    ini.Set(Setting::PATH_R4_FORMAT, pathSettings.R4format);
    for (int k : {PathSettings::SoundSamples, PathSettings::Firmware, PathSettings::Lua})
        ini.Set(Setting::PATH_SETTING, pathSettings.pathStrings[k], PathSettings::KindIniKey(k));
    ini.Set(Setting::PATH_DEFAULT_FORMAT, pathSettings.defaultFormat);
    ini.Set(Setting::PATH_FORMAT, pathSettings.format);
    ini.Set(Setting::PATH_LAST_VISIT, pathSettings.lastVisit);
    ini.Set(Setting::PATH_ASSOCIATE, associate ? 1 : 0);
    ini.Set(Setting::SCRIPT_AUTO_LOAD, luaAutoLoad);
    ini.SetAutoSave(true);
    ini.Save();
}

// The lookup reports a missing key as false instead of handing over an empty value, so LoadIni can
// tell the two apart.
void PathSettings_ReloadIni(const IniFile& ini) {
    IniReadFn read = [&ini](const std::string&, const std::string& k, std::string& v) {
        if (!ini.Has(Setting::PATH_SETTING, k)) return false;
        v = ini.Get(Setting::PATH_SETTING, k);
        return true;
    };
    pathSettings.LoadIni(read);
}

std::string DesktopExecLine(const std::string& program) {
    // Inside double quotes '"', '`', '$' and '\\' take a backslash; then the value, a string,
    // doubles every backslash; '%' is doubled.
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    // This pass must run over the already quoted text: '$' ends up behind two backslashes, and one
    // backslash in the path becomes four.
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    // The %f stays outside the quotes, as the field the launcher replaces with the opened file.
    return value + " %f";
}

// Empty folders in a mean the user's own, taken from the environment. Removal returns true even
// when there was nothing to remove.
bool ApplyFileAssociation(const FileAssociation& a, bool associate, std::string& why) {
    const std::string data = a.dataFolder.empty() ? EnvFolder("XDG_DATA_HOME", ".local/share") : a.dataFolder;
    const std::string config =
        a.configFolder.empty() ? EnvFolder("XDG_CONFIG_HOME", ".config") : a.configFolder;
    const std::string apps = data + "/applications", mimePackages = data + "/mime/packages";
    const std::string desktopFile = apps + "/" + ASSOCIATION_DESKTOP_FILE;
    const std::string mimeFile = mimePackages + "/vexlora-games.xml";
    if (!associate) {
        std::remove(desktopFile.c_str());
        // The MIME database is rebuilt only if our description was really there.
        const bool hadMime = std::remove(mimeFile.c_str()) == 0;
        if (hadMime) RunProgram({"update-mime-database", data + "/mime"}, config);
        RemoveOurDefaults(config + "/mimeapps.list");
        return true;
    }
    Path_CreateFolders(apps + "/");
    Path_CreateFolders(mimePackages + "/");
    struct stat st {};
    // The folders themselves are checked here, as the calls above give no result to test.
    if (stat(apps.c_str(), &st) != 0 || stat(mimePackages.c_str(), &st) != 0) {
        why = "cannot create the folders in " + data;
        return false;
    }
    const std::string entry =
        std::string("[Desktop Entry]\nType=Application\nName=VexLora\n") +
        "Comment=Nintendo DS games\nExec=" + DesktopExecLine(a.program) +
        "\nIcon=vexlora\nTerminal=false\nNoDisplay=true\nMimeType=" + ASSOCIATION_MIME_TYPE + ";\n";
    const std::string mime = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
                             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
                             "  <mime-type type=\"" + ASSOCIATION_MIME_TYPE + "\">\n" +
                             "    <comment>Nintendo DS game</comment>\n" + "    <glob pattern=\"*.nds\"/>\n" +
                             "    <glob pattern=\"*.srl\"/>\n" + "    <glob pattern=\"*.ds.gba\"/>\n" +
                             "  </mime-type>\n</mime-info>\n";
    // Both files must be in place before the tools run, since these read them.
    if (!WriteWhole(desktopFile, entry, why) || !WriteWhole(mimeFile, mime, why)) return false;
    RunProgram({"update-mime-database", data + "/mime"}, config);
    Path_CreateFolders(config + "/");
    // With config passed along, xdg-mime works on the same configuration folder whose
    // mimeapps.list the removal edits.
    if (RunProgram({"xdg-mime", "default", ASSOCIATION_DESKTOP_FILE, ASSOCIATION_MIME_TYPE}, config) != 0) {
        why = "xdg-mime could not make the program the default for " + std::string(ASSOCIATION_MIME_TYPE);
        return false;
    }
    return true;
}

// Only a bare name of two or more characters is completed; otherwise text and caret stay
// untouched. In "/home/u", "run" with the caret at 3 becomes "/home/u/run.vlm" with the caret at
// 11.
bool CompleteMoviePath(std::string& text, int& caret, const std::string& cwd) {
    if (text.size() < 2 || text.find_first_of("/\\:") != std::string::npos) return false;
    std::string full = cwd;
    if (full.empty() || full.back() != '/') full += '/';
    full += text;
    if (full.find('.') == std::string::npos) full += ".vlm";
    // The caret stays behind the typed characters.
    const size_t at = full.rfind(text);
    if (at != std::string::npos && at >= 1) caret += (int)at;
    text = full;
    return true;
}

bool IsPathWritable(const std::string& path) {
    if (path.empty()) return false;
    struct stat st {};
    const bool existed = stat(path.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode)) return false;
    // Append mode leaves the contents of an existing file alone. A missing file is created by this
    // test and removed again below.
    FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return false;
    std::fclose(f);
    if (!existed) std::remove(path.c_str());
    return true;
}

// An empty text means no objection: an empty name, a missing path and an existing folder all pass.
std::string PathFolderRefusal(const std::string& folder) {
    struct stat st {};
    if (folder.empty() || stat(folder.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return {};
    return "The folder '" + folder + "' is a file, not a folder: name a folder (it is made when missing)";
}

bool IsPathReadable(const std::string& path) {
    struct stat st {};
    // The type is checked before opening, because on Linux fopen can open a folder for reading.
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

std::string MovieLengthText(u64 frames) {
    // The factor turns frames into seconds, and 0.005 makes the truncation below round to
    // hundredths: 3600 frames give 60.179, shown as "00:01:00.17".
    const double x = (double)frames * 0.016715113113088143 + 0.005;
    const u64 s = (u64)x;
    char text[48];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d.%02d", (int)((s / 3600) % 60), (int)((s / 60) % 60),
                  (int)(s % 60), (int)((x - (double)s) * 100));
    return text;
}

// Counts in units of 100 ns, so a second is 10000000 and a day 86400 times that. The seconds are
// widened to 64 bits before the multiplication, as 01:00:00 alone gives 36000000000.
s64 MovieClockTicks(int year, int month, int day, int hour, int minute, int second) {
    return CalendarTime::DaysBeforeDate(year, month, day) * 864000000000LL +
           (s64)(hour * 3600 + minute * 60 + second) * 10000000LL;
}

// Each early return leaves read as MovieInfo sets it up; it turns true only after the whole movie
// has parsed. One record counts as one frame.
MovieInfo ReadMovieInfo(const std::string& path) {
    MovieInfo info;
    if (!IsPathReadable(path)) return info;
    EMUFILE_HOSTFILE f;
    std::string why;
    if (!f.OpenForReading(path, MOVIE_FILE_MAX, why)) return info;
    MovieFile m;
    if (!m.Read(f)) return info;
    info.read = true;
    info.length = MovieLengthText(m.records.size());
    info.frames = std::to_string(m.records.size());
    info.rerecords = std::to_string(m.rerecordCount);
    info.rom = m.romFilename;
    return info;
}

// The preprocessor fills in the time when this source was compiled, so it changes only when this
// source is compiled again.
const char* BuildDateTime() {
    return __DATE__ " " __TIME__;
}
