#pragma once
// Members of zip archives, stored or deflated, listed from the central directory and checked
// against their CRC-32 by the read that reaches their end.
#include "archive/archive_extractor.h"
#include "archive/archive_inflater.h"

class ZipExtractor final : public ArchiveExtractor {
  public:
    using ArchiveExtractor::ArchiveExtractor;
    ~ZipExtractor() override { CloseArchive(); }

  protected:
    ArchiveError OpenPath() override;
    ArchiveError OpenArchive() override;
    ArchiveError NextMember() override { return NextEntry(true); }
    ArchiveError RewindArchive() override { return SeekArchive(0); }
    void CloseArchive() override;
    void ClearMember() override { inflater.End(); }
    s64 ArchivePosition() override { return (s64)catalogPos; }
    ArchiveError SeekArchive(s64 position) override;
    ArchiveError ExtractMember(void* buffer, s64 count) override;

  private:
    ArchiveError NextEntry(bool skipCurrent);
    ArchiveError FirstRead();
    static ArchiveError Refill(void* user, u8* buffer, s64& count);

    std::vector<u8> catalog; // the central directory and the end record
    s64 catalogBegin = 0;
    size_t catalogPos = 0;
    s64 compressedRemaining = 0;
    u32 runningCrc = 0, expectedCrc = 0;
    ArchiveInflater inflater;
};

std::unique_ptr<ArchiveExtractor> CreateZipExtractor();
ArchiveError InitZipSupport(const ArchiveType&);
// OEM code page 437 bytes as UTF-8, as zip names without the UTF-8 flag are stored.
std::string Archive_OemToUtf8(const std::string& text);
