// Pixel attribute planes and the per-frame clear to the rear-plane values or the clear image.
#include <algorithm>
#include <cstring>

#include "rasterizer/soft_rasterizer.h"
#include "utils/aligned_alloc.h"

namespace {
template <class T> T* AllocPlane(u64 count) {
    return static_cast<T*>(AllocAligned64(count * sizeof(T)));
}

} // namespace

// Either every plane is allocated or none is held. A single failure hands the others back through
// Release, which also returns pixelCount to 0. Planes held before the call are not freed here, so
// they have to be released first.
bool PixelAttributePlanes::Allocate(u64 count) {
    pixelCount = count;
    depth = AllocPlane<u32>(count);
    opaquePolyId = AllocPlane<u8>(count);
    translucentPolyId = AllocPlane<u8>(count);
    stencil = AllocPlane<u8>(count);
    isFogged = AllocPlane<u8>(count);
    isTranslucentPoly = AllocPlane<u8>(count);
    polyFacing = AllocPlane<u8>(count);
    isEdge = AllocPlane<u8>(count);
    if (depth && opaquePolyId && translucentPolyId && stencil && isFogged && isTranslucentPoly &&
        polyFacing && isEdge)
        return true;
    Release();
    return false;
}

void PixelAttributePlanes::Release() {
    for (void* p : {(void*)depth, (void*)opaquePolyId, (void*)translucentPolyId, (void*)stencil,
                    (void*)isFogged, (void*)isTranslucentPoly, (void*)polyFacing, (void*)isEdge})
        FreeAligned(p);
    // A null depth plane is what the clears and PostProcessLines test for before touching any
    // plane.
    depth = nullptr;
    opaquePolyId = translucentPolyId = stencil = isFogged = isTranslucentPoly = polyFacing = isEdge = nullptr;
    pixelCount = 0;
}

// Clears the pixel indices from first up to but not including end, with the values ClearToValues
// stored. With workers, RasterizerUnit::DrawPolygons calls it for its own lines before drawing, so
// bands must not overlap.
void SoftRasterizer::ClearPixelRange(u64 first, u64 end) {
    u32* page = ColorPage();
    // The indices are unsigned: an inverted range has to leave here, or end - first would wrap to
    // a huge count.
    if (!page || !planes.depth || end <= first) return;
    // Whole runs of one value per plane (the byte planes' stores would otherwise make the compiler
    // reload every plane pointer per pixel).
    const FragmentAttributes a = clearAttrPrepared;
    const u64 n = end - first;
    std::fill_n(page + first, n, clearColorPrepared);
    std::fill_n(planes.depth + first, n, a.depth);
    std::memset(planes.opaquePolyId + first, a.opaquePolyId, n);
    std::memset(planes.translucentPolyId + first, a.translucentPolyId, n);
    std::memset(planes.stencil + first, a.stencil, n);
    std::memset(planes.isFogged + first, a.isFogged, n);
    std::memset(planes.isTranslucentPoly + first, a.isTranslucentPoly, n);
    std::memset(planes.polyFacing + first, a.polyFacing, n);
    if (edgePlaneUsed) std::memset(planes.isEdge + first, 0, n);
}

// Stores the clear values, then either leaves the clearing to the drawing units or clears the
// whole frame here.
u32 SoftRasterizer::ClearToValues(u32 color, const FragmentAttributes& attr) {
    u32* page = ColorPage();
    if (!page || !planes.depth) return 0;
    clearColorPrepared = color;
    clearAttrPrepared = attr;
    if (threadCount || drivenWorkers) {
        // Each drawing worker clears its own band first: one hand-over less per frame.
        clearPending = true;
        return 0;
    }
    // Whole runs cover the pixels below pixelCount16, and the loop sets the rest up to pixelCount
    // one at a time.
    ClearPixelRange(0, pixelCount16);
    for (u64 p = pixelCount16; p < pixelCount; ++p) {
        page[p] = color;
        planes.SetFragment(p, attr);
    }
    return 0;
}

// Scales the 256 x 192 clear image to the frame by nearest sample. Colour, depth and fog flag come
// from the image, while the polygon id is one value for the whole frame. The work is done here at
// once, even when there are workers.
u32 SoftRasterizer::ClearFromImage(const u16* color, const u32* depth, const u8* fog, u8 polyId) {
    u32* page = ColorPage();
    if (!page || !planes.depth) return 0;
    // Source steps with 16 fraction bits. The added 1 makes up for the cut quotient: at width 768
    // the step is 21846, so column 3 gives 65538 >> 16 = 1, where 21845 would give 65535 and still
    // sample column 0.
    const u32 xStep = 0x1000000u / (u32)width + 1;
    const u32 yStep = 0xC00000u / (u32)height + 1;
    for (u64 j = 0; j < height; ++j) {
        const u64 sy = (j * yStep) >> 16;
        for (u64 i = 0; i < width; ++i) {
            const u64 sx = (i * xStep) >> 16;
            const u64 s = sy * 256 + sx;
            const u64 p = j * width + i;
            const u16 c = color[s];
            // Bit 15 of the image's colour decides the alpha: 31 when set, 0 when clear.
            page[p] = Gfx3D_Rgb555To6665(c & 0x7FFF) | ((c & 0x8000) ? 31u << 24 : 0);
            planes.depth[p] = depth[s];
            planes.isFogged[p] = fog[s];
            planes.opaquePolyId[p] = polyId;
            planes.translucentPolyId[p] = 0xFF;
            planes.stencil[p] = 0;
            planes.isTranslucentPoly[p] = 0;
            planes.polyFacing[p] = 0;
        }
    }
    if (edgePlaneUsed) std::memset(planes.isEdge, 0, width * height);
    return 0;
}
