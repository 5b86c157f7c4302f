// The settings descriptors and the settings file: every key round trips through its descriptor,
// values outside a range are corrected the same way whoever reads them, and hostile files (huge
// numbers, many keys, pipes, devices, links, read-only files, folders) neither hang, allocate
// without bound nor lose the user's file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>

#include "frontend/qt/ini_settings.h"

namespace fs = std::filesystem;

namespace {

class IniFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vl_ini_settings_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    std::string Write(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
};

// A family descriptor's test key.
std::string KeyFor(const char* key) {
    return key ? std::string() : "Family Member 1";
}

} // namespace

TEST(IniSettings, DescriptorsAreDistinctAndTheirDefaultsInRange) {
    std::set<std::string> seen;
    auto once = [&](const char* section, const char* key) {
        if (!key) return; // families are named by their callers
        std::string id = std::string(section) + "/" + key;
        for (char& c : id)
            c = (char)std::tolower((unsigned char)c);
        EXPECT_TRUE(seen.insert(id).second) << id << " has two descriptors";
    };
    for (const IniBool* d : Setting::ALL_BOOLS)
        once(d->section, d->key);
    for (const IniText* d : Setting::ALL_TEXTS) {
        once(d->section, d->key);
        EXPECT_LE(std::string(d->def).size(), d->maxLength) << d->key;
    }
    for (const IniInt* d : Setting::ALL_INTS) {
        once(d->section, d->key);
        EXPECT_LE(d->min, d->max) << (d->key ? d->key : d->section);
        // The window position's default is its "unset" mark below the range.
        if (d != &Setting::WINDOW_POS_X && d != &Setting::WINDOW_POS_Y) {
            EXPECT_EQ(IniFile::Correct(*d, d->def), d->def) << (d->key ? d->key : d->section);
        }
    }
}

TEST_F(IniFolder, EveryDescriptorRoundTripsThroughTheFile) {
    const std::string path = (dir / "vexlora.ini").string();
    IniFile ini;
    ini.Load(path);
    // Nothing stored: the defaults.
    for (const IniInt* d : Setting::ALL_INTS)
        EXPECT_EQ(ini.Get(*d, KeyFor(d->key)), d->def);
    for (const IniBool* d : Setting::ALL_BOOLS)
        EXPECT_EQ(ini.Get(*d, KeyFor(d->key)), d->def);
    for (const IniText* d : Setting::ALL_TEXTS)
        EXPECT_EQ(ini.Get(*d, KeyFor(d->key)), d->def);
    // A value other than the default at each end of the range, then read back after a restart.
    ini.SetAutoSave(false);
    auto other = [](const IniInt& d) {
        if (d.allowed)
            return d.allowed[d.allowedCount - 1] != d.def ? d.allowed[d.allowedCount - 1] : d.allowed[0];
        return d.max != d.def ? d.max : d.min;
    };
    for (const IniInt* d : Setting::ALL_INTS)
        ini.Set(*d, other(*d), KeyFor(d->key));
    for (const IniBool* d : Setting::ALL_BOOLS)
        ini.Set(*d, !d->def, KeyFor(d->key));
    for (const IniText* d : Setting::ALL_TEXTS)
        ini.Set(*d, std::string(d->maxLength + 5, 'x'), KeyFor(d->key)); // cut to its length
    ASSERT_TRUE(ini.Save());
    IniFile again;
    ASSERT_TRUE(again.Load(path));
    for (const IniInt* d : Setting::ALL_INTS)
        EXPECT_EQ(again.Get(*d, KeyFor(d->key)), other(*d)) << (d->key ? d->key : d->section);
    for (const IniBool* d : Setting::ALL_BOOLS)
        EXPECT_EQ(again.Get(*d, KeyFor(d->key)), !d->def) << (d->key ? d->key : d->section);
    for (const IniText* d : Setting::ALL_TEXTS)
        EXPECT_EQ(again.Get(*d, KeyFor(d->key)), std::string(d->maxLength, 'x'))
            << (d->key ? d->key : d->section);
}

