#pragma once
// The scaled copy of a 512-byte VRAM line that a display capture wrote at the scaled resolution,
// for the layers that show such a line (untransformed direct-colour bitmaps, bitmap sprites).
#include "core/MMU.h"
#include "gpu/gpu.h"

#include <vector>

constexpr u32 VRAM_BANKS_ABCD_END = 0x80000;

// Whether any line of banks A-D holds a capture at the scaled resolution (else every row is native and
// no look-up can find a scaled copy). Each bank's count of native lines is at most 256.
inline bool AnyScaledVramLine(const Engine2D& e) {
    if (!e.gpuCore) return false;
    const u32* n = e.gpuCore->mainEngine.captureNativeLineCount;
    return (n[0] & n[1] & n[2] & n[3]) != 256;
}

// The line's scaled pixels (scaledPixelCount of them, 16-bit RGBA5551, or RGBA8888 for 8888), or
// null when the address lies outside banks A-D, the line holds native data (again: the check
// re-validates it against the capture's snapshot), or its scaled rows would run past the bank's copy.
template <OutputPixelFormat F>
const void* CapturedScaledVramRow(Engine2D& e, const LineCompositeState& s, u32 rowAddr) {
    if (!e.gpuCore) return nullptr;
    const u32 offset =
        mmu.vramPageMap[(rowAddr >> 14) & 0x1FF] * VRAM_PAGE_SIZE + (rowAddr & (VRAM_PAGE_SIZE - 1));
    if (offset >= VRAM_BANKS_ABCD_END) return nullptr;
    MainEngine2D& main = e.gpuCore->mainEngine;
    const u32 bank = offset >> 17, row = (offset >> 9) & 0xFF;
    // A native line stays native through the check; only a captured one is compared again.
    if (main.vramLineIsNative[bank][row]) return nullptr;
    main.HasVramLineChangedSinceCapture(bank, row);
    if (main.vramLineIsNative[bank][row]) return nullptr;
    constexpr size_t PIXEL = F == PIXEL_FORMAT_RGBA8888 ? 4 : 2;
    const void* src = F == PIXEL_FORMAT_RGBA8888
                          ? static_cast<const void*>(e.gpuCore->GetScaledVramLine_8888(rowAddr, 0))
                          : static_cast<const void*>(e.gpuCore->GetScaledVramLine_5551(rowAddr, 0));
    const std::vector<u8>& copy = main.scaledVramBanks[bank];
    const u8* bytes = static_cast<const u8*>(src);
    if (bytes < copy.data() || bytes + s.scaledPixelCount * PIXEL > copy.data() + copy.size()) return nullptr;
    return src;
}
