// The memory library: the ARM9's view of memory, the VRAM store and the processors' registers.
#include <strings.h>

#include <cstring>

#include "core/memaccess.h"
#include "cpu/armcpu.h"
#include "lua/lua_host.h"
#include "lua/lua_libs.h"
#include "lua/lua_memhooks.h"

namespace {

// VRAM banks A-I laid end to end (the blank page after them is not the guest's).
constexpr u32 VRAM_STORE_SIZE = 0xA4000;

template <int W, bool SIGNED> int Read(lua_State* L) {
    const u32 address = (u32)luaL_checkinteger(L, 1);
    lua_settop(L, 0);
    u32 v;
    if constexpr (W == 1)
        v = dataaccess::Read8<ARMCPU_ARM9>(address);
    else if constexpr (W == 2)
        v = dataaccess::Read16<ARMCPU_ARM9>(address);
    else
        v = dataaccess::Read32<ARMCPU_ARM9>(address);
    LuaHost_RaisePending(L);
    if constexpr (SIGNED)
        lua_pushinteger(L, W == 1 ? (s32)(s8)v : W == 2 ? (s32)(s16)v : (s32)v);
    else
        lua_pushnumber(L, (lua_Number)v);
    return 1;
}

template <int W> int Write(lua_State* L) {
    const u32 address = (u32)luaL_checkinteger(L, 1);
    const u32 value = (u32)(s64)luaL_checkinteger(L, 2);
    if constexpr (W == 1)
        dataaccess::Write8<ARMCPU_ARM9>(address, (u8)value);
    else if constexpr (W == 2)
        dataaccess::Write16<ARMCPU_ARM9>(address, (u16)value);
    else
        dataaccess::Write32<ARMCPU_ARM9>(address, value);
    LuaHost_RaisePending(L);
    return 0;
}

int ReadByteRange(lua_State* L) {
    u32 address = (u32)luaL_checkinteger(L, 1);
    const s32 length = (s32)luaL_checkinteger(L, 2);
    // The count taken unsigned: -2147483648 has no positive s32.
    const u32 count = length < 0 ? 0u - (u32)length : (u32)length;
    if (length < 0) address += (u32)length;
    // 64 MiB spans the largest region of the bus (the GBA slot's 32 MiB) twice; a table of
    // 2^31 bytes would take 32 GB, and its reads could not be stopped.
    constexpr u32 MAX_RANGE = 64u << 20;
    if (count > MAX_RANGE)
        return luaL_error(L, "memory.readbyterange reads at most %d bytes at a time", (int)MAX_RANGE);
    lua_createtable(L, (int)count, 0);
    for (u32 i = 0; i < count; i++) {
        lua_pushinteger(L, dataaccess::Read8<ARMCPU_ARM9>(address + i));
        lua_rawseti(L, -2, (int)(i + 1));
    }
    LuaHost_RaisePending(L);
    return 1;
}

int IsValid(lua_State* L) {
    luaL_checkinteger(L, 1);
    lua_pushboolean(L, 1);
    return 1;
}

// An offset past the store reads 0 and writes nothing.
int VramReadWord(lua_State* L) {
    const u32 offset = (u32)luaL_checkinteger(L, 1);
    u16 v = 0;
    if (offset <= VRAM_STORE_SIZE - 2) std::memcpy(&v, mmu.vram + offset, 2);
    lua_pushinteger(L, v);
    return 1;
}
int VramWriteWord(lua_State* L) {
    const u32 offset = (u32)luaL_checkinteger(L, 1);
    const u16 v = (u16)luaL_checkinteger(L, 2);
    if (offset <= VRAM_STORE_SIZE - 2) {
        std::memcpy(mmu.vram + offset, &v, 2);
        mmu.displayMemoryWritten = 1;
        Jit_ClearSpan(JIT_CODE_VRAM, offset, 2);
    }
    return 0;
}

u32* RegisterField(const char* name) {
    struct Prefix {
        const char* text;
        ArmCpu* cpu;
    };
    const Prefix prefixes[5] = {
        {"arm9.", &arm9Cpu}, {"main.", &arm9Cpu}, {"arm7.", &arm7Cpu}, {"sub.", &arm7Cpu}, {"", &arm9Cpu}};
    for (const Prefix& p : prefixes) {
        const size_t n = std::strlen(p.text);
        if (strncasecmp(name, p.text, n) != 0) continue;
        const char* rest = name + n;
        static constexpr const char* NAMES[18] = {"r0",  "r1",  "r2",  "r3",  "r4",   "r5",
                                                  "r6",  "r7",  "r8",  "r9",  "r10",  "r11",
                                                  "r12", "r13", "r14", "r15", "cpsr", "spsr"};
        for (int i = 0; i < 18; i++) {
            if (strcasecmp(rest, NAMES[i]) != 0) continue;
            if (i < 16) return &p.cpu->R[i];
            return i == 16 ? &p.cpu->CPSR : &p.cpu->SPSR;
        }
        return nullptr; // only the first matching prefix is searched
    }
    return nullptr;
}

// An unknown name gives nil (a value a script can test), not nothing.
int GetRegister(lua_State* L) {
    const u32* r = RegisterField(luaL_checkstring(L, 1));
    if (r)
        lua_pushnumber(L, *r);
    else
        lua_pushnil(L);
    return 1;
}
// R15 and CPSR hold the pipeline's state: the instruction already fetched is fetched again (from
// the new R15, or in the instruction set of the new CPSR), as a debugger's register write does.
int SetRegister(lua_State* L) {
    u32* r = RegisterField(luaL_checkstring(L, 1));
    const u32 v = (u32)(s64)luaL_checkinteger(L, 2);
    if (!r) return 0;
    *r = v;
    for (ArmCpu* cpu : {&arm9Cpu, &arm7Cpu}) {
        if (r == &cpu->R[15])
            ArmCpu_SetRegister(cpu, 15, v);
        else if (r == &cpu->CPSR)
            ArmCpu_Refetch(cpu);
    }
    return 0;
}

} // namespace

