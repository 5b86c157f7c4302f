/*
 * Front-end view of the two screens, held by the graphics core behind gpuCore. Size queries,
 * settings and frame calls test that pointer first, so they can run before a display exists and
 * then give the native size, a null picture or a skipped frame, or do nothing. The frame listener
 * is the one piece of state kept here, so that Display_AttachFrameListener can hand it to a core
 * made after it was set.
 */
#include "system/display.h"

#include <algorithm>
#include <vector>

#include "gpu/gpu.h"

bool Display_Ready() {
    return gpuCore != nullptr;
}

u32 Display_Width() {
    return gpuCore ? (u32)gpuCore->scaledWidth : GPU_SCREEN_WIDTH;
}

u32 Display_Height() {
    return gpuCore ? (u32)gpuCore->scaledHeight : GPU_SCREEN_HEIGHT;
}

void Display_ScreensToArgb(u32* picture) {
    // Pixels in one screen, and so the index where the lower one starts: at factor 2 that is 512 x
    // 384 = 196608. The caller's picture must hold twice as many, and gpuCore must exist.
    const u64 n = gpuCore->scaledWidth * gpuCore->scaledHeight;
    std::vector<u8> rgb;
    for (int s = 0; s < 2; s++) {
        const void* px = gpuCore->PresentedPixels(s);
        u32* out = picture + (u64)s * n;
        // A screen with no presented pixels becomes opaque black, so its half never keeps old
        // contents.
        if (!px) {
            std::fill(out, out + n, 0xFF000000u);
            continue;
        }
        if (gpuCore->outputFormat == PIXEL_FORMAT_RGBA5551) {
            // 15-bit pixels go through a buffer of three bytes each; the second screen reuses its
            // storage.
            rgb.resize(n * 3);
            ConvertColor5551To888(static_cast<const u16*>(px), rgb.data(), (u32)n);
            for (u64 i = 0; i < n; i++)
                out[i] = 0xFF000000u | (u32)rgb[3 * i] << 16 | (u32)rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
            continue;
        }
        // 32-bit frames leave the core as 8 bits a channel, red first.
        const u32* p32 = static_cast<const u32*>(px);
        // Swaps red and blue and forces alpha to opaque: 0x00332211 becomes 0xFF112233.
        for (u64 i = 0; i < n; i++)
            out[i] = 0xFF000000u | (p32[i] & 0xFF) << 16 | (p32[i] & 0xFF00) | ((p32[i] >> 16) & 0xFF);
    }
}

const u16* Display_NativeScreen(int screen) {
    return gpuCore ? gpuCore->ScreenPixels(screen) : nullptr;
}

namespace {
// Kept for a display made later (the console's start makes it after the front end's ports).
GpuFrameListener* frameListener = nullptr;
} // namespace

void Display_SetFrameListener(GpuFrameListener* listener) {
    frameListener = listener;
    if (gpuCore) gpuCore->SetFrameListener(listener);
}

void Display_AttachFrameListener() {
    if (gpuCore) gpuCore->SetFrameListener(frameListener);
}

const DisplayInfo& Display_Info() {
    // Static, because the function returns a reference that must outlive the call.
    static const DisplayInfo none;
    return gpuCore ? gpuCore->GetDisplayInfo() : none;
}

bool Display_FrameSkipped() {
    return !gpuCore || gpuCore->skipFrame;
}

void Display_FinishFrame() {
    if (gpuCore) gpuCore->FinishFrame();
}

void Display_SetResolutionFactor(u32 factor) {
    if (gpuCore) gpuCore->SetFramebufferSize(GPU_SCREEN_WIDTH * (u64)factor, GPU_SCREEN_HEIGHT * (u64)factor);
}

void Display_Rgb555ToRgb888(const u16* pixels, u8* rgb, u32 count) {
    ConvertColor5551To888(pixels, rgb, count);
}

void Display_SetColorDepth(int bits) {
    // Any value other than 15 selects the 32-bit format, 24 included.
    if (gpuCore) gpuCore->SetOutputFormat(bits == 15 ? PIXEL_FORMAT_RGBA5551 : PIXEL_FORMAT_RGBA8888);
}
