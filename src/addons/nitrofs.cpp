// The cartridge file system: tables are read whole, bounded by the image, and every name that
// comes from the image is checked before it becomes part of a host path.
#include "addons/nitrofs.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "addons/romreader.h"
#include "utils/files.h"
#include "utils/log.h"

namespace fs = std::filesystem;

namespace {
// Reads a cartridge's name and allocation tables once, in the constructor, and then serves lookups
// and extraction from the files and dirs vectors. File contents are not kept: WriteFileTo seeks in
// the borrowed reader for each file, so reader and handle must stay open for as long as files are
// extracted. The constructor sets loaded last; when a check fails before that, lookups give zero
// or empty values and extraction returns false. ExtractAll builds its host paths through
// RelativePath, which relies on DirPath and IsSafeName.
constexpr u32 MAX_TABLE = 16 * 1024 * 1024;
// Numbers from 0xF000 up stand for directories in the tables, so file ids have to stay below.
constexpr u32 MAX_FILES = 0xF000;
// Matches the 12 bits that remain of a directory number after & 0xFFF.
constexpr u32 MAX_DIRS = 0x1000;
} // namespace

// Both slashes and the colon are refused whatever the host is. The last test also refuses ".."
// inside a name, so "a..b" fails too.
bool NitroFsReader::IsSafeName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
    return name.find("..") == std::string::npos;
}

// All or nothing: a range that leaves the image fails before any seek. The sum is made in 64 bits,
// as 0xFFFFFFFF + 2 would otherwise wrap to 1 and pass.
bool NitroFsReader::ReadAt(u32 offset, void* buffer, u32 count) {
    if (static_cast<u64>(offset) + count > imageSize) return false;
    if (reader->Seek(handle, static_cast<s64>(startOffset) + offset, SEEK_SET) != 0) return false;
    return reader->Read(handle, buffer, count) == count;
}