const luaL_Reg luaMemoryLib[] = {{"readbyte", Read<1, false>},
                                 {"readbyteunsigned", Read<1, false>},
                                 {"readbytesigned", Read<1, true>},
                                 {"readword", Read<2, false>},
                                 {"readwordunsigned", Read<2, false>},
                                 {"readshort", Read<2, false>},
                                 {"readshortunsigned", Read<2, false>},
                                 {"readwordsigned", Read<2, true>},
                                 {"readshortsigned", Read<2, true>},
                                 {"readdword", Read<4, false>},
                                 {"readdwordunsigned", Read<4, false>},
                                 {"readlong", Read<4, false>},
                                 {"readlongunsigned", Read<4, false>},
                                 {"readdwordsigned", Read<4, true>},
                                 {"readlongsigned", Read<4, true>},
                                 {"readbyterange", ReadByteRange},
                                 {"isvalid", IsValid},
                                 {"writebyte", Write<1>},
                                 {"writeword", Write<2>},
                                 {"writeshort", Write<2>},
                                 {"writedword", Write<4>},
                                 {"writelong", Write<4>},
                                 {"vram_readword", VramReadWord},
                                 {"vram_writeword", VramWriteWord},
                                 {"getregister", GetRegister},
                                 {"setregister", SetRegister},
                                 {"registerwrite", LuaMemory_RegisterWrite},
                                 {"register", LuaMemory_RegisterWrite},
                                 {"registerread", LuaMemory_RegisterRead},
                                 {"registerexec", LuaMemory_RegisterExec},
                                 {"registerrun", LuaMemory_RegisterExec},
                                 {"registerexecute", LuaMemory_RegisterExec},
                                 {nullptr, nullptr}};
