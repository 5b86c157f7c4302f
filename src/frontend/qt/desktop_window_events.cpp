// What the main window's own events do: a file dropped on it goes to the handler of its kind,
// minimising pauses the game, and the pointer hides in full screen when it rests.
#include <QCursor>
#include <QTimer>

#include "frontend/qt/desktop.h"
#include "frontend/qt/desktop_files.h"
#include "frontend/qt/ini_settings.h"
#include "frontend/qt/main_window.h"
#include "frontend/qt/screen_view.h"
#include "frontend/qt/tools/lua_script_window.h"
#include "frontend/qt/tools/ram_watch_window.h"
#include "frontend/qt/tools/tool_window.h"
#include "system/recordings.h"
#include "system/states.h"

namespace {
constexpr int CURSOR_HIDE_MS = 10000;
}

void Desktop::OpenDroppedFile(const std::string& path) {
    std::string why;
    switch (ClassifyDroppedFile(path)) {
    case DroppedFile::MOVIE: {
        // A movie needs its game: asked for first when none is open.
        if (!session.romLoaded) OpenRomDialog();
        if (!session.romLoaded) return;
        why = System_PlayMovie(path, true);
        if (!why.empty()) Notice("VexLora", QString::fromStdString("Could not play " + path + ": " + why));
        return UpdateMenuState();
    }
    case DroppedFile::SAVESTATE: {
        if (!session.romLoaded) return;
        if (!System_LoadStateFile(path, why))
            return Notice("VexLora", QString::fromStdString("Could not load " + path + ": " + why));
        Tools_RefreshNow();
        if (view) view->RequestPresent();
        return;
    }
    case DroppedFile::SCRIPT:
        if (!ScriptWindows_FindByPath(path)) ScriptWindows_Open(QString::fromStdString(path));
        return;
    case DroppedFile::WATCH_LIST:
        RamWatch_Open();
        RamWatch_LoadFile(true, path);
        return;
    case DroppedFile::GAME:
        OpenRom(path);
        return;
    }
}

void Desktop::WindowMinimized(bool minimized) {
    if (minimized)
        run->WindowMinimized();
    else
        run->WindowRestored();
}

void Desktop::PointerMoved() {
    if (!view) return;
    if (cursorHidden) {
        cursorHidden = false;
        view->unsetCursor();
    }
    if (!cursorTimer) {
        cursorTimer = new QTimer(window);
        cursorTimer->setSingleShot(true);
        QObject::connect(cursorTimer, &QTimer::timeout, [this] { HideRestingCursor(); });
    }
    cursorTimer->start(CURSOR_HIDE_MS);
}

void Desktop::HideRestingCursor() {
    if (!view || !ini.Get(Setting::AUTO_HIDE_CURSOR) || !(windowStyle & STYLE_FULLSCREEN)) return;
    // Not while the pointer is elsewhere (over the menu bar, or out of the window).
    if (!QRect(QPoint(0, 0), view->size()).contains(view->mapFromGlobal(QCursor::pos()))) return;
    cursorHidden = true;
    view->setCursor(Qt::BlankCursor);
}
