#pragma once
// The window that presents both screens through OpenGL. A display thread of its own draws the
// newest frame page when one is published (or the size or layout changed): the emulation never
// waits for the presentation, and the presentation never for the emulation. Mouse presses and
// drags become touch-screen input; keys go to the program like the main window's.
#include <QWindow>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "frontend/qt/frame_pages.h"
#include "frontend/qt/screen_layout.h"

class QOpenGLContext;
class QThread;

class ScreenView final : public QWindow {
    Q_OBJECT
    // Presentations made so far, for the tests (the window dump shows it).
    Q_PROPERTY(qulonglong presentations READ Presentations)
  public:
    // vsync: each presentation waits for the monitor's refresh (fixed for the context's life).
    ScreenView(FramePages& pages, DisplayLayout& layout, bool vsync = false);
    ~ScreenView() override;

    // Recomputes the rectangles for the current size and layout (main thread).
    void Relayout();
    ScreenRects Rects();
    void SetTextureFilter(bool linear);
    void SetGapColor(u32 colorRef);
    // The video filter of the presented screens (FilterType; 0 none).
    void SetFilterType(u32 type);
    bool MainOnUpper() const { return mainOnUpper.load(std::memory_order_relaxed); }
    // Asks the display thread for a presentation.
    void RequestPresent();
    void StopDisplayThread();
    qulonglong Presentations() const { return presentations.load(std::memory_order_relaxed); }

  signals:
    // View pixels (device pixels) of a press or drag with the left button; up on release.
    void StylusAt(int x, int y, bool down);
    // A new size (device pixels), before the layout follows it.
    void Resized(int w, int h);
    // The first of the files dropped on the screens.
    void FileDropped(const QString& path);
    // The pointer moved over the screens (pressed or not).
    void PointerMoved();
    // The keyboard focus came to the screens.
    void FocusGained();

  protected:
    // Files dragged over the screens: the window container keeps them from the main window.
    bool event(QEvent* e) override;
    void exposeEvent(QExposeEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

  private:
    struct Presenter;
    struct Shown;
    // The display thread: presentations until the view stops it, each as set-up, one
    // presentation (upload and draw) and the wait for the next.
    void DisplayThread();
    bool NextPresentation(Shown& s, std::chrono::steady_clock::time_point& lastPresent);
    void SetUpPresenter(Presenter& p);
    void Present(Presenter& p, const Shown& s);
    void UploadPage(Presenter& p, const FramePages::Page& page, const Shown& s);
    void DrawPage(Presenter& p, const FramePages::Page& page, const Shown& s);
    void FreePresenter(Presenter& p);
    FramePages& pages;
    DisplayLayout& layout;

    // Shared with the display thread under `settings`.
    std::mutex settings;
    std::condition_variable wake;
    bool presentRequested = false;
    bool quit = false;
    bool displayDone = false; // the display thread's last touch of the view is behind it
    bool exposed = false;
    DisplayLayout shownLayout;
    ScreenRects rects;
    int viewWidth = 0, viewHeight = 0;
    bool linearFilter = false;
    u32 gapColor = 0xFFFFFF;
    u32 filterType = 0;

    std::atomic<bool> mainOnUpper{true};
    std::atomic<qulonglong> presentations{0};
    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<QThread> thread;
    bool stylusDown = false;
};
