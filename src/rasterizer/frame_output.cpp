// The software renderer's two-page frame output.
#include <algorithm>
#include <cstring>

#include "rasterizer/soft_rasterizer.h"
#include "utils/aligned_alloc.h"

SoftRasterizerFrameOutput::SoftRasterizerFrameOutput(u64 w, u64 h) {
    format = PIXEL_FORMAT_RGBA6665;
    StoreSize(w, h);
    // AllocatePages sizes the block by pixelCount, so StoreSize has to run first. The pages are
    // marked free only once their memory exists.
    if (AllocatePages()) pageState[0] = pageState[1] = PAGE_FREE;
}

SoftRasterizerFrameOutput::~SoftRasterizerFrameOutput() {
    pageState[0] = pageState[1] = PAGE_ABSENT;
    // All four page pointers point into pageBlock, so they are dropped together and only the block
    // is freed.
    pages16[0] = pages16[1] = nullptr;
    pages32[0] = pages32[1] = nullptr;
    FreeAligned(pageBlock);
}

// One zeroed block of 12 bytes a pixel holds both 32-bit pages, then both 16-bit ones. For 49152
// pixels that is 589824 bytes, with the 16-bit pages at 393216 and 491520. The old block goes only
// after the new one is there, so a failure leaves the old pages usable.
bool SoftRasterizerFrameOutput::AllocatePages() {
    const u64 p = pixelCount;
    void* block = AllocAlignedPage(12 * p);
    if (!block) return false;
    std::memset(block, 0, 12 * p);
    FreeAligned(pageBlock);
    pageBlock = block;
    u8* b = static_cast<u8*>(block);
    pages32[0] = reinterpret_cast<u32*>(b);
    pages32[1] = reinterpret_cast<u32*>(b + 4 * p);
    pages16[0] = reinterpret_cast<u16*>(b + 8 * p);
    pages16[1] = reinterpret_cast<u16*>(b + 10 * p);
    return true;
}

u64 SoftRasterizerFrameOutput::AcquireRead32() {
    const u64 before = readPage32;
    const u64 page = Gfx3DFrameOutputBase::AcquireRead32();
    // The conversion works in place, so it must happen once per page taken: a second read of the
    // same page finds it already converted. An index of 2 or more means no page.
    if (format == PIXEL_FORMAT_RGBA8888 && page < 2 && page != before)
        Gfx3D_ConvertColor6665To8888(pages32[page], pages32[page], pixelCount);
    return page;
}

// Returns 0 on success or when the size is unchanged, and 1 for a zero side or failed allocation.
// A real change gives zeroed pages; the old picture is not carried over.
u32 SoftRasterizerFrameOutput::SetSize(u64 w, u64 h) {
    if (w == 0 || h == 0) return 1;
    if (w == width && h == height) return 0;
    const u64 oldW = width, oldH = height;
    StoreSize(w, h);
    if (!AllocatePages()) {
        // The old pages are still in place, so the stored size has to go back to theirs.
        StoreSize(oldW, oldH);
        return 1;
    }
    return 0;
}

// Blanks the page being read, in both formats and with the 16-bit reader moved to the same index.
// Without one it blanks the ready page's 32-bit form, and with neither it returns 2.
u32 SoftRasterizerFrameOutput::ClearFramebuffer() {
    if (readPage32 < 2) {
        readPage16 = readPage32;
        std::memset(pages16[readPage32], 0, byteSize16);
        std::memset(pages32[readPage32], 0, byteSize32);
        return 0;
    }
    if (readyPage < 2) {
        std::memset(pages32[readyPage], 0, byteSize32);
        return 0;
    }
    return 2;
}

u32 SoftRasterizerFrameOutput::LoadFramebuffer(u32* source, bool nativeRgba8888) {
    // A restored frame goes into the ready page (taken for drawing first when none is ready), in
    // the drawing layout, and is handed to the readers at once, so the next line shows it. The
    // caller's buffer is never changed.
    if (!source || !renderer) return 2;
    renderer->WaitForFrame();
    renderer->FlushFrame(false, false);
    renderer->renderStarted = false;
    if (readyPage >= 2) {
        const u64 page = AcquireRenderPage();
        if (page >= 2) return 2;
        FinishRenderPage(page);
    }
    u32* target = pages32[readyPage];
    // A source in the drawing layout must already have the frame's full size; a native one is 256
    // x 192 and is enlarged here.
    if (!nativeRgba8888) {
        std::memcpy(target, source, byteSize32);
    } else {
        // Whole-number scales, at least 1 so that a small frame does not divide by zero. Where the
        // scale does not fill the frame, the last column or row repeats: at width 640 the scale is
        // 2, and x = 600 gives 300, held to 255.
        const u64 sx = width / 256 ? width / 256 : 1, sy = height / 192 ? height / 192 : 1;
        for (u64 y = 0; y < height; ++y) {
            const u32* line = source + std::min<u64>(y / sy, 191) * 256;
            for (u64 x = 0; x < width; ++x)
                Gfx3D_ConvertColor8888To6665(&line[std::min<u64>(x / sx, 255)], &target[y * width + x], 1);
        }
    }
    AcquireRead32();
    AcquireRead16();
    return 0;
}
