#include "frontend/qt/desktop_script_menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <map>
#include <set>
#include <vector>

#include "frontend/qt/main_window.h"
#include "lua/lua_host.h"
#include "lua/lua_menus.h"

namespace {

constexpr const char* OWNED = "vexlora.scriptMenuEntry";

// What shows one entry of the model: an action, and for a sub-menu the menu it opens.
struct Shown {
    QPointer<QAction> action;
    LuaMenuKind kind = LuaMenuKind::ITEM;
    int submenu = -1;
    QPointer<QMenu> menu;
};

MainWindow* window = nullptr;
std::function<void(int)> runCommand;
std::map<int, QMenu*> programMenus; // model handle -> the window's own menu
std::map<int, Shown> shown;         // command id -> what shows it

void MenuOpens() {
    // Before the menu is drawn, so that the scripts' changes show in it.
    if (LuaHost_IsAnyScriptStarted()) LuaHost_RunCallbacks(CALL_ONINITMENU, nullptr);
}

void Discard(Shown& s) {
    // A sub-menu's action belongs to its menu. Taken out of every menu at once: deleting waits
    // for the event loop, and the action may be the one whose click runs now.
    if (s.action)
        for (QObject* o : s.action->associatedObjects())
            if (auto* w = qobject_cast<QWidget*>(o)) w->removeAction(s.action);
    if (s.menu)
        s.menu->deleteLater();
    else if (s.action)
        s.action->deleteLater();
    s = Shown{};
}

void SyncMenu(int handle, QWidget* target, bool inBar, std::set<int>& live) {
    std::vector<QAction*> wanted;
    for (const LuaMenuEntry& e : LuaMenus_Entries(handle)) {
        if (e.id == 0) {
            const auto own = programMenus.find(e.submenu);
            if (own != programMenus.end()) SyncMenu(e.submenu, own->second, false, live);
            continue;
        }
        live.insert(e.id);
        Shown& s = shown[e.id];
        if (s.action && (s.kind != e.kind || s.submenu != e.submenu)) Discard(s);
        const QString text = QString::fromUtf8(e.text.data(), (qsizetype)e.text.size());
        if (!s.action) {
            s.kind = e.kind;
            s.submenu = e.submenu;
            if (e.kind == LuaMenuKind::SUBMENU) {
                s.menu = inBar ? window->menuBar()->addMenu(text) : new QMenu(window);
                s.action = s.menu->menuAction();
                if (inBar) QObject::connect(s.menu, &QMenu::aboutToShow, s.menu, MenuOpens);
            } else {
                s.action = new QAction(window);
                s.action->setSeparator(e.kind == LuaMenuKind::SEPARATOR);
                const int id = e.id;
                QObject::connect(s.action, &QAction::triggered, window, [id] {
                    if (runCommand) runCommand(id);
                });
            }
            s.action->setProperty(OWNED, true);
        }
        if (e.kind == LuaMenuKind::SUBMENU) {
            s.menu->setTitle(text);
        } else if (e.kind == LuaMenuKind::ITEM) {
            s.action->setText(text);
            s.action->setEnabled(e.enabled);
            // Only a checked item is checkable: an unchecked one shows no empty box.
            s.action->setCheckable(e.checked);
            s.action->setChecked(e.checked);
        }
        wanted.push_back(s.action);
        if (e.kind == LuaMenuKind::SUBMENU) SyncMenu(e.submenu, s.menu, false, live);
    }
    std::vector<QAction*> present;
    for (QAction* a : target->actions())
        if (ScriptMenus_Owns(a)) present.push_back(a);
    if (present == wanted) return;
    // The program's own items stay first; the scripts' entries follow in the model's order.
    for (QAction* a : present)
        target->removeAction(a);
    for (QAction* a : wanted)
        target->addAction(a);
}

void Sync() {
    if (!window) return;
    std::set<int> live;
    SyncMenu(LUA_MENU_BAR, window->menuBar(), true, live);
    for (auto it = shown.begin(); it != shown.end();) {
        if (live.count(it->first)) {
            ++it;
            continue;
        }
        Discard(it->second);
        it = shown.erase(it);
    }
}

} // namespace

void ScriptMenus_Install(MainWindow* w, std::function<void(int)> run) {
    window = w;
    runCommand = std::move(run);
    LuaMenus_Clear();
    programMenus.clear();
    for (QAction* a : w->menuBar()->actions()) {
        QMenu* m = a->menu();
        if (!m) continue;
        programMenus[LuaMenus_AddProgramMenu(a->text().toStdString())] = m;
        QObject::connect(m, &QMenu::aboutToShow, m, MenuOpens);
    }
    LuaHost_SetMenuListener(Sync);
}

void ScriptMenus_Uninstall() {
    LuaHost_SetMenuListener(nullptr);
    for (auto& [id, s] : shown)
        Discard(s);
    shown.clear();
    programMenus.clear();
    LuaMenus_Clear();
    window = nullptr;
    runCommand = nullptr;
}

bool ScriptMenus_Command(int id) {
    if (!LuaHost_IsScriptMenuId(id)) return false;
    LuaHost_RunMenuHandler(id);
    // Drawn again even when the handler changed nothing: the click toggled a checked item's mark.
    Sync();
    return true;
}

bool ScriptMenus_Owns(const QAction* a) {
    return a && a->property(OWNED).toBool();
}
