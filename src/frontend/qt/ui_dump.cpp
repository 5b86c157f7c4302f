#include "frontend/qt/ui_dump.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace {

QJsonArray MenuItems(const QMenu* menu, int depth) {
    QJsonArray items;
    for (const QAction* a : menu->actions()) {
        QJsonObject item{
            {"text", a->text()},         {"enabled", a->isEnabled()},     {"checkable", a->isCheckable()},
            {"checked", a->isChecked()}, {"separator", a->isSeparator()}, {"visible", a->isVisible()},
            {"tip", a->statusTip()}};
        // The command the item runs, for a test walking the command table's items.
        if (a->data().isValid()) item["id"] = a->data().toInt();
        if (a->menu() && depth < 8) item["items"] = MenuItems(a->menu(), depth + 1);
        items.append(item);
    }
    return items;
}

void AddText(QJsonArray& texts, const QString& text) {
    if (!text.isEmpty()) texts.append(text);
}

void AddModelTexts(QJsonArray& texts, const QAbstractItemView* view) {
    const QAbstractItemModel* m = view->model();
    if (!m) return;
    for (int c = 0; c < m->columnCount() && c < 64; c++)
        AddText(texts, m->headerData(c, Qt::Horizontal).toString());
    // Items of a list or tree widget: the program's own names (lists of choices); tables of values hold
    // numbers and data, looked at in the screenshots.
    if (const auto* list = qobject_cast<const QListWidget*>(view)) {
        for (int i = 0; i < list->count() && i < 256; i++)
            AddText(texts, list->item(i)->text());
    } else if (const auto* tree = qobject_cast<const QTreeWidget*>(view)) {
        for (int i = 0; i < tree->topLevelItemCount() && i < 256; i++)
            AddText(texts, tree->topLevelItem(i)->text(0));
    }
}

