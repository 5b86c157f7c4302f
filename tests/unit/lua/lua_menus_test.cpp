// The scripts' menu model: emu.addmenu and emu.setmenuiteminfo building and changing entries,
// the handlers run by command id, the id range running out, bad tables, and the entries leaving
// when the script stops.
#include <string>

#include "lua/lua_menus.h"
#include "support/case_name.h"
#include "unit/lua/lua_fixture.h"

namespace {

// Drives the scripts' menu model through real Lua scripts and compares the result as text. A test
// runs a script through the fixture, Describe() walks the entry lists from LUA_MENU_BAR down, and
// the string shows ids, nesting and flags at once. Handlers are then called by command id, as a
// click would do, and their prints are read from Printed(). The menu model and this redraw counter
// are shared by the whole process, so the fixture resets both around each test; the exact ids
// expected below depend on that.
int redraws = 0;

class LuaMenuTest : public LuaHostTest {
  protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        LuaMenus_Clear();
        redraws = 0;
        LuaHost_SetMenuListener([] { redraws++; });
    }
    void TearDown() override {
        // The base teardown runs while the listener is still installed; the listener only touches
        // the global counter, so a late call is harmless. The final clear also takes out menus
        // added with LuaMenus_AddProgramMenu, which stopping a script leaves in place.
        LuaHostTest::TearDown();
        LuaHost_SetMenuListener(nullptr);
        LuaMenus_Clear();
    }
};

// A menu as text: items "id:text", separators "id:-", sub-menus "id:text[...]", flags after the
// text ("!" disabled, "*" checked).
std::string Describe(int handle) {
    // Sub-menus recurse through their own handle, so an empty one gives "[]" while an empty handle
    // gives "". A disabled and checked item reads "text!*", in that order.
    std::string out;
    for (const LuaMenuEntry& e : LuaMenus_Entries(handle)) {
        if (!out.empty()) out += " ";
        out += std::to_string(e.id) + ":";
        if (e.kind == LuaMenuKind::SEPARATOR) {
            out += "-";
            continue;
        }
        out += e.text;
        if (!e.enabled) out += "!";
        if (e.checked) out += "*";
        if (e.kind == LuaMenuKind::SUBMENU) out += "[" + Describe(e.submenu) + "]";
    }
    return out;
}

TEST_F(LuaMenuTest, EntriesNestAndASecondCallAppendsToTheSameMenu) {
    // Added before the script runs, so the third addmenu call finds a menu of this name and
    // appends to it instead of making one.
    const int tools = LuaMenus_AddProgramMenu("ツール(&T)");
    LuaScriptContext& c = Run(R"lua(
        local function a() print("a") end
        emu.addmenu("スクリプト", {{"a", a}, nil, {"sub", {{"b", function() print("b") end}}}})
        emu.addmenu("スクリプト", {{"c", a}})
        emu.addmenu("ツール(&T)", {{"in tools", a}})
        emu.addmenu(nil, {{"ignored", a}})
        emu.addmenu("ignored too")
    )lua");
    // Ids are handed out in order of creation: 58200 to the new menu, 58201 to "a", 58202 to the
    // separator made from nil, 58203 to the sub-menu and 58204 to its item. The second call reuses
    // the menu, so "c" gets 58205 and "in tools" 58206. The program's menu has id 0. A nil name or
    // a missing table adds nothing and raises no error.
    EXPECT_EQ(Describe(LUA_MENU_BAR),
              "0:ツール(&T)[58206:in tools] 58200:スクリプト[58201:a 58202:- 58203:sub[58204:b] 58205:c]");
    EXPECT_GE(redraws, 3);
    // The script goes on while its items are there.
    EXPECT_TRUE(PrintedLine("script returned but is still running registered functions"));
    ASSERT_NE(c.luaState, nullptr);

    Printed().clear();
    // 58202 is a separator and 58399 was never handed out, so neither prints; the other three run
    // in the order called, not in menu order.
    for (int id : {58204, 58201, 58205, 58202, 58399})
        LuaHost_RunMenuHandler(id);
    EXPECT_EQ(Printed(), (std::vector<std::string>{"b", "a", "a"}));

    // Stopping removes the script's entries and its sub-menus, never the program's menu.
    LuaHost_StopScript(ID);
    EXPECT_EQ(Describe(LUA_MENU_BAR), "0:ツール(&T)[]");
    EXPECT_EQ(Describe(tools), "");
    EXPECT_TRUE(c.addedMenuItems.empty());
    EXPECT_TRUE(c.addedSubmenus.empty());
}

