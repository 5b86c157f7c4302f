/*
 * Turns Lua values into tagged bytes and back, and stores them as entries under a 32-bit key, in
 * memory or in files. LuaSaveData_AddValue serializes one value into an entry and
 * LuaSaveData_PushValues decodes it again; both rely on the same two leading bytes. Persistent
 * globals build on this: LuaEmu_PersistGlobalVariables reads two files beside the script, sets
 * each global to its saved value or its default, and records names and defaults in the script's
 * context. LuaSaveData_WritePersisted later writes both files from that record, for the next call
 * to compare with.
 */
#include "lua/lua_savedata.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "lua/lua_format.h"
#include "utils/checksum.h"
#include "utils/emufile.h"

// The tables now being written, outermost first. SerializeTable adds a table before its contents
// and removes it after them, so a table met again while listed here contains itself.
std::vector<const void*> luaTablesInProgress;

namespace {

// These values are what files hold, so changing one makes stored data unreadable. The low four
// bits of T_TABLE are free for two size codes: bits 0 and 1 for the array count, bits 2 and 3 for
// the count of other pairs.
enum : u8 {
    T_NIL = 0x00,
    T_BOOL = 0x01,
    T_DOUBLE = 0x03,
    T_STRING = 0x04,
    T_INT32 = 0x1E,
    T_U16 = 0x1F,
    T_S16 = 0x20,
    T_U8 = 0x21,
    T_NILRUN = 0x22,
    T_TABLE = 0x40,
};
constexpr u64 MAX_SAVE_FILE = 64ull << 20;

// Lowest byte first: 0x1234 in 2 bytes gives 34 12. With bytes 0 nothing is written, which is how
// a count of zero is stored.
void PutLE(std::vector<u8>& out, u32 v, int bytes) {
    for (int i = 0; i < bytes; i++)
        out.push_back((u8)(v >> (8 * i)));
}

// Picks the shortest width for a count as a two-bit code, which CodeBytes turns back into bytes:
// 300 gives code 2 and 2 bytes, 70000 gives code 3 and 4 bytes.
int SizeCode(u32 n) {
    return n == 0 ? 0 : n <= 255 ? 1 : n <= 65535 ? 2 : 3;
}
int CodeBytes(int code) {
    return code == 3 ? 4 : code;
}

void Report(lua_State* L, const char* text) {
    LuaScriptContext* c = LuaHost_Current();
    if (c)
        LuaHost_PrintError(*c, LuaHost_WindowIdOf(L), text);
    else
        std::fprintf(stderr, "%s\n", text);
}

bool InProgress(const void* p) {
    for (const void* q : luaTablesInProgress)
        if (q == p) return true;
    return false;
}

void SerializeAt(lua_State* L, int index, std::vector<u8>& out, int depth);

// Whole numbers that fit 32 bits take the shortest tag that holds them: 200 one byte, 40000 two,
// -1 two with sign, -40000 four. Fractions, larger numbers, infinities and NaN take the eight
// bytes of the double.
void SerializeNumber(double d, std::vector<u8>& out) {
    // The range keeps the conversion to s64 defined; a double beyond 64 bits must not be cast.
    if (std::isfinite(d) && d >= -9.2e18 && d <= 9.2e18) {
        const s32 i = (s32)(u32)(s64)d;
        // Comparing back finds what the cast lost: 2.5 became 2, and 3000000000 became
        // -1294967296, so both go on as doubles. Negative zero equals 0 and is stored as plain 0.
        if (d == (double)i) {
            if (i >= 0 && i <= 255) {
                out.push_back(T_U8);
                PutLE(out, (u32)i, 1);
            } else if (i >= 0 && i <= 65535) {
                out.push_back(T_U16);
                PutLE(out, (u32)i, 2);
            } else if (i >= -32768 && i <= -1) {
                out.push_back(T_S16);
                PutLE(out, (u32)i, 2);
            } else {
                out.push_back(T_INT32);
                PutLE(out, (u32)i, 4);
            }
            return;
        }
    }
    out.push_back(T_DOUBLE);
    u64 bits;
    std::memcpy(&bits, &d, 8);
    for (int b = 0; b < 8; b++)
        out.push_back((u8)(bits >> (8 * b)));
}

void FlushNilRun(u32& run, std::vector<u8>& out) {
    if (run == 0) return;
    // A run marker with its count takes 5 bytes and a single nil takes 1, so the marker is shorter
    // from 6 nils on.
    if (run <= 5) {
        out.insert(out.end(), run, T_NIL);
    } else {
        out.push_back(T_NILRUN);
        PutLE(out, run, 4);
    }
    run = 0;
}

// The index must not be relative to the top, because keys and values are pushed while it is in
// use.
void SerializeTable(lua_State* L, int index, std::vector<u8>& out, int depth) {
    const size_t typePos = out.size();
    // The tag is written before the size codes are known and patched at the end. After an early
    // return it stays as it is, the form of a table without entries.
    out.push_back(T_TABLE);
    const void* id = lua_topointer(L, index);
    if (depth >= LUA_VALUE_MAX_DEPTH || !lua_checkstack(L, 4) || InProgress(id)) return;
    luaTablesInProgress.push_back(id);
    // The counts stand before the contents, but the number of pairs is known only after the walk,
    // so the contents are collected apart.
    std::vector<u8> body;
    const u32 n = (u32)lua_objlen(L, index);
    u32 nilRun = 0;
    for (u32 k = 1; k <= n; k++) {
        lua_rawgeti(L, index, (int)k);
        if (lua_isnil(L, -1)) {
            nilRun++;
        } else {
            FlushNilRun(nilRun, body);
            SerializeAt(L, lua_gettop(L), body, depth + 1);
        }
        lua_pop(L, 1);
    }
    FlushNilRun(nilRun, body);
    // Every other pair; the keys 1..n were written as the array part.
    u32 hashCount = 0;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        if (lua_type(L, -2) == LUA_TNUMBER) {
            const double key = lua_tonumber(L, -2);
            // With n = 3 the key 2 is skipped here, while 2.5 and 4 are written as pairs. The key
            // is converted only when it already is a number, since changing a key in place would
            // confuse lua_next.
            if (key >= 1 && key <= (double)n && key == std::floor(key)) {
                lua_pop(L, 1);
                continue;
            }
        }
        SerializeAt(L, lua_gettop(L) - 1, body, depth + 1);
        SerializeAt(L, lua_gettop(L), body, depth + 1);
        hashCount++;
        lua_pop(L, 1);
    }
    luaTablesInProgress.pop_back();
    const int na = SizeCode(n), nh = SizeCode(hashCount);
    // With 3 array values and 300 pairs the codes are 1 and 2, so the tag is 0x40 | 1 | 8 = 0x49,
    // followed by 03 and 2C 01.
    out[typePos] = (u8)(T_TABLE | na | (nh << 2));
    PutLE(out, n, CodeBytes(na));
    PutLE(out, hashCount, CodeBytes(nh));
    out.insert(out.end(), body.begin(), body.end());
}

