// Menu commands and hotkeys handed to the command table, screenshots, and the table's window
// (CommandWindow) over the main window and its view.
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QToolBar>

#include "frontend/qt/commands.h"
#include "frontend/qt/desktop.h"
#include "frontend/qt/desktop_scripts.h"
#include "frontend/qt/ini_settings.h"
#include "frontend/qt/main_window.h"
#include "frontend/qt/screen_view.h"
#include "utils/paths.h"

// Passes command ids and hotkeys to the command table, writes screenshots, and carries out the
// window operations the table asks for. An id is offered to the table first, then to the scripts,
// and what neither takes is tried as a recent-games command. Both screenshot methods end in
// WriteScreenshot; one asks for a name, the other builds it from the path settings. The operations
// on the window or view do nothing while that object does not exist, so the table can call them at
// any time.
void Desktop::Command(int id) {
    CommandContext call = CommandCall();
    if (Command_Run(call, id)) return;
    // The menus filled at run time: the scripts' own, the recent games.
    if (DesktopScripts_Command(id)) return;
    // Ids 65501 to 65510 are positions in the recent list counted from 0: 65503 opens entry 2, the
    // third. 65500, just below them, clears the list, and only after a Yes.
    if (id >= 65501 && id <= 65510) return OpenRecentRom(id - 65501);
    if (id == 65500 &&
        QMessageBox::question(window, "VexLora", "Are you sure you want to clear the recent ROMs list?") ==
            QMessageBox::Yes)
        session.ClearRecentGames();
}

void Desktop::SaveScreenshotAs() {
    // The result decides the last step: the run is resumed only if this call returned true and a
    // ROM is still loaded when the dialog has closed.
    const bool paused = session.run.CorePause(false);
    // Proposed: the name the template gives, in the screenshots' folder, as the chosen format.
    const bool bmp = pathSettings.defaultFormat == 1;
    const std::string folder = pathSettings.GetPathString(PathSettings::Screenshots);
    const QString png = "png file (*.png)", bitmap = "Bmp file (*.bmp)";
    QFileDialog dialog(
        window, "Print Screen Save As",
        QString::fromStdString(folder + pathSettings.FormatFileName() + (bmp ? ".bmp" : ".png")),
        png + ";;" + bitmap + ";;Any file (*.*)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt adds this suffix to a name typed without one, so the extension looked at below is then
    // the configured format's.
    dialog.setDefaultSuffix(bmp ? "bmp" : "png");
    dialog.selectNameFilter(bmp ? bitmap : png);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const std::string path = dialog.selectedFiles().first().toStdString();
        // The file's own extension decides what is written; any other the chosen format.
        const QString ext = QString::fromStdString(Path_GetExtension(path)).toLower();
        // "shot.BMP" is lowered first and gives 1, "shot.png" gives 0; "shot.jpg" keeps its name
        // but is written in the configured format.
        const int format = ext == ".bmp" ? 1 : ext == ".png" ? 0 : (int)pathSettings.defaultFormat;
        // A name refused is said in its notice, and nothing is written.
        if (OutputAllowed("the screenshot", path) && !WriteScreenshot(path, format))
            Notice("VexLora", QString::fromStdString("Cannot write the screenshot " + path));
        // The folder is remembered in the running settings and in the ini, also when the write was
        // refused or failed.
        pathSettings.SetPathString(PathSettings::Screenshots, Path_GetDirectory(path));
        session.ini.Set(Setting::PATH_SETTING, Path_GetDirectory(path),
                        PathSettings::KindIniKey(PathSettings::Screenshots));
    }
    if (paused && session.romLoaded) session.run.CoreUnpause(false);
}

// Nothing is asked and the run is not paused: folder, name and format all come from the path
// settings.
void Desktop::QuickScreenshot() {
    std::string name = pathSettings.GetPathString(PathSettings::Screenshots) + pathSettings.FormatFileName();
    // Cut before the extension is added, so that the extension survives: 300 bytes become 256, and
    // 260 with ".png".
    if (name.size() > 256) name.resize(256);
    name += pathSettings.defaultFormat == 1 ? ".bmp" : ".png";
    if (WriteScreenshot(name, (int)pathSettings.defaultFormat))
        ShowMessage(QString::fromStdString(name));
    else
        Notice("VexLora", QString::fromStdString("Cannot write the screenshot " + name));
}

// The unnamed argument is not used. justPressed has to be handed on, since actions such as
// SaveToSlot do nothing without it.
void Desktop::HotkeyPress(int id, int, bool justPressed) {
    CommandContext call = CommandCall();
    Command_HotkeyPress(call, id, justPressed);
}

void Desktop::HotkeyRelease(int id, int) {
    CommandContext call = CommandCall();
    Command_HotkeyRelease(call, id);
}

// The command table's window.
bool Desktop::IsMaximized() const {
    return window && window->isMaximized();
}

void Desktop::ShowNormal() {
    if (window) window->showNormal();
}

void Desktop::ShowMaximized() {
    if (window) window->showMaximized();
}

void Desktop::Relayout() {
    if (view) view->Relayout();
}

// Gives the view's size in device pixels, where Qt counts logical ones: 512 x 768 at a ratio of
// 1.5 is 768 x 1152. Without a view it returns false and leaves w and h as they were.
bool Desktop::ViewPixels(double& w, double& h) {
    if (!view) return false;
    const qreal dpr = view->devicePixelRatio();
    w = view->width() * dpr;
    h = view->height() * dpr;
    return true;
}

void Desktop::SetViewSize(int w, int h) {
    if (window) window->SetViewSize(w, h);
}

void Desktop::ShowGapColor(u32 rgb) {
    if (!view) return;
    view->SetGapColor(rgb);
    // Asks for a new picture at once, so that the colour shows without waiting for the next frame.
    view->RequestPresent();
}

void Desktop::ShowTextureFilter(bool on) {
    if (!view) return;
    view->SetTextureFilter(on);
    view->RequestPresent();
}

void Desktop::ToggleCursorShown() {
    if (!view) return;
    // The cursor's shape is itself the state, with no flag beside it to fall out of step.
    if (view->cursor().shape() == Qt::BlankCursor)
        view->unsetCursor();
    else
        view->setCursor(Qt::BlankCursor);
}

void Desktop::ShowToolbar(bool on) {
    if (window) window->Toolbar()->setVisible(on);
}

void Desktop::ShowCommandText(const char* text) {
    // The text is also the key for its translation; Qt returns it unchanged when the context has
    // none.
    ShowMessage(QCoreApplication::translate(COMMAND_TEXT_CONTEXT, text));
}
