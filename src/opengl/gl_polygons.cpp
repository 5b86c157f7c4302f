// The polygon-list walkers of the OpenGL renderer and the per-polygon state they apply: batches
// of equal state, the stencil use for polygon IDs, translucency and shadows, and the depth-equal
// test within the console's tolerance.
#include <algorithm>
#include <iterator>

#include "opengl/gl_renderer.h"

namespace {
// ±255 / 2^24: how far a depth may stray and still pass the equal test.
constexpr float DEPTH_TOLERANCE = 255.0f / 16777215.0f;

VL_FORCEINLINE bool DepthEqual(const Polygon3D& p) {
    return (p.polygonAttributes >> 14) & 1;
}
VL_FORCEINLINE bool NewDepth(const Polygon3D& p) {
    return (p.polygonAttributes >> 11) & 1;
}
VL_FORCEINLINE bool AlphaTextured(const Polygon3D& p) {
    const u32 f = p.TextureFormat();
    return f == 1 || f == 6;
}
VL_FORCEINLINE bool OpaqueAlpha(const Polygon3D& p) {
    return p.Alpha() == 0 || p.Alpha() == 31;
}
VL_FORCEINLINE void Draw(GLsizei count, u64 first) {
    gl.DrawArrays(GL_TRIANGLES, (GLint)first, count);
}
VL_FORCEINLINE void Stencil(GLenum func, GLint ref, GLuint mask, GLenum sfail, GLenum dfail, GLenum pass) {
    gl.StencilFunc(func, ref, mask);
    gl.StencilOp(sfail, dfail, pass);
}
VL_FORCEINLINE void ColorWrites(bool on) {
    const GLboolean b = on ? GL_TRUE : GL_FALSE;
    gl.ColorMask(b, b, b, b);
}
} // namespace

GLTexture* GLRenderer::FetchPolygonTexture(const Polygon3D& p) {
    auto* t = static_cast<GLTexture*>(TextureCacheMap_Find(p.textureParameters, p.texturePalette));
    if (!t)
        t = static_cast<GLTexture*>(
            TextureCacheMap_Add(std::make_unique<GLTexture>(p.textureParameters, p.texturePalette)));
    t->isEnabled = (t->format != 0 && textureEnabled && t->IsUsable()) ? 1 : 0;
    if (t->isUnpackNeeded && t->isEnabled) {
        const u64 factor = (textureScalingFactor == 2 || textureScalingFactor == 4) && upscaleBuffer
                               ? textureScalingFactor
                               : 1;
        t->Load(*this, t->loadedScale != factor);
    }
    return t;
}

void GLRenderer::ApplyPolygonState(const Polygon3D& p, bool translucent, bool configure, bool backFacing) {
    gl.DepthFunc(DepthEqual(p) ? GL_EQUAL : GL_LESS);
    if (configure) {
        const u32 id = p.PolygonId();
        if (p.Mode() == 3) {
            if (emulateShadowPolygon) {
                if (id == 0)
                    Stencil(GL_ALWAYS, 0x80, 0x80, GL_KEEP, GL_REPLACE, GL_KEEP);
                else
                    Stencil(GL_NOTEQUAL, (GLint)id, 0x3F, GL_ZERO, GL_KEEP, GL_KEEP);
                gl.StencilMask(0x80);
                ColorWrites(false);
                gl.DepthMask(GL_FALSE);
            }
        } else {
            if (translucent)
                Stencil(GL_NOTEQUAL, (GLint)(id | 0x40), 0x7F, GL_KEEP, GL_KEEP, GL_REPLACE);
            else
                Stencil(GL_ALWAYS, (GLint)id, 0x3F, GL_KEEP, GL_KEEP, GL_REPLACE);
            gl.StencilMask(0xFF);
            ColorWrites(true);
            gl.DepthMask(translucent && !NewDepth(p) ? GL_FALSE : GL_TRUE);
        }
    }
    if (FixedFunction()) {
        // Decal keeps the vertex alpha and blends by the texel's; toon, highlight and shadow
        // polygons are modulated (the toon table is a program's).
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, p.Mode() == 1 ? GL_DECAL : GL_MODULATE);
        return;
    }
    const GeometryUniforms& u = CurrentUniforms();
    gl.Uniform1f(u.depthOffset, 0.0f);
    // Drawn from the row table, the polygon's values come with its vertices.
    if (DrawsFromRowTable()) return;
    gl.Uniform1i(u.mode, (GLint)p.Mode());
    gl.Uniform1i(u.enableFog, (p.polygonAttributes >> 15) & 1);
    gl.Uniform1f(u.alpha, p.IsWireframe() ? 1.0f : (float)p.Alpha() / 31.0f);
    gl.Uniform1i(u.id, (GLint)p.PolygonId());
    gl.Uniform1i(u.isWireframe, p.IsWireframe() ? 1 : 0);
    gl.Uniform1i(u.setNewDepth, NewDepth(p) ? 1 : 0);
    gl.Uniform1i(u.isBackFacing, backFacing ? 1 : 0);
}

