// Software rasterizer textures (RGBA6665 sampling arrays) and the per-frame texture pass.
#include <bit>

#include "filters/deposterize.h"
#include "filters/xbrz.h"
#include "gpu/color_tables.h"
#include "rasterizer/soft_rasterizer.h"
#include "utils/aligned_alloc.h"

SoftRasterizerTexture::SoftRasterizerTexture(u32 textureParam, u32 paletteBase)
    : RendererTexture(textureParam, paletteBase) {
    // Bytes in one unscaled copy at four bytes per pixel; the filter buffers are sized as
    // multiples of this.
    cacheSize = (u64)width * height * 4;
    unpackedBuffer = static_cast<u32*>(AllocAligned64(cacheSize));
    samplingBuffer = unpackedBuffer;
    samplingWidth = width;
    samplingHeight = height;
    // The masks and the shift stand in for modulo and multiplication, which holds only for
    // power-of-two sizes: a width of 64 gives mask 63 and shift 6.
    samplingWidthMask = width - 1;
    samplingHeightMask = height - 1;
    samplingWidthShift = (u32)std::countr_zero(width);
}

SoftRasterizerTexture::~SoftRasterizerTexture() {
    FreeAligned(unpackedBuffer);
    FreeAligned(upscaledBuffer);
    FreeAligned(deposterizeBuffer);
}

void SoftRasterizerTexture::SetDeposterize(bool flag) {
    deposterize = flag ? 1 : 0;
    if (flag && !deposterizeBuffer) {
        // Room for two images: Unpack has the filter write its result to the first half and passes
        // the second half along as extra space.
        deposterizeBuffer = static_cast<u32*>(AllocAligned64(2 * cacheSize));
    } else if (!flag && deposterizeBuffer) {
        FreeAligned(deposterizeBuffer);
        deposterizeBuffer = nullptr;
    }
    // A buffer the host refused: the texture is sampled without the filter.
    if (!deposterizeBuffer) deposterize = 0;
    // The buffer just freed may be the one being sampled, so the pointer has to be chosen again.
    ChooseSamplingBuffer();
}

// Factors other than 2 and 4 count as 1. The upscaled buffer is kept when the resulting size
// equals the current one.
void SoftRasterizerTexture::SetScalingFactor(u64 factor) {
    if (factor != 2 && factor != 4) factor = 1;
    if (factor * width != samplingWidth || factor * height != samplingHeight) {
        FreeAligned(upscaledBuffer);
        upscaledBuffer = nullptr;
        if (factor > 1) {
            // Both sides grow, so factor 4 takes 16 times the bytes.
            upscaledBuffer = static_cast<u32*>(AllocAligned64(factor * factor * cacheSize));
            if (!upscaledBuffer) factor = 1; // sampled at its own size instead
        }
    }
    scalingFactor = factor;
    samplingWidth = (u32)(factor * width);
    samplingHeight = (u32)(factor * height);
    samplingWidthMask = samplingWidth - 1;
    samplingHeightMask = samplingHeight - 1;
    samplingWidthShift = (u32)std::countr_zero(samplingWidth);
    ChooseSamplingBuffer();
}

void SoftRasterizerTexture::ChooseSamplingBuffer() {
    // Upscaling wins over deposterizing because it is the later stage: its input is already the
    // deposterized image when both are on.
    if (scalingFactor > 1)
        samplingBuffer = upscaledBuffer;
    else
        samplingBuffer = deposterize ? deposterizeBuffer : unpackedBuffer;
}

void SoftRasterizerTexture::Unpack() {
    // A texture whose blocks could not be allocated stays unsampled (drawn untextured).
    if (!samplingBuffer || !IsUsable() || !unpackedBuffer) {
        // Cleared here too, so that BindTextures doesn't try again for every polygon using the
        // texture.
        isUnpackNeeded = 0;
        return;
    }
    if (scalingFactor == 1 && !deposterize) {
        CachedTexture_UnpackRgba6665(*this, samplingBuffer);
        isUnpackNeeded = 0;
        return;
    }
    // The filters take 8-bit channels, so this path unpacks to 8888 and reduces the last stage's
    // output to 6665 in place at the end.
    CachedTexture_UnpackRgba8888(*this, unpackedBuffer);
    const u32* source = unpackedBuffer;
    if (deposterize) {
        const FilterSurface in{unpackedBuffer, (s32)(2 * width), (s32)width, (s32)height, nullptr};
        const FilterSurface out{deposterizeBuffer, (s32)(2 * width), (s32)width, (s32)height,
                                deposterizeBuffer + (u64)width * height};
        DeposterizeTexture(in, out);
        source = deposterizeBuffer;
    }
    if (scalingFactor > 1) {
        // Translucent formats (A3I5, A5I3) blend their alpha; the others are transparent or opaque.
        const XbrzColorMode mode = (format == 1 || format == 6) ? XBRZ_ALPHA_FULL : XBRZ_ALPHA_BINARY;
        XbrzScaleImageThreaded(mode, (s32)scalingFactor, source, upscaledBuffer, (s32)width, (s32)height,
                               XbrzConfig());
    }
    ConvertColor8888To6665(samplingBuffer, samplingWidth * samplingHeight);
    isUnpackNeeded = 0;
}

void SoftRasterizer::BindTextures() {
    for (u64 i = 0; i < clippedPolygonCount; ++i) {
        const Polygon3D& p = polygons[clippedCopy[i].polygonIndex];
        auto* t =
            static_cast<SoftRasterizerTexture*>(TextureCacheMap_Find(p.textureParameters, p.texturePalette));
        if (!t)
            t = static_cast<SoftRasterizerTexture*>(TextureCacheMap_Add(
                std::make_unique<SoftRasterizerTexture>(p.textureParameters, p.texturePalette)));
        // Evaluated again for each polygon, while the filter settings below are applied only when
        // an unpack is due.
        t->isEnabled = (t->format != 0 && textureEnabled && t->IsUsable() && t->IsSamplable()) ? 1 : 0;
        if (t->isUnpackNeeded && t->isEnabled) {
            // Both setters must run before Unpack, as they allocate the buffers and pick the one
            // it fills.
            t->SetDeposterize(textureDeposterize);
            t->SetScalingFactor(textureScalingFactor);
            t->Unpack();
        }
        // Indexed by position in the clipped list, not by polygonIndex; the pointer is borrowed
        // from the cache.
        polygonTexture[i] = t;
    }
}
