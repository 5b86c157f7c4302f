/*
 * Runs the life of an open archive: it opens a path or a borrowed reader, moves between members
 * and serves their bytes, with the format classes filling in the virtual steps. Every move goes
 * through Step, which clears the member's state before the format sets the new one. Reads go
 * through ReadMember, which fetches the size with Stat and enforces one limit shared by the whole
 * program. ExtractMember keeps a decoded copy for formats that can only unpack a member whole. A
 * plain file is handled as an archive of one member, and the last two functions convert names
 * between UTF-8 and UTF-16.
 */
#include "archive/archive_extractor.h"

#include <cstring>
#include <new>

#include "archive/archive_types.h"

namespace {
s64 memberSizeLimit = ARCHIVE_DEFAULT_MEMBER_LIMIT;
} // namespace

// Clamps to the range from 0 to the default, so the limit can be lowered but not raised above 512
// MiB.
void Archive_SetMemberSizeLimit(s64 bytes) {
    memberSizeLimit = bytes < 0                              ? 0
                      : bytes > ARCHIVE_DEFAULT_MEMBER_LIMIT ? ARCHIVE_DEFAULT_MEMBER_LIMIT
                                                             : bytes;
}

s64 Archive_MemberSizeLimit() {
    return memberSizeLimit;
}

// A virtual call in a base destructor reaches only the base version, so the ClearMember run by
// Reset is the empty one here. A format must release its own state itself.
ArchiveExtractor::~ArchiveExtractor() {
    // The format class's own state is gone by now; it closes in its destructor.
    Reset();
}

void ArchiveExtractor::Reset() {
    ownReader.reset();
    reader = nullptr;
    path.clear();
    opened = false;
    memberIndex = 0;
    ClearMemberState();
}

// Leaves done true, so a format step that finds a member has to set it to false. Dropping data
// makes the next ExtractMember load afresh, and shrink_to_fit gives back what may be hundreds of
// megabytes.
void ArchiveExtractor::ClearMemberState() {
    done = true;
    name.clear();
    wideName.clear();
    statRead = false;
    data = nullptr;
    ownData.clear();
    ownData.shrink_to_fit();
    size = remaining = 0;
    date = crc = 0;
    ClearMember();
}

// CloseArchive comes before Reset so that the format can still use the reader and the path. A
// failure at any step brings the object back to the closed state.
ArchiveError ArchiveExtractor::Open(const std::string& p) {
    CloseArchive();
    Reset();
    path = p;
    if (ArchiveError e = OpenPath()) {
        CloseArchive();
        Reset();
        return e;
    }
    opened = true;
    return nullptr;
}

ArchiveError ArchiveExtractor::OpenReader(FileReader* r, const std::string& p) {
    CloseArchive();
    Reset();
    path = p;
    ArchiveError e = r->Seek(0);
    if (!e) {
        // Set only once the seek has worked. ownReader stays empty, so Reset forgets this reader
        // without destroying it.
        reader = r;
        e = OpenArchive();
    }
    if (e) {
        CloseArchive();
        Reset();
        return e;
    }
    opened = true;
    return nullptr;
}

void ArchiveExtractor::Close() {
    CloseArchive();
    Reset();
}

ArchiveError ArchiveExtractor::OpenArchiveFile(bool unbuffered) {
    // A reader already in place is kept, whether borrowed or opened earlier, which makes repeated
    // calls harmless.
    if (reader) return nullptr;
    auto r = std::make_unique<StdFileReader>();
    if (ArchiveError e = r->Open(path)) return e;
    if (unbuffered) r->MakeUnbuffered();
    ownReader = std::move(r);
    reader = ownReader.get();
    return nullptr;
}

ArchiveError ArchiveExtractor::OpenPath() {
    if (ArchiveError e = OpenArchiveFile(false)) return e;
    return OpenArchive();
}

