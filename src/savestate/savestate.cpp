#include "savestate/savestate.h"

#include <cstring>
#include <vector>
#include <zlib.h>
#include "addons/backup.h"
#include "utils/emufile.h"
#include "utils/files.h"

namespace {
SavestateLoadSteps loadSteps;

void WriteHeader(EMUFILE& out, u32 size, u32 packed) {
    out.Seek(0, SEEK_SET);
    out.Write(SAVESTATE_MAGIC, 16);
    out.WriteU32(12);
    out.WriteU32(SAVESTATE_VERSION);
    out.WriteU32(size);
    out.WriteU32(packed);
}

// Header and body of a state, checked down to the chunk framing; nothing is applied.
bool ReadBody(EMUFILE& in, std::vector<u8>& body, std::string& error) {
    char magic[16];
    if (in.Read(magic, 16) != 16 || in.Fail() || std::memcmp(magic, SAVESTATE_MAGIC, 16) != 0) {
        error = "not a savestate (wrong magic)";
        return false;
    }
    u32 rest = 0, version = 0, size = 0, packed = 0;
    if (!in.ReadU32(rest) || !in.ReadU32(version) || !in.ReadU32(size) || !in.ReadU32(packed) || rest != 12) {
        error = "the savestate header is cut off or damaged";
        return false;
    }
    if (version != SAVESTATE_VERSION) {
        error = "the savestate is of another format version (" + std::to_string(version) + ")";
        return false;
    }
    if (packed == SAVESTATE_STORED) {
        // Here the size counts the header too: below it there is no body at all.
        if (size < SAVESTATE_HEADER_SIZE + 4 || size - SAVESTATE_HEADER_SIZE > SAVESTATE_MAX_BODY) {
            error = "the savestate header gives an impossible size";
            return false;
        }
        body.resize(size - SAVESTATE_HEADER_SIZE);
        if (in.Read(body.data(), body.size()) != body.size()) {
            error = "the savestate is cut off";
            return false;
        }
    } else {
        if (size < 4 || size > SAVESTATE_MAX_BODY || packed > SAVESTATE_MAX_BODY) {
            error = "the savestate header gives an impossible size";
            return false;
        }
        std::vector<u8> z(packed);
        if (in.Read(z.data(), packed) != packed) {
            error = "the savestate is cut off";
            return false;
        }
        body.resize(size);
        uLongf outLen = size;
        if (uncompress(body.data(), &outLen, z.data(), packed) != Z_OK || outLen != size) {
            error = "the savestate's compressed body is damaged";
            return false;
        }
    }
    return Savestate_CheckBody(body.data(), (u32)body.size(), error);
}

bool ApplyBody(std::vector<u8>& body, std::string& error) {
    loadSteps.reset();
    EMUFILE_MEMORY ms(&body);
    if (!Savestate_ReadAllChunks(ms, (u32)body.size(), error)) return false;
    Savestate_ApplyLoadedState();
    return true;
}
} // namespace

void Savestate_SetLoadSteps(const SavestateLoadSteps& steps) {
    loadSteps = steps;
}

bool Savestate_SaveStream(EMUFILE& out, int compressionLevel) {
    if (compressionLevel == 0) {
        out.Seek(SAVESTATE_HEADER_SIZE, SEEK_SET);
        Savestate_WriteAllChunks(out);
        const s64 end = out.Tell();
        WriteHeader(out, (u32)end, SAVESTATE_STORED);
        out.Seek(end, SEEK_SET);
        return !out.Fail();
    }
    EMUFILE_MEMORY ms;
    Savestate_WriteAllChunks(ms);
    const uLong n = (uLong)ms.Size();
    uLongf zlen = compressBound(n);
    std::vector<u8> z(zlen);
    const int rc = compress2(z.data(), &zlen, ms.Data(), n, compressionLevel);
    if (rc != Z_OK) return false;
    WriteHeader(out, (u32)n, (u32)zlen);
    out.Write(z.data(), zlen);
    return !out.Fail();
}

bool Savestate_LoadStream(EMUFILE& in, std::string& error) {
    // Kept between loads (the emulation thread is the only caller): fresh buffers of this size
    // would cost more in page faults than the load itself.
    static std::vector<u8> body, snapshot;
    if (!loadSteps.reset) {
        error = "no machine to load the savestate into";
        return false;
    }
    body.clear();
    snapshot.clear();
    if (!ReadBody(in, body, error)) return false;
    // What the game saved so far goes to its battery file before the state's save memory
    // replaces it in memory.
    backupDevice.Flush();
    // A chunk may still be refused halfway through: keep the machine to put it back then.
    {
        EMUFILE_MEMORY ms(&snapshot);
        Savestate_WriteAllChunks(ms);
    }
    if (loadSteps.begin) loadSteps.begin();
    if (ApplyBody(body, error) && (!loadSteps.done || loadSteps.done(false, error))) {
        Savestate_PrintLoadedInfo();
        return true;
    }
    std::string ignored;
    if (!ApplyBody(snapshot, ignored))
        error += "; the machine could not be put back as it was (" + ignored + ")";
    if (loadSteps.done) loadSteps.done(true, ignored);
    return false;
}

bool Savestate_SaveFile(const std::string& path, std::string& error) {
    EMUFILE_MEMORY ms;
    if (!Savestate_SaveStream(ms, -1)) {
        error = "the savestate could not be built";
        return false;
    }
    return WriteFileAtomic(path, ms.Data(), (size_t)ms.Size(), error);
}

bool Savestate_LoadFile(const std::string& path, std::string& error) {
    EMUFILE_HOSTFILE f;
    std::string why;
    // The header and zlib's worst growth of the largest body fit in the extra MiB.
    if (!f.OpenForReading(path, SAVESTATE_MAX_BODY + (1u << 20), why)) {
        error = "cannot open '" + path + "': it " + why;
        return false;
    }
    return Savestate_LoadStream(f, error);
}
