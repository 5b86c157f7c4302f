#include "frontend/qt/screen_view.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <vector>

#include "system/video_filter.h"

namespace {
const char* VERTEX_SHADER = R"(
attribute vec2 position;
attribute vec2 texCoord;
varying vec2 uv;
void main() {
    uv = texCoord;
    gl_Position = vec4(position, 0.0, 1.0);
}
)";
const char* FRAGMENT_SHADER = R"(
uniform sampler2D screens;
uniform float backlight;
varying vec2 uv;
void main() {
    gl_FragColor = vec4(texture2D(screens, uv).rgb * backlight, 1.0);
}
)";
// The overlay keeps its alpha: it is blended over the screens.
const char* OVERLAY_SHADER = R"(
uniform sampler2D screens;
varying vec2 uv;
void main() {
    gl_FragColor = texture2D(screens, uv);
}
)";
#ifndef GL_UNSIGNED_INT_8_8_8_8_REV
#define GL_UNSIGNED_INT_8_8_8_8_REV 0x8367
#endif

// One screen into its rectangle, turned clockwise by the rotation.
void DrawScreen(QOpenGLFunctions& gl, QOpenGLShaderProgram& program, const DisplayLayout& layout,
                const LayoutRect& d, int screen, int vw, int vh) {
    if (d.Width() <= 0 || d.Height() <= 0) return;
    // Texture corners of the screen: top-left, top-right, bottom-right, bottom-left.
    const float v0 = screen ? 0.5f : 0.0f, v1 = v0 + 0.5f;
    const float corner[4][2] = {{0, v0}, {1, v0}, {1, v1}, {0, v1}};
    // A picture turned clockwise by r shows, at each view corner, the corner r/90 places back.
    const int turn = (int)(layout.layout == LAYOUT_VERTICAL ? layout.rotation / 90 : 0) & 3;
    auto nx = [&](s32 x) { return 2.0f * (float)x / (float)vw - 1.0f; };
    auto ny = [&](s32 y) { return 1.0f - 2.0f * (float)y / (float)vh; };
    const float pos[4][2] = {{nx(d.left), ny(d.top)},
                             {nx(d.right), ny(d.top)},
                             {nx(d.right), ny(d.bottom)},
                             {nx(d.left), ny(d.bottom)}};
    GLfloat verts[4 * 4];
    const int order[4] = {0, 1, 3, 2}; // triangle strip
    for (int i = 0; i < 4; i++) {
        const int k = order[i];
        const int src = (k - turn + 4) & 3;
        verts[i * 4 + 0] = pos[k][0];
        verts[i * 4 + 1] = pos[k][1];
        verts[i * 4 + 2] = corner[src][0];
        verts[i * 4 + 3] = corner[src][1];
    }
    program.enableAttributeArray(0);
    program.enableAttributeArray(1);
    program.setAttributeArray(0, GL_FLOAT, verts, 2, 4 * sizeof(GLfloat));
    program.setAttributeArray(1, GL_FLOAT, verts + 2, 2, 4 * sizeof(GLfloat));
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}
} // namespace

ScreenView::ScreenView(FramePages& p, DisplayLayout& l, bool vsync) : pages(p), layout(l) {
    setSurfaceType(QWindow::OpenGLSurface);
    QSurfaceFormat format;
    format.setAlphaBufferSize(8);
    // Without vertical sync the emulation keeps the time and a frame is never held for the display.
    format.setSwapInterval(vsync ? 1 : 0);
    setFormat(format);
    create();
    context = std::make_unique<QOpenGLContext>();
    context->setFormat(format);
    context->create();
    shownLayout = layout;
    thread.reset(QThread::create([this] { DisplayThread(); }));
    context->moveToThread(thread.get());
    thread->start();
}

ScreenView::~ScreenView() {
    StopDisplayThread();
    context.reset();
}

void ScreenView::StopDisplayThread() {
    if (!thread) return;
    {
        std::lock_guard<std::mutex> hold(settings);
        quit = true;
    }
    wake.notify_one();
    // The thread's own word that it let go of the view and the context, before they are reused
    // or freed: QThread::wait synchronises inside Qt, where the thread sanitizer cannot see it.
    {
        std::unique_lock<std::mutex> hold(settings);
        wake.wait(hold, [this] { return displayDone; });
    }
    thread->wait();
    thread.reset();
}

void ScreenView::Relayout() {
    const qreal dpr = devicePixelRatio();
    const int w = (int)(width() * dpr), h = (int)(height() * dpr);
    ScreenRects r;
    ComputeScreenRects(layout, {0, 0, w, h}, r);
    {
        std::lock_guard<std::mutex> hold(settings);
        shownLayout = layout;
        rects = r;
        viewWidth = w;
        viewHeight = h;
        presentRequested = true;
    }
    wake.notify_one();
}

