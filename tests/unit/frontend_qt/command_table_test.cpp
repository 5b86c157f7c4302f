// The command table and the menu layout over it: every command has one row with its name and
// text, every menu item is a row, every row is in the menus once, and a command that is not
// built says why.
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
        // A command not built yet is greyed with its reason, never silently dead.
        if (row.later) {
            EXPECT_GT(std::string(row.later).size(), 10u) << row.name;
        }
        EXPECT_TRUE(row.hotkey == -1 || (row.hotkey >= 0 && row.hotkey < (int)hotkeys.size())) << row.name;
        EXPECT_EQ(Command_Find(row.id), &row) << row.name;
    }
    EXPECT_EQ(Command_Find(12345), nullptr);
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
        {101, "open_rom", false},
        {113, "pause", true},
        {114, "reset", true},
        {139, "save_slot_0", true},
        {158, "load_slot_9", true},
        {191, "frame_skip_0", false},
        {200, "frame_skip_9", false},
        {40055, "layout_vertical", false},
        {318, "new_script_window", false},
    };
    for (const auto& c : CASES) {
        const CommandRow* row = Command_Find(c.id);
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_STREQ(row->name, c.name);
        EXPECT_EQ(row->needsGame, c.needsGame) << c.name;
        EXPECT_EQ(row->later, nullptr) << c.name;
    }
}
