#include "utils/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "utils/emufile.h"

namespace {

std::string SizeText(u64 bytes) {
    char buf[48];
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        std::snprintf(buf, sizeof(buf), "%llu MiB", (unsigned long long)(bytes / (1024 * 1024)));
    else if (bytes >= 1024 && bytes % 1024 == 0)
        std::snprintf(buf, sizeof(buf), "%llu KiB", (unsigned long long)(bytes / 1024));
    else
        std::snprintf(buf, sizeof(buf), "%llu bytes", (unsigned long long)bytes);
    return buf;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write to path lands in: a symbolic link's final target (made absolute), else path.
std::string WriteTarget(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops < 40; hops++) {
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        char buf[PATH_MAX];
        const ssize_t n = readlink(p.c_str(), buf, sizeof(buf) - 1);
        if (n <= 0) return p;
        buf[n] = 0;
        p = buf[0] == '/' ? std::string(buf) : FolderOf(p) + "/" + buf;
    }
    return p;
}

// The temporaries a replacement writes beside its file: ".<name>.vltmp-<pid>-XXXXXX", the pid
// that of the writing process, so a later writer can tell one left by a process that died.
std::string TemporaryPrefix(const std::string& name) {
    return "." + name + ".vltmp-";
}

// The writer's pid in what follows the prefix ("<pid>-XXXXXX"), or 0 when the name is not ours.
pid_t TemporaryOwner(const char* rest) {
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(rest, &end, 10);
    if (end == rest || *rest < '1' || *rest > '9' || errno != 0 || pid <= 0 || pid > INT_MAX || *end != '-')
        return 0;
    int tail = 0;
    for (const char* c = end + 1; *c; c++, tail++)
        if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z'))) return 0;
    return tail == 6 ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporaries of name in folder that a writer killed before its rename left behind:
// only files of this user named by our pattern whose process is gone (a live writer's, this
// process's own included, stay).
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    const std::string prefix = TemporaryPrefix(name);
    while (const dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        const pid_t owner = TemporaryOwner(e->d_name + prefix.size());
        if (owner == 0 || owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid())
            continue;
        unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

} // namespace

FILE* OpenRegularFile(const std::string& path, u64 maxSize, std::string& why, u64* size) {
    // O_NONBLOCK: opening a pipe nobody writes to must not hang; regular files ignore it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = errno == ENOENT ? "does not exist"
                              : std::string("cannot be opened (") + std::strerror(errno) + ")";
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file";
        ::close(fd);
        return nullptr;
    }
    if ((u64)st.st_size > maxSize) {
        why = "is larger than " + SizeText(maxSize) + " (" + SizeText((u64)st.st_size) + ")";
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        why = "cannot be opened";
        ::close(fd);
        return nullptr;
    }
    if (size) *size = (u64)st.st_size;
    return f;
}

bool CheckReadableFolder(const std::string& path, std::string& why) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        why = errno == ENOENT ? "does not exist"
                              : std::string("cannot be reached (") + std::strerror(errno) + ")";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = S_ISREG(st.st_mode) ? "is a file, not a folder" : "is not a folder";
        return false;
    }
    DIR* d = opendir(path.c_str());
    if (!d) {
        why = std::string("cannot be read (") + std::strerror(errno) + ")";
        return false;
    }
    closedir(d);
    return true;
}

bool CheckWritableTarget(const std::string& path, std::string& why) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        why = std::strerror(errno);
        return false;
    }
    if (S_ISCHR(st.st_mode)) return true; // /dev/null and the like lose nothing
    if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
        return false;
    }
    if ((st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0) {
        why = "the file is read-only";
        return false;
    }
    return true;
}

FILE* OpenOutputFile(const std::string& path, std::string& why) {
    if (!CheckWritableTarget(path, why)) return nullptr;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) why = std::strerror(errno);
    return f;
}

bool ReadFileToVector(const std::string& path, std::vector<u8>& out, u64 maxSize, std::string* why) {
    std::string reason;
    u64 size = 0;
    FILE* f = OpenRegularFile(path, maxSize, reason, &size);
    if (!f) {
        if (why) *why = reason;
        return false;
    }
    std::vector<u8> data((size_t)size);
    const bool ok = size == 0 || std::fread(data.data(), 1, data.size(), f) == data.size();
    std::fclose(f);
    if (!ok) {
        if (why) *why = "cannot be read";
        return false;
    }
    out.swap(data);
    return true;
}

