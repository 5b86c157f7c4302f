#include "archive/libarchive_extractor.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <algorithm>
#include <new>
#include <vector>

#include "archive/archive_types.h"
#include "archive/rar_header.h"
#include "archive/sevenzip_header.h"

namespace {
// The last worded error: it outlives the extractor that made it, until the next one.
thread_local std::string lastError;

// 7-zip and RAR through libarchive: the reader is fed from the archive's FileReader; members are
// counted in archive order, and going back reopens the archive and steps forward again.
class LibarchiveExtractor final : public ArchiveExtractor {
  public:
    LibarchiveExtractor(const ArchiveType& t, bool rar) : ArchiveExtractor(t), isRar(rar) {}
    ~LibarchiveExtractor() override { CloseArchive(); }

  protected:
    ArchiveError OpenArchive() override {
        CloseArchive();
        // libarchive would allocate what a false 7-zip header claims before it finds it false.
        if (!isRar)
            if (ArchiveError e = SevenZip_CheckHeaders(*reader)) return e;
        handle = archive_read_new();
        if (!handle) return ARCHIVE_OUT_OF_MEMORY;
        if (isRar) {
            archive_read_support_format_rar(handle);
            archive_read_support_format_rar5(handle);
        } else {
            archive_read_support_format_7zip(handle);
        }
        if (ArchiveError e = reader->Seek(0)) return e;
        archive_read_set_callback_data(handle, this);
        archive_read_set_read_callback(handle, ReadCallback);
        archive_read_set_seek_callback(handle, SeekCallback);
        archive_read_set_skip_callback(handle, SkipCallback);
        rar4 = isRar && Rar4_IsArchive(*reader);
        if (archive_read_open1(handle) != ARCHIVE_OK) return Fail(ARCHIVE_WRONG_TYPE);
        index = -1;
        return NextMember();
    }
    ArchiveError NextMember() override {
        for (;;) {
            archive_entry* entry = nullptr;
            const int status = archive_read_next_header(handle, &entry);
            if (status == ARCHIVE_EOF) return nullptr; // done
            if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return Fail(ARCHIVE_CORRUPT);
            index++;
            // Folders, encrypted entries and entries without a known size cannot be extracted (a
            // 7-zip size of 2^63 or more comes back negative).
            if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_is_encrypted(entry) ||
                !archive_entry_size_is_set(entry) || archive_entry_size(entry) < 0)
                continue;
            // The header libarchive just read: it lists split entries and packing versions it
            // cannot unpack, and checks no CRC-32 of stored data.
            RarFileHeader header;
            if (rar4 && Rar4_FileHeaderFrom(*reader, archive_read_header_position(handle), header) &&
                !header.Unpackable())
                continue;
            const char* utf8 = archive_entry_pathname_utf8(entry);
            const char* plain = archive_entry_pathname(entry);
            name = utf8 ? utf8 : plain ? plain : "";
            wideName = Archive_Utf8ToUtf16(name);
            done = false;
            size = remaining = archive_entry_size(entry);
            crc = rar4 ? header.crc : 0;
            date = 0;
            return nullptr;
        }
    }
    ArchiveError RewindArchive() override { return OpenArchive(); }
    void CloseArchive() override {
        if (handle) archive_read_free(handle);
        handle = nullptr;
    }
    s64 ArchivePosition() override { return index; }
    ArchiveError SeekArchive(s64 position) override {
        if (!handle || position <= index) {
            if (ArchiveError e = OpenArchive()) return e;
        } else {
            done = false; // still on the member at index
        }
        while (!done && index < position) {
            done = true;
            if (ArchiveError e = NextMember()) return e;
        }
        return done || index != position ? ARCHIVE_USAGE_BUG : nullptr;
    }
    ArchiveError LoadEntryData(const u8*& out) override {
        if (size < 0) return ARCHIVE_MEMBER_TOO_LARGE;
        // The header's size is a claim: the buffer grows with the data that arrives, up to the
        // limit; a member that is still going there is too large.
        const s64 limit = Archive_MemberSizeLimit();
        const s64 wanted = std::min(size, limit);
        ownData.clear();
        s64 at = 0;
        while (at < wanted) {
            const s64 step = std::min(wanted - at, std::max<s64>(at, 1 << 20));
            try {
                ownData.resize((size_t)(at + step));
            } catch (const std::bad_alloc&) {
                return ARCHIVE_OUT_OF_MEMORY;
            }
            for (const s64 end = at + step; at < end;) {
                const la_ssize_t n = archive_read_data(handle, ownData.data() + at, (size_t)(end - at));
                if (n < 0) return Fail(ARCHIVE_CORRUPT);
                if (n == 0) return ARCHIVE_CORRUPT; // shorter than its header said
                at += n;
            }
        }
        if (size > limit) return ARCHIVE_MEMBER_TOO_LARGE;
        // The member must end where its header said (the reader checks CRCs on the way).
        u8 extra;
        const la_ssize_t more = archive_read_data(handle, &extra, 1);
        if (more != 0)
            return more < 0 ? Fail(ARCHIVE_CORRUPT) : " corrupt file; data longer than its stated size";
        if (rar4 && Crc32Of(ownData) != crc) return " corrupt file; CRC-32 mismatch";
        out = ownData.data();
        return nullptr;
    }