void GLRenderer::ApplyPolygonTexture(u64 clippedIndex) {
    const GLTexture* t = TextureOf(clippedIndex);
    const bool sampled = t && t->isEnabled && t->name;
    if (FixedFunction()) {
        if (!sampled) {
            gl.Disable(GL_TEXTURE_2D);
            return;
        }
        // The texel coordinates of the vertex arrays into the texture's unit square, a 256th of a
        // texel on: a pixel whose coordinate is a whole texel takes that texel, as the console's
        // does, whatever the rounding of the interpolation.
        gl.Enable(GL_TEXTURE_2D);
        const GLfloat bias = 1.0f / 256.0f;
        const GLfloat scale[16] = {t->invWidth, 0, 0, 0, 0, t->invHeight,       0,
                                   0,           0, 0, 1, 0, bias * t->invWidth, bias * t->invHeight,
                                   0,           1};
        gl.MatrixMode(GL_TEXTURE);
        gl.LoadMatrixf(scale);
        gl.MatrixMode(GL_MODELVIEW);
    } else {
        const GeometryUniforms& u = CurrentUniforms();
        gl.Uniform1i(u.enableTexture, sampled ? 1 : 0);
        gl.Uniform1i(u.singleBitAlpha, sampled && t->format != 1 && t->format != 6 ? 1 : 0);
        if (t) gl.Uniform2f(u.texScale, t->invWidth, t->invHeight);
        if (!sampled) return;
    }
    const u32 param = t->textureParam;
    gl.BindTexture(GL_TEXTURE_2D, t->name);
    const GLint mirrored = caps.mirroredRepeat;
    auto wrap = [mirrored](bool repeat, bool flip) {
        return !repeat ? GL_CLAMP_TO_EDGE : flip ? mirrored : GL_REPEAT;
    };
    GLint wrapS = wrap((param >> 16) & 1, (param >> 18) & 1),
          wrapT = wrap((param >> 17) & 1, (param >> 19) & 1);
    if (!FixedFunction()) {
        // The programs wrap the nearest texel themselves (smoothing filters across the sampler's wrap).
        auto code = [](GLint w) { return w == GL_CLAMP_TO_EDGE ? 0.0f : w == GL_REPEAT ? 1.0f : 2.0f; };
        const GeometryUniforms& u = CurrentUniforms();
        const float scale = (float)(t->loadedScale ? t->loadedScale : 1);
        gl.Uniform2f(u.texWrap, code(wrapS), code(wrapT));
        gl.Uniform2f(u.texTexels, (float)t->width * scale, (float)t->height * scale);
        if (!textureSmoothing) wrapS = wrapT = GL_REPEAT;
    }
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
    if (textureSmoothing) {
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                         t->loadedScale > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        if (caps.anisotropy)
            gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, caps.maxAnisotropy);
    } else {
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (caps.anisotropy) gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    }
    const_cast<GLTexture*>(t)->age = 0;
}

