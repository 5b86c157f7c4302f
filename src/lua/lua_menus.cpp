// The scripts' menu model, emu.addmenu and emu.setmenuiteminfo.
//
// A Lua error leaves a C function by longjmp: the functions that raise one keep no local that
// needs a destructor (names are views into the Lua strings on the stack).
#include "lua/lua_menus.h"

#include <cstdarg>
#include <map>

namespace {

// Menu handle to its entries. A SUBMENU entry names the handle of another list, which is how the
// tree is formed; the bar's list has to exist for top-level menus to be added.
std::map<int, std::vector<LuaMenuEntry>> menus = {{LUA_MENU_BAR, {}}};
// Counts up and is not lowered when a menu is deleted, so an old handle finds no list instead of a
// newer menu, until LuaMenus_Clear starts over.
int nextHandle = LUA_MENU_BAR + 1;
LuaMenuListener listener = nullptr;

LuaMenuEntry* FindIn(std::vector<LuaMenuEntry>& entries, int id) {
    for (LuaMenuEntry& e : entries)
        if (e.id == id) return &e;
    return nullptr;
}

// False means the menu handle is unknown and nothing was added. A submenu of -1 marks an entry
// that opens no menu.
bool Append(int menu, int id, LuaMenuKind kind, std::string_view text, int submenu = -1) {
    const auto it = menus.find(menu);
    if (it == menus.end()) return false;
    LuaMenuEntry e;
    e.id = id;
    e.kind = kind;
    e.text = std::string(text);
    e.submenu = submenu;
    it->second.push_back(std::move(e));
    return true;
}

// Deletes the entry with id from menu (and the menu it opens); false when menu holds none.
bool Delete(int menu, int id) {
    const auto it = menus.find(menu);
    if (it == menus.end()) return false;
    std::vector<LuaMenuEntry>& entries = it->second;
    for (size_t i = 0; i < entries.size(); i++) {
        if (entries[i].id != id) continue;
        // The handle is read before the erase, which destroys the entry or moves the next one into
        // its place.
        const int sub = entries[i].kind == LuaMenuKind::SUBMENU ? entries[i].submenu : -1;
        entries.erase(entries.begin() + (std::ptrdiff_t)i);
        if (sub >= 0) menus.erase(sub);
        return true;
    }
    return false;
}

// Raises a Lua error at the script's position after the menu bar shows what was added so far.
[[noreturn]] void Fail(lua_State* L, const char* format, ...) {
    // lua_error does not return, so the redraw at the end of LuaEmu_AddMenu would be skipped.
    LuaHost_RedrawMenuBar();
    luaL_where(L, 1);
    va_list args;
    va_start(args, format);
    lua_pushvfstring(L, format, args);
    va_end(args);
    lua_concat(L, 2);
    lua_error(L);
    __builtin_unreachable();
}

// The name at index (a string, or a number as its text), bounded.
std::string_view CheckName(lua_State* L, int index, int entry, const char* where) {
    // The type is tested first because lua_tolstring turns a number into a string in its stack
    // slot. The returned view lasts only while that string stays on the stack, so callers must not
    // pop it before they have used the name.
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        Fail(L, "bad argument #2 to '%s' (entry %d: string expected for the name, got %s)", where, entry,
             lua_typename(L, type));
    size_t len = 0;
    const char* name = lua_tolstring(L, index, &len);
    if (len > LUA_MENU_NAME_MAX)
        Fail(L, "menu name of %d bytes is too long (at most %d)", (int)len, (int)LUA_MENU_NAME_MAX);
    return {name, len};
}

} // namespace

bool LuaHost_IsScriptMenuId(int id) {
    return id >= LUA_MENU_FIRST_ID && id <= LUA_MENU_LAST_ID;
}

// The entry gets id 0 and is recorded in no script context, so LuaHost_RemoveScriptMenus does not
// take it away.
int LuaMenus_AddProgramMenu(std::string_view name) {
    const int handle = nextHandle++;
    menus[handle];
    Append(LUA_MENU_BAR, 0, LuaMenuKind::SUBMENU, name, handle);
    return handle;
}

void LuaHost_SetMenuListener(LuaMenuListener l) {
    listener = l;
}

// An unknown handle gives a shared empty list. A reference to a real list holds until that menu is
// deleted or LuaMenus_Clear runs.
const std::vector<LuaMenuEntry>& LuaMenus_Entries(int handle) {
    static const std::vector<LuaMenuEntry> none;
    const auto it = menus.find(handle);
    return it == menus.end() ? none : it->second;
}

// The bar's list is made again at once, as Append refuses a menu without one. Handles obtained
// earlier must not be used afterwards, since the same numbers are given out again.
void LuaMenus_Clear() {
    menus.clear();
    menus[LUA_MENU_BAR];
    nextHandle = LUA_MENU_BAR + 1;
}

