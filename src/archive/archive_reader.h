#pragma once
// Readers the archive formats pull their bytes through, and the error convention of the area:
// an error is a text beginning with one space (" corrupt file"), a detail after "; ", and null
// means success.
#include <cstdio>
#include <string>

#include "types.h"

using ArchiveError = const char*;

inline constexpr const char* ARCHIVE_FAILED = " operation failed";
inline constexpr const char* ARCHIVE_OUT_OF_MEMORY = " out of memory";
inline constexpr const char* ARCHIVE_USAGE_BUG = " internal usage bug";
inline constexpr const char* ARCHIVE_INTERNAL_BUG = " internal bug";
inline constexpr const char* ARCHIVE_LIMIT = " exceeded limitation";
inline constexpr const char* ARCHIVE_NOT_FOUND = " file not found";
inline constexpr const char* ARCHIVE_CANNOT_OPEN = " couldn't open file";
inline constexpr const char* ARCHIVE_IO_ERROR = " read/write error";
inline constexpr const char* ARCHIVE_TRUNCATED = " truncated file";
inline constexpr const char* ARCHIVE_WRONG_TYPE = " wrong file type";
inline constexpr const char* ARCHIVE_UNSUPPORTED = " unsupported file feature";
inline constexpr const char* ARCHIVE_CORRUPT = " corrupt file";

// The numeric code of an error text: that of the first base text it begins with; 0 for success.
int ArchiveError_Code(ArchiveError e);
ArchiveError ArchiveError_FromCode(int code);
// The text after "; " (or the whole text when it does not begin with a space).
std::string ArchiveError_Details(ArchiveError e);
// Readable form for a person: the text without its leading space.
std::string ArchiveError_Describe(ArchiveError e);

// A regular file (no folder, pipe or device): the only kind the area opens.
bool Archive_IsRegularFile(const std::string& path);

class DataReader {
  public:
    virtual ~DataReader() = default;
    ArchiveError Read(void* buffer, s64 count);
    // Reads min(count, remaining) bytes; count becomes what was read.
    ArchiveError ReadAvailable(void* buffer, s64& count);
    ArchiveError Skip(s64 count);
    s64 remaining = 0;

  protected:
    virtual ArchiveError ReadRaw(void*, s64) { return nullptr; }
    virtual ArchiveError SkipRaw(s64 count);
};

class FileReader : public DataReader {
  public:
    ArchiveError Seek(s64 position);
    s64 Position() const { return size - remaining; }
    s64 size = 0;

  protected:
    virtual ArchiveError SeekRaw(s64 position) = 0;
    ArchiveError SkipRaw(s64 count) override { return Seek(Position() + count); }
};

class StdFileReader final : public FileReader {
  public:
    ~StdFileReader() override { Close(); }
    // Regular files below 2 GiB only.
    ArchiveError Open(const std::string& path);
    void MakeUnbuffered();
    void Close();

  protected:
    ArchiveError ReadRaw(void* buffer, s64 count) override;
    ArchiveError SeekRaw(s64 position) override;

  private:
    FILE* file = nullptr;
};

// A reader over bytes in memory (tests and fuzz targets open archives without files this way).
class MemoryFileReader final : public FileReader {
  public:
    MemoryFileReader(const u8* data, s64 length) : bytes(data) { size = remaining = length; }

  protected:
    ArchiveError ReadRaw(void* buffer, s64 count) override;
    ArchiveError SeekRaw(s64) override { return nullptr; }

  private:
    const u8* bytes;
};
