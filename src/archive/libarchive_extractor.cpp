#include "archive/libarchive_extractor.h"

#include <new>

#include "archive/archive_types.h"

namespace {
// No reader of these formats is built yet: they open as archives that cannot be read.
class UnreadableExtractor final : public ArchiveExtractor {
  public:
    using ArchiveExtractor::ArchiveExtractor;

  protected:
    ArchiveError OpenArchive() override {
        return " unsupported file feature; no reader for this archive type";
    }
};
} // namespace

ArchiveExtractor* CreateSevenZipExtractor() {
    return new (std::nothrow) UnreadableExtractor(ARCHIVE_TYPES[ARCHIVE_TYPE_7Z]);
}
ArchiveError InitSevenZipSupport(const ArchiveType&) {
    return nullptr;
}
ArchiveExtractor* CreateRarExtractor() {
    return new (std::nothrow) UnreadableExtractor(ARCHIVE_TYPES[ARCHIVE_TYPE_RAR]);
}
ArchiveError InitRarSupport(const ArchiveType&) {
    return nullptr;
}
