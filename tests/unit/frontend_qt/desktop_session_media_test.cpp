// The game card's settings of the Config menu in the session, without a window: the image read
// whole or streamed from its file (the same frames either way; a streamed file cut short pauses
// the game with a notice), the save type found by the game's use or from the ROM database, and
// the release list imported into that database (a bad list keeps the old database).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "addons/loaded_rom.h"
#include "frontend/qt/desktop_session.h"
#include "frontend/qt/ini_settings.h"
#include "system/console_settings.h"
#include "system/display.h"
#include "system/frame_step.h"
#include "system/media.h"
#include "system/system.h"
#include "test_images.h"
#include "utils/paths.h"

namespace {

class NoticeView final : public SessionView {
  public:
    void ShowNotice(const std::string&, const std::string& text) override { notices.push_back(text); }
    std::vector<std::string> notices;
};

std::vector<u8> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<u8>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

// A copy of a test program under another game code; with the card's logo words in its header it
// is no homebrew image, so that the loading mode decides how it is read (homebrew is always read
// whole, for its driver patch).
std::string GameCopy(const std::string& from, const std::string& to, const char* gameCode, bool retail) {
    std::vector<u8> image = ReadAll(from);
    if (image.size() < 0x200) return "";
    for (int i = 0; i < 4; i++)
        image[0x0C + i] = (u8)gameCode[i];
    if (retail) {
        const u8 LOGO[8] = {0x24, 0xFF, 0xAE, 0x51, 0x21, 0xA2, 0x9A, 0x69};
        std::copy(LOGO, LOGO + 8, image.begin() + 0xC0);
    }
    WriteAll(to, image);
    return to;
}

u64 FrameHash() {
    u64 h = 1469598103934665603ull;
    for (int screen = 0; screen < 2; screen++) {
        const u16* p = Display_NativeScreen(screen);
        for (u32 i = 0; i < 256 * 192; i++)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

class SessionMediaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VL_REQUIRE_GUEST_IMAGE(std::string(VL_GUEST_ROMS_DIR) + "/desktop.nds");
        folder = ::testing::TempDir() + "vl_session_media_" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(folder);
        pathSettings.SetPathString(PathSettings::Battery, folder);
        pathSettings.SetPathString(PathSettings::StateSlots, folder);
        ASSERT_EQ(InitSystem(), INIT_OK);
        session.run.InitThrottle();
        session.run.frameLimit = false;
        session.InstallPorts();
        WriteAll(folder + "vexlora.ini", {});
        ASSERT_TRUE(session.ini.Load(folder + "vexlora.ini"));
        session.databaseFile = folder + "vexlora.vlb";
        savedDatabase = Media_RomDatabasePath();
    }
    void TearDown() override {
        session.RemovePorts();
        session.CloseGame();
        ShutdownSystem();
        coreSettings.preloadRom = false;
        Media_SetSaveTypeDetection(SAVE_DETECT_INTERNAL);
        Media_SetRomDatabasePath(savedDatabase);
        std::filesystem::remove_all(folder);
    }
    std::string Game(const char* program, const char* name, const char* code, bool retail = true) {
        return GameCopy(std::string(VL_GUEST_ROMS_DIR) + "/" + program, folder + name, code, retail);
    }
    std::string ReleaseList(const std::string& body) {
        const std::string path = folder + "list.xml";
        WriteAll(path, std::vector<u8>(body.begin(), body.end()));
        return path;
    }
    std::string folder, savedDatabase;
    NoticeView view;
    DesktopSession session{view};
};

// Read whole or streamed, the game boots to the same frames; streamed, nothing holds the image
// in memory, and the setting is the next run's.
TEST_F(SessionMediaTest, EachLoadingModeBootsTheGameToTheSameFrame) {
    VL_REQUIRE_GUEST_IMAGE(std::string(VL_GUEST_ROMS_DIR) + "/bglayers.nds");
    const std::string rom = Game("bglayers.nds", "card.nds", "VLBG");
    u64 hashes[2] = {};
    for (bool whole : {false, true}) {
        ASSERT_TRUE(session.SetRomLoadingMode(whole));
        std::string why;
        ASSERT_TRUE(session.OpenGame(rom, "", "", why)) << why;
        EXPECT_EQ(Media_GameCardStreamed(), !whole) << (whole ? "whole" : "streamed");
        EXPECT_EQ(Media_GameCard().image == nullptr, !whole) << "a streamed image is no copy in memory";
        EXPECT_FALSE(session.SetRomLoadingMode(!whole)) << "the open game's image stays as it was read";
        for (int i = 0; i < 30; i++)
            session.StepFrame();
        hashes[whole] = FrameHash();
        // The picture is the test program's layers, not a flat screen both modes would share.
        const u16* top = Display_NativeScreen(0);
        const u16* bottom = Display_NativeScreen(1);
        EXPECT_NE(std::count(top, top + 256 * 192, top[0]) +
                      std::count(bottom, bottom + 256 * 192, bottom[0]),
                  2 * 256 * 192);
        EXPECT_TRUE(view.notices.empty());
        session.CloseGame();
    }
    EXPECT_EQ(hashes[0], hashes[1]);

    DesktopSession next{view};
    ASSERT_TRUE(next.ini.Load(folder + "vexlora.ini"));
    next.ini.Set(Setting::CHEATS_DISABLE, true);
    coreSettings.preloadRom = false;
    coreSettings.cheatsDisabled = false;
    next.ReadGameSettings();
    EXPECT_TRUE(next.RomLoadingWhole()) << "the last mode chosen is the next run's";
    EXPECT_TRUE(ConsoleSettings_Core().cheatsDisabled)
        << "read in the same step as the cheats switch writes it";
    coreSettings.cheatsDisabled = false;
}

// A streamed file cut short reads as 0xFF where its data was and pauses the game with a notice;
// the image read whole does not care. A file removed stays readable through its open handle here.
TEST_F(SessionMediaTest, AStreamedImageCutShortPausesTheGameWithANotice) {
    for (bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "whole" : "streamed");
        view.notices.clear();
        const std::string rom = Game("desktop.nds", "cut.nds", "VLDT");
        const u32 size = (u32)std::filesystem::file_size(rom);
        ASSERT_GT(size, 0x1000u);
        const u32 lastWord = ReadLE32(ReadAll(rom).data(), (size - 4) & ~3u);
        ASSERT_TRUE(session.SetRomLoadingMode(whole));
        std::string why;
        ASSERT_TRUE(session.OpenGame(rom, "", "", why)) << why;
        for (int i = 0; i < 3; i++)
            session.StepFrame();
        ASSERT_TRUE(session.run.CoreRunningFlag());
        std::filesystem::resize_file(rom, 0x400);
        const u32 read = ReadRomWordPadded((size - 4) & ~3u);
        session.StepFrame();
        if (whole) {
            EXPECT_EQ(read, lastWord);
            EXPECT_TRUE(view.notices.empty());
            EXPECT_TRUE(session.run.CoreRunningFlag());
        } else {
            EXPECT_EQ(read, 0xFFFFFFFFu);
            ASSERT_EQ(view.notices.size(), 1u);
            EXPECT_NE(view.notices[0].find("could not be read"), std::string::npos) << view.notices[0];
            EXPECT_NE(view.notices[0].find("cut.nds"), std::string::npos) << view.notices[0];
            EXPECT_FALSE(session.run.CoreRunningFlag()) << "the game is paused";
            EXPECT_TRUE(session.run.userPaused);
            session.StepFrame();
            EXPECT_EQ(view.notices.size(), 1u) << "said once";
            session.TogglePause();
        }
        session.CloseGame();
    }
    const std::string rom = Game("desktop.nds", "gone.nds", "VLDT");
    ASSERT_TRUE(session.SetRomLoadingMode(false));
    std::string why;
    ASSERT_TRUE(session.OpenGame(rom, "", "", why)) << why;
    const u32 word = ReadRomWordPadded(0x200);
    std::filesystem::remove(rom);
    EXPECT_EQ(ReadRomWordPadded(0x200), word);
    session.StepFrame();
    EXPECT_TRUE(view.notices.empty());
}

