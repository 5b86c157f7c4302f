// Random bytes as a .7z archive read through libarchive: listing, whole and split reads, going back.
// The CRCs of the signature header and of the next header are set right first (unless the
// version byte is odd), so that mutations get past them into the header walk and libarchive.
#include <zlib.h>

#include <memory>
#include <vector>

#include "archive/libarchive_extractor.h"
#include "fuzz_archive.h"

namespace {
void FixCrcs(std::vector<u8>& a) {
    if (a.size() < 32 || (a[7] & 1)) return;
    const u64 offset = ReadLE64(a.data(), 12), size = ReadLE64(a.data(), 20), data = a.size() - 32;
    if (offset <= data && size <= data - offset) {
        const u32 crc = (u32)crc32(0, a.data() + 32 + offset, (uInt)size);
        for (int i = 0; i < 4; i++)
            a[28 + i] = (u8)(crc >> (8 * i));
    }
    const u32 start = (u32)crc32(0, a.data() + 12, 20);
    for (int i = 0; i < 4; i++)
        a[8 + i] = (u8)(start >> (8 * i));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    Archive_SetMemberSizeLimit(1 << 20);
    std::vector<u8> bytes(data, data + size);
    FixCrcs(bytes);
    MemoryFileReader r(bytes.data(), (s64)bytes.size());
    std::unique_ptr<ArchiveExtractor> x = CreateSevenZipExtractor();
    if (!x->OpenReader(&r, "fuzz.7z")) FuzzArchiveMembers(*x);
    return 0;
}
