// The OpenGL renderer's frame output: two pages in host memory filled from pixel pack buffers.
// A finished frame is converted on the GPU when the 2D engine wants RGBA6665, its read into the
// page's pack buffer starts at once, and the pixels are collected when the page is taken.
#include <algorithm>
#include <cstring>

#include "opengl/gl_context.h"
#include "opengl/gl_renderer.h"
#include "opengl/gl_version.h"
#include "utils/aligned_alloc.h"

namespace {
// 49152 pixels, so each native page and its pack buffer take 196608 bytes.
constexpr u64 NATIVE_PIXELS = 256 * 192;
}

// GL calls here and in AllocatePages go out without BEGINGL, so the context must already be
// current. The conversion program is looked up once: if it is built later, this object keeps
// converting on the CPU.
GLFrameOutput::GLFrameOutput(GLRenderer& r, u64 w, u64 h) : owner(r) {
    format = PIXEL_FORMAT_RGBA8888;
    gpuConversion = r.outputProgram.program != 0;
    StoreSize(w, h);
    if (r.caps.pixelBuffers) {
        gl.GenBuffers(2, packBuffers);
        gl.GenBuffers(2, nativePackBuffers);
    }
    usable = AllocatePages();
}

GLFrameOutput::~GLFrameOutput() {
    if (owner.caps.pixelBuffers) {
        gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        gl.DeleteBuffers(2, packBuffers);
        gl.DeleteBuffers(2, nativePackBuffers);
    }
    FreePages();
}

// Carves one block into six areas: both 32-bit pages, both 16-bit pages, then both native pages.
// Only the block itself is ever freed. StoreSize must run first, because the offsets come from the
// byte sizes. On failure it returns before touching any page pointer or state, which SetSize
// relies on.
bool GLFrameOutput::AllocatePages() {
    const u64 bytes = 2 * byteSize32 + 2 * byteSize16 + 2 * NATIVE_PIXELS * 4;
    block = AllocAlignedPage(bytes);
    if (!block) return false;
    // A page read before any frame was finished gives zeros.
    std::memset(block, 0, bytes);
    u8* p = static_cast<u8*>(block);
    for (int i = 0; i < 2; ++i) {
        pages32[i] = reinterpret_cast<u32*>(p + i * byteSize32);
        pages16[i] = reinterpret_cast<u16*>(p + 2 * byteSize32 + i * byteSize16);
        nativePages[i] = reinterpret_cast<u32*>(p + 2 * byteSize32 + 2 * byteSize16 + i * NATIVE_PIXELS * 4);
        pageState[i] = PAGE_FREE;
        readPending[i] = false;
        if (!owner.caps.pixelBuffers) continue;
        gl.BindBuffer(GL_PIXEL_PACK_BUFFER, packBuffers[i]);
        // The null pointer reserves storage without filling it. After a resize the same buffer
        // names get new storage of the new size.
        gl.BufferData(GL_PIXEL_PACK_BUFFER, (GLsizeiptr)byteSize32, nullptr, GL_STREAM_READ);
        gl.BindBuffer(GL_PIXEL_PACK_BUFFER, nativePackBuffers[i]);
        gl.BufferData(GL_PIXEL_PACK_BUFFER, (GLsizeiptr)(NATIVE_PIXELS * 4), nullptr, GL_STREAM_READ);
    }
    if (owner.caps.pixelBuffers) gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    drawingPage = readyPage = readPage16 = readPage32 = PAGE_NONE;
    return true;
}

void GLFrameOutput::FreePages() {
    FreeAligned(block);
    block = nullptr;
    for (int i = 0; i < 2; ++i) {
        pages32[i] = nullptr;
        pages16[i] = nullptr;
        nativePages[i] = nullptr;
        pageState[i] = PAGE_ABSENT;
        readPending[i] = false;
    }
}

// Returns 0 on success or when nothing changes, 1 on a zero dimension or failed allocation. A real
// resize drops finished frames and frees the old block, so page pointers obtained earlier must not
// be used afterwards.
u32 GLFrameOutput::SetSize(u64 w, u64 h) {
    if (w == 0 || h == 0) return 1;
    if (w == width && h == height && block) return 0;
    const u64 oldW = width, oldH = height;
    void* oldBlock = block;
    block = nullptr;
    StoreSize(w, h);
    if (!AllocatePages()) {
        // The old pages stay as they were.
        block = oldBlock;
        StoreSize(oldW, oldH);
        return 1;
    }
    FreeAligned(oldBlock);
    return 0;
}

