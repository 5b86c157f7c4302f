// Random bytes as a script's ".luasav" file: the entries never reach past the file, and each
// entry's value stream decodes into a state (or pushes nothing) and writes back without fault.
#include <vector>

#include "lua/lua_savedata.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    static lua_State* L = [] {
        // The reports of damaged streams go to a script's print callback, here one that drops them.
        static LuaScriptContext quiet;
        quiet.onPrint = [](int, const char*) {};
        runningContexts.push_back(&quiet);
        return luaL_newstate();
    }();
    const std::vector<LuaSaveDataEntry> list = LuaSaveData_Parse(data, size);
    size_t total = 0;
    for (const LuaSaveDataEntry& e : list)
        total += 8 + e.bytes.size();
    if (total > size) __builtin_trap();
    for (const LuaSaveDataEntry& e : list) {
        const int pushed = LuaSaveData_PushValues(L, e.bytes, 4);
        if (lua_gettop(L) != pushed) __builtin_trap();
        std::vector<LuaSaveDataEntry> again;
        for (int i = 1; i <= pushed; i++)
            LuaSaveData_AddValue(again, L, e.key, i);
        if ((int)again.size() != pushed) __builtin_trap();
        lua_settop(L, 0);
    }
    if (LuaSaveData_Parse(LuaSaveData_Format(list).data(), LuaSaveData_Format(list).size()).size() !=
        list.size())
        __builtin_trap();
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