// With the database chosen, a game the database knows gets its type at the load (here a larger
// chip than the game's use would give); by the game's use, the type is found as it runs. The
// database's type is that game's alone: the next game, by its use, detects again.
TEST_F(SessionMediaTest, TheSaveTypeComesFromTheDatabaseOrTheGamesUse) {
    VL_REQUIRE_GUEST_IMAGE(std::string(VL_GUEST_ROMS_DIR) + "/savemem.nds");
    std::string why;
    ASSERT_EQ(session.ImportReleaseList(ReleaseList("<dat><games><game><serial>NTR-VLSM-USA</serial>"
                                                    "<saveType>Eeprom - 512 kbit</saveType></game>"
                                                    "</games></dat>"),
                                        why),
              1u)
        << why;
    EXPECT_EQ(Media_RomDatabasePath(), folder + "vexlora.vlb") << "the next game is looked up in it";
    struct Case {
        const char* what;
        u32 method;
        const char* name;
        bool detectingAtLoad;
        u32 sizeAfter; // 0: a size the game's use gives, below the database's
    } cases[] = {
        {"from the database", SAVE_DETECT_DATABASE, "db.nds", false, 65536},
        {"by the game's use", SAVE_DETECT_INTERNAL, "use.nds", true, 0},
        {"by its use after a game from the database", SAVE_DETECT_INTERNAL, "again.nds", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.method == SAVE_DETECT_INTERNAL && std::string(c.name) == "again.nds") {
            session.SetSaveTypeDetection(SAVE_DETECT_DATABASE);
            ASSERT_TRUE(session.OpenGame(Game("savemem.nds", "first.nds", "VLSM", false), "", "", why))
                << why;
            session.CloseGame();
        }
        session.SetSaveTypeDetection(c.method);
        EXPECT_EQ(session.SaveTypeDetection(), c.method);
        ASSERT_TRUE(session.OpenGame(Game("savemem.nds", c.name, "VLSM", false), "", "", why)) << why;
        EXPECT_EQ(Media_SaveMemory().IsDetecting(), c.detectingAtLoad);
        for (int i = 0; i < 20; i++)
            session.StepFrame();
        EXPECT_EQ(Media_SaveMemory().AddressBytes(), 2u) << "the game's 2-byte addresses";
        if (c.sizeAfter)
            EXPECT_EQ(Media_SaveMemory().Data().size(), c.sizeAfter);
        else
            EXPECT_LT(Media_SaveMemory().Data().size(), 65536u);
        u8 dbType = 0;
        EXPECT_TRUE(Media_DatabaseSaveType(dbType)) << "the import dialog sees the database's entry";
        EXPECT_EQ(dbType, 2u);
        session.CloseGame();
    }
    DesktopSession next{view};
    ASSERT_TRUE(next.ini.Load(folder + "vexlora.ini"));
    Media_SetSaveTypeDetection(SAVE_DETECT_DATABASE);
    next.ReadGameSettings();
    EXPECT_EQ(next.SaveTypeDetection(), (u32)SAVE_DETECT_INTERNAL) << "the last method chosen";
}

