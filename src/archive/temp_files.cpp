/*
 * Creates, tracks and deletes temporary files, using two lists: a registry in memory for this run,
 * and a record file in the folder that outlives it. Creating a file adds its path to the record
 * file; a registered one also joins the registry and, when the lock can be had, holds a shared
 * lock through lockFds. Deletion tests for such locks, so the release functions give up their own
 * first, then TempFiles_Delete unlinks the file and takes its path off the record. A change to the
 * record reads the whole list and writes it out again.
 */
#include "archive/temp_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {
std::string folderOverride;
// Holds just the files from TempFiles_CreateRegistered; one made by TempFiles_Create alone is
// known only through the record file and has no lock.
std::vector<TempFileRecord> registry;
// A shared lock on each file this process registered marks it as in use: another instance's
// stale cleanup passes it over, as a file held open elsewhere.
std::map<std::string, int> lockFds;

// Closing the descriptor gives up the shared lock. A path with no entry, such as one whose lock
// could not be taken, needs nothing done.
void Unlock(const std::string& path) {
    auto it = lockFds.find(path);
    if (it == lockFds.end()) return;
    close(it->second);
    lockFds.erase(it);
}

// Drops what is not a letter or digit and stops adding at maxLength: "my-file_1" gives "myfile1".
// TempFiles_IsOwnName uses it as a test too, since a text that comes back unchanged is short
// enough and holds no slash or dot.
std::string Sanitise(const std::string& text, size_t maxLength) {
    std::string out;
    // Unsigned, because std::isalnum is undefined for the negative values a plain char can give.
    for (unsigned char c : text)
        if (std::isalnum(c) && out.size() < maxLength) out.push_back((char)c);
    return out;
}

std::string RecordPath(const std::string& folder) {
    return folder + "/" + TEMP_RECORD_FILE_NAME;
}

// The record file: section [Files], keys File0.. kept contiguous.
std::vector<std::string> ReadRecords(const std::string& folder) {
    std::vector<std::string> paths;
    std::ifstream in(RecordPath(folder));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (line.rfind("File", 0) != 0 || eq == std::string::npos) continue;
        char* end = nullptr;
        const long key = std::strtol(line.c_str() + 4, &end, 10);
        // The number must run right up to the '=': "File12x=" stops at the x and is passed over.
        // The upper bound keeps a huge key from forcing a huge resize below.
        if (end != line.c_str() + eq || key < 0 || key > 65535) continue;
        if ((size_t)key >= paths.size()) paths.resize((size_t)key + 1);
        // Keys may come in any order, and of two lines with the same key the later one wins.
        paths[(size_t)key] = line.substr(eq + 1, 1023);
    }
    // Contiguous from File0: a gap ends the list, as a reader stopping at the first empty key sees it.
    for (size_t i = 0; i < paths.size(); i++)
        if (paths[i].empty()) {
            // With File0 and File2 but no File1, paths has three slots, slot 1 is empty, and just
            // File0 is kept.
            paths.resize(i);
            break;
        }
    return paths;
}

bool WriteRecords(const std::string& folder, const std::vector<std::string>& paths) {
    const std::string target = RecordPath(folder);
    // An empty list is stored as no file at all, so a record file that is already absent counts as
    // success.
    if (paths.empty()) return unlink(target.c_str()) == 0 || errno == ENOENT;
    std::string text = "[Files]\n";
    for (size_t i = 0; i < paths.size(); i++)
        text += "File" + std::to_string(i) + "=" + paths[i] + "\n";
    // The text goes to a unique name in the same folder and is then renamed over the target, so a
    // reader finds the old list or the new one, never half of one.
    std::string temp = target + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    // close comes first in the condition so that the descriptor is released even when the write
    // fell short.
    if (close(fd) != 0 || !ok || rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}
} // namespace

void TempFiles_SetFolder(const std::string& folder) {
    folderOverride = folder;
}

std::string TempFiles_Folder(std::string* why) {
    std::string folder = folderOverride;
    if (folder.empty()) {
        const char* base = std::getenv("TMPDIR");
        folder = std::string(base && *base ? base : "/tmp") + "/vexlora-" + std::to_string(getuid());
    }
    // A name that already exists passes here whatever it is; the lstat below decides whether it
    // can be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (why) *why = "cannot create the temporary folder '" + folder + "'";
        return {};
    }
    struct stat st {};
    // lstat looks at a link itself, not its target, so a link to a folder fails S_ISDIR. Any group
    // or other permission refuses the folder: mode 0750 leaves 050 after the mask.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0) {
        if (why) *why = "the temporary folder '" + folder + "' is not a private folder of this user";
        return {};
    }
    return folder;
}

bool TempFiles_IsOwnName(const std::string& path) {
    const std::string folder = TempFiles_Folder();
    if (folder.empty() || path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 ||
        path[folder.size()] != '/')
        return false;
    const std::string base = path.substr(folder.size() + 1);
    // <letters and digits><4 hex digits>[.<letters and digits>]
    const size_t dot = base.find('.');
    // A path into a subfolder leaves a slash in the stem or the extension, where the comparison
    // with Sanitise refuses it.
    const std::string stem = base.substr(0, dot);
    if (dot != std::string::npos) {
        const std::string ext = base.substr(dot + 1);
        if (ext.empty() || Sanitise(ext, 16) != ext) return false;
    }
    if (stem.size() < 5 || Sanitise(stem, 64) != stem) return false;
    // The digits must be upper case, as "%04X" writes them: "vexlora0A3F.tmp" passes,
    // "vexlora0a3f.tmp" does not.
    for (size_t i = stem.size() - 4; i < stem.size(); i++)
        if (!std::isxdigit((unsigned char)stem[i]) || std::islower((unsigned char)stem[i])) return false;
    return true;
}