bool WriteVectorToFile(const std::string& path, const std::vector<u8>& data) {
    EMUFILE_HOSTFILE file(path, "wb");
    if (!file.IsOpen()) return false;
    file.WriteBuffer(data);
    file.Close();
    return !file.Fail();
}

bool CanReplaceFile(const std::string& path, std::string& why) {
    const std::string target = WriteTarget(path);
    struct stat st {};
    const bool exists = stat(target.c_str(), &st) == 0;
    // Only a file can be replaced by a rename: a device or a pipe stays where it is.
    if (exists && !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
        return false;
    }
    if (!CheckWritableTarget(target, why)) return false;
    // The replacement is made beside the file.
    const std::string folder = FolderOf(target);
    if (access(folder.c_str(), W_OK) != 0) {
        why = errno == ENOENT ? "its folder does not exist" : "its folder cannot be written";
        return false;
    }
    return true;
}

namespace {
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Writes data to a new temporary beside target and renames it over target: whatever stands at
// target (a file, a link) is replaced, never written into.
bool ReplaceEntry(const std::string& target, const void* data, size_t size, mode_t mode, std::string& why) {
    const std::string folder = FolderOf(target);
    const size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    RemoveStaleTemporaries(folder, name);
    std::string tmp = folder + "/" + TemporaryPrefix(name) + std::to_string(getpid()) + "-XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    bool ok = fchmod(fd, mode) == 0;
    const u8* p = static_cast<const u8*>(data);
    for (size_t done = 0; ok && done < size;) {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += (size_t)n;
    }
    if (ok) ok = fsync(fd) == 0;
    const int err = errno;
    if (::close(fd) != 0 && ok) ok = false;
    if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) {
        why = std::strerror(errno ? errno : err);
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself lasts only once the folder is on disk.
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// Whether a new file may take the place of entry itself (a link there is replaced, not
// followed): nothing there, a link, or a regular file with a write permission bit, in a folder
// this process can write.
bool CanReplaceEntry(const std::string& entry, std::string& why) {
    struct stat st {};
    if (lstat(entry.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            why = std::strerror(errno);
            return false;
        }
    } else if (!S_ISLNK(st.st_mode)) {
        if (!S_ISREG(st.st_mode)) {
            why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
            return false;
        }
        if (!CheckWritableTarget(entry, why)) return false;
    }
    if (access(FolderOf(entry).c_str(), W_OK) != 0) {
        why = errno == ENOENT ? "its folder does not exist" : "its folder cannot be written";
        return false;
    }
    return true;
}
} // namespace

bool WriteFileAtomic(const std::string& path, const void* data, size_t size, std::string& why) {
    if (!CanReplaceFile(path, why)) return false;
    const std::string target = WriteTarget(path);
    struct stat st {};
    const mode_t mode = stat(target.c_str(), &st) == 0 ? st.st_mode & 07777 : NewFileMode();
    return ReplaceEntry(target, data, size, mode, why);
}

bool KeepBackupCopy(const std::string& path, u64 maxSize, const std::vector<std::string>& inputs,
                    std::string& why) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT) return true;
    const std::string copy = path + ".bak";
    for (const std::string& input : inputs)
        if (SameEntry(copy, input)) {
            why = "it is a file the run reads";
            return false;
        }
    if (!CanReplaceEntry(copy, why)) return false;
    std::vector<u8> old;
    if (!ReadFileToVector(path, old, maxSize, &why)) {
        why = "the save " + why;
        return false;
    }
    // The copy is private where the save is, yet never read-only, or no later copy could replace it.
    return ReplaceEntry(copy, old.data(), old.size(), (st.st_mode & 07777) | S_IWUSR, why);
}

namespace {
bool FileId(const std::string& path, struct stat& st) {
    if (stat(path.c_str(), &st) == 0) return true;
    const size_t bar = path.find('|');
    return bar != std::string::npos && stat(path.substr(0, bar).c_str(), &st) == 0;
}
} // namespace

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return !a.empty() && !b.empty() && FileId(a, sa) && FileId(b, sb) && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool SameEntry(const std::string& entry, const std::string& file) {
    struct stat se {
    }, sf{};
    if (entry.empty() || file.empty() || lstat(entry.c_str(), &se) != 0) return false;
    const auto same = [&] { return se.st_dev == sf.st_dev && se.st_ino == sf.st_ino; };
    return (FileId(file, sf) && same()) || (lstat(file.c_str(), &sf) == 0 && same());
}
