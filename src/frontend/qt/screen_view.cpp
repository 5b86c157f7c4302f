#include "frontend/qt/screen_view.h"

#include <QMouseEvent>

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
varying vec2 uv;
void main() {
    gl_FragColor = vec4(texture2D(screens, uv).rgb, 1.0);
}
)";
#ifndef GL_UNSIGNED_SHORT_1_5_5_5_REV
#define GL_UNSIGNED_SHORT_1_5_5_5_REV 0x8366
#endif
#ifndef GL_UNSIGNED_INT_8_8_8_8_REV
#define GL_UNSIGNED_INT_8_8_8_8_REV 0x8367
#endif
} // namespace

ScreenView::ScreenView(FramePages& p, DisplayLayout& l, QWidget* parent) : QOpenGLWidget(parent), pages(p), layout(l) {
    setMinimumSize(64, 48);
    setFocusPolicy(Qt::StrongFocus);
    Relayout();
}

ScreenView::~ScreenView() {
    makeCurrent();
    if (texture) glDeleteTextures(1, &texture);
    doneCurrent();
}

void ScreenView::Relayout() {
    const qreal dpr = devicePixelRatioF();
    const LayoutRect area{0, 0, (s32)(width() * dpr), (s32)(height() * dpr)};
    ComputeScreenRects(layout, area, rects);
    update();
}

void ScreenView::initializeGL() {
    initializeOpenGLFunctions();
    program.addShaderFromSourceCode(QOpenGLShader::Vertex, VERTEX_SHADER);
    program.addShaderFromSourceCode(QOpenGLShader::Fragment, FRAGMENT_SHADER);
    program.bindAttributeLocation("position", 0);
    program.bindAttributeLocation("texCoord", 1);
    program.link();
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void ScreenView::resizeGL(int, int) {
    Relayout();
}

void ScreenView::DrawScreen(const LayoutRect& d, int screen, int vw, int vh) {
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
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void ScreenView::paintGL() {
    const qreal dpr = devicePixelRatioF();
    const int vw = (int)(width() * dpr), vh = (int)(height() * dpr);
    glViewport(0, 0, vw, vh);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (rects.gap.Width() > 0 && rects.gap.Height() > 0) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(rects.gap.left, vh - rects.gap.bottom, rects.gap.Width(), rects.gap.Height());
        glClearColor((gapColor & 0xFF) / 255.0f, ((gapColor >> 8) & 0xFF) / 255.0f, ((gapColor >> 16) & 0xFF) / 255.0f,
                     1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    const FramePages::Page* page = pages.Acquire();
    if (!page) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    if (appliedLinear != linearFilter) {
        appliedLinear = linearFilter;
        const GLint f = linearFilter ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    }
    const GLenum type = page->rgba8888 ? GL_UNSIGNED_INT_8_8_8_8_REV : GL_UNSIGNED_SHORT_1_5_5_5_REV;
    glPixelStorei(GL_UNPACK_ALIGNMENT, page->rgba8888 ? 4 : 2);
    if (page->width != texWidth || page->height * 2 != texHeight || page->rgba8888 != texRgba8888) {
        texWidth = page->width;
        texHeight = page->height * 2;
        texRgba8888 = page->rgba8888;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)texWidth, (GLsizei)texHeight, 0, GL_RGBA, type,
                     page->pixels.data());
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, (GLsizei)texWidth, (GLsizei)texHeight, GL_RGBA, type,
                        page->pixels.data());
    }
    presentedSerial = page->serial;
    mainOnUpper = page->upperEngine == 0;

    const int first = FirstDrawnScreen(layout, mainOnUpper);
    program.bind();
    program.setUniformValue("screens", 0);
    DrawScreen(rects.dest1, first, vw, vh);
    if (layout.layout != LAYOUT_ONE_SCREEN) DrawScreen(rects.dest2, first ^ 1, vw, vh);
    program.release();
}

void ScreenView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    stylusDown = true;
    const qreal dpr = devicePixelRatioF();
    emit StylusAt((int)(e->position().x() * dpr), (int)(e->position().y() * dpr), true);
}

void ScreenView::mouseMoveEvent(QMouseEvent* e) {
    if (!stylusDown) return;
    const qreal dpr = devicePixelRatioF();
    emit StylusAt((int)(e->position().x() * dpr), (int)(e->position().y() * dpr), true);
}

void ScreenView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    stylusDown = false;
    emit StylusAt(0, 0, false);
}
