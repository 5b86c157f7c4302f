// RAM watch: the list's rules, the value texts, the watch files and the recent list.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "frontend/qt/tools/logic/ram_watch.h"

namespace {

// Stands in for the console's memory. Addresses that were not set read as 0, and each byte read is
// logged, so a test can count the accesses.
struct FakeMemory {
    std::map<u32, u8> bytes;
    std::vector<u32> reads;
    RamWatchList::ByteReader Reader() {
        // The reader keeps a pointer to this object, so the object has to outlive each list that
        // uses it. In return, bytes changed later are seen by the next read.
        return [this](u32 a, u8 out[4]) {
            for (u32 i = 0; i < 4; i++) {
                reads.push_back(a + i);
                out[i] = bytes.count(a + i) ? bytes[a + i] : 0;
            }
        };
    }
};

// The notes are not set here because InsertWatch takes them as its own argument.
WatchEntry Watch(u32 address, char size, char type) {
    WatchEntry e;
    e.address = address;
    e.sizeCode = size;
    e.typeCode = type;
    return e;
}

std::string TempPath(const char* name) {
    // The process id keeps test runs that go on at the same time out of each other's files.
    return std::string(::testing::TempDir()) + "vl_watch_" + std::to_string(getpid()) + "_" + name;
}

std::string ReadAll(const std::string& path) {
    // Binary mode, because the tests compare the file's exact bytes, line ends included.
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(RamWatch, DuplicatesSeparatorsAndTheLimit) {
    FakeMemory mem;
    RamWatchList w;
    w.SetReader(mem.Reader());
    EXPECT_TRUE(w.InsertWatch(Watch(0x02000000, 'b', 's'), ""));
    EXPECT_TRUE(w.InsertWatch(Watch(0x02000000, 'w', 's'), ""));
    EXPECT_TRUE(w.InsertWatch(Watch(0x02000000, 'b', 'h'), ""));
    // A watch is a duplicate when address, size and type all match. Different notes don't make it
    // a new one, while another size or type at the same address does.
    EXPECT_FALSE(w.InsertWatch(Watch(0x02000000, 'b', 's'), "again"));
    EXPECT_EQ(w.Count(), 3);
    // Separators are exempt from the duplicate rule, so they can fill the list. The inserts beyond
    // WATCH_MAX are refused.
    for (int i = 0; i < 300; i++)
        w.InsertWatch(Watch(0, 'S', 'S'), WATCH_SEPARATOR_NOTES);
    EXPECT_EQ(w.Count(), WATCH_MAX);
    // This watch is not a duplicate, so it is the full list that refuses it.
    EXPECT_FALSE(w.InsertWatch(Watch(0x02000100, 'd', 'u'), ""));
    // Inserting at an index moves the later ones up.
    RamWatchList v;
    v.SetReader(mem.Reader());
    v.InsertWatch(Watch(1, 'b', 's'), "a");
    v.InsertWatch(Watch(2, 'b', 's'), "b");
    v.InsertWatch(Watch(3, 'b', 's'), "c", 1);
    EXPECT_EQ(v.Watches()[1].address, 3u);
    EXPECT_EQ(v.Watches()[2].notes, "b");
}

TEST(RamWatch, ValuesReadFourBytesAndShowByTypeAndSize) {
    FakeMemory mem;
    RamWatchList w;
    w.SetReader(mem.Reader());
    // Read low byte first, the four bytes are 0x8012FFFF, or 2148728831 unsigned and 2148728831 -
    // 2^32 = -2146238465 signed. The two-byte fixed-point row is 0xFFFF / 4096 = 15.999756.
    mem.bytes = {{0x100, 0xFF}, {0x101, 0xFF}, {0x102, 0x12}, {0x103, 0x80}};
    struct Case {
        char size, type;
        const char* shown;
    } cases[] = {{'b', 's', "-1"},        {'w', 's', "-1"},    {'d', 's', "-2146238465"},
                 {'b', 'u', "255"},       {'w', 'u', "65535"}, {'d', 'u', "2148728831"},
                 {'b', 'h', "FF"},        {'w', 'h', "FFFF"},  {'d', 'h', "8012FFFF"},
                 {'w', 'f', "15.999756"}, {'S', 'S', "00"}};
    for (const Case& c : cases) {
        WatchEntry e = Watch(0x100, c.size, c.type);
        // Cleared for each case, so that the count below covers one read. It is four bytes
        // whatever the size of the watch.
        mem.reads.clear();
        e.cachedValue = (s32)w.ReadWatchValue(e);
        EXPECT_EQ(mem.reads.size(), 4u);
        EXPECT_EQ(RamWatchList::FormatValue(e), c.shown) << c.size << c.type;
    }
    WatchEntry f = Watch(0, 'd', 'f');
    // Type f has 12 fraction bits, so -4096 / 4096 is -1.
    f.cachedValue = -4096;
    EXPECT_EQ(RamWatchList::FormatValue(f), "-1.000000");
    // A refresh reports the rows whose value moved.
    w.InsertWatch(Watch(0x100, 'b', 'u'), "");
    w.InsertWatch(Watch(0x200, 'b', 'u'), "");
    mem.bytes[0x200] = 5;
    // Inserting a watch already took its current value, so row 0 counts as unchanged and only row
    // 1, which went from 0 to 5, is reported. The refresh stores the new value, which leaves the
    // next one nothing to report.
    EXPECT_EQ(w.Refresh(), std::vector<int>{1});
    EXPECT_TRUE(w.Refresh().empty());
}

TEST(RamWatch, WindowPlacementFitsTheScreenItIsOn) {
    struct Case {
        int ownerLeft, ownerWidth, screenLeft, screenRight, x;
    } cases[] = {
        {100, 520, 0, 1920, 620},      // right of the owner
        {100, 520, 0, 1024, 100},      // neither side fits a small screen: over the owner's left
        {500, 520, 0, 1024, 70},       // left of the owner
        {2000, 520, 1920, 3200, 2520}, // a second screen to the right
        {1920, 1280, 1920, 3200, 1920}, {-50, 400, 0, 800, 350}, // an owner partly off the screen
        {700, 520, 0, 800, 270},        {300, 100, 0, 600, 170}, // kept on the screen
    };
    // The placed window is 430 wide. The right of the owner is tried first, then its left, then
    // the owner's own left edge, pulled back if it would pass the screen's end. In the last case
    // 400 + 430 is past 600, 300 - 430 is below 0 and 300 + 430 is past 600 too, so x is 600 - 430
    // = 170.
    for (const Case& c : cases)
        EXPECT_EQ(RamWatch_PlaceX(c.ownerLeft, c.ownerWidth, 430, c.screenLeft, c.screenRight), c.x)
            << c.ownerLeft << " " << c.screenRight;
}

TEST(RamWatch, AddressTextsAreReadUnsigned) {
    struct Case {
        const char* text;
        u32 address;
    } cases[] = {{"0x0211ABCD", 0x0211ABCD}, {"80000000", 0x80000000},   {"FFFFFFFF", 0x00FFFFFF},
                 {"2OOO1O", 0x200010},       {"$$02000000", 0x02000000}, {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(RamWatchList::ParseAddressText(c.text), c.address) << c.text;
    // The dialog takes the texts whose last 8 characters are all digits, and no other.
    for (const char* good : {"0x0211ABCD", "80000000", "2OOO1O", "$$02000000", "a"})
        EXPECT_TRUE(RamWatchList::AddressTextValid(good)) << good;
    // In 0x211 the x is among the last 8 characters, so the text is refused, while the prefix of
    // 0x0211ABCD lies before them. The empty text is refused here although it parses as 0.
    for (const char* bad : {"", "XYZ", "0211ABCG", "02 11", "0x211", "-1"})
        EXPECT_FALSE(RamWatchList::AddressTextValid(bad)) << bad;
}

TEST(RamWatchFile, RoundTripWithNotesAndTheExactText) {
    FakeMemory mem;
    RamWatchList w;
    w.SetReader(mem.Reader());
    // An empty list still writes the blank first line and the count.
    EXPECT_EQ(w.FormatFile(), "\n0\n");
    w.InsertWatch(Watch(0x0211ABCD, 'w', 'h'), "lives");
    w.InsertWatch(Watch(0, 'S', 'S'), WATCH_SEPARATOR_NOTES);
    w.InsertWatch(Watch(0x80000000, 'd', 'f'), "with\ttab");
    const std::string path = TempPath("round.wch");
    std::string why;
    ASSERT_TRUE(w.WriteFile(path, why)) << why;
    // Inserting set the flag, and a successful write clears it.
    EXPECT_FALSE(w.watchesChanged);
    // The fields are a five-digit row number, the address as 8 hex digits, size, type, a 0 and the
    // notes, with tabs between them.
    EXPECT_EQ(ReadAll(path), "\n3\n00000\t0211ABCD\tw\th\t0\tlives\n00001\t00000000\tS\tS\t0\t" +
                                 std::string(WATCH_SEPARATOR_NOTES) +
                                 "\n00002\t80000000\td\tf\t0\twith\ttab\n");
    RamWatchList r;
    r.SetReader(mem.Reader());
    ASSERT_TRUE(r.ReadFile(path, why)) << why;
    ASSERT_EQ(r.Count(), 3);
    EXPECT_EQ(r.Watches()[0].address, 0x0211ABCDu);
    EXPECT_EQ(r.Watches()[0].notes, "lives");
    EXPECT_TRUE(r.Watches()[1].IsSeparator());
    EXPECT_EQ(r.Watches()[2].address, 0x80000000u);
    EXPECT_EQ(r.Watches()[2].notes, "tab"); // the part after the last tab
    // Appending the same file keeps one copy of each watch (separators always come in).
    ASSERT_TRUE(r.ReadFile(path, why));
    // Three entries were there. The two watches are found as duplicates and the separator is added
    // again, which makes 4.
    EXPECT_EQ(r.Count(), 4);
    std::remove(path.c_str());
}

TEST(RamWatchFile, ReadingOddFiles) {
    FakeMemory mem;
    struct Case {
        const char* name;
        // A std::string and not a plain pointer, because one case has a NUL in the middle. Its
        // length of 30 is given, since the text would otherwise end at the NUL.
        std::string text;
        int watches, skipped;
        const char* firstNotes;
    } cases[] = {
        {"blank lines are skipped", "\n2\n\n00000\t00000010\tb\ts\t0\ta\n\n\n00001\t00000020\tb\ts\t0\tb\n",
         2, 0, "a"},
        {"CR stays in the notes", "\r\n1\r\n00000\t00000010\tb\ts\t0\tx\r\n", 1, 0, "x\r"},
        {"fewer lines than counted", "\n9\n00000\t00000010\tb\ts\t0\ta\n", 1, 0, "a"},
        {"no count", "\nzz\n00000\t00000010\tb\ts\t0\ta\n", 0, 0, nullptr},
        {"a line without tabs or codes",
         "\n3\ngarbage\n00000\t00000010\tq\ts\t0\tq\n00001\t00000020\tb\tu\t0\tok\n", 1, 2, "ok"},
        {"an overlong line comes in pieces",
         "\n2\n00000\t00000010\tb\ts\t0\t" + std::string(1100, 'n') + "\n", 1, 1, nullptr},
        {"a NUL inside a line", std::string("\n1\n00000\t00000010\tb\ts\t0\tab\0cd\n", 30), 1, 0, "ab"},
    };
    for (const Case& c : cases) {
        RamWatchList w;
        w.SetReader(mem.Reader());
        // ReadText returns how many lines it skipped. Lines the count promised but the text lacks
        // are not included, and a count that isn't a number reads no watches at all.
        EXPECT_EQ(w.ReadText(c.text), c.skipped) << c.name;
        EXPECT_EQ(w.Count(), c.watches) << c.name;
        // A null firstNotes means that the notes are not checked, either because no watch is
        // expected or because the line was cut.
        if (c.firstNotes && w.Count() > 0) {
            EXPECT_EQ(w.Watches()[0].notes, c.firstNotes) << c.name;
        }
    }
}

TEST(RamWatchFile, AFailedWriteKeepsTheChangedFlagAndTheOldFile) {
    FakeMemory mem;
    RamWatchList w;
    w.SetReader(mem.Reader());
    w.InsertWatch(Watch(0x10, 'b', 's'), "x");
    std::string why;
    EXPECT_FALSE(w.WriteFile("/nonexistent-folder/list.wch", why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(w.watchesChanged);
    // A read-only folder: the existing file is left exactly as it was.
    const std::string dir = TempPath("ro");
    // The folder starts out writable so that the old file can be made in it.
    mkdir(dir.c_str(), 0700);
    const std::string path = dir + "/old.wch";
    { std::ofstream(path) << "\n1\n00000\t00000099\tb\ts\t0\told\n"; }
    // Without write permission on the folder no file can be created or replaced in it, though
    // old.wch itself may still be writable. The stream that wrote it was closed at the end of its
    // block, so the text is complete.
    chmod(dir.c_str(), 0500);
    if (access(dir.c_str(), W_OK) != 0) { // not as root
        EXPECT_FALSE(w.WriteFile(path, why));
        EXPECT_TRUE(w.watchesChanged);
        EXPECT_EQ(ReadAll(path), "\n1\n00000\t00000099\tb\ts\t0\told\n");
    }
    // Deleting a file needs write permission on its folder, so this has to come before the
    // cleanup.
    chmod(dir.c_str(), 0700);
    std::remove(path.c_str());
    rmdir(dir.c_str());
    // Files that are not watch files are refused with a reason.
    RamWatchList r;
    // A folder is refused as well as a path that doesn't exist.
    EXPECT_FALSE(r.ReadFile(::testing::TempDir(), why));
    EXPECT_FALSE(r.ReadFile("/nonexistent.wch", why));
}

TEST(RamWatchFile, RecentList) {
    RamWatchList w;
    for (const char* p : {"a", "b", "c", "d", "e"})
        w.UpdateRecentWatches(p);
    // The newest path is at the head, so five additions come out in reverse.
    EXPECT_EQ(w.recent, (std::array<std::string, 5>{"e", "d", "c", "b", "a"}));
    w.UpdateRecentWatches("b"); // entry 3 to the head
    // Only the entries above the old place of b move down. The a below it stays where it was.
    EXPECT_EQ(w.recent, (std::array<std::string, 5>{"b", "e", "d", "c", "a"}));
    w.UpdateRecentWatches("b");
    EXPECT_EQ(w.recent, (std::array<std::string, 5>{"b", "e", "d", "c", "a"}));
    // A new path pushes the last one, a, out of the full list.
    w.UpdateRecentWatches("f");
    EXPECT_EQ(w.recent, (std::array<std::string, 5>{"f", "b", "e", "d", "c"}));
    // The newest file gone: the next one moves up and a gap is left.
    w.DropMissingRecent();
    // Only the head is dropped. The later entries keep their places, so b leaves an empty string
    // at index 1.
    EXPECT_EQ(w.recent, (std::array<std::string, 5>{"b", "", "e", "d", "c"}));
}

} // namespace
