// Random bytes as the code of both processors: whatever a program does to the memory map, the
// IO registers, DMA, timers or the BIOS services, the host must neither crash nor hang.
// Each input runs a few scanlines, not a frame, so that the fuzzer tries hundreds of programs a
// second; the seeds in corpus/guestcode are real code (make_guestcode_corpus.py), and the
// options below let inputs grow to program size from the start.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/NDSSystem.h"
#include "core/corestate.h"
#include "core/romload.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "fuzz/fuzz_temp.h"

namespace {
constexpr u32 MAX_INPUT_BYTES = 0x4000;
constexpr u32 FRAME_END_LINE = 262;

void Put32(std::vector<u8>& v, u32 off, u32 val) {
    WriteLE32(v.data(), off, val);
}

std::vector<std::string> extraArgs;
std::vector<char*> argvStore;
} // namespace

// libFuzzer's defaults keep inputs at a few bytes for long and cap them at 4 KB; programs need
// room from the first run. Options given on the command line come later and win.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    extraArgs = {"-len_control=0", "-max_len=" + std::to_string(MAX_INPUT_BYTES)};
    argvStore.assign(*argv, *argv + 1);
    for (std::string& a : extraArgs)
        argvStore.push_back(a.data());
    argvStore.insert(argvStore.end(), *argv + 1, *argv + *argc);
    argvStore.push_back(nullptr);
    *argc = (int)argvStore.size() - 1;
    *argv = argvStore.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetDefaultSettings();
        return InitSystem() == 0;
    }();
    if (!ready || size < 9 || size > MAX_INPUT_BYTES) return 0;
    static const std::string path = FuzzTempPath("code.nds");

    // Byte 0 picks how many scanlines run (4-35, up to ~150,000 ARM9 cycles); of the rest the
    // first half runs on the ARM9 from main RAM, the second on the ARM7 from its WRAM.
    const u32 lines = 4 + (data[0] & 31);
    data++, size--;
    const u32 half = static_cast<u32>(size / 2) & ~3u;
    const u32 arm9Size = half, arm7Size = (static_cast<u32>(size) - half) & ~3u;
    std::vector<u8> img(0x200 + arm9Size + arm7Size + 4, 0);
    std::memcpy(img.data(), "VLFUZZCODE", 10);
    std::memcpy(img.data() + 0x0C, "####", 4);
    Put32(img, 0x20, 0x200);
    Put32(img, 0x24, 0x02000000);
    Put32(img, 0x28, 0x02000000);
    Put32(img, 0x2C, arm9Size);
    Put32(img, 0x30, 0x200 + arm9Size);
    Put32(img, 0x34, 0x03800000);
    Put32(img, 0x38, 0x03800000);
    Put32(img, 0x3C, arm7Size);
    std::memcpy(img.data() + 0x200, data, arm9Size);
    std::memcpy(img.data() + 0x200 + arm9Size, data + half, arm7Size);

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(img.data(), 1, img.size(), f);
    std::fclose(f);
    if (LoadRom(path.c_str()) != 1) return 0;
    // The frame ends at line 262: starting near it runs only the last few lines.
    Scanline_SetVcount(FRAME_END_LINE - lines);
    if (executeEnabled.load()) ExecuteCoreFrame();
    return 0;
}