void SerializeAt(lua_State* L, int index, std::vector<u8>& out, int depth) {
    const int type = lua_type(L, index);
    switch (type) {
    case LUA_TNIL:
        out.push_back(T_NIL);
        break;
    case LUA_TBOOLEAN:
        out.push_back(T_BOOL);
        out.push_back(lua_toboolean(L, index) ? 1 : 0);
        break;
    case LUA_TNUMBER:
        SerializeNumber(lua_tonumber(L, index), out);
        break;
    case LUA_TSTRING: {
        // No length is stored: the text runs to its first zero byte, and Decode searches for that
        // byte.
        out.push_back(T_STRING);
        const char* s = lua_tostring(L, index);
        out.insert(out.end(), s, s + std::strlen(s));
        out.push_back(0);
        break;
    }
    case LUA_TTABLE:
        SerializeTable(L, index, out, depth);
        break;
    default: {
        // The value's Lua type number takes its place. Decode has no such tag and rejects the
        // value there, together with any table around it.
        out.push_back((u8)type);
        char text[160];
        std::snprintf(text, sizeof(text),
                      "values of type \"%s\" are not allowed to be returned from registered save functions.",
                      lua_typename(L, type));
        Report(L, text);
        break;
    }
    }
}

// Takes all n bytes or none: on false the cursor and the count are as before.
bool Take(const u8*& cursor, size_t& remaining, void* dst, size_t n) {
    if (remaining < n) return false;
    std::memcpy(dst, cursor, n);
    cursor += n;
    remaining -= n;
    return true;
}
// At most 4 bytes. Zero bytes succeed and give 0, matching a size code of 0.
bool TakeLE(const u8*& cursor, size_t& remaining, int bytes, u32& v) {
    u8 b[4] = {};
    if (!Take(cursor, remaining, b, (size_t)bytes)) return false;
    v = 0;
    for (int i = 0; i < bytes; i++)
        v |= (u32)b[i] << (8 * i);
    return true;
}