void GLRenderer::DrawShadowVolume(GLsizei count, u64 first, bool depthEqual, bool newDepth, bool translucent,
                                  u32 id) {
    const bool tolerance = depthEqual && ndsDepthCalculation && !FixedFunction();
    if (id == 0) {
        // The shadow mask: bit 7 where the volume lies behind the drawn picture.
        if (tolerance) {
            SetDepthOffset(-DEPTH_TOLERANCE);
            gl.DepthFunc(GL_LEQUAL);
            Stencil(GL_ALWAYS, 0x80, 0x80, GL_KEEP, GL_REPLACE, GL_KEEP);
            gl.StencilMask(0x80);
            Draw(count, first);
            SetDepthOffset(DEPTH_TOLERANCE);
            gl.DepthFunc(GL_GEQUAL);
            Stencil(GL_NOTEQUAL, 0x80, 0x80, GL_KEEP, GL_REPLACE, GL_KEEP);
            Draw(count, first);
            SetDepthOffset(0.0f);
        } else {
            Draw(count, first);
        }
        return;
    }
    if (tolerance) {
        SetDepthOffset(-DEPTH_TOLERANCE);
        gl.DepthFunc(GL_LEQUAL);
        Stencil(GL_EQUAL, 0x80, 0x80, GL_ZERO, GL_ZERO, GL_KEEP);
        gl.StencilMask(0x80);
        Draw(count, first);
        SetDepthOffset(DEPTH_TOLERANCE);
        gl.DepthFunc(GL_GEQUAL);
        Draw(count, first);
        SetDepthOffset(0.0f);
        gl.DepthFunc(GL_ALWAYS);
        Stencil(GL_NOTEQUAL, (GLint)id, 0x3F, GL_ZERO, GL_ZERO, GL_KEEP);
        Draw(count, first);
    } else {
        Draw(count, first);
    }
    GLint reference = (GLint)(id | 0x80);
    if (translucent) {
        Stencil(GL_NOTEQUAL, (GLint)(id | 0xC0), 0x7F, GL_ZERO, GL_KEEP, GL_KEEP);
        gl.StencilMask(0x80);
        Draw(count, first);
        reference = (GLint)(id | 0xC0);
    }
    Stencil(GL_EQUAL, reference, 0x80, GL_KEEP, GL_KEEP, GL_REPLACE);
    gl.StencilMask(0x7F);
    Draw(count, first);
    Stencil(GL_EQUAL, 0x80, 0x80, GL_ZERO, GL_KEEP, GL_ZERO);
    gl.StencilMask(0x80);
    ColorWrites(true);
    gl.DepthMask(translucent && !newDepth ? GL_FALSE : GL_TRUE);
    SetUniformBool(&GeometryUniforms::drawShadow, true);
    Draw(count, first);
    SetUniformBool(&GeometryUniforms::drawShadow, false);
    Stencil(GL_NOTEQUAL, (GLint)id, 0x3F, GL_ZERO, GL_KEEP, GL_KEEP);
    gl.StencilMask(0x80);
    ColorWrites(false);
    gl.DepthMask(GL_FALSE);
}

