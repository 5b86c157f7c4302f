// Software rasterizer textures (RGBA6665 sampling arrays) and the per-frame texture pass.
#include <bit>

#include "rasterizer/soft_rasterizer.h"
#include "utils/aligned_alloc.h"

SoftRasterizerTexture::SoftRasterizerTexture(u32 textureParam, u32 paletteBase)
    : RendererTexture(textureParam, paletteBase) {
    cacheSize = (u64)width * height * 4;
    unpackedBuffer = static_cast<u32*>(AllocAligned64(cacheSize));
    samplingBuffer = unpackedBuffer;
    samplingWidth = width;
    samplingHeight = height;
    samplingWidthMask = width - 1;
    samplingHeightMask = height - 1;
    samplingWidthShift = (u32)std::countr_zero(width);
}

SoftRasterizerTexture::~SoftRasterizerTexture() {
    FreeAligned(unpackedBuffer);
    FreeAligned(upscaledBuffer);
}

// Deposterizing and upscaling are filters of their own that this build does not include: the
// options are recorded, the texture is sampled at its own size.
void SoftRasterizerTexture::SetDeposterize(bool flag) {
    deposterize = flag ? 1 : 0;
    samplingBuffer = unpackedBuffer;
}

void SoftRasterizerTexture::SetScalingFactor(u64 factor) {
    scalingFactor = (factor == 2 || factor == 4) ? factor : 1;
    samplingBuffer = unpackedBuffer;
}

void SoftRasterizerTexture::Unpack() {
    // A texture whose blocks could not be allocated stays unsampled (drawn untextured).
    if (!samplingBuffer || !IsUsable()) {
        isUnpackNeeded = 0;
        return;
    }
    CachedTexture_UnpackRgba6665(*this, samplingBuffer);
    isUnpackNeeded = 0;
}

void SoftRasterizer::BindTextures() {
    for (u64 i = 0; i < clippedPolygonCount; ++i) {
        const Polygon3D& p = polygons[clippedCopy[i].polygonIndex];
        auto* t =
            static_cast<SoftRasterizerTexture*>(TextureCacheMap_Find(p.textureParameters, p.texturePalette));
        if (!t) {
            t = new SoftRasterizerTexture(p.textureParameters, p.texturePalette);
            TextureCacheMap_Add(t);
        }
        t->isEnabled = (t->format != 0 && textureEnabled && t->IsUsable() && t->IsSamplable()) ? 1 : 0;
        if (t->isUnpackNeeded && t->isEnabled) {
            t->SetDeposterize(textureDeposterize);
            t->SetScalingFactor(textureScalingFactor);
            t->Unpack();
        }
        polygonTexture[i] = t;
    }
}
