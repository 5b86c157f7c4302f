#include "frontend/qt/main_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <utility>

#include "frontend/qt/commands.h"
#include "frontend/qt/desktop.h"
#include "frontend/qt/desktop_script_menus.h"
#include "frontend/qt/dialogs/key_text.h"
#include "frontend/qt/ini_settings.h"
#include "frontend/qt/language.h"
#include "frontend/qt/screen_view.h"
#include "frontend/qt/tools/lua_script_window.h"
#include "frontend/qt/tools/ram_watch_window.h"
#include "frontend/qt/tools/tool_window.h"

namespace {

// Refreshes a widget's tip just before it shows, so that it tells the state of that moment.
class TipRefresh final : public QObject {
  public:
    TipRefresh(QObject* parent, std::function<void()> refresh)
        : QObject(parent), refresh(std::move(refresh)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ToolTip) refresh();
        return false;
    }

  private:
    std::function<void()> refresh;
};

} // namespace

MainWindow::MainWindow(Desktop* d, ScreenView* v) : owner(d), view(v) {
    setWindowTitle("VexLora");
    container = QWidget::createWindowContainer(view, this);
    container->setFocusPolicy(Qt::StrongFocus);
    container->setMinimumSize(64, 48);
    setCentralWidget(container);
    setAcceptDrops(true);
    BuildMenus();
    qApp->installEventFilter(this);
}

QAction* MainWindow::Action(int id) const {
    const auto it = actions.find(id);
    return it == actions.end() ? nullptr : it->second;
}

void MainWindow::SetChecked(int id, bool on) {
    if (QAction* a = Action(id)) a->setChecked(on);
}

void MainWindow::SetRotationButtonsEnabled(bool on) {
    rotateLeft->setEnabled(on);
    rotateRight->setEnabled(on);
}

void MainWindow::SetPauseTip(bool halted) {
    if (QAction* a = Action(113)) a->setToolTip(halted ? "Resume emulation" : "Pause emulation");
}

QAction* MainWindow::Add(QMenu* menu, const CommandRow& row) {
    QAction* a = menu->addAction(QCoreApplication::translate(COMMAND_TEXT_CONTEXT, row.text));
    a->setCheckable(row.checkable);
    const int id = row.id;
    if (row.later) {
        // Shown, so that the menus keep their shape, but greyed with the reason.
        a->setEnabled(false);
        a->setToolTip(QCoreApplication::translate(COMMAND_TEXT_CONTEXT, row.later));
        a->setStatusTip(a->toolTip());
    }
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id] {
        if (owner) owner->Command(id);
    });
    actions[id] = a;
    return a;
}

void MainWindow::ApplyCommandState(CommandContext& c) {
    for (const CommandRow& row : CommandTable()) {
        QAction* a = Action(row.id);
        if (!a) continue;
        if (row.checked) a->setChecked(row.checked(c, row));
        a->setEnabled(Command_Usable(row, c));
    }
}

void MainWindow::UpdateShortcutTexts(const HotkeyTable& hotkeys) {
    for (const CommandRow& row : CommandTable()) {
        QAction* a = Action(row.id);
        if (!a || row.hotkey < 0 || row.hotkey >= (int)hotkeys.size()) continue;
        const auto own = itemTexts.find(row.id);
        QString text = QCoreApplication::translate(COMMAND_TEXT_CONTEXT,
                                                   own == itemTexts.end() ? row.text : own->second);
        if (const auto suffix = itemSuffixes.find(row.id); suffix != itemSuffixes.end())
            text += suffix->second;
        const HotkeyEntry& e = hotkeys[(size_t)row.hotkey];
        if (!e.key.IsNone()) text += "\t" + HotkeyName(e.key, e.modifiers);
        a->setText(text);
    }
}

