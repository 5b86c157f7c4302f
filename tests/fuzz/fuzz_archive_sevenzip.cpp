// Random bytes as a .7z archive read through libarchive: listing, whole and split reads, going back.
#include <memory>
#include <vector>

#include "archive/libarchive_extractor.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    Archive_SetMemberSizeLimit(1 << 20);
    MemoryFileReader r(data, (s64)size);
    std::unique_ptr<ArchiveExtractor> x(CreateSevenZipExtractor());
    if (x->OpenReader(&r, "fuzz.7z")) return 0;
    for (int n = 0; !x->Done() && n < 64; n++) {
        if (!x->Stat() && x->Size() <= Archive_MemberSizeLimit()) {
            std::vector<u8> bytes((size_t)x->Size());
            const s64 half = x->Size() / 2;
            if (!x->ReadMember(bytes.data(), half))
                (void)x->ReadMember(bytes.data() + half, x->Size() - half);
            if (!x->SeekTo(x->Position())) (void)x->ReadMember(bytes.data(), x->Size());
        }
        if (x->Next()) break;
    }
    return 0;
}
