#pragma once
// A FAT disk image for the flash-card devices: built in memory from a host folder, or backed by
// an image file the user chose.
#include <cstdio>
#include <string>
#include <vector>

#include "types.h"

class FatImage final {
  public:
    FatImage() = default;
    ~FatImage();
    FatImage(const FatImage&) = delete;
    FatImage& operator=(const FatImage&) = delete;

    // Fills image with a FAT16 volume holding the folder's files and subfolders (long names
    // kept), with free room for the program to write. False (image left empty) when the folder
    // cannot be read or does not fit.
    static bool BuildFromDirectory(FatImage* image, const std::string& folder);
    // Uses an existing image file; writes go back to the file.
    bool OpenFile(const std::string& path);

    u64 Size() const;
    // Byte access; parts outside the image read as 0 and are not written.
    u32 Read(u64 offset, void* buffer, u32 count);
    u32 Write(u64 offset, const void* buffer, u32 count);
    bool IsEmpty() const { return Size() == 0; }
    const std::vector<u8>& Bytes() const { return bytes; }

    // Free room added to a built image, in bytes.
    static constexpr u64 BUILD_FREE_SPACE = 16ull * 1024 * 1024;

  private:
    std::vector<u8> bytes;
    FILE* file = nullptr;
    u64 fileSize = 0;
};