ScreenRects ScreenView::Rects() {
    std::lock_guard<std::mutex> hold(settings);
    return rects;
}

void ScreenView::SetTextureFilter(bool linear) {
    std::lock_guard<std::mutex> hold(settings);
    linearFilter = linear;
    presentRequested = true;
    wake.notify_one();
}

void ScreenView::SetGapColor(u32 colorRef) {
    std::lock_guard<std::mutex> hold(settings);
    gapColor = colorRef;
    presentRequested = true;
    wake.notify_one();
}

void ScreenView::SetFilterType(u32 type) {
    std::lock_guard<std::mutex> hold(settings);
    filterType = type < FILTER_TYPE_COUNT ? type : FILTER_NONE;
    presentRequested = true;
    wake.notify_one();
}

void ScreenView::RequestPresent() {
    bool first;
    {
        std::lock_guard<std::mutex> hold(settings);
        first = !presentRequested;
        presentRequested = true;
    }
    // A request already pending has woken the display thread, which waits for its 60th of a
    // second: waking it for every frame of a fast forward cost the emulation a tenth of its speed.
    if (first) wake.notify_one();
}

// What the display thread keeps between presentations: its GL objects, the texture's size and
// kind, and the video filter's state.
struct ScreenView::Presenter {
    QOpenGLFunctions gl;
    bool ready = false;
    std::unique_ptr<QOpenGLShaderProgram> program;
    std::unique_ptr<QOpenGLShaderProgram> overlayProgram;
    GLuint texture = 0, overlayTexture = 0;
    bool overlaySized = false;
    u32 texWidth = 0, texHeight = 0;
    int texFormat = -1; // 1 the page's 32-bit pixels, 2 widened or filtered ones
    // The video filter runs here, on the display thread: the emulation never waits for it.
    FrameFilter filter;
    u32 appliedFilter = FILTER_NONE;
    bool filterFailed = false;
    std::vector<u32> filteredRgba;
    bool appliedLinear = false;
};

// What one presentation shows, as the main thread set it.
struct ScreenView::Shown {
    DisplayLayout layout;
    ScreenRects r;
    int vw = 0, vh = 0;
    bool linear = false;
    u32 gap = 0;
    u32 filter = 0;
};

void ScreenView::DisplayThread() {
    Presenter p;
    Shown shown;
    auto lastPresent = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    while (NextPresentation(shown, lastPresent)) {
        if (shown.vw <= 0 || shown.vh <= 0 || !context->makeCurrent(this)) continue;
        if (!p.ready) SetUpPresenter(p);
        Present(p, shown);
        context->swapBuffers(this);
        context->doneCurrent();
        presentations.fetch_add(1, std::memory_order_relaxed);
    }
    FreePresenter(p);
    // The context goes back to the main thread, which deletes it.
    context->moveToThread(QGuiApplication::instance()->thread());
    // Told under the lock: once it is released the view may go.
    std::lock_guard<std::mutex> hold(settings);
    displayDone = true;
    wake.notify_all();
}

bool ScreenView::NextPresentation(Shown& s, std::chrono::steady_clock::time_point& lastPresent) {
    std::unique_lock<std::mutex> hold(settings);
    wake.wait(hold, [this] { return quit || (presentRequested && exposed); });
    if (quit) return false;
    // At most one presentation per 60th of a second: in fast forward the frames in between are
    // not shown, and the display leaves the processors to the emulation.
    const auto due = lastPresent + std::chrono::microseconds(16600);
    if (std::chrono::steady_clock::now() < due && wake.wait_until(hold, due, [this] { return quit; }))
        return false;
    lastPresent = std::chrono::steady_clock::now();
    presentRequested = false;
    s.layout = shownLayout;
    s.r = rects;
    s.vw = viewWidth;
    s.vh = viewHeight;
    s.linear = linearFilter;
    s.gap = gapColor;
    s.filter = filterType;
    return true;
}