void ReportCorrupted(lua_State* L, int type) {
    char text[200];
    // Types 0 to 10 except 5 are named as forbidden values; -1, which Decode passes for cut or
    // unusable data, gets the general text. Lua has no names above LUA_TTHREAD, hence "unknown".
    if (type >= 0 && type <= 10 && type != 5)
        std::snprintf(
            text, sizeof(text),
            "values of type \"%s\" are not allowed to be loaded into registered load functions. The "
            "save state's Lua save data file might be corrupted.",
            type <= LUA_TTHREAD ? lua_typename(L, type) : "unknown");
    else
        std::snprintf(text, sizeof(text), "The save state's Lua save data file seems to be corrupted.");
    Report(L, text);
}

// Pushes one value; false (nothing pushed) on bytes that hold none. The first fault reports.
bool Decode(lua_State* L, const u8*& cursor, size_t& remaining, int depth, bool& reported) {
    // The flag is shared by all levels of one decoding, so a fault deep inside nested tables is
    // reported once.
    auto fail = [&](int type) {
        if (!reported) ReportCorrupted(L, type);
        reported = true;
        return false;
    };
    u8 type;
    if (!Take(cursor, remaining, &type, 1)) return fail(-1);
    if (!lua_checkstack(L, 4)) return fail(-1);
    switch (type) {
    case T_NIL:
        lua_pushnil(L);
        return true;
    case T_BOOL: {
        u8 b;
        if (!Take(cursor, remaining, &b, 1)) return fail(-1);
        lua_pushboolean(L, b != 0);
        return true;
    }
    case T_DOUBLE: {
        u8 b[8];
        if (!Take(cursor, remaining, b, 8)) return fail(-1);
        u64 bits = 0;
        for (int i = 0; i < 8; i++)
            bits |= (u64)b[i] << (8 * i);
        double d;
        std::memcpy(&d, &bits, 8);
        lua_pushnumber(L, d);
        return true;
    }
    case T_STRING: {
        const void* end = std::memchr(cursor, 0, remaining);
        if (!end) return fail(-1);
        const size_t len = (size_t)(static_cast<const u8*>(end) - cursor);
        lua_pushlstring(L, reinterpret_cast<const char*>(cursor), len);
        // The cursor also passes the closing zero, which is not part of the string.
        cursor += len + 1;
        remaining -= len + 1;
        return true;
    }
    case T_INT32:
    case T_U16:
    case T_S16:
    case T_U8: {
        const int bytes = type == T_INT32 ? 4 : type == T_U8 ? 1 : 2;
        u32 v;
        if (!TakeLE(cursor, remaining, bytes, v)) return fail(-1);
        // The 16-bit forms differ only in the sign: the bytes FE FF give -2 as T_S16 and 65534 as
        // T_U16.
        const s32 i = type == T_INT32 ? (s32)v : type == T_S16 ? (s32)(s16)v : (s32)v;
        lua_pushinteger(L, i);
        return true;
    }
    default:
        break;
    }
    if ((type & 0xF0) != T_TABLE) return fail(type);
    if (depth >= LUA_VALUE_MAX_DEPTH) return fail(-1);
    u32 arrayCount = 0, hashCount = 0;
    if (!TakeLE(cursor, remaining, CodeBytes(type & 3), arrayCount) ||
        !TakeLE(cursor, remaining, CodeBytes((type >> 2) & 3), hashCount))
        return fail(-1);
    // Every entry takes at least a byte: counts beyond the bytes left cannot be honest.
    lua_createtable(L, (int)std::min<u64>(arrayCount, remaining),
                    (int)std::min<u64>(hashCount, remaining / 2));
    // The table's fixed position serves the stores below. On a failure, cutting the stack to t - 1
    // removes the table and whatever lies above it, so nothing stays pushed.
    const int t = lua_gettop(L);
    // The counter has 64 bits so that adding a run length cannot wrap it. With 10 values, a run of
    // 7 met at c = 2 leads to 9, and the skipped slots are nil without being stored.
    for (u64 c = 1; c <= arrayCount;) {
        if (remaining > 0 && *cursor == T_NILRUN) {
            cursor++;
            remaining--;
            u32 k;
            if (!TakeLE(cursor, remaining, 4, k)) {
                lua_settop(L, t - 1);
                return fail(-1);
            }
            c += k;
            continue;
        }
        if (!Decode(L, cursor, remaining, depth + 1, reported)) {
            lua_settop(L, t - 1);
            return false;
        }
        lua_rawseti(L, t, (int)c);
        c++;
    }
    for (u32 p = 0; p < hashCount; p++) {
        if (!Decode(L, cursor, remaining, depth + 1, reported) ||
            !Decode(L, cursor, remaining, depth + 1, reported)) {
            lua_settop(L, t - 1);
            return false;
        }
        // A nil or NaN key cannot be stored.
        const bool badKey =
            lua_isnil(L, -2) || (lua_type(L, -2) == LUA_TNUMBER && std::isnan(lua_tonumber(L, -2)));
        if (badKey)
            lua_pop(L, 2);
        else
            lua_rawset(L, t);
    }
    return true;
}