void GLRenderer::DrawBatch(PolygonPass pass, const Polygon3D& p, bool frontFacing, GLsizei count, u64 first) {
    const u32 id = p.PolygonId();
    // The depth tolerance and the facing rule need the programs' depth and uniforms.
    const bool tolerance = DepthEqual(p) && ndsDepthCalculation && !FixedFunction();
    const bool facing = depthLEqualFacing && !FixedFunction();
    auto draw = [&] { Draw(count, first); };
    auto opaqueTexels = [&](bool on) { SetUniformBool(&GeometryUniforms::drawOpaque, on); };
    // Draws only where the polygon's depth matches the stored one when the facing rule asks.
    auto preDraw = [&] {
        if (!facing || !frontFacing) return;
        gl.DepthFunc(GL_EQUAL);
        SetUniformBool(&GeometryUniforms::depthEqualsTest, true);
        draw();
        gl.DepthFunc(GL_LESS);
        SetUniformBool(&GeometryUniforms::depthEqualsTest, false);
    };
    // The mark bit (7, or 6 beside the edge flags) set exactly where the polygon lies within the
    // tolerance of the stored depth: lowered by it the polygon must not be behind (LEQUAL),
    // raised by it not in front (GEQUAL).
    auto markWithinTolerance = [&](bool alsoOpaqueTexels, GLuint mark = 0x80) {
        ColorWrites(false);
        gl.DepthMask(GL_FALSE);
        SetDepthOffset(-DEPTH_TOLERANCE);
        gl.DepthFunc(GL_LEQUAL);
        Stencil(GL_ALWAYS, (GLint)mark, mark, GL_ZERO, GL_ZERO, GL_REPLACE);
        gl.StencilMask(mark);
        draw();
        if (alsoOpaqueTexels) {
            opaqueTexels(true);
            draw();
            opaqueTexels(false);
        }
        SetDepthOffset(DEPTH_TOLERANCE);
        gl.DepthFunc(GL_GEQUAL);
        Stencil(GL_EQUAL, (GLint)mark, mark, GL_ZERO, GL_ZERO, GL_KEEP);
        draw();
        if (alsoOpaqueTexels) {
            opaqueTexels(true);
            draw();
            opaqueTexels(false);
        }
        SetDepthOffset(0.0f);
        gl.DepthFunc(GL_ALWAYS);
    };

    if (p.Mode() == 3) {
        if (pass != POLYGON_PASS_ZERO_DST_ALPHA && emulateShadowPolygon)
            DrawShadowVolume(count, first, DepthEqual(p), NewDepth(p), pass == POLYGON_PASS_TRANSLUCENT, id);
        return;
    }
    const bool alphaTextured = AlphaTextured(p);
    if (pass == POLYGON_PASS_ZERO_DST_ALPHA) {
        preDraw();
        draw();
        if (alphaTextured && OpaqueAlpha(p)) {
            opaqueTexels(true);
            preDraw();
            draw();
            opaqueTexels(false);
        }
        return;
    }
    if (pass == POLYGON_PASS_OPAQUE) {
        if (alphaTextured) opaqueTexels(true);
        if (edgesOverEdges) {
            DrawOpaqueWithEdgeFlags(
                p, tolerance, [&] { markWithinTolerance(false, 0x40); }, count, first);
        } else if (tolerance) {
            markWithinTolerance(false);
            ColorWrites(true);
            gl.DepthMask(GL_TRUE);
            Stencil(GL_EQUAL, (GLint)(id | 0x80), 0x80, GL_KEEP, GL_KEEP, GL_REPLACE);
            gl.StencilMask(0x7F);
            draw();
            ColorWrites(false);
            gl.DepthMask(GL_FALSE);
            Stencil(GL_ALWAYS, 0x80, 0x80, GL_KEEP, GL_KEEP, GL_ZERO);
            gl.StencilMask(0x80);
            draw();
            Stencil(GL_ALWAYS, (GLint)id, 0x3F, GL_KEEP, GL_KEEP, GL_REPLACE);
            gl.StencilMask(0xFF);
            ColorWrites(true);
            gl.DepthMask(GL_TRUE);
            gl.DepthFunc(GL_EQUAL);
        } else if (facing) {
            if (!frontFacing) {
                gl.StencilFunc(GL_ALWAYS, (GLint)(id | 0x40), 0x40);
                draw();
                gl.StencilFunc(GL_ALWAYS, (GLint)id, 0x3F);
            } else {
                gl.DepthFunc(GL_EQUAL);
                gl.StencilFunc(GL_EQUAL, (GLint)(id | 0x40), 0x40);
                draw();
                ColorWrites(false);
                gl.DepthMask(GL_FALSE);
                gl.StencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
                gl.StencilMask(0x40);
                draw();
                ColorWrites(true);
                gl.DepthMask(GL_TRUE);
                gl.DepthFunc(GL_LESS);
                Stencil(GL_ALWAYS, (GLint)id, 0x3F, GL_KEEP, GL_KEEP, GL_REPLACE);
                gl.StencilMask(0xFF);
                draw();
            }
        } else {
            draw();
        }
        if (alphaTextured) opaqueTexels(false);
        return;
    }
    // Translucent.
    const GLboolean depthWrites = NewDepth(p) ? GL_TRUE : GL_FALSE;
    if (tolerance) {
        markWithinTolerance(alphaTextured && OpaqueAlpha(p));
        Stencil(GL_NOTEQUAL, (GLint)(id | 0x40), 0x7F, GL_ZERO, GL_ZERO, GL_KEEP);
        gl.StencilMask(0x80);
        draw();
        ColorWrites(true);
        gl.DepthMask(depthWrites);
        Stencil(GL_EQUAL, (GLint)(id | 0xC0), 0x80, GL_KEEP, GL_KEEP, GL_REPLACE);
        gl.StencilMask(0x7F);
        draw();
        if (alphaTextured && OpaqueAlpha(p)) {
            gl.StencilFunc(GL_EQUAL, (GLint)(id | 0x80), 0x80);
            gl.DepthMask(GL_TRUE);
            opaqueTexels(true);
            draw();
            opaqueTexels(false);
        }
        ColorWrites(false);
        gl.DepthMask(GL_FALSE);
        Stencil(GL_ALWAYS, 0x80, 0x80, GL_KEEP, GL_KEEP, GL_ZERO);
        gl.StencilMask(0x80);
        draw();
        if (alphaTextured && OpaqueAlpha(p)) {
            opaqueTexels(true);
            draw();
            opaqueTexels(false);
        }
        Stencil(GL_NOTEQUAL, (GLint)(id | 0x40), 0x7F, GL_KEEP, GL_KEEP, GL_REPLACE);
        gl.StencilMask(0xFF);
        ColorWrites(true);
        gl.DepthMask(depthWrites);
        gl.DepthFunc(GL_EQUAL);
        return;
    }
    preDraw();
    draw();
    if (!alphaTextured || !OpaqueAlpha(p) || FixedFunction()) return;
    // The opaque texels of an opaque-alpha polygon are drawn as opaque, with its ID and depth.
    Stencil(GL_ALWAYS, (GLint)id, 0x3F, GL_KEEP, GL_KEEP, GL_REPLACE);
    gl.DepthMask(GL_TRUE);
    opaqueTexels(true);
    preDraw();
    draw();
    opaqueTexels(false);
    Stencil(GL_NOTEQUAL, (GLint)(id | 0x40), 0x7F, GL_KEEP, GL_KEEP, GL_REPLACE);
    gl.DepthMask(depthWrites);
}

