#pragma once
// The main window: the menu bar with one action per command id, the toolbar, the status line,
// the view in the middle, and the window events (keys, focus, close, dropped files) handed to
// the program.
#include <QMainWindow>
#include <map>

#include "frontend/qt/key_events.h"

#include "frontend/qt/hotkeys.h"

struct CommandContext;
struct CommandRow;
class Desktop;
class QAction;
class QLabel;
class QMenu;
class QToolBar;
class ScreenView;

// The width the recent games' paths are shortened to in their menu.
constexpr int RECENT_TEXT_WIDTH = 500;

class MainWindow final : public QMainWindow {
    Q_OBJECT
  public:
    // owner: the program the window's commands and events go to.
    MainWindow(Desktop* owner, ScreenView* view);
    // From now on the window's commands and events go nowhere (the program is going).
    void DetachOwner() { owner = nullptr; }
    QAction* Action(int id) const;
    void SetChecked(int id, bool on);
    void SetRotationButtonsEnabled(bool on);
    // The toolbar's pause button tells what a click does: resume when halted, else pause.
    void SetPauseTip(bool halted);
    // Each command's tick and enabling, read through its row (the ones not built greyed always).
    void ApplyCommandState(CommandContext& c);
    // Each command's text followed by the key its hotkey is bound to.
    void UpdateShortcutTexts(const HotkeyTable& hotkeys);
    // A text (in the "Commands" context) shown in place of the command's own; nullptr gives it back.
    void SetItemText(int id, const char* text);
    // Said after the command's text (before its key); empty for none.
    void SetItemSuffix(int id, const QString& suffix);
    // The greyed text in the status line that tells the speed; empty hides it.
    void SetSpeedText(const QString& text);
    void RebuildRecentMenu();
    // The menu with the new-script item: its open script windows and recent scripts after the fixed items.
    void RebuildLuaScriptMenu();
    QToolBar* Toolbar() const { return toolbar; }
    // Sizes the window so that the view gets w x h device pixels.
    void SetViewSize(int w, int h);
    // The view's size in the window (logical pixels).
    QSize ViewSize() const;

  protected:
    // Every key of this window and its view, whichever widget has the focus, to the program.
    bool eventFilter(QObject* target, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    void BuildMenus();
    // Automatic, Japanese or English; the choice is kept in the ini file and takes effect at the next start.
    void BuildLanguageMenu(QMenu* parent);
    QAction* Add(QMenu* menu, const CommandRow& row);
    // After Escape closed the last menu of a walk begun with the mouse.
    void LeaveMenuBarAfterMouse();
    Desktop* owner;
    ScreenView* view;
    QWidget* container = nullptr;
    bool menuOpenedByMouse = false;
    QToolBar* toolbar = nullptr;
    QMenu* recentMenu = nullptr;
    QMenu* scriptMenu = nullptr;
    int scriptMenuFixed = 0;
    QLabel* speedLabel = nullptr;
    QAction* rotateLeft = nullptr;
    QAction* rotateRight = nullptr;
    std::map<int, QAction*> actions;
    std::map<int, const char*> itemTexts;
    std::map<int, QString> itemSuffixes;
};
