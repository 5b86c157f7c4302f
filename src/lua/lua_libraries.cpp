// Registration of the libraries, the globals and the registry tables of a new script state, and
// the argument help that tostring shows for library functions.
#include <cstring>
#include <string>

#include "lua/lua_format.h"
#include "lua/lua_host.h"
#include "lua/lua_libs.h"
#include "lua/lua_memhooks.h"

namespace {

// A row takes effect through the C function its name leads to in a live state: FillHelp looks the
// name up and files the text under that function's address. A name that leads to no C function is
// skipped silently. An empty text still makes an entry, for a function listed without arguments.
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
                                 {"gui.redraw", ""},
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

// The standard libraries' help, in the order it is filled (a later entry of the same function
// overwrites an earlier one, as string.gfind is string.gmatch). A registry entry names a
// metatable of the registry instead of a global table.
struct StandardHelp {
    const char* library; // null: a global
    const char* name;
    const char* text;
    // True for names such as "FILE*", under which the Lua library keeps the metatable of open
    // files in the registry. The methods of a file are fields of that table, so file:seek is found
    // there and not in io.
    bool registry;
};
// The rows may name functions that a given Lua build leaves out. Keep the order when editing:
// where two names lead to one function, the text of the lower row stays.
const StandardHelp STANDARD_HELP[] = {
    {"string", "byte", "str[,start[,end]]", false},
    {"string", "char", "...[bytes]", false},
    {"string", "dump", "func", false},
    {"string", "find", "str,pattern[,init[,plain]]", false},
    {"string", "format", "formatstring,...", false},
    {"string", "gfind", "!deprecated!", false},
    {"string", "gmatch", "str,pattern", false},
    {"string", "gsub", "str,pattern,repl[,n]", false},
    {"string", "len", "str", false},
    {"string", "lower", "str", false},
    {"string", "match", "str,pattern[,init]", false},
    {"string", "rep", "str,n", false},
    {"string", "reverse", "str", false},
    {"string", "sub", "str,start[,end]", false},
    {"string", "upper", "str", false},
    {nullptr, "module", "name[,...]", false},
    {nullptr, "require", "modname", false},
    {"package", "loadlib", "libname,funcname", false},
    {"package", "seeall", "module", false},
    {"coroutine", "create", "func", false},
    {"coroutine", "resume", "co[,val1,...]", false},
    {"coroutine", "running", "", false},
    {"coroutine", "status", "co", false},
    {"coroutine", "wrap", "func", false},
    {"coroutine", "yield", "...", false},
    {nullptr, "assert", "cond[,message]", false},
    {nullptr, "collectgarbage", "opt[,arg]", false},
    {nullptr, "gcinfo", "", false},
    {nullptr, "dofile", "filename", false},
    {nullptr, "error", "message[,level]", false},
    {nullptr, "getfenv", "[level_or_func]", false},
    {nullptr, "getmetatable", "object", false},
    {nullptr, "ipairs", "arraytable", false},
    {nullptr, "load", "func[,chunkname]", false},
    {nullptr, "loadfile", "[filename]", false},
    {nullptr, "loadstring", "str[,chunkname]", false},
    {nullptr, "next", "table[,index]", false},
    {nullptr, "pairs", "table", false},
    {nullptr, "pcall", "func,arg1,...", false},
    {nullptr, "rawequal", "v1,v2", false},
    {nullptr, "rawget", "table,index", false},
    {nullptr, "rawset", "table,index,value", false},
    {nullptr, "select", "index,...", false},
    {nullptr, "setfenv", "level_or_func,envtable", false},
    {nullptr, "setmetatable", "table,metatable", false},
    {nullptr, "tonumber", "str_or_num[,base]", false},
    {nullptr, "type", "obj", false},
    {nullptr, "unpack", "list[,i=1[,j=#list]]", false},
    {nullptr, "xpcall", "func,errhandler", false},
    {nullptr, "newproxy", "hasmeta", false},
    {"math", "abs", "x", false},
    {"math", "acos", "x", false},
    {"math", "asin", "x", false},
    {"math", "atan", "x", false},
    {"math", "atan2", "y,x", false},
    {"math", "ceil", "x", false},
    {"math", "cos", "rads", false},
    {"math", "cosh", "x", false},
    {"math", "deg", "rads", false},
    {"math", "exp", "x", false},
    {"math", "floor", "x", false},
    {"math", "fmod", "x,y", false},
    {"math", "frexp", "x", false},
    {"math", "ldexp", "m,e", false},
    {"math", "log", "x", false},
    {"math", "log10", "x", false},
    {"math", "max", "x,...", false},
    {"math", "min", "x,...", false},
    {"math", "modf", "x", false},
    {"math", "pow", "x,y", false},
    {"math", "rad", "degs", false},
    {"math", "random", "[m[,n]]", false},
    {"math", "randomseed", "x", false},
    {"math", "sin", "rads", false},
    {"math", "sinh", "x", false},
    {"math", "sqrt", "x", false},
    {"math", "tan", "rads", false},
    {"math", "tanh", "x", false},
    {"io", "close", "[file]", false},
    {"io", "flush", "", false},
    {"io", "input", "[file]", false},
    {"io", "lines", "[filename]", false},
    {"io", "open", "filename[,mode=\"r\"]", false},
    {"io", "output", "[file]", false},
    {"io", "popen", "prog,[model]", false},
    {"io", "read", "...", false},
    {"io", "tmpfile", "", false},
    {"io", "type", "obj", false},
    {"io", "write", "...", false},
    {"os", "clock", "", false},
    {"os", "date", "[format[,time]]", false},
    {"os", "difftime", "t2,t1", false},
    {"os", "execute", "[command]", false},
    {"os", "exit", "[code]", false},
    {"os", "getenv", "varname", false},
    {"os", "remove", "filename", false},
    {"os", "rename", "oldname,newname", false},
    {"os", "setlocale", "locale[,category]", false},
    {"os", "time", "[timetable]", false},
    {"os", "tmpname", "", false},
    {"debug", "debug", "", false},
    {"debug", "getfenv", "o", false},
    {"debug", "gethook", "[thread]", false},
    {"debug", "getinfo", "[thread,]function[,what]", false},
    {"debug", "getlocal", "[thread,]level,local", false},
    {"debug", "getmetatable", "[object]", false},
    {"debug", "getregistry", "", false},
    {"debug", "getupvalue", "func,up", false},
    {"debug", "setfenv", "object,table", false},
    {"debug", "sethook", "[thread,]hook,mask[,count]", false},
    {"debug", "setlocal", "[thread,]level,local,value", false},
    {"debug", "setmetatable", "object,table", false},
    {"debug", "setupvalue", "func,up,value", false},
    {"debug", "traceback", "[thread,][message][,level]", false},
    {"table", "concat", "table[,sep[,i[,j]]]", false},
    {"table", "insert", "table,[pos,]value", false},
    {"table", "maxn", "table", false},
    {"table", "remove", "table[,pos]", false},
    {"table", "sort", "table[,comp]", false},
    {"table", "foreach", "table,func", false},
    {"table", "foreachi", "table,func", false},
    {"table", "getn", "table", false},
    {"table", "maxn", "table", false},
    {"table", "setn", "table,value", false},
    {"FILE*", "setvbuf", "mode[,size]", true},
    {"FILE*", "lines", "", true},
    {"FILE*", "read", "...", true},
    {"FILE*", "flush", "", true},
    {"FILE*", "seek", "[whence][,offset]", true},
    {"FILE*", "write", "...", true},
    {"FILE*", "__tostring", "obj", true},
    {"FILE*", "__gc", "", true},
    {"_LOADLIB", "__gc", "", true},
};

// The C function behind a name in the state ("lib.name" or a global), or null.
lua_CFunction FunctionOf(lua_State* L, const char* name) {
    // The name is split at its first dot: "emu.redraw" has it at offset 3, which gives the library
    // "emu" and the field "redraw". A name without a dot is taken as a global.
    const char* dot = std::strchr(name, '.');
    if (dot) {
        const std::string lib(name, (size_t)(dot - name));
        lua_getglobal(L, lib.c_str());
        // Indexing a nil global would raise a Lua error, so a library that is absent is answered
        // with null. The pop leaves the stack as the caller had it.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            return nullptr;
        }
        lua_getfield(L, -1, dot + 1);
        // Taking the table out from under the field leaves exactly one value, as the branch for
        // globals does, so that the single pop below suits both.
        lua_remove(L, -2);
    } else {
        lua_getglobal(L, name);
    }
    // Nil and functions written in Lua both give null. The pointer is a code address and not a Lua
    // object, so it stays usable after the pop and after the state is closed.
    lua_CFunction f = lua_iscfunction(L, -1) ? lua_tocfunction(L, -1) : nullptr;
    lua_pop(L, 1);
    return f;
}

