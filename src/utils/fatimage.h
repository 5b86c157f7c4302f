#pragma once
// A FAT disk image for the flash-card devices: built from a host folder, or backed by an image
// file the user chose. A built image is sparse: its tables and folders are kept in memory, file
// contents are read from the host files when a sector is asked for, and sectors the emulated
// program writes are kept in memory, so the host folder is never changed.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "types.h"

class FatImage final {
  public:
    enum class Kind { AUTO, FAT16, FAT32 };

    FatImage() = default;
    ~FatImage();
    FatImage(const FatImage&) = delete;
    FatImage& operator=(const FatImage&) = delete;

    // Fills image with a volume holding the folder's files and subfolders (long names kept),
    // with free room for the program to write: FAT16 when it fits, else FAT32. False (image left
    // empty) when the folder cannot be read or does not fit.
    static bool BuildFromDirectory(FatImage* image, const std::string& folder);
    static bool BuildFromDirectory(FatImage* image, const std::string& folder, Kind kind);
    // Uses an existing image file; writes go back to the file.
    bool OpenFile(const std::string& path);

    u64 Size() const;
    // Byte access; parts outside the image read as 0 and are not written.
    u32 Read(u64 offset, void* buffer, u32 count);
    u32 Write(u64 offset, const void* buffer, u32 count);
    bool IsEmpty() const { return Size() == 0; }
    // Writes the whole image to a host file (tools, tests).
    bool SaveToFile(const std::string& path);

    // Free room added to a built image, in bytes (sparse: it costs no memory until written).
    static constexpr u64 BUILD_FREE_SPACE = 64ull * 1024 * 1024;

    // Where the bytes of a built image come from, past the in-memory tables.
    struct Extent {
        u64 start; // image byte offset
        u64 length;
        s64 memOffset;    // into folderData, or -1 for a host file
        std::string path; // host file
    };

  private:
    void Clear();
    void ReadSector(u64 sector, u8* out);

    // Built image.
    std::vector<u8> tables;                                 // boot sectors, FATs and (FAT16) the root folder
    std::vector<u8> folderData;                             // contents of the folder clusters
    std::vector<Extent> extents;                            // sorted by start
    std::unordered_map<u64, std::unique_ptr<u8[]>> written; // sector -> 512 bytes
    u64 builtSize = 0;
    FILE* cachedFile = nullptr;
    std::string cachedPath;

    // Image file.
    FILE* file = nullptr;
    u64 fileSize = 0;

    friend class FatBuilder;
};
