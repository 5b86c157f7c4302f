// Random bytes as calls of the bit library, the global bit helpers, tostring and gui.parsecolor
// with hostile arguments (the most negative and largest integers, 2^32 and 2^63, infinities, NaN,
// denormals, raw doubles, strings, nested tables): no fault, the bit results are 32-bit integers,
// bit.tohex gives at most eight hexadecimal digits and tostring a string.
#include <cmath>
#include <cstring>
#include <string>

#include "fuzz_bytes.h"
#include "lua/lua_host.h"

namespace {

// There are 32 entries, so a selector byte divided by 8 (0 to 31) reaches each of them.
// 9007199254740993 is 2^53 + 1, which a double cannot hold, and is stored as 2^53. The small
// values at the end lie on and around the 32-bit shift width and the eight digits of bit.tohex.
const double HOSTILE[] = {0.0,
                          -0.0,
                          1.0,
                          -1.0,
                          -2147483648.0,
                          2147483647.0,
                          2147483648.0,
                          4294967295.0,
                          4294967296.0,
                          -4294967296.0,
                          4503599627370496.0,
                          6755399441055744.0,
                          9007199254740993.0,
                          9223372036854775808.0,
                          -9223372036854775808.0,
                          1e300,
                          -1e300,
                          HUGE_VAL,
                          -HUGE_VAL,
                          std::nan(""),
                          -std::nan(""),
                          4.9e-324,
                          0.5,
                          -0.5,
                          31.0,
                          32.0,
                          -31.0,
                          -33.0,
                          8.0,
                          -8.0,
                          9.0,
                          -9.0};

const char* const FUNCTIONS[] = {
    "bit.tobit",   "bit.bnot", "bit.band", "bit.bor",   "bit.bxor",      "bit.lshift", "bit.rshift",
    "bit.arshift", "bit.rol",  "bit.ror",  "bit.bswap", "bit.tohex",     "AND",        "OR",
    "XOR",         "SHIFT",    "BIT",      "tostring",  "gui.parsecolor"};
constexpr int FUNCTION_COUNT = sizeof(FUNCTIONS) / sizeof(FUNCTIONS[0]);
// Positions in FUNCTIONS, to be kept in step with it. A function without a constant here is
// checked as returning exactly one 32-bit integer.
constexpr int TOHEX = 11, TOSTRING = 17, PARSECOLOR = 18;

// Leaves exactly one value on the Lua stack whichever kind is drawn, since the caller passes its
// own count of arguments to lua_pcall. The low three bits of the byte choose the kind and the rest
// choose the value: 42 gives kind 2 and HOSTILE[5], 2147483647. A negative byte counts as 0.
void PushArgument(lua_State* L, FuzzBytes& b, int depth) {
    const int kind = b.Next();
    switch (kind < 0 ? 0 : kind % 8) {
    case 0:
    case 1:
    case 2:
        lua_pushnumber(L, HOSTILE[(kind < 0 ? 0 : kind / 8) % (sizeof(HOSTILE) / sizeof(HOSTILE[0]))]);
        return;
    case 3:
        lua_pushnumber(L, b.Double());
        return;
    case 4: {
        // A short string: digits, hex colours, names.
        const int n = b.Next();
        std::string s;
        for (int i = 0; i < (n < 0 ? 0 : n % 12); i++) {
            static const char CHARS[] = "#0123456789abcdefABCDEF-+.xXeE rand";
            const int c = b.Next();
            // The modulus leaves out the array's terminating NUL.
            s += CHARS[(c < 0 ? 0 : c) % (sizeof(CHARS) - 1)];
        }
        lua_pushlstring(L, s.data(), s.size());
        return;
    }
    case 5:
        // Tables nest three deep at most (depths 0 to 2); below that a nil ends the recursion.
        if (depth < 3) {
            lua_newtable(L);
            const int n = b.Next();
            for (int i = 0; i < (n < 0 ? 0 : n % 5); i++) {
                const int key = b.Next();
                // Odd bytes give a string key, 3 for "r" and 1 for "a"; even ones give a hostile
                // number, 38 being HOSTILE[19], a NaN.
                if (key >= 0 && key % 2)
                    lua_pushstring(L, (key & 2) ? "r" : "a");
                else
                    lua_pushnumber(L,
                                   HOSTILE[(key < 0 ? 0 : key / 2) % (sizeof(HOSTILE) / sizeof(HOSTILE[0]))]);
                // Lua raises an error for a NaN key, and here no lua_pcall is active to catch it,
                // so the key is dropped before a value is built.
                if (lua_isnumber(L, -1) && std::isnan(lua_tonumber(L, -1))) {
                    lua_pop(L, 1);
                    continue;
                }
                PushArgument(L, b, depth + 1);
                lua_rawset(L, -3);
            }
            return;
        }
        lua_pushnil(L);
        return;
    case 6:
        lua_pushboolean(L, kind & 8);
        return;
    default:
        lua_pushnil(L);
        return;
    }
}

// Leaves only the function on the stack. For a dotted name the library table is removed from
// beneath it, because lua_pcall expects the function directly below its arguments.
void PushFunction(lua_State* L, const char* name) {
    const char* dot = std::strchr(name, '.');
    if (!dot) {
        lua_getglobal(L, name);
        return;
    }
    lua_getglobal(L, std::string(name, dot).c_str());
    lua_getfield(L, -1, dot + 1);
    lua_remove(L, -2);
}

bool IsInt32(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TNUMBER) return false;
    const double v = lua_tonumber(L, i);
    // NaN fails the first comparison, as it never equals itself; the infinities pass that one and
    // fail the range.
    return v == std::floor(v) && v >= -2147483648.0 && v <= 2147483647.0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    static lua_State* L = [] {
        // Static because runningContexts keeps a pointer to it for the life of the process.
        static LuaScriptContext quiet;
        quiet.onPrint = [](int, const char*) {};
        runningContexts.push_back(&quiet);
        lua_State* s = luaL_newstate();
        LuaHost_RegisterLibraries(s);
        return s;
    }();
    FuzzBytes b{data, size};
    // The loop condition ensures that a byte is left for the function index, so it cannot be
    // negative; the later reads may run out and have fallbacks.
    for (int call = 0; call < 64 && b.at < b.size; call++) {
        const int f = b.Next() % FUNCTION_COUNT;
        PushFunction(L, FUNCTIONS[f]);
        const int args = b.Next();
        const int n = args < 0 ? 1 : args % 5;
        for (int i = 0; i < n; i++)
            PushArgument(L, b, 0);
        // A Lua error is an accepted outcome for hostile arguments, so only calls that succeed are
        // checked. The stack was empty before the function was pushed, so the results start at
        // index 1 and lua_gettop is their count.
        if (lua_pcall(L, n, LUA_MULTRET, 0) == 0) {
            const int results = lua_gettop(L);
            if (f == TOHEX) {
                size_t len = 0;
                const char* s = lua_tolstring(L, 1, &len);
                if (results != 1 || !s || len > 8) __builtin_trap();
                for (size_t i = 0; i < len; i++)
                    if (!std::strchr("0123456789abcdefABCDEF", s[i])) __builtin_trap();
            } else if (f == TOSTRING) {
                if (results != 1 || lua_type(L, 1) != LUA_TSTRING) __builtin_trap();
            } else if (f == PARSECOLOR) {
                if (results != 4) __builtin_trap();
                for (int i = 1; i <= 4; i++)
                    if (!IsInt32(L, i) || lua_tonumber(L, i) < 0 || lua_tonumber(L, i) > 255)
                        __builtin_trap();
            } else {
                if (results != 1 || !IsInt32(L, 1)) __builtin_trap();
            }
        }
        // Drops the results or the error message; the next call's checks rely on an empty stack.
        lua_settop(L, 0);
    }
    // The state outlives the input, so a full collection keeps garbage from piling up from one
    // input to the next.
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
