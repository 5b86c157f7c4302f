// The command table and the menu layout over it: every command has one row with its name,
// text and handler, every menu item is a row, every row is in the menus once, a command that is
// not built says why, and the hotkeys the menus show are the ones that run the commands.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "frontend/qt/commands.h"
#include "frontend/qt/hotkeys.h"

TEST(CommandTable, RowsAreCompleteAndDistinct) {
    std::set<int> ids;
    std::set<std::string> names;
    HotkeyTable hotkeys;
    InitHotkeyTable(hotkeys);
    for (const CommandRow& row : CommandTable()) {
        EXPECT_TRUE(ids.insert(row.id).second) << "command " << row.id << " has two rows";
        ASSERT_NE(row.name, nullptr) << row.id;
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " names two commands";
        ASSERT_NE(row.text, nullptr) << row.name;
        EXPECT_NE(std::string(row.text), "") << row.name;
        // A command is built (it has a handler) or greyed with its reason, never silently dead.
        EXPECT_NE(row.run == nullptr, row.later == nullptr)
            << row.name << ": a handler or a reason, one of the two";
        if (row.later) {
            EXPECT_GT(std::string(row.later).size(), 10u) << row.name;
        }
        // A check item reads its tick from the program; a plain one has none to read.
        EXPECT_EQ(row.checkable, row.checked != nullptr) << row.name;
        EXPECT_TRUE(row.hotkey == NO_HOTKEY || (row.hotkey >= 0 && row.hotkey < (int)hotkeys.size()))
            << row.name;
        if (row.hotkey != NO_HOTKEY) {
            EXPECT_EQ(Command_FindByHotkey(row.hotkey), &row)
                << row.name << ": its hotkey runs another command";
        }
        EXPECT_EQ(Command_Find(row.id), &row) << row.name;
    }
    EXPECT_EQ(Command_Find(12345), nullptr);
    EXPECT_EQ(Command_FindByHotkey(HK_FAST_FORWARD), nullptr);
}

TEST(CommandTable, MenusShowTheHotkeysThatRunTheirCommands) {
    // The hotkey whose binding each command's menu text shows (and which runs the command).
    const struct {
        int id;
        int hotkey;
    } CASES[] = {
        {101, HK_OPEN_ROM},
        {113, HK_PAUSE},
        {114, HK_RESET},
        {129, HK_SAVE_SCREENSHOT_AS},
        {130, HK_QUICK_SCREENSHOT},
        {40015, HK_RECORD_AVI},
        {40017, HK_RECORD_WAV},
        {40009, HK_TOGGLE_FRAME_DISPLAY},
        {40010, HK_TOGGLE_FPS_DISPLAY},
        {40011, HK_TOGGLE_INPUT_DISPLAY},
        {40012, HK_TOGGLE_LAG_DISPLAY},
        {603, HK_PLAY_MOVIE},
        {602, HK_RECORD_MOVIE},
        {40019, HK_STOP_MOVIE},
        {318, HK_NEW_LUA_SCRIPT},
        {368, HK_CLOSE_LUA_SCRIPTS},
        {139, HK_SAVE_TO_SLOT_0},
        {148, HK_SAVE_TO_SLOT_0 + 9},
        {149, HK_LOAD_FROM_SLOT_0},
        {158, HK_LOAD_FROM_SLOT_0 + 9},
        {219, HK_TOGGLE_MAIN_GPU},
        {40077, HK_TOGGLE_SUB_BG0 + 4},
        {40062, HK_TOGGLE_CHEATS},
    };
    for (const auto& c : CASES) {
        const CommandRow* row = Command_Find(c.id);
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_EQ(row->hotkey, c.hotkey) << row->name;
    }
}

TEST(CommandTable, TheMenusHoldEveryRowOnce) {
    std::map<int, int> placed;
    int depth = 0, menus = 0;
    bool recent = false, language = false, scripts = false;
    for (const MenuNode& n : MenuLayout()) {
        switch (n.kind) {
        case MenuNodeKind::MENU:
            ASSERT_NE(n.text, nullptr);
            depth++, menus++;
            break;
        case MenuNodeKind::END:
            ASSERT_GT(depth, 0) << "a menu closed that was not open";
            depth--;
            break;
        case MenuNodeKind::ITEM:
            ASSERT_GT(depth, 0) << "command " << n.id << " outside a menu";
            EXPECT_NE(Command_Find(n.id), nullptr)
                << "the menus place command " << n.id << ", which has no row";
            placed[n.id]++;
            break;
        case MenuNodeKind::SEPARATOR:
            ASSERT_GT(depth, 0);
            break;
        case MenuNodeKind::RECENT_ROMS:
            recent = true;
            break;
        case MenuNodeKind::LANGUAGE:
            language = true;
            break;
        case MenuNodeKind::SCRIPTS:
            scripts = true;
            break;
        }
    }
    EXPECT_EQ(depth, 0) << "a menu left open";
    EXPECT_GE(menus, 7);
    EXPECT_TRUE(recent && language && scripts);
    for (const CommandRow& row : CommandTable())
        EXPECT_EQ(placed[row.id], 1) << row.name << " is in the menus " << placed[row.id] << " times";
}

TEST(CommandTable, StoredNumbersStay) {
    // Scripts' menus, hotkeys and the tool windows reach commands by these numbers.
    const struct {
        int id;
        const char* name;
        bool needsGame;
    } CASES[] = {
        {101, "open_rom", false},          {113, "pause", true},         {114, "reset", true},
        {111, "rom_info", true},           {603, "play_movie", true},    {550, "ram_watch", true},
        {120, "main_bg0", false},          {139, "save_slot_0", true},   {158, "load_slot_9", true},
        {191, "frame_skip_0", false},      {200, "frame_skip_9", false}, {40055, "layout_vertical", false},
        {318, "new_script_window", false},
    };
    for (const auto& c : CASES) {
        const CommandRow* row = Command_Find(c.id);
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_STREQ(row->name, c.name);
        EXPECT_EQ(row->needsGame, c.needsGame) << c.name;
        EXPECT_EQ(row->later, nullptr) << c.name;
        EXPECT_NE(row->run, nullptr) << c.name;
    }
}
