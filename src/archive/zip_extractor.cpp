/*
 * Reads zip archives by loading the central directory into memory and walking it entry by entry.
 * OpenArchive finds the end record near the end of the file and fills catalog with the directory
 * followed by that record. NextEntry moves catalogPos to the next entry worth showing and copies
 * out its name, size, CRC and date. The member's data is not touched until the first ExtractMember
 * call, when FirstRead checks the entry, finds the data and starts the inflater, which draws
 * compressed bytes through Refill.
 */
#include "archive/zip_extractor.h"

#include <cstring>
#include <new>

#include "archive/archive_types.h"

namespace {
constexpr size_t END_RECORD_SIZE = 22;
constexpr size_t ENTRY_SIZE = 46;
constexpr size_t LOCAL_HEADER_SIZE = 30;

u16 Le16(const u8* p) {
    return (u16)(p[0] | p[1] << 8);
}
// Each byte is widened to u32 before its shift, as a top byte of 0x80 or more would otherwise be
// shifted into the sign bit of an int.
u32 Le32(const u8* p) {
    return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}

// The high half of code page 437, in order from 0x80.
const char16_t OEM_HIGH[129] =
    u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    u"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
} // namespace

// Bytes below 0x80 stay as they are; the rest index the table from its start, so 0x80 takes entry
// 0. The table's 129th element is the terminator of the literal.
std::string Archive_OemToUtf8(const std::string& text) {
    std::u16string wide;
    for (unsigned char c : text)
        wide.push_back(c < 0x80 ? (char16_t)c : OEM_HIGH[c - 0x80]);
    return Archive_Utf16ToUtf8(wide);
}

std::unique_ptr<ArchiveExtractor> CreateZipExtractor() {
    return std::unique_ptr<ArchiveExtractor>(new (std::nothrow)
                                                 ZipExtractor(ARCHIVE_TYPES[ARCHIVE_TYPE_ZIP]));
}

ArchiveError InitZipSupport(const ArchiveType&) {
    (void)get_crc_table();
    return nullptr;
}

ArchiveError ZipExtractor::OpenPath() {
    if (ArchiveError e = OpenArchiveFile(true)) return e;
    return OpenArchive();
}

// clear alone would keep the memory allocated, hence shrink_to_fit. After this the catalog is
// empty, and OpenArchive must fill it before entries are walked again.
void ZipExtractor::CloseArchive() {
    inflater.End();
    catalog.clear();
    catalog.shrink_to_fit();
    catalogPos = 0;
}

ArchiveError ZipExtractor::OpenArchive() {
    const s64 fileSize = reader->size;
    if (fileSize < (s64)END_RECORD_SIZE) return ARCHIVE_WRONG_TYPE;
    s64 start = fileSize - 8192;
    if (start < 0) start = 0;
    // Rounds the start down to a multiple of 4096: a file of 20000 bytes gives 11808, then 8192,
    // so the last 11808 bytes are read.
    start &= ~(s64)4095;
    catalog.resize((size_t)(fileSize - start));
    if (ArchiveError e = reader->Seek(start)) return e;
    if (ArchiveError e = reader->Read(catalog.data(), (s64)catalog.size())) return e;
    s64 found = -1;
    // Searches from the end, so the last signature wins over equal bytes earlier in the tail.
    for (s64 i = (s64)catalog.size() - (s64)END_RECORD_SIZE; i >= 0; i--)
        if (Le32(&catalog[(size_t)i]) == 0x06054B50) {
            found = i;
            break;
        }
    if (found < 0) return ARCHIVE_WRONG_TYPE;
    catalogBegin = Le32(&catalog[(size_t)found + 16]);
    const s64 recordPos = start + found;
    const s64 length = recordPos - catalogBegin;
    if (length < 0) return ARCHIVE_CORRUPT;
    // Bounded by the file's size: the directory lies before its end record.
    if (catalogBegin >= start) {
        // The tail already holds the directory, so it is trimmed instead of read again. With the
        // tail from 8192, a directory at 15000 and the end record at 19978, 6808 bytes are dropped
        // and 4978 + 22 kept.
        const size_t from = (size_t)(catalogBegin - start);
        catalog.erase(catalog.begin(), catalog.begin() + (std::ptrdiff_t)from);
        catalog.resize((size_t)length + END_RECORD_SIZE);
    } else {
        // The directory begins before the tail that was read, so it is read afresh together with
        // its end record.
        catalog.assign((size_t)length + END_RECORD_SIZE, 0);
        if (ArchiveError e = reader->Seek(catalogBegin)) return e;
        if (ArchiveError e = reader->Read(catalog.data(), (s64)catalog.size())) return e;
    }
    const u32 first = Le32(catalog.data());
    // An archive without entries has its end record right at the directory's start, which is why
    // that signature is accepted too.
    if (first != 0x02014B50 && first != 0x06054B50) return ARCHIVE_WRONG_TYPE;
    return RewindArchive();
}

