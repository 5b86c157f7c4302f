#pragma once
// The function libraries a script state gets, registered by LuaHost_RegisterLibraries.
#include "lua/lua_api.h"

extern const luaL_Reg luaEmuLib[];
extern const luaL_Reg luaBitLib[];
extern const luaL_Reg luaGlobalFunctions[];
extern const luaL_Reg luaMemoryLib[];
extern const luaL_Reg luaJoypadLib[];
extern const luaL_Reg luaStylusLib[];
extern const luaL_Reg luaInputLib[];
extern const luaL_Reg luaControllerLib[];
extern const luaL_Reg luaMovieLib[];
extern const luaL_Reg luaSavestateLib[];
extern const luaL_Reg luaSoundLib[];
extern const luaL_Reg luaGuiLib[];
extern const luaL_Reg luaAggLib[];

// The text print makes of the arguments from index (all when index <= 0), "\r\n" at the end, at
// most 65535 characters; the buffer is reused by the next call.
const char* LuaHost_FormatPrintArgs(lua_State* L, int index);
// The finaliser of in-memory savestate objects.
int LuaHost_FreeSavestateObject(lua_State* L);
