/*
 * Tests the path helpers and PathSettings, which works out the folders and file names used for a
 * game. The fixture points XDG_DATA_HOME at a temporary folder, because asking for a path also
 * creates the folder, and puts the old value back afterwards. The other tests build on that:
 * defaults under the user data folder, overrides, names taken from a ROM path, file name patterns,
 * and saving and loading the settings through callbacks.
 */
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "support/temp_dir.h"
#include "utils/paths.h"

namespace {

TEST(PathHelpers, SplittingTable) {
    // Both slashes and backslashes separate folders, and only the last dot after the last
    // separator starts the extension. So "x.y.nds" splits into "x.y" and ".nds", while the dot in
    // "/dir.v2/noext" counts for nothing.
    struct Case {
        const char* path;
        const char* fileNamePart;
        const char* directory;
        const char* stripped;
        const char* extension;
    } cases[] = {
        {"/a/b/game.nds", "game", "/a/b", "/a/b/game", ".nds"},
        {"C:\\roms\\x.y.nds", "x.y", "C:\\roms", "C:\\roms\\x.y", ".nds"},
        {"noext", "noext", "", "noext", ""},
        {"/dir.v2/noext", "noext", "/dir.v2", "/dir.v2/noext", ""},
        {"mixed/sep\\f.sav", "f", "mixed/sep", "mixed/sep\\f", ".sav"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Path_GetFileNamePart(c.path), c.fileNamePart) << c.path;
        EXPECT_EQ(Path_GetDirectory(c.path), c.directory) << c.path;
        EXPECT_EQ(Path_StripExtension(c.path), c.stripped) << c.path;
        EXPECT_EQ(Path_GetExtension(c.path), c.extension) << c.path;
    }
    EXPECT_TRUE(Path_IsAbsolute("/x"));
    EXPECT_TRUE(Path_IsAbsolute("D:\\x"));
    EXPECT_FALSE(Path_IsAbsolute("x/y"));
    EXPECT_FALSE(Path_IsAbsolute(""));
    // A separator is added only where one is missing, and an absolute second part replaces the
    // first entirely.
    EXPECT_EQ(Path_Join("/a/", "b"), "/a/b");
    EXPECT_EQ(Path_Join("/a", "b"), "/a/b");
    EXPECT_EQ(Path_Join("/a", "/b"), "/b");
    EXPECT_EQ(StateSlotExtension(0), ".vl0");
    EXPECT_EQ(StateSlotExtension(9), ".vl9");
}

TEST(PathHelpers, CreateFoldersMakesEveryPrefixButTheLastPart) {
    TempDir dir;
    // The last part is taken as a file name, so folders are made up to "two" and nothing is made
    // for "file.txt".
    Path_CreateFolders(dir.Str() + "/one/two/file.txt");
    EXPECT_TRUE(Path_IsDirectory(dir.Str() + "/one/two"));
    EXPECT_FALSE(Path_FileExists(dir.Str() + "/one/two/file.txt"));
}

// A new fixture object, and with it a new temporary folder, is made for each test, so folders
// created by one are not seen by the next.
class PathSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_DATA_HOME");
        // Unset and empty are different states, so a flag records whether there was a value to
        // restore.
        hadOld = old != nullptr;
        // The text is copied because the pointer from getenv may stop being valid once the
        // variable is changed.
        if (old) oldValue = old;
        setenv("XDG_DATA_HOME", dir.Str().c_str(), 1);
    }
    void TearDown() override {
        if (hadOld)
            setenv("XDG_DATA_HOME", oldValue.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    TempDir dir;
    bool hadOld = false;
    std::string oldValue;
};

TEST_F(PathSettingsTest, UserDataFolderFollowsXdg) {
    EXPECT_EQ(Path_GetUserDataFolder(), dir.Str() + "/vexlora");
    unsetenv("XDG_DATA_HOME");
    // HOME may be unset where the tests run; the fallback is then not checked here.
    const char* home = std::getenv("HOME");
    if (home) {
        EXPECT_EQ(Path_GetUserDataFolder(), std::string(home) + "/.local/share/vexlora");
    }
}

// Without HOME, or with a relative one, "~" is the account's home from the password database,
// never a folder every user can write.
TEST_F(PathSettingsTest, WithoutHomeTheAccountsHomeIsUsed) {
    unsetenv("XDG_DATA_HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string configBefore = config ? config : "";
    unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string homeBefore = home ? home : "";
    const passwd* account = getpwuid(getuid());
    ASSERT_TRUE(account && account->pw_dir && account->pw_dir[0] == '/') << "this account has no home";
    // getpwuid may reuse its storage at the next call, and the path functions may call it too, so
    // the folder is copied first.
    const std::string own = account->pw_dir;
    // The cast gives all three entries one type; a bare nullptr beside string literals would stop
    // the list's type from being deduced.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        if (value)
            setenv("HOME", value, 1);
        else
            unsetenv("HOME");
        EXPECT_EQ(Path_GetUserDataFolder(), own + "/.local/share/vexlora") << (value ? value : "(unset)");
        EXPECT_EQ(Path_GetUserConfigFolder(), own + "/.config/vexlora") << (value ? value : "(unset)");
        // An empty reason means that the user folders could be worked out.
        EXPECT_EQ(Path_NoUserFoldersReason(), "");
    }
    // The fixture restores only XDG_DATA_HOME, so HOME and XDG_CONFIG_HOME are put back by hand.
    if (home)
        setenv("HOME", homeBefore.c_str(), 1);
    else
        unsetenv("HOME");
    if (config) setenv("XDG_CONFIG_HOME", configBefore.c_str(), 1);
}

TEST_F(PathSettingsTest, GetPathIsAbsoluteCreatedAndEndsInSeparator) {
    PathSettings ps;
    // Reading the path is what creates the folder; nothing else in this test does.
    const std::string battery = ps.GetPathString(PathSettings::Battery);
    EXPECT_EQ(battery, dir.Str() + "/vexlora/Battery/");
    EXPECT_TRUE(Path_IsDirectory(battery));

    std::string set = dir.Str() + "/mine";
    ps.GetPath(PathSettings::SET, PathSettings::Cheats, set);
    EXPECT_EQ(ps.GetPathString(PathSettings::Cheats), dir.Str() + "/mine/");
    // A relative setting is resolved against the user data folder, not the working directory.
    ps.SetPathString(PathSettings::Lua, "rel/lua");
    EXPECT_EQ(ps.GetPathString(PathSettings::Lua), dir.Str() + "/vexlora/rel/lua/");

    // Setting this field moves the defaults away from the XDG folder, also for kinds asked for
    // later.
    ps.userDataFolder = dir.Str() + "/portable";
    EXPECT_EQ(ps.GetPathString(PathSettings::States), dir.Str() + "/portable/States/");
    // Out-of-range kinds give nothing and create nothing.
    EXPECT_EQ(ps.GetPathString(99), "");
    EXPECT_EQ(ps.GetPathString(-1), "");
}

TEST_F(PathSettingsTest, RomPathsGiveTheFilesOfTheGame) {
    PathSettings ps;
    ps.SetRomPath("/games/My Game.nds");
    EXPECT_EQ(ps.GetRomName(), "My Game.nds");
    EXPECT_EQ(ps.GetPathForRom(PathSettings::Battery, SAVE_FILE_EXTENSION),
              dir.Str() + "/vexlora/Battery/My Game.vlv");
    EXPECT_EQ(ps.GetPathForRom(PathSettings::Cheats, CHEAT_FILE_EXTENSION),
              dir.Str() + "/vexlora/Cheats/My Game.vlc");
    // The slot kind gives the path without an extension, and the caller appends the one for the
    // slot.
    EXPECT_EQ(ps.GetPathForRom(PathSettings::StateSlots) + StateSlotExtension(3),
              dir.Str() + "/vexlora/States/My Game.vl3");

    // A bar separates an archive from its member. The name comes from the last part of the member
    // path, and a colon in it is turned into an asterisk, while GetRomPath returns the text
    // unchanged.
    ps.SetRomPath("/games/pack.zip|sub/inner:x.nds");
    EXPECT_EQ(ps.GetRomPath(), "/games/pack.zip|sub/inner:x.nds");
    EXPECT_EQ(ps.GetRomName(), "inner*x.nds");

    // Nested archives: the innermost member names the game and its saves.
    ps.SetRomPath("/games/one.zip|one_inner.7z|armwrestler.nds");
    EXPECT_EQ(ps.GetRomName(), "armwrestler.nds");
    EXPECT_EQ(ps.GetPathForRom(PathSettings::Battery, SAVE_FILE_EXTENSION),
              dir.Str() + "/vexlora/Battery/armwrestler.vlv");
    // A file whose own name holds a bar is named by all of it.
    const std::string barred = dir.Str() + "/a|b.nds";
    // The file is really created, so the whole path exists on disk; that sets it apart from the
    // archive paths above, where the bar divides archive and member.
    std::fclose(std::fopen(barred.c_str(), "wb"));
    ps.SetRomPath(barred);
    EXPECT_EQ(ps.GetRomName(), "a*b.nds");
}

TEST_F(PathSettingsTest, FormatFileNameTokens) {
    PathSettings ps;
    ps.SetRomPath("/g/Zelda.nds");
    ps.format = "%f_%Y";
    // tm_year counts from 1900, and local time is used to match the pattern's year.
    const std::string year = std::to_string(1900 + [] {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        return tm.tm_year;
    }());
    EXPECT_EQ(ps.FormatFileName(), "Zelda_" + year);

    ps.format = "%f_%s_%r"; // the default
    const std::string name = ps.FormatFileName();
    ASSERT_EQ(name.rfind("Zelda_", 0), 0u) << name;
    // The search starts at 6, just past "Zelda_", so it finds the second underscore; the seconds
    // lie between the two.
    const size_t sep = name.find('_', 6);
    ASSERT_NE(sep, std::string::npos);
    EXPECT_GT(std::stoll(name.substr(6, sep - 6)), 1600000000LL); // seconds since 1970
    // stoll throws when no number can be read, so this checks that the last token was replaced by
    // digits.
    EXPECT_NO_THROW(std::stoll(name.substr(sep + 1)));

    // The nine characters between the letters are dropped rather than replaced, so the ten letters
    // close up.
    ps.format = "a:b*c?d\"e<f>g|h\\i/j";
    EXPECT_EQ(ps.FormatFileName(), "abcdefghij");
    ps.format = "%H:%M";
    // Two digits each for hour and minute; the colon between them is removed like any other such
    // character.
    EXPECT_EQ(ps.FormatFileName().size(), 4u);
}

TEST_F(PathSettingsTest, IniRoundTrip) {
    PathSettings ps;
    ps.SetPathString(PathSettings::Screenshots, "/shots");
    ps.format = "%f";
    ps.lastVisit = 0;
    ps.R4format = 1;
    ps.defaultFormat = 1;
    std::map<std::string, std::string> ini;
    // Section and key are joined into one map key, so the map stands in for an ini file and can be
    // edited before it is loaded.
    ps.SaveIni(
        [&](const std::string& s, const std::string& k, const std::string& v) { ini[s + "/" + k] = v; });
    EXPECT_EQ(ini.at("PathSettings/Screenshots"), "/shots");
    EXPECT_EQ(ini.at("PathSettings/R4format"), "1");

    ini["PathSettings/R4format"] = "7"; // only two databases exist
    ini["PathSettings/format"] = "%f_%Y%m%d_%H%M%S_extra";
    PathSettings other;
    other.LoadIni([&](const std::string& s, const std::string& k, std::string& v) {
        auto it = ini.find(s + "/" + k);
        // Returning false reports a missing key and leaves the value untouched.
        if (it == ini.end()) return false;
        v = it->second;
        return true;
    });
    // The stored text was "/shots"; the final separator is added on reading and is not saved.
    EXPECT_EQ(other.GetPathString(PathSettings::Screenshots), "/shots/");
    EXPECT_EQ(other.lastVisit, 0);
    // The 7 put into the map is not taken over; the loaded value is 1.
    EXPECT_EQ(other.R4format, 1u);
    EXPECT_EQ(other.defaultFormat, 1u);
    // The longer pattern is accepted but cut to the maximum length.
    EXPECT_EQ(other.format.size(), static_cast<size_t>(PathSettings::FORMAT_MAX_LENGTH));
}

} // namespace