// A list that is no release list, a broken one, one without a usable game and a missing one: no
// records, the reason, and the database imported before stays byte for byte, still in use.
TEST_F(SessionMediaTest, ABadReleaseListKeepsTheDatabaseBefore) {
    std::string why;
    ASSERT_EQ(session.ImportReleaseList(
                  ReleaseList("<dat><games><game><serial>VLSM</serial><saveType>None</saveType></game>"
                              "<game><files><romCRC>1234ABCD</romCRC></files></game></games></dat>"),
                  why),
              2u)
        << why;
    const std::vector<u8> before = ReadAll(folder + "vexlora.vlb");
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"not XML", "this is no list"},
        {"cut off", "<dat><games><game><serial>VLSM</ser"},
        {"another root", "<list><games/></list>"},
        {"no usable game", "<dat><games><game><saveType>None</saveType></game></games></dat>"},
        {"nested past the limit", std::string(5000, '<')},
    };
    for (const auto& c : cases) {
        why.clear();
        EXPECT_EQ(session.ImportReleaseList(ReleaseList(c.text), why), 0u) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_EQ(ReadAll(folder + "vexlora.vlb"), before) << c.what;
    }
    why.clear();
    EXPECT_EQ(session.ImportReleaseList(folder + "missing.xml", why), 0u);
    EXPECT_NE(why.find("missing.xml"), std::string::npos) << why;
    EXPECT_EQ(ReadAll(folder + "vexlora.vlb"), before);
    EXPECT_EQ(Media_RomDatabasePath(), folder + "vexlora.vlb");
    // Nothing of the temporary file is left beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        files += e.path().filename().string().rfind("vexlora.vlb", 0) == 0;
    EXPECT_EQ(files, 1);
}

} // namespace