// The function value is the key: both items made with shared change in one call, also the one
// inside a sub-menu. The first click makes clicks 1, and 1 % 2 == 1 sets the check mark; the
// second makes it 2 and clears it. Fields left out of the table keep their state, and the number
// 42 is accepted as a name.
TEST_F(LuaMenuTest, SetMenuItemInfoChangesEveryItemOfThatFunction) {
    Run(R"lua(
        local clicks = 0
        local function shared() end
        local function toggle()
            clicks = clicks + 1
            emu.setmenuiteminfo(toggle, {checked = clicks % 2 == 1, name = "clicked " .. clicks})
            emu.setmenuiteminfo(shared, {enabled = false, name = 42})
        end
        emu.addmenu("m", {{"toggle", toggle}, {"one", shared}, {"s", {{"two", shared}}}})
    )lua");
    EXPECT_EQ(Describe(LUA_MENU_BAR), "58200:m[58201:toggle 58202:one 58203:s[58204:two]]");
    // Taken after the script has built its menu, so only redraws caused by the clicks count.
    const int before = redraws;
    LuaHost_RunMenuHandler(58201);
    EXPECT_EQ(Describe(LUA_MENU_BAR), "58200:m[58201:clicked 1* 58202:42! 58203:s[58204:42!]]");
    LuaHost_RunMenuHandler(58201);
    EXPECT_EQ(Describe(LUA_MENU_BAR), "58200:m[58201:clicked 2 58202:42! 58203:s[58204:42!]]");
    EXPECT_GT(redraws, before);
}

TEST_F(LuaMenuTest, IdsRunOutAfter200AndTheEntriesMadeStay) {
    LuaScriptContext& c = Run(R"lua(
        local items = {}
        for i = 1, 250 do items[i] = {"item " .. i, function() end} end
        local ok, err = pcall(emu.addmenu, "many", items)
        print(err)
        ok, err = pcall(emu.addmenu, "another", {})
        print(err)
    )lua");
    // One id for the menu itself, 199 for its items.
    ASSERT_EQ(Printed().size(), 3u);
    EXPECT_NE(Printed()[0].find("too many menu items"), std::string::npos) << Printed()[0];
    EXPECT_NE(Printed()[1].find("menu item addition failed"), std::string::npos) << Printed()[1];
    // Counts the items only. With the menu's own id that makes 200, from 58200 to 58399, so the
    // loop fails at item 200 and items 1 to 199 stay.
    EXPECT_EQ(c.addedMenuItems.size(), 199u);
    EXPECT_EQ(LuaHost_FindFreeMenuId(), -1);
    const std::vector<LuaMenuEntry>& bar = LuaMenus_Entries(LUA_MENU_BAR);
    // The failed "another" call leaves no entry behind, since the menu itself needs an id and none
    // was free.
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ(LuaMenus_Entries(bar[0].submenu).back().text, "item 199");
    EXPECT_EQ(LuaMenus_Entries(bar[0].submenu).back().id, LUA_MENU_LAST_ID);
    // A restart frees them all before the script adds them again.
    Run("emu.addmenu('again', {{'x', function() end}})");
    EXPECT_EQ(Describe(LUA_MENU_BAR), "58200:again[58201:x]");
}

TEST_F(LuaMenuTest, TwoScriptsShareAMenuUntilBothStop) {
    constexpr int OTHER = 8;
    LuaHost_OpenScriptContext(OTHER);
    // The second script prints to its own silent callback, so Printed() holds only what the first
    // script's context prints.
    scriptContexts[OTHER]->onPrint = [](int, const char*) {};
    Run("emu.addmenu('shared', {{'first', function() end}})");
    LuaHost_RunScript(OTHER,
                      Write("other.lua", "emu.addmenu('shared', {{'second', function() print('2') end}})"));
    EXPECT_EQ(Describe(LUA_MENU_BAR), "58200:shared[58201:first 58202:second]");
    // A handler runs in the script that owns the id only.
    Printed().clear();
    LuaHost_RunMenuHandler(58202);
    EXPECT_TRUE(Printed().empty());
    LuaHost_StopScript(ID);
    // The menu outlives the script that created it and keeps id 58200, because the other script
    // still has an item there.
    EXPECT_EQ(Describe(LUA_MENU_BAR), "58200:shared[58202:second]");
    LuaHost_CloseScriptContext(OTHER);
    EXPECT_EQ(Describe(LUA_MENU_BAR), "");
}

