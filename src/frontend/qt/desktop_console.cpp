// The console window's place in the program: opened and closed with its place and size kept in
// the settings.
#include "frontend/qt/desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "frontend/qt/console_window.h"
#include "frontend/qt/ini_settings.h"
#include "frontend/qt/window_fit.h"

void Desktop::OpenConsole() {
    if (console) return;
    console = std::make_unique<ConsoleWindow>(
        [this] {
            session.ini.Set(Setting::CONSOLE_SHOW, false);
            CloseConsole();
            UpdateMenuState();
        },
        [this] {
            // The main window's pause, so that its button and menu agree, without the log lines.
            if (!session.romLoaded) return;
            session.run.TogglePause(false);
            UpdateMenuState();
        });
    // Never too small to be found again, no larger than the screen (it is fitted on it once shown).
    QSize size(std::max(200, (int)session.ini.Get(Setting::CONSOLE_WIDTH)),
               std::max(100, (int)session.ini.Get(Setting::CONSOLE_HEIGHT)));
    if (const QRect area = WindowFit_Area(console.get()); !area.isEmpty()) size = size.boundedTo(area.size());
    console->resize(size);
    if (session.ini.Has(Setting::CONSOLE_POS_X) && session.ini.Has(Setting::CONSOLE_POS_Y)) {
        int x = std::max(0, (int)session.ini.Get(Setting::CONSOLE_POS_X)),
            y = std::max(0, (int)session.ini.Get(Setting::CONSOLE_POS_Y));
        // A place off the desktop (a screen since removed) starts at its edge instead.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect desk = screen->virtualGeometry();
            if (x >= desk.right()) x = 0;
            if (y >= desk.bottom()) y = 0;
        }
        console->move(x, y);
    }
    console->setWindowFlag(Qt::WindowStaysOnTopHint, session.ini.Get(Setting::CONSOLE_ON_TOP));
    console->setAttribute(Qt::WA_ShowWithoutActivating);
    console->show();
}

void Desktop::CloseConsole() {
    if (!console) return;
    const QRect frame = console->frameGeometry();
    const QSize size = console->size();
    session.ini.Set(Setting::CONSOLE_POS_X, std::max(0, frame.x()));
    session.ini.Set(Setting::CONSOLE_POS_Y, std::max(0, frame.y()));
    session.ini.Set(Setting::CONSOLE_WIDTH, std::max(0, size.width()));
    session.ini.Set(Setting::CONSOLE_HEIGHT, std::max(0, size.height()));
    console->hide();
    console.reset();
}

void Desktop::ApplyConsoleOnTop() {
    if (console) console->SetOnTop(session.ini.Get(Setting::CONSOLE_ON_TOP));
}
