// One frame of the OpenGL renderer: geometry upload, clears, the post-processing passes and the
// hand-over to the frame output.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "opengl/gl_context.h"
#include "opengl/gl_renderer.h"
#include "utils/log.h"

namespace {
// Two seconds for the GPU to finish with a ring slot's buffers: longer means it is lost.
constexpr GLuint64 RING_WAIT_NS = 2'000'000'000ull;

// Red in byte 0: each 5-bit channel widened by repeating its top bits.
VL_FORCEINLINE u32 Rgb555To888(u32 c) {
    // A channel of 31 gives 248 | 7 = 255 and one of 16 gives 128 | 4 = 132. Bit 15 is ignored and
    // byte 3 stays 0, left for the caller's alpha.
    u32 out = 0;
    for (u32 k = 0; k < 3; ++k) {
        const u32 v = (c >> (5 * k)) & 0x1F;
        out |= (v << 3 | v >> 2) << (8 * k);
    }
    return out;
}

// Masks the value itself, so a caller can shift a packed colour and pass it with the higher
// channels still in place. 31 gives exactly 1.0.
VL_FORCEINLINE float Channel5(u32 c) {
    return (float)(c & 0x1F) / 31.0f;
}
} // namespace

void GLRenderer::SelectGeometryProgram(u8 flags) {
    // Recorded on the fixed-function path too. The mask works as a range limit only while the
    // program count is a power of two.
    programFlags = flags & (GEOMETRY_PROGRAM_COUNT - 1);
    if (FixedFunction()) return;
    const GeometryUniforms& u = CurrentUniforms();
    gl.UseProgram(geometry[GeometryProgramOf(programFlags)].program);
    // Uniform values belong to the bound program, so each selection sends the frame's values again
    // and puts the per-draw switches back to 0. A caller that wants one of them on sets it after
    // this call.
    gl.Uniform1f(u.alphaTestRef, alphaTestRef);
    gl.Uniform1i(u.enableAlphaTest, (programFlags & PROGRAM_ALPHA_TEST) ? 1 : 0);
    gl.Uniform1i(u.toonShadingMode, (programFlags & PROGRAM_HIGHLIGHT) ? 1 : 0);
    gl.Uniform1i(u.drawOpaque, 0);
    gl.Uniform1i(u.depthEqualsTest, 0);
    gl.Uniform1i(u.drawShadow, 0);
    if (DrawsFromRowTable()) gl.Uniform1f(u.rowTableRows, frameRowTableRows);
}

// Draw buffers are state of the bound framebuffer. This has to follow both a change of the low
// three program flags, which pick one of eight lists, and any step that left other draw buffers
// set.
void GLRenderer::SetDrawBuffersOfFlags() {
    if (FixedFunction())
        gl.DrawBuffer(GL_COLOR_ATTACHMENT0);
    else
        gl.DrawBuffers(4, DRAW_BUFFER_LISTS[programFlags & 7]);
}

void GLRenderer::SetDepthOffset(float offset) {
    // Writes to the bound program, so the offset must be set again after another program is
    // selected.
    if (!FixedFunction()) gl.Uniform1f(CurrentUniforms().depthOffset, offset);
}

// The caller names the uniform by its member, and the location comes from the current program's
// own set.
void GLRenderer::SetUniformBool(GLint GeometryUniforms::*which, bool value) {
    if (!FixedFunction()) gl.Uniform1i(CurrentUniforms().*which, value ? 1 : 0);
}

void GLRenderer::UploadLookupTables(const Gfx3DRenderState& state, bool toonNeeded) {
    gl.ActiveTexture(GL_TEXTURE0 + UNIT_LOOKUP);
    if (fogEnabled) {
        u8 density[32];
        for (u32 i = 0; i < 32; ++i) {
            const u8 v = state.fogTable[i] & 0x7F;
            // Doubling spreads 7 bits over a byte: 64 becomes 128 and 126 becomes 252. 127 would
            // stop at 254, so it is raised to 255 to mean full density.
            density[i] = v == 127 ? 255 : (u8)(v * 2);
        }
        gl.BindTexture(GL_TEXTURE_2D, texFogDensity);
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 32, 1, GL_RED, GL_UNSIGNED_BYTE, density);
    }
    if (edgeMarkEnabled) {
        // Byte 3 is the alpha: 0x80, about one half, with antialiasing, and full otherwise.
        u32 colors[8];
        for (u32 i = 0; i < 8; ++i)
            colors[i] = Rgb555To888(state.edgeColors[i]) | (antialias ? 0x80000000u : 0xFF000000u);
        gl.BindTexture(GL_TEXTURE_2D, texEdgeColor);
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 8, 1, GL_RGBA, GL_UNSIGNED_BYTE, colors);
    }
    // Last of the three, so the toon table is what stays bound to the lookup unit while polygons
    // are drawn; PostProcess binds the other two again itself. The colours go up unconverted,
    // since this packed type also has red in the low five bits.
    if (toonNeeded) {
        gl.BindTexture(GL_TEXTURE_2D, texToon);
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 32, 1, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV,
                         state.toonTable);
    }
    gl.ActiveTexture(GL_TEXTURE0);
}

