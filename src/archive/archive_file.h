#pragma once
// A file that may be an archive: opening lists every member once and closes the archive again;
// each extraction reopens it. A plain file is an ArchiveFile of one member.
#include <string>
#include <vector>

#include "archive/archive_types.h"

struct ArchiveMember {
    s64 size = 0;
    std::string name;
    std::u16string wideName;
    s64 position = 0; // as ArchiveExtractor::SeekTo takes it
};

class ArchiveFile {
  public:
    virtual ~ArchiveFile() = default;
    int Count() const { return (int)members.size(); }
    bool IsArchive() const { return type != nullptr; }
    const ArchiveType* Type() const { return type; }
    const char* DisplayName() const { return type ? type->displayName : ""; }
    const char* Noun() const { return type ? type->noun : ""; }
    const ArchiveMember* Member(int index) const;
    const std::string& Path() const { return path; }
    // Why the listing came out empty or short (empty text when it did not).
    const std::string& ListError() const { return listError; }

    std::vector<ArchiveMember> members;
    const ArchiveType* type = nullptr;
    std::string path;
    std::string listError;
};

ArchiveFile ArchiveFile_Open(const std::string& path);
// Bytes written (the member's size), or 0 with why set.
s64 ArchiveFile_ExtractToFile(const ArchiveFile& file, int index, const std::string& destination,
                              std::string* why = nullptr);
s64 ArchiveFile_ExtractToMemory(const ArchiveFile& file, int index, u8* buffer, s64 capacity,
                                std::string* why = nullptr);
