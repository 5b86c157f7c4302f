#include "archive/gzip_extractor.h"

#include <cctype>
#include <new>
#include <vector>

#include "archive/archive_types.h"

std::unique_ptr<ArchiveExtractor> CreateGzipExtractor() {
    return std::unique_ptr<ArchiveExtractor>(new (std::nothrow)
                                                 GzipExtractor(ARCHIVE_TYPES[ARCHIVE_TYPE_GZ]));
}

ArchiveError InitGzipSupport(const ArchiveType&) {
    (void)get_crc_table();
    return nullptr;
}

void GzipReader::Forget() {
    input = nullptr;
    inflater.End();
    remaining = size = 0;
    crc = 0;
}

ArchiveError GzipReader::Refill(void* user, u8* buffer, s64& count) {
    return static_cast<GzipReader*>(user)->input->ReadAvailable(buffer, count);
}

ArchiveError GzipReader::Open(FileReader* in) {
    Forget();
    if (ArchiveError e = in->Seek(0)) return e;
    input = in;
    if (ArchiveError e = inflater.Start(Refill, this)) return e;
    if (ArchiveError e = inflater.SetMode(ArchiveInflater::AUTO)) return e;
    size = in->size;
    crc = 0;
    if (inflater.CurrentMode() == ArchiveInflater::GZIP) {
        const s64 at = in->Position();
        u8 trailer[8];
        if (in->size < 18) return ARCHIVE_TRUNCATED; // no room for a header, data and trailer
        if (ArchiveError e = in->Seek(in->size - 8)) return e;
        if (ArchiveError e = in->Read(trailer, 8)) return e;
        if (ArchiveError e = in->Seek(at)) return e;
        crc = (u32)trailer[0] | (u32)trailer[1] << 8 | (u32)trailer[2] << 16 | (u32)trailer[3] << 24;
        const u32 stated =
            (u32)trailer[4] | (u32)trailer[5] << 8 | (u32)trailer[6] << 16 | (u32)trailer[7] << 24;
        if (stated & 0x80000000u) return CutShortOrHuge();
        size = stated;
    }
    remaining = size;
    return nullptr;
}

// The last 8 bytes of a file cut short are no trailer: such a file says so, not that it is huge.
ArchiveError GzipReader::CutShortOrHuge() {
    std::vector<u8> scratch(1 << 16);
    for (s64 produced = 0; produced <= Archive_MemberSizeLimit();) {
        s64 got = (s64)scratch.size();
        // zlib refuses the length of a whole stream at its end: that is the claim at fault.
        if (inflater.Read(scratch.data(), got) || got == 0) break;
        produced += got;
    }
    if (inflater.CutShort()) return ARCHIVE_TRUNCATED;
    return " unsupported file feature; gzip larger than 2GB";
}

ArchiveError GzipReader::ReadRaw(void* buffer, s64 count) {
    s64 got = count;
    if (ArchiveError e = inflater.Read(static_cast<u8*>(buffer), got)) return e;
    if (got < count) return inflater.CutShort() ? ARCHIVE_TRUNCATED : ARCHIVE_CORRUPT;
    // The trailer's length is only modulo 4 GiB and may lie: the stream must end here, and
    // zlib checks the trailer's CRC-32 on the way.
    if (count == remaining) return inflater.ExpectEnd();
    return nullptr;
}

ArchiveError GzipExtractor::OpenArchive() {
    name = path;
    if (name.size() >= 3 && name[name.size() - 3] == '.' &&
        std::tolower((unsigned char)name[name.size() - 2]) == 'g' &&
        std::tolower((unsigned char)name[name.size() - 1]) == 'z')
        name.resize(name.size() - 3);
    wideName.clear();
    done = false;
    return nullptr;
}

ArchiveError GzipExtractor::StatMember() {
    if (ArchiveError e = OpenArchiveFile(true)) return e;
    if (!gz.input || gz.size != gz.remaining)
        if (ArchiveError e = gz.Open(reader)) return e;
    crc = gz.crc;
    size = remaining = gz.size;
    date = 0;
    return nullptr;
}