std::string FileNameOf(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}
// Keeps the separator, so a file name can be appended directly. A path without one gives an empty
// folder and thus a name relative to the working directory.
std::string FolderOf(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Entries carry only this checksum, not the name, so a saved value is found again only by
// computing it from the same name.
u32 KeyOf(const char* name) {
    return Crc32(reinterpret_cast<const u8*>(name), std::strlen(name));
}

// The first match wins. The pointer leads into the list and holds only while the list is
// unchanged.
const LuaSaveDataEntry* FindEntry(const std::vector<LuaSaveDataEntry>& list, u32 key) {
    for (const LuaSaveDataEntry& e : list)
        if (e.key == key) return &e;
    return nullptr;
}

} // namespace

void LuaValue_Serialize(lua_State* L, int index, std::vector<u8>& out) {
    // Counts from the bottom instead, as pushes would shift a relative index: with 5 values on the
    // stack, -1 becomes 5. Pseudo-indices stay as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    SerializeAt(L, index, out, 0);
}

// On false nothing is pushed, but the cursor may already stand inside the value that failed.
bool LuaValue_Deserialize(lua_State* L, const u8*& cursor, size_t& remaining) {
    bool reported = false;
    return Decode(L, cursor, remaining, 0, reported);
}

std::vector<LuaSaveDataEntry> LuaSaveData_Parse(const u8* data, size_t size) {
    std::vector<LuaSaveDataEntry> list;
    size_t pos = 0;
    // Each entry is a key, a length and that many bytes. pos never passes size, so the unsigned
    // subtraction cannot wrap, and fewer than 8 bytes left end the list.
    while (size - pos >= 8) {
        u32 key = 0, length = 0;
        for (int i = 0; i < 4; i++) {
            key |= (u32)data[pos + i] << (8 * i);
            length |= (u32)data[pos + 4 + i] << (8 * i);
        }
        pos += 8;
        // A cut entry ends the list (its bytes were never all written).
        if (length > size - pos) break;
        list.push_back({key, std::vector<u8>(data + pos, data + pos + length)});
        pos += length;
    }
    return list;
}

