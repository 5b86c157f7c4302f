#pragma once
// The RAM watch window: the watch list (RamWatchList) in a table that shows the current values,
// its buttons, the watch edit dialog and the notes prompt, the File menu with the watch files and
// the recent list, Auto-load after a game is opened.
#include <QCoreApplication>
#include <QWidget>

#include "frontend/qt/tools/logic/ram_watch.h"

class QTableView;
class QMenu;
class QPushButton;
class RamWatchModel;

// The one list of the run (its settings read from the ini file on first use).
RamWatchList& RamWatch();
// Re-reads the values and repaints the rows that changed (after every frame).
void RamWatch_Refresh();
// Opens the window, or brings it to the front.
void RamWatch_Open();
bool RamWatch_IsOpen();
// A watch from RAM search: with a prompt for its notes (owner over it), or appended without one.
bool RamWatch_AddWithPrompt(const WatchEntry& e, QWidget* owner);
bool RamWatch_Insert(const WatchEntry& e);
// Loads a watch file into the list (replace: after the save question); false when not read.
bool RamWatch_LoadFile(bool replace, const std::string& path);
// True when the list's changes may be dropped (saved, or the user said so).
bool RamWatch_AskSaveChanges();

class RamWatchWindow final : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(RamWatchWindow)

  public:
    explicit RamWatchWindow(QWidget* owner);
    ~RamWatchWindow() override;
    void Refresh();
    void Reload(); // the row count and buttons after the list changed
    void RebuildRecentMenu();
    QTableView* Table() const { return table; }
    // The watch commands by their menu numbers (961 edit ... 988 new list).
    void Command(int id);

  protected:
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    int Anchor() const;
    void UpdateButtons();
    void EditWatch(int index, bool asNew);
    void MoveAnchor(int delta);

    QTableView* table;
    RamWatchModel* model;
    QPushButton *editButton, *removeButton, *duplicateButton, *cheatButton, *upButton, *downButton;
    QMenu* recentMenu;
    int lastSelected = -1;
};
