// Random bytes as a .rar archive read through libarchive: listing, whole and split reads, going back.
#include <memory>

#include "archive/libarchive_extractor.h"
#include "fuzz_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    Archive_SetMemberSizeLimit(1 << 20);
    MemoryFileReader r(data, (s64)size);
    std::unique_ptr<ArchiveExtractor> x = CreateRarExtractor();
    if (!x->OpenReader(&r, "fuzz.rar")) FuzzArchiveMembers(*x);
    return 0;
}