NitroFsReader::NitroFsReader(const RomFileReader* r, void* h, u32 start)
    : reader(r), handle(h), startOffset(start) {
    if (!reader || !handle) return;
    const u32 total = reader->Size(handle);
    imageSize = total > startOffset ? total - startOffset : 0;
    u8 header[0x60];
    if (!ReadAt(0, header, sizeof(header))) return;
    const u32 fntOff = ReadLE32(header, 0x40), fntSize = ReadLE32(header, 0x44);
    const u32 fatOff = ReadLE32(header, 0x48), fatSize = ReadLE32(header, 0x4C);
    const u32 ovt9Off = ReadLE32(header, 0x50), ovt9Size = ReadLE32(header, 0x54);
    const u32 ovt7Off = ReadLE32(header, 0x58), ovt7Size = ReadLE32(header, 0x5C);
    // Eight bytes is one entry, the least each table can hold. The sizes come from the image, so
    // they are limited before the vectors are allocated.
    if (fntSize < 8 || fatSize < 8 || fntSize > MAX_TABLE || fatSize > MAX_TABLE) return;

    std::vector<u8> fnt(fntSize), fat(fatSize);
    if (!ReadAt(fntOff, fnt.data(), fntSize) || !ReadAt(fatOff, fat.data(), fatSize)) return;

    fileCount = std::min<u32>(fatSize / 8, MAX_FILES);
    // In the root's entry, bytes 6 and 7 hold the number of directories; in the other entries they
    // hold the parent, which is why the loop below reads a parent only for d > 0.
    dirCount = ReadLE16(fnt.data(), 6);
    if (dirCount == 0 || dirCount > MAX_DIRS || dirCount * 8u > fntSize) {
        // Both counts go back to zero so that they agree with the still empty vectors.
        fileCount = dirCount = 0;
        return;
    }
    files.resize(fileCount);
    dirs.resize(dirCount);
    for (u32 i = 0; i < fileCount; i++) {
        File& f = files[i];
        // Offsets are kept inside the image and an end before the start means an empty file.
        f.start = std::min(ReadLE32(fat.data(), i * 8), imageSize);
        // In an image of 0x1000 bytes, an entry from 0x800 to 0x2000 ends at 0x1000 and gets size
        // 0x800.
        f.end = std::min(ReadLE32(fat.data(), i * 8 + 4), imageSize);
        if (f.end < f.start) f.end = f.start;
        f.size = f.end - f.start;
    }
    for (u32 d = 0; d < dirCount; d++) {
        const u32 subOff = ReadLE32(fnt.data(), d * 8);
        // Only the first file's id is stored per directory; the files listed after it take the
        // following numbers, and subdirectories use none.
        u32 fileId = ReadLE16(fnt.data(), d * 8 + 4);
        if (d > 0) dirs[d].parentId = ReadLE16(fnt.data(), d * 8 + 6);
        u32 pos = subOff;
        while (pos < fntSize) {
            // Zero ends the list. Otherwise the low 7 bits are the name's length and bit 7 marks a
            // subdirectory: 0x83 is a directory with a three-letter name, followed by its two-byte
            // number.
            const u8 len = fnt[pos++];
            if (len == 0) break;
            const u32 nameLen = len & 0x7F;
            // A broken entry ends this directory's list only; the outer loop goes on with the next
            // directory.
            if (static_cast<u64>(pos) + nameLen > fntSize) break;
            std::string name(reinterpret_cast<const char*>(fnt.data() + pos), nameLen);
            pos += nameLen;
            if (len & 0x80) {
                if (pos + 2 > fntSize) break;
                const u32 sub = ReadLE16(fnt.data(), pos) & 0xFFF;
                pos += 2;
                // The root is never given a name or a parent here, since DirPath stops at
                // directory 0.
                if (sub > 0 && sub < dirCount) {
                    dirs[sub].name = name;
                    dirs[sub].parentId = static_cast<u16>(0xF000 + d);
                }
            } else {
                if (fileId < fileCount) {
                    files[fileId].name = name;
                    files[fileId].parentId = static_cast<u16>(0xF000 + d);
                }
                // Counted even when the id is out of range, so that the names stay in step with
                // their ids.
                fileId++;
            }
        }
    }
    // Overlays: listed in the two overlay tables (32 bytes each, file id at +0x18).
    auto markOverlays = [&](u32 off, u32 size, const char* side) {
        if (size > MAX_TABLE) return;
        std::vector<u8> ovt(size);
        if (size == 0 || !ReadAt(off, ovt.data(), size)) return;
        // A trailing piece shorter than 32 bytes is ignored.
        for (u32 i = 0; i + 32 <= size; i += 32) {
            const u32 id = ReadLE32(ovt.data(), i + 0x18);
            // Only files that got no name from the name table become overlays. The name set here
            // also keeps a second table entry with the same id from renaming the file.
            if (id < fileCount && files[id].name.empty()) {
                files[id].isOverlay = 1;
                char buf[32];
                // The number is the entry's first word, not the file id: ARM9 overlay 3 becomes
                // "overlay9_0003.bin".
                std::snprintf(buf, sizeof(buf), "overlay%s_%04u.bin", side, ReadLE32(ovt.data(), i) & 0xFFFF);
                files[id].name = buf;
            }
        }
    };
    markOverlays(ovt9Off, ovt9Size, "9");
    markOverlays(ovt7Off, ovt7Size, "7");
    loaded = 1;
    Log_Print("Nitro File System:\n");
    Log_Print("\t* FNT at 0x%08X, %u bytes, %u directories\n", fntOff, fntSize, dirCount);
    Log_Print("\t* FAT at 0x%08X, %u bytes, %u files\n", fatOff, fatSize, fileCount);
}

u32 NitroFsReader::FileStart(u16 id) const {
    return loaded && id < fileCount ? files[id].start : 0;
}
u32 NitroFsReader::FileEnd(u16 id) const {
    return loaded && id < fileCount ? files[id].end : 0;
}
std::string NitroFsReader::FileName(u16 id) const {
    return loaded && id < fileCount ? files[id].name : std::string();
}
std::string NitroFsReader::DirName(u16 id) const {
    // Accepts both forms of the number: 0xF001 and 1 name the same directory.
    const u32 d = id & 0xFFF;
    return loaded && d < dirCount ? dirs[d].name : std::string();
}

