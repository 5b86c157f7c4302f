#pragma once
// The view that presents both screens through OpenGL: the newest frame page goes into one
// texture, and each screen is drawn into its destination rectangle with the layout's rotation.
// Mouse presses and moves on it become touch-screen input.
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>

#include "frontend/qt/frame_pages.h"
#include "frontend/qt/screen_layout.h"

class ScreenView final : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT
  public:
    ScreenView(FramePages& pages, DisplayLayout& layout, QWidget* parent = nullptr);
    ~ScreenView() override;

    // Recomputes the rectangles for the current size and layout.
    void Relayout();
    const ScreenRects& Rects() const { return rects; }
    void SetTextureFilter(bool linear) { linearFilter = linear; }
    void SetGapColor(u32 colorRef) { gapColor = colorRef; }
    bool MainOnUpper() const { return mainOnUpper; }
    u64 PresentedSerial() const { return presentedSerial; }

  signals:
    // View pixels (device pixels) of a press or drag with the left button; up on release.
    void StylusAt(int x, int y, bool down);

  protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    void DrawScreen(const LayoutRect& dest, int screen, int viewW, int viewH);
    FramePages& pages;
    DisplayLayout& layout;
    ScreenRects rects;
    QOpenGLShaderProgram program;
    GLuint texture = 0;
    u32 texWidth = 0, texHeight = 0;
    bool texRgba8888 = false;
    bool linearFilter = false;
    bool appliedLinear = false;
    u32 gapColor = 0xFFFFFF;
    bool mainOnUpper = true;
    u64 presentedSerial = 0;
    bool stylusDown = false;
};