void MainWindow::SetSpeedText(const QString& text) {
    // At the status line's right end: the menu bar keeps its room and its keyboard path.
    if (!speedLabel) {
        if (text.isEmpty()) return;
        speedLabel = new QLabel(statusBar());
        speedLabel->setEnabled(false);
        statusBar()->addPermanentWidget(speedLabel);
    }
    speedLabel->setText(text);
    speedLabel->setVisible(!text.isEmpty());
}

void MainWindow::SetItemSuffix(int id, const QString& suffix) {
    if (suffix.isEmpty())
        itemSuffixes.erase(id);
    else
        itemSuffixes[id] = suffix;
}

void MainWindow::SetItemText(int id, const char* text) {
    if (text)
        itemTexts[id] = text;
    else
        itemTexts.erase(id);
}

void MainWindow::BuildMenus() {
    // The menus as the command table lays them out.
    std::vector<QMenu*> open;
    for (const MenuNode& n : MenuLayout()) {
        QMenu* menu = open.empty() ? nullptr : open.back();
        switch (n.kind) {
        case MenuNodeKind::MENU: {
            const QString text = QCoreApplication::translate(COMMAND_TEXT_CONTEXT, n.text);
            QMenu* opened = menu ? menu->addMenu(text) : menuBar()->addMenu(text);
            // Ticks and greying as they are when the menu opens, whatever changed them since.
            connect(opened, &QMenu::aboutToShow, this, [this] {
                if (owner) owner->UpdateMenuState();
            });
            open.push_back(opened);
            break;
        }
        case MenuNodeKind::END:
            open.pop_back();
            break;
        case MenuNodeKind::ITEM:
            if (const CommandRow* row = Command_Find(n.id)) Add(menu, *row);
            break;
        case MenuNodeKind::SEPARATOR:
            menu->addSeparator();
            break;
        case MenuNodeKind::RECENT_ROMS:
            recentMenu = menu->addMenu(QCoreApplication::translate(COMMAND_TEXT_CONTEXT, n.text));
            break;
        case MenuNodeKind::LANGUAGE:
            BuildLanguageMenu(menu);
            break;
        case MenuNodeKind::SCRIPTS:
            scriptMenu = menu;
            scriptMenuFixed = (int)menu->actions().size();
            connect(menu, &QMenu::aboutToShow, this, &MainWindow::RebuildLuaScriptMenu);
            break;
        }
    }

    toolbar = addToolBar("toolbar");
    toolbar->setMovable(false);
    toolbar->addAction(Action(101));
    Action(101)->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    toolbar->addSeparator();
    toolbar->addAction(Action(113));
    Action(113)->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
    SetPauseTip(false);
    if (QWidget* pause = toolbar->widgetForAction(Action(113)))
        pause->installEventFilter(new TipRefresh(pause, [this] {
            if (owner) SetPauseTip(owner->EmulationHalted());
        }));
    toolbar->addSeparator();
    // Turn left and right from the current rotation (the two rotation buttons).
    QAction* left = toolbar->addAction("⟲");
    QAction* right = toolbar->addAction("⟳");
    connect(left, &QAction::triggered, this, [this] {
        if (owner) owner->Command(owner->RotationButtonCommand(false));
    });
    connect(right, &QAction::triggered, this, [this] {
        if (owner) owner->Command(owner->RotationButtonCommand(true));
    });
    rotateLeft = left;
    rotateRight = right;
    // Each button turns a quarter the same way from whatever rotation is set.
    left->setToolTip("Rotate CCW");
    right->setToolTip("Rotate CW");
    toolbar->addSeparator();
    toolbar->addAction(Action(40053));
    Action(40053)->setIcon(style()->standardIcon(QStyle::SP_MediaVolume));
    statusBar();
    RebuildRecentMenu();
}