// Starts the read of a finished page; CollectPage completes it. The context must be current.
void GLFrameOutput::FinishRenderPage(u64 index) {
    if (index > 1 || pageState[index] == PAGE_ABSENT) return;
    Gfx3DFrameOutputBase::FinishRenderPage(index);
    GLRenderer& r = this->owner;
    const bool convert = gpuConversion && format == PIXEL_FORMAT_RGBA6665;
    gl.BindFramebuffer(GL_FRAMEBUFFER, r.fboRender);
    if (convert) {
        // RGBA6665 into the working attachment, read from there.
        gl.UseProgram(r.outputProgram.program);
        const GLenum target = GL_COLOR_ATTACHMENT1;
        gl.DrawBuffer(target);
        gl.Viewport(0, 0, (GLsizei)width, (GLsizei)height);
        // The quad has to replace every pixel, so nothing may reject or mix its output. These
        // settings and the viewport stay changed on return, so later drawing must set its own.
        gl.Disable(GL_DEPTH_TEST);
        gl.Disable(GL_STENCIL_TEST);
        gl.Disable(GL_BLEND);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.BindVertexArray(r.quadVao);
        gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        gl.BindVertexArray(0);
    }
    const GLenum source = convert ? GL_COLOR_ATTACHMENT1 : GL_COLOR_ATTACHMENT0;
    // Remembers whether this page was already converted, since the format may change before the
    // page is collected.
    readFormatOfPage[index] = convert ? 1 : 0;
    gl.ReadBuffer(source);
    // Rows of 4-byte pixels then follow each other without padding, as the page layout expects.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    // Without pixel buffers the read waits for the frame, straight into the page.
    const bool async = r.caps.pixelBuffers;
    // With a pack buffer bound, the last ReadPixels argument is an offset into it, so null means
    // its start and the call need not wait for the pixels.
    if (async) gl.BindBuffer(GL_PIXEL_PACK_BUFFER, packBuffers[index]);
    gl.ReadPixels(0, 0, (GLsizei)width, (GLsizei)height, GL_RGBA, GL_UNSIGNED_BYTE,
                  async ? nullptr : pages32[index]);
    if (width != 256 || height != 192) {
        // What the machine reads of the picture (capture, states) is the console's 256x192.
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, r.fboRender);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, r.fboNative);
        gl.ReadBuffer(source);
        const GLenum native = GL_COLOR_ATTACHMENT0;
        gl.DrawBuffer(native);
        // GL_NEAREST copies existing pixels instead of blending neighbours, so no new colours
        // appear.
        gl.BlitFramebuffer(0, 0, (GLint)width, (GLint)height, 0, 0, 256, 192, GL_COLOR_BUFFER_BIT,
                           GL_NEAREST);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, r.fboNative);
        gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
        if (async) gl.BindBuffer(GL_PIXEL_PACK_BUFFER, nativePackBuffers[index]);
        gl.ReadPixels(0, 0, 256, 192, GL_RGBA, GL_UNSIGNED_BYTE, async ? nullptr : nativePages[index]);
    }
    // Left bound, it would make a later ReadPixels into host memory treat its pointer as a buffer
    // offset.
    if (async) gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, r.fboRender);
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    readPending[index] = true;
}