u32 GLRenderer::StartFrame(const Gfx3DRenderState& state, const GeometryLists3D& lists) {
    // Success leaves this bracket open until CloseFrame ends it. A frame whose polygons cannot be
    // drawn still returns OPENGL_ERROR_NONE, with frameDrawable false, so the clear and the
    // hand-over go on.
    if (!BEGINGL()) return OPENGL_ERROR_BEGIN_FAILED;
    // Only the address is kept, so the lists must stay alive and unchanged until the polygons are
    // drawn.
    frameLists = &lists;
    const u32 d = state.disp3dControl;
    // The counts are bounded by the lists' capacities whatever a restored state holds.
    clippedPolygonCount = std::min<u64>(lists.clippedPolygonCount, CLIPPED_POLYGON_CAPACITY);
    // Also the index of the first translucent polygon: the opaque ones come first, and the rest
    // run up to the total.
    opaquePolygonCount = std::min<u64>(lists.opaquePolygonCount, clippedPolygonCount);
    clippedPolygons = lists.clippedPolygons;
    polygons = lists.polygonList;
    alphaBlending = (d & DISP3DCNT_ALPHA_BLEND) != 0;
    antialias = (d & DISP3DCNT_ANTI_ALIAS) != 0;
    fogAlphaOnly = (d & DISP3DCNT_FOG_ALPHA_ONLY) != 0;
    // The programs tell a run's edge pixels apart from the row table; the facing rule holds
    // stencil bit 6, which the depth tolerance then needs beside the edge flags.
    edgesOverEdges = (d & DISP3DCNT_EDGE_MARK) != 0 && DrawsFromRowTable() && !depthLEqualFacing;
    clearPolyId = clearAttributes.opaquePolyId;
    // Scales a 24-bit depth to 0 to 1, with 0xFFFFFF giving 1.0.
    clearDepthF = (float)clearAttributes.depth / 16777215.0f;
    alphaTestRef = (float)(state.alphaTestRef & 0x1F) / 31.0f;
    // Cleared further down by a lost fence or a missing program; DrawPolygonLists and PostProcess
    // then leave the polygons out.
    frameDrawable = true;
    // The programs and texture units are the context's, shared with the other size's renderer:
    // this size's uniforms and targets.
    if (nativeTwin || isNativeTwin) {
        if (!FixedFunction()) SetSizeUniforms();
        const GLuint units[][2] = {{UNIT_WORKING, texWorking},
                                   {UNIT_DEPTH, texDepthStencil},
                                   {UNIT_COLOR, texColor},
                                   {UNIT_POLY_ID, texPolyId},
                                   {UNIT_FOG_ATTRIBUTES, texFogAttr},
                                   {UNIT_CLEAR_COLOR, texClearColor},
                                   {UNIT_CLEAR_DEPTH, texClearDepth},
                                   {UNIT_CLEAR_FOG, texClearFog}};
        for (const auto& [unit, texture] : units) {
            gl.ActiveTexture(GL_TEXTURE0 + unit);
            gl.BindTexture(GL_TEXTURE_2D, texture);
        }
        gl.ActiveTexture(GL_TEXTURE0);
    }

    if (clippedPolygonCount > 0 && !FixedFunction()) {
        // The ring slot the GPU read three frames ago: wait until it is done with it.
        ringSlot = caps.coreProfile ? (ringSlot + 1) % GL_GEOMETRY_RING_SLOTS : 0;
        // Null for a slot not used before, and without a core profile, where EndGeometryPass makes
        // no fence and slot 0 serves each frame.
        if (GLsync& fence = ringFences[ringSlot]) {
            // The flush bit sends off commands still queued, without which the fence might never
            // be reached.
            const GLenum r = gl.ClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, RING_WAIT_NS);
            // Deleted whatever the wait returned, as a fence is waited for once and
            // EndGeometryPass stores a new one in the slot.
            gl.DeleteSync(fence);
            fence = nullptr;
            if (r != GL_ALREADY_SIGNALED && r != GL_CONDITION_SATISFIED) {
                GL_LOG("OpenGL: The GPU did not release its geometry buffers; the frame is skipped.\n");
                frameDrawable = false;
            }
        }
    }
    if (clippedPolygonCount > 0 && frameDrawable) {
        // Bounds the polygon indices below; one past the end falls back to polygon 0 instead of
        // reading beyond the list.
        const u64 polygonCount = std::min<u64>(lists.polygonListCount, POLYGON_LIST_CAPACITY);
        bool toonNeeded = false;
        frameHasShadows = false;
        for (u64 i = 0; i < clippedPolygonCount; ++i) {
            const u16 pi = clippedPolygons[i].polygonIndex;
            const Polygon3D& p = polygons[pi < polygonCount ? pi : 0];
            // Mode 2 calls for the toon table and mode 3 marks a frame with shadows. One such
            // polygon is enough for the whole frame.
            toonNeeded = toonNeeded || p.Mode() == 2;
            frameHasShadows = frameHasShadows || p.Mode() == 3;
            // Indexed by the clipped polygon, not by the polygon it was cut from.
            polygonTexture[i] = warmUpTextures.empty() ? FetchPolygonTexture(p) : WarmUpTextureOf(p);
        }
        // Must come before the uploads below, which send the vertices it builds.
        BuildVertices(state, lists, polygonCount);
        if (FixedFunction()) {
            if (caps.vertexBuffers) UploadVertices();
            // The console's alpha test keeps what reaches the reference; otherwise only
            // transparent fragments are dropped.
            const u32 ref = state.alphaTestRef & 0x1F;
            // A reference of 0 takes the other branch, since "at least 0" would also let fully
            // transparent fragments through. A reference of 16 keeps alpha from 16 / 31, about
            // 0.52, upwards.
            if ((d & DISP3DCNT_ALPHA_TEST) && ref != 0)
                gl.AlphaFunc(GL_GEQUAL, (float)ref / 31.0f);
            else
                gl.AlphaFunc(GL_GREATER, 0.0f);
            programFlags = PROGRAM_OPAQUE;
        } else {
            UploadForShaders(state, toonNeeded);
        }
    } else {
        // No program is selected for such a frame, but the clears still choose their draw buffers
        // by the low three flags, so these are rebuilt from the frame's switches.
        programFlags = (u8)((programFlags & ~7u) | (fogEnabled ? PROGRAM_FOG : 0) |
                            (edgeMarkEnabled ? PROGRAM_EDGE_MARK : 0) | PROGRAM_OPAQUE);
    }
    selectedFbo = multisamplingActive ? fboMsaa : fboRender;
    gl.BindFramebuffer(GL_FRAMEBUFFER, selectedFbo);
    // Assumed until ClearToValues meets a rear plane with alpha. ClearFromImage leaves it set,
    // because single pixels of an image can be transparent.
    needsZeroDstAlphaPass = true;
    // CloseFrame hands the page over only if this is 0 or 1.
    renderSlot = frameOutput->AcquireRenderPage();
    return OPENGL_ERROR_NONE;
}

