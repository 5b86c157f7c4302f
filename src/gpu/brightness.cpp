// Master brightness: collected per line after the last visible line, applied to each screen's
// native picture and to its scaled picture.
#include "gpu/color_tables.h"
#include "gpu/gpu.h"
#include "gpu/master_brightness.h"

// Copies both engines' per-line brightness settings into tables indexed by engine and line, with
// one flag per engine telling whether any line needs scaling. ApplyScreenBrightness reads those
// tables through each screen's engineId, so collection has to come first.
void GpuCore::CollectLineBrightness() {
    for (int e = 0; e < 2; ++e) {
        const Engine2D& engine = EngineOf(e);
        bool scaled = false;
        for (u32 line = 0; line < GPU_SCREEN_HEIGHT; ++line) {
            const LineCompositeState& s = engine.lineStates[line];
            // Display off stays white.
            const bool off = s.displayMode == 0;
            const u8 mode = static_cast<u8>(off ? 0 : s.masterBrightnessMode);
            const u8 f = off ? 0 : s.masterBrightnessIntensity;
            lineBrightnessMode[e][line] = mode;
            lineBrightnessIntensity[e][line] = f;
            // Mode 1 or 2 at intensity 0 changes nothing, so it leaves the flag clear.
            scaled |= (mode == 1 || mode == 2) && f != 0;
        }
        linesBrightnessScaled[e] = scaled;
    }
}

// Works in place: a second call on the same buffers would scale the lines again.
void GpuCore::ApplyScreenBrightness() {
    for (DisplayScreen& s : screens) {
        if (!engineLatchedEnabled[s.engineId]) continue;
        // RGBA6665 frames leave the core widened to 8 bits a channel.
        if (s.scaledBuffer && outputFormat == PIXEL_FORMAT_RGBA6665)
            ConvertColor6665To8888(static_cast<u32*>(s.scaledBuffer),
                                   static_cast<u32>(scaledWidth * scaledHeight));
        // Tested only after the conversion above, which a frame without brightness needs too.
        if (!linesBrightnessScaled[s.engineId]) continue;
        for (u32 line = 0; line < GPU_SCREEN_HEIGHT; ++line) {
            const int mode = lineBrightnessMode[s.engineId][line];
            const u8 f = lineBrightnessIntensity[s.engineId][line];
            if ((mode != 1 && mode != 2) || f == 0 || s.lineReused[line]) continue;
            ScaleLineBrightness_5551(s.nativeBuffer16 + line * GPU_SCREEN_WIDTH, GPU_SCREEN_WIDTH, mode, f);
            if (!s.scaledBuffer) continue;
            const ScaledLineInfo& info = scaledLineInfo[line];
            // The offset counts pixels, hence the factor: pixel 10240 at 4 bytes each starts at
            // byte 40960.
            u8* scaled = static_cast<u8*>(s.scaledBuffer) + info.scaledPixelOffset * PixelBytes();
            // RGBA6665 takes the 32-bit branch, as its pixels were already widened above.
            if (outputFormat == PIXEL_FORMAT_RGBA5551)
                ScaleLineBrightness_5551(reinterpret_cast<u16*>(scaled), info.scaledPixelCount, mode, f);
            else
                ScaleLineBrightness_32(reinterpret_cast<u32*>(scaled), info.scaledPixelCount, mode, f);
        }
    }
}
