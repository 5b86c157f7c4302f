// The movie, savestate and sound libraries.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "core/machine.h"
#include "host/host_interface.h"
#include "lua/lua_host.h"
#include "lua/lua_libs.h"
#include "movie/movie.h"
#include "savestate/savestate.h"
#include "savestate/slots.h"
#include "sound/sound_output.h"
#include "utils/emufile.h"

namespace {

// Registry key of the metatable. Creation and CheckObject must use the same text, since
// luaL_checkudata recognises a savestate object only by the metatable stored under it.
constexpr const char* SAVESTATE_META = "EMUFILE_MEMORY*";
constexpr size_t MAX_DIFFERENCE_LINES = 100;

// The differences between a stored savestate and a fresh one, as lines; at most 100. The fresh
// state is written whole first: the writer goes back to fill in sizes, so comparing write by
// write would flag the placeholders.
std::vector<std::string> CompareStates(const std::vector<u8>& stored, const std::vector<u8>& fresh) {
    std::vector<std::string> lines;
    const size_t n = std::min(stored.size(), fresh.size());
    for (size_t at = 0; at < n && lines.size() < MAX_DIFFERENCE_LINES; at++) {
        // Equal bytes add no line, so an empty result means the two states agree. In the text the
        // fresh byte comes first and the stored one second.
        if (stored[at] == fresh[at]) continue;
        char text[160];
        std::snprintf(text, sizeof(text), " byte %zu(0x%zX at %p): %d(0x%X) != %d(0x%X)\n", at, at,
                      (const void*)&stored[at], fresh[at], fresh[at], stored[at], stored[at]);
        lines.push_back(text);
    }
    // A shared beginning is not enough: with 10 stored and 12 fresh bytes whose first 10 agree,
    // this line is the one that makes the result non-empty.
    if (stored.size() != fresh.size() && lines.size() < MAX_DIFFERENCE_LINES)
        lines.push_back(" the fresh savestate has " + std::to_string(fresh.size()) +
                        " bytes, the stored one " + std::to_string(stored.size()) + "\n");
    return lines;
}

// The object's userdata holds the owner of its state bytes; null once collected.
using SavestateOwner = std::unique_ptr<EMUFILE_MEMORY>;

// Raises a Lua error for anything that is not a savestate object. The owner it returns may still
// be empty, after LuaHost_FreeSavestateObject, so callers test the pointer before they use it.
SavestateOwner& CheckObject(lua_State* L, int index) {
    return *static_cast<SavestateOwner*>(luaL_checkudata(L, index, SAVESTATE_META));
}

// luaL_error does not return, so a failed check leaves the calling library function at once. That
// is why callers can ignore the result.
bool StateChecks(lua_State* L, const char* name) {
    if (!hostInterface->IsRomLoaded()) {
        luaL_error(L, "cannot call %s() when emulation has not started.", name);
        return false;
    }
    if (!hostInterface->IsAtFrameBoundary()) {
        luaL_error(L, "cannot call %s() inside an emulation frame.", name);
        return false;
    }
    return true;
}

int MovieActive(lua_State* L) {
    lua_pushboolean(L, movieMode != MOVIEMODE_INACTIVE);
    return 1;
}
int MovieRecording(lua_State* L) {
    lua_pushboolean(L, movieMode == MOVIEMODE_RECORD);
    return 1;
}
int MoviePlaying(lua_State* L) {
    lua_pushboolean(L, movieMode == MOVIEMODE_PLAY);
    return 1;
}
// The names are indexed by the numeric value of movieMode, so their order must follow that
// numbering. A mode outside 0 to 3 gives the script no value at all.
int MovieModeName(lua_State* L) {
    static constexpr const char* NAMES[4] = {"inactive", "record", "playback", "finished"};
    if (movieMode < 0 || movieMode > 3) return 0;
    lua_pushstring(L, NAMES[movieMode]);
    return 1;
}
int MovieLength(lua_State* L) {
    lua_pushinteger(L, (lua_Integer)currentMovie.records.size());
    return 1;
}
int MovieName(lua_State* L) {
    lua_pushstring(L, Movie_Path().c_str());
    return 1;
}
int MovieRerecordCount(lua_State* L) {
    lua_pushinteger(L, currentMovie.rerecordCount);
    return 1;
}
int MovieSetRerecordCount(lua_State* L) {
    currentMovie.rerecordCount = (u32)luaL_checkinteger(L, 1);
    return 0;
}
// Called without arguments it reads the setting, with one it sets it. The script's context stores
// the opposite, "counting off", and without a context counting reads as on.
int MovieRerecordCounting(lua_State* L) {
    LuaScriptContext* c = LuaHost_Current();
    if (lua_gettop(L) == 0) {
        lua_pushboolean(L, !(c && c->rerecordCountingOff));
        return 1;
    }
    if (c) c->rerecordCountingOff = !lua_toboolean(L, 1);
    return 0;
}
int MovieReadOnly(lua_State* L) {
    lua_pushboolean(L, movieReadOnly);
    return 1;
}
int MovieSetReadOnly(lua_State* L) {
    movieReadOnly = lua_toboolean(L, 1) != 0;
    return 0;
}
int MoviePlay(lua_State* L) {
    // lua_isstring also accepts numbers, so a number passed as the name is used as its text.
    const char* name = lua_isstring(L, 1) ? lua_tostring(L, 1) : nullptr;
    if (!name) return luaL_error(L, "no movie file name given");
    const std::string path = name;
    // An empty string means that playback started; otherwise it is the reason, which becomes the
    // Lua error.
    std::string why = Movie_StartPlayback(path, true);
    if (!why.empty()) {
        lua_pushlstring(L, why.data(), why.size());
        why.clear();
        why.shrink_to_fit();
        return lua_error(L);
    }
    return 0;
}
int MovieReplay(lua_State* L) {
    if (movieMode == MOVIEMODE_INACTIVE) return 0;
    // MoviePlay reads its file name from argument 1, so the stack is emptied first and the current
    // path becomes the only argument.
    lua_settop(L, 0);
    lua_pushstring(L, Movie_Path().c_str());
    return MoviePlay(L);
}
int MovieStop(lua_State*) {
    Movie_Stop();
    return 0;
}
int MovieFrameCount(lua_State* L) {
    lua_pushinteger(L, frameCount);
    return 1;
}

// Given a number, it returns that number and creates no object: save and load treat a number as a
// slot. Otherwise the script gets a userdata with an empty memory stream.
int SavestateCreate(lua_State* L) {
    if (lua_isnumber(L, 1)) {
        lua_pushinteger(L, lua_tointeger(L, 1));
        return 1;
    }
    auto* p = new (lua_newuserdata(L, sizeof(SavestateOwner))) SavestateOwner();
    *p = std::make_unique<EMUFILE_MEMORY>();
    // The metatable goes on after the owner has been constructed in place, so CheckObject cannot
    // accept a userdata whose memory holds no owner yet.
    luaL_getmetatable(L, SAVESTATE_META);
    lua_setmetatable(L, -2);
    return 1;
}

int SavestateSave(lua_State* L) {
    StateChecks(L, "savestate.save");
    if (lua_type(L, 1) == LUA_TUSERDATA) {
        // A dead object is one whose owner was freed or whose stream carries a failure.
        EMUFILE_MEMORY* s = CheckObject(L, 1).get();
        if (!s || s->Fail()) return luaL_error(L, "failed to save, savestate object was dead.");
        // An object can be saved into again. Without emptying it, a 4000-byte state written over a
        // 5000-byte one would keep the last 1000 old bytes.
        s->Truncate(0);
        s->Seek(0, SEEK_SET);
        Savestate_SaveStream(*s, 0);
        if (s->Fail()) return luaL_error(L, "failed to save savestate!");
        // Loading takes a size of zero to mean "never saved", so a save that wrote nothing has to
        // be an error here.
        if (s->Size() == 0) return luaL_error(L, "failed to save, savestate became empty somehow.");
        return 0;
    }
    const int slot = (int)luaL_checkinteger(L, 1);
    // The result outlives the inner block but the string does not: luaL_error never returns, and a
    // Lua built as C leaves by longjmp, which runs no destructors.
    bool ok;
    {
        std::string why;
        ok = Savestate_SaveSlot(slot, why);
    }
    if (!ok) return luaL_error(L, "failed to save savestate slot %d", slot);
    return 0;
}

int SavestateLoad(lua_State* L) {
    StateChecks(L, "savestate.load");
    bool ok;
    if (lua_type(L, 1) == LUA_TUSERDATA) {
        EMUFILE_MEMORY* s = CheckObject(L, 1).get();
        if (!s || s->Fail()) return luaL_error(L, "failed to load, savestate object was dead.");
        if (s->Size() == 0) return luaL_error(L, "failed to load, savestate wasn't saved first.");
        // A save leaves the position behind the last byte written, and an earlier load has moved
        // it too, so each load starts again from the front.
        s->Seek(0, SEEK_SET);
        {
            std::string why;
            // The loader must accept the state and the stream must not have failed meanwhile. The
            // failure is read here because the flag is cleared just below.
            ok = Savestate_LoadStream(*s, why) && !s->Fail();
        }
        // A refused state leaves the object usable.
        s->ClearFail();
        if (!ok) return luaL_error(L, "failed to load savestate!");
        return 0;
    }
    const int slot = (int)luaL_checkinteger(L, 1);
    {
        std::string why;
        ok = Savestate_LoadSlot(slot, why);
    }
    if (!ok) return luaL_error(L, "failed to load savestate slot %d", slot);
    return 0;
}

// Saves the running machine into a second stream and compares it with the object's bytes, which
// are only read. All lines found go to standard output; the first also goes into the Lua error. An
// object never saved shows up as a size difference.
int SavestateVerify(lua_State* L) {
    if (lua_type(L, 1) != LUA_TUSERDATA)
        return luaL_error(L, "savestate.verify only works for in-memory saves.");
    EMUFILE_MEMORY* s = CheckObject(L, 1).get();
    if (!s || s->Fail()) return luaL_error(L, "failed to verify, savestate object was dead.");
    // A plain array carries the first line out of the block, so that the streams and strings are
    // already destroyed when luaL_error jumps. Longer text is cut to 199 characters.
    char first[200] = "";
    bool differs;
    {
        EMUFILE_MEMORY fresh;
        Savestate_SaveStream(fresh, 0);
        const std::vector<u8> none;
        const std::vector<std::string> lines = CompareStates(s->GetVector() ? *s->GetVector() : none,
                                                             fresh.GetVector() ? *fresh.GetVector() : none);
        differs = !lines.empty();
        if (differs) {
            std::printf("\n");
            for (const std::string& line : lines)
                std::fputs(line.c_str(), stdout);
            std::fflush(stdout);
            std::snprintf(first, sizeof(first), "%s", lines[0].c_str());
        }
    }
    if (differs) return luaL_error(L, "failed to verify savestate! %s", first);
    return 0;
}

int SoundClear(lua_State*) {
    // Does nothing when there is no current core or the core offers no way to clear its buffer.
    if (CurrentSoundCore && CurrentSoundCore->clearBuffer) CurrentSoundCore->clearBuffer();
    return 0;
}

} // namespace

