/*
 * Drives BackupDevice byte by byte over its SPI interface, and through its file, import, export
 * and state calls, then checks chip memory, files on disk and user messages. The helpers frame the
 * traffic: a command lasts from its first byte to SpiRelease, and WriteAt sends the write enable
 * in a cycle of its own first. BackupTest installs callbacks that collect messages in a shared
 * list, so tests can tell a silent load from a warning, a question or an error. The tests also
 * share the global backupSettings, whose selectedType names the chip when a save is opened, and
 * some use the global backupDevice, which they must close before their folder goes.
 */
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <functional>

#include "addons/backup.h"
#include "host/host_interface.h"
#include "testutil.h"
#include "utils/emufile.h"

namespace {
// Each entry is a kind prefix followed by the formatted text, so rfind("warning:", 0) == 0 in a
// test means that the entry starts with that prefix.
std::vector<std::string> messages;
// What Confirm returns. SetUp puts it back to false, so a question is declined unless the test
// sets it to true beforehand.
bool confirmAnswer = false;

// The caller keeps ownership of ap and ends it with va_end. Text longer than 1023 characters is
// cut, since vsnprintf keeps the last byte of buf for the terminator.
void Capture(const char* prefix, const char* fmt, va_list ap) {
    char buf[1024];
    std::vsnprintf(buf, sizeof(buf), fmt, ap);
    messages.push_back(std::string(prefix) + buf);
}
void Info(const char* f, ...) {
    va_list a;
    va_start(a, f);
    Capture("info:", f, a);
    va_end(a);
}
// Records the question before answering it, so a test can find it in messages whatever the answer
// was.
bool Confirm(const char* f, ...) {
    va_list a;
    va_start(a, f);
    Capture("confirm:", f, a);
    va_end(a);
    return confirmAnswer;
}
void Error(const char* f, ...) {
    va_list a;
    va_start(a, f);
    Capture("error:", f, a);
    va_end(a);
}
void Warning(const char* f, ...) {
    va_list a;
    va_start(a, f);
    Capture("warning:", f, a);
    va_end(a);
}
// Filled by position, so the order here must follow the fields of UserMessageCallbacks.
// UserMessages_Set takes its address, which stays valid because the table lives as long as the
// process.
const UserMessageCallbacks captureMessages = {Info, Confirm, Error, Warning};

class BackupTest : public ::testing::Test {
  protected:
    // Both the message state and backupSettings are globals. Without the reset, a selectedType
    // left by one test would choose the chip in the next one run by the same process.
    void SetUp() override {
        messages.clear();
        confirmAnswer = false;
        UserMessages_Set(&captureMessages);
        backupSettings = BackupSettings{};
    }
    void TearDown() override { UserMessages_Set(nullptr); }
    ScratchDir dir;
};

// One chip-select cycle: the bytes sent, the replies returned.
std::vector<u8> Spi(BackupDevice& d, std::initializer_list<u8> bytes, size_t extraReads = 0) {
    // The sent bytes get a reply too, so the first extra read lands at index bytes.size(): Spi(d,
    // {0x05}, 1)[1] is the status register, and after a command with one address byte the data
    // starts at [2].
    std::vector<u8> replies;
    for (u8 b : bytes)
        replies.push_back(d.SpiTransfer(b));
    for (size_t i = 0; i < extraReads; i++)
        replies.push_back(d.SpiTransfer(0x00));
    // Ends the command. Without the release the next byte would be taken as more data for this
    // command instead of a new one.
    d.SpiRelease();
    return replies;
}

// Reads n bytes in one chip-select cycle, with the address width the device has at the time of the
// call. The width must therefore be known before the call; a device that is still detecting needs
// raw transfers instead.
std::vector<u8> ReadAt(BackupDevice& d, u32 addr, size_t n) {
    std::vector<u8> r;
    const u32 ab = d.AddressBytes();
    for (u32 i = 0; i < n; i++)
        r.push_back(0);
    u8 cmd = 0x03;
    // A 512-byte chip takes one address byte, so the ninth address bit travels in bit 3 of the
    // command: address 0x110 is sent as 0x0B, 0x10.
    if (ab == 1 && addr >= 0x100) cmd = 0x0B;
    d.SpiTransfer(cmd);
    // Sends the address high byte first: with three bytes, 0x23456 goes out as 02, 34, 56. k is
    // signed because the loop ends by reaching -1, which an unsigned counter never does.
    for (int k = static_cast<int>(ab) - 1; k >= 0; k--)
        d.SpiTransfer(static_cast<u8>(addr >> (8 * k)));
    for (u32 i = 0; i < n; i++)
        r[i] = d.SpiTransfer(0);
    d.SpiRelease();
    return r;
}

// Does a whole write: write enable, command, address, data, release. The enable is sent again on
// each call because a finished write clears the latch. Passing cmd 0x0A selects the FLASH page
// write instead of the page program.
void WriteAt(BackupDevice& d, u32 addr, const std::vector<u8>& bytes, u8 cmd = 0x02) {
    Spi(d, {0x06});
    const u32 ab = d.AddressBytes();
    // The same ninth address bit as in ReadAt: 0x02 becomes 0x0A for the upper 256 bytes of the
    // one-byte chip.
    if (ab == 1 && addr >= 0x100) cmd |= 0x08;
    d.SpiTransfer(cmd);
    for (int k = static_cast<int>(ab) - 1; k >= 0; k--)
        d.SpiTransfer(static_cast<u8>(addr >> (8 * k)));
    for (u8 b : bytes)
        d.SpiTransfer(b);
    d.SpiRelease();
}
} // namespace