void ScreenView::SetUpPresenter(Presenter& p) {
    QOpenGLFunctions& gl = p.gl;
    gl.initializeOpenGLFunctions();
    p.program = std::make_unique<QOpenGLShaderProgram>();
    p.program->addShaderFromSourceCode(QOpenGLShader::Vertex, VERTEX_SHADER);
    p.program->addShaderFromSourceCode(QOpenGLShader::Fragment, FRAGMENT_SHADER);
    p.program->bindAttributeLocation("position", 0);
    p.program->bindAttributeLocation("texCoord", 1);
    p.program->link();
    p.overlayProgram = std::make_unique<QOpenGLShaderProgram>();
    p.overlayProgram->addShaderFromSourceCode(QOpenGLShader::Vertex, VERTEX_SHADER);
    p.overlayProgram->addShaderFromSourceCode(QOpenGLShader::Fragment, OVERLAY_SHADER);
    p.overlayProgram->bindAttributeLocation("position", 0);
    p.overlayProgram->bindAttributeLocation("texCoord", 1);
    p.overlayProgram->link();
    for (GLuint* t : {&p.overlayTexture, &p.texture}) {
        gl.glGenTextures(1, t);
        gl.glBindTexture(GL_TEXTURE_2D, *t);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    p.ready = true;
}

// One presentation: the background and the gap, then the newest page's screens and overlay.
void ScreenView::Present(Presenter& p, const Shown& s) {
    QOpenGLFunctions& gl = p.gl;
    gl.glViewport(0, 0, s.vw, s.vh);
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glClearColor(0, 0, 0, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    const ScreenRects& r = s.r;
    if (r.gap.Width() > 0 && r.gap.Height() > 0) {
        gl.glEnable(GL_SCISSOR_TEST);
        gl.glScissor(r.gap.left, s.vh - r.gap.bottom, r.gap.Width(), r.gap.Height());
        gl.glClearColor((s.gap & 0xFF) / 255.0f, ((s.gap >> 8) & 0xFF) / 255.0f,
                        ((s.gap >> 16) & 0xFF) / 255.0f, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        gl.glDisable(GL_SCISSOR_TEST);
    }
    const FramePages::Page* page = pages.Acquire();
    if (!page) return;
    UploadPage(p, *page, s);
    DrawPage(p, *page, s);
}

// The page's screens into the texture: filtered where a filter is chosen and its buffers can be
// had, widened from 16 bits, or as they are.
void ScreenView::UploadPage(Presenter& p, const FramePages::Page& page, const Shown& s) {
    QOpenGLFunctions& gl = p.gl;
    gl.glBindTexture(GL_TEXTURE_2D, p.texture);
    if (p.appliedLinear != s.linear) {
        p.appliedLinear = s.linear;
        const GLint f = s.linear ? GL_LINEAR : GL_NEAREST;
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    }
    // The filter's buffers follow the page's size and the chosen type; a filter whose buffers
    // cannot be had leaves the picture unfiltered.
    bool filtered = false;
    if (s.filter != p.appliedFilter) {
        p.appliedFilter = s.filter;
        p.filterFailed = false;
    }
    FrameFilter& filter = p.filter;
    if (p.appliedFilter != FILTER_NONE && !p.filterFailed && page.width % 256 == 0 && page.width > 0 &&
        page.height * 4 == page.width * 3) {
        filter.SetResolutionFactor((s32)(page.width / 256));
        filter.SetFilterType(p.appliedFilter);
        std::string error;
        if (!filter.BuffersMatch() && !filter.AllocateBuffers(error)) {
            std::fprintf(stderr, "vexlora: the video filter is off: %s\n", error.c_str());
            p.filterFailed = true;
        } else {
            PageToArgb(page, filter.srcPixels);
            filtered = filter.ApplyFilter();
        }
    }
    // A 16-bit page is widened here as the runner widens its screenshots ((c << 3) | (c >> 2)):
    // the driver's own widening rounds some channels one step higher.
    const bool widened = filtered || !page.rgba8888;
    if (filtered) {
        // Into the byte order of the 32-bit pages (red first), which every GL takes.
        const size_t n = (size_t)filter.ShownWidth() * (size_t)filter.ShownHeight();
        p.filteredRgba.resize(n);
        ArgbToRgba(filter.ShownPixels(), p.filteredRgba.data(), n);
    } else if (widened) {
        p.filteredRgba.resize((size_t)page.width * page.height * 2);
        PageToRgba(page, p.filteredRgba.data());
    }
    const int format = widened ? 2 : 1;
    const u32 w = filtered ? (u32)filter.ShownWidth() : page.width;
    const u32 h = filtered ? (u32)filter.ShownHeight() : page.height * 2;
    const void* pixels = widened ? (const void*)p.filteredRgba.data() : (const void*)page.pixels.data();
    const GLenum type = GL_UNSIGNED_INT_8_8_8_8_REV;
    const GLenum order = GL_RGBA;
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (w != p.texWidth || h != p.texHeight || format != p.texFormat) {
        p.texWidth = w;
        p.texHeight = h;
        p.texFormat = format;
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)p.texWidth, (GLsizei)p.texHeight, 0, order, type,
                        pixels);
    } else {
        gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, (GLsizei)p.texWidth, (GLsizei)p.texHeight, order, type,
                           pixels);
    }
}

