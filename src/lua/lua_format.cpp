/*
 * Turns Lua values into readable text within a fixed byte budget. Format picks the form by type
 * and calls FormatTable, which calls it back for nested keys and values, while a Writer carries
 * the output position and depth through the recursion. Two stacks, luaTablesInProgress and
 * tostringInProgress, hold the objects now being written, so a cycle ends in a short mark or the
 * plain form; each push needs its matching pop. The LuaHost functions at the end wrap this for a
 * caller's buffer, the shared output buffer or a string.
 */
#include "lua/lua_format.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "lua/lua_savedata.h"

std::map<lua_CFunction, const char*> luaHelpRegistry;

namespace {

constexpr size_t OUTPUT_SIZE = 65536;
char outputBuffer[OUTPUT_SIZE];
std::vector<const void*> tostringInProgress;

// cursor rests on the terminating zero, and remaining counts that byte too. Once a piece does not
// fit, remaining drops to 0 and later writes do nothing.
struct Writer {
    char* cursor;
    size_t remaining;
    int depth = 0;

    void Put(const char* text, size_t n) {
        if (remaining == 0) return;
        // Equality is already too long because the terminator needs a byte: with remaining 4,
        // "abc" fits and leaves 1, while "abcd" is cut to "abc".
        if (n >= remaining) {
            // The piece written as far as it fits (the last byte stays for the terminator).
            std::memcpy(cursor, text, remaining - 1);
            cursor += remaining - 1;
            *cursor = 0;
            remaining = 0;
            return;
        }
        std::memcpy(cursor, text, n);
        cursor += n;
        remaining -= n;
        *cursor = 0;
    }
    void Put(const char* text) { Put(text, std::strlen(text)); }
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char piece[128];
        va_list args;
        va_start(args, format);
        std::vsnprintf(piece, sizeof(piece), format, args);
        va_end(args);
        Put(piece);
    }
};

void Format(lua_State* L, int index, Writer& w);

// Parameter names of a Lua function: Lua 5.1 names the locals of active functions only, so they
// are read from the function's dumped byte code, whose first locals are its parameters.
struct DumpReader {
    const std::string& d;
    size_t at = 12; // past the header
    // Stays false after the first short read, so later reads fail too and Int gives 0.
    bool ok = true;
    bool Take(void* out, size_t n) {
        if (!ok || d.size() - at < n || at > d.size()) return ok = false;
        if (out) std::memcpy(out, d.data() + at, n);
        at += n;
        return true;
    }
    int Int() {
        s32 v = 0;
        Take(&v, 4);
        return v;
    }
    // Accepts a count only if that many elements of each bytes fit in the rest, so a damaged one
    // cannot start a huge loop: with 40 bytes left and each = 4, 10 passes and 11 fails.
    bool Count(int& n, size_t each) {
        n = Int();
        return ok && n >= 0 && (size_t)n <= (d.size() - at) / std::max<size_t>(each, 1);
    }
    std::string String() {
        u64 n = 0;
        Take(&n, 8);
        if (!ok || n > d.size() - at) {
            ok = false;
            return {};
        }
        // The stored length includes a trailing zero, which is dropped: 4 gives 3 characters.
        // Length 0 means no string.
        std::string s(d.data() + at, n ? n - 1 : 0);
        at += n;
        return s;
    }
    // One prototype; the top one's parameters and vararg flag when wanted.
    void Function(int depth, std::vector<std::string>* params, bool* vararg) {
        if (depth > 200) {
            ok = false;
            return;
        }
        // Fields must be consumed in exactly the dump's order, wanted or not, since nothing in it
        // tells where the local names begin.
        String();
        Int();
        Int();
        u8 head[4] = {};
        Take(head, 4);
        const int numParams = head[1];
        if (vararg) *vararg = (head[2] & 2) != 0;
        int n;
        if (!Count(n, 4)) return;
        Take(nullptr, (size_t)n * 4);
        if (!Count(n, 1)) return;
        for (int i = 0; i < n && ok; i++) {
            u8 type = 0;
            Take(&type, 1);
            if (type == LUA_TBOOLEAN)
                Take(nullptr, 1);
            else if (type == LUA_TNUMBER)
                Take(nullptr, 8);
            else if (type == LUA_TSTRING)
                String();
        }
        if (!Count(n, 1)) return;
        for (int i = 0; i < n && ok; i++)
            Function(depth + 1, nullptr, nullptr);
        if (!Count(n, 4)) return;
        Take(nullptr, (size_t)n * 4);
        if (!Count(n, 1)) return;
        for (int i = 0; i < n && ok; i++) {
            std::string name = String();
            Int();
            Int();
            if (params && i < numParams) params->push_back(std::move(name));
        }
    }
};