// The vertices into the ring slot's buffer.
void GLRenderer::UploadVertices() {
    const u64 bytes = vertices.size() * sizeof(GLVertex);
    gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffers[ringSlot]);
    // The storage only grows: 1000 bytes allocate 1500, and later frames of up to 1500 reuse them.
    // The null data reserves the space, and the vertices follow in the call after it.
    if (bytes > vertexBufferBytes[ringSlot]) {
        // Grown with room to spare; the vertex array keeps the buffer, whatever its storage.
        vertexBufferBytes[ringSlot] = bytes + bytes / 2;
        gl.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)vertexBufferBytes[ringSlot], nullptr, GL_STREAM_DRAW);
    }
    if (bytes) gl.BufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)bytes, vertices.data());
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

// The frame's runs into the ring slot's row table, grown with room to spare.
void GLRenderer::UploadRowTable() {
    // A texel holds four floats, so one row takes four times the width. The division drops an
    // incomplete row, so the data has to be filled up to whole rows.
    const u32 rows = (u32)(rowData.size() / (GL_ROW_TABLE_WIDTH * 4));
    GLuint& t = rowTextures[ringSlot];
    gl.ActiveTexture(GL_TEXTURE0 + UNIT_ROW_TABLE);
    // Made on the slot's first use. Nearest filtering returns the stored floats unmixed.
    if (!t) {
        gl.GenTextures(1, &t);
        gl.BindTexture(GL_TEXTURE_2D, t);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    gl.BindTexture(GL_TEXTURE_2D, t);
    if (rows > rowTextureRows[ringSlot]) {
        // 10 rows would grow to 15 and get the minimum of 64; 100 rows get 150.
        rowTextureRows[ringSlot] = std::max<u32>(rows + rows / 2, 64);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, (GLsizei)GL_ROW_TABLE_WIDTH,
                      (GLsizei)rowTextureRows[ringSlot], 0, GL_RGBA, GL_FLOAT, nullptr);
    }
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, (GLsizei)GL_ROW_TABLE_WIDTH, (GLsizei)rows, GL_RGBA, GL_FLOAT,
                     rowData.data());
    gl.ActiveTexture(GL_TEXTURE0);
    // The allocated height, not the rows in use: 100 rows in a texture of 150 give 150. It is set
    // before UploadForShaders selects the program, because the selection sends it as a uniform.
    frameRowTableRows = (float)rowTextureRows[ringSlot];
}

// The vertices into the ring slot, the lookup tables and the frame's variants.
void GLRenderer::UploadForShaders(const Gfx3DRenderState& state, bool toonNeeded) {
    const u32 d = state.disp3dControl;
    UploadVertices();
    if (DrawsFromRowTable()) UploadRowTable();

    if (fogEnabled) {
        // The offset takes bits 0 to 14 and the shift bits 16 to 19, for PostProcess to unpack:
        // offset 0x1000 with shift 3 gives 0x31000.
        fogProgramKey = (state.fogOffset & 0x7FFF) | (u32)(state.fogShift & 0xF) << 16;
        const u32 c = state.fogColor;
        // Red, green and blue start at bits 0, 5 and 10. The alpha starts at bit 16, so bit 15 is
        // skipped.
        fogColor[0] = Channel5(c);
        fogColor[1] = Channel5(c >> 5);
        fogColor[2] = Channel5(c >> 10);
        fogColor[3] = Channel5(c >> 16);
    }
    UploadLookupTables(state, toonNeeded);
    u8 flags = PROGRAM_OPAQUE;
    if (state.swapBuffersParam & SWAP_W_BUFFER) flags |= PROGRAM_W_DEPTH;
    if (textureEnabled) flags |= PROGRAM_TEXTURE;
    if (d & DISP3DCNT_ALPHA_TEST) flags |= PROGRAM_ALPHA_TEST;
    if (d & DISP3DCNT_HIGHLIGHT) flags |= PROGRAM_HIGHLIGHT;
    if (fogEnabled) flags |= PROGRAM_FOG;
    if (edgeMarkEnabled) flags |= PROGRAM_EDGE_MARK;
    // The programs of the opaque, translucent and zero-alpha passes (all built before the first
    // frame; none after a failed rebuild).
    for (const u8 pass : {flags, (u8)(flags & ~PROGRAM_OPAQUE), (u8)(flags & 0xF8)})
        if (!geometry[GeometryProgramOf(pass)].program) frameDrawable = false;
    // Comes after the uploads, as it sends the row count they may have changed. The frame starts
    // with the opaque variant, and DrawPolygonLists switches to the others.
    SelectGeometryProgram(flags);
}