// The screens in their places, each as dim as the game's backlight left it, and the overlay over
// the screens it belongs to.
void ScreenView::DrawPage(Presenter& p, const FramePages::Page& page, const Shown& s) {
    QOpenGLFunctions& gl = p.gl;
    const bool mainUp = page.upperEngine == 0;
    mainOnUpper.store(mainUp, std::memory_order_relaxed);
    const int first = FirstDrawnScreen(s.layout, mainUp);
    p.program->bind();
    p.program->setUniformValue("screens", 0);
    const auto brightness = [&](int screen) {
        const float b = page.backlight[screen];
        return b < 0.0f ? 0.0f : b > 1.0f ? 1.0f : b;
    };
    p.program->setUniformValue("backlight", brightness(first));
    DrawScreen(gl, *p.program, s.layout, s.r.dest1, first, s.vw, s.vh);
    p.program->setUniformValue("backlight", brightness(first ^ 1));
    if (s.layout.layout != LAYOUT_ONE_SCREEN)
        DrawScreen(gl, *p.program, s.layout, s.r.dest2, first ^ 1, s.vw, s.vh);
    p.program->release();
    // The upper screen's overlay is the overlay's top half.
    if (!page.hasOverlay ||
        page.overlay.size() != (size_t)FramePages::OVERLAY_WIDTH * FramePages::OVERLAY_HEIGHT)
        return;
    gl.glBindTexture(GL_TEXTURE_2D, p.overlayTexture);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (!p.overlaySized) {
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, FramePages::OVERLAY_WIDTH, FramePages::OVERLAY_HEIGHT, 0,
                        GL_RGBA, GL_UNSIGNED_BYTE, page.overlay.data());
        p.overlaySized = true;
    } else {
        gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, FramePages::OVERLAY_WIDTH, FramePages::OVERLAY_HEIGHT,
                           GL_RGBA, GL_UNSIGNED_BYTE, page.overlay.data());
    }
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    p.overlayProgram->bind();
    p.overlayProgram->setUniformValue("screens", 0);
    DrawScreen(gl, *p.overlayProgram, s.layout, s.r.dest1, first, s.vw, s.vh);
    if (s.layout.layout != LAYOUT_ONE_SCREEN)
        DrawScreen(gl, *p.overlayProgram, s.layout, s.r.dest2, first ^ 1, s.vw, s.vh);
    p.overlayProgram->release();
    gl.glDisable(GL_BLEND);
}

void ScreenView::FreePresenter(Presenter& p) {
    if (p.ready && context->makeCurrent(this)) {
        p.gl.glDeleteTextures(1, &p.texture);
        p.gl.glDeleteTextures(1, &p.overlayTexture);
        p.program.reset();
        p.overlayProgram.reset();
        context->doneCurrent();
    } else {
        // Without the context their GL objects cannot be freed here; they are left as they are.
        (void)p.program.release();
        (void)p.overlayProgram.release();
    }
}

void ScreenView::exposeEvent(QExposeEvent*) {
    {
        std::lock_guard<std::mutex> hold(settings);
        exposed = isExposed();
        presentRequested = true;
    }
    wake.notify_one();
}

void ScreenView::resizeEvent(QResizeEvent*) {
    const qreal dpr = devicePixelRatio();
    emit Resized((int)(width() * dpr), (int)(height() * dpr));
    Relayout();
}

bool ScreenView::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* d = static_cast<QDropEvent*>(e);
        if (d->mimeData()->hasUrls()) d->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        const QList<QUrl> urls = d->mimeData()->urls();
        d->acceptProposedAction();
        // Only the first of several files.
        if (!urls.isEmpty()) emit FileDropped(urls.first().toLocalFile());
        return true;
    }
    default:
        return QWindow::event(e);
    }
}

void ScreenView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    stylusDown = true;
    const qreal dpr = devicePixelRatio();
    emit StylusAt((int)(e->position().x() * dpr), (int)(e->position().y() * dpr), true);
}

void ScreenView::mouseMoveEvent(QMouseEvent* e) {
    emit PointerMoved();
    if (!stylusDown) return;
    const qreal dpr = devicePixelRatio();
    emit StylusAt((int)(e->position().x() * dpr), (int)(e->position().y() * dpr), true);
}

void ScreenView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    stylusDown = false;
    emit StylusAt(0, 0, false);
}

void ScreenView::focusInEvent(QFocusEvent*) {
    emit FocusGained();
}
