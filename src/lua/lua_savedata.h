#pragma once
// Script values as byte streams, the keyed entry lists of the ".luasav" files, and the persisted
// global variables of emu.persistglobalvariables.
#include <string>
#include <vector>
#include "lua/lua_host.h"

// Nesting deeper than this is written as an empty table and refused on reading.
constexpr int LUA_VALUE_MAX_DEPTH = 64;

// Appends the encoding of the value at index.
void LuaValue_Serialize(lua_State* L, int index, std::vector<u8>& out);
// Decodes one value, pushes it and advances; pushes nothing (and reports) when the bytes hold no
// valid value: an unknown type byte, a value running past the end, or nesting past the limit.
bool LuaValue_Deserialize(lua_State* L, const u8*& cursor, size_t& remaining);

// The whole file as entries; stops at the first entry whose header or bytes are cut short.
std::vector<LuaSaveDataEntry> LuaSaveData_Parse(const u8* data, size_t size);
std::vector<u8> LuaSaveData_Format(const std::vector<LuaSaveDataEntry>& list);
bool LuaSaveData_ReadFile(std::vector<LuaSaveDataEntry>& list, const std::string& path);
bool LuaSaveData_WriteFile(const std::vector<LuaSaveDataEntry>& list, const std::string& path);
// An entry {key, 0x09 0x01 + the value at index}.
void LuaSaveData_AddValue(std::vector<LuaSaveDataEntry>& list, lua_State* L, u32 key, int index);
// Pushes up to count values of a stream (0x09 0x01 first); returns how many were pushed.
int LuaSaveData_PushValues(lua_State* L, const std::vector<u8>& stream, int count);

// emu.persistglobalvariables(variabletable, ...)
int LuaEmu_PersistGlobalVariables(lua_State* L);
// The exit step: the defaults and the values of the run's persisted variables to their files.
void LuaSaveData_WritePersisted(lua_State* L, LuaScriptContext& c, int id);

// Tables being written or formatted now (shared by the writer and the value formatter).
extern std::vector<const void*> luaTablesInProgress;
