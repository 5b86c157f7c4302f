// Random bytes as the entries table a script hands to emu.addmenu (items, separators, nested and
// self-referencing sub-menus, bad entries, long names) and the changes of emu.setmenuiteminfo:
// every entry keeps an id of the script range used once, the script's records name entries that
// exist, and its stop leaves the menu bar empty.
#include <set>

#include "fuzz_bytes.h"
#include "lua/lua_menus.h"

namespace {

int Handler(lua_State*) {
    return 0;
}

// One function object for every item, so that emu.setmenuiteminfo finds them.
void PushHandler(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, "fuzz.handler");
}

// Pushes a table of entries read from the bytes.
void PushEntries(lua_State* L, FuzzBytes& b, int depth) {
    lua_newtable(L);
    for (int i = 1; i <= 64; i++) {
        const int op = b.Next();
        if (op < 0 || op % 8 == 7) return;
        switch (op % 8) {
        case 0: // a hole: a separator
            continue;
        case 1:
        case 2: {
            lua_createtable(L, 2, 0);
            const int len = b.Next();
            std::string name((size_t)(len < 0 ? 1 : len % 160), (char)('a' + i % 26));
            lua_pushlstring(L, name.data(), name.size());
            lua_rawseti(L, -2, 1);
            if (op % 8 == 1 || depth > 10) {
                PushHandler(L);
            } else {
                PushEntries(L, b, depth + 1);
            }
            lua_rawseti(L, -2, 2);
            break;
        }
        case 3: // the table itself again: a loop
            lua_createtable(L, 2, 0);
            lua_pushstring(L, "loop");
            lua_rawseti(L, -2, 1);
            lua_pushvalue(L, -2);
            lua_rawseti(L, -2, 2);
            break;
        case 4:
            lua_pushinteger(L, op);
            break;
        case 5:
            lua_createtable(L, 2, 0);
            lua_pushboolean(L, 1);
            lua_rawseti(L, -2, 1);
            break;
        default:
            lua_createtable(L, 2, 0);
            lua_pushstring(L, "x");
            lua_rawseti(L, -2, 1);
            lua_pushinteger(L, 1);
            lua_rawseti(L, -2, 2);
            break;
        }
        lua_rawseti(L, -2, i);
    }
}

void CheckModel(const LuaScriptContext& c) {
    std::set<int> ids;
    std::vector<int> pending = {LUA_MENU_BAR};
    while (!pending.empty()) {
        const int handle = pending.back();
        pending.pop_back();
        for (const LuaMenuEntry& e : LuaMenus_Entries(handle)) {
            if (!LuaHost_IsScriptMenuId(e.id) || !ids.insert(e.id).second) __builtin_trap();
            if (e.text.size() > LUA_MENU_NAME_MAX) __builtin_trap();
            if (e.kind == LuaMenuKind::SUBMENU) pending.push_back(e.submenu);
        }
    }
    for (const auto& [id, menu] : c.addedMenuItems)
        if (!ids.count(id)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    static LuaScriptContext context;
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        LuaHost_RegisterLibraries(s);
        lua_pushcfunction(s, Handler);
        lua_setfield(s, LUA_REGISTRYINDEX, "fuzz.handler");
        runningContexts.push_back(&context);
        return s;
    }();
    FuzzBytes b{data, size};
    const int calls = b.Next();
    for (int call = 0; call < (calls < 0 ? 1 : calls % 4 + 1); call++) {
        lua_pushcfunction(L, LuaEmu_AddMenu);
        lua_pushstring(L, call % 2 ? "menu" : "other");
        PushEntries(L, b, 1);
        lua_pcall(L, 2, 0, 0);
        lua_settop(L, 0);
        CheckModel(context);
    }
    // A change of every item of the handler.
    const int flags = b.Next();
    lua_pushcfunction(L, LuaEmu_SetMenuItemInfo);
    PushHandler(L);
    lua_createtable(L, 0, 3);
    if (flags & 1) lua_pushboolean(L, flags & 2), lua_setfield(L, -2, "enabled");
    if (flags & 4) lua_pushboolean(L, flags & 8), lua_setfield(L, -2, "checked");
    if (flags & 16) lua_pushinteger(L, flags), lua_setfield(L, -2, (flags & 32) ? "name" : "checked");
    lua_pcall(L, 2, 0, 0);
    lua_settop(L, 0);
    CheckModel(context);
    LuaHost_RemoveScriptMenus(context);
    if (!LuaMenus_Entries(LUA_MENU_BAR).empty() || LuaHost_FindFreeMenuId() != LUA_MENU_FIRST_ID)
        __builtin_trap();
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, "menuhandlers");
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
