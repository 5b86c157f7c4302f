#pragma once
// A gzip file as an archive of one member, the decompressed data; size and CRC-32 come from the
// trailer so that listing never inflates. A ".gz" file that is no gzip data is its own member.
#include "archive/archive_extractor.h"
#include "archive/archive_inflater.h"

class GzipReader final : public DataReader {
  public:
    ArchiveError Open(FileReader* input);
    void Forget();
    FileReader* input = nullptr;
    u32 crc = 0;
    s64 size = 0;

  protected:
    ArchiveError ReadRaw(void* buffer, s64 count) override;

  private:
    static ArchiveError Refill(void* user, u8* buffer, s64& count);
    ArchiveError CutShortOrHuge();
    ArchiveInflater inflater;
};

class GzipExtractor final : public ArchiveExtractor {
  public:
    using ArchiveExtractor::ArchiveExtractor;
    ~GzipExtractor() override { CloseArchive(); }

  protected:
    ArchiveError OpenPath() override { return OpenArchive(); }
    ArchiveError OpenArchive() override;
    ArchiveError RewindArchive() override { return OpenArchive(); }
    void CloseArchive() override { gz.Forget(); }
    ArchiveError StatMember() override;
    ArchiveError ExtractMember(void* buffer, s64 count) override { return gz.Read(buffer, count); }

  private:
    GzipReader gz;
};

std::unique_ptr<ArchiveExtractor> CreateGzipExtractor();
ArchiveError InitGzipSupport(const ArchiveType&);
