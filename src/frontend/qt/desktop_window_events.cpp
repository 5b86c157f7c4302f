// What the main window's own events do: a file dropped on it goes to the handler of its kind,
// minimising pauses the game, the pointer hides in full screen when it rests, and Print Screen
// copies the screens.
#include <QClipboard>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <cstring>

#include "frontend/qt/desktop.h"
#include "frontend/qt/desktop_files.h"
#include "frontend/qt/ini_settings.h"
#include "frontend/qt/main_window.h"
#include "frontend/qt/screen_view.h"
#include "frontend/qt/tools/lua_script_window.h"
#include "frontend/qt/tools/ram_watch_window.h"
#include "frontend/qt/tools/tool_window.h"
#include "osd/osd.h"
#include "system/game_info.h"
#include "system/recordings.h"
#include "system/states.h"
#include "utils/paths.h"
#include "utils/version.h"

namespace {
// Ten seconds without movement.
constexpr int CURSOR_HIDE_MS = 10000;
}

// Each kind of file has its own needs: a movie offers to open a game first, a savestate is ignored
// without one, and the other kinds don't ask for a game here.
void Desktop::OpenDroppedFile(const std::string& path) {
    std::string why;
    switch (ClassifyDroppedFile(path)) {
    case DroppedFile::MOVIE: {
        // A movie needs its game: asked for first when none is open.
        if (!session.romLoaded) OpenRomDialog();
        // The dialog may have been cancelled, or the game may have failed to open.
        if (!session.romLoaded) return;
        why = System_PlayMovie(path, true);
        if (!why.empty()) Notice("VexLora", QString::fromStdString("Could not play " + path + ": " + why));
        return UpdateMenuState();
    }
    case DroppedFile::SAVESTATE: {
        if (!session.romLoaded) return;
        if (!System_LoadStateFile(path, why))
            return Notice("VexLora", QString::fromStdString("Could not load " + path + ": " + why));
        // The state has replaced what the tools and the view were showing, so both are refreshed
        // here and don't wait for another frame.
        Tools_RefreshNow();
        if (view) view->RequestPresent();
        return;
    }
    case DroppedFile::SCRIPT:
        // A script that already has a window is not opened a second time.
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
        session.run.WindowMinimized();
    else
        session.run.WindowRestored();
}

// Any movement brings a hidden cursor back and starts the wait again. The timer is made at the
// first movement and belongs to the window.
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
    // Starting a running timer begins its interval anew, so it fires only after a full rest.
    cursorTimer->start(CURSOR_HIDE_MS);
}

// The conditions are checked when the timer fires, not when it starts. If one fails, the cursor
// stays until another movement starts the single-shot timer again.
void Desktop::HideRestingCursor() {
    if (!view || !session.ini.Get(Setting::AUTO_HIDE_CURSOR) || !(session.windowStyle & STYLE_FULLSCREEN))
        return;
    // Not while the pointer is elsewhere (over the menu bar, or out of the window).
    if (!QRect(QPoint(0, 0), view->size()).contains(view->mapFromGlobal(QCursor::pos()))) return;
    cursorHidden = true;
    view->setCursor(Qt::BlankCursor);
}

