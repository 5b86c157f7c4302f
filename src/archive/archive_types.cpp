/*
 * Decides which archive type a file has and builds the list of types with their filter text. A
 * name's extension is decisive when it belongs to a supported type; otherwise the first bytes are
 * turned into an extension text and looked up the same way. Archive_BuildTypeFilter must run
 * before the list and the filter text have content, and both are handed out as references to
 * shared state.
 */
#include "archive/archive_types.h"

#include <cctype>
#include <cstring>

#include "archive/gzip_extractor.h"
#include "archive/libarchive_extractor.h"
#include "archive/zip_extractor.h"

// The rows must stand in the order of ArchiveTypeIndex, as the gzip extractor picks its row by
// ARCHIVE_TYPE_GZ.
const ArchiveType ARCHIVE_TYPES[ARCHIVE_TYPE_COUNT] = {
    {".7z", CreateSevenZipExtractor, "7-Zip", InitSevenZipSupport, "7-zip archive"},
    {".gz", CreateGzipExtractor, "gzip", InitGzipSupport, "gzipped file"},
    {".rar", CreateRarExtractor, "RAR", InitRarSupport, "RAR archive"},
    {".zip", CreateZipExtractor, "ZIP", InitZipSupport, "ZIP archive"},
    {"", CreatePlainFileExtractor, "file", nullptr, "file"},
};

namespace {
// Formats of archives, with or without a reader: such a name is never taken for a plain file.
const char* const KNOWN_ARCHIVE_EXTENSIONS[] = {
    ".7z",  ".arc", ".arj", ".bz2", ".cab", ".dmg",  ".gz",  ".lha", ".lz", ".lzh", ".lzma",
    ".lzo", ".lzx", ".pea", ".rar", ".sit", ".sitx", ".tgz", ".tlz", ".z",  ".zip", ".zoo"};

// Only the name is lowered, so ext must be lower case already. An empty ext matches every name.
bool EndsWithLower(const std::string& name, const char* ext) {
    const size_t n = std::strlen(ext);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (std::tolower((unsigned char)name[name.size() - n + i]) != ext[i]) return false;
    return true;
}

bool typesReady = false;
std::vector<ArchiveTypeEntry> typeList;
std::string filterText;
} // namespace

// "a.ZIP" gives the ZIP row, "a.cab" null and "a.txt" the plain-file row. A bare extension such as
// ".zip" works as a name too.
const ArchiveType* Archive_TypeFromExtension(const std::string& name) {
    for (const ArchiveType& t : ARCHIVE_TYPES) {
        if (!EndsWithLower(name, t.extension)) continue;
        if (t.extension[0]) return &t;
        for (const char* ext : KNOWN_ARCHIVE_EXTENSIONS)
            if (EndsWithLower(name, ext)) return nullptr;
        return &t;
    }
    return nullptr;
}

std::string Archive_TypeFromSignature(const u8* h, size_t length) {
    if (length < 4) return {};
    // The first byte goes on top, so the constants read in file order. Shorter signatures compare
    // part of the value: 1F 8B 08 00 becomes 0x1F8B0800, whose upper half gives ".gz".
    const u32 v = (u32)h[0] << 24 | (u32)h[1] << 16 | (u32)h[2] << 8 | h[3];
    switch (v) {
    case 0x377ABCAF:
        return ".7z";
    case 0x41724301:
        return ".arc";
    case 0x4D534346:
        return ".cab";
    case 0x504B0304:
    case 0x504B0506:
        return ".zip";
    case 0x52457E5E:
    case 0x52617221:
        return ".rar";
    case 0x53495421:
        return ".sit";
    case 0x5A4F4F20:
        return ".zoo";
    default:
        break;
    }
    if ((v >> 8) == 0x425A68) return ".bz2";
    if ((v >> 16) == 0x1F8B) return ".gz";
    if ((v >> 16) == 0x60EA) return ".arj";
    if ((v & 0xFFFF) == 0x2D6C) return ".lha";
    return {};
}

// Success with a null type means an archive kind that has no reader. A supported extension is
// accepted without opening the file.
ArchiveError Archive_IdentifyFile(const std::string& path, const ArchiveType*& type) {
    type = nullptr;
    const ArchiveType* byName = Archive_TypeFromExtension(path);
    if (!byName) return nullptr;
    if (byName->extension[0]) {
        type = byName;
        return nullptr;
    }
    StdFileReader r;
    if (ArchiveError e = r.Open(path)) return e;
    if (r.size >= 16) {
        u8 header[16];
        if (ArchiveError e = r.Read(header, 16)) return e;
        // The signature's text serves as a name: empty text leads to the plain-file row, ".bz2" to
        // null.
        type = Archive_TypeFromExtension(Archive_TypeFromSignature(header, 16));
        return nullptr;
    }
    type = byName;
    return nullptr;
}

void Archive_BuildTypeFilter() {
    if (!typesReady) {
        bool all = true;
        for (const ArchiveType& t : ARCHIVE_TYPES)
            if (t.init && t.init(t)) {
                all = false;
                break;
            }
        // Set only when every init succeeded; after a failure the next call starts again from the
        // first row.
        typesReady = all;
    }
    typeList.clear();
    // Emptying the text makes Archive_TypeFilterText build it anew from the new list.
    filterText.clear();
    for (const ArchiveType& t : ARCHIVE_TYPES)
        if (t.extension[0]) typeList.push_back({t.displayName, {t.extension + 1}, &t});
}

const std::vector<ArchiveTypeEntry>& Archive_TypeList() {
    return typeList;
}

const std::string& Archive_TypeFilterText() {
    if (filterText.empty())
        for (const ArchiveTypeEntry& e : typeList)
            for (const std::string& ext : e.extensions)
                filterText += ";*." + ext;
    return filterText;
}
