// Polygon textures on the GPU: unpacked to RGBA8888, optionally deposterized and upscaled with
// xBRZ (the scaled images are the upper mipmap levels, the unpacked texels the lowest).
#include "filters/deposterize.h"
#include "filters/xbrz.h"
#include "opengl/gl_renderer.h"

// Gives each polygon texture one GL name at construction and fills it on Load, which unpacks the
// texels into the renderer's shared work buffer, optionally filters them there, and uploads one
// mipmap level per scale. The storage outlives a Load, so a later one can overwrite it in place.
// The buffers belong to the renderer and hold one texture at a time.
GLTexture::GLTexture(u32 textureParam, u32 paletteBase) : RendererTexture(textureParam, paletteBase) {
    cacheSize = (u64)width * height * 4;
    invWidth = 1.0f / (float)width;
    invHeight = 1.0f / (float)height;
    gl.GenTextures(1, &name);
}

GLTexture::~GLTexture() {
    if (name && gl.DeleteTextures) gl.DeleteTextures(1, &name);
}

void GLTexture::Load(GLRenderer& r, bool newStorage) {
    isUnpackNeeded = 0;
    // The unpack request is already cleared here, so a texture that returns early keeps its old
    // image and does not ask again.
    if (!IsUsable() || !r.textureWork || (u64)width * height * 4 > GL_TEXTURE_WORK_BYTES) return;
    u32* texels = reinterpret_cast<u32*>(r.textureWork);
    CachedTexture_UnpackRgba8888(*this, texels);
    const u32* source = texels;
    deposterize = r.textureDeposterize && r.deposterizeTarget.pixels ? 1 : 0;
    if (deposterize) {
        const FilterSurface in{texels, (s32)(2 * width), (s32)width, (s32)height, nullptr};
        const FilterSurface out{r.deposterizeTarget.pixels, (s32)(2 * width), (s32)width, (s32)height,
                                r.deposterizeTarget.workBuffer};
        DeposterizeTexture(in, out);
        source = out.pixels;
    }
    u64 factor = r.textureScalingFactor;
    // Any factor but 2 or 4, or a missing upscale buffer, falls back to the unpacked texels alone.
    if ((factor != 2 && factor != 4) || !r.upscaleBuffer) factor = 1;
    scalingFactor = factor;
    // Updating in place needs levels of unchanged size, and a new factor resizes them: an 8-texel
    // width has level 0 at 16 for factor 2 but 32 for 4.
    const bool define = newStorage || !storageAllocated || loadedScale != factor;
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, name);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // The chain stops at the unpacked size rather than 1 x 1, so without this limit the texture
    // would be incomplete.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, factor == 4 ? 2 : factor == 2 ? 1 : 0);
    auto level = [&](GLint lv, u32 w, u32 h, const u32* pixels) {
        if (define)
            gl.TexImage2D(GL_TEXTURE_2D, lv, GL_RGBA, (GLsizei)w, (GLsizei)h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                          pixels);
        else
            gl.TexSubImage2D(GL_TEXTURE_2D, lv, 0, 0, (GLsizei)w, (GLsizei)h, GL_RGBA, GL_UNSIGNED_BYTE,
                             pixels);
    };
    // Translucent formats (A3I5, A5I3) blend their alpha; the others are transparent or opaque.
    const XbrzColorMode mode = (format == 1 || format == 6) ? XBRZ_ALPHA_FULL : XBRZ_ALPHA_BINARY;
    GLint next = 0;
    if (factor == 4) {
        XbrzScaleImageThreaded(mode, 4, source, r.upscaleBuffer, (s32)width, (s32)height, XbrzConfig());
        // The upload copies the pixels before it returns, which frees the buffer for the 2x image.
        level(next++, 4 * width, 4 * height, r.upscaleBuffer);
    }
    if (factor >= 2) {
        XbrzScaleImageThreaded(mode, 2, source, r.upscaleBuffer, (s32)width, (s32)height, XbrzConfig());
        level(next++, 2 * width, 2 * height, r.upscaleBuffer);
    }
    level(next, width, height, source);
    storageAllocated = true;
    loadedScale = factor;
}