TEST_F(IniFolder, ValuesOutsideTheirRangeAreCorrectedWhenReadAndWritten) {
    const struct {
        const IniInt& d;
        const char* stored;
        s64 read;
    } CASES[] = {
        {Setting::WINDOW_SIZE, "2147483647", 0}, // no longer a window 65535 times the screens
        {Setting::WINDOW_SIZE, "65534", 65534},
        {Setting::WINDOW_SIZE, "6", 0},
        {Setting::SCREEN_GAP, "99999999999999999999", 500}, // beyond 64 bits: the largest
        {Setting::SCREEN_GAP, "-3", 0},
        {Setting::VOLUME, "0x7FFFFFFF", 100},
        {Setting::JIT_SIZE, "0", 1},
        {Setting::JIT_SIZE, "-1", 100}, // read as a large unsigned number
        {Setting::LCDS_LAYOUT, "5", 0},
        {Setting::WINDOW_POS_X, "-20000", WINDOW_POSITION_DEFAULT},
        {Setting::WINDOW_POS_X, "-500", -500},
        {Setting::GPU_BPP, "16", 15},
        {Setting::MULTISAMPLE_SIZE, "3", 0},
        {Setting::WINDOW_ROTATE, "45", 0},
        {Setting::FILTER, "22", 0},
        {Setting::PAD_KEY, "65536", -1}, // not a key: the built-in one stays
        {Setting::PRESCALE_HD, "1000000", 16},
        {Setting::SOUND_BUFFER_SIZE, "abc", 5880},
        {Setting::SOUND_BUFFER_SIZE, "", 5880},
    };
    for (const auto& c : CASES) {
        IniFile ini;
        ini.Parse(std::string("[") + c.d.section + "]\n" + (c.d.key ? c.d.key : "A") + "=" + c.stored + "\n");
        EXPECT_EQ(ini.Get(c.d, c.d.key ? "" : "A"), c.read) << c.d.section << " " << c.stored;
    }
    // A write outside the range stores what a read would give.
    const std::string path = (dir / "vexlora.ini").string();
    IniFile ini;
    ini.Load(path);
    ini.Set(Setting::WINDOW_SIZE, 2147483647);
    ini.Set(Setting::SCREEN_GAP, 1 << 30);
    ini.Set(Setting::MIC_SAMPLE_FILE, std::string(4000, 'm'));
    EXPECT_EQ(ini.ReadInt("Video", "Window Size", -1), 0);
    EXPECT_EQ(ini.ReadInt("Display", "ScreenGap", -1), 500);
    EXPECT_EQ(ini.ReadString("MicSettings", "MicSampleFile").size(), Setting::MIC_SAMPLE_FILE.maxLength);
}

// Numbers written by hand: a leading zero is a decimal digit, "0x" starts hexadecimal, text
// after the digits is ignored and no digits at all give the default.
TEST(IniNumbers, HandWrittenNumbersReadAsDecimalOrHex) {
    const struct {
        const IniInt& d;
        const char* stored;
        s64 raw;  // as the untyped read gives it (-99: unreadable)
        s64 read; // through the descriptor's range
    } CASES[] = {
        {Setting::VOLUME, "080", 80, 80},
        {Setting::VOLUME, "0x50", 80, 80},
        {Setting::VOLUME, "0X1f", 31, 31},
        {Setting::VOLUME, "+007", 7, 7},
        {Setting::VOLUME, "0", 0, 0},
        {Setting::VOLUME, "50%", 50, 50},
        {Setting::VOLUME, "x50", -99, 100},
        {Setting::BIRTHDAY_DAY, "010", 10, 10},
        {Setting::BIRTHDAY_DAY, "09", 9, 9},
        {Setting::SCREEN_GAP, "-012", -12, 0},
        {Setting::WINDOW_POS_X, "-0x10", -16, -16},
    };
    for (const auto& c : CASES) {
        IniFile ini;
        ini.Parse(std::string("[") + c.d.section + "]\n" + c.d.key + "=" + c.stored + "\n");
        EXPECT_EQ(ini.ReadInt(c.d.section, c.d.key, -99), c.raw) << c.d.key << "=" << c.stored;
        EXPECT_EQ(ini.Get(c.d), c.read) << c.d.key << "=" << c.stored;
    }
}

// A file edited by hand keeps its comment lines, each above the line it stood above, through a
// save that changes a value and one that adds a key; a file without comments is written as before.
TEST_F(IniFolder, CommentsOfAHandEditedFileAreKeptAtSave) {
    const std::string path = Write("vexlora.ini", "; my settings, see the wiki\n"
                                                  "# keep the volume low at night\n"
                                                  "[Sound]\n"
                                                  "; 0-100\n"
                                                  "Volume=080\n"
                                                  "\n"
                                                  "  ;indented\n"
                                                  "[Firmware]\n"
                                                  "bDay=010\n"
                                                  "; the last word\n");
    IniFile ini;
    ASSERT_TRUE(ini.Load(path));
    EXPECT_EQ(ini.Get(Setting::VOLUME), 80);
    ini.Set(Setting::VOLUME, 30);
    ini.Set(Setting::SCREEN_GAP, 4);
    EXPECT_EQ(Contents(path), "; my settings, see the wiki\n"
                              "# keep the volume low at night\n"
                              "[Sound]\n"
                              "; 0-100\n"
                              "Volume=30\n"
                              "\n"
                              ";indented\n"
                              "[Firmware]\n"
                              "bDay=010\n"
                              "\n"
                              "[Display]\n"
                              "ScreenGap=4\n"
                              "\n"
                              "; the last word\n");
    // Read again, the same text comes back: the comments are not doubled.
    IniFile again;
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(again.Text(), Contents(path));
    EXPECT_EQ(again.Get(Setting::BIRTHDAY_DAY), 10);
    IniFile plain;
    plain.Parse("[Sound]\nVolume=5\n");
    EXPECT_EQ(plain.Text(), "[Sound]\nVolume=5\n\n");
}

