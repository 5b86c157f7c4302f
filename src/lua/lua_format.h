#pragma once
// Lua values as one line of readable text: what tostring returns and print shows.
#include <map>
#include <string>
#include "lua/lua_api.h"

// C function -> its argument help ("address", "x,y[,color]"), shown as function(help).
extern std::map<lua_CFunction, const char*> luaHelpRegistry;

// Appends the text of the value at index, never more than remaining bytes.
void LuaHost_FormatValue(lua_State* L, int index, char*& cursor, size_t& remaining);
// The values from index start (only it when positive, else 1 to the top), separated by blanks,
// ending in "\r\n", cut with "..." at 64 KB. The buffer is reused by the next call.
const char* LuaHost_FormatValues(lua_State* L, int start);
// The text of one value, at most maxBytes long.
std::string LuaHost_FormatValueText(lua_State* L, int index, size_t maxBytes);