namespace {
// Clears the extra attachments of the bound draw framebuffer as the frame's switches use them.
void ClearAttributeBuffers(bool working, bool edgeMark, bool fog, u8 polyId, bool fogFlag) {
    static const GLenum ALL[4] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                  GL_COLOR_ATTACHMENT3};
    // The index given to ClearBufferfv counts draw buffers and not attachments, and this list
    // makes the two equal. It stays set on return, so the callers choose their draw buffers again.
    gl.DrawBuffers(4, ALL);
    if (working) {
        const GLfloat zero[4] = {0, 0, 0, 0};
        gl.ClearBufferfv(GL_COLOR, 1, zero);
    }
    if (edgeMark) {
        // Scales a polygon ID of 0 to 63 to 0 to 1: 63 is stored as 1.0 and 21 as one third.
        const GLfloat id[4] = {(float)polyId / 63.0f, 0, 0, 1};
        gl.ClearBufferfv(GL_COLOR, 2, id);
    }
    if (fog) {
        const GLfloat f[4] = {fogFlag ? 1.0f : 0.0f, 0, 0, 1};
        gl.ClearBufferfv(GL_COLOR, 3, f);
    }
}

// Clears obey the write masks and the scissor box, so whatever an earlier pass left there would
// keep part of the buffers from being cleared.
void ResetWriteMasks() {
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.DepthMask(GL_TRUE);
    gl.StencilMask(0xFF);
    gl.Disable(GL_SCISSOR_TEST);
}
} // namespace

u32 GLRenderer::ClearToValues(u32 color, const FragmentAttributes& attr) {
    gl.BindFramebuffer(GL_FRAMEBUFFER, selectedFbo);
    ResetWriteMasks();
    // Red, green and blue are 6-bit values in bytes 0 to 2 and the alpha is a 5-bit value in byte
    // 3: 0x1F3F3F3F is opaque white.
    const GLfloat c[4] = {(float)(color & 0x3F) / 63.0f, (float)((color >> 8) & 0x3F) / 63.0f,
                          (float)((color >> 16) & 0x3F) / 63.0f, (float)((color >> 24) & 0x1F) / 31.0f};
    if (FixedFunction()) {
        // Only the colour, depth and stencil buffers are drawn into here.
        gl.DrawBuffer(GL_COLOR_ATTACHMENT0);
        gl.ClearColor(c[0], c[1], c[2], c[3]);
        gl.ClearDepth((double)(attr.depth & 0xFFFFFF) / 16777215.0);
        gl.ClearStencil(attr.opaquePolyId);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        return 0;
    }
    // Goes first, because it leaves all four attachments enabled in order, which makes index 0
    // below the colour attachment.
    ClearAttributeBuffers(depthLEqualFacing, edgeMarkEnabled, fogEnabled, attr.opaquePolyId,
                          attr.isFogged != 0);
    gl.ClearBufferfv(GL_COLOR, 0, c);
    gl.ClearBufferfi(GL_DEPTH_STENCIL, 0, (float)(attr.depth & 0xFFFFFF) / 16777215.0f, attr.opaquePolyId);
    SetDrawBuffersOfFlags();
    // A plain rear plane with some alpha has no empty pixels, so DrawPolygonLists and PostProcess
    // can do without their extra zero-alpha draws.
    needsZeroDstAlphaPass = ((color >> 24) & 0x1F) == 0;
    return 0;
}

void GLRenderer::RefreshClearImage(const u16* color, const u32* depth, const u8* fog, u8 polyId) {
    // The two staging copies take turns: the new depths are packed into one and compared with the
    // other, filled on the call before. The colour is compared with a copy of its own, so an
    // unchanged image costs no upload of either.
    clearStagingIndex ^= 1;
    u32* depthStage = clearDepthStaging[clearStagingIndex];
    u32* fogStage = clearFogStaging[clearStagingIndex];
    // The packed format wants the depth in the top 24 bits and the stencil in the low 8: depth
    // 0xFFFFFF with polygon ID 5 gives 0xFFFFFF05. A changed polygon ID therefore counts as a
    // changed depth image.
    for (u32 i = 0; i < 256 * 192; ++i)
        depthStage[i] = depth[i] << 8 | polyId;
    // The flag goes into red, the lowest byte, and the alpha is full either way.
    if (fogEnabled)
        for (u32 i = 0; i < 256 * 192; ++i)
            fogStage[i] = fog[i] ? 0xFF0000FFu : 0xFF000000u;
    const u32 other = clearStagingIndex ^ 1;
    const bool colorChanged =
        !clearImageUploaded || std::memcmp(lastClearColor, color, sizeof lastClearColor) != 0;
    const bool depthChanged = !clearImageUploaded || std::memcmp(depthStage, clearDepthStaging[other],
                                                                 sizeof clearDepthStaging[0]) != 0;
    const bool fogChanged =
        fogEnabled && (!clearImageUploaded || !clearFogUploaded ||
                       std::memcmp(fogStage, clearFogStaging[other], sizeof clearFogStaging[0]) != 0);
    if (colorChanged) {
        std::memcpy(lastClearColor, color, sizeof lastClearColor);
        gl.ActiveTexture(GL_TEXTURE0 + 8);
        gl.BindTexture(GL_TEXTURE_2D, texClearColor);
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 192, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV, color);
        ++uploadCount;
    }
    if (depthChanged) {
        gl.ActiveTexture(GL_TEXTURE0 + 9);
        gl.BindTexture(GL_TEXTURE_2D, texClearDepth);
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 192, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
                         depthStage);
        ++uploadCount;
    }
    if (fogChanged) {
        gl.ActiveTexture(GL_TEXTURE0 + 10);
        gl.BindTexture(GL_TEXTURE_2D, texClearFog);
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 192, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, fogStage);
        ++uploadCount;
    }
    clearImageUploaded = true;
    clearFogUploaded = clearFogUploaded || fogEnabled;
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
}