// The position is an offset into the catalog and should be the start of an entry, since NextEntry
// takes anything without an entry signature as the end of the list.
ArchiveError ZipExtractor::SeekArchive(s64 position) {
    if (position < 0 || (u64)position > catalog.size()) return ARCHIVE_USAGE_BUG;
    catalogPos = (size_t)position;
    return NextEntry(false);
}

// With skip set, the current entry is stepped over first. Hidden entries are passed over in either
// case. At the end of the list it returns null and leaves name, size and done as they were.
ArchiveError ZipExtractor::NextEntry(bool skip) {
    // Leaves out the end record that OpenArchive keeps behind the directory, so the catalog must
    // hold at least its 22 bytes.
    const size_t limit = catalog.size() - END_RECORD_SIZE;
    for (;;) {
        if (catalogPos + ENTRY_SIZE > limit || Le32(&catalog[catalogPos]) != 0x02014B50) return nullptr;
        const u8* e = &catalog[catalogPos];
        const size_t nameLen = Le16(e + 28);
        // The name and two more variable parts follow the fixed 46 bytes: a name of 9 with the
        // others empty puts the next entry 55 bytes on.
        const size_t next = catalogPos + ENTRY_SIZE + nameLen + Le16(e + 30) + Le16(e + 32);
        if (next > limit) return ARCHIVE_CORRUPT;
        if (skip) {
            catalogPos = next;
            skip = false;
            continue;
        }
        const std::string stored(reinterpret_cast<const char*>(e + ENTRY_SIZE), nameLen);
        const u32 usize = Le32(e + 24);
        // A name ending in a separator is hidden only if its size is 0; one that claims data is
        // still listed.
        const bool folder = stored.empty() || stored.back() == '/' || stored.back() == '\\';
        bool hidden = folder && usize == 0;
        if (!hidden && e[5] == 3) { // made on Unix: dot files and Finder icons
            // The name after either separator: one like ..\..\x.nds leaves the folder, and is
            // no dot file.
            const size_t slash = stored.find_last_of("/\\");
            const std::string base = slash == std::string::npos ? stored : stored.substr(slash + 1);
            hidden = (!base.empty() && base[0] == '.') || base == "Icon\r";
        }
        if (hidden) {
            catalogPos = next;
            continue;
        }
        // Flag 0x800 marks a name already stored as UTF-8; other names are converted from the OEM
        // code page.
        name = (Le16(e + 8) & 0x800) ? stored : Archive_OemToUtf8(stored);
        wideName.clear();
        done = false;
        crc = Le32(e + 16);
        // Equal values mean that nothing has been read yet, which is the sign ExtractMember goes
        // by to run FirstRead.
        size = remaining = usize;
        const u32 dosTime = Le32(e + 12);
        date = dosTime == 0xFFFFFFFF ? 0 : dosTime;
        return nullptr;
    }
}