// Clears again on error, so a step that failed halfway leaves no partial name or size, and done is
// true.
ArchiveError ArchiveExtractor::Step(ArchiveError (ArchiveExtractor::*how)(s64), s64 arg) {
    ClearMemberState();
    ArchiveError e = (this->*how)(arg);
    if (e) ClearMemberState();
    return e;
}

ArchiveError ArchiveExtractor::Next() {
    // Counted before the step, so NextMember already sees the index of the member it is to find.
    memberIndex++;
    return Step(&ArchiveExtractor::StepNext, 0);
}

ArchiveError ArchiveExtractor::Rewind() {
    memberIndex = 0;
    return Step(&ArchiveExtractor::StepRewind, 0);
}

ArchiveError ArchiveExtractor::SeekTo(s64 position) {
    // Undoes the 1 that Position adds: SeekTo(3) looks for member index 2.
    return Step(&ArchiveExtractor::StepSeek, position - 1);
}

// Formats without positions of their own step forward from the first member.
ArchiveError ArchiveExtractor::SeekArchive(s64 position) {
    if (ArchiveError e = Rewind()) return e;
    while (memberIndex < position) {
        // Running out of members before the position is the caller's mistake, not damage to the
        // archive.
        if (done) return ARCHIVE_USAGE_BUG;
        if (ArchiveError e = Next()) return e;
    }
    return done ? ARCHIVE_USAGE_BUG : nullptr;
}

ArchiveError ArchiveExtractor::Stat() {
    if (statRead) return nullptr;
    if (ArchiveError e = StatMember()) return e;
    statRead = true;
    return nullptr;
}

ArchiveError ArchiveExtractor::ReadMember(void* buffer, s64 count) {
    if (ArchiveError e = Stat()) return e;
    // The size came from the archive's own headers: nothing is read past the limit on its word.
    if (size < 0 || (count > 0 && size - remaining + count > memberSizeLimit))
        return ARCHIVE_MEMBER_TOO_LARGE;
    return Read(buffer, count);
}

// Decodes the whole member through ExtractMember. A format must override at least one of the two,
// because the base versions call each other.
ArchiveError ArchiveExtractor::LoadEntryData(const u8*& out) {
    if (size < 0 || size > memberSizeLimit) return ARCHIVE_MEMBER_TOO_LARGE;
    try {
        ownData.resize((size_t)size);
    } catch (const std::bad_alloc&) {
        return ARCHIVE_OUT_OF_MEMORY;
    }
    // Extraction starts at the member's first byte; the caller restores the real read position
    // afterwards.
    remaining = size;
    if (ArchiveError e = ExtractMember(ownData.data(), size)) {
        ownData.clear();
        return e;
    }
    out = ownData.data();
    return nullptr;
}

// The data cache: formats that decode whole members serve partial reads from one copy.
ArchiveError ArchiveExtractor::ExtractMember(void* buffer, s64 count) {
    if (!data) {
        if (ArchiveError e = Stat()) return e;
        // Saved before SeekTo, which clears size and remaining. With 40 of 100 bytes read, the
        // member is found again and loaded whole, remaining becomes 60 and copying starts at
        // offset 40.
        const s64 consumed = size - remaining;
        if (consumed != 0) {
            if (ArchiveError e = SeekTo(Position())) return e;
            if (ArchiveError e = Stat()) return e;
        }
        const u8* loaded = nullptr;
        if (ArchiveError e = LoadEntryData(loaded)) return e;
        data = loaded;
        remaining = size - consumed;
    }
    std::memcpy(buffer, data + (size - remaining), (size_t)count);
    return nullptr;
}

// Does not touch the disk: the file is opened by the first Stat, so a missing file is reported
// there and not by Open.
ArchiveError PlainFileExtractor::OpenPath() {
    name = path;
    done = false;
    return nullptr;
}

ArchiveError PlainFileExtractor::OpenArchive() {
    name = path;
    done = false;
    size = remaining = reader ? reader->remaining : 0;
    return nullptr;
}