  private:
    ArchiveError Fail(ArchiveError base) {
        if (pending) {
            ArchiveError p = pending;
            pending = nullptr;
            return p;
        }
        const char* detail = handle ? archive_error_string(handle) : nullptr;
        if (!detail) return base;
        lastError = std::string(base) + "; " + detail;
        return lastError.c_str();
    }
    static la_ssize_t ReadCallback(archive*, void* user, const void** buffer) {
        auto* x = static_cast<LibarchiveExtractor*>(user);
        s64 n = (s64)sizeof(x->block);
        if (ArchiveError e = x->reader->ReadAvailable(x->block, n)) {
            x->pending = e;
            return -1;
        }
        *buffer = x->block;
        return (la_ssize_t)n;
    }
    static la_int64_t SeekCallback(archive*, void* user, la_int64_t offset, int whence) {
        auto* x = static_cast<LibarchiveExtractor*>(user);
        const s64 base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? x->reader->Position()
                                              : x->reader->size;
        const s64 target = base + offset;
        if (target < 0 || target > x->reader->size) return ARCHIVE_FATAL;
        if (ArchiveError e = x->reader->Seek(target)) {
            x->pending = e;
            return ARCHIVE_FATAL;
        }
        return target;
    }
    static la_int64_t SkipCallback(archive*, void* user, la_int64_t request) {
        auto* x = static_cast<LibarchiveExtractor*>(user);
        const s64 n = request < x->reader->remaining ? request : x->reader->remaining;
        if (n <= 0 || x->reader->Seek(x->reader->Position() + n)) return 0;
        return n;
    }

    static u32 Crc32Of(const std::vector<u8>& bytes) {
        uLong c = crc32(0, nullptr, 0);
        for (size_t at = 0; at < bytes.size();) {
            const uInt n = (uInt)std::min<size_t>(bytes.size() - at, 1u << 30);
            c = crc32(c, bytes.data() + at, n);
            at += n;
        }
        return (u32)c;
    }

    bool isRar;
    bool rar4 = false; // its file headers read by us too
    archive* handle = nullptr;
    s64 index = -1;
    ArchiveError pending = nullptr;
    u8 block[65536];
};
} // namespace

std::unique_ptr<ArchiveExtractor> CreateSevenZipExtractor() {
    return std::unique_ptr<ArchiveExtractor>(new (std::nothrow)
                                                 LibarchiveExtractor(ARCHIVE_TYPES[ARCHIVE_TYPE_7Z], false));
}
ArchiveError InitSevenZipSupport(const ArchiveType&) {
    return nullptr;
}
std::unique_ptr<ArchiveExtractor> CreateRarExtractor() {
    return std::unique_ptr<ArchiveExtractor>(new (std::nothrow)
                                                 LibarchiveExtractor(ARCHIVE_TYPES[ARCHIVE_TYPE_RAR], true));
}
ArchiveError InitRarSupport(const ArchiveType&) {
    return nullptr;
}
