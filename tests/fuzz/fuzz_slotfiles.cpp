// Random bytes as the start of a GBA cartridge ROM and of a CompactFlash image: the checks the
// runner makes before a slot device gets the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "addons/slot2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    if (Slot2_CheckGbaRomHeader(data, size, why) && (size < 0xC0 || data[0xB2] != 0x96)) __builtin_trap();
    if (!Slot2_CheckGbaRomHeader(data, size, why) && why.empty()) __builtin_trap();
    why.clear();
    if (Slot2_CheckCompactFlashSector0(data, size, why) !=
        (size >= 512 && data[510] == 0x55 && data[511] == 0xAA))
        __builtin_trap();
    return 0;
}