// The clipboard is left alone when there is no picture to copy.
void Desktop::CopyScreensToClipboard(bool withInformation) {
    std::vector<u8> rgb;
    u32 w, h;
    if (!LatestScreensRgb(rgb, w, h)) return;
    // Seven lines of 14 pixels take 98 rows. They begin 7 below the screens and end at row 105 of
    // the strip, which leaves another 7 under them.
    constexpr int INFO_ROWS = 112;
    QImage picture((int)w, (int)h + (withInformation ? INFO_ROWS : 0), QImage::Format_RGB888);
    picture.fill(Qt::white);
    // Copied row by row because QImage pads its rows to a multiple of four bytes: 257 pixels are
    // 771 bytes of data but take 772 in the image.
    for (u32 y = 0; y < h; y++)
        std::memcpy(picture.scanLine((int)y), rgb.data() + (size_t)y * w * 3, (size_t)w * 3);
    if (withInformation) {
        const SystemGameInfo game = System_GameInfo();
        // The version line broken after its last blank among the first 32 characters.
        const std::string version = std::string(Version_GetVersionString()) + " (revision " +
                                    Version_GetRevisionString() + ", " + Version_GetCompilerString() + ")";
        // With the last blank at index 20 the cut is at 21: the blank stays on the first line and
        // the next word starts the second. Without any blank the text is cut at 32, and a text of
        // up to 32 characters leaves the second line empty.
        const size_t blank = version.substr(0, 32).rfind(' ');
        const size_t cut = version.size() <= 32         ? version.size()
                           : blank == std::string::npos ? 32
                                                        : blank + 1;
        const bool paused = session.run.userPaused || !session.run.CoreRunningFlag();
        const QString lines[7] = {
            QString::fromStdString(version.substr(0, cut)),
            QString::fromStdString(version.substr(cut)),
            QString::fromStdString(game.internalName),
            QString::fromStdString(game.serial),
            QString("CPU: %1").arg(game.recompiler ? "JIT" : "Interpreter"),
            QString::asprintf("FPS: %i/%i (%02d%%/%02d%%) | %s", hudLayout.fps, hudLayout.fps3d,
                              hudLayout.cpuLoad[0], hudLayout.cpuLoad[1], paused ? "Paused" : "Running"),
            QString("3D %1 (%2 BPP)")
                .arg(QString::fromStdString(game.renderer3D))
                .arg(pages.Latest()->rgba8888 ? 18 : 15),
        };
        QPainter painter(&picture);
        QFont font("Monospace");
        font.setStyleHint(QFont::TypeWriter);
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(QColor(0x40, 0x40, 0x82));
        // Centres a block 256 wide under the screens: at a width of 512 it starts at 128. The
        // lines after the first are set in by 8 more.
        const int left = ((int)w - 256) / 2;
        for (int i = 0; i < 7; i++) {
            painter.drawText(QRect(left + (i ? 8 : 0), (int)h + 14 * (i + 1) - 7, (int)w, 14),
                             Qt::AlignLeft | Qt::AlignTop, lines[i]);
        }
    }
    QGuiApplication::clipboard()->setImage(picture);
}

// The core is paused while the file dialog is open, and what CorePause returned decides whether it
// is started again at the end.
void Desktop::NamedStateDialog(bool save) {
    const bool paused = session.run.CorePause(true);
    const QString folder = QString::fromStdString(pathSettings.GetPathString(PathSettings::States));
    const QString filter =
        "VexLora Savestate (*.vlt *.vl0 *.vl1 *.vl2 *.vl3 *.vl4 *.vl5 *.vl6 *.vl7 *.vl8 *.vl9)";
    QString name = save ? QFileDialog::getSaveFileName(window, QString(), folder, filter)
                        : QFileDialog::getOpenFileName(window, QString(), folder, filter);
    if (!name.isEmpty()) {
        // Only the file's own name is searched for a dot, not its folder: "boss" becomes
        // "boss.vlt", while "boss.vl3" stays as it is. This comes before OutputAllowed so that the
        // check sees the final name.
        if (save && !QFileInfo(name).fileName().contains('.')) name += ".vlt";
        const std::string path = name.toStdString();
        std::string why;
        if (save && !OutputAllowed("the savestate", path, true)) {
            // Said in its notice; nothing is written.
        } else if (!(save ? System_SaveStateFile(path, why) : System_LoadStateFile(path, why)))
            Notice("VexLora", QString::fromStdString((save ? "Could not save " : "Could not load ") + path +
                                                     ": " + why));
        else if (save)
            RefreshSaveSlotMenu();
        else
            Tools_RefreshNow();
        // The folder becomes the start of the next dialog and is kept in the settings, whether or
        // not the state was saved or loaded.
        const std::string dir = Path_GetDirectory(path);
        pathSettings.SetPathString(PathSettings::States, dir);
        session.ini.Set(Setting::PATH_SETTING, dir, PathSettings::KindIniKey(PathSettings::States));
        if (view) view->RequestPresent();
    }
    // romLoaded is read again here because the dialog ran an event loop in the meantime.
    if (paused && session.romLoaded) session.run.CoreUnpause(true);
}
