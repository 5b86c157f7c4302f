// Random bytes around a DLDI area: the patcher must stay inside the image whatever its fields say.
#include <cstring>
#include <vector>

#include "addons/dldi/dldi.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    std::vector<u8> image(data, data + size);
    static const u8 magic[12] = {0xED, 0xA5, 0x8D, 0xBF, ' ', 'C', 'h', 'i', 's', 'h', 'm', 0};
    if (image.size() >= 0x90 && (image[0] & 1)) std::memcpy(image.data() + 0x40, magic, sizeof(magic));
    Dldi_AutoPatch(image.data(), static_cast<u32>(image.size()), size & 1);
    return 0;
}
