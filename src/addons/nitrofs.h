#pragma once
// Reader of the cartridge's file system: the file-name table (directories and names) and the
// file-allocation table (where each file lies in the image).
#include <functional>
#include <string>
#include <vector>

#include "types.h"

struct RomFileReader;

class NitroFsReader final {
  public:
    struct File {
        u32 start = 0;
        u32 end = 0;
        u32 size = 0;
        u8 isOverlay = 0;
        u16 parentId = 0xFFFF; // 0xF000 + directory number, 0xFFFF when in no directory
        std::string name;
    };
    struct Directory {
        u16 parentId = 0;
        std::string name;
    };

    // Reads the header and, when the image has a file system, both tables through the reader.
    // Offsets are relative to startOffset (512 for ".ds.gba" images).
    NitroFsReader(const RomFileReader* reader, void* handle, u32 startOffset = 0);
    ~NitroFsReader() = default;

    u8 loaded = 0;
    u32 fileCount = 0;
    u32 dirCount = 0;
    std::vector<File> files;
    std::vector<Directory> dirs; // entry 0 is the root

    u32 FileStart(u16 id) const;
    u32 FileEnd(u16 id) const;
    std::string FileName(u16 id) const;
    std::string DirName(u16 id) const;

    // Writes file id into folder under its own name; false when not loaded, out of range, or
    // the name from the image is not a plain file name.
    bool ExtractFile(u16 id, const std::string& folder);
    // Writes the whole tree into dest/data and the overlays into dest/overlay; progress gets
    // each file's index after it is written. False when not loaded.
    bool ExtractAll(const std::string& dest, const std::function<void(u32)>& progress = {});
    // Copies the file's bytes to path in chunks of 4096; true when the file could be created.
    bool WriteFileTo(u16 id, const std::string& path);

    // Where ExtractAll puts file id, relative to its destination: "data/<folders>/<name>" or
    // "overlay/<name>"; false when a name on the way is not safe on the host.
    bool RelativePath(u16 id, std::string& out) const;

    // A name the image gave that is safe to use as one host path component.
    static bool IsSafeName(const std::string& name);

  private:
    bool ReadAt(u32 offset, void* buffer, u32 count);
    bool DirPath(u32 dir, std::string& out) const;

    const RomFileReader* reader;
    void* handle;
    u32 startOffset;
    u32 imageSize = 0;
};
