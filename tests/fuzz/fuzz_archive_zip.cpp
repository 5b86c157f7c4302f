// Random bytes as a zip archive: the central directory walk, local headers, inflation and the
// CRC check, every member read whole and then in two parts.
#include <memory>
#include <vector>

#include "archive/zip_extractor.h"

namespace {
void ReadMembers(ArchiveExtractor& x) {
    for (int n = 0; !x.Done() && n < 256; n++) {
        if (!x.Stat() && x.Size() <= Archive_MemberSizeLimit()) {
            std::vector<u8> bytes((size_t)x.Size());
            const s64 half = x.Size() / 2;
            if (!x.ReadMember(bytes.data(), half)) (void)x.ReadMember(bytes.data() + half, x.Size() - half);
            if (!x.SeekTo(x.Position())) (void)x.ReadMember(bytes.data(), x.Size());
        }
        if (x.Next()) break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    Archive_SetMemberSizeLimit(1 << 20);
    MemoryFileReader r(data, (s64)size);
    std::unique_ptr<ArchiveExtractor> x(CreateZipExtractor());
    if (!x->OpenReader(&r, "fuzz.zip")) ReadMembers(*x);
    return 0;
}
