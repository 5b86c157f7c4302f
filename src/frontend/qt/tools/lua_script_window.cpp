/*
 * Runs Lua scripts in windows, one script context per window, tied together by the window's id. A
 * change of the path box resolves the text, remembers and watches the file and queues a run; the
 * run resolves the path again and hands the file to the Lua host. The host answers through
 * callbacks that find the window by id and update its console, buttons and title. All windows
 * share the open list, the recent scripts and the settings, which ScriptWindows_Install must
 * supply before recent scripts can be saved. Delayed steps hold a QPointer, because a window
 * deletes itself on closing and may be gone when they fire.
 */
#include "frontend/qt/tools/lua_script_window.h"
#include "frontend/qt/ini_settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <vector>

#include "frontend/qt/desktop_files.h"
#include "frontend/qt/hotkeys.h"
#include "frontend/qt/ini_file.h"
#include "frontend/qt/output_capture.h"
#include "frontend/qt/tools/logic/tool_texts.h"
#include "frontend/qt/tools/tool_window.h"
#include "lua/lua_host.h"
#include "system/archives.h"

namespace {
// The pointers do not own their windows: the constructor appends, the destructor erases.
std::vector<LuaScriptWindow*> openWindows; // in the order they were opened
std::array<std::string, RECENT_SCRIPT_COUNT> recentScripts;
// Null until ScriptWindows_Install. The ini file is not owned and must outlive the script runs
// that save to it.
IniFile* settings = nullptr;
// Ids count up and are not reused, so a callback for a closed window cannot reach a newer one.
int nextId = 1;

const std::vector<std::string> SKIPPED_EXTENSIONS = {
    "txt", "nfo", "htm",    "html", "jpg", "jpeg", "png", "bmp", "gif", "mp3", "wav", "lnk",
    "exe", "bat", "luasav", "sav",  "srm", "brm",  "cfg", "wch", "vl*", "nds", "bin", "raw"};

// Null once the window is gone; the host callbacks below then do nothing.
LuaScriptWindow* WindowOf(int id) {
    for (LuaScriptWindow* w : openWindows)
        if (w->Id() == id) return w;
    return nullptr;
}

// The shown path (archive|member for a member) and the file to read; false when it names none.
bool Resolve(const std::string& given, const char* category, std::string& shown, std::string& file) {
    if (given.empty()) return false;
    std::string why;
    if (!Archives_OpenFile(given, shown, file, category, SKIPPED_EXTENSIONS, ArchiveChooser(), why))
        return false;
    // A path that opens but names a directory or another special file is refused here.
    struct stat st {};
    return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Writes empty entries too, so the file mirrors the whole list. Keys count from 1: entry 0 is
// "Recent Lua Script 1", the names ScriptWindows_Install reads back.
void SaveRecent() {
    if (!settings) return;
    for (int i = 0; i < RECENT_SCRIPT_COUNT; i++)
        settings->Set(Setting::RECENT_LUA_SCRIPT, recentScripts[(size_t)i],
                      "Recent Lua Script " + std::to_string(i + 1));
}

void OnPrint(int id, const char* text) {
    if (LuaScriptWindow* w = WindowOf(id)) w->Print(text);
}
void OnStart(int id) {
    if (LuaScriptWindow* w = WindowOf(id)) w->Started();
}
void OnStop(int id, bool) {
    if (LuaScriptWindow* w = WindowOf(id)) w->Stopped();
}
void OnBusy(int id, bool busy) {
    if (LuaScriptWindow* w = WindowOf(id)) w->SetBusy(busy);
}

// emu.openscript: the window that holds the path restarts it, else a new window runs it.
const char* OpenFromScript(const std::string& given) {
    // Returns null on success, else the message for the calling script. The path is made absolute
    // in the same way as in PathChanged, so that it can match an open window's path.
    const std::string path = ResolveRelativePath(given);
    if (LuaScriptWindow* w = ScriptWindows_FindByPath(path)) {
        // The window found may hold the very script that is making this call, so the stop is only
        // requested and the new run waits for the event loop.
        LuaHost_RequestStop(w->Id(), "terminated to restart because of a call to emu.openscript");
        QPointer<LuaScriptWindow> p(w);
        QTimer::singleShot(0, [p] {
            if (p) p->Run();
        });
        return nullptr;
    }
    if (ScriptWindows_Count() >= SCRIPT_WINDOW_MAX) return "Too many script windows are already open.";
    // Showing the new window can take the focus; the window that had it is activated again below.
    QWidget* active = QApplication::activeWindow();
    LuaScriptWindow* w = ScriptWindows_Open();
    if (!w) return "Too many script windows are already open.";
    // Set before the path, whose change queues a run. That run reads the flag to keep the order of
    // the recent list.
    w->SetOpenedByScript(true);
    w->SetPathText(QString::fromStdString(path));
    if (active) active->activateWindow();
    return nullptr;
}

const ToolCommand open318({.id = 318,
                           .name = "new_script_window",
                           .text = QT_TRANSLATE_NOOP("Commands", "新規スクリプトウィンドウ..."),
                           .hotkey = HK_NEW_LUA_SCRIPT},
                          [] { ScriptWindows_Open(); });
const ToolCommand close368({.id = 368,
                            .name = "close_script_windows",
                            .text = QT_TRANSLATE_NOOP("Commands", "全スクリプトウィンドウを閉じる"),
                            .hotkey = HK_CLOSE_LUA_SCRIPTS},
                           [] { ScriptWindows_CloseAll(); });
const ToolHook shutdownHook(TOOL_HOOK_SHUTDOWN, [] { ScriptWindows_CloseAll(); });
} // namespace

LuaScriptWindow::LuaScriptWindow(QWidget* owner) : QWidget(owner, Qt::Window), id(nextId++) {
    setWindowTitle(tr("Luaスクリプト"));
    // An accepted close also deletes the window, which is why pointers kept for later need a
    // guard.
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    setMinimumSize(333, 117);
    path = new QLineEdit(this);
    browse = new QPushButton("Browse...", this);
    edit = new QPushButton("Edit", this);
    stop = new QPushButton("Stop", this);
    run = new QPushButton("Run", this);
    console = new QPlainTextEdit(this);
    console->setReadOnly(true);
    toStdout = new QCheckBox("stdout", this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(path, 0, 0, 1, 3);
    grid->addWidget(browse, 0, 3);
    grid->addWidget(edit, 1, 0);
    grid->addWidget(toStdout, 1, 1);
    grid->addWidget(stop, 1, 2);
    grid->addWidget(run, 1, 3);
    grid->addWidget(console, 2, 0, 1, 4);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(2, 1);
    // The state PathChanged would give for an empty path: nothing to stop, nothing to edit,
    // caption "Create".
    stop->setEnabled(false);
    edit->setEnabled(false);
    edit->setText("Create");
    resize(405, 244);
    watcher = new QFileSystemWatcher(this);
    connect(watcher, &QFileSystemWatcher::fileChanged, this, [this] { FileTouched(); });
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, [this] { FileTouched(); });
    // Typing, browsing, dropping and SetPathText all change this text, so they share one route to
    // loading a script.
    connect(path, &QLineEdit::textChanged, this, [this] { PathChanged(); });
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    connect(edit, &QPushButton::clicked, this, [this] { Edit(); });
    connect(stop, &QPushButton::clicked, this, [this] {
        Print("user clicked stop button\r\n");
        Stop();
    });
    connect(run, &QPushButton::clicked, this, [this] { Run(); });

    // Listed before the script context is opened, because the callbacks look the window up in this
    // list.
    openWindows.push_back(this);
    // Beside the main window (right, else left), each further window 24 pixels lower and further in.
    if (owner) {
        // The number of windows opened before and still there: 0 leaves the owner's position as it
        // is, 1 shifts by 24 pixels.
        const int n = (int)openWindows.size() - 1;
        const QRect m = owner->frameGeometry().translated(24 * n, 24 * n);
        const int screenWidth = owner->screen() ? owner->screen()->geometry().width() : 1920;
        const int d = frameGeometry().width();
        // With a 405 wide window on a 1920 wide screen, an owner at 100, 800 wide, gives 900
        // (right side). An owner at 1000 has no room there (1800 + 405), so x is 1000 - 405 = 595.
        // With room on neither side the window covers the owner.
        int x = m.left();
        if (m.left() + m.width() + d < screenWidth)
            x = m.left() + m.width();
        else if (m.left() - d > 0)
            x = m.left() - d;
        move(x, m.top());
    }
    LuaHost_OpenScriptContext(id);
    if (LuaScriptContext* c = scriptContexts[id].get()) {
        c->onPrint = OnPrint;
        c->onStart = OnStart;
        c->onStop = OnStop;
        c->onBusy = OnBusy;
    }
}

LuaScriptWindow::~LuaScriptWindow() {
    // Unlisted before its context closes, so a callback raised meanwhile finds no window instead
    // of one half destroyed.
    std::erase(openWindows, this);
    LuaHost_CloseScriptContext(id);
}

void LuaScriptWindow::SetPathText(const QString& text) {
    path->setText(text);
}

QString LuaScriptWindow::ConsoleText() const {
    return console->toPlainText();
}

void LuaScriptWindow::PathChanged() {
    const std::string text = path->text().left(511).toStdString();
    // A readable file is shown in its resolved form first; the change comes back here.
    const std::string resolved = ResolveRelativePath(text);
    std::string shown, file;
    if (!text.empty() && text.find('|') == std::string::npos && resolved != text &&
        QFileInfo(QString::fromStdString(resolved)).isFile() &&
        QString::fromStdString(resolved).compare(QString::fromStdString(text), Qt::CaseInsensitive) != 0) {
        // setText enters this function again before it returns, and that inner call does the rest.
        // It ends there because the text now equals its resolved form. The comparison above
        // ignores case, so a mere difference in case does not rewrite what the user typed.
        path->setText(QString::fromStdString(resolved));
        path->end(false);
        return;
    }
    // When the text does not resolve, scriptPath, title and watched file stay as they were: Run
    // still starts the last script that did resolve.
    const bool ok = Resolve(text, "luacheck", shown, file);
    const bool lua = IsLuaScriptPath(text);
    if (ok) {
        // Asked of the file actually read, which for an archive member is not the path shown.
        readOnly = !QFileInfo(QString::fromStdString(file)).isWritable();
        scriptPath = shown;
        setWindowTitle(QString::fromStdString(ScriptWindowTitle(shown)));
        WatchFile();
        QPointer<LuaScriptWindow> self(this);
        // Each text that resolves starts its script, once the event loop is reached and this
        // change has been dealt with.
        QTimer::singleShot(0, [self] {
            if (self) self->Run();
        });
    }
    // readOnly may be left over from an earlier file when ok is false, but the caption is "Create"
    // then whatever its value.
    edit->setText(QString::fromStdString(ScriptEditCaption(ok, lua, readOnly)));
    edit->setEnabled(ScriptEditEnabled(ok, lua, text));
}

void LuaScriptWindow::Run() {
    if (scriptPath.empty()) return;
    std::string shown, file;
    // Resolved anew for each run, since the file may have changed or vanished since the path was
    // entered.
    if (!Resolve(scriptPath, "luarun", shown, file)) {
        Print(("cannot open the script '" + scriptPath + "'\r\n").c_str());
        return;
    }
    // The resolved form is what the list keeps. A script opened by another script fills a free
    // entry and does not move to the front.
    AddRecentScript(recentScripts, shown, openedByScript, true);
    SaveRecent();
    LuaHost_RunScript(id, file);
}

void LuaScriptWindow::Stop() {
    LuaHost_StopScript(id);
}

void LuaScriptWindow::Print(const char* text) {
    // With the box ticked the text goes out unchanged, and the console neither grows nor is
    // trimmed.
    if (toStdout->isChecked()) {
        std::fputs(text, stdout);
        std::fflush(stdout);
        return;
    }
    QTextDocument* doc = console->document();
    // Qt counts the closing paragraph separator as a character, so an empty document has a count
    // of 1.
    const int n = doc->characterCount() - 1;
    // The rule of TrimScriptConsole, applied to the document in place: at 250000 characters the
    // first 125000 go.
    if (n >= (int)SCRIPT_CONSOLE_LIMIT) {
        QTextCursor cut(doc);
        cut.setPosition(0);
        cut.setPosition(n / 2, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
    }
    QString t = QString::fromUtf8(text);
    // Messages end in "\r\n"; the line feed alone makes the new line.
    t.remove('\r');
    // Text is inserted at the cursor, which the user may have moved or used to select text.
    // Without this step a print could land in the middle or replace the selection.
    console->moveCursor(QTextCursor::End);
    console->insertPlainText(t);
    console->ensureCursorVisible();
}

void LuaScriptWindow::SetBusy(bool busy) {
    setWindowTitle(QString::fromStdString(ScriptBusyTitle(windowTitle().toStdString(), busy)));
}

// Called back by the host, not by the Run button, so the buttons follow the script's real state.
// Clearing the console also removes the previous run's last messages.
void LuaScriptWindow::Started() {
    running = true;
    browse->setEnabled(false);
    stop->setEnabled(true);
    run->setText("Restart");
    console->clear();
}

void LuaScriptWindow::Stopped() {
    Print("script stopped.\r\n");
    running = false;
    browse->setEnabled(true);
    stop->setEnabled(false);
    run->setText("Run");
    // The close that closeEvent put off. It is queued so that the host's callback returns first,
    // and it is accepted this time because running is already false.
    if (closePending) {
        QPointer<LuaScriptWindow> self(this);
        QTimer::singleShot(0, [self] {
            if (self) self->close();
        });
    }
}

void LuaScriptWindow::Browse() {
    QString start = path->text().left(511);
    // For "archive|member" the dialog starts at the archive.
    start = start.left(start.indexOf('|') < 0 ? start.size() : start.indexOf('|'));
    if (start.isEmpty()) start = "default.lua";
    const QString chosen =
        QFileDialog::getOpenFileName(this, "Load Lua Script", start, "Lua Script (*.lua*);;All Files (*.*)");
    // A cancelled dialog returns an empty string and leaves the path alone.
    if (!chosen.isEmpty()) path->setText(chosen);
}

void LuaScriptWindow::Edit() {
    const std::string text = path->text().left(511).toStdString();
    std::string shown, file;
    bool created = false;
    if (!Resolve(text, "luaview", shown, file)) {
        // A file that opens here exists but did not resolve, so there is nothing to create and
        // nothing to show.
        if (std::FILE* probe = std::fopen(text.c_str(), "rb")) {
            std::fclose(probe);
            return;
        }
        // Only a new script outside an archive is created, never over an existing file.
        std::FILE* made = text.find('|') == std::string::npos ? std::fopen(text.c_str(), "wx") : nullptr;
        // Null for an archive path, for a file that cannot be created, and for one that has
        // appeared since the probe, as "x" refuses existing files.
        if (!made) return;
        std::fclose(made);
        file = text;
        created = true;
    }
    // The desktop's editor, with this program's own output rather than the console's pipe: it
    // may write after this program has ended. Qt's opener where there is no xdg-open.
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file));
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    // Qt's opener also steps in when xdg-open is there but could not be started.
    if (opener.isEmpty() ||
        !OutputCapture::StartDetached({opener.toStdString(), url.toEncoded().toStdString()}))
        QDesktopServices::openUrl(url);
    // The text has not changed, so no signal comes. This call makes the window take up the new
    // file, watch it and queue a run.
    if (created) PathChanged();
}