// Completes a pending read once. Clearing the flag first matters for the in-place conversion: a
// second pass would shift a channel again, taking 0x80 to 0x20 and then to 0x08.
void GLFrameOutput::CollectPage(u64 page) {
    if (page > 1 || !readPending[page] || !pages32[page]) return;
    readPending[page] = false;
    const bool convert = format == PIXEL_FORMAT_RGBA6665 && readFormatOfPage[page] == 0;
    if (!owner.caps.pixelBuffers) {
        // Read at once when finished: only the conversion is left, in place.
        if (convert) {
            OpenGL_ConvertRgba8888To6665(pages32[page], pages32[page], pixelCount);
            if (width != 256 || height != 192)
                OpenGL_ConvertRgba8888To6665(nativePages[page], nativePages[page], NATIVE_PIXELS);
        }
        return;
    }
    auto collect = [&](GLuint buffer, u32* dst, u64 count) {
        gl.BindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        // Mapping waits until the GPU has finished writing the buffer.
        const void* mapped = gl.MapBufferRange ? gl.MapBufferRange(GL_PIXEL_PACK_BUFFER, 0,
                                                                   (GLsizeiptr)(count * 4), GL_MAP_READ_BIT)
                                               : gl.MapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
        if (!mapped) {
            // A failed map gives a blank page instead of an older frame's pixels.
            std::memset(dst, 0, count * 4);
        } else if (convert) {
            OpenGL_ConvertRgba8888To6665(static_cast<const u32*>(mapped), dst, count);
        } else {
            std::memcpy(dst, mapped, count * 4);
        }
        if (mapped) gl.UnmapBuffer(GL_PIXEL_PACK_BUFFER);
    };
    collect(packBuffers[page], pages32[page], pixelCount);
    if (width != 256 || height != 192) collect(nativePackBuffers[page], nativePages[page], NATIVE_PIXELS);
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

u64 GLFrameOutput::AcquireRead32() {
    const u64 page = Gfx3DFrameOutputBase::AcquireRead32();
    // If BEGINGL fails the flag stays set, so a later call tries again.
    if (page < 2 && readPending[page] && BEGINGL()) {
        CollectPage(page);
        ENDGL();
    }
    return page;
}

// Gives a pointer only while the page is held by the 32-bit reader, null otherwise.
const u32* GLFrameOutput::NativePage() const {
    return readPage32 < 2 && pageState[readPage32] == PAGE_BEING_READ ? nativePages[readPage32] : nullptr;
}

u32 GLFrameOutput::ClearFramebuffer() {
    for (int i = 0; i < 2; ++i) {
        // A read still pending would otherwise be collected later over the zeros.
        readPending[i] = false;
        if (pages32[i]) std::memset(pages32[i], 0, byteSize32);
        if (pages16[i]) std::memset(pages16[i], 0, byteSize16);
        if (nativePages[i]) std::memset(nativePages[i], 0, NATIVE_PIXELS * 4);
    }
    return 0;
}

// With nativeRgba8888 set, source holds 256x192 RGBA8888 pixels; otherwise it must hold byteSize32
// bytes already in the current size and format. Returns 2 without a source or a free page.
u32 GLFrameOutput::LoadFramebuffer(u32* source, bool nativeRgba8888) {
    // A restored frame goes into the ready page and is handed to the readers at once; the caller's
    // buffer is never changed.
    if (!source) return 2;
    if (readyPage >= 2) {
        const u64 page = AcquireRenderPage();
        if (page >= 2) return 2;
        // The base version only moves the page state; this class's own would start a GPU read over
        // the restored pixels.
        Gfx3DFrameOutputBase::FinishRenderPage(page);
    }
    const u64 page = readyPage;
    // Keeps AcquireRead32 below from replacing the restored picture with an earlier read.
    readPending[page] = false;
    u32* target = pages32[page];
    if (!nativeRgba8888) {
        std::memcpy(target, source, byteSize32);
    } else {
        // Whole-number scale, at least 1. At width 512 sx is 2, so x = 5 takes column 2; at width
        // 600 sx is still 2, and columns from 512 on repeat column 255.
        const u64 sx = std::max<u64>(width / 256, 1), sy = std::max<u64>(height / 192, 1);
        for (u64 y = 0; y < height; ++y) {
            const u32* line = source + std::min<u64>(y / sy, 191) * 256;
            for (u64 x = 0; x < width; ++x) {
                const u32 p = line[std::min<u64>(x / sx, 255)];
                // Drops two bits per colour and three of alpha; the mask removes bits shifted in
                // from the neighbouring byte. 0xFF804020 becomes 0x1F201008.
                target[y * width + x] =
                    format == PIXEL_FORMAT_RGBA6665 ? ((p >> 2) & 0x003F3F3Fu) | (p >> 27) << 24 : p;
            }
        }
        if (format == PIXEL_FORMAT_RGBA6665)
            OpenGL_ConvertRgba8888To6665(source, nativePages[page], NATIVE_PIXELS);
        else
            std::memcpy(nativePages[page], source, NATIVE_PIXELS * 4);
    }
    AcquireRead32();
    AcquireRead16();
    return 0;
}