TempFileRecord TempFiles_Create(const std::string& prefixIn, const std::string& extensionIn) {
    std::string prefix = Sanitise(prefixIn, 32);
    if (prefix.empty()) prefix = "vexlora";
    std::string ext = Sanitise(extensionIn, 8);
    ext = ext.empty() ? ".tmp" : "." + ext;
    // The category is the cleaned prefix, so a file asked for as "my-file" is released under
    // "myfile". Returning this record with its path still empty is how failure is told.
    TempFileRecord record{{}, prefix};
    const std::string folder = TempFiles_Folder();
    if (folder.empty()) return record;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    const unsigned start = (unsigned)ms & 0xFFFF;
    // Starts one past a number taken from the clock and wraps at 0xFFFF, so up to 65535 names are
    // tried before giving up. A start of 0xFFFF tries 0000 first.
    for (unsigned n = (start + 1) & 0xFFFF; n != start; n = (n + 1) & 0xFFFF) {
        char number[8];
        std::snprintf(number, sizeof(number), "%04X", n);
        const std::string path = folder + "/" + prefix + number + ext;
        // Exclusive: an existing name, a link among them, is passed over and never opened.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0400);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return record;
        }
        // The call just claims the name: the file is left empty and readable by its owner alone.
        close(fd);
        record.path = path;
        TempFiles_Record(path);
        return record;
    }
    return record;
}

TempFileRecord TempFiles_CreateRegistered(const std::string& prefix, const std::string& extension) {
    TempFileRecord r = TempFiles_Create(prefix, extension);
    if (r.path.empty()) return r;
    // The descriptor stays open in lockFds because the lock lasts only as long as it does. If the
    // lock cannot be taken the file is registered all the same.
    const int fd = open(r.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_SH | LOCK_NB) == 0)
        lockFds[r.path] = fd;
    else if (fd >= 0)
        close(fd);
    registry.push_back(r);
    return r;
}

void TempFiles_Record(const std::string& path) {
    const std::string folder = TempFiles_Folder();
    if (folder.empty()) return;
    std::vector<std::string> paths = ReadRecords(folder);
    paths.push_back(path);
    WriteRecords(folder, paths);
}

bool TempFiles_Forget(const std::string& path) {
    const std::string folder = TempFiles_Folder();
    if (folder.empty()) return true;
    std::vector<std::string> paths = ReadRecords(folder);
    for (size_t i = paths.size(); i-- > 0;)
        if (paths[i] == path) {
            // The last path fills the hole, which keeps the keys contiguous but changes their
            // order: removing the first of A, B, C leaves C, B.
            paths[i] = paths.back();
            paths.pop_back();
            return WriteRecords(folder, paths);
        }
    return true;
}

// An empty path counts as already deleted. When the file is in use or cannot be unlinked, both
// path and record stay, so a later cleanup can try again.
bool TempFiles_Delete(std::string& path, bool reportFailure) {
    if (path.empty()) return true;
    // Only our own names are ever deleted; anything else recorded is just forgotten.
    if (TempFiles_IsOwnName(path)) {
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0) {
            if (!S_ISREG(st.st_mode) || st.st_uid != getuid()) {
                // Not a file we made: leave it, drop the record.
            } else {
                const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
                // A shared lock held through any other descriptor, even one of this process, makes
                // the exclusive request fail with EWOULDBLOCK. Callers must therefore Unlock their
                // own file first.
                const bool inUse = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
                const bool gone = !inUse && unlink(path.c_str()) == 0;
                if (fd >= 0) close(fd);
                if (!gone) return false;
            }
        }
    }
    // The file is gone or is not ours by now, so path is cleared even if the record cannot be
    // rewritten; reportFailure decides whether that gives false.
    if (!TempFiles_Forget(path)) {
        path.clear();
        return !reportFailure;
    }
    path.clear();
    return true;
}

void TempFiles_Release(const std::string& path) {
    // Runs backwards so that erasing an entry does not shift those still to be visited.
    for (size_t i = registry.size(); i-- > 0;) {
        if (registry[i].path != path) continue;
        // A copy, because TempFiles_Delete clears the path it is given, and the entry must keep
        // its own if deletion fails.
        std::string p = registry[i].path;
        Unlock(p);
        if (TempFiles_Delete(p, false)) registry.erase(registry.begin() + (std::ptrdiff_t)i);
    }
}

void TempFiles_ReleaseCategory(const std::string& category) {
    for (size_t i = registry.size(); i-- > 0;) {
        if (registry[i].category != category) continue;
        std::string p = registry[i].path;
        Unlock(p);
        if (TempFiles_Delete(p, false)) registry.erase(registry.begin() + (std::ptrdiff_t)i);
    }
}

void TempFiles_CleanupStale() {
    const std::string folder = TempFiles_Folder();
    if (folder.empty()) return;
    std::vector<std::string> paths = ReadRecords(folder);
    // Works from a list read beforehand, since each deletion rewrites the record file and reorders
    // it. Files this process still holds locked are passed over like those of another instance.
    for (std::string p : paths)
        TempFiles_Delete(p, true);
}

// Locks go first, file by file, then the registry is emptied whatever the outcome. Paths still on
// record get a second try from the stale cleanup, which also takes leftovers of earlier runs.
void TempFiles_ReleaseAll() {
    for (TempFileRecord& r : registry) {
        Unlock(r.path);
        TempFiles_Delete(r.path, false);
    }
    registry.clear();
    TempFiles_CleanupStale();
}

const std::vector<TempFileRecord>& TempFiles_Registry() {
    return registry;
}

std::vector<std::string> TempFiles_RecordedPaths() {
    const std::string folder = TempFiles_Folder();
    return folder.empty() ? std::vector<std::string>{} : ReadRecords(folder);
}