void LuaScriptWindow::WatchFile() {
    // Old paths go first, so that a window watches one script at a time. Qt warns when asked to
    // remove an empty list, hence the checks.
    if (!watcher->files().isEmpty()) watcher->removePaths(watcher->files());
    if (!watcher->directories().isEmpty()) watcher->removePaths(watcher->directories());
    // An archive member: the archive is watched.
    const QString file = QString::fromStdString(scriptPath.substr(0, scriptPath.find('|')));
    const QFileInfo info(file);
    // The time FileTouched compares with; a reload needs a different one.
    watchedTime = info.lastModified().toMSecsSinceEpoch();
    watcher->addPath(file);
    // The directory reports a file that was replaced or has come back, which a watch on the file
    // itself can lose.
    watcher->addPath(info.absolutePath());
}

void LuaScriptWindow::FileTouched() {
    if (scriptPath.empty()) return;
    const QString file = QString::fromStdString(scriptPath.substr(0, scriptPath.find('|')));
    const QFileInfo info(file);
    // A save by renaming can leave a moment without the file. The directory's next signal brings
    // control back here.
    if (!info.exists()) return;
    // Editors that save by renaming drop the watched file: it is watched again.
    if (!watcher->files().contains(file)) watcher->addPath(file);
    const qint64 t = info.lastModified().toMSecsSinceEpoch();
    // The directory also signals for its other files, and one save can raise several signals. An
    // unchanged time means there is nothing to reload.
    if (t == watchedTime) return;
    watchedTime = t;
    // The old run is asked to stop before the new one is queued, the same order as in
    // OpenFromScript.
    LuaHost_RequestStop(id, "terminated to reload the script");
    QPointer<LuaScriptWindow> self(this);
    QTimer::singleShot(0, [self] {
        if (self) self->Run();
    });
}