namespace {
// XDG_DATA_HOME set for a test, put back after it.
class DataHome {
  public:
    explicit DataHome(const std::string& value) {
        if (const char* v = getenv("XDG_DATA_HOME")) saved = v, had = true;
        setenv("XDG_DATA_HOME", value.c_str(), 1);
    }
    ~DataHome() {
        if (had)
            setenv("XDG_DATA_HOME", saved.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

  private:
    std::string saved;
    bool had = false;
};
} // namespace

// The default database is the user's data folder's (an installed program's folder cannot be
// written): the import makes the folder and writes there. A database an older version kept
// beside the program is copied there once, a damaged one is not, and one already in the new
// place is never replaced by it.
TEST_F(SessionMediaTest, TheDefaultDatabaseLivesInTheDataFolderAndTheFormerOneIsCarriedOverOnce) {
    DataHome home(folder + "data");
    const std::string fresh = folder + "data/vexlora/vexlora.vlb";
    EXPECT_EQ(Media_DefaultRomDatabasePath(), fresh);
    EXPECT_NE(Media_FormerRomDatabasePath(), fresh);
    const std::string list =
        ReleaseList("<dat><games><game><serial>VLSM</serial><saveType>None</saveType></game></games></dat>");
    std::string why;
    session.databaseFile.clear();
    ASSERT_EQ(session.ImportReleaseList(list, why), 1u) << why;
    EXPECT_EQ(ReadAll(fresh).size(), 60u);
    EXPECT_EQ(Media_RomDatabasePath(), fresh);
    const std::vector<u8> imported = ReadAll(fresh);
    std::filesystem::remove_all(folder + "data");

    const std::string former = folder + "program/vexlora.vlb";
    std::filesystem::create_directories(folder + "program");
    WriteAll(former, imported);
    ASSERT_TRUE(Media_TakeFormerRomDatabase(former, fresh, why)) << why;
    EXPECT_EQ(ReadAll(fresh), imported);
    // Once: the copy in the new place stays what it is, whatever lies in the old place.
    WriteAll(fresh, std::vector<u8>(imported.begin(), imported.end() - 21)); // a record less
    const std::vector<u8> mine = ReadAll(fresh);
    ASSERT_TRUE(Media_TakeFormerRomDatabase(former, fresh, why)) << why;
    EXPECT_EQ(ReadAll(fresh), mine);
    std::filesystem::remove_all(folder + "data");
    WriteAll(former, {'n', 'o', 't', ' ', 'a', ' ', 'd', 'b'});
    EXPECT_FALSE(Media_TakeFormerRomDatabase(former, fresh, why));
    EXPECT_NE(why.find(former), std::string::npos) << why;
    EXPECT_FALSE(std::filesystem::exists(fresh));
    std::filesystem::remove(former);
    EXPECT_TRUE(Media_TakeFormerRomDatabase(former, fresh, why)) << "nothing there: nothing to do";
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

// A file in the database's place that is not a database, itself or through a link (a game the
// link was meant for), is refused with the reason and stays byte for byte; the link stays.
TEST_F(SessionMediaTest, TheImportRefusesAFileThatIsNoDatabase) {
    const std::string list =
        ReleaseList("<dat><games><game><serial>VLSM</serial><saveType>None</saveType></game></games></dat>");
    const std::vector<u8> game = ReadAll(std::string(VL_GUEST_ROMS_DIR) + "/desktop.nds");
    WriteAll(folder + "game.nds", game);
    std::filesystem::create_symlink(folder + "game.nds", folder + "vexlora.vlb");
    std::string why;
    EXPECT_EQ(session.ImportReleaseList(list, why), 0u);
    EXPECT_NE(why.find("is not a ROM database"), std::string::npos) << why;
    EXPECT_EQ(ReadAll(folder + "game.nds"), game);
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "vexlora.vlb"));
}
