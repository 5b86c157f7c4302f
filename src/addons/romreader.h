#pragma once
// Ways of reading a game image: a plain file, a gzip-compressed file, or a buffer in memory.
// Each reader is a plain record of function pointers; a handle is opaque to the caller.
#include <memory>
#include <string>
#include "types.h"

// The largest image a game card holds; larger files are refused before anything is read.
constexpr u64 ROM_IMAGE_MAX_SIZE = 0x80000000ull;

enum RomFileReaderId : int {
    ROMREADER_STANDARD = 0,
    ROMREADER_GZIP = 1,
    ROMREADER_MEMORY = 2,
};

struct RomFileReader {
    int id;
    const char* name;
    // Returns a handle or nullptr. The memory reader ignores the path and opens the buffer
    // last given to RomFileReader_UseMemoryBuffer.
    void* (*Open)(const char* path);
    void (*Close)(void* handle);
    u32 (*Size)(void* handle);
    // whence: 0 from the start, 1 from the current position, 2 from the end. Returns 0 on success.
    int (*Seek)(void* handle, s64 offset, int whence);
    // Returns the number of bytes read (0 at the end or on error).
    u32 (*Read)(void* handle, void* buffer, u32 count);
    // Returns the number of bytes written; readers that cannot write return 0.
    u32 (*Write)(void* handle, const void* buffer, u32 count);
};

extern const RomFileReader StdRomReader;  // "Standard ROM Reader"
extern const RomFileReader GzipRomReader; // "Gzip ROM Reader"
extern const RomFileReader MemRomReader;  // "Memory ROM Reader"

// A handle that its reader closes when the owner goes.
struct RomReaderCloser {
    const RomFileReader* reader;
    void operator()(void* handle) const { reader->Close(handle); }
};
using RomReaderHandle = std::unique_ptr<void, RomReaderCloser>;
// The reader's Open, owned (null as Open gives it).
inline RomReaderHandle RomFileReader_OpenOwned(const RomFileReader* reader, const char* path) {
    return RomReaderHandle(reader->Open(path), RomReaderCloser{reader});
}

// The gzip reader for a path ending in ".gz" (any case), else the standard reader.
const RomFileReader* RomFileReader_ChooseForPath(const char* path);

// Why the last Open of the file or gzip reader returned nullptr ("does not exist", "is a folder,
// not a file", "is a damaged or truncated gzip file", ...).
const std::string& RomFileReader_LastOpenError();

// Points the memory reader at buffer (not copied; the caller keeps it alive while handles are
// open) and returns the memory reader. Open() on it then reads that buffer from position 0.
const RomFileReader* RomFileReader_UseMemoryBuffer(const void* buffer, u32 size);