// Ids in use are found by scanning the entries of every menu, so deleting an entry is enough to
// free its id. The lowest free one is returned, or -1 when the range is full.
int LuaHost_FindFreeMenuId() {
    bool used[LUA_MENU_LAST_ID - LUA_MENU_FIRST_ID + 1] = {};
    for (const auto& [handle, entries] : menus)
        for (const LuaMenuEntry& e : entries)
            if (LuaHost_IsScriptMenuId(e.id)) used[e.id - LUA_MENU_FIRST_ID] = true;
    for (int id = LUA_MENU_FIRST_ID; id <= LUA_MENU_LAST_ID; id++)
        if (!used[id - LUA_MENU_FIRST_ID]) return id;
    return -1;
}

// A submenu of the same text under the same parent is shared, even between scripts. Each context
// using it records it, and using it twice records it twice, which removal tolerates because the
// second lookup finds no menu.
int LuaHost_FindOrAddSubmenu(LuaScriptContext& c, int parent, std::string_view name) {
    const auto it = menus.find(parent);
    if (it == menus.end()) return -1;
    for (const LuaMenuEntry& e : it->second) {
        if (e.kind != LuaMenuKind::SUBMENU || e.text != name) continue;
        // A menu of the program's own is used, never removed.
        if (LuaHost_IsScriptMenuId(e.id)) c.addedSubmenus.push_back({parent, e.submenu, e.id});
        return e.submenu;
    }
    const int id = LuaHost_FindFreeMenuId();
    if (id < 0) return -1;
    const int handle = nextHandle++;
    // The empty list must exist before entries are appended to the handle.
    menus[handle];
    Append(parent, id, LuaMenuKind::SUBMENU, name, handle);
    c.addedSubmenus.push_back({parent, handle, id});
    return handle;
}

// Expects the table of entries on top of the stack and leaves it there. An error midway keeps the
// entries already added; they are recorded in the context, so they can still be removed.
void LuaHost_AddMenuEntries(lua_State* L, LuaScriptContext& c, int submenu, int depth) {
    // Each level keeps up to five values above its table, and they stay there during the
    // recursion, so every level asks for room again.
    if (!lua_checkstack(L, 6)) Fail(L, "menu item addition failed");
    const int table = lua_gettop(L);
    // The length ends at a non-nil entry, so a nil after the last item makes no separator.
    const int count = (int)lua_objlen(L, table);
    for (int i = 1; i <= count; i++) {
        lua_rawgeti(L, table, i);
        if (lua_isnil(L, -1)) {
            const int id = LuaHost_FindFreeMenuId();
            if (id < 0) Fail(L, "too many menu items");
            if (!Append(submenu, id, LuaMenuKind::SEPARATOR, "")) Fail(L, "menu item addition failed");
            c.addedMenuItems[id] = submenu;
        } else if (lua_istable(L, -1)) {
            const int entry = lua_gettop(L);
            lua_rawgeti(L, entry, 1);
            const std::string_view name = CheckName(L, -1, i, "addmenu");
            lua_rawgeti(L, entry, 2);
            if (lua_isfunction(L, -1)) {
                const int id = LuaHost_FindFreeMenuId();
                if (id < 0) Fail(L, "too many menu items");
                if (!Append(submenu, id, LuaMenuKind::ITEM, name)) Fail(L, "menu item addition failed");
                c.addedMenuItems[id] = submenu;
                // The handler is stored under the menu id, which is also how
                // LuaEmu_SetMenuItemInfo finds the items of a function.
                lua_getfield(L, LUA_REGISTRYINDEX, "menuhandlers");
                lua_pushvalue(L, -2);
                lua_rawseti(L, -2, id);
                lua_pop(L, 1);
            } else if (lua_istable(L, -1)) {
                // The limit also ends the recursion for a table that contains itself.
                if (depth >= LUA_MENU_DEPTH_MAX)
                    Fail(L, "menus nested deeper than %d levels", LUA_MENU_DEPTH_MAX);
                const int sub = LuaHost_FindOrAddSubmenu(c, submenu, name);
                if (sub < 0) Fail(L, "menu item addition failed");
                LuaHost_AddMenuEntries(L, c, sub, depth + 1);
            } else {
                Fail(L, "bad argument #2 to 'addmenu' (entry %d: function or table expected, got %s)", i,
                     luaL_typename(L, -1));
            }
            lua_settop(L, entry);
        } else {
            Fail(L, "bad argument #2 to 'addmenu' (entry %d: nil or table expected, got %s)", i,
                 luaL_typename(L, -1));
        }
        lua_settop(L, table);
    }
}

