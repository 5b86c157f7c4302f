#pragma once
// One QApplication for the tool-window tests, on the offscreen platform (no display needed).
#include <QApplication>
#include <cstdlib>

inline QApplication& ToolTestApp() {
    static int argc = 1;
    static char name[] = "vl_test_frontend_qt_tools";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Deletes the windows that closed themselves (Qt deletes them from the event loop).
inline void FlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
