// Random bytes through the savestate loader of a booted console: as a whole file, (first byte
// odd) as the chunk body behind a valid stored header, which reaches every chunk reader, and
// (first byte 2 mod 4) as byte patches to a state of the running console outside its main RAM,
// which reaches the checks made once every chunk was read. A state that loads is saved again
// and runs two frames, so whatever it set must also save and run safely.
#include <cstring>
#include <vector>
#include "addons/loaded_rom.h"
#include "core/corestate.h"
#include "core/settings.h"
#include "cpu/cpu_control.h"
#include "fuzz/fuzz_temp.h"
#include "savestate/savestate.h"
#include "system/system.h"
#include "utils/emufile.h"
#include "utils/files.h"

namespace {
constexpr u32 FRAMES_AFTER_LOAD = 2;

// A console running a two-instruction image: each processor spins on itself.
bool BootSpinner() {
    std::vector<u8> img(0x200 + 8, 0);
    std::memcpy(img.data(), "VLFUZZSTATE", 11);
    std::memcpy(img.data() + 0x0C, "####", 4);
    const u32 words[] = {0x200, 0x02000000, 0x02000000, 4, 0x204, 0x03800000, 0x03800000, 4};
    for (u32 i = 0; i < 8; i++)
        WriteLE32(img.data(), 0x20 + 4 * i, words[i]);
    WriteLE32(img.data(), 0x200, 0xEAFFFFFE);
    WriteLE32(img.data(), 0x204, 0xEAFFFFFE);
    const std::string path = FuzzTempPath("spin.nds");
    return WriteVectorToFile(path, img) && LoadRom(path.c_str()) == 1;
}

// The stored state of the console just booted, and the start and end of its memory chunk.
struct FreshState {
    std::vector<u8> bytes;
    u32 memoryStart = 0, memoryEnd = 0;
};
FreshState TakeFreshState() {
    FreshState f;
    EMUFILE_MEMORY ms(&f.bytes);
    Savestate_SaveStream(ms, 0);
    for (u32 p = SAVESTATE_HEADER_SIZE; p + 8 <= f.bytes.size();) {
        const u32 id = ReadLE32(f.bytes.data(), p), size = ReadLE32(f.bytes.data(), p + 4);
        if (id == SAVESTATE_TERMINATOR) break;
        if (id == 4) {
            // Its framing and first field header stay patchable.
            f.memoryStart = p + 32;
            f.memoryEnd = p + 8 + size;
        }
        p += 8 + size;
    }
    return f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    static const bool ready = [] {
        SetDefaultSettings();
        return InitSystem() == INIT_OK && BootSpinner();
    }();
    if (!ready) return 0;
    static const FreshState fresh = TakeFreshState();
    std::vector<u8> file;
    if (data[0] & 1) {
        file.resize(32 + size - 1);
        std::memcpy(file.data(), SAVESTATE_MAGIC, 16);
        WriteLE32(file.data(), 16, 12);
        WriteLE32(file.data(), 20, SAVESTATE_VERSION);
        WriteLE32(file.data(), 24, (u32)file.size());
        WriteLE32(file.data(), 28, SAVESTATE_STORED);
        std::memcpy(file.data() + 32, data + 1, size - 1);
    } else if ((data[0] & 3) == 2) {
        // Five bytes a patch: an offset among the bytes outside main RAM, and the new byte.
        file = fresh.bytes;
        const u32 ram = fresh.memoryEnd - fresh.memoryStart, span = (u32)file.size() - ram;
        for (size_t i = 1; i + 5 <= size; i += 5) {
            u32 at = ReadLE32(data, (u32)i) % span;
            if (at >= fresh.memoryStart) at += ram;
            file[at] = data[i + 4];
        }
    } else {
        file.assign(data + 1, data + size);
    }
    EMUFILE_MEMORY is(file.data(), (s32)file.size());
    std::string error;
    if (!Savestate_LoadStream(is, error)) return 0;
    EMUFILE_MEMORY os;
    Savestate_SaveStream(os, 0);
    for (u32 i = 0; i < FRAMES_AFTER_LOAD && executeEnabled.load(); i++)
        ExecuteCoreFrame();
    // The next input starts from the same machine, so that a finding replays alone.
    EMUFILE_MEMORY back(fresh.bytes.data(), (s32)fresh.bytes.size());
    if (!Savestate_LoadStream(back, error)) __builtin_trap();
    ResumeCpus();
    return 0;
}