void LuaHost_RemoveScriptMenus(LuaScriptContext& c) {
    if (c.addedMenuItems.empty() && c.addedSubmenus.empty()) return;
    // Items go first, so that the submenus they filled can be found empty below.
    for (const auto& [id, menu] : c.addedMenuItems)
        Delete(menu, id);
    c.addedMenuItems.clear();
    // Outer menus were recorded before the ones inside them, so going backwards deletes the inner
    // menu first and lets the outer one become empty. A menu that still holds entries, such as
    // another script's, stays.
    for (auto it = c.addedSubmenus.rbegin(); it != c.addedSubmenus.rend(); ++it) {
        const auto sub = menus.find(it->submenu);
        if (sub != menus.end() && sub->second.empty()) Delete(it->parent, it->id);
    }
    c.addedSubmenus.clear();
    LuaHost_RedrawMenuBar();
}

void LuaHost_RedrawMenuBar() {
    if (listener) listener();
}

int LuaEmu_AddMenu(lua_State* L) {
    if (lua_gettop(L) < 2 || lua_isnil(L, 1)) return 0;
    size_t len = 0;
    const char* name = luaL_checklstring(L, 1, &len);
    luaL_checktype(L, 2, LUA_TTABLE);
    if (len > LUA_MENU_NAME_MAX)
        Fail(L, "menu name of %d bytes is too long (at most %d)", (int)len, (int)LUA_MENU_NAME_MAX);
    LuaScriptContext* c = LuaHost_Current();
    if (!c) return 0;
    const int sub = LuaHost_FindOrAddSubmenu(*c, LUA_MENU_BAR, {name, len});
    if (sub < 0) Fail(L, "menu item addition failed");
    // Extra arguments are dropped because LuaHost_AddMenuEntries takes the table from the top of
    // the stack.
    lua_settop(L, 2);
    LuaHost_AddMenuEntries(L, *c, sub, 1);
    LuaHost_RedrawMenuBar();
    return 0;
}

int LuaEmu_SetMenuItemInfo(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    luaL_checktype(L, 2, LUA_TTABLE);
    lua_settop(L, 2);
    // With the stack cut to two, the fields land at 3, 4 and 5. All are checked before an item is
    // changed, so a bad field leaves the menus as they were.
    lua_getfield(L, 2, "enabled");
    lua_getfield(L, 2, "checked");
    lua_getfield(L, 2, "name");
    if (!lua_isnil(L, 3) && !lua_isboolean(L, 3))
        luaL_error(L, "bad argument \"enabled\" (boolean expected, got %s)", luaL_typename(L, 3));
    if (!lua_isnil(L, 4) && !lua_isboolean(L, 4))
        luaL_error(L, "bad argument \"checked\" (boolean expected, got %s)", luaL_typename(L, 4));
    const int nameType = lua_type(L, 5);
    if (nameType != LUA_TNIL && nameType != LUA_TSTRING && nameType != LUA_TNUMBER)
        luaL_error(L, "bad argument \"name\" (string expected, got %s)", lua_typename(L, nameType));
    size_t len = 0;
    const char* name = nameType == LUA_TNIL ? nullptr : lua_tolstring(L, 5, &len);
    if (len > LUA_MENU_NAME_MAX)
        luaL_error(L, "menu name of %d bytes is too long (at most %d)", (int)len, (int)LUA_MENU_NAME_MAX);
    LuaScriptContext* c = LuaHost_Current();
    if (!c) return 0;
    // Every item of this script whose handler is that very function.
    int matches[LUA_MENU_LAST_ID - LUA_MENU_FIRST_ID + 1];
    int found = 0;
    lua_getfield(L, LUA_REGISTRYINDEX, "menuhandlers");
    for (const auto& [id, menu] : c->addedMenuItems) {
        lua_rawgeti(L, -1, id);
        // Raw equality means the same function object: two closures made from the same source do
        // not match, while one function given to several items matches them all.
        if (lua_rawequal(L, -1, 1) && found < (int)(sizeof(matches) / sizeof(matches[0])))
            matches[found++] = id;
        lua_pop(L, 1);
    }
    bool changed = false;
    for (int i = 0; i < found; i++) {
        const auto item = c->addedMenuItems.find(matches[i]);
        const auto m = menus.find(item->second);
        LuaMenuEntry* e = m == menus.end() ? nullptr : FindIn(m->second, matches[i]);
        if (!e) continue;
        // An absent field leaves its setting alone: {checked = true} changes neither the name nor
        // the enabled state.
        if (lua_isboolean(L, 3)) e->enabled = lua_toboolean(L, 3) != 0;
        if (lua_isboolean(L, 4)) e->checked = lua_toboolean(L, 4) != 0;
        if (name) e->text.assign(name, len);
        changed = true;
    }
    if (changed) LuaHost_RedrawMenuBar();
    return 0;
}
