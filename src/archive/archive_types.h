#pragma once
// The supported archive types and the identification of a file by its name or its first bytes.
#include <string>
#include <vector>

#include "archive/archive_extractor.h"

enum ArchiveTypeIndex {
    ARCHIVE_TYPE_7Z,
    ARCHIVE_TYPE_GZ,
    ARCHIVE_TYPE_RAR,
    ARCHIVE_TYPE_ZIP,
    ARCHIVE_TYPE_FILE,
    ARCHIVE_TYPE_COUNT
};
// In lookup order; the plain-file type closes the list and matches every name.
extern const ArchiveType ARCHIVE_TYPES[ARCHIVE_TYPE_COUNT];

struct ArchiveTypeEntry {
    std::string displayName;
    std::vector<std::string> extensions; // without the dot
    const ArchiveType* type;
};

// Null for a name ending in an archive extension that has no reader (".cab", ".tgz", ...).
const ArchiveType* Archive_TypeFromExtension(const std::string& name);
// From the first bytes (at least 4 examined when present): an extension text, possibly empty.
std::string Archive_TypeFromSignature(const u8* header, size_t length);
ArchiveError Archive_IdentifyFile(const std::string& path, const ArchiveType*& type);
void Archive_BuildTypeFilter();
const std::vector<ArchiveTypeEntry>& Archive_TypeList();
const std::string& Archive_TypeFilterText();