template <typename MarkWithinTolerance>
void GLRenderer::DrawOpaqueWithEdgeFlags(const Polygon3D& p, bool tolerance, MarkWithinTolerance mark,
                                         GLsizei count, u64 first) {
    const GLint id = (GLint)p.PolygonId(), flag = (GLint)STENCIL_EDGE_FLAG;
    auto pixels = [&](GLint which) { gl.Uniform1i(CurrentUniforms().edgePixels, which); };
    // The edge pixels and those inside them, each with its edge flag (and the polygon's ID).
    auto drawFlagged = [&](GLenum func, GLint markBit, GLuint funcMask) {
        pixels(EDGE_PIXELS_EDGES);
        Stencil(func, id | markBit | flag, funcMask, GL_KEEP, GL_KEEP, GL_REPLACE);
        Draw(count, first);
        pixels(EDGE_PIXELS_INSIDE);
        Stencil(func, id | markBit, funcMask, GL_KEEP, GL_KEEP, GL_REPLACE);
        Draw(count, first);
    };
    if (!tolerance) {
        // First the edge pixels over flagged ones that fail the depth test, with the depth
        // kept; the test then fails there for the rest of the polygon.
        const bool equal = DepthEqual(p);
        pixels(EDGE_PIXELS_OVER);
        gl.DepthFunc(equal ? GL_NOTEQUAL : GL_GEQUAL);
        gl.DepthMask(GL_FALSE);
        Stencil(GL_EQUAL, id | flag, (GLuint)flag, GL_KEEP, GL_KEEP, GL_REPLACE);
        gl.StencilMask(0x3F);
        Draw(count, first);
        gl.DepthFunc(equal ? GL_EQUAL : GL_LESS);
        gl.DepthMask(GL_TRUE);
        gl.StencilMask(0xFF);
        drawFlagged(GL_ALWAYS, 0, 0x3F);
    } else {
        // Bit 6 marks the pixels within the tolerance (the facing rule is off): those drawn
        // with their depth; then the edge pixels over flagged ones outside it, the depth kept.
        constexpr GLint MARK = 0x40;
        mark();
        ColorWrites(true);
        gl.DepthMask(GL_TRUE);
        gl.StencilMask(0x3F | STENCIL_EDGE_FLAG);
        drawFlagged(GL_EQUAL, MARK, MARK);
        pixels(EDGE_PIXELS_OVER);
        gl.DepthMask(GL_FALSE);
        Stencil(GL_EQUAL, id | flag, MARK | flag, GL_KEEP, GL_KEEP, GL_REPLACE);
        gl.StencilMask(0x3F);
        Draw(count, first);
        ColorWrites(false);
        pixels(EDGE_PIXELS_ALL);
        Stencil(GL_ALWAYS, 0, MARK, GL_KEEP, GL_KEEP, GL_ZERO);
        gl.StencilMask(MARK);
        Draw(count, first);
        ColorWrites(true);
        gl.DepthMask(GL_TRUE);
        gl.DepthFunc(GL_EQUAL);
    }
    pixels(EDGE_PIXELS_ALL);
    Stencil(GL_ALWAYS, id, 0x3F, GL_KEEP, GL_KEEP, GL_REPLACE);
    gl.StencilMask(0xFF);
}