void LuaScriptWindow::closeEvent(QCloseEvent* e) {
    if (running) {
        Print("user closed script window\r\n");
        LuaHost_StopScript(id);
        LuaScriptContext* c = scriptContexts.count(id) ? scriptContexts[id].get() : nullptr;
        // running is tested again because the host may have called Stopped during the call above.
        // In that case the window closes at once.
        if (running && c && c->started) {
            // The host could only ask the script to stop: the window goes when it has.
            closePending = true;
            e->ignore();
            return;
        }
    }
    e->accept();
}

void LuaScriptWindow::keyPressEvent(QKeyEvent* e) {
    // Escape closes a window only while it holds no script.
    if (e->key() == Qt::Key_Escape) {
        // With a script loaded the key is swallowed, so it cannot end the script by accident.
        if (scriptPath.empty()) close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void LuaScriptWindow::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void LuaScriptWindow::dropEvent(QDropEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    // Of several dropped files the first is taken. A link that is not a local file gives an empty
    // path.
    if (!urls.isEmpty()) path->setText(urls.first().toLocalFile().left(1023));
}

// Loads the recent list and lets scripts open windows through the host. The ini file is kept by
// address for later saves.
void ScriptWindows_Install(IniFile& ini) {
    settings = &ini;
    for (int i = 0; i < RECENT_SCRIPT_COUNT; i++)
        recentScripts[(size_t)i] =
            ini.Get(Setting::RECENT_LUA_SCRIPT, "Recent Lua Script " + std::to_string(i + 1));
    LuaHost_SetScriptOpener(OpenFromScript);
}

void ScriptWindows_CloseAll() {
    // Scripts stop first; a window whose script cannot stop at once closes when it has.
    const std::vector<LuaScriptWindow*> windows = openWindows;
    // Goes over a copy because the destructors erase from openWindows.
    for (LuaScriptWindow* w : windows)
        w->close();
}

// Null at the limit of 16 windows. The window belongs to Qt and deletes itself on closing, so
// callers should not keep the bare pointer.
LuaScriptWindow* ScriptWindows_Open(const QString& pathText) {
    if (ScriptWindows_Count() >= SCRIPT_WINDOW_MAX) return nullptr;
    ToolHost* host = Tools_Host();
    auto* w = new LuaScriptWindow(host ? host->MainWidget() : nullptr);
    w->show();
    if (!pathText.isEmpty()) w->SetPathText(pathText);
    return w;
}

LuaScriptWindow* ScriptWindows_FindByPath(const std::string& p) {
    // Windows without a script are passed over; otherwise an empty path would match them.
    for (LuaScriptWindow* w : openWindows)
        if (!w->ScriptPath().empty() && SameScriptPath(w->ScriptPath(), p)) return w;
    return nullptr;
}

void ScriptWindows_OpenRecent(int n) {
    if (n < 0 || n >= RECENT_SCRIPT_COUNT || recentScripts[(size_t)n].empty()) return;
    // Copied because a run reorders recentScripts, which would change a reference to the entry.
    const std::string path = recentScripts[(size_t)n];
    if (LuaScriptWindow* w = ScriptWindows_FindByPath(path)) {
        w->Run();
        return;
    }
    ScriptWindows_Open(QString::fromStdString(path));
}

int ScriptWindows_Count() {
    return (int)openWindows.size();
}

// The live list: it changes as windows open and are destroyed, so a caller that closes windows
// should loop over a copy.
const std::vector<LuaScriptWindow*>& ScriptWindows_List() {
    return openWindows;
}

const std::array<std::string, RECENT_SCRIPT_COUNT>& ScriptWindows_Recent() {
    return recentScripts;
}