// The names are looked up in L, so the libraries, the shared functions and the globals must be in
// place first. Running it again for another state writes the same texts under the same addresses.
void FillHelp(lua_State* L, const Help* table, size_t count) {
    for (size_t i = 0; i < count; i++)
        if (lua_CFunction f = FunctionOf(L, table[i].name)) luaHelpRegistry[f] = table[i].text;
}

// The standard entries, then "name" for each C loader of package.loaders.
void FillStandardHelp(lua_State* L) {
    // Each pass leaves one value on the stack, the candidate function or nil, whichever way it was
    // looked up, and the pop at the end of the pass removes it.
    for (const StandardHelp& h : STANDARD_HELP) {
        if (!h.library) {
            lua_getglobal(L, h.name);
        } else {
            // For example, the row "FILE*", "seek" starts from the registry, while "string",
            // "byte" starts from the global table string.
            if (h.registry)
                lua_getfield(L, LUA_REGISTRYINDEX, h.library);
            else
                lua_getglobal(L, h.library);
            // When the library is not a table, a nil stands in for the field. The stack then has
            // the same shape in both cases, and the remove below takes away the library and not
            // the result.
            if (lua_istable(L, -1))
                lua_getfield(L, -1, h.name);
            else
                lua_pushnil(L);
            lua_remove(L, -2);
        }
        // A function this Lua lacks is no entry: nothing could match it.
        if (lua_iscfunction(L, -1)) luaHelpRegistry[lua_tocfunction(L, -1)] = h.text;
        lua_pop(L, 1);
    }
    // The functions in package.loaders have no global names, so they cannot be rows of the table
    // above. They are reached by position, and each takes a module name as its argument.
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "loaders");
        if (lua_istable(L, -1))
            for (int i = 1;; i++) {
                // The walk has no fixed length: it stops at the first element that is not a C
                // function, which includes the nil after the last one. With four loaders, i = 5
                // reads nil and ends it.
                lua_rawgeti(L, -1, i);
                const bool loader = lua_iscfunction(L, -1) != 0;
                if (loader) luaHelpRegistry[lua_tocfunction(L, -1)] = "name";
                // The value is popped before the loop can break, so the last, rejected element
                // does not stay on the stack. That is why the test result is held in a variable.
                lua_pop(L, 1);
                if (!loader) break;
            }
        // This removes the loaders value, whether or not it was a table; the pop after the block
        // removes package.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// The bit functions suit the Lua number only when doubles hold 32-bit integers exactly.
