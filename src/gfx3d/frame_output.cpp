/*
 * Converts pixels between the 3D colour formats and passes finished pictures from the renderer to
 * their readers. In the base class two pages go from free to being drawn, ready and being read,
 * and an index for each role names its page or is PAGE_NONE. A renderer brackets its drawing with
 * AcquireRenderPage and FinishRenderPage, a reader its reading with an acquire and a release. The
 * 16-bit view is made from the 32-bit page when it is acquired. Gfx3DFrameOutput does the same
 * work with a single page that serves both views.
 */
#include "gfx3d/frame_output.h"

#include <cstring>

#include "gfx3d/renderer.h"
#include "utils/aligned_alloc.h"

namespace {
// Maps 0 to 0, 1 to 3 and 31 to 63, so black and full brightness are kept.
VL_FORCEINLINE u32 Expand5To6(u32 v) {
    return v == 0 ? 0 : 2 * v + 1;
}
} // namespace

// The alpha byte stays 0: 0x7FFF becomes 0x003F3F3F.
u32 Gfx3D_Rgb555To6665(u32 c) {
    return Expand5To6(c & 0x1F) | Expand5To6((c >> 5) & 0x1F) << 8 | Expand5To6((c >> 10) & 0x1F) << 16;
}

void Gfx3D_ConvertColor6665To5551(const u32* src, u16* dst, u64 count) {
    for (u64 i = 0; i < count; ++i) {
        const u32 p = src[i];
        // Dropping the lowest bit undoes Expand5To6: 63 gives 31 and 3 gives 1.
        const u32 r = (p >> 1) & 0x1F, g = (p >> 9) & 0x1F, b = (p >> 17) & 0x1F;
        // One bit of alpha is left: any value but zero counts as opaque.
        dst[i] = (u16)(r | g << 5 | b << 10 | ((p >> 24) != 0 ? 0x8000 : 0));
    }
}

void Gfx3D_ConvertColor8888To5551(const u32* src, u16* dst, u64 count) {
    for (u64 i = 0; i < count; ++i) {
        const u32 p = src[i];
        const u32 r = (p >> 3) & 0x1F, g = (p >> 11) & 0x1F, b = (p >> 19) & 0x1F;
        dst[i] = (u16)(r | g << 5 | b << 10 | ((p >> 24) != 0 ? 0x8000 : 0));
    }
}

void Gfx3D_ConvertColor6665To8888(const u32* src, u32* dst, u64 count) {
    for (u64 i = 0; i < count; ++i) {
        const u32 p = src[i];
        u32 out = 0;
        for (int c = 0; c < 3; ++c) {
            const u32 v = (p >> (8 * c)) & 0x3F;
            // The top bits are repeated at the bottom so that the full range is reached: 63
            // becomes 255 and 32 becomes 130.
            out |= (v << 2 | v >> 4) << (8 * c);
        }
        const u32 a = (p >> 24) & 0x1F;
        dst[i] = out | (a << 3 | a >> 2) << 24;
    }
}

void Gfx3D_ConvertColor8888To6665(const u32* src, u32* dst, u64 count) {
    for (u64 i = 0; i < count; ++i) {
        const u32 p = src[i];
        // Shifts all three colours at once; the mask removes the bits that slide in from the
        // neighbouring byte. Alpha keeps its top 5 bits, so 255 becomes 31.
        dst[i] = ((p >> 2) & 0x003F3F3F) | ((p >> 27) << 24);
    }
}

// Records the size and what follows from it, and allocates nothing: 256 x 192 gives 49152 pixels,
// 98304 bytes in 16 bits and 196608 in 32.
void Gfx3DFrameOutputBase::StoreSize(u64 w, u64 h) {
    width = w;
    height = h;
    pixelCount = w * h;
    byteSize16 = pixelCount * 2;
    byteSize32 = pixelCount * 4;
}

// Leaves the readers a cleared page where it can: the one already held, else the ready one, else
// page 0 if nothing is being drawn. Otherwise a drawing may be using the page, so only the 16-bit
// view is dropped.
void Gfx3DFrameOutputBase::Reset() {
    auto zeroViews = [this](u64 page) {
        if (pages32[page]) std::memset(pages32[page], 0, byteSize32);
        if (pages16[page]) std::memset(pages16[page], 0, byteSize16);
    };
    if (readPage32 < 2) {
        readPage16 = readPage32;
        zeroViews(readPage32);
    } else if (readyPage < 2 && pages32[readyPage]) {
        pageState[readyPage] = PAGE_BEING_READ;
        readPage32 = readPage16 = readyPage;
        readyPage = PAGE_NONE;
        zeroViews(readPage32);
    } else if (drawingPage == PAGE_NONE && pages32[0]) {
        pageState[0] = PAGE_BEING_READ;
        readPage32 = readPage16 = 0;
        zeroViews(0);
    } else {
        readPage16 = PAGE_NONE;
    }
}