QJsonObject Window(const QWidget* w) {
    QJsonArray texts;
    QJsonArray menus;
    QJsonArray buttons; // with their centres on the screen, where a test clicks them
    QJsonArray fields;  // the named fields of a dialog, whether refused (see MarkField)
    AddText(texts, w->windowTitle());
    // A window that is a label alone: a tip being shown.
    if (const auto* l = qobject_cast<const QLabel*>(w)) AddText(texts, l->text());
    const QList<QWidget*> children = w->findChildren<QWidget*>();
    for (const QWidget* c : children) {
        // A dialog owned by this window is listed as a window of its own.
        if (c->window() != w || !c->isVisibleTo(w)) continue;
        if (!c->objectName().isEmpty() && !c->objectName().startsWith("qt_") &&
            (qobject_cast<const QLineEdit*>(c) || qobject_cast<const QComboBox*>(c))) {
            const QPoint centre = c->mapToGlobal(c->rect().center());
            fields.append(QJsonObject{{"name", c->objectName()},
                                      {"refused", c->property("refused").toBool()},
                                      {"tip", c->toolTip()},
                                      // the one the dialog gives the keys to (whether or not the
                                      // display has it active)
                                      {"focus", c->window()->focusWidget() == c},
                                      {"enabled", c->isEnabled()},
                                      {"x", centre.x()},
                                      {"y", centre.y()}});
        }
        AddText(texts, c->toolTip());
        if (const auto* l = qobject_cast<const QLabel*>(c)) {
            AddText(texts, l->text());
        } else if (const auto* b = qobject_cast<const QAbstractButton*>(c)) {
            AddText(texts, b->text());
            const QPoint centre = b->mapToGlobal(b->rect().center());
            // The left end too: a check box or radio button takes clicks on its box and text only.
            buttons.append(QJsonObject{{"text", b->text()},
                                       {"x", centre.x()},
                                       {"y", centre.y()},
                                       {"left", b->mapToGlobal(b->rect().topLeft()).x()}});
        } else if (const auto* g = qobject_cast<const QGroupBox*>(c)) {
            AddText(texts, g->title());
        } else if (const auto* e = qobject_cast<const QLineEdit*>(c)) {
            AddText(texts, e->placeholderText());
        } else if (const auto* log = qobject_cast<const QPlainTextEdit*>(c)) {
            AddText(texts, log->toPlainText().right(8000)); // the console: its latest lines
        } else if (const auto* s = qobject_cast<const QStatusBar*>(c)) {
            AddText(texts, s->currentMessage());
        } else if (const auto* t = qobject_cast<const QTabBar*>(c)) {
            for (int i = 0; i < t->count(); i++)
                AddText(texts, t->tabText(i));
        } else if (const auto* box = qobject_cast<const QComboBox*>(c)) {
            for (int i = 0; i < box->count(); i++)
                AddText(texts, box->itemText(i));
        } else if (const auto* v = qobject_cast<const QAbstractItemView*>(c)) {
            AddModelTexts(texts, v);
        } else if (const auto* bar = qobject_cast<const QMenuBar*>(c)) {
            // A menu the bar has no room for goes behind its overflow button.
            const auto* more = bar->findChild<const QWidget*>("qt_menubar_ext_button");
            const int room = more && more->isVisible() ? more->x() : bar->width();
            for (const QAction* a : bar->actions()) {
                const QRect at = bar->actionGeometry(const_cast<QAction*>(a));
                const bool shown = !at.isEmpty() && at.right() < room;
                // With the centre of its title on the screen, where a test clicks it.
                const QPoint centre = bar->mapToGlobal(at.center());
                if (a->menu())
                    menus.append(QJsonObject{{"text", a->text()},
                                             {"shown", shown},
                                             {"items", MenuItems(a->menu(), 0)},
                                             {"x", centre.x()},
                                             {"y", centre.y()}});
                else if (a->isVisible())
                    AddText(texts, a->text()); // the speed shown beside the menus
            }
        }
    }
    // The pointer hidden over a window inside this one (the screens' view), and the view's
    // presentations so far.
    bool blankCursor = false;
    QJsonValue presentations;
    for (const QWindow* inner : QGuiApplication::allWindows()) {
        const QWindow* top = inner;
        while (top->parent())
            top = top->parent();
        if (inner == top || top != w->windowHandle()) continue;
        if (inner->cursor().shape() == Qt::BlankCursor) blankCursor = true;
        if (const QVariant n = inner->property("presentations"); n.isValid()) presentations = n.toDouble();
    }
    return QJsonObject{{"title", w->windowTitle()},
                       {"active", w->isActiveWindow()},
                       {"blankCursor", blankCursor},
                       {"class", w->metaObject()->className()},
                       {"id", QString::number(w->effectiveWinId())},
                       {"modal", w->isModal()},
                       {"texts", texts},
                       {"buttons", buttons},
                       {"fields", fields},
                       {"menus", menus},
                       {"presentations", presentations},
                       // Where the window stands as the program knows it (its inside's top left):
                       // a test waits for a move to reach it before clicking what it holds.
                       {"x", w->geometry().x()},
                       {"y", w->geometry().y()}};
}

void Dump(const QString& path, qint64 serial) {
    // Taken before the windows are read: a test waits for a dump begun after its last step.
    const qint64 begun = QDateTime::currentMSecsSinceEpoch();
    QJsonArray windows;
    QJsonArray popups; // the open menus, so that a test types on only once a menu is open
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        // Popup menus are listed with their menu bar.
        if (const auto* menu = qobject_cast<const QMenu*>(w)) {
            const QAction* at = menu->activeAction();
            popups.append(QJsonObject{{"title", menu->title()},
                                      {"id", QString::number(menu->effectiveWinId())},
                                      {"active", at ? at->text() : QString()}});
        } else {
            windows.append(Window(w));
        }
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(QJsonDocument(
                QJsonObject{{"time", begun}, {"serial", serial}, {"windows", windows}, {"popups", popups}})
                .toJson(QJsonDocument::Compact));
    f.commit();
}

} // namespace

void UiDump_StartFromEnvironment(QObject* parent) {
    const char* path = std::getenv("VEXLORA_UI_DUMP");
    if (!path || !*path) return;
    // Every 250 ms unless VEXLORA_UI_DUMP_MS asks for another interval (a test waiting on the
    // window's state asks for a shorter one).
    int interval = 250;
    if (const char* ms = std::getenv("VEXLORA_UI_DUMP_MS")) {
        bool ok = false;
        const int asked = QByteArray(ms).toInt(&ok);
        if (ok) interval = std::clamp(asked, 10, 10000);
    }
    auto* timer = new QTimer(parent);
    QObject::connect(
        timer, &QTimer::timeout,
        [file = QString::fromLocal8Bit(path), serial = qint64{0}]() mutable { Dump(file, ++serial); });
    timer->start(interval);
}