// Collects names from the directory up to the root, then joins them in reverse. The root itself
// gives an empty path and true; one unusable name on the way makes the whole path fail.
bool NitroFsReader::DirPath(u32 dir, std::string& out) const {
    // Parent links come from the image: a depth limit stops loops.
    std::vector<std::string> parts;
    for (u32 depth = 0; dir != 0; depth++) {
        if (depth >= MAX_DIRS || dir >= dirCount || !IsSafeName(dirs[dir].name)) return false;
        parts.push_back(dirs[dir].name);
        dir = dirs[dir].parentId & 0xFFF;
    }
    fs::path p;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        p /= *it;
    out = p.string();
    return true;
}

bool NitroFsReader::WriteFileTo(u16 id, const std::string& path) {
    if (!loaded || id >= fileCount) return false;
    Log_Print("Extract to %s\n", path.c_str());
    std::string why;
    FILE* fp = OpenOutputFile(path, why);
    if (!fp) return false;
    const File& f = files[id];
    u8 buf[4096];
    if (reader->Seek(handle, static_cast<s64>(startOffset) + f.start, SEEK_SET) == 0) {
        u32 left = f.size;
        while (left > 0) {
            const u32 n = left < sizeof(buf) ? left : static_cast<u32>(sizeof(buf));
            const u32 got = reader->Read(handle, buf, n);
            if (got) std::fwrite(buf, 1, got, fp);
            // A short read ends the copy after the bytes that did arrive have been written.
            if (got < n) break;
            left -= n;
        }
    }
    std::fclose(fp);
    return true;
}

// Ignores the file's directory, so files of the same name from different directories get the same
// path in folder.
bool NitroFsReader::ExtractFile(u16 id, const std::string& folder) {
    if (!loaded || id >= fileCount || !IsSafeName(files[id].name)) return false;
    return WriteFileTo(id, (fs::path(folder) / files[id].name).string());
}

bool NitroFsReader::ExtractAll(const std::string& dest, const std::function<void(u32)>& progress) {
    if (!loaded) return false;
    std::error_code ec;
    const fs::path dataDir = fs::path(dest) / "data";
    const fs::path overlayDir = fs::path(dest) / "overlay";
    fs::create_directories(dataDir, ec);
    fs::create_directories(overlayDir, ec);
    // Starts at 1 because the root is the data folder itself. The folders are made before any
    // file, as the files are written into them.
    for (u32 d = 1; d < dirCount; d++) {
        std::string rel;
        if (DirPath(d, rel)) fs::create_directories(dataDir / rel, ec);
    }
    for (u32 i = 0; i < fileCount; i++) {
        const File& f = files[i];
        // Files in no directory are passed over without a message. Overlays wait for the second
        // loop, which does not call progress.
        if (f.isOverlay || f.parentId == 0xFFFF) continue;
        std::string rel;
        if (!RelativePath(static_cast<u16>(i), rel)) {
            Log_Print("Skipping file %u: unusable name in the image\n", i);
            continue;
        }
        WriteFileTo(static_cast<u16>(i), (fs::path(dest) / rel).string());
        if (progress) progress(i);
    }
    for (u32 i = 0; i < fileCount; i++) {
        std::string rel;
        if (files[i].isOverlay && RelativePath(static_cast<u16>(i), rel))
            WriteFileTo(static_cast<u16>(i), (fs::path(dest) / rel).string());
    }
    return true;
}

bool NitroFsReader::RelativePath(u16 id, std::string& out) const {
    if (!loaded || id >= fileCount || !IsSafeName(files[id].name)) return false;
    const File& f = files[id];
    if (f.isOverlay) {
        out = (fs::path("overlay") / f.name).string();
        return true;
    }
    std::string dir;
    // The 0xFFFF test must come before the mask: 0xFFFF & 0xFFF is 0xFFF, which can be a real
    // directory number.
    if (f.parentId == 0xFFFF || !DirPath(f.parentId & 0xFFF, dir)) return false;
    out = (fs::path("data") / dir / f.name).string();
    return true;
}