int DumpWriter(lua_State*, const void* p, size_t n, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(p), n);
    return 0;
}

// lua_dump takes the function at the top of the stack, hence the pushed copy. function(a, b, ...)
// gives "function(a,b,...)"; without debug data the names are missing and only "..." can appear.
void FormatLuaFunction(lua_State* L, int index, Writer& w) {
    std::string dump;
    lua_pushvalue(L, index);
    lua_dump(L, DumpWriter, &dump);
    lua_pop(L, 1);
    std::vector<std::string> params;
    bool vararg = false;
    DumpReader r{dump};
    // Lua 5.1 byte code of this host: 4-byte ints, 8-byte sizes.
    if (dump.size() >= 12 && dump[4] == 0x51 && dump[7] == 4 && dump[8] == 8) r.Function(0, &params, &vararg);
    std::string text;
    for (size_t i = 0; i < params.size(); i++) {
        if (i) text += ",";
        text += params[i];
    }
    if (vararg) text += params.empty() ? "..." : ",...";
    w.Put("function(");
    w.Put(text.c_str());
    w.Put(")");
}

// index must be absolute, as Format makes it, because the pushed key and value shift relative
// ones. Keys counting up from 1 are left out until the first other key: {10, 20, x=5} gives "{10,
// 20, x=5}".
void FormatTable(lua_State* L, int index, Writer& w) {
    const void* id = lua_topointer(L, index);
    if (!lua_checkstack(L, 4) || w.depth >= LUA_VALUE_MAX_DEPTH) {
        w.Printf("%s:%p", luaL_typename(L, index), id);
        return;
    }
    // Searched from the innermost table outwards, so the distance names the ancestor: t.self = t
    // gives "{self=table:parent}", one level further up gives "table:parent^2".
    for (size_t i = luaTablesInProgress.size(); i-- > 0;) {
        if (luaTablesInProgress[i] == id) {
            const size_t d = luaTablesInProgress.size() - i;
            if (d > 1)
                w.Printf("%s:parent^%d", luaL_typename(L, index), (int)d);
            else
                w.Printf("%s:parent", luaL_typename(L, index));
            return;
        }
    }
    luaTablesInProgress.push_back(id);
    w.depth++;
    w.Put("{");
    bool sequence = true;
    lua_Number expected = 1;
    bool first = true;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        if (!first) w.Put(", ");
        first = false;
        if (sequence && lua_type(L, -2) == LUA_TNUMBER && lua_tonumber(L, -2) == expected) {
            expected++;
        } else {
            sequence = false;
            // The type is tested first because lua_tostring would turn a number key into a string
            // in place, and lua_next would then lose its position.
            if (lua_type(L, -2) == LUA_TSTRING) {
                const char* k = lua_tostring(L, -2);
                bool name = std::isalpha((unsigned char)k[0]) || k[0] == '_';
                for (const char* p = k; name && *p; p++)
                    name = std::isalnum((unsigned char)*p) || *p == '_';
                if (name) {
                    w.Put(k);
                    w.Put("=");
                } else {
                    w.Put("['");
                    w.Put(k);
                    w.Put("']=");
                }
            } else {
                w.Put("[");
                Format(L, lua_gettop(L) - 1, w);
                w.Put("]=");
            }
        }
        if (lua_type(L, -1) == LUA_TSTRING) {
            w.Put("'");
            w.Put(lua_tostring(L, -1));
            w.Put("'");
        } else {
            Format(L, lua_gettop(L), w);
        }
        lua_pop(L, 1);
        // Leaving early skips the lua_next call that would have taken the key off the stack, so it
        // is popped here.
        if (w.remaining == 0) {
            lua_pop(L, 1);
            break;
        }
    }
    w.Put("}"); // attempted even when the text is cut
    w.depth--;
    luaTablesInProgress.pop_back();
}

