// Random bytes as a gzip file: the header choice, the trailer, inflation and the end check.
#include <memory>
#include <vector>

#include "archive/gzip_extractor.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    Archive_SetMemberSizeLimit(1 << 20);
    MemoryFileReader r(data, (s64)size);
    std::unique_ptr<ArchiveExtractor> x = CreateGzipExtractor();
    if (x->OpenReader(&r, "fuzz.gz")) return 0;
    if (x->Stat() || x->Size() > Archive_MemberSizeLimit()) return 0;
    std::vector<u8> bytes((size_t)x->Size());
    const s64 third = x->Size() / 3;
    if (!x->ReadMember(bytes.data(), third)) (void)x->ReadMember(bytes.data() + third, x->Size() - third);
    if (!x->SeekTo(x->Position())) (void)x->ReadMember(bytes.data(), x->Size());
    return 0;
}
