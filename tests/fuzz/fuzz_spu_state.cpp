// Random bytes as the sound unit's savestate chunk; a chunk that loads is saved again and
// mixed for a few scanlines, so whatever it set must also play safely.
#include "core/MMU.h"
#include "core/io_registers.h"
#include "core/settings.h"
#include "iomap/iomap.h"
#include "sound/sound_output.h"
#include "sound/spu.h"
#include "sound/spu_state.h"
#include "utils/emufile.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (size > 4096) return 0;
    static const bool ready = [] {
        IoMap_Install();
        ResetMmu();
        SetDefaultSettings();
        Spu_Init(SNDCORE_DUMMY, SPU_DEFAULT_BUFFER);
        mmu.arm7Io[REG_POWCNT2] |= POWCNT2_SPEAKERS;
        return true;
    }();
    (void)ready;
    SpuEmulationCore->Reset();
    SpuSampleFraction = 0;
    EMUFILE_MEMORY is(data, static_cast<s32>(size));
    if (!Spu_LoadState(is)) return 0;
    EMUFILE_MEMORY os;
    Spu_SaveState(os);
    // Capture writes reach the ARM7 bus, fuzzed on its own; keep them in main RAM here.
    for (SpuCaptureUnit& c : SpuEmulationCore->captures) {
        c.destination = 0x02000000 | (c.destination & 0xFFFFF);
        c.writePointer = 0x02000000 | (c.writePointer & 0xFFFFF);
        c.endAddress = 0x02000000 | (c.endAddress & 0x1FFFFF);
    }
    for (SpuChannel& ch : SpuEmulationCore->channels)
        ch.sourceAddress = 0x02000000 | (ch.sourceAddress & 0xFFFFF);
    for (int mode = 0; mode < 4; mode++) {
        coreSettings.spuInterpolationMode = mode;
        coreSettings.spuAdvancedCapture = mode != 1;
        for (int line = 0; line < 4; line++)
            Spu_EmulateScanline();
    }
    return 0;
}