void MainWindow::BuildLanguageMenu(QMenu* parent) {
    QMenu* menu = parent->addMenu(tr("言語(&G)"));
    auto* group = new QActionGroup(menu);
    const std::string now = owner ? owner->session.ini.Get(Setting::UI_LANGUAGE) : "";
    // Each language's name in that language, so that it is found whatever the menus read.
    const std::pair<const char*, QString> choices[] = {
        {"", tr("自動 (ロケールに従う)")}, {"ja", "日本語"}, {"en", "English"}};
    for (const auto& [value, text] : choices) {
        QAction* a = menu->addAction(text);
        a->setCheckable(true);
        a->setChecked(now == value || (!*value && now != "ja" && now != "en"));
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, value = std::string(value)] {
            if (!owner) return;
            const std::string before = owner->session.ini.Get(Setting::UI_LANGUAGE);
            owner->session.ini.Set(Setting::UI_LANGUAGE, value);
            if (ChooseUiLanguage(before) != ChooseUiLanguage(value))
                QMessageBox::information(this, "VexLora", tr("新しい言語は次回の起動から使われます。"));
        });
    }
}

void MainWindow::RebuildRecentMenu() {
    recentMenu->clear();
    for (int i = 65501; i <= 65510; i++)
        actions.erase(i);
    const auto& list = owner ? owner->session.RecentGames() : std::vector<std::string>{};
    if (list.empty()) {
        QAction* none = recentMenu->addAction(QCoreApplication::translate(COMMAND_TEXT_CONTEXT, "なし"));
        none->setEnabled(false);
        actions[65501] = none;
    }
    // A long path keeps its beginning and its file name, the middle left out.
    const QFontMetrics metrics(recentMenu->font());
    for (size_t i = 0; i < list.size() && i < 10; i++) {
        const int id = 65501 + (int)i;
        const QString path = QString::fromStdString(list[i]);
        QAction* a = recentMenu->addAction(metrics.elidedText(path, Qt::ElideMiddle, RECENT_TEXT_WIDTH));
        a->setToolTip(path);
        connect(a, &QAction::triggered, this, [this, id] {
            if (owner) owner->Command(id);
        });
        actions[id] = a;
    }
    recentMenu->addSeparator();
    QAction* clear = recentMenu->addAction(tr("最近のROMリストをクリア"));
    clear->setEnabled(!list.empty());
    connect(clear, &QAction::triggered, this, [this] {
        if (owner) owner->Command(65500);
    });
    actions[65500] = clear;
    // The toolbar's open button offers the same list from its arrow while there is one.
    if (auto* open = qobject_cast<QToolButton*>(toolbar->widgetForAction(Action(101)))) {
        open->setMenu(list.empty() ? nullptr : recentMenu);
        open->setPopupMode(list.empty() ? QToolButton::DelayedPopup : QToolButton::MenuButtonPopup);
        open->setToolTip(list.empty() ? "Open a ROM" : "Open a ROM\nClick the arrow to open a recent ROM");
    }
}

void MainWindow::RebuildLuaScriptMenu() {
    // The scripts' own entries in this menu (emu.addmenu) stay, after the windows and recent scripts.
    const QList<QAction*> all = scriptMenu->actions();
    QAction* before = nullptr;
    for (int i = scriptMenuFixed; i < all.size(); i++) {
        if (ScriptMenus_Owns(all[i])) {
            if (!before) before = all[i];
            continue;
        }
        scriptMenu->removeAction(all[i]);
        all[i]->deleteLater();
    }
    const auto add = [this, before](const QString& text) {
        auto* a = new QAction(text, scriptMenu);
        scriptMenu->insertAction(before, a);
        return a;
    };
    const std::vector<LuaScriptWindow*>& open = ScriptWindows_List();
    if (!open.empty()) scriptMenu->insertSeparator(before);
    for (LuaScriptWindow* w : open) {
        QPointer<LuaScriptWindow> window(w);
        QAction* a = add(w->windowTitle());
        connect(a, &QAction::triggered, this, [window] {
            if (!window) return;
            window->show();
            window->raise();
            window->activateWindow();
        });
    }
    bool separated = false;
    const auto& recent = ScriptWindows_Recent();
    for (int n = 0; n < RECENT_SCRIPT_COUNT; n++) {
        const std::string& path = recent[(size_t)n];
        if (path.empty() || ScriptWindows_FindByPath(path)) continue;
        if (!separated) scriptMenu->insertSeparator(before);
        separated = true;
        QAction* a = add(QString::fromStdString(RecentScriptMenuText(path)));
        connect(a, &QAction::triggered, this, [n] { ScriptWindows_OpenRecent(n); });
    }
}