// The inflater's source of input. count comes in as the room in the buffer and goes out as the
// bytes supplied, cut to what is left of this member so that the next one's bytes are never fed
// in.
ArchiveError ZipExtractor::Refill(void* user, u8* buffer, s64& count) {
    auto* z = static_cast<ZipExtractor*>(user);
    if (count > z->compressedRemaining) count = z->compressedRemaining;
    if (ArchiveError e = z->reader->Read(buffer, count)) {
        count = 0;
        return e;
    }
    z->compressedRemaining -= count;
    return nullptr;
}

ArchiveError ZipExtractor::FirstRead() {
    const u8* e = &catalog[catalogPos];
    const u16 flags = Le16(e + 8), method = Le16(e + 10), version = Le16(e + 6);
    if (method != 0 && method != 8) return " unsupported file feature; compression method";
    // What a stream (a size unknown while writing) or a member of 4 GiB or more is written with.
    const bool zip64 = version == 45 || Le32(e + 20) == 0xFFFFFFFF || Le32(e + 24) == 0xFFFFFFFF ||
                       Le32(e + 42) == 0xFFFFFFFF;
    if (zip64) return " unsupported file feature; zip64 member (written as a stream or of 4 GiB or more)";
    // Comes after the zip64 test because version 45 is above 20 as well and would get the less
    // exact message.
    if (version > 20) return " unsupported file feature; compression method";
    // Encrypted data would inflate to garbage or fail as "corrupt": say what it is.
    if (flags & 0x41) return " unsupported file feature; password-protected member";
    const s64 h = Le32(e + 42);
    u8 local[LOCAL_HEADER_SIZE];
    // Local headers and data must lie before the directory, so an offset that reaches into it is
    // refused before anything is read.
    if (h + (s64)LOCAL_HEADER_SIZE > catalogBegin) return ARCHIVE_CORRUPT;
    if (ArchiveError err = reader->Seek(h)) return err;
    if (ArchiveError err = reader->Read(local, sizeof(local))) return err;
    if (Le32(local) != 0x04034B50) return ARCHIVE_CORRUPT;
    // A local CRC of 0 may mean it was not known when the header was written, so the directory's
    // value is used then.
    expectedCrc = Le32(local + 14) ? Le32(local + 14) : Le32(e + 16);
    runningCrc = 0;
    // Uses the local header's own name and extra lengths, which can differ from the directory's. A
    // header at 0 with a name of 9 and an extra field of 28 puts the data at 67.
    const s64 d = h + (s64)LOCAL_HEADER_SIZE + Le16(local + 26) + Le16(local + 28);
    const s64 compressed = Le32(e + 20);
    if (d + compressed > catalogBegin) return ARCHIVE_CORRUPT;
    if (ArchiveError err = reader->Seek(d)) return err;
    // Set before the inflater starts, because Refill limits its reads by it.
    compressedRemaining = compressed;
    if (ArchiveError err = inflater.Start(Refill, this)) return err;
    return inflater.SetMode(method == 8 ? ArchiveInflater::RAW_DEFLATE : ArchiveInflater::COPY);
}

// Members are read in order from their start, as the CRC runs on from call to call. This method
// does not lower remaining itself. An empty member passes with a stored CRC of 0, the value for no
// data.
ArchiveError ZipExtractor::ExtractMember(void* buffer, s64 count) {
    if (size == remaining)
        if (ArchiveError e = FirstRead()) return e;
    s64 got = count;
    if (ArchiveError e = inflater.Read(static_cast<u8*>(buffer), got)) return e;
    if (got < count) return ARCHIVE_CORRUPT;
    for (s64 at = 0; at < count;) {
        // zlib takes the length as a uInt, which may be narrower than s64, so large buffers are
        // summed in steps of at most 1 GiB.
        const uInt n = (uInt)std::min<s64>(count - at, 1 << 30);
        runningCrc = (u32)crc32(runningCrc, static_cast<u8*>(buffer) + at, n);
        at += n;
    }
    // The CRC can be judged only once the whole member has been read: for 10 bytes taken as 6 and
    // 4, that is the second call, with remaining at 4.
    if (count == remaining && runningCrc != expectedCrc) return " corrupt file; CRC-32 mismatch";
    return nullptr;
}
