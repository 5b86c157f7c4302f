// Random bytes as the 3D engine's savestate chunks (the table chunk, then the lists chunk); a state
// that loads is applied, saved again, and its lists are clipped and sorted.
#include <vector>

#include "core/MMU.h"
#include "core/spi.h"
#include "gfx3d/gfx3d.h"
#include "gfx3d/savestate.h"
#include "iomap/iomap.h"
#include "utils/emufile.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (size > 1 << 16) return 0;
    static const bool ready = [] {
        IoMap_Install();
        ResetMmu();
        spi.power.renderEnable = spi.power.geometryEnable = 1;
        Gfx3D_Reset();
        return true;
    }();
    (void)ready;
    Gfx3D_Reset();
    EMUFILE_MEMORY is(data, static_cast<s32>(size));
    u32 tableSize = 0;
    if (!is.ReadU32(tableSize) || tableSize > size) return 0;
    if (!Gfx3D_LoadStateTable(is, tableSize)) return 0;
    const s64 rest = is.Size() - is.Tell();
    if (!Gfx3D_LoadState(is, (u32)(rest < 0 ? 0 : rest))) return 0;
    Gfx3D_ApplyLoadedState();
    std::vector<u8> out;
    EMUFILE_MEMORY os(&out);
    Gfx3D_PrepareStateSave();
    Gfx3D_SaveLists(os);
    Gfx3D_ClipAndSortLists(CLIP_MODE_FULL, latchedRenderState, Gfx3D_CurrentLists());
    return 0;
}