void MainWindow::SetViewSize(int w, int h) {
    const qreal dpr = view->devicePixelRatio();
    const QSize viewNow = container->size();
    const QSize frame = size() - viewNow;
    resize((int)(w / dpr) + frame.width(), (int)(h / dpr) + frame.height());
}

QSize MainWindow::ViewSize() const {
    return container->size();
}

void MainWindow::LeaveMenuBarAfterMouse() {
    // Still walking the bar (a sub-menu closed, another menu opened), or left already.
    if (QApplication::activePopupWidget() || !menuBar()->hasFocus()) return;
    // The bar walked by the keyboard holds the focus and takes every letter as a menu's
    // mnemonic, Alt or not. Losing the focus ends the walk; the keys go to the view.
    container->setFocus(Qt::OtherFocusReason);
}

bool MainWindow::eventFilter(QObject* target, QEvent* e) {
    // A menu opened with the mouse and closed with Escape leaves the bar walked by the keyboard,
    // holding the keys until a second Escape or a click: the keys go back to the game once the
    // last menu closes. One opened with Alt keeps the walk, as the keyboard began it.
    if (e->type() == QEvent::MouseButtonPress && target == menuBar()) menuOpenedByMouse = true;
    if ((e->type() == QEvent::Show || e->type() == QEvent::Hide) && qobject_cast<QMenu*>(target)) {
        // The menu takes the keys' releases: none stays held for the game or the hotkeys.
        if (owner) owner->MenuShownOrHidden();
        if (e->type() == QEvent::Hide && menuOpenedByMouse)
            QTimer::singleShot(0, this, [this] { LeaveMenuBarAfterMouse(); });
    }
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Alt)
        menuOpenedByMouse = false;
    // A key typed into an open menu is the menu's, also one the menu passes on to the bar (which
    // passes it on to this window).
    if (QApplication::activePopupWidget()) return false;
    // The keys typed in the main window are the game's and the hotkeys', whichever of its widgets
    // has the focus (the view's container after a menu, a toolbar button): Tab is fast forward,
    // never the next widget. The menu bar keeps its own keys while it is being walked, and
    // menus, dialogs and tool windows are windows of their own.
    const bool view = target == static_cast<QObject*>(this->view);
    const auto* widget = target->isWidgetType() ? static_cast<QWidget*>(target) : nullptr;
    if (!view && (!widget || widget->window() != this || qobject_cast<const QMenuBar*>(widget))) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    if (owner)
        owner->KeyEvent(KeyCodeOf(key), HotkeyModifiersOf(key->modifiers()), e->type() == QEvent::KeyPress,
                        key->isAutoRepeat());
    // Alt alone still opens the menu bar.
    return key->key() != Qt::Key_Alt;
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // The loop ends and the shut-down closes the window; recordings are finished there.
    e->ignore();
    if (owner && RamWatch_AskSaveChanges()) owner->RequestQuit();
}

void MainWindow::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && owner) owner->FocusChanged(isActiveWindow());
    if (e->type() == QEvent::WindowStateChange && owner) owner->WindowMinimized(isMinimized());
    QMainWindow::changeEvent(e);
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    if (owner) owner->WindowGeometryChanged();
}

void MainWindow::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    if (owner) owner->WindowGeometryChanged();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    if (urls.isEmpty() || !owner) return;
    // Only the first of several files.
    owner->OpenDroppedFile(urls.first().toLocalFile().toStdString());
}
