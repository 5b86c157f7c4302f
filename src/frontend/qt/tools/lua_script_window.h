#pragma once
// The Lua script windows: one small window per running script (path field, Browse, Edit, Run or
// Restart, Stop, the output console and its "stdout" switch), at most 16 at a time, each with its
// own script context in the Lua host. A window restarts its script when the file is written.
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "frontend/qt/tools/logic/tool_texts.h"

class IniFile;
class QCheckBox;
class QFileSystemWatcher;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class LuaScriptWindow final : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(LuaScriptWindow)

  public:
    explicit LuaScriptWindow(QWidget* owner);
    ~LuaScriptWindow() override;
    int Id() const { return id; }
    const std::string& ScriptPath() const { return scriptPath; }
    bool Running() const { return running; }
    // The path field's text; a path that names a script runs it.
    void SetPathText(const QString& text);
    void SetOpenedByScript(bool on) { openedByScript = on; }
    void Run();
    void Stop();
    QString ConsoleText() const;

    // The script's print, start, stop and busy callbacks.
    void Print(const char* text);
    void Started();
    void Stopped();
    // The title's "<BUSY>" mark while the script's main chunk runs without rest.
    void SetBusy(bool busy);

  protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    void PathChanged();
    void Browse();
    void Edit();
    void WatchFile();
    void FileTouched();

    int id;
    std::string scriptPath;
    bool running = false;
    bool closePending = false;
    bool openedByScript = false;
    bool readOnly = false;
    qint64 watchedTime = 0;
    QLineEdit* path;
    QPushButton *browse, *edit, *stop, *run;
    QPlainTextEdit* console;
    QCheckBox* toStdout;
    QFileSystemWatcher* watcher;
};

// Start-up: the recent list from the settings, emu.openscript's opener.
void ScriptWindows_Install(IniFile& ini);
void ScriptWindows_CloseAll();
// A new window (null when 16 are open), optionally on a path.
LuaScriptWindow* ScriptWindows_Open(const QString& path = QString());
LuaScriptWindow* ScriptWindows_FindByPath(const std::string& path);
// Recent script n in a window (the window that holds it restarts it); nothing for an empty entry.
void ScriptWindows_OpenRecent(int n);
int ScriptWindows_Count();
// The open windows in the order they were opened, and the recent list (empty entries hold none).
const std::vector<LuaScriptWindow*>& ScriptWindows_List();
const std::array<std::string, RECENT_SCRIPT_COUNT>& ScriptWindows_Recent();
