#pragma once
// Savestates: the whole machine as a 32-byte header and a body of chunks, one per unit,
// optionally zlib-compressed. A load that fails for any reason leaves the running machine as
// it was: the body is checked before anything changes, and the machine is snapshotted first
// and restored when a chunk is refused.
#include <string>
#include "types.h"

class EMUFILE;

constexpr char SAVESTATE_MAGIC[16] = "VexLora SState";
constexpr u32 SAVESTATE_VERSION = 91300;
constexpr u32 SAVESTATE_HEADER_SIZE = 32;
constexpr u32 SAVESTATE_STORED = 0xFFFFFFFF;
constexpr u32 SAVESTATE_TERMINATOR = 0xFFFFFFFF;
// Larger than any state this machine writes (16 MB main RAM, 3D command ring, VRAM): a header
// claiming more is refused before anything is allocated.
constexpr u32 SAVESTATE_MAX_BODY = 64u << 20;

// Set from the layer above: the machine's reset a load starts with (a load is refused while it
// is unset); begin before the load, done after it. done(false) may still refuse a state that
// loaded (false, error saying why), which is then put back as a refused one; done(true) is told
// that the load was refused.
struct SavestateLoadSteps {
    void (*reset)() = nullptr;
    void (*begin)() = nullptr;
    bool (*done)(bool refused, std::string& error) = nullptr;
};
void Savestate_SetLoadSteps(const SavestateLoadSteps& steps);

// Writes a complete state from offset 0. Level 0 stores the body; any other value is the zlib
// level (-1 = zlib's default). False when compression fails or the stream reports a failure.
bool Savestate_SaveStream(EMUFILE& out, int compressionLevel);
// Reads and applies a state from the current position. On false, error says why (naming the
// chunk when one was refused) and the machine is as it was before the call.
bool Savestate_LoadStream(EMUFILE& in, std::string& error);
// Files: the save replaces the file atomically (a failed write leaves the old one); the load
// never touches the battery save on disk.
bool Savestate_SaveFile(const std::string& path, std::string& error);
bool Savestate_LoadFile(const std::string& path, std::string& error);

// The chunk body alone (every chunk in the fixed order, then the terminator), and its reader.
// The reader returns false with error naming the first refused chunk.
void Savestate_WriteAllChunks(EMUFILE& os);
bool Savestate_ReadAllChunks(EMUFILE& is, u32 length, std::string& error);
// The "Savestate info" lines (program version, save time) of the state loaded last, when it
// held its game information.
void Savestate_PrintLoadedInfo();
// Re-derives the mappings and latches that follow from loaded registers.
void Savestate_ApplyLoadedState();
// Checks the chunk framing of a body without applying anything: every id known, every size
// inside the body, the terminator present.
bool Savestate_CheckBody(const u8* body, u32 length, std::string& error);