void Format(lua_State* L, int index, Writer& w) {
    if (w.remaining == 0) return;
    // Made absolute before anything is pushed: with 5 values on the stack, -1 becomes 5.
    // Pseudo-indices stay as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    // A __tostring result is formatted in the value's place, as deep as tables may nest (a
    // metamethod returning a fresh object each time would otherwise never end).
    if (w.depth < LUA_VALUE_MAX_DEPTH && lua_checkstack(L, 4) && luaL_callmeta(L, index, "__tostring")) {
        const void* id = lua_topointer(L, index);
        bool busy = false;
        for (const void* q : tostringInProgress)
            busy = busy || q == id;
        // If a __tostring hands back an object that is already being formatted this way, the new
        // result is dropped and the object is written in its plain form, a table by its contents.
        if (!busy) {
            tostringInProgress.push_back(id);
            w.depth++;
            Format(L, lua_gettop(L), w);
            w.depth--;
            tostringInProgress.pop_back();
            lua_pop(L, 1);
            return;
        }
        lua_pop(L, 1);
    }
    switch (lua_type(L, index)) {
    case LUA_TNONE:
        return;
    case LUA_TNIL:
        w.Put("nil");
        return;
    case LUA_TBOOLEAN:
        w.Put(lua_toboolean(L, index) ? "true" : "false");
        return;
    case LUA_TNUMBER:
        // Twelve significant digits: 2^53 becomes "9.00719925474e+15".
        w.Printf("%.12g", lua_tonumber(L, index));
        return;
    case LUA_TSTRING: {
        size_t n;
        const char* s = lua_tolstring(L, index, &n);
        // The length is passed on, so zero bytes inside the string are kept; strings inside tables
        // end at the first one.
        w.Put(s, n);
        return;
    }
    case LUA_TTABLE:
        FormatTable(L, index, w);
        return;
    case LUA_TFUNCTION:
        if (lua_iscfunction(L, index)) {
            const auto it = luaHelpRegistry.find(lua_tocfunction(L, index));
            if (it != luaHelpRegistry.end()) {
                w.Put("function(");
                w.Put(it->second);
                w.Put(")");
                return;
            }
            break;
        }
        FormatLuaFunction(L, index, w);
        return;
    default:
        break;
    }
    w.Printf("%s:%p", luaL_typename(L, index), lua_topointer(L, index));
}

} // namespace

void LuaHost_FormatValue(lua_State* L, int index, char*& cursor, size_t& remaining) {
    Writer w{cursor, remaining};
    Format(L, index, w);
    cursor = w.cursor;
    remaining = w.remaining;
}

const char* LuaHost_FormatValues(lua_State* L, int start) {
    Writer w{outputBuffer, OUTPUT_SIZE};
    outputBuffer[0] = 0;
    const int top = lua_gettop(L);
    const int first = start > 0 ? start : 1, last = start > 0 ? start : top;
    for (int i = first; i <= last && i <= top; i++) {
        if (i > first) w.Put(" ");
        Format(L, i, w);
    }
    // The line end needs 3 bytes with its terminator. A text of 65533 characters leaves exactly 3;
    // from 65534 on, the last 6 bytes become the dots, the line end and the zero.
    if (w.remaining < 3) {
        // The cut is shown: three dots in the last free bytes.
        w.cursor = outputBuffer + OUTPUT_SIZE - 6;
        w.remaining = 6;
        w.Put("...");
    }
    w.Put("\r\n");
    return outputBuffer;
}

std::string LuaHost_FormatValueText(lua_State* L, int index, size_t maxBytes) {
    std::string text(maxBytes + 1, '\0');
    char* cursor = text.data();
    // The terminator takes one of these bytes, so maxBytes = 16 yields at most 15 characters, and
    // 0 yields an empty text.
    size_t remaining = maxBytes;
    LuaHost_FormatValue(L, index, cursor, remaining);
    text.resize((size_t)(cursor - text.data()));
    return text;
}