// Before the rear-plane image is blitted: depth 1, the stencil to the polygon ID and the extra
// attachments the frame uses.
void GLRenderer::ClearDepthAndAttributes(u8 polyId) {
    // The stencil has to be set here, because the blits of the rear-plane image copy colour and
    // depth only.
    if (FixedFunction()) {
        gl.ClearDepth(1.0);
        gl.ClearStencil(polyId);
        gl.Clear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        return;
    }
    // Fog is passed as off, since ClearFromImage overwrites that whole attachment with the image's
    // flags when fog is in use.
    ClearAttributeBuffers(depthLEqualFacing, edgeMarkEnabled, false, polyId, false);
    gl.ClearBufferfi(GL_DEPTH_STENCIL, 0, 1.0f, polyId);
}

u32 GLRenderer::ClearFromImage(const u16* color, const u32* depth, const u8* fog, u8 polyId) {
    RefreshClearImage(color, depth, fog, polyId);
    // The scissor box limits blits as well as clears.
    ResetWriteMasks();
    const GLint w = (GLint)width, h = (GLint)height;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fboClearImage);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fboRender);
    ClearDepthAndAttributes(polyId);
    if (fogEnabled) {
        // A colour blit copies the one read buffer into each enabled draw buffer, so the fog flags
        // need a blit of their own, from the image's attachment 1 to the frame's attachment 3.
        gl.ReadBuffer(GL_COLOR_ATTACHMENT1);
        const GLenum fogTarget = GL_COLOR_ATTACHMENT3;
        gl.DrawBuffer(fogTarget);
        gl.BlitFramebuffer(0, 0, 256, 192, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.DrawBuffer(GL_COLOR_ATTACHMENT0);
    // Stretches 256 by 192 to the render size. A blit that includes depth is allowed with nearest
    // filtering only.
    gl.BlitFramebuffer(0, 0, 256, 192, 0, 0, w, h, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    if (multisamplingActive && fboMsaaClearImage) {
        DrawClearImageMultisampled(polyId);
    } else if (multisamplingActive) {
        // The render framebuffer already holds the image at full size, so it is copied one to one
        // and all samples of a pixel get the same value.
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fboRender);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fboMsaa);
        ClearDepthAndAttributes(polyId);
        if (fogEnabled) {
            gl.ReadBuffer(GL_COLOR_ATTACHMENT3);
            const GLenum fogTarget = GL_COLOR_ATTACHMENT3;
            gl.DrawBuffer(fogTarget);
            gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
        gl.DrawBuffer(GL_COLOR_ATTACHMENT0);
        gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
    // The blits left other framebuffers bound and a single draw buffer set; the geometry pass
    // needs the frame's own.
    gl.BindFramebuffer(GL_FRAMEBUFFER, selectedFbo);
    SetDrawBuffersOfFlags();
    return 0;
}

// The frame draws into the multisampled buffers: the rear-plane image goes there in one pass,
// every sample of a pixel taking the image's texel.
void GLRenderer::DrawClearImageMultisampled(u8 polyId) {
    gl.BindFramebuffer(GL_FRAMEBUFFER, fboMsaa);
    // Done in the frame's own framebuffer, where the attributes are attachments 1 to 3. The
    // framebuffer bound next has the fog flags at attachment 1 instead.
    ClearAttributeBuffers(depthLEqualFacing, edgeMarkEnabled, false, polyId, false);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fboMsaaClearImage);
    const GLint stencil = polyId;
    // The quad is drawn with the stencil test off, which writes no stencil, so the polygon ID is
    // put there by a clear.
    gl.ClearBufferiv(GL_STENCIL, 0, &stencil);
    const GLenum targets[2] = {GL_COLOR_ATTACHMENT0,
                               fogEnabled ? (GLenum)GL_COLOR_ATTACHMENT1 : (GLenum)GL_NONE};
    gl.DrawBuffers(2, targets);
    gl.Viewport(0, 0, (GLsizei)width, (GLsizei)height);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_STENCIL_TEST);
    // Depth is written only while the test is enabled, so it is on with a comparison that lets
    // every fragment pass.
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_ALWAYS);
    const GLuint units[3][2] = {
        {UNIT_CLEAR_COLOR, texClearColor}, {UNIT_CLEAR_DEPTH, texClearDepth}, {UNIT_CLEAR_FOG, texClearFog}};
    for (const auto& [unit, texture] : units) {
        gl.ActiveTexture(GL_TEXTURE0 + unit);
        gl.BindTexture(GL_TEXTURE_2D, texture);
    }
    gl.ActiveTexture(GL_TEXTURE0);
    gl.UseProgram(clearImageProgram.program);
    BindQuad();
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    UnbindQuad();
    // Back to OpenGL's default, so that the comparison above does not reach later draws.
    gl.DepthFunc(GL_LESS);
}

