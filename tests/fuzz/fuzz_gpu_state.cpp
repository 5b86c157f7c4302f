// Random bytes as the graphics core's savestate chunk; a chunk that loads is saved again and a
// frame is drawn from it, so whatever it set must also render safely.
#include "core/MMU.h"
#include "gpu/gpu.h"
#include "iomap/iomap.h"
#include "utils/emufile.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (size > 300000) return 0;
    static const std::unique_ptr<GpuCore> gpu = [] {
        IoMap_Install();
        ResetMmu();
        auto made = std::make_unique<GpuCore>();
        gpuCore = made.get();
        return made;
    }();
    EMUFILE_MEMORY is(data, static_cast<s32>(size));
    if (!gpu->ReadSavestate(is, static_cast<u32>(size))) return 0;
    EMUFILE_MEMORY os;
    gpu->WriteSavestate(os);
    gpu->captureLatched = true;
    for (u32 line = 0; line < GPU_SCREEN_HEIGHT; ++line)
        gpu->DrawScanline(line);
    gpu->FinishFrame();
    return 0;
}