ArchiveError PlainFileExtractor::RewindArchive() {
    name = path;
    done = false;
    return nullptr;
}

// Seeks to the start, then has OpenArchive take the size from what the reader has left.
ArchiveError PlainFileExtractor::StatMember() {
    if (ArchiveError e = OpenArchiveFile(false)) return e;
    if (ArchiveError e = reader->Seek(0)) return e;
    return OpenArchive();
}

ArchiveError PlainFileExtractor::ExtractMember(void* buffer, s64 count) {
    // Reads straight from the file without the cache, so Stat must have run first to open the
    // reader.
    return reader->Read(buffer, count);
}

std::unique_ptr<ArchiveExtractor> CreatePlainFileExtractor() {
    // Null when memory runs out, which Archive_OpenAs turns into an error.
    return std::unique_ptr<ArchiveExtractor>(new (std::nothrow)
                                                 PlainFileExtractor(ARCHIVE_TYPES[ARCHIVE_TYPE_FILE]));
}

ArchiveError Archive_OpenAs(std::unique_ptr<ArchiveExtractor>& out, const std::string& path,
                            const ArchiveType* type) {
    // Emptied first and filled only after a successful open, so the caller gets either an open
    // archive or null.
    out.reset();
    if (!type) return ARCHIVE_WRONG_TYPE;
    std::unique_ptr<ArchiveExtractor> x = type->create();
    if (!x) return ARCHIVE_OUT_OF_MEMORY;
    if (ArchiveError e = x->Open(path)) return e;
    out = std::move(x);
    return nullptr;
}

ArchiveError Archive_Open(std::unique_ptr<ArchiveExtractor>& out, const std::string& path) {
    const ArchiveType* type = nullptr;
    // An error here returns before out is touched.
    if (ArchiveError e = Archive_IdentifyFile(path, type)) return e;
    return Archive_OpenAs(out, path, type);
}

std::u16string Archive_Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    const auto* s = reinterpret_cast<const u8*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const u8 b = s[i];
        int len = b < 0x80          ? 1
                  : (b >> 5) == 6   ? 2
                  : (b >> 4) == 14  ? 3
                  : (b >> 3) == 30  ? 4
                  : (b >> 2) == 62  ? 5
                  : (b >> 1) == 126 ? 6
                                    : 0;
        // A stray continuation byte, 0xFE, 0xFF or a sequence cut off by the end of the text stops
        // decoding; what was decoded so far is kept.
        if (len == 0 || i + len > n) break;
        // The mask strips the length bits: for C3 A9 it leaves 3, and the loop makes (3 << 6) |
        // 0x29 = 0xE9.
        u32 cp = len == 1 ? b : (u32)(b & (0x7F >> len));
        bool ok = true;
        for (int k = 1; k < len; k++) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Smallest value that needs each length; C0 80 decodes to 0, below 0x80, and is refused as
        // overlong.
        static const u32 MIN_FOR_LEN[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
        if (!ok || cp < MIN_FOR_LEN[len]) break;
        if (cp > 0x10FFFF)
            out.push_back(u'?');
        else if (cp >= 0x10000) {
            // 0x1F600 less 0x10000 is 0xF600, giving the pair D83D DE00.
            out.push_back((char16_t)(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back((char16_t)(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else
            out.push_back((char16_t)cp);
        i += (size_t)len;
    }
    return out;
}

std::string Archive_Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        u32 cp = text[i];
        // Only a high surrogate directly followed by a low one is joined. A lone one takes the
        // three-byte branch below, so D800 becomes ED A0 80.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            i++;
        }
        if (cp < 0x80) {
            out.push_back((char)cp);
        } else if (cp < 0x800) {
            out.push_back((char)(0xC0 | (cp >> 6)));
            out.push_back((char)(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back((char)(0xE0 | (cp >> 12)));
            out.push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back((char)(0x80 | (cp & 0x3F)));
        } else {
            out.push_back((char)(0xF0 | (cp >> 18)));
            out.push_back((char)(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back((char)(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}