void GLRenderer::DrawPolygonRange(PolygonPass pass, u64 first, u64 last, u64& vertexOffset) {
    if (clippedPolygonCount == 0) return;
    if (last > clippedPolygonCount - 1) last = clippedPolygonCount - 1;
    if (last < first) return;
    const u64 polygonCount = frameLists->polygonListCount;
    auto polygonAt = [&](u64 i) -> const Polygon3D& {
        const u16 pi = clippedPolygons[i].polygonIndex;
        return polygons[pi < polygonCount ? pi : 0];
    };
    const bool translucent = pass != POLYGON_PASS_OPAQUE;
    const bool configure = pass != POLYGON_PASS_ZERO_DST_ALPHA;
    // What polygons drawn by one call share besides the texture. Each polygon's own state and
    // facing; from the row table (the values with the vertices) only what sets the GL state and
    // the draws of DrawBatch: the ID where the stencil takes it (translucent polygons of one ID
    // do not overlap; opaque IDs are read by shadows and the facing rule), depth writes, the
    // draws of opaque texels. Shadows and depth-equal polygons keep their own.
    const bool rows = DrawsFromRowTable();
    const bool facing = depthLEqualFacing && !FixedFunction();
    auto keyOf = [&](u64 i) -> u64 {
        const Polygon3D& p = polygonAt(i);
        const u64 back = clippedPolygons[i].backFacing != 0 ? 1 : 0;
        if (!rows || p.Mode() == 3 || DepthEqual(p)) return (u64)p.polygonAttributes << 1 | back;
        u64 k = (u64)1 << 40 | (facing ? back : 0);
        if (pass == POLYGON_PASS_OPAQUE)
            return k | ((frameHasShadows || facing) ? (u64)p.PolygonId() << 3 : 0);
        k |= (u64)OpaqueAlpha(p) << 1;
        if (pass == POLYGON_PASS_TRANSLUCENT) k |= (u64)NewDepth(p) << 2 | (u64)p.PolygonId() << 3;
        return k;
    };
    // The range's first polygon sets the whole state: the program may have changed since the
    // last range, and its uniforms are its own.
    const Polygon3D& p0 = polygonAt(first);
    u64 lastKey = keyOf(first);
    ApplyPolygonState(p0, translucent, configure, clippedPolygons[first].backFacing != 0);
    ApplyPolygonTexture(first);
    u32 lastParam = p0.textureParameters, lastPalette = p0.texturePalette;
    u64 batchStart = polygonFirstVertex[first];
    GLsizei batchCount = 0;
    // Edge flags are read pixel by pixel in polygon order: the polygons of an opaque batch lie
    // in cells apart (the grid's rows as bits of columns).
    const bool apart = edgesOverEdges && pass == POLYGON_PASS_OPAQUE;
    u32 grid[EDGE_GRID_ROWS] = {};
    auto columns = [](const PolygonCells& c) { return (u32)((2ull << c.right) - (1ull << c.left)); };
    auto overlaps = [&](u64 i) {
        const PolygonCells& c = polygonCells[i];
        for (u32 r = c.top; r <= c.bottom && c.left <= c.right; ++r)
            if (grid[r] & columns(c)) return true;
        return false;
    };
    auto occupy = [&](u64 i) {
        const PolygonCells& c = polygonCells[i];
        for (u32 r = c.top; r <= c.bottom && c.left <= c.right; ++r)
            grid[r] |= columns(c);
    };
    for (u64 i = first; i <= last; ++i) {
        const Polygon3D& p = polygonAt(i);
        const bool backFacing = clippedPolygons[i].backFacing != 0;
        const u64 key = keyOf(i);
        if (key != lastKey) {
            lastKey = key;
            ApplyPolygonState(p, translucent, configure, backFacing);
        }
        if (p.textureParameters != lastParam || p.texturePalette != lastPalette) {
            ApplyPolygonTexture(i);
            lastParam = p.textureParameters;
            lastPalette = p.texturePalette;
        }
        batchCount += (GLsizei)polygonVertexCount[i];
        if (apart) occupy(i);
        if (i + 1 <= last) {
            const Polygon3D& n = polygonAt(i + 1);
            if (keyOf(i + 1) == lastKey && n.textureParameters == lastParam &&
                n.texturePalette == lastPalette && !(apart && overlaps(i + 1)))
                continue;
        }
        if (batchCount > 0) DrawBatch(pass, p, !backFacing, batchCount, batchStart);
        batchStart += (u64)batchCount;
        batchCount = 0;
        if (apart) std::fill(std::begin(grid), std::end(grid), 0u);
    }
    vertexOffset = batchStart;
}
