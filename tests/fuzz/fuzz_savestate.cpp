// Random bytes through the savestate loader of a booted console: as a whole file, and (first
// byte odd) as the chunk body behind a valid stored header, which reaches every chunk reader.
// A state that loads is saved again, so whatever it set must also save safely.
#include <cstring>
#include <vector>
#include "core/NDSSystem.h"
#include "core/settings.h"
#include "savestate/savestate.h"
#include "utils/emufile.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    static const bool ready = [] {
        SetDefaultSettings();
        return InitSystem() == INIT_OK;
    }();
    if (!ready) return 0;
    std::vector<u8> file;
    if (data[0] & 1) {
        file.resize(32 + size - 1);
        std::memcpy(file.data(), SAVESTATE_MAGIC, 16);
        WriteLE32(file.data(), 16, 12);
        WriteLE32(file.data(), 20, SAVESTATE_VERSION);
        WriteLE32(file.data(), 24, (u32)file.size());
        WriteLE32(file.data(), 28, SAVESTATE_STORED);
        std::memcpy(file.data() + 32, data + 1, size - 1);
    } else {
        file.assign(data + 1, data + size);
    }
    EMUFILE_MEMORY is(file.data(), (s32)file.size());
    std::string error;
    if (!Savestate_LoadStream(is, error)) return 0;
    EMUFILE_MEMORY os;
    Savestate_SaveStream(os, 0);
    return 0;
}