void Gfx3DFrameOutputBase::TakeNewestPageForRead32() {
    // The page being drawn holds the newest picture, so it goes before the ready one. The caller
    // has to make sure that drawing has ended. With neither page, readPage32 keeps its value.
    if (drawingPage < 2) {
        pageState[drawingPage] = PAGE_BEING_READ;
        readPage32 = drawingPage;
        drawingPage = PAGE_NONE;
    } else if (readyPage < 2) {
        pageState[readyPage] = PAGE_BEING_READ;
        readPage32 = readyPage;
        readyPage = PAGE_NONE;
    }
}

u64 Gfx3DFrameOutputBase::AcquireRead32() {
    const u64 old = readPage32;
    if (drawingPage != PAGE_NONE && renderer) {
        // The picture must be complete before its page changes from drawn to read.
        renderer->WaitForFrame();
        renderer->renderStarted = false;
    }
    TakeNewestPageForRead32();
    // The earlier page is given back only if another one took its place; otherwise the reader
    // still holds it.
    if (old < 2 && old != readPage32) pageState[old] = PAGE_FREE;
    return readPage32;
}

u64 Gfx3DFrameOutputBase::AcquireRead16() {
    // A held page is used again unless a newer picture is being drawn.
    const u64 result = (drawingPage != PAGE_NONE || readPage32 == PAGE_NONE) ? AcquireRead32() : readPage32;
    readPage16 = result;
    // The conversion needs both views in memory; without them the index is returned and nothing is
    // converted.
    if (readPage32 >= 2 || result >= 2 || !pages32[readPage32] || !pages16[result]) return result;
    if (format == PIXEL_FORMAT_RGBA6665)
        Gfx3D_ConvertColor6665To5551(pages32[readPage32], pages16[result], pixelCount);
    else if (format == PIXEL_FORMAT_RGBA8888)
        Gfx3D_ConvertColor8888To5551(pages32[readPage32], pages16[result], pixelCount);
    return result;
}

// Ends one view's hold on its page; mine is a reference, so the member itself is cleared. The page
// becomes free only when the other view holds none: after both were acquired, the first release
// leaves it being read and the second frees it.
u64 Gfx3DFrameOutputBase::ReleaseRead(u64& mine, u64 other) {
    if (mine >= 2 || pageState[mine] == PAGE_ABSENT) return PAGE_NONE;
    const u64 page = mine;
    mine = PAGE_NONE;
    if (other == PAGE_NONE) pageState[page] = PAGE_FREE;
    return page;
}

u64 Gfx3DFrameOutputBase::ReleaseRead16() {
    return ReleaseRead(readPage16, readPage32);
}

u64 Gfx3DFrameOutputBase::ReleaseRead32() {
    return ReleaseRead(readPage32, readPage16);
}

// Prefers a free page, then gives up a ready picture that nobody has taken. A page being read is
// never picked, so the result can be PAGE_NONE, and the caller must expect that.
u64 Gfx3DFrameOutputBase::AcquireRenderPage() {
    u64 pick = PAGE_NONE;
    if (pageState[0] == PAGE_FREE) {
        pick = 0;
    } else if (pageState[1] == PAGE_FREE) {
        pick = 1;
    } else if (pageState[0] == PAGE_READY) {
        pick = 0;
        readyPage = PAGE_NONE;
    } else if (pageState[1] == PAGE_READY) {
        pick = 1;
        readyPage = PAGE_NONE;
    }
    if (pick == PAGE_NONE) return PAGE_NONE;
    // A drawing that was begun but never finished gives its page back.
    if (drawingPage < 2 && drawingPage != pick) pageState[drawingPage] = PAGE_FREE;
    pageState[pick] = PAGE_BEING_DRAWN;
    drawingPage = pick;
    return pick;
}

