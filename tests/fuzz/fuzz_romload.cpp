// Game images are outside data: every byte string must load or be refused cleanly.
#include <cstdio>
#include <string>

#include "addons/loaded_rom.h"
#include "core/settings.h"
#include "fuzz/fuzz_temp.h"
#include "system/system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = InitSystem() == 0;
    if (!ready) return 0;
    static const std::string path = FuzzTempPath("image.nds");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (size >= 0x200) {
        Rom_ValidateHeader(data);
        Rom_BuildSerial(data, false);
    }
    LoadRom(path.c_str());
    return 0;
}
