#pragma once
// The scripts' menus: the entries that emu.addmenu puts in the main window's menu bar, kept here
// as a model of menus and entries that the front end renders (the headless runner renders none).
// The program's own menus of the bar take part as entries with command id 0, so that a script
// naming one of them adds to it. Command ids 58200 to 58399 belong to scripts.
//
// Everything here runs on the emulation thread.
#include <string>
#include <string_view>
#include <vector>

#include "lua/lua_host.h"
#include "types.h"

constexpr int LUA_MENU_FIRST_ID = 58200;
constexpr int LUA_MENU_LAST_ID = 58399;
// The menu bar's handle.
constexpr int LUA_MENU_BAR = 0;
// Names are compared in a buffer of 128 characters: a longer one could never be found again.
constexpr size_t LUA_MENU_NAME_MAX = 127;
// Levels of sub-menus below the script's menu (a menu deeper than this cannot be used anyway).
constexpr int LUA_MENU_DEPTH_MAX = 8;

enum class LuaMenuKind : u8 { ITEM, SEPARATOR, SUBMENU };

struct LuaMenuEntry {
    int id = 0; // command id; 0 for a menu the program owns
    LuaMenuKind kind = LuaMenuKind::ITEM;
    std::string text;
    bool enabled = true;
    bool checked = false;
    int submenu = -1; // the handle of the menu a SUBMENU entry opens
};

bool LuaHost_IsScriptMenuId(int id);

// Front end: one of its own menus of the bar, by its shown text (mnemonic included); its handle.
int LuaMenus_AddProgramMenu(std::string_view name);
// Front end: called whenever the model changed (the menu bar is to be drawn again).
using LuaMenuListener = void (*)();
void LuaHost_SetMenuListener(LuaMenuListener listener);
// The entries of a menu in order (none for an unknown handle).
const std::vector<LuaMenuEntry>& LuaMenus_Entries(int handle);
// Forgets every menu and entry (the program's end, tests).
void LuaMenus_Clear();

// The first script command id no entry uses, or -1.
int LuaHost_FindFreeMenuId();
// The sub-menu called name in parent: an existing one (recorded for the script unless the program
// owns it) or a new one at the end of parent. -1 when parent is unknown or no id is free.
int LuaHost_FindOrAddSubmenu(LuaScriptContext& c, int parent, std::string_view name);
// The entries table on top of L's stack into submenu (depth: its level below the script's menu,
// 1 for the script's menu itself). Raises the Lua error of the first bad entry or failure; entries
// added before it stay.
void LuaHost_AddMenuEntries(lua_State* L, LuaScriptContext& c, int submenu, int depth);
// The script stopped: its items, then its sub-menus left empty, leave the menus.
void LuaHost_RemoveScriptMenus(LuaScriptContext& c);
void LuaHost_RedrawMenuBar();

// The library functions (emu.addmenu, emu.setmenuiteminfo).
int LuaEmu_AddMenu(lua_State* L);
int LuaEmu_SetMenuItemInfo(lua_State* L);
