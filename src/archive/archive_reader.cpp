/*
 * Translates error texts to codes and back, and implements the readers over files and memory. The
 * public Read, ReadAvailable and Skip check the count against remaining, then hand over to the
 * virtual raw functions, which rely on that check. A file's position is not stored but derived as
 * size minus remaining, so remaining must change in step with every read and seek.
 */
#include "archive/archive_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
const struct {
    int code;
    const char* text;
} ERROR_TABLE[] = {
    {1, ARCHIVE_FAILED},     {2, ARCHIVE_OUT_OF_MEMORY}, {3, ARCHIVE_USAGE_BUG},    {4, ARCHIVE_INTERNAL_BUG},
    {5, ARCHIVE_LIMIT},      {32, ARCHIVE_NOT_FOUND},    {33, ARCHIVE_CANNOT_OPEN}, {35, ARCHIVE_IO_ERROR},
    {37, ARCHIVE_TRUNCATED}, {48, ARCHIVE_WRONG_TYPE},   {50, ARCHIVE_UNSUPPORTED}, {51, ARCHIVE_CORRUPT},
};
} // namespace

int ArchiveError_Code(ArchiveError e) {
    if (!e) return 0;
    // Only the beginning is compared, so " corrupt file; data longer than its stated size" still
    // gives 51. The first match wins: an entry that extends another's text would have to stand
    // before it.
    for (const auto& entry : ERROR_TABLE)
        if (std::strncmp(e, entry.text, std::strlen(entry.text)) == 0) return entry.code;
    return 1;
}

ArchiveError ArchiveError_FromCode(int code) {
    if (code == 0) return nullptr;
    for (const auto& entry : ERROR_TABLE)
        if (entry.code == code) return entry.text;
    return ARCHIVE_FAILED;
}

std::string ArchiveError_Details(ArchiveError e) {
    if (!e) return {};
    if (e[0] != ' ') return e;
    const char* semi = std::strchr(e, ';');
    if (!semi) return {};
    // Skips the semicolon and the space after it: " unsupported file feature; gzip larger than
    // 2GB" gives "gzip larger than 2GB". The test of semi[1] keeps semi + 2 inside the text when
    // the semicolon comes last.
    return semi[1] ? std::string(semi + 2) : std::string();
}

std::string ArchiveError_Describe(ArchiveError e) {
    if (!e) return {};
    return e[0] == ' ' ? std::string(e + 1) : std::string(e);
}

ArchiveError DataReader::Read(void* buffer, s64 count) {
    if (count < 0) return ARCHIVE_USAGE_BUG;
    if (count == 0) return nullptr;
    // All or nothing: a request for more than is left reads no byte, unlike ReadAvailable, which
    // shortens it.
    if (count > remaining) return ARCHIVE_TRUNCATED;
    if (ArchiveError e = ReadRaw(buffer, count)) return e;
    remaining -= count;
    return nullptr;
}

ArchiveError DataReader::ReadAvailable(void* buffer, s64& count) {
    const s64 n = count < remaining ? count : remaining;
    if (n < 0) {
        count = 0;
        return ARCHIVE_USAGE_BUG;
    }
    // Cleared before the read so that a failure reports 0 bytes.
    count = 0;
    if (n == 0) return nullptr;
    if (ArchiveError e = ReadRaw(buffer, n)) return e;
    remaining -= n;
    count = n;
    return nullptr;
}

ArchiveError DataReader::Skip(s64 count) {
    if (count < 0) return ARCHIVE_USAGE_BUG;
    if (count == 0) return nullptr;
    if (count > remaining) return ARCHIVE_TRUNCATED;
    // remaining is left to SkipRaw, which lowers it through Read here or through Seek in
    // FileReader; subtracting it here as well would count the skip twice.
    return SkipRaw(count);
}

ArchiveError DataReader::SkipRaw(s64 count) {
    u8 scratch[512];
    while (count > 0) {
        const s64 n = count < (s64)sizeof(scratch) ? count : (s64)sizeof(scratch);
        if (ArchiveError e = Read(scratch, n)) return e;
        count -= n;
    }
    return nullptr;
}

ArchiveError FileReader::Seek(s64 position) {
    // Staying in place never reaches SeekRaw. Seeking to exactly size is allowed and leaves
    // remaining at 0.
    if (position == Position()) return nullptr;
    if (position < 0) return ARCHIVE_USAGE_BUG;
    if (position > size) return ARCHIVE_TRUNCATED;
    if (ArchiveError e = SeekRaw(position)) return e;
    remaining = size - position;
    return nullptr;
}

bool Archive_IsRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

ArchiveError StdFileReader::Open(const std::string& path) {
    Close();
    // Without blocking: a pipe or a device is refused, never waited on.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT   ? ARCHIVE_NOT_FOUND
               : errno == ENOMEM ? ARCHIVE_OUT_OF_MEMORY
                                 : ARCHIVE_CANNOT_OPEN;
    struct stat st {};
    // Examines the descriptor already open, not the path again, so the file checked is the file
    // read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return ARCHIVE_CANNOT_OPEN;
    }
    // Sizes are signed 32-bit further on: files of 2 GiB or more are not opened.
    if (st.st_size < 0 || st.st_size > 0x7FFFFFFF) {
        close(fd);
        return ARCHIVE_IO_ERROR;
    }
    // Non-blocking mode served only the open; the other status flags are kept.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here the stream owns the descriptor and fclose closes both. Up to this point each
    // failure has to close fd itself.
    file = fdopen(fd, "rb");
    if (!file) {
        close(fd);
        return ARCHIVE_OUT_OF_MEMORY;
    }
    size = remaining = st.st_size;
    return nullptr;
}

void StdFileReader::MakeUnbuffered() {
    if (!file) return;
    const long at = std::ftell(file);
    std::setvbuf(file, nullptr, _IONBF, 0);
    std::fseek(file, at, SEEK_SET);
}

void StdFileReader::Close() {
    if (file) std::fclose(file);
    file = nullptr;
    // With remaining at 0, a later Read of one byte or more returns ARCHIVE_TRUNCATED.
    size = remaining = 0;
}

ArchiveError StdFileReader::ReadRaw(void* buffer, s64 count) {
    if (!file || std::fread(buffer, 1, (size_t)count, file) != (size_t)count) return ARCHIVE_IO_ERROR;
    return nullptr;
}

ArchiveError StdFileReader::SeekRaw(s64 position) {
    if (!file || std::fseek(file, (long)position, SEEK_SET) != 0) return ARCHIVE_IO_ERROR;
    return nullptr;
}

ArchiveError MemoryFileReader::ReadRaw(void* buffer, s64 count) {
    // Read lowers remaining only after this returns, so Position() is still the start of the
    // requested bytes. That is also why SeekRaw has nothing to do for memory.
    std::memcpy(buffer, bytes + Position(), (size_t)count);
    return nullptr;
}