std::vector<u8> LuaSaveData_Format(const std::vector<LuaSaveDataEntry>& list) {
    std::vector<u8> out;
    for (const LuaSaveDataEntry& e : list) {
        PutLE(out, e.key, 4);
        PutLE(out, (u32)e.bytes.size(), 4);
        out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
    return out;
}

bool LuaSaveData_ReadFile(std::vector<LuaSaveDataEntry>& list, const std::string& path) {
    // Emptied first, so after a missing, oversized or short file the caller holds an empty list
    // and can go on without testing the result.
    list.clear();
    EMUFILE_HOSTFILE f;
    std::string why;
    if (!f.OpenForReading(path, MAX_SAVE_FILE, why)) return false;
    std::vector<u8> bytes((size_t)std::max<s64>(f.Size(), 0));
    if (!bytes.empty() && f.Read(bytes.data(), bytes.size()) != bytes.size()) return false;
    list = LuaSaveData_Parse(bytes.data(), bytes.size());
    return true;
}

bool LuaSaveData_WriteFile(const std::vector<LuaSaveDataEntry>& list, const std::string& path) {
    const std::vector<u8> bytes = LuaSaveData_Format(list);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed whatever fwrite returned, and the close counts as well, because buffered
    // bytes may reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

void LuaSaveData_AddValue(std::vector<LuaSaveDataEntry>& list, lua_State* L, u32 key, int index) {
    const int top = lua_gettop(L);
    if (index < 0) index = top + index + 1;
    // An index that names no stack slot adds no entry; on an empty stack -1 becomes 0 and ends
    // here.
    if (index < 1 || index > top) return;
    LuaSaveDataEntry e;
    e.key = key;
    // LuaSaveData_PushValues refuses a stream that does not begin with these two bytes, so both
    // places must change together.
    e.bytes = {0x09, 0x01};
    LuaValue_Serialize(L, index, e.bytes);
    list.push_back(std::move(e));
}

// Returns how many values it pushed, which is less than count when the stream ends early or a
// value cannot be decoded. The values pushed before that stay on the stack.
int LuaSaveData_PushValues(lua_State* L, const std::vector<u8>& stream, int count) {
    if (stream.size() <= 2 || stream[0] != 0x09 || stream[1] != 0x01) return 0;
    const u8* cursor = stream.data() + 2;
    size_t remaining = stream.size() - 2;
    int pushed = 0;
    while (pushed < count && remaining > 0 && LuaValue_Deserialize(L, cursor, remaining))
        pushed++;
    return pushed;
}

int LuaEmu_PersistGlobalVariables(lua_State* L) {
    // Every argument checked before anything is read or allocated: the errors leave at once.
    const int args = lua_gettop(L);
    for (int a = 1; a <= args; a++) {
        luaL_checktype(L, a, LUA_TTABLE);
        lua_pushnil(L);
        while (lua_next(L, a)) {
            const int kt = lua_type(L, -2), vt = lua_type(L, -1);
            const bool named =
                kt == LUA_TSTRING && (vt == LUA_TNIL || vt == LUA_TBOOLEAN || vt == LUA_TNUMBER ||
                                      vt == LUA_TSTRING || vt == LUA_TTABLE);
            const bool listed = kt == LUA_TNUMBER && vt == LUA_TSTRING;
            if (!named && !listed)
                return luaL_error(L,
                                  "'%s' = '%s' entries are not allowed in the table passed to "
                                  "emu.persistglobalvariables()",
                                  lua_typename(L, kt), lua_typename(L, vt));
            lua_pop(L, 1);
        }
    }
    LuaScriptContext* c = LuaHost_ContextOf(L);
    if (!c) return 0;
    const std::string folder = FolderOf(c->scriptPath), name = FileNameOf(c->scriptPath);
    {
        // The "e." file holds the globals as last written, the "d." file the defaults given at
        // that time. If either is missing, its list is simply empty.
        std::vector<LuaSaveDataEntry> exitValues, defaults;
        LuaSaveData_ReadFile(exitValues, folder + "e." + name + ".luasav");
        LuaSaveData_ReadFile(defaults, folder + "d." + name + ".luasav");
        for (int a = 1; a <= args; a++) {
            lua_pushnil(L);
            while (lua_next(L, a)) {
                // Name at -2 (a copy), default at -1.
                if (lua_type(L, -2) == LUA_TNUMBER) {
                    lua_pushvalue(L, -1); // the name
                    lua_pushnil(L);       // its default
                } else {
                    lua_pushvalue(L, -2);
                    lua_pushvalue(L, -2);
                }
                const char* var = lua_tostring(L, -2);
                const std::string varName = var ? var : "";
                const u32 key = KeyOf(varName.c_str());
                c->persistNames.push_back(varName);
                // Recorded even when a saved value is used below, since the next run needs this
                // default to tell whether the script changed it.
                LuaSaveData_AddValue(c->persistDefaults, L, key, -1);
                // The old default: unchanged text means the saved value stands.
                const LuaSaveDataEntry* old = FindEntry(defaults, key);
                const int before = lua_gettop(L);
                if (!old || LuaSaveData_PushValues(L, old->bytes, 1) == 0) lua_pushnil(L);
                const std::string oldText = LuaHost_FormatValueText(L, -1, 8192);
                const std::string newText = LuaHost_FormatValueText(L, before, 8192);
                lua_settop(L, before);
                bool restored = false;
                // Suppose the default was 100 and the saved value is 250. If the script still
                // passes 100, the global becomes 250; if it now passes 120, the global becomes
                // 120.
                if (oldText == newText) {
                    const LuaSaveDataEntry* saved = FindEntry(exitValues, key);
                    restored = saved && LuaSaveData_PushValues(L, saved->bytes, 1) == 1;
                }
                // A failed decode has pushed nothing, so the default can take its place, and
                // lua_setglobal finds exactly one value in either case.
                if (!restored) lua_pushvalue(L, before);
                lua_setglobal(L, varName.c_str());
                // Drops the copies of name and default, then the table's value. The key must stay
                // on top for the next lua_next.
                lua_settop(L, before - 2);
                lua_pop(L, 1);
            }
        }
    }
    return 0;
}

// Reads the globals as they are now, so it has to run while the script's Lua state still exists. A
// context without a script path has no file names and writes nothing.
void LuaSaveData_WritePersisted(lua_State* L, LuaScriptContext& c, int) {
    if (c.scriptPath.empty()) return;
    const std::string folder = FolderOf(c.scriptPath), name = FileNameOf(c.scriptPath);
    std::vector<LuaSaveDataEntry> values;
    for (const std::string& var : c.persistNames) {
        lua_getglobal(L, var.c_str());
        LuaSaveData_AddValue(values, L, KeyOf(var.c_str()), -1);
        lua_pop(L, 1);
    }
    const std::string d = folder + "d." + name + ".luasav", e = folder + "e." + name + ".luasav";
    // With nothing to store the file is removed, so that an older one cannot bring its values back
    // in a later run.
    if (!c.persistDefaults.empty())
        LuaSaveData_WriteFile(c.persistDefaults, d);
    else
        std::remove(d.c_str());
    if (!values.empty())
        LuaSaveData_WriteFile(values, e);
    else
        std::remove(e.c_str());
}