void Gfx3DFrameOutputBase::FinishRenderPage(u64 index) {
    if (index > 1 || pageState[index] == PAGE_ABSENT) return;
    // Only one page can be ready: an older picture that was not read is dropped in favour of this
    // one.
    if (readyPage < 2 && readyPage != index) pageState[readyPage] = PAGE_FREE;
    pageState[index] = PAGE_READY;
    readyPage = index;
    if (drawingPage == index) drawingPage = PAGE_NONE;
}

u32 Gfx3DFrameOutputBase::SetSize(u64 w, u64 h) {
    if (w == 0 || h == 0) return 1;
    if (w == width && h == height) return 0;
    StoreSize(w, h);
    return 0;
}

void* Gfx3DFrameOutputBase::GetReadBuffer16() {
    // A held page goes first; without one the reader is shown the page being drawn, and null if
    // there is none.
    if (readPage16 != PAGE_NONE)
        return readPage16 < 2 && pageState[readPage16] == PAGE_BEING_READ ? pages16[readPage16] : nullptr;
    return drawingPage < 2 && pageState[drawingPage] == PAGE_BEING_DRAWN ? pages16[drawingPage] : nullptr;
}

void* Gfx3DFrameOutputBase::GetReadBuffer32() {
    if (readPage32 != PAGE_NONE)
        return readPage32 < 2 && pageState[readPage32] == PAGE_BEING_READ ? pages32[readPage32] : nullptr;
    return drawingPage < 2 && pageState[drawingPage] == PAGE_BEING_DRAWN ? pages32[drawingPage] : nullptr;
}

void* Gfx3DFrameOutputBase::GetRenderBuffer16() {
    return drawingPage < 2 ? pages16[drawingPage] : nullptr;
}

void* Gfx3DFrameOutputBase::GetRenderBuffer32() {
    return drawingPage < 2 ? pages32[drawingPage] : nullptr;
}

Gfx3DFrameOutput::Gfx3DFrameOutput() {
    format = PIXEL_FORMAT_RGBA8888;
    page = AllocAlignedPage(byteSize32);
    // The page starts out ready and zeroed, so a read before the first drawing finds a blank
    // picture.
    if (page) std::memset(page, 0, byteSize32);
    pages16[0] = static_cast<u16*>(page);
    pages32[0] = static_cast<u32*>(page);
    pageState[0] = page ? PAGE_READY : PAGE_ABSENT;
    readyPage = page ? 0 : PAGE_NONE;
}

Gfx3DFrameOutput::~Gfx3DFrameOutput() {
    FreeAligned(page);
}

u64 Gfx3DFrameOutput::AcquireRead32() {
    TakeNewestPageForRead32();
    return readPage32;
}

u64 Gfx3DFrameOutput::AcquireRead16() {
    // Both views share the same memory, so nothing is converted here.
    readPage16 = (drawingPage == PAGE_NONE && readPage32 != PAGE_NONE) ? readPage32 : AcquireRead32();
    return readPage16;
}

u64 Gfx3DFrameOutput::ReleaseRead32() {
    readPage32 = PAGE_NONE;
    if (readPage16 == PAGE_NONE && page) pageState[0] = PAGE_READY;
    return 0;
}

u64 Gfx3DFrameOutput::ReleaseRead16() {
    readPage16 = PAGE_NONE;
    if (readPage32 == PAGE_NONE && page) pageState[0] = PAGE_READY;
    return 0;
}

u64 Gfx3DFrameOutput::AcquireRenderPage() {
    // With one page there is no choice to make: it is taken in whatever state it is in, and no
    // ready picture remains meanwhile.
    if (!page) return PAGE_NONE;
    drawn = true;
    pageState[0] = PAGE_BEING_DRAWN;
    drawingPage = 0;
    readyPage = PAGE_NONE;
    return 0;
}

u32 Gfx3DFrameOutput::SetSize(u64 w, u64 h) {
    if (w == 0 || h == 0) return 1;
    if (w == width && h == height) return 0;
    // The new page is allocated before the old one is freed, so a failure leaves the old picture
    // and size in use.
    void* fresh = AllocAlignedPage(w * h * 4);
    if (!fresh) return 1;
    std::memset(fresh, 0, w * h * 4);
    FreeAligned(page);
    page = fresh;
    drawn = false;
    StoreSize(w, h);
    // Both views must follow the new page. Pointers fetched from the buffer getters before this
    // call are no longer valid.
    pages16[0] = static_cast<u16*>(page);
    pages32[0] = static_cast<u32*>(page);
    return 0;
}
