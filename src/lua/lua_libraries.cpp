// Registration of the libraries, the globals and the registry tables of a new script state, and
// the argument help that tostring shows for library functions.
#include <cstring>
#include <string>

#include "lua/lua_format.h"
#include "lua/lua_host.h"
#include "lua/lua_libs.h"
#include "lua/lua_memhooks.h"

namespace {

struct Help {
    const char* name; // "library.function", or a global's name
    const char* text;
};

// The program's functions with an argument help; aliases share their function's entry.
constexpr Help PROGRAM_HELP[] = {{"emu.frameadvance", ""},
                                 {"emu.gamecode", ""},
                                 {"emu.smallgamecode", ""},
                                 {"emu.wait", ""},
                                 {"emu.pause", ""},
                                 {"emu.unpause", ""},
                                 {"emu.emulateframe", ""},
                                 {"emu.emulateframefastnoskipping", ""},
                                 {"emu.emulateframefast", ""},
                                 {"emu.emulateframeinvisible", ""},
                                 {"emu.redraw", ""},
                                 {"emu.framecount", ""},
                                 {"emu.lagcount", ""},
                                 {"emu.lagged", ""},
                                 {"emu.emulating", ""},
                                 {"emu.atframeboundary", ""},
                                 {"emu.reset", ""},
                                 {"emu.speedmode", "mode"},
                                 {"emu.registerbefore", "func"},
                                 {"emu.registerafter", "func"},
                                 {"emu.registerstart", "func"},
                                 {"emu.registerexit", "func"},
                                 {"emu.persistglobalvariables", "variabletable"},
                                 {"emu.message", "str"},
                                 {"emu.print", "..."},
                                 {"emu.openscript", "filename"},
                                 {"emu.addmenu", "menuName, menuEntries"},
                                 {"emu.setmenuiteminfo", "menuItem, infoTable"},
                                 {"emu.registermenustart", "func"},
                                 {"emu.register3devent", "func"},
                                 {"emu.set3dtransform", "mode, matrix"},
                                 {"gui.register", "func"},
                                 {"gui.text", "x,y,str[,color=\"white\"[,outline=\"black\"]]"},
                                 {"gui.box", "x1,y1,x2,y2[,fill[,outline]]"},
                                 {"gui.line", "x1,y1,x2,y2[,color=\"white\"[,skipfirst=false]]"},
                                 {"gui.pixel", "x,y[,color=\"white\"]"},
                                 {"gui.getpixel", "x,y"},
                                 {"gui.opacity", "alpha_0_to_1"},
                                 {"gui.transparency", "transparency_4_to_0"},
                                 {"gui.parsecolor", "color"},
                                 {"gui.setlayermask", "main,sub"},
                                 {"gui.gdscreenshot", "[whichScreen='both']"},
                                 {"gui.gdoverlay", "[dx=0,dy=0,]gdimage[,sx=0,sy=0,width,height][,alphamul]"},
                                 {"gui.popup", "message[,type=\"ok\"[,icon=\"message\"]]"},
                                 {"stylus.get", ""},
                                 {"stylus.peek", ""},
                                 {"stylus.set", "table"},
                                 {"savestate.create", "[location]"},
                                 {"savestate.save", "location[,option]"},
                                 {"savestate.load", "location[,option]"},
                                 {"savestate.verify", "location[,option]"},
                                 {"memory.readbyte", "address"},
                                 {"memory.readbytesigned", "address"},
                                 {"memory.readword", "address"},
                                 {"memory.readwordsigned", "address"},
                                 {"memory.readdword", "address"},
                                 {"memory.readdwordsigned", "address"},
                                 {"memory.isvalid", "address"},
                                 {"memory.vram_readword", "address"},
                                 {"memory.readbyterange", "address,length"},
                                 {"memory.writebyte", "address,value"},
                                 {"memory.writeword", "address,value"},
                                 {"memory.writedword", "address,value"},
                                 {"memory.vram_writeword", "address,value"},
                                 {"memory.getregister", "cpu_dot_registername_string"},
                                 {"memory.setregister", "cpu_dot_registername_string,value"},
                                 {"memory.registerwrite", "address,[size=1,][cpuname=\"main\",]func"},
                                 {"memory.registerread", "address,[size=1,][cpuname=\"main\",]func"},
                                 {"memory.registerexec", "address,[size=2,][cpuname=\"main\",]func"},
                                 {"joypad.get", ""},
                                 {"joypad.getdown", ""},
                                 {"joypad.getup", ""},
                                 {"joypad.peek", ""},
                                 {"joypad.peekdown", ""},
                                 {"joypad.peekup", ""},
                                 {"joypad.set", "buttonTable"},
                                 {"input.get", ""},
                                 {"input.registerhotkey", "keynum,func"},
                                 {"input.popup", "message[,type=\"yesno\"[,icon=\"question\"]]"},
                                 {"movie.active", ""},
                                 {"movie.recording", ""},
                                 {"movie.playing", ""},
                                 {"movie.mode", ""},
                                 {"movie.length", ""},
                                 {"movie.name", ""},
                                 {"movie.rerecordcount", ""},
                                 {"movie.setrerecordcount", ""},
                                 {"movie.readonly", ""},
                                 {"movie.replay", ""},
                                 {"movie.stop", ""},
                                 {"movie.rerecordcounting", "[enabled]"},
                                 {"movie.setreadonly", "readonly"},
                                 {"movie.play", "[filename]"},
                                 {"sound.clear", ""},
                                 {"bit.tobit", "x"},
                                 {"bit.bnot", "x"},
                                 {"bit.bswap", "x"},
                                 {"bit.band", "x1 [,x2...]"},
                                 {"bit.bor", "x1 [,x2...]"},
                                 {"bit.bxor", "x1 [,x2...]"},
                                 {"bit.lshift", "x, n"},
                                 {"bit.rshift", "x, n"},
                                 {"bit.arshift", "x, n"},
                                 {"bit.rol", "x, n"},
                                 {"bit.ror", "x, n"},
                                 {"bit.tohex", "x [,n]"},
                                 {"controller.get", "[joystickID = 0 [,returnDiagonals = false]]"},
                                 {"print", "..."},
                                 {"tostring", "..."},
                                 {"addressof", "table_or_function"},
                                 {"copytable", "origtable"},
                                 {"AND", "x1 [,x2...]"},
                                 {"OR", "x1 [,x2...]"},
                                 {"XOR", "x1 [,x2...]"},
                                 {"SHIFT", "num,shift"},
                                 {"BIT", "whichbit"}};

// A part of the standard libraries' help (their order matters: a later entry of the same function
// overwrites an earlier one, as string.gfind is string.gmatch).
constexpr Help STANDARD_HELP[] = {{"string.byte", "str[,start[,end]]"},
                                  {"string.char", "...[bytes]"},
                                  {"string.dump", "func"},
                                  {"string.find", "str,pattern[,init[,plain]]"},
                                  {"string.format", "formatstring,..."},
                                  {"string.gfind", "!deprecated!"},
                                  {"string.gmatch", "str,pattern"},
                                  {"string.gsub", "str,pattern,repl[,n]"},
                                  {"string.len", "str"},
                                  {"string.lower", "str"},
                                  {"string.match", "str,pattern[,init]"},
                                  {"string.rep", "str,n"},
                                  {"string.reverse", "str"},
                                  {"string.sub", "str,start[,end]"},
                                  {"string.upper", "str"},
                                  {"table.concat", "table[,sep[,i[,j]]]"},
                                  {"table.insert", "table,[pos,]value"},
                                  {"table.maxn", "table"},
                                  {"table.remove", "table[,pos]"},
                                  {"table.sort", "table[,comp]"},
                                  {"table.foreach", "table,func"},
                                  {"table.foreachi", "table,func"},
                                  {"table.getn", "table"},
                                  {"table.setn", "table,value"},
                                  {"math.abs", "x"},
                                  {"math.floor", "x"},
                                  {"math.max", "x,..."},
                                  {"math.min", "x,..."},
                                  {"math.random", "[m[,n]]"},
                                  {"assert", "cond[,message]"},
                                  {"error", "message[,level]"},
                                  {"pairs", "table"},
                                  {"ipairs", "arraytable"},
                                  {"pcall", "func,arg1,..."},
                                  {"type", "obj"}};

// The C function behind a name in the state ("lib.name" or a global), or null.
lua_CFunction FunctionOf(lua_State* L, const char* name) {
    const char* dot = std::strchr(name, '.');
    if (dot) {
        const std::string lib(name, (size_t)(dot - name));
        lua_getglobal(L, lib.c_str());
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            return nullptr;
        }
        lua_getfield(L, -1, dot + 1);
        lua_remove(L, -2);
    } else {
        lua_getglobal(L, name);
    }
    lua_CFunction f = lua_iscfunction(L, -1) ? lua_tocfunction(L, -1) : nullptr;
    lua_pop(L, 1);
    return f;
}

