#pragma once
// The QApplication of the tool-window tests, on the offscreen platform (no display needed): made
// before the tests of the process and deleted after them (qt_app.cpp), with every tool window.
#include <QApplication>

inline QApplication& ToolTestApp() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

// Deletes the windows that closed themselves (Qt deletes them from the event loop).
inline void FlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
