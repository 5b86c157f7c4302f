// Random bytes as the code of both processors: whatever a program does to the memory map, the
// IO registers, DMA, timers or the BIOS services, the host must neither crash nor hang.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/NDSSystem.h"
#include "core/corestate.h"
#include "core/romload.h"
#include "core/settings.h"

namespace {
void Put32(std::vector<u8>& v, u32 off, u32 val) {
    WriteLE32(v.data(), off, val);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetDefaultSettings();
        return InitSystem() == 0;
    }();
    if (!ready || size < 8 || size > 0x10000) return 0;
    static const std::string path = "/tmp/vl_fuzz_guestcode_" + std::to_string(getpid()) + ".nds";

    // The first half runs on the ARM9 from main RAM, the second on the ARM7 from its WRAM.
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
    Put32(img, 0x34, 0x037F8000);
    Put32(img, 0x38, 0x037F8000);
    Put32(img, 0x3C, arm7Size);
    std::memcpy(img.data() + 0x200, data, arm9Size);
    std::memcpy(img.data() + 0x200 + arm9Size, data + half, arm7Size);

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(img.data(), 1, img.size(), f);
    std::fclose(f);
    if (LoadRom(path.c_str()) != 1) return 0;
    for (int frame = 0; frame < 1 && executeEnabled.load(); frame++)
        ExecuteCoreFrame();
    return 0;
}