TEST_F(LuaMenuTest, AFailingHandlerStopsTheScriptAndItsEntriesGo) {
    Run("emu.addmenu('m', {{'fails', function() error('handler broke') end}})");
    Printed().clear();
    LuaHost_RunMenuHandler(58201);
    // Exactly one line: the error is reported once and the stop adds no message of its own.
    ASSERT_EQ(Printed().size(), 1u);
    EXPECT_NE(Printed()[0].find("handler broke"), std::string::npos) << Printed()[0];
    EXPECT_EQ(scriptContexts[ID]->luaState, nullptr);
    EXPECT_EQ(Describe(LUA_MENU_BAR), "");
    // A menu without items leaves no work: the script finishes and its empty menu goes.
    Printed().clear();
    Run("emu.addmenu('empty', {})");
    EXPECT_TRUE(PrintedLine("script finished running"));
    EXPECT_EQ(Describe(LUA_MENU_BAR), "");
}

struct BadMenuCase {
    const char* script;
    const char* error;
};

// Found by googletest through the argument's namespace, so a failing case shows its script rather
// than the raw bytes of the struct.
void PrintTo(const BadMenuCase& c, std::ostream* os) {
    *os << CaseText(c.script);
}

class LuaMenuErrorTest : public LuaMenuTest, public ::testing::WithParamInterface<BadMenuCase> {};

TEST_P(LuaMenuErrorTest, RaisesAClearErrorAndKeepsWhatCameBefore) {
    Run(std::string("local f = function() end\nemu.addmenu('kept', {{'before', f}})\n") + GetParam().script);
    ASSERT_FALSE(Printed().empty());
    EXPECT_NE(Printed()[0].find("script.lua:3:"), std::string::npos) << Printed()[0];
    EXPECT_NE(Printed()[0].find(GetParam().error), std::string::npos) << Printed()[0];
    // The error stopped the script: every entry went with it.
    EXPECT_EQ(Describe(LUA_MENU_BAR), "");
}

// Each error is searched for as a part of the message, so a case may give only its telling piece.
// Entries count from 1, and a name of 128 bytes is the first one over the limit of 127. The 'loop'
// table contains itself, so only the depth limit ends that walk.
INSTANTIATE_TEST_SUITE_P(
    Cases, LuaMenuErrorTest,
    ::testing::Values(
        BadMenuCase{"emu.addmenu('m', {{'ok', f}, 5})", "(entry 2: nil or table expected, got number)"},
        BadMenuCase{"emu.addmenu('m', {{'a', 5}})", "(entry 1: function or table expected, got number)"},
        BadMenuCase{"emu.addmenu('m', {{{}, f}})", "(entry 1: string expected for the name, got table)"},
        BadMenuCase{"emu.addmenu('m', {{nil, f}})", "(entry 1: string expected for the name, got nil)"},
        BadMenuCase{"emu.addmenu('m', 5)", "bad argument #2 to 'addmenu' (table expected, got number)"},
        BadMenuCase{"emu.addmenu(string.rep('x', 128), {})",
                    "menu name of 128 bytes is too long (at most 127)"},
        BadMenuCase{"emu.addmenu('m', {{string.rep('x', 200), f}})", "menu name of 200 bytes is too long"},
        BadMenuCase{"local t = {} t[1] = {'loop', t} emu.addmenu('m', t)",
                    "menus nested deeper than 8 levels"},
        BadMenuCase{"emu.setmenuiteminfo(f, {enabled = 1})",
                    "bad argument \"enabled\" (boolean expected, got number)"},
        BadMenuCase{"emu.setmenuiteminfo(f, {checked = 'yes'})",
                    "bad argument \"checked\" (boolean expected, got string)"},
        BadMenuCase{"emu.setmenuiteminfo(f, {name = {}})",
                    "bad argument \"name\" (string expected, got table)"},
        BadMenuCase{"emu.setmenuiteminfo(f, {name = string.rep('y', 300)})",
                    "menu name of 300 bytes is too long"},
        BadMenuCase{"emu.setmenuiteminfo('f', {})", "bad argument #1 to 'setmenuiteminfo'"}),
    [](const ::testing::TestParamInfo<BadMenuCase>& info) {
        // googletest needs unique names made of letters, digits and underscores, which raw script
        // text does not give.
        return CaseName(info.index, info.param.script);
    });

} // namespace
