// Windows kept on the screen: every top-level window the program shows is fitted, frame
// included, into the available area of the screen it stands on (a stored size of 16384 x 16384
// or a place beside the main window past the screen's edge would leave it off the screen).
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// The frame rectangle frame moved, and shrunk when it is larger, into area.
QRect WindowFit_Frame(const QRect& frame, const QRect& area);
// want shrunk in proportion until it is no larger than room in either direction.
QSize WindowFit_Size(const QSize& want, const QSize& room);
// The available area of the screen w stands on (the primary screen's when it has none).
QRect WindowFit_Area(const QWidget* w);
// What the window manager's frame adds around w (nothing known yet: none).
QSize WindowFit_FrameExtra(const QWidget* w);
// A top-level window moved and shrunk so that its frame lies inside its screen's available area.
void WindowFit_OnScreen(QWidget* w);
// Fits every top-level window when it is shown, and again while the window manager places it.
void WindowFit_Install();
