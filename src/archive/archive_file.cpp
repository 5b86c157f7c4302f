/*
 * Lists the members of a file and extracts one of them to memory or to another file.
 * ArchiveFile_Open probes the path, identifies its type and walks an extractor over the members,
 * keeping each one's name, position and size. A null type marks a plain file, and both extraction
 * functions then read the path directly. Otherwise they go through ReadMemberBytes, which opens
 * the archive again and seeks to the recorded position. Problems while listing end up in
 * listError, those while extracting in the caller's optional text.
 */
#include "archive/archive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {
constexpr s64 MEMBER_FIRST_STEP = 1 << 20;

void SetWhy(std::string* why, const std::string& text) {
    if (why) *why = text;
}

// The member's bytes into memory the caller sized; the archive opened anew.
// A format may word its error in a text of its own: it is copied before the extractor goes.
ArchiveError ReadMemberBytesWith(std::unique_ptr<ArchiveExtractor>& x, const ArchiveFile& file, int index,
                                 std::vector<u8>* grow, u8* into) {
    if (ArchiveError e = Archive_OpenAs(x, file.path, file.type)) return e;
    const ArchiveMember& m = file.members[(size_t)index];
    // Member 0 needs no seek, as the listing also takes it from where the extractor stands after
    // opening.
    if (index != 0)
        if (ArchiveError e = x->SeekTo(m.position)) return e;
    if (x->Done()) return ARCHIVE_CORRUPT;
    if (ArchiveError e = x->Stat()) return e;
    // The archive may have changed since it was listed. The caller sized its buffer from the
    // listed size, so another size must end here, before any byte is written.
    if (x->Size() != m.size) return ARCHIVE_CORRUPT;
    if (!grow) return x->ReadMember(into, m.size);
    // The stated size is the archive's claim: the buffer grows with the data that arrives, so a
    // small file that claims gigabytes ends as corrupt long before they are allocated. The read
    // that would pass the limit is refused.
    grow->clear();
    const s64 limit = Archive_MemberSizeLimit();
    s64 at = 0;
    while (at < m.size) {
        if (at >= limit) return ARCHIVE_MEMBER_TOO_LARGE;
        // Each step at most doubles the buffer, from 1 MiB up: a 5 MiB member below the limit
        // arrives in steps of 1, 1, 2 and 1 MiB. The last term stops a step at the limit, so a
        // member of exactly that size still passes.
        const s64 step = std::min({m.size - at, std::max<s64>(at, MEMBER_FIRST_STEP), limit - at});
        try {
            grow->resize((size_t)(at + step));
        } catch (const std::bad_alloc&) {
            return ARCHIVE_OUT_OF_MEMORY;
        }
        if (ArchiveError e = x->ReadMember(grow->data() + at, step)) return e;
        at += step;
    }
    return nullptr;
}
// An empty result means success. With grow null, into must have room for the member's listed size.
std::string ReadMemberBytes(const ArchiveFile& file, int index, std::vector<u8>* grow, u8* into) {
    std::unique_ptr<ArchiveExtractor> x;
    return ArchiveError_Describe(ReadMemberBytesWith(x, file, index, grow, into));
}
} // namespace

// The pointer leads into the members vector, so it lasts only until that vector changes or its
// ArchiveFile goes.
const ArchiveMember* ArchiveFile::Member(int index) const {
    return index >= 0 && index < Count() ? &members[(size_t)index] : nullptr;
}

