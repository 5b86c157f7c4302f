// The command table and the menu layout over it: every command has one row with its name,
// text and handler, every menu item is a row, every row is in the menus once, a command that is
// not built says why, and the hotkeys the menus show are the ones that run the commands. Every
// hotkey has a row, and a command reached by its number (a menu click, a script's menu command)
// or by its hotkey runs the same handler.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "frontend/qt/command_window.h"
#include "frontend/qt/commands.h"
#include "frontend/qt/desktop_session.h"
#include "frontend/qt/host_input.h"
#include "frontend/qt/hotkeys.h"
#include "frontend/qt/tools/tool_window.h"

namespace {

// A tool window's row as a window file contributes it, with a hotkey of no real key's.
constexpr int TEST_TOOL = 59101, TEST_TOOL_HOTKEY = HOTKEY_COUNT;
int testToolOpened = 0;
const ToolCommand
    testTool({.id = TEST_TOOL, .name = "test_tool", .text = "Test tool", .hotkey = TEST_TOOL_HOTKEY},
             [] { testToolOpened++; });
bool IsTestRow(const CommandRow& row) {
    return row.id == TEST_TOOL;
}

} // namespace

TEST(CommandTable, RowsAreCompleteAndDistinct) {
    std::set<int> ids;
    std::set<std::string> names;
    HotkeyTable hotkeys;
    InitHotkeyTable(hotkeys);
    std::set<int> hotkeysWithRows;
    for (const CommandRow& row : CommandTable()) {
        EXPECT_TRUE(ids.insert(row.id).second) << "command " << row.id << " has two rows";
        ASSERT_NE(row.name, nullptr) << row.id;
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " names two commands";
        if (IsTestRow(row)) continue;
        if (row.hotkey != NO_HOTKEY) hotkeysWithRows.insert(row.hotkey);
        // A hotkey's own row has no text and its number is the hotkey's; a menu row has a text.
        if (!row.text) {
            EXPECT_NE(row.hotkey, NO_HOTKEY) << row.name << ": no text, no hotkey";
            EXPECT_EQ(row.id, HOTKEY_COMMAND_BASE + row.hotkey) << row.name;
            EXPECT_FALSE(row.checked || row.later) << row.name;
        } else {
            EXPECT_NE(std::string(row.text), "") << row.name;
            EXPECT_LT(row.id, HOTKEY_COMMAND_BASE) << row.name;
            EXPECT_EQ(row.release, nullptr) << row.name << ": a menu command acts at the press";
        }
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
    // Every hotkey runs through a row, its menu command's or its own.
    for (int hk = 0; hk < HOTKEY_COUNT; hk++)
        EXPECT_TRUE(hotkeysWithRows.count(hk)) << "hotkey " << hotkeys[(size_t)hk].name << " has no row";
    const CommandRow* ff = Command_FindByHotkey(HK_FAST_FORWARD);
    ASSERT_NE(ff, nullptr);
    EXPECT_EQ(ff->text, nullptr);
    EXPECT_NE(ff->release, nullptr) << "fast forward ends at the key's release";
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
    // The menu rows once each; the hotkeys' own rows nowhere.
    for (const CommandRow& row : CommandTable()) {
        if (IsTestRow(row)) continue;
        EXPECT_EQ(placed[row.id], row.text ? 1 : 0)
            << row.name << " is in the menus " << placed[row.id] << " times";
    }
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

namespace {

// The window the handlers are given, saying what they asked of it.
class RecordingWindow final : public CommandWindow {
  public:
    std::vector<std::string> calls;
    HostInput input;
#define RECORD(name)                                                                                         \
    void name() override {                                                                                   \
        calls.push_back(#name);                                                                              \
    }
    RECORD(OpenRomDialog)
    RECORD(CloseRom)
    RECORD(RequestQuit)
    RECORD(ImportBackupDialog)
    RECORD(ExportBackupDialog)
    RECORD(ImportReleaseListDialog)
    RECORD(PlayMovieDialog)
    RECORD(RecordMovieDialog)
    RECORD(EditEmulationSettings)
    RECORD(Edit3DSettings)
    RECORD(EditSoundSettings)
    RECORD(EditFirmwareSettings)
    RECORD(EditMicSettings)
    RECORD(EditSlot1)
    RECORD(EditSlot2)
    RECORD(EditWifiSettings)
    RECORD(EditPathSettings)
    RECORD(EditPadSettings)
    RECORD(EditHotkeys)
    RECORD(ChooseHudFont)
    RECORD(ShowAbout)
    RECORD(ShowEditionInfo)
    RECORD(SaveScreenshotAs)
    RECORD(QuickScreenshot)
    RECORD(StartAviRecordingDialog)
    RECORD(StopAviRecording)
    RECORD(Relayout)
    RECORD(ToggleCursorShown)
    RECORD(ShowNormal)
    RECORD(ShowMaximized)
    RECORD(EnterFullscreen)
    RECORD(LeaveFullscreen)
    RECORD(OpenConsole)
    RECORD(CloseConsole)
    RECORD(ApplyConsoleOnTop)
    RECORD(ToggleStylusHold)
    RECORD(ReleaseStylusHold)
    RECORD(UpdateMenuState)
#undef RECORD
    void OpenRecentRom(int) override {
        calls.push_back("OpenRecentRom");
    }
    void NamedStateDialog(bool) override {
        calls.push_back("NamedStateDialog");
    }
    void SaveToSlot(int, bool) override {
        calls.push_back("SaveToSlot");
    }
    void LoadFromSlot(int, bool) override {
        calls.push_back("LoadFromSlot");
    }
    void StartWavRecordingDialog(int) override {
        calls.push_back("StartWavRecordingDialog");
    }
    void SetScreenLayout(int) override {
        calls.push_back("SetScreenLayout");
    }
    void SetScreenSwap(int) override {
        calls.push_back("SetScreenSwap");
    }
    void SetWindowRotation(int, bool) override {
        calls.push_back("SetWindowRotation");
    }
    void SetScreenGap(int) override {
        calls.push_back("SetScreenGap");
    }
    void ApplyWindowSize(float) override {
        calls.push_back("ApplyWindowSize");
    }
    void SetVideoFilter(u32) override {
        calls.push_back("SetVideoFilter");
    }
    bool ViewPixels(double&, double&) override {
        return false;
    }
    void SetViewSize(int, int) override {
        calls.push_back("SetViewSize");
    }
    void ShowGapColor(u32) override {
        calls.push_back("ShowGapColor");
    }
    void ShowTextureFilter(bool) override {
        calls.push_back("ShowTextureFilter");
    }
    void SetWindowStyleFlags(u32) override {
        calls.push_back("SetWindowStyleFlags");
    }
    bool IsFullscreenOrMaximized() const override {
        return false;
    }
    bool IsMaximized() const override {
        return false;
    }
    void ShowToolbar(bool) override {
        calls.push_back("ShowToolbar");
    }
    bool ConsoleOpen() const override {
        return false;
    }
    HostInput& Input() override {
        return input;
    }
    void RequestRenderer(int) override {
        calls.push_back("RequestRenderer");
    }
    void ShowCommandText(const char*) override {
        calls.push_back("ShowCommandText");
    }
    void ShowText(const std::string&) override {
        calls.push_back("ShowText");
    }
    // The calls but the menus' refresh, and forgets them.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c != "UpdateMenuState") out.push_back(c);
        calls.clear();
        return out;
    }
};

using Calls = std::vector<std::string>;

} // namespace

TEST(CommandTable, ANumberAndAHotkeyReachTheSameHandler) {
    SessionView view;
    DesktopSession session{view};
    RecordingWindow window;
    CommandContext c{session, window};
    session.romLoaded = true;

    // A dialog row: its number (a menu click, a script's menu command) and its hotkey.
    ASSERT_TRUE(Command_Run(c, 603));
    EXPECT_EQ(window.Take(), Calls{"PlayMovieDialog"});
    Command_HotkeyPress(c, HK_PLAY_MOVIE, true);
    EXPECT_EQ(window.Take(), Calls{"PlayMovieDialog"});
    // A menu command runs once per press, not at the key's repeats, and not while greyed.
    Command_HotkeyPress(c, HK_PLAY_MOVIE, false);
    EXPECT_EQ(window.Take(), Calls{});
    session.romLoaded = false;
    ASSERT_TRUE(Command_Run(c, 603));
    Command_HotkeyPress(c, HK_PLAY_MOVIE, true);
    EXPECT_EQ(window.Take(), Calls{});
    ASSERT_TRUE(Command_Run(c, 131)); // a dialog that needs no game
    EXPECT_EQ(window.Take(), Calls{"EditSoundSettings"});
    session.romLoaded = true;

    // A tool row contributed by its window's file.
    testToolOpened = 0;
    ASSERT_TRUE(Command_Run(c, TEST_TOOL));
    EXPECT_EQ(testToolOpened, 1);
    Command_HotkeyPress(c, TEST_TOOL_HOTKEY, true);
    EXPECT_EQ(testToolOpened, 2);

    // A hotkey's own row: by its number and by its key; a handler that acts once per press
    // leaves the repeats alone.
    ASSERT_TRUE(Command_Run(c, HOTKEY_COMMAND_BASE + HK_TOGGLE_CURSOR));
    EXPECT_EQ(window.Take(), Calls{"ToggleCursorShown"});
    Command_HotkeyPress(c, HK_TOGGLE_CURSOR, true);
    Command_HotkeyPress(c, HK_TOGGLE_CURSOR, false);
    EXPECT_EQ(window.Take(), Calls{"ToggleCursorShown"});
    // A held key's row acts at its press and its release, the button its row's value.
    Command_HotkeyPress(c, HK_TURBO_RIGHT + 7, true);
    EXPECT_TRUE(window.input.turbo[CB_A]);
    Command_HotkeyRelease(c, HK_TURBO_RIGHT + 7);
    EXPECT_FALSE(window.input.turbo[CB_A]);
    ASSERT_TRUE(Command_Run(c, HOTKEY_COMMAND_BASE + HK_TURBO_RIGHT));
    EXPECT_TRUE(window.input.turbo[CB_RIGHT]);
    // A game's own hotkey does nothing without a game.
    session.romLoaded = false;
    Command_HotkeyPress(c, HK_SELECT_SLOT_0 + 3, true);
    EXPECT_EQ(window.Take(), Calls{});
}

TEST(CommandTable, AFamilyTellsItsMembersApartByTheirRows) {
    // The members of a family share a handler and differ in their values.
    const struct {
        int id;
        int value;
    } CASES[] = {
        {40055, 0}, {40057, 2}, {1003, 0},   {1006, 270},       {40006, 65535}, {1105, 5},
        {40143, 0}, {40148, 5}, {40021, 90}, {40024, 0x7F7F7F}, {40104, 0},     {40105, 1},
        {40160, 7}, {40165, 0}, {191, 0},    {200, 9},          {139, 0},       {158, 9},
        {219, 0},   {220, 1},   {40076, 4},  {40077, 9},        {124, 5},
    };
    for (const auto& c : CASES) {
        const CommandRow* row = Command_Find(c.id);
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_EQ(row->value, c.value) << row->name;
    }
    EXPECT_EQ(Command_Find(1003)->run, Command_Find(1006)->run);
    EXPECT_EQ(Command_Find(139)->run, Command_Find(148)->run);
}
