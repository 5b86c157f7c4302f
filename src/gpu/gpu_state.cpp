// The graphics core's savestate chunk (7): what the register block does not hold. The written
// reference points of BG2/BG3, the frame's capture latch, the screen assignment and backlight
// sums, the capture bookkeeping and the native picture of both screens (shown again after a load
// until the next frame is drawn). Everything else is latched again from the loaded registers.
#include "core/MMU.h"
#include "gpu/gpu.h"
#include "utils/chunk_table.h"
#include "utils/emufile.h"

#include <cstring>

namespace {

struct GpuSaveState {
    s32 affineOrigin[2][2][2];
    u8 captureLatched;
    u32 upperEngine;
    u32 backlightLevel[2];
    u64 backlightSum[2];
    u32 backlightLines;
    u64 frameCount;
    u8 vramLineIsNative[4][256];
    u16 picture[2][GPU_SCREEN_PIXELS];
};

GpuSaveState staging;

const SaveChunkField GPU_FIELDS[] = {
    {{'A', 'F', 'F', 'O'}, 4, 8, staging.affineOrigin},
    {{'C', 'A', 'P', 'L'}, 1, 1, &staging.captureLatched},
    {{'U', 'P', 'E', 'N'}, 4, 1, &staging.upperEngine},
    {{'B', 'K', 'L', 'V'}, 4, 2, staging.backlightLevel},
    {{'B', 'K', 'S', 'M'}, 8, 2, staging.backlightSum},
    {{'B', 'K', 'L', 'N'}, 4, 1, &staging.backlightLines},
    {{'F', 'R', 'M', 'C'}, 8, 1, &staging.frameCount},
    {{'V', 'L', 'N', 'N'}, 1, 4 * 256, staging.vramLineIsNative},
    {{'P', 'I', 'C', 'T'}, 2, 2 * GPU_SCREEN_PIXELS, staging.picture},
};
constexpr u32 GPU_FIELD_COUNT = sizeof(GPU_FIELDS) / sizeof(GPU_FIELDS[0]);

} // namespace

namespace {
// The core's saved values into the staging record.
void FillStaging(const GpuCore& g) {
    std::memcpy(staging.affineOrigin[0], g.mainEngine.affineOrigin, sizeof staging.affineOrigin[0]);
    std::memcpy(staging.affineOrigin[1], g.subEngine.affineOrigin, sizeof staging.affineOrigin[1]);
    staging.captureLatched = g.captureLatched;
    staging.upperEngine = static_cast<u32>(g.screens[0].engineId);
    for (int i = 0; i < 2; ++i) {
        staging.backlightLevel[i] = g.screens[i].backlightLevel;
        staging.backlightSum[i] = g.screens[i].backlightSum;
        std::memcpy(staging.picture[i], g.screens[i].nativeBuffer16, sizeof staging.picture[i]);
    }
    staging.backlightLines = g.backlightLines;
    staging.frameCount = g.frameCount;
    std::memcpy(staging.vramLineIsNative, g.mainEngine.vramLineIsNative, sizeof staging.vramLineIsNative);
}
} // namespace

void GpuCore::WriteSavestate(EMUFILE& os) {
    FillStaging(*this);
    Savestate_WriteTableFields(os, GPU_FIELDS, GPU_FIELD_COUNT);
}

bool GpuCore::ReadSavestate(EMUFILE& is, u32 size) {
    FillStaging(*this); // fields missing from the chunk keep their current values
    if (!Savestate_ReadTableChunk(is, size, GPU_FIELDS, GPU_FIELD_COUNT)) return false;
    if (staging.upperEngine > 1 || staging.captureLatched > 1 || staging.backlightLevel[0] > 4 ||
        staging.backlightLevel[1] > 4)
        return false;
    FinishFrame();
    ForgetDrawnLines();
    // The registers came with the memory chunk: latch them all again.
    for (Engine2D* e : {static_cast<Engine2D*>(&mainEngine), static_cast<Engine2D*>(&subEngine)}) {
        e->LatchDisplayControl();
        for (int bg = 0; bg < 4; ++bg)
            e->LatchBgScroll(bg);
        e->LatchWindowInside();
        e->LatchWindowOutside();
        e->LatchMosaic();
        e->LatchBlendControl();
        e->LatchBlendFactors();
        e->LatchBrightnessFactor();
        e->LatchMasterBrightness();
    }
    mainEngine.LatchCaptureControl();
    std::memcpy(mainEngine.affineOrigin, staging.affineOrigin[0], sizeof staging.affineOrigin[0]);
    std::memcpy(subEngine.affineOrigin, staging.affineOrigin[1], sizeof staging.affineOrigin[1]);
    captureLatched = staging.captureLatched != 0;
    screens[0].AttachEngine(static_cast<int>(staging.upperEngine));
    screens[1].AttachEngine(static_cast<int>(staging.upperEngine ^ 1));
    for (int i = 0; i < 2; ++i) {
        screens[i].backlightLevel = staging.backlightLevel[i];
        screens[i].backlightSum = staging.backlightSum[i];
        std::memcpy(screens[i].nativeBuffer16, staging.picture[i], sizeof staging.picture[i]);
        // Lines the frame does not draw again keep the loaded picture, opaque or not.
        std::memset(screens[i].lineNeedsOpaque, 1, sizeof screens[i].lineNeedsOpaque);
    }
    backlightLines = staging.backlightLines;
    frameCount = staging.frameCount;
    // The restored picture over the scaled one, so that what is shown until the next frame is the
    // loaded picture and not the one before the load.
    for (DisplayScreen& s : screens) {
        if (!s.scaledBuffer) continue;
        for (u32 line = 0; line < GPU_SCREEN_HEIGHT; ++line) {
            s.lineIsNative[line] = 1;
            s.nativeLineComposed[line] = 0;
            WidenScreenLine(s, line);
        }
    }
    loadedCaptureLinesPending = true;
    return true;
}

// The scaled copies of captured lines are not in the state (they depend on the multiplier): a line
// the state holds as a scaled capture keeps this run's copy when the loaded VRAM line still holds
// the bytes that copy was captured with (a state saved in this run); every other line is native.
// After every chunk is read, VRAM included.
void GpuCore::AfterStateLoad() {
    ForgetDrawnLines();
    if (!loadedCaptureLinesPending) return;
    loadedCaptureLinesPending = false;
    MainEngine2D& e = mainEngine;
    for (u32 bank = 0; bank < 4; ++bank) {
        u32 native = 0;
        for (u32 line = 0; line < 256; ++line) {
            u8& flag = e.vramLineIsNative[bank][line];
            const u32 at = line * 512;
            if (flag || staging.vramLineIsNative[bank][line] || e.scaledVramBanks[bank].empty() ||
                e.captureSnapshot[bank].size() < at + 512 ||
                std::memcmp(mmu.vram + bank * VRAM_BANK_SIZE_ABCD + at, e.captureSnapshot[bank].data() + at,
                            512))
                flag = 1;
            native += flag;
        }
        e.captureNativeLineCount[bank] = native;
    }
}