// The width is signed so that -1 can stand for a size that is no chip, among them zero, a near
// miss such as 513 and the largest u32.
TEST(BackupTable, AddressBytesForSize) {
    struct Case {
        u32 size;
        int bytes;
    } cases[] = {{512, 1},      {8192, 2}, {32768, 2}, {65536, 2}, {262144, 3},
                 {67108864, 3}, {0, -1},   {1024, -1}, {513, -1},  {0xFFFFFFFF, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(BackupDevice_AddressBytesForSize(c.size), c.bytes) << c.size;
    // The tests pick chips by row number and the save footer stores that number, so moving a row
    // would change the meaning of existing files. The first and last names checked here pin the
    // numbering; 67108864 bytes times 8 is 512 Mbit.
    EXPECT_STREQ(saveTypes[0].name, "Autodetect");
    EXPECT_STREQ(saveTypes[1].name, "EEPROM 4kbit");
    EXPECT_STREQ(saveTypes[13].name, "FLASH 512Mbit");
    EXPECT_EQ(saveTypes[13].size, 67108864u);
}

// Write enable, write, status and read on every chip kind; a write without enable is ignored.
TEST_F(BackupTest, EachChipWritesReadsAndHonoursWriteEnable) {
    for (u32 row : {1u, 2u, 3u, 4u, 5u, 7u}) {
        SCOPED_TRACE(saveTypes[row].name);
        BackupDevice d;
        d.SetType(row);
        ASSERT_EQ(d.Data().size(), saveTypes[row].size);
        // For the 512-byte chip this is 0x1C0, which needs the upper-half command; for 8192 bytes
        // it is 0x1FC0, and for 262144 bytes 0x3FFC0, where all three address bytes matter.
        const u32 addr = saveTypes[row].size - 0x40; // near the top: exercises every address byte

        EXPECT_EQ(Spi(d, {0x05}, 1)[1] & 0x02, 0); // WEL clear
        Spi(d, {0x06});
        EXPECT_EQ(Spi(d, {0x05}, 1)[1] & 0x02, 0x02); // WEL set
        Spi(d, {0x04});
        EXPECT_EQ(Spi(d, {0x05}, 1)[1] & 0x02, 0);

        // Without WREN nothing changes.
        d.SpiTransfer(0x02 | (row == 1 && addr >= 0x100 ? 0x08 : 0));
        // The address is sent by hand here because WriteAt would send the write enable first and
        // defeat the check.
        for (int k = static_cast<int>(d.AddressBytes()) - 1; k >= 0; k--)
            d.SpiTransfer(static_cast<u8>(addr >> (8 * k)));
        d.SpiTransfer(0x12);
        d.SpiRelease();
        // 0xFF is the value of memory that has not been written, so it shows that the 0x12 was
        // dropped.
        EXPECT_EQ(ReadAt(d, addr, 1)[0], 0xFF);

        WriteAt(d, addr, {0x12, 0x34, 0x56, 0x78});
        EXPECT_EQ(ReadAt(d, addr, 4), (std::vector<u8>{0x12, 0x34, 0x56, 0x78}));
        EXPECT_EQ(d.Data()[addr + 1], 0x34);
        // The write cycle cleared the latch.
        EXPECT_EQ(Spi(d, {0x05}, 1)[1] & 0x02, 0);
        // Reads continue across bytes and wrap at the end of the chip.
        const std::vector<u8> tail = ReadAt(d, saveTypes[row].size - 1, 2);
        EXPECT_EQ(tail[1], d.Data()[0]);
    }
}

// Writes two bytes more than a page holds. For row 1 that is 18 bytes at address 32: the last two,
// 17 and 18, land on 32 and 33 over the first two, and address 48 keeps its 0xFF. The largest
// write is 130 bytes, so the values stay distinct within a u8 and none is 0xFF.
TEST_F(BackupTest, EepromWritesWrapWithinTheirPage) {
    struct Case {
        u32 row, page;
    } cases[] = {{1, 16}, {2, 32}, {3, 128}};
    for (const Case& c : cases) {
        BackupDevice d;
        d.SetType(c.row);
        std::vector<u8> bytes(c.page + 2);
        for (size_t i = 0; i < bytes.size(); i++)
            bytes[i] = static_cast<u8>(i + 1);
        WriteAt(d, c.page * 2, bytes); // page-aligned start; two bytes too many wrap to the start
        EXPECT_EQ(d.Data()[c.page * 2], bytes[c.page]) << c.row;
        EXPECT_EQ(d.Data()[c.page * 2 + 1], bytes[c.page + 1]) << c.row;
        EXPECT_EQ(d.Data()[c.page * 3], 0xFF) << c.row; // the next page is untouched
    }
}

// The two addresses share the low byte 0x10, so bit 3 of the command is all that separates them.
// If it were ignored, the second write would replace the first.
TEST_F(BackupTest, FourKbitEepromUsesCommandBit3ForTheUpperHalf) {
    BackupDevice d;
    d.SetType(1);
    WriteAt(d, 0x010, {0xAA});
    WriteAt(d, 0x110, {0xBB}); // WRHI (0x0A)
    EXPECT_EQ(d.Data()[0x010], 0xAA);
    EXPECT_EQ(d.Data()[0x110], 0xBB);
    EXPECT_EQ(Spi(d, {0x0B, 0x10}, 1)[2], 0xBB); // RDHI
    EXPECT_EQ(Spi(d, {0x03, 0x10}, 1)[2], 0xAA); // RDLO
}

TEST_F(BackupTest, FlashProgramEraseFastReadAndId) {
    BackupDevice d;
    d.SetType(5); // FLASH 2Mbit
    // The first reply belongs to the command byte itself and is 0xFF; the three ID bytes follow.
    EXPECT_EQ(Spi(d, {0x9F}, 3), (std::vector<u8>{0xFF, 0x20, 0x40, 0x12}));
    WriteAt(d, 0x1000, {0xF0, 0x0F});
    // Programming ANDs the new byte with the old one: 0xF0 & 0x3C is 0x30, and 0x0F & 0x3C is
    // 0x0C.
    WriteAt(d, 0x1000, {0x3C, 0x3C}); // page program only clears bits
    EXPECT_EQ(d.Data()[0x1000], 0x30);
    EXPECT_EQ(d.Data()[0x1001], 0x0C);
    // An AND with the stored 0x30 would leave 0x30, so reading back 0x3C proves the replacement.
    // The neighbour at 0x1001 is not sent and keeps its 0x0C for the erase checks below.
    WriteAt(d, 0x1000, {0x3C}, 0x0A); // page write replaces
    EXPECT_EQ(d.Data()[0x1000], 0x3C);
    // Fast read: command, 3 address bytes, one dummy, then data.
    EXPECT_EQ(Spi(d, {0x0B, 0x00, 0x10, 0x00, 0x00}, 1)[5], 0x3C);
    // Page erase sets 256 bytes to 0xFF; without WREN it does nothing.
    Spi(d, {0xDB, 0x00, 0x10, 0x00});
    // The page write above ended with the latch cleared, so this erase arrived without an enable
    // and the old byte survives.
    EXPECT_EQ(d.Data()[0x1001], 0x0C);
    Spi(d, {0x06});
    // Address 0x1080 lies in the middle of the page, yet the erase covers 0x1000 to 0x10FF: the
    // low address byte does not move its start.
    Spi(d, {0xDB, 0x00, 0x10, 0x80});
    EXPECT_EQ(d.Data()[0x1000], 0xFF);
    EXPECT_EQ(d.Data()[0x1001], 0xFF);
    // Sector erase clears 64 KB.
    WriteAt(d, 0x23456, {0x00});
    Spi(d, {0x06});
    // The sector at 0x20000 runs to 0x2FFFF and so contains 0x23456.
    Spi(d, {0xD8, 0x02, 0x00, 0x00});
    EXPECT_EQ(d.Data()[0x23456], 0xFF);
}

// With no known save type the chip is found from the first command a game sends.
TEST_F(BackupTest, DetectsTheChipFromTheFirstCommands) {
    // The width comes from how many bytes follow the command within one chip-select cycle. After
    // 0x03, one, two or three bytes give a width of that many, while six give two. Each width
    // starts with a first guess at the size: 512, 8192 or 262144 bytes.
    struct Case {
        std::vector<u8> bytes;
        u32 addressBytes;
        u32 size;
    } cases[] = {
        {{0x03, 0x00}, 1, 512},
        {{0x03, 0x00, 0x00}, 2, 8192},
        {{0x03, 0x00, 0x00, 0x00}, 3, 262144},
        {{0x9F, 0x00, 0x00, 0x00}, 3, 262144},
        {{0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 3, 262144},
        {{0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 2, 8192},
    };
    for (const Case& c : cases) {
        BackupDevice d;
        d.SetType(0);
        ASSERT_TRUE(d.IsDetecting());
        // This poll comes before the command under test, so the differing widths below also show
        // that a status read does not settle the detection.
        EXPECT_EQ(Spi(d, {0x05}, 1)[1], 0x00); // status works while detecting: not busy
        for (u8 b : c.bytes)
            d.SpiTransfer(b);
        d.SpiRelease();
        EXPECT_FALSE(d.IsDetecting());
        EXPECT_EQ(d.AddressBytes(), c.addressBytes) << int(c.bytes.size());
        EXPECT_EQ(d.Data().size(), c.size);
    }
    // A detected chip grows when the game reaches past the first guess.
    BackupDevice d;
    // Two address bytes give a first guess of 8192 bytes. 0x9000 is 36864, past that and past the
    // 32768-byte chip as well, so the memory grows to 65536.
    d.SetType(0);
    Spi(d, {0x03, 0x00, 0x00});
    WriteAt(d, 0x9000, {0x42});
    EXPECT_EQ(d.Data().size(), 65536u);
    EXPECT_EQ(d.Data()[0x9000], 0x42);
}

TEST_F(BackupTest, SaveFileRoundTripKeepsDataAndFooter) {
    const std::string path = dir / "game.vlv";
    {
        BackupDevice d;
        // There is no file yet, so the setting decides the chip. Row 3 is what the footer must
        // show as type, with 65536 bytes and two address bytes.
        backupSettings.selectedType = 3; // EEPROM 512kbit
        d.Open(path);
        WriteAt(d, 0x1234, {1, 2, 3}); // small saves are written at release
    }
    const std::vector<u8> file = ReadBytes(path);
    ASSERT_EQ(file.size(), 65536u + BACKUP_FOOTER_SIZE);
    // The footer follows directly after the padded data. Its numbers are little-endian words, and
    // the 16-byte cookie closes it.
    const u8* f = file.data() + 65536;
    EXPECT_EQ(ReadLE32(f, 0), 65536u);  // data size
    EXPECT_EQ(ReadLE32(f, 4), 65536u);  // padded size
    EXPECT_EQ(ReadLE32(f, 8), 3u);      // type row
    EXPECT_EQ(ReadLE32(f, 12), 2u);     // address bytes
    EXPECT_EQ(ReadLE32(f, 16), 65536u); // memory size
    EXPECT_EQ(ReadLE32(f, 20), 0u);     // version
    EXPECT_EQ(0, std::memcmp(f + 24, "|-VEXLORA SAVE-|", 16));

    // With autodetect selected, the width can come from the footer alone, which shows that a
    // stored save needs no setting to be opened again.
    backupSettings.selectedType = 0;
    BackupDevice again;
    again.Open(path);
    EXPECT_FALSE(again.IsReadOnly());
    EXPECT_EQ(again.AddressBytes(), 2u);
    EXPECT_EQ(ReadAt(again, 0x1234, 3), (std::vector<u8>{1, 2, 3}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(BackupTest, FirstWriteOfARunKeepsTheOldSaveAsBak) {
    const std::string path = dir / "game.vlv";
    backupSettings.selectedType = 2;
    {
        BackupDevice d;
        d.Open(path);
        WriteAt(d, 0, {0x11});
    }
    const std::vector<u8> first = ReadBytes(path);
    {
        BackupDevice d;
        d.Open(path);
        WriteAt(d, 0, {0x22});
        // The second write of the run must not copy again: the copy would then start with 0x22
        // instead of holding the first run's save with 0x11.
        WriteAt(d, 1, {0x33});
    }
    EXPECT_EQ(ReadBytes(path + ".bak"), first);
    EXPECT_EQ(ReadBytes(path)[0], 0x22);
}

// Truncated or garbage files are reported and never overwritten.
TEST_F(BackupTest, DamagedFooterIsRejectedAndTheFileLeftUntouched) {
    std::vector<u8> valid;
    {
        BackupDevice d;
        // Builds a valid image in memory, 8192 data bytes plus the footer, as the base that the
        // damaged cases are made from.
        d.SetType(2);
        EMUFILE_MEMORY ms;
        d.SaveToStream(ms);
        valid = *ms.GetVector();
    }
    // Changes one footer word in a fresh copy of the valid image. off counts from the start of the
    // footer, as in the round-trip test: 4 is the padded size, 8 the type, 12 the address bytes,
    // 16 the memory size and 20 the version.
    auto corrupt = [&](size_t off, u32 value) {
        std::vector<u8> v = valid;
        WriteLE32(v.data(), static_cast<u32>(v.size() - BACKUP_FOOTER_SIZE + off), value);
        return v;
    };
    // The corrupted cases break one field and leave the rest valid, so a check that is dropped
    // shows up under its own name. The cut at 5000 bytes removes the footer and part of the data;
    // width 3 contradicts an 8192-byte chip, which uses two address bytes.
    struct Case {
        const char* what;
        std::vector<u8> bytes;
    } cases[] = {
        {"truncated", std::vector<u8>(valid.begin(), valid.begin() + 5000)},
        {"garbage", PatternBytes(8192 + BACKUP_FOOTER_SIZE, 3)},
        {"padded size beyond file", corrupt(4, 0x7FFFFFF0)},
        {"memory size not a chip", corrupt(16, 12345)},
        {"address width mismatch", corrupt(12, 3)},
        {"type out of range", corrupt(8, 99)},
        {"other version", corrupt(20, 7)},
        {"tiny", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const std::string path = dir / "bad.vlv";
        WriteBytes(path, c.bytes);
        BackupDevice d;
        d.Open(path);
        EXPECT_TRUE(d.IsReadOnly());
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().rfind("warning:", 0), 0u) << messages.back();
        // A rejected file can leave the device without a chip. It gets one here so that the write
        // below has memory to change; otherwise the untouched file would prove little.
        if (d.AddressBytes() == 0) d.SetType(2);
        WriteAt(d, 0, {0x55});
        // Release, flush and close are the points at which a save may reach the disk, and all of
        // them must leave the rejected file alone.
        d.Flush();
        d.Close();
        EXPECT_EQ(ReadBytes(path), c.bytes);
        EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
    }
}

// The raw file has the size of a chip but no footer, so it is a question for the user and not
// plain damage.
TEST_F(BackupTest, ForeignRawFileIsImportedOnlyWithConsent) {
    const std::string path = dir / "raw.vlv";
    const std::vector<u8> raw = PatternBytes(8192, 5);
    WriteBytes(path, raw);
    {
        BackupDevice d;
        d.Open(path); // the console answers no
        EXPECT_TRUE(d.IsReadOnly());
    }
    EXPECT_EQ(ReadBytes(path), raw);
    // With a yes the file is converted in place: 8192 raw bytes gain a footer, and the raw
    // original moves to the .bak.
    confirmAnswer = true;
    {
        BackupDevice d;
        d.Open(path);
        EXPECT_FALSE(d.IsReadOnly());
        EXPECT_EQ(d.Data(), raw);
    }
    EXPECT_EQ(ReadBytes(path + ".bak"), raw);
    EXPECT_EQ(ReadBytes(path).size(), 8192u + BACKUP_FOOTER_SIZE);
}

// A save that cannot be written is reported; the previous save stays whole. During the run the
// save waits for the next write; at the end (the file let go) it is said to be lost.
TEST_F(BackupTest, FailedWriteKeepsThePreviousSave) {
    const std::string path = dir / "game.vlv";
    backupSettings.selectedType = 2;
    BackupDevice d;
    d.Open(path);
    WriteAt(d, 0, {0x01});
    const std::vector<u8> before = ReadBytes(path);
    ASSERT_FALSE(before.empty());
    // A save file the user made read-only is not replaced.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    WriteAt(d, 0, {0x02});
    EXPECT_FALSE(d.Flush());
    EXPECT_TRUE(d.SaveLost());
    EXPECT_EQ(ReadBytes(path), before);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().rfind("error:", 0), 0u);
    EXPECT_NE(messages.back().find("written again at the next save"), std::string::npos) << messages.back();
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // No new write comes before this flush. It succeeds with 0x02 because the failed save kept its
    // change pending.
    EXPECT_TRUE(d.Flush());
    EXPECT_FALSE(d.SaveLost());
    EXPECT_EQ(ReadBytes(path)[0], 0x02);

    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    WriteAt(d, 0, {0x03});
    // Cleared after the write so that the count below covers what Close reports and not the
    // failure of the write itself.
    messages.clear();
    d.Close();
    EXPECT_TRUE(d.SaveLost());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("this run is lost"), std::string::npos) << messages[0];
    // At the end of a run there is no next save, so the message must not promise another attempt
    // as the earlier one did.
    EXPECT_EQ(messages[0].find("again"), std::string::npos) << messages[0];
    EXPECT_EQ(ReadBytes(path)[0], 0x02);
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A run whose first write finds something at "<save>.bak" that no copy can replace (a folder, a
// read-only file) keeps the save as it was for the rest of the run, says so once and counts the
// save as lost; a link there is replaced by the copy and its target kept. The next run copies
// again.
TEST_F(BackupTest, WithoutItsCopyASaveIsKeptForTheRun) {
    namespace fs = std::filesystem;
    const std::string path = dir / "game.vlv", copy = path + ".bak";
    backupSettings.selectedType = 2;
    // plant puts the obstacle at the .bak path, and copied tells whether the device is expected to
    // get its copy made there all the same.
    const struct {
        const char* name;
        std::function<void()> plant;
        bool copied;
    } cases[] = {
        {"a folder", [&] { fs::create_directory(copy); }, false},
        {"a read-only file",
         [&] {
             WriteBytes(copy, {9});
             fs::permissions(copy, fs::perms::owner_read);
         },
         false},
        {"a link to another file",
         [&] {
             WriteBytes(dir / "other", {8});
             fs::create_symlink(dir / "other", copy);
         },
         true},
    };
    for (const auto& c : cases) {
        // remove_all is needed because the last case may have left a folder. For a link it removes
        // the link and not its target.
        fs::remove_all(copy);
        fs::remove(path);
        {
            BackupDevice d;
            d.Open(path);
            WriteAt(d, 0, {0x01});
            ASSERT_TRUE(d.Flush()) << c.name;
        }
        const std::vector<u8> before = ReadBytes(path);
        // Planted between two runs: the first must leave an ordinary save behind, and the first
        // write of the second is the one that has to make the copy.
        c.plant();
        messages.clear();
        {
            BackupDevice d;
            d.Open(path);
            WriteAt(d, 0, {0x02});
            EXPECT_EQ(d.Flush(), c.copied) << c.name;
            EXPECT_EQ(d.SaveLost(), !c.copied) << c.name;
            if (c.copied) {
                // symlink_status does not follow links, so a link still in place would not count
                // as a regular file here.
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy))) << c.name;
                EXPECT_EQ(ReadBytes(copy), before) << c.name;
                EXPECT_EQ(ReadBytes(dir / "other"), std::vector<u8>{8}) << c.name;
                // gtest evaluates the streamed text when the check fails, so messages[0] is read
                // just when there is an entry.
                EXPECT_TRUE(messages.empty()) << c.name << ": " << messages[0];
                continue;
            }
            // Whatever is there now, the save stays as it was until the run ends.
            fs::remove_all(copy);
            WriteAt(d, 0, {0x03});
            EXPECT_FALSE(d.Flush()) << c.name;
            EXPECT_TRUE(d.SaveLost()) << c.name;
            EXPECT_EQ(ReadBytes(path), before) << c.name;
            ASSERT_EQ(messages.size(), 1u) << c.name;
            EXPECT_EQ(messages[0].rfind("error:", 0), 0u) << messages[0];
            EXPECT_NE(messages[0].find(copy), std::string::npos) << messages[0];
            EXPECT_NE(d.SaveLostReason().find("cannot be made"), std::string::npos) << d.SaveLostReason();
        }
        // A new device stands for a new run, which does not inherit the refusal. The save never
        // changed in the run before, so the copy made now equals before.
        BackupDevice next;
        next.Open(path);
        WriteAt(next, 0, {0x04});
        EXPECT_TRUE(next.Flush()) << c.name;
        EXPECT_EQ(ReadBytes(copy), before) << c.name;
    }
}

// The result is 0 for a good footer, -2 for a known cookie with another version, and -1 when there
// is no cookie.
TEST_F(BackupTest, ReadFooterSizeReportsCookieAndVersion) {
    BackupDevice d;
    d.SetType(5);
    d.stream = std::make_unique<EMUFILE_MEMORY>();
    // A borrowed pointer to the stream that d owns. It and the bytes reference below die when
    // d.stream is replaced near the end of the test.
    EMUFILE_MEMORY* ms = static_cast<EMUFILE_MEMORY*>(d.stream.get());
    d.SaveToStream(*ms);
    EXPECT_EQ(d.ReadFooterSize(), 0);
    EXPECT_EQ(d.footerMemorySize, 262144u);
    EXPECT_EQ(d.footerAddressBytes, 3u);
    std::vector<u8>& bytes = *ms->GetVector();
    // Counted from the end: the cookie takes the last 16 bytes, and the version is the four bytes
    // before it.
    WriteLE32(bytes.data(), static_cast<u32>(bytes.size() - 20), 1); // version
    EXPECT_EQ(d.ReadFooterSize(), -2);
    // The version is still wrong at this point, so getting -1 instead of -2 shows that the cookie
    // is judged first.
    bytes.back() = 'x'; // cookie
    EXPECT_EQ(d.ReadFooterSize(), -1);
    // Ten bytes are fewer than a footer needs, which must be reported like a missing cookie.
    d.stream = std::make_unique<EMUFILE_MEMORY>(PatternBytes(10).data(), 10);
    EXPECT_EQ(d.ReadFooterSize(), -1);
}

TEST_F(BackupTest, ImportsRawActionReplayAndMarkedFiles) {
    const std::vector<u8> payload = PatternBytes(8192, 11);
    // The .duc and .dss files carry 500 bytes in front of the save. The 0xEE filler would show up
    // in the imported data if the wrong amount were skipped.
    std::vector<u8> ar(500, 0xEE);
    ar.insert(ar.end(), payload.begin(), payload.end());
    // The marked header is 0x4C bytes long: the marker at 0, "SRAM" at 0x40, the packing method at
    // 0x44 (0 raw, 1 packed) and the size at 0x48.
    std::vector<u8> markedRaw(0x4C, 0);
    std::memcpy(markedRaw.data(), "NocashGbaBackupMediaSavDataFile\x1A", 32);
    std::memcpy(markedRaw.data() + 0x40, "SRAM", 4);
    WriteLE32(markedRaw.data(), 0x44, 0);
    WriteLE32(markedRaw.data(), 0x48, 8192);
    markedRaw.insert(markedRaw.end(), payload.begin(), payload.end());
    // Packed form: 0x80 runs of 0xFF for the first half, literal runs for the rest.
    std::vector<u8> packedPayload(8192, 0xFF);
    std::copy(payload.begin() + 4096, payload.end(), packedPayload.begin() + 4096);
    std::vector<u8> markedPacked(markedRaw.begin(), markedRaw.begin() + 0x4C);
    WriteLE32(markedPacked.data(), 0x44, 1);
    // In the packed form four more bytes come before the runs.
    for (u8 b : {0, 0, 0, 0})
        markedPacked.push_back(b);
    // A repeat run: 0x80, a 16-bit little-endian count and the value. 0x00, 0x10 is 0x1000, so
    // 4096 bytes of 0xFF fill the first half.
    markedPacked.push_back(0x80), markedPacked.push_back(0x00), markedPacked.push_back(0x10),
        markedPacked.push_back(0xFF);
    // A literal run is a count byte followed by that many bytes. Sixty-four runs of 64 bytes make
    // up the second 4096.
    for (u32 i = 4096; i < 8192; i += 64) {
        markedPacked.push_back(64);
        markedPacked.insert(markedPacked.end(), payload.begin() + i, payload.begin() + i + 64);
    }
    // A zero count ends the packed stream.
    markedPacked.push_back(0);

    // The name selects the format: the same bytes are tried as .duc and as an upper-case .DSS, so
    // the extension must match in either case.
    struct Case {
        const char* name;
        std::vector<u8> bytes;
        std::vector<u8> expected;
    } cases[] = {{"save.sav", payload, payload},
                 {"save.duc", ar, payload},
                 {"save.DSS", ar, payload},
                 {"marked.sav", markedRaw, payload},
                 {"packed.sav", markedPacked, packedPayload}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / c.name, c.bytes);
        BackupDevice d;
        d.SetType(0);
        std::snprintf(d.importExportName, sizeof(d.importExportName), "%s", (dir / c.name).c_str());
        // The size is that of the save, not of the file: 8692 - 500 for the .duc, and the unpacked
        // size for the packed file.
        EXPECT_EQ(d.ImportSizeOfFile(), 8192u);
        ASSERT_TRUE(d.ImportFile(8192));
        EXPECT_EQ(d.Data(), c.expected);
        EXPECT_EQ(d.AddressBytes(), 2u);
    }
}

TEST_F(BackupTest, ShortOrUnreadableImportsFailWithoutChange) {
    BackupDevice d;
    d.SetType(2);
    WriteAt(d, 0, {0x77});
    const std::vector<u8> before = d.Data();
    // The .duc is shorter than its 500-byte header, the .dss is all header with no data, the .vlv
    // has no valid footer, and the .sav is a marked header that announces 8192 bytes and then
    // ends.
    struct Case {
        const char* name;
        std::vector<u8> bytes;
    } cases[] = {{"short.duc", std::vector<u8>(100, 1)},
                 {"exact.dss", std::vector<u8>(500, 1)},
                 {"bad.vlv", PatternBytes(600)},
                 {"broken.sav", std::vector<u8>(0x4C, 0)}};
    // The marker with a size beyond the data:
    std::memcpy(cases[3].bytes.data(), "NocashGbaBackupMediaSavDataFile\x1A", 32);
    std::memcpy(cases[3].bytes.data() + 0x40, "SRAM", 4);
    WriteLE32(cases[3].bytes.data(), 0x48, 8192);
    for (const Case& c : cases) {
        WriteBytes(dir / c.name, c.bytes);
        std::snprintf(d.importExportName, sizeof(d.importExportName), "%s", (dir / c.name).c_str());
        EXPECT_FALSE(d.ImportFile(8192)) << c.name;
        EXPECT_EQ(d.Data(), before) << c.name;
    }
    std::snprintf(d.importExportName, sizeof(d.importExportName), "%s", (dir / "short.duc").c_str());
    // 100 bytes minus a 500-byte header must come out as 0 and not wrap round to a huge unsigned
    // size.
    EXPECT_EQ(d.ImportSizeOfFile(), 0u);
    std::snprintf(d.importExportName, sizeof(d.importExportName), "%s", (dir / "missing.sav").c_str());
    EXPECT_EQ(d.ImportSizeOfFile(), 0u);
    EXPECT_FALSE(d.ImportFile(8192));
    std::snprintf(d.importExportName, sizeof(d.importExportName), "%s", (dir / "short.duc").c_str());
    EXPECT_FALSE(d.ImportFile(1000)); // not a save size
}

TEST_F(BackupTest, ExportsRawAndPadded) {
    BackupDevice d;
    d.SetType(2);
    WriteAt(d, 0, {0x10, 0x20});
    std::snprintf(d.importExportName, sizeof(d.importExportName), "%s", (dir / "out.sav").c_str());
    ASSERT_TRUE(d.ExportRaw());
    EXPECT_EQ(ReadBytes(dir / "out.sav"), d.Data());
    ASSERT_TRUE(d.ExportRawPadded(dir / "padded.sav"));
    const std::vector<u8> padded = ReadBytes(dir / "padded.sav");
    // The file is filled up to 512 KB with 0xFF, the value of unwritten memory, after the 8192
    // bytes of the chip.
    ASSERT_EQ(padded.size(), 512u * 1024);
    EXPECT_EQ(0, std::memcmp(padded.data(), d.Data().data(), 8192));
    EXPECT_EQ(padded[8192], 0xFF);
    EXPECT_EQ(padded.back(), 0xFF);
    EXPECT_FALSE(d.ExportRawPadded(""));
}

TEST_F(BackupTest, SavestatePartRoundTripsAndRejectsBadSizes) {
    backupDevice.SetType(3);
    WriteAt(backupDevice, 0x4321, {9, 8, 7});
    EMUFILE_MEMORY ms;
    backupDevice.SaveState(ms);
    // Another chip in between makes the load bring back the size as well as the bytes; on the same
    // chip a load that did nothing would pass.
    backupDevice.SetType(1);
    // SaveState leaves the position at the end, so the load would find nothing to read without
    // this.
    ms.Seek(0, SEEK_SET);
    ASSERT_TRUE(BackupDevice_LoadState(ms));
    EXPECT_EQ(backupDevice.Data().size(), 65536u);
    EXPECT_EQ(ReadAt(backupDevice, 0x4321, 3), (std::vector<u8>{9, 8, 7}));

    // A stream whose data size runs past its end, or names no chip, is refused.
    std::vector<u8> bytes = *ms.GetVector();
    WriteLE32(bytes.data(), 4, 0x100000); // memory size
    EMUFILE_MEMORY bad(bytes.data(), static_cast<s32>(bytes.size()));
    EXPECT_FALSE(BackupDevice_LoadState(bad));
    EMUFILE_MEMORY shortStream(bytes.data(), 10);
    EXPECT_FALSE(BackupDevice_LoadState(shortStream));
    // The refused streams left the device as the last good load had made it.
    EXPECT_EQ(backupDevice.Data().size(), 65536u);
}

// Loading a state's save memory leaves the battery file alone; only the game's next write
// reaches it.
TEST_F(BackupTest, LoadedStateDoesNotRewriteTheBatteryFile) {
    const std::string path = dir / "state.vlv";
    backupSettings.selectedType = 3;
    BackupDevice& d = backupDevice; // BackupDevice_LoadState fills the console's device
    d.Open(path);
    WriteAt(d, 0x10, {1, 2, 3});
    ASSERT_TRUE(d.Flush());
    const std::vector<u8> onDisk = ReadBytes(path);
    EMUFILE_MEMORY ms;
    d.SaveState(ms);
    std::vector<u8> state = *ms.GetVector();
    // The save memory is the last 65536 bytes of the state, so chip address 0x10 lies 0x10 past
    // the start of that tail.
    state[state.size() - 65536 + 0x10] = 0x77; // the state's copy of the save memory differs
    EMUFILE_MEMORY is(state.data(), static_cast<s32>(state.size()));
    ASSERT_TRUE(BackupDevice_LoadState(is));
    EXPECT_EQ(ReadAt(d, 0x10, 1), (std::vector<u8>{0x77}));
    // Nothing was written since the load, so this flush must have nothing to store. If loading
    // marked the memory as changed, the 0x77 would reach the file.
    d.Flush();
    EXPECT_EQ(ReadBytes(path), onDisk);
    // The global device outlives this test, so it must let go of the file before the folder is
    // removed.
    d.Close();
    backupSettings.selectedType = 0;
}

TEST_F(BackupTest, ForcedAddressWidthEndsDetection) {
    BackupDevice d;
    d.SetType(0);
    // Widths run from one to three bytes; a refused one leaves the detection open for the call
    // below.
    EXPECT_FALSE(d.ForceAddressWidth(4));
    ASSERT_TRUE(d.ForceAddressWidth(3));
    EXPECT_FALSE(d.IsDetecting());
    EXPECT_EQ(d.addressWidthForced, 1u);
    // Three address bytes start from 262144 bytes. 0x50000 is 327680, so the memory grows to
    // 524288.
    WriteAt(d, 0x50000, {0x42}); // grows past the first guess with the forced width
    EXPECT_EQ(d.Data().size(), 524288u);
    EXPECT_EQ(ReadAt(d, 0x50000, 1)[0], 0x42);
}

namespace {
// A movie's save memory lives in memory only: the battery file gets what the game wrote before,
// then nothing, and an image that is not a save file changes nothing.
TEST_F(BackupTest, MemoryOnlySaveMemoryLeavesTheBatteryFileAlone) {
    const std::string path = dir / "movie.vlv";
    backupSettings.selectedType = 3;
    BackupDevice& d = backupDevice;
    d.Open(path);
    WriteAt(d, 0x10, {1, 2, 3}); // pending when the movie starts

    BackupDevice imageSource;
    imageSource.SetType(3);
    WriteAt(imageSource, 0x20, {9, 8});
    EMUFILE_MEMORY image;
    imageSource.SaveToStream(image);
    std::vector<u8> bad = *image.GetVector();
    bad[bad.size() - 1] ^= 0xFF; // the cookie
    EMUFILE_MEMORY badStream(bad.data(), static_cast<s32>(bad.size()));
    // A refused image must leave both the mode and the memory as they were, so the game's three
    // bytes are read back afterwards.
    EXPECT_FALSE(d.LoadMemoryOnly(badStream));
    EXPECT_FALSE(d.IsMemoryOnly());
    EXPECT_EQ(ReadAt(d, 0x10, 3), (std::vector<u8>{1, 2, 3}));

    image.Seek(0, SEEK_SET);
    ASSERT_TRUE(d.LoadMemoryOnly(image));
    EXPECT_TRUE(d.IsMemoryOnly());
    EXPECT_EQ(ReadAt(d, 0x20, 2), (std::vector<u8>{9, 8}));
    const std::vector<u8> onDisk = ReadBytes(path);
    ASSERT_FALSE(onDisk.empty()) << "the game's own write reached its file first";
    EXPECT_EQ(onDisk[0x10], 1);
    // This write goes through the chip as usual and can be read back, but the file must stay as it
    // was.
    WriteAt(d, 0x30, {7});
    d.Flush();
    EXPECT_EQ(ReadBytes(path), onDisk);
    EXPECT_EQ(ReadAt(d, 0x30, 1), (std::vector<u8>{7}));

    d.StartMemoryOnly(false);
    EXPECT_EQ(ReadAt(d, 0x20, 1), (std::vector<u8>{0xFF})) << "blank memory";
    d.EndMemoryOnly();
    // Leaving the mode does not have to restore the old memory by itself; opening the file again
    // reads it back from disk.
    d.Open(path);
    EXPECT_EQ(ReadAt(d, 0x10, 3), (std::vector<u8>{1, 2, 3})) << "the file's save comes back";
    d.Close();
    backupSettings.selectedType = 0;
}
} // namespace