void FillHelp(lua_State* L, const Help* table, size_t count) {
    for (size_t i = 0; i < count; i++)
        if (lua_CFunction f = FunctionOf(L, table[i].name)) luaHelpRegistry[f] = table[i].text;
}

// The bit functions suit the Lua number only when doubles hold 32-bit integers exactly.
bool BitSelfTest(lua_State* L) {
    lua_getglobal(L, "bit");
    lua_getfield(L, -1, "tobit");
    lua_pushnumber(L, 4294967295.0);
    lua_call(L, 1, 1);
    const bool ok = lua_tonumber(L, -1) == -1;
    lua_pop(L, 2);
    return ok;
}

} // namespace

void LuaHost_RegisterLibraries(lua_State* L) {
    luaL_openlibs(L);
    const struct {
        const char* name;
        const luaL_Reg* functions;
    } libs[] = {{"emu", luaEmuLib},       {"gui", luaGuiLib},
                {"stylus", luaStylusLib}, {"savestate", luaSavestateLib},
                {"memory", luaMemoryLib}, {"joypad", luaJoypadLib},
                {"input", luaInputLib},   {"movie", luaMovieLib},
                {"sound", luaSoundLib},   {"bit", luaBitLib},
                {"agg", luaAggLib},       {"controller", luaControllerLib}};
    for (const auto& lib : libs)
        luaL_register(L, lib.name, lib.functions);
    lua_settop(L, 0);
    // emu.redraw and gui.redraw, emu.framecount and movie.framecount are one function each.
    lua_getglobal(L, "emu");
    lua_getglobal(L, "gui");
    lua_getfield(L, 1, "redraw");
    lua_setfield(L, 2, "redraw");
    lua_getglobal(L, "movie");
    lua_getfield(L, 1, "framecount");
    lua_setfield(L, 3, "framecount");
    lua_settop(L, 0);
    for (const luaL_Reg* g = luaGlobalFunctions; g->name; g++) {
        if (std::strcmp(g->name, "print") == 0) {
            lua_getglobal(L, "emu");
            lua_getfield(L, -1, "print");
            lua_setglobal(L, "print");
            lua_pop(L, 1);
            continue;
        }
        lua_pushcfunction(L, g->func);
        lua_setglobal(L, g->name);
    }
    if (!BitSelfTest(L)) std::fprintf(stderr, "bit library self-test failed (tobit)\n");
    static bool standardFilled = false;
    if (!standardFilled) {
        standardFilled = true;
        FillHelp(L, STANDARD_HELP, sizeof(STANDARD_HELP) / sizeof(STANDARD_HELP[0]));
    }
    FillHelp(L, PROGRAM_HELP, sizeof(PROGRAM_HELP) / sizeof(PROGRAM_HELP[0]));
    for (int kind = 0; kind < LUA_MEMHOOK_KINDS; kind++) {
        lua_newtable(L);
        lua_setfield(L, LUA_REGISTRYINDEX, luaMemHookNames[kind]);
    }
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, "menuhandlers");
    luaL_newmetatable(L, "EMUFILE_MEMORY*");
    lua_pushcfunction(L, LuaHost_FreeSavestateObject);
    lua_setfield(L, -2, "__gc");
    lua_settop(L, 0);
}