void GLRenderer::BindGeometryArrays() {
    if (!FixedFunction()) {
        // The vertex array object carries the buffer and layout of its slot, so ringSlot must be
        // the one StartFrame uploaded to.
        gl.BindVertexArray(geometryVaos[ringSlot]);
        return;
    }
    // From the buffer where there is one (offsets), else from host memory.
    if (caps.vertexBuffers) gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffers[0]);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.EnableClientState(GL_COLOR_ARRAY);
    // With a buffer bound, the pointers are offsets and start from null. Without one they are
    // addresses inside the vertices member, which must then not be resized until the draws are
    // done.
    const char* base = caps.vertexBuffers ? nullptr : reinterpret_cast<const char*>(vertices.data());
    gl.VertexPointer(4, GL_FLOAT, sizeof(GLVertex), base + offsetof(GLVertex, x));
    gl.TexCoordPointer(2, GL_FLOAT, sizeof(GLVertex), base + offsetof(GLVertex, s));
    gl.ColorPointer(4, GL_FLOAT, sizeof(GLVertex), base + offsetof(GLVertex, r));
}

void GLRenderer::UnbindGeometryArrays() {
    if (!FixedFunction()) {
        gl.BindVertexArray(0);
        return;
    }
    gl.DisableClientState(GL_VERTEX_ARRAY);
    gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.DisableClientState(GL_COLOR_ARRAY);
    if (caps.vertexBuffers) gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

// Takes the place of the geometry's vertex array, so a pass in the middle of the polygons binds
// the geometry again afterwards.
void GLRenderer::BindQuad() {
    gl.BindVertexArray(quadVao);
}

void GLRenderer::UnbindQuad() {
    gl.BindVertexArray(0);
}

void GLRenderer::BeginGeometryPass() {
    gl.Disable(GL_CULL_FACE);
    gl.Enable(GL_DEPTH_TEST);
    gl.Enable(GL_STENCIL_TEST);
    // The three ways to blend give the same colour and differ in the alpha they leave, depending
    // on what the driver offers.
    if (!alphaBlending) {
        gl.Disable(GL_BLEND);
    } else if (caps.separateBlendFunctions && caps.separateBlendEquations) {
        gl.Enable(GL_BLEND);
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_DST_ALPHA);
        // The alpha becomes the larger of source and destination, as GL_MAX ignores the blend
        // factors.
        gl.BlendEquationSeparate(GL_FUNC_ADD, GL_MAX);
    } else if (caps.separateBlendFunctions) {
        gl.Enable(GL_BLEND);
        // With addition only, the alpha becomes the source plus the destination squared: 0.5 over
        // 0.5 gives 0.5 + 0.25 = 0.75.
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_DST_ALPHA);
    } else {
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.DepthMask(GL_TRUE);
    if (FixedFunction()) {
        // The vertices are clip coordinates already.
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadIdentity();
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadIdentity();
    }
    gl.Viewport(0, 0, (GLsizei)width, (GLsizei)height);
    gl.ActiveTexture(GL_TEXTURE0);
    // The draw buffers and the read buffer set below belong to this framebuffer, so it has to be
    // bound first.
    selectedFbo = multisamplingActive ? fboMsaa : fboRender;
    gl.BindFramebuffer(GL_FRAMEBUFFER, selectedFbo);
    SetDrawBuffersOfFlags();
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    BindGeometryArrays();
}

void GLRenderer::EndGeometryPass() {
    // The masks are opened again below because the polygon passes may leave them narrowed, and
    // later clears and draws obey them. The fence goes last, so that it covers all draws from this
    // slot; StartFrame waits for it when the slot comes round again.
    UnbindGeometryArrays();
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.DepthMask(GL_TRUE);
    if (FixedFunction()) {
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadIdentity();
        gl.MatrixMode(GL_MODELVIEW);
    }
    // The GPU has read this slot's buffers once the commands so far are done.
    if (caps.coreProfile) ringFences[ringSlot] = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

// The multisampled colour into the render framebuffer's colour texture.
void GLRenderer::ResolveMultisampledColor() {
    // Changes both framebuffer bindings, so each caller binds the one it needs afterwards. The
    // rectangles are equal because a multisampled source cannot be scaled.
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fboMsaa);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fboRender);
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.DrawBuffer(GL_COLOR_ATTACHMENT0);
    gl.BlitFramebuffer(0, 0, (GLint)width, (GLint)height, 0, 0, (GLint)width, (GLint)height,
                       GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void GLRenderer::ResolveMultisampled() {
    // Ends with the render framebuffer selected, so a second call in the same frame does nothing.
    if (!multisamplingActive || selectedFbo != fboMsaa) return;
    const GLint w = (GLint)width, h = (GLint)height;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fboMsaa);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fboRender);
    // One attachment per call, since a blit has a single read buffer and the same attachment must
    // receive it.
    auto blit = [&](GLenum attachment, GLbitfield mask) {
        gl.ReadBuffer(attachment);
        gl.DrawBuffer(attachment);
        gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, mask, GL_NEAREST);
    };
    // The polygon IDs and fog attributes are resolved only when the matching post-processing pass
    // will run.
    if (edgeMarkEnabled) blit(GL_COLOR_ATTACHMENT2, GL_COLOR_BUFFER_BIT);
    if (fogEnabled) blit(GL_COLOR_ATTACHMENT3, GL_COLOR_BUFFER_BIT);
    blit(GL_COLOR_ATTACHMENT0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fboRender);
    selectedFbo = fboRender;
}