TEST_F(IniFolder, ManyUnknownKeysReadQuicklyAndWriteBack) {
    // Reading was quadratic in the keys of a section: 200,000 keys took most of a minute.
    std::string text = "[Video]\nWindow Size=2\n[Junk]\n";
    for (int i = 0; i < 200000; i++)
        text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    text += "key7=last\n"; // a repeated key (any case) keeps the later value
    const std::string path = Write("vexlora.ini", text);
    IniFile ini;
    ASSERT_TRUE(ini.Load(path));
    EXPECT_EQ(ini.Get(Setting::WINDOW_SIZE), 2);
    EXPECT_EQ(ini.ReadString("junk", "KEY7"), "last");
    EXPECT_EQ(ini.ReadString("Junk", "Key199999"), "199999");
    ini.Set(Setting::WINDOW_SIZE, 3);
    IniFile again;
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(again.ReadString("Junk", "Key123456"), "123456");
    EXPECT_EQ(again.Get(Setting::WINDOW_SIZE), 3);
}

TEST_F(IniFolder, FilesThatAreNotPlainFilesAreRefusedAndKept) {
    const std::string fifo = (dir / "fifo.ini").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zeroLink = (dir / "zero.ini").string();
    fs::create_symlink("/dev/zero", zeroLink);
    const std::string folder = (dir / "folder.ini").string();
    fs::create_directory(folder);
    const std::string big = Write("big.ini", "");
    fs::resize_file(big, INI_FILE_MAX + 1);
    for (const std::string& path : {fifo, zeroLink, folder, big}) {
        IniFile ini;
        std::string reported;
        int reports = 0;
        ini.onSaveError = [&](const std::string& why) { reported = why, reports++; };
        // Without blocking on the pipe and without reading /dev/zero without end.
        EXPECT_FALSE(ini.Load(path)) << path;
        EXPECT_NE(ini.LoadError().find(path), std::string::npos) << ini.LoadError();
        EXPECT_EQ(ini.Get(Setting::VOLUME), 100);
        ini.Set(Setting::VOLUME, 5);
        ini.Set(Setting::VOLUME, 6);
        EXPECT_EQ(reports, 0) << "the refusal at start-up was the report";
    }
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat(zeroLink.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::file_size(big), INI_FILE_MAX + 1);
}

TEST_F(IniFolder, SavesKeepLinksAndReadOnlyFilesAndSayOnceWhenTheyFail) {
    // A link to the real file (a dotfiles folder): the target changes, the link stays.
    const std::string target = Write("real.ini", "[Sound]\nVolume=40\n");
    const std::string link = (dir / "vexlora.ini").string();
    fs::create_symlink(target, link);
    {
        IniFile ini;
        ASSERT_TRUE(ini.Load(link));
        EXPECT_EQ(ini.Get(Setting::VOLUME), 40);
        ini.Set(Setting::VOLUME, 70);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(Contents(target), "[Sound]\nVolume=70\n\n");
    }
    // A read-only file, a file in a folder that is gone, and a folder that cannot be written.
    const std::string readOnly = Write("ro.ini", "[Sound]\nVolume=30\n");
    fs::permissions(readOnly, fs::perms::owner_read);
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    const std::string inLocked = Write("locked/vexlora.ini", "[Sound]\nVolume=20\n");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const struct {
        std::string path;
        std::string before; // empty: no file
    } CASES[] = {
        {readOnly, "[Sound]\nVolume=30\n"},
        {(dir / "missing" / "vexlora.ini").string(), ""},
        {inLocked, "[Sound]\nVolume=20\n"},
    };
    for (const auto& c : CASES) {
        if (geteuid() == 0 && !c.before.empty()) continue; // root writes anything
        IniFile ini;
        std::vector<std::string> reports;
        ini.onSaveError = [&](const std::string& why) { reports.push_back(why); };
        ini.Load(c.path);
        ini.Set(Setting::VOLUME, 10);
        ini.Set(Setting::SCREEN_GAP, 5);
        EXPECT_FALSE(ini.Save());
        ASSERT_EQ(reports.size(), 1u) << c.path;
        EXPECT_NE(reports[0].find(c.path), std::string::npos) << reports[0];
        // The program goes on with the values it was given.
        EXPECT_EQ(ini.Get(Setting::VOLUME), 10);
        if (c.before.empty())
            EXPECT_FALSE(fs::exists(c.path));
        else
            EXPECT_EQ(Contents(c.path), c.before);
    }
}
