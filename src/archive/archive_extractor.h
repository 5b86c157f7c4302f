#pragma once
// One interface over every archive format: open, walk the members (name, size, CRC-32, position)
// and read the current member's bytes. Format classes override the protected steps.
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_reader.h"

class ArchiveExtractor;

struct ArchiveType {
    const char* extension;                         // lower case with the dot; empty for the plain-file type
    std::unique_ptr<ArchiveExtractor> (*create)(); // null when out of memory
    const char* displayName;                       // the format's name, as a title shows it ("ZIP")
    ArchiveError (*init)(const ArchiveType&);
    const char* noun; // the file in a sentence ("ZIP archive")
};

// No member is read or held beyond this many bytes. The default is the largest game card (512 MiB);
// tests lower it to keep their fixtures small.
inline constexpr s64 ARCHIVE_DEFAULT_MEMBER_LIMIT = 512ll << 20;
void Archive_SetMemberSizeLimit(s64 bytes);
s64 Archive_MemberSizeLimit();
inline constexpr const char* ARCHIVE_MEMBER_TOO_LARGE =
    " exceeded limitation; member larger than the image size limit";

class ArchiveExtractor : public DataReader {
  public:
    explicit ArchiveExtractor(const ArchiveType& t) : type(&t) {}
    ~ArchiveExtractor() override;

    ArchiveError Open(const std::string& path);
    // On a reader the caller keeps owning.
    ArchiveError OpenReader(FileReader* reader, const std::string& path);
    void Close();
    ArchiveError Next();
    ArchiveError Rewind();
    ArchiveError SeekTo(s64 position);
    // A read that would reach past the member size limit is refused; the stated size is only a
    // claim until the data is there.
    ArchiveError ReadMember(void* buffer, s64 count);
    ArchiveError OpenArchiveFile(bool unbuffered);
    // The current member's position as SeekTo takes it.
    s64 Position() { return ArchivePosition() + 1; }
    // Reads the statistics (the size of some formats) of the current member once.
    ArchiveError Stat();

    const ArchiveType* type;
    const std::string& Name() const { return name; }
    const std::u16string& WideName() const { return wideName; }
    s64 Size() const { return size; }
    u32 Crc() const { return crc; }
    u32 Date() const { return date; }
    bool Done() const { return done; }
    bool IsOpen() const { return opened; }
    const std::string& Path() const { return path; }

  protected:
    ArchiveError ReadRaw(void* buffer, s64 count) override { return ExtractMember(buffer, count); }

    virtual ArchiveError OpenPath();
    virtual ArchiveError OpenArchive() { return nullptr; }
    virtual ArchiveError NextMember() { return nullptr; }
    virtual ArchiveError RewindArchive() { return nullptr; }
    virtual void CloseArchive() {}
    virtual void ClearMember() {}
    virtual ArchiveError StatMember() { return nullptr; }
    virtual s64 ArchivePosition() { return memberIndex; }
    virtual ArchiveError SeekArchive(s64 position);
    virtual ArchiveError LoadEntryData(const u8*& out);
    virtual ArchiveError ExtractMember(void* buffer, s64 count);

    void Reset();
    void ClearMemberState();
    ArchiveError Step(ArchiveError (ArchiveExtractor::*how)(s64), s64 arg);
    ArchiveError StepNext(s64) { return NextMember(); }
    ArchiveError StepRewind(s64) { return RewindArchive(); }
    ArchiveError StepSeek(s64 p) { return SeekArchive(p); }

    std::string path;
    FileReader* reader = nullptr;
    std::unique_ptr<StdFileReader> ownReader;
    bool opened = false;
    s64 memberIndex = 0;
    bool done = true;
    std::string name;
    std::u16string wideName;
    u32 date = 0;
    u32 crc = 0;
    s64 size = 0;
    bool statRead = false;
    const u8* data = nullptr;
    std::vector<u8> ownData;
};

// An ordinary file as an archive of one member named by the path.
class PlainFileExtractor final : public ArchiveExtractor {
  public:
    using ArchiveExtractor::ArchiveExtractor;

  protected:
    ArchiveError OpenPath() override;
    ArchiveError OpenArchive() override;
    ArchiveError RewindArchive() override;
    ArchiveError StatMember() override;
    ArchiveError ExtractMember(void* buffer, s64 count) override;
};

std::unique_ptr<ArchiveExtractor> CreatePlainFileExtractor();

ArchiveError Archive_OpenAs(std::unique_ptr<ArchiveExtractor>& out, const std::string& path,
                            const ArchiveType* type);
ArchiveError Archive_Open(std::unique_ptr<ArchiveExtractor>& out, const std::string& path);

// Empty text on an invalid sequence at the start; decoding stops at the first invalid one.
std::u16string Archive_Utf8ToUtf16(const std::string& text);
std::string Archive_Utf16ToUtf8(const std::u16string& text);