u32 GLRenderer::DrawPolygonLists() {
    // The rear plane was cleared into the multisampled buffers and still has to be resolved when
    // no polygon is drawn. With per-sample shading CloseFrame does that.
    if (clippedPolygonCount == 0 || !frameDrawable) {
        if (!multisampleShading) ResolveMultisampled();
        return 0;
    }
    BeginGeometryPass();
    // Carries on from the opaque range to the translucent one, so the two must be drawn in this
    // order.
    u64 vertexOffset = 0;
    // The last index is inclusive, so an empty range cannot be expressed, hence the check.
    if (opaquePolygonCount > 0)
        DrawPolygonRange(POLYGON_PASS_OPAQUE, 0, opaquePolygonCount - 1, vertexOffset);
    if (edgesOverEdges && opaquePolygonCount > 0) {
        // The edge flags end with the opaque polygons: bit 7 is the shadows' mask from here on.
        const GLint zero = 0;
        // The mask confines the clear to the flag's bit, and the rest of the stencil keeps its
        // values.
        gl.StencilMask(STENCIL_EDGE_FLAG);
        gl.ClearBufferiv(GL_STENCIL, 0, &zero);
        gl.StencilMask(0xFF);
    }
    if (opaquePolygonCount < clippedPolygonCount) {
        // Translucent polygons use the variant without the opaque flag, which can change the list
        // of draw buffers, so that is set again too.
        SelectGeometryProgram(programFlags & ~PROGRAM_OPAQUE);
        SetDrawBuffersOfFlags();
        if (needsZeroDstAlphaPass && emulateSpecialZeroAlpha) {
            // Drawn by a program: the fixed-function path blends over the empty rear plane too.
            if (!FixedFunction()) ZeroAlphaTranslucentPass(vertexOffset);
        } else if (FixedFunction()) {
            gl.StencilMask(0x40);
            gl.ClearStencil(0);
            gl.Clear(GL_STENCIL_BUFFER_BIT);
            gl.StencilMask(0xFF);
        } else {
            const GLint zero = 0;
            // Only bit 6 is reset before the translucent polygons. ZeroAlphaTranslucentPass
            // finishes with the same clear, so its branch needs none here.
            gl.StencilMask(0x40);
            gl.ClearBufferiv(GL_STENCIL, 0, &zero);
            gl.StencilMask(0xFF);
        }
        DrawPolygonRange(POLYGON_PASS_TRANSLUCENT, opaquePolygonCount, clippedPolygonCount - 1, vertexOffset);
    }
    EndGeometryPass();
    // Per-sample post-processing reads the multisampled buffers themselves.
    if (!multisampleShading) ResolveMultisampled();
    return 0;
}

void GLRenderer::ZeroAlphaTranslucentPass(u64 vertexOffset) {
    // Stencil bit 6 where the colour drawn so far has alpha: elsewhere the translucent polygons
    // are written unblended first, as the console does over an empty background.
    const u8 savedFlags = programFlags;
    // The single-sample program needs the colour drawn so far, so it is resolved first. That
    // changes the bindings, and the frame's own framebuffer is bound again below.
    if (selectedFbo == fboMsaa && !multisampleShading) ResolveMultisampledColor();
    gl.BindFramebuffer(GL_FRAMEBUFFER, selectedFbo);
    UnbindGeometryArrays();
    gl.UseProgram(selectedFbo == fboMsaa && multisampleShading ? msaaZeroAlphaProgram.program
                                                               : zeroAlphaProgram.program);
    gl.Viewport(0, 0, (GLsizei)width, (GLsizei)height);
    gl.Disable(GL_BLEND);
    gl.Enable(GL_STENCIL_TEST);
    gl.Disable(GL_DEPTH_TEST);
    // Each fragment the program keeps sets bit 6, and the mask protects the other bits. With the
    // depth test off, the third operation is the one that applies.
    gl.StencilFunc(GL_ALWAYS, 0x40, 0x40);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    gl.StencilMask(0x40);
    gl.DepthMask(GL_FALSE);
    const GLenum none = GL_NONE;
    // The quad marks the stencil and leaves the colours alone.
    gl.DrawBuffer(none);
    gl.Disable(GL_SCISSOR_TEST);
    BindQuad();
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    UnbindQuad();

    // With the low three flags off, this draw writes colour attachment 0 and none of the
    // attributes.
    SelectGeometryProgram(savedFlags & 0xF8);
    gl.DrawBuffer(GL_COLOR_ATTACHMENT0);
    BindGeometryArrays();
    gl.Enable(GL_DEPTH_TEST);
    // The alpha is left as it was, so the blended pass afterwards still starts from an empty
    // pixel's alpha. Its colour blend then mixes equal colours: at alpha 0.25, a quarter plus
    // three quarters of the same colour gives that colour undimmed.
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    // Passes where bit 6 is clear, which is where nothing with alpha has been drawn.
    gl.StencilFunc(GL_NOTEQUAL, 0x40, 0x40);
    // The translucent pass that follows starts again at the same offset.
    u64 offset = vertexOffset;
    DrawPolygonRange(POLYGON_PASS_ZERO_DST_ALPHA, opaquePolygonCount, clippedPolygonCount - 1, offset);

    // From here on the state goes back to what the translucent pass expects: its program and draw
    // buffers, bit 6 at zero, open masks and the frame's blending.
    SelectGeometryProgram(savedFlags);
    SetDrawBuffersOfFlags();
    const GLint zero = 0;
    gl.StencilMask(0x40);
    gl.ClearBufferiv(GL_STENCIL, 0, &zero);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.DepthMask(GL_TRUE);
    gl.StencilMask(0xFF);
    if (alphaBlending)
        gl.Enable(GL_BLEND);
    else
        gl.Disable(GL_BLEND);
}