// Releases the state's memory while the userdata itself stays. Afterwards save, load and verify
// find a null owner and raise their "object was dead" errors.
int LuaHost_FreeSavestateObject(lua_State* L) {
    // The emptied owner stays in place (its end has nothing left to do): a second call finds it dead.
    CheckObject(L, 1).reset();
    return 0;
}

// Several names share one function, so a change to MoviePlay affects play, open and playback
// alike. The null pair ends the list for Lua's registration and must stay last.
const luaL_Reg luaMovieLib[] = {{"active", MovieActive},
                                {"recording", MovieRecording},
                                {"playing", MoviePlaying},
                                {"mode", MovieModeName},
                                {"length", MovieLength},
                                {"name", MovieName},
                                {"getname", MovieName},
                                {"rerecordcount", MovieRerecordCount},
                                {"setrerecordcount", MovieSetRerecordCount},
                                {"rerecordcounting", MovieRerecordCounting},
                                {"readonly", MovieReadOnly},
                                {"getreadonly", MovieReadOnly},
                                {"setreadonly", MovieSetReadOnly},
                                {"play", MoviePlay},
                                {"open", MoviePlay},
                                {"playback", MoviePlay},
                                {"replay", MovieReplay},
                                {"stop", MovieStop},
                                {"close", MovieStop},
                                {"framecount", MovieFrameCount},
                                {nullptr, nullptr}};
const luaL_Reg luaSavestateLib[] = {{"create", SavestateCreate},
                                    {"save", SavestateSave},
                                    {"load", SavestateLoad},
                                    {"verify", SavestateVerify},
                                    {nullptr, nullptr}};
const luaL_Reg luaSoundLib[] = {{"clear", SoundClear}, {nullptr, nullptr}};