bool BitSelfTest(lua_State* L) {
    // The "bit" library must be registered already, as indexing a nil global would raise an error
    // here.
    lua_getglobal(L, "bit");
    lua_getfield(L, -1, "tobit");
    // 4294967295 is 2^32 - 1, whose low 32 bits are all set, so tobit must give -1 as a signed
    // number. Held in a single precision float it would round to 2^32, whose low 32 bits are 0,
    // and the comparison would fail.
    lua_pushnumber(L, 4294967295.0);
    // The call is not protected: an error in it goes to whatever protected call encloses the
    // registration, or to the state's panic function.
    lua_call(L, 1, 1);
    const bool ok = lua_tonumber(L, -1) == -1;
    // The call has consumed the function and its argument, so two values remain: the result and
    // the bit table.
    lua_pop(L, 2);
    return ok;
}

} // namespace

// Prepares a state before script code runs in it. The steps build on each other: standard
// libraries, hook replacements, program libraries, shared functions, globals, and only then the
// help, which records the functions it finds at that moment. The stack is emptied several times,
// so the caller must keep nothing on it that it still needs.
void LuaHost_RegisterLibraries(lua_State* L) {
    luaL_openlibs(L);
    // It must follow luaL_openlibs, which would otherwise put the standard functions back, and
    // come before the help is filled, so that the lookups of debug.sethook, debug.gethook and
    // xpcall meet what was put in their place.
    LuaHost_ReplaceHookFunctions(L);
    // Each name becomes a global table and an entry of package.loaded, so require("bit") also
    // returns the table registered here.
    const struct {
        const char* name;
        const luaL_Reg* functions;
    } libs[] = {{"emu", luaEmuLib},       {"gui", luaGuiLib},
                {"stylus", luaStylusLib}, {"savestate", luaSavestateLib},
                {"memory", luaMemoryLib}, {"joypad", luaJoypadLib},
                {"input", luaInputLib},   {"movie", luaMovieLib},
                {"sound", luaSoundLib},   {"bit", luaBitLib},
                {"agg", luaAggLib},       {"controller", luaControllerLib}};
    // luaL_register leaves each library's table on the stack. The twelve tables fit in the 20
    // slots Lua guarantees a C function; a much longer list would need a pop in the loop.
    for (const auto& lib : libs)
        luaL_register(L, lib.name, lib.functions);
    // The copies below use the absolute indexes 1, 2 and 3, which are right only when they start
    // from an empty stack.
    lua_settop(L, 0);
    // emu.redraw and gui.redraw, emu.framecount and movie.framecount are one function each.
    lua_getglobal(L, "emu");
    lua_getglobal(L, "gui");
    // Here emu is at index 1 and gui at index 2. lua_setfield pops the function it stores, so
    // movie, fetched next, lands at index 3.
    lua_getfield(L, 1, "redraw");
    lua_setfield(L, 2, "redraw");
    lua_getglobal(L, "movie");
    lua_getfield(L, 1, "framecount");
    lua_setfield(L, 3, "framecount");
    lua_settop(L, 0);
    for (const luaL_Reg* g = luaGlobalFunctions; g->name; g++) {
        // The function in the list's own print row is not used: the global becomes the very
        // function of emu.print. Both names then have one address and one help entry.
        if (std::strcmp(g->name, "print") == 0) {
            lua_getglobal(L, "emu");
            lua_getfield(L, -1, "print");
            lua_setglobal(L, "print");
            // lua_setglobal has taken the function, so only the emu table is left to remove.
            lua_pop(L, 1);
            continue;
        }
        // This overwrites a standard global of the same name. As it comes before the help is
        // filled, a help row for such a name goes to the program's function.
        lua_pushcfunction(L, g->func);
        lua_setglobal(L, g->name);
    }
    // A failure is only reported; registration goes on and the bit library stays available to
    // scripts.
    if (!BitSelfTest(L)) std::fprintf(stderr, "bit library self-test failed (tobit)\n");
    // The help is kept by function address for the whole process, and the standard functions have
    // the same addresses in every state, so the first state fills it for all. The flag has no
    // lock, which relies on states being set up on the emulation thread alone.
    static bool standardFilled = false;
    if (!standardFilled) {
        standardFilled = true;
        FillStandardHelp(L);
    }
    // The program's rows come after the standard ones, so their text wins for a function found in
    // both. This is repeated for each state. The row count is taken from the array, so a new row
    // needs no change here.
    FillHelp(L, PROGRAM_HELP, sizeof(PROGRAM_HELP) / sizeof(PROGRAM_HELP[0]));
    // Each hook kind gets its own table, in which the ref of a LuaHookSpan finds its function. The
    // registry keeps those functions from being collected while a hook needs them. A ref has
    // meaning only in the state and the kind's table that it came from.
    for (int kind = 0; kind < LUA_MEMHOOK_KINDS; kind++) {
        lua_newtable(L);
        lua_setfield(L, LUA_REGISTRYINDEX, luaMemHookNames[kind]);
    }
    // Like the hook tables, this one starts empty and lasts until the state is closed, since the
    // registry holds it and no script variable has to.
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, "menuhandlers");
    // The metatable is kept in the registry under this string, so code that creates or checks such
    // objects must use exactly the same name.
    luaL_newmetatable(L, "EMUFILE_MEMORY*");
    lua_pushcfunction(L, LuaHost_FreeSavestateObject);
    // Lua calls this function when a userdata with this metatable is collected, and for those
    // still left when the state is closed, so a script need not free its savestate objects itself.
    lua_setfield(L, -2, "__gc");
    lua_settop(L, 0);
}