ArchiveFile ArchiveFile_Open(const std::string& path) {
    ArchiveFile f;
    StdFileReader probe;
    if (ArchiveError e = probe.Open(path)) {
        f.listError = ArchiveError_Describe(e);
        return f;
    }
    f.path = path;
    const ArchiveType* type = nullptr;
    // A failed identification and an archive kind without a reader ("x.cab") both end here, as
    // does the plain-file type with its empty extension. f.type stays null, which is what the
    // extraction functions test.
    if (Archive_IdentifyFile(path, type) || !type || !type->extension[0]) {
        ArchiveMember m;
        m.size = probe.size;
        m.name = path;
        m.wideName = Archive_Utf8ToUtf16(path);
        m.position = 1;
        f.members.push_back(std::move(m));
        return f;
    }
    probe.Close();
    f.type = type;
    std::unique_ptr<ArchiveExtractor> x = type->create();
    if (!x) return f;
    if (ArchiveError e = x->Open(path)) {
        f.listError = ArchiveError_Describe(e);
        return f;
    }
    // A failing step ends the listing; what came before stays usable.
    while (!x->Done()) {
        ArchiveMember m;
        m.name = x->Name();
        m.wideName = x->WideName().empty() ? Archive_Utf8ToUtf16(m.name) : x->WideName();
        m.position = x->Position();
        // Name and position were taken first so the error can name the member. A member that fails
        // here is not listed, while one whose Next fails below has already been added.
        if (ArchiveError e = x->Stat()) {
            f.listError = ArchiveError_Describe(e) + " ('" + m.name + "')";
            break;
        }
        m.size = x->Size();
        f.members.push_back(std::move(m));
        if (ArchiveError e = x->Next()) {
            f.listError = ArchiveError_Describe(e);
            break;
        }
    }
    return f;
}

// Returns 0 for an empty member too, with why left untouched; only the text tells that from a
// failure.
s64 ArchiveFile_ExtractToMemory(const ArchiveFile& file, int index, u8* buffer, s64 capacity,
                                std::string* why) {
    const ArchiveMember* m = file.Member(index);
    if (!m || capacity < m->size) {
        SetWhy(why, "the member does not fit");
        return 0;
    }
    if (m->size > Archive_MemberSizeLimit()) {
        SetWhy(why, ArchiveError_Describe(ARCHIVE_MEMBER_TOO_LARGE));
        return 0;
    }
    if (!file.type) {
        StdFileReader r;
        ArchiveError e = r.Open(file.path);
        // Reads the size found at listing: a file shortened since then fails as truncated.
        if (!e) e = r.Read(buffer, m->size);
        if (e) {
            SetWhy(why, ArchiveError_Describe(e));
            return 0;
        }
        return m->size;
    }
    if (const std::string e = ReadMemberBytes(file, index, nullptr, buffer); !e.empty()) {
        SetWhy(why, e);
        return 0;
    }
    return m->size;
}

// All bytes are in memory before the destination is touched, so an unreadable member leaves an
// existing file as it was.
s64 ArchiveFile_ExtractToFile(const ArchiveFile& file, int index, const std::string& destination,
                              std::string* why) {
    const ArchiveMember* m = file.Member(index);
    if (!m) {
        SetWhy(why, "no such member");
        return 0;
    }
    std::vector<u8> bytes;
    std::string e;
    if (!file.type) {
        StdFileReader r;
        ArchiveError err = r.Open(file.path);
        if (!err) {
            bytes.resize((size_t)r.size);
            err = r.Read(bytes.data(), r.size);
        }
        e = ArchiveError_Describe(err);
    } else {
        e = ReadMemberBytes(file, index, &bytes, nullptr);
    }
    if (!e.empty()) {
        SetWhy(why, e);
        return 0;
    }
    // Never through a link: the destination is replaced in place, its read-only mode kept.
    struct stat st {};
    // lstat describes a link itself, not its target, so a link fails the test below. O_NOFOLLOW
    // makes the open refuse one that appears in between.
    const bool existed = lstat(destination.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode)) {
        SetWhy(why, "the destination is not a regular file");
        return 0;
    }
    const mode_t oldMode = existed ? (st.st_mode & 07777) : 0600;
    // Opening for writing needs the owner's write bit: mode 0444 becomes 0644 for the write and
    // returns to 0444 afterwards, also when the write fails.
    if (existed && !(oldMode & S_IWUSR)) chmod(destination.c_str(), oldMode | S_IWUSR);
    const int fd = open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    for (size_t at = 0; ok && at < bytes.size();) {
        // write may take fewer bytes than offered: if 65536 of 100000 go out, the next call offers
        // the other 34464.
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0)
            ok = false;
        else
            at += (size_t)n;
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (existed && !(oldMode & S_IWUSR)) chmod(destination.c_str(), oldMode);
    if (!ok) {
        SetWhy(why, "cannot write '" + destination + "'");
        return 0;
    }
    return (s64)bytes.size();
}
