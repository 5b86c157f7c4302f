// Random bytes as a zip archive: the central directory walk, local headers, inflation and the
// CRC check.
#include <memory>

#include "archive/zip_extractor.h"
#include "fuzz_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    Archive_SetMemberSizeLimit(1 << 20);
    MemoryFileReader r(data, (s64)size);
    std::unique_ptr<ArchiveExtractor> x = CreateZipExtractor();
    if (!x->OpenReader(&r, "fuzz.zip")) FuzzArchiveMembers(*x);
    return 0;
}