u32 GLRenderer::PostProcess() {
    // Edge marking runs before fog, so the fog also falls on the marked edges. A fog program that
    // cannot be built is the one case with a non-zero result.
    if (clippedPolygonCount == 0 || !frameDrawable || (!edgeMarkEnabled && !fogEnabled)) return 0;
    const bool perSample = multisampleShading;
    // With per-sample shading DrawPolygonLists left the multisampled buffers unresolved, and both
    // passes work on them directly.
    gl.BindFramebuffer(GL_FRAMEBUFFER, perSample ? fboMsaa : fboRender);
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.DrawBuffer(GL_COLOR_ATTACHMENT0);
    gl.Viewport(0, 0, (GLsizei)width, (GLsizei)height);
    gl.Disable(GL_DEPTH_TEST);
    BindQuad();
    if (edgeMarkEnabled) {
        gl.ActiveTexture(GL_TEXTURE0 + UNIT_LOOKUP);
        gl.BindTexture(GL_TEXTURE_2D, texEdgeColor);
        gl.ActiveTexture(GL_TEXTURE0);
        // The two programs have their own uniform locations, so the program and its locations are
        // chosen by the same switch.
        auto useEdgeProgram = [&] {
            gl.UseProgram(perSample ? msaaEdgeMarkProgram.program : edgeMarkProgram.program);
            gl.Uniform1i(perSample ? msaaEdgeClearPolyIdLoc : edgeClearPolyIdLoc, clearPolyId);
            gl.Uniform1f(perSample ? msaaEdgeClearDepthLoc : edgeClearDepthLoc, clearDepthF);
        };
        // Over empty pixels the edge colour is first written unblended with the alpha masked, as
        // ZeroAlphaTranslucentPass does for polygons. The blended draw below then meets its own
        // colour there and not that of the empty rear plane.
        if (needsZeroDstAlphaPass && emulateSpecialZeroAlpha) {
            const GLenum none = GL_NONE;
            gl.DrawBuffer(none);
            gl.Disable(GL_BLEND);
            gl.Enable(GL_STENCIL_TEST);
            gl.StencilFunc(GL_ALWAYS, 0x40, 0x40);
            gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
            gl.StencilMask(0x40);
            gl.UseProgram(perSample ? msaaZeroAlphaProgram.program : zeroAlphaProgram.program);
            gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            gl.DrawBuffer(GL_COLOR_ATTACHMENT0);
            useEdgeProgram();
            gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
            gl.StencilFunc(GL_NOTEQUAL, 0x40, 0x40);
            gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        } else {
            useEdgeProgram();
        }
        gl.Enable(GL_BLEND);
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_DST_ALPHA);
        gl.BlendEquationSeparate(GL_FUNC_ADD, GL_MAX);
        gl.Disable(GL_STENCIL_TEST);
        // The blended draw covers the whole picture and may write alpha again, which rises to the
        // larger of the two values.
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    if (fogEnabled) {
        gl.ActiveTexture(GL_TEXTURE0 + UNIT_LOOKUP);
        gl.BindTexture(GL_TEXTURE_2D, texFogDensity);
        gl.ActiveTexture(GL_TEXTURE0);
        // The key tells only the sample mode apart. Offset, step and colour are set for each
        // frame, so a change of fog settings builds no new program.
        const u32 key = perSample ? FOG_KEY_MULTISAMPLED : 0;
        auto it = fogPrograms.find(key);
        if (it == fogPrograms.end()) {
            if (const u32 r = BuildFogProgram(key); r != 0) {
                // The quad's vertex array must not stay bound on the error path either.
                UnbindQuad();
                return r;
            }
            it = fogPrograms.find(key);
        }
        const GLuint fog = it->second.program;
        const u32 offset = fogProgramKey & 0xFFFF, shift = (fogProgramKey >> 16) & 0x1F;
        gl.UseProgram(fog);
        gl.Uniform1i(gl.GetUniformLocation(fog, "stateEnableFogAlphaOnly"), fogAlphaOnly ? 1 : 0);
        gl.Uniform1i(gl.GetUniformLocation(fog, "fogOffset"), (GLint)offset);
        gl.Uniform1f(gl.GetUniformLocation(fog, "fogOffsetF"), (float)offset / 32767.0f);
        // A shift of 0 gives a step of 1024 and a shift of 3 gives 128; from 11 up the step is 0.
        gl.Uniform1i(gl.GetUniformLocation(fog, "fogStep"), (GLint)(1024u >> shift));
        // The program's output serves as the density: the result is fog colour times density plus
        // the old colour times one minus density. A density of 0.25 gives a quarter fog and three
        // quarters picture. The alpha is mixed in the same way with its own density.
        gl.BlendFuncSeparate(GL_CONSTANT_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_CONSTANT_ALPHA,
                             GL_ONE_MINUS_SRC_ALPHA);
        gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        gl.BlendColor(fogColor[0], fogColor[1], fogColor[2], fogColor[3]);
        gl.Disable(GL_DEPTH_TEST);
        gl.Disable(GL_STENCIL_TEST);
        gl.Enable(GL_BLEND);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    UnbindQuad();
    return 0;
}

u32 GLRenderer::CloseFrame() {
    // Per-sample shading put off the resolve until here, so that edge marking and fog could still
    // work on single samples.
    if (renderSlot < 2 && multisampleShading && selectedFbo == fboMsaa) {
        // Only the colour is read from here on.
        ResolveMultisampledColor();
        gl.BindFramebuffer(GL_FRAMEBUFFER, fboRender);
        selectedFbo = fboRender;
    }
    // Comes after the resolve, so that the finished colour is in the render framebuffer. Without a
    // page there is nothing to hand over.
    if (renderSlot < 2) glOutput->FinishRenderPage(renderSlot);
    renderSlot = PAGE_NONE;
    // Kept inside the bracket, so that it runs with the context current.
    TextureCacheMap_EvictAndAge();
    // Ends the bracket that StartFrame opened, so this must run once for each frame that started.
    ENDGL();
    return 0;
}
