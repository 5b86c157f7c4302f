#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "temp_dir.h"
#include "utils/emufile.h"
#include "utils/files.h"

namespace {

// Writes every helper type, reads it back from the same kind of stream.
void WriteSample(EMUFILE& f) {
    f.WriteU8(0xAB);
    f.WriteU16(0x1234);
    f.WriteU32(0xDEADBEEF);
    f.WriteU64(0x0102030405060708ull);
    f.WriteS32(-5);
    f.WriteBool32(true);
    f.WriteDouble(-1.25);
}

void CheckSample(EMUFILE& f) {
    u8 a;
    u16 b;
    u32 c;
    u64 d;
    s32 e;
    bool g;
    double h;
    ASSERT_TRUE(f.ReadU8(a));
    ASSERT_TRUE(f.ReadU16(b));
    ASSERT_TRUE(f.ReadU32(c));
    ASSERT_TRUE(f.ReadU64(d));
    ASSERT_TRUE(f.ReadS32(e));
    ASSERT_TRUE(f.ReadBool32(g));
    ASSERT_TRUE(f.ReadDouble(h));
    EXPECT_EQ(a, 0xAB);
    EXPECT_EQ(b, 0x1234);
    EXPECT_EQ(c, 0xDEADBEEFu);
    EXPECT_EQ(d, 0x0102030405060708ull);
    EXPECT_EQ(e, -5);
    EXPECT_TRUE(g);
    EXPECT_EQ(h, -1.25);
    EXPECT_FALSE(f.Fail());
    u8 extra;
    EXPECT_FALSE(f.ReadU8(extra));
    EXPECT_TRUE(f.Fail());
}

TEST(EmuFileMemory, RoundTripIsLittleEndian) {
    EMUFILE_MEMORY m;
    WriteSample(m);
    EXPECT_EQ(m.Size(), 1 + 2 + 4 + 8 + 4 + 4 + 8);
    const u8* bytes = m.Data();
    EXPECT_EQ(bytes[1], 0x34); // low byte first
    EXPECT_EQ(bytes[2], 0x12);
    EXPECT_EQ(bytes[3], 0xEF);
    m.Seek(0, SEEK_SET);
    CheckSample(m);
}

TEST(EmuFileMemory, ShortReadReturnsWhatIsLeftAndSetsFail) {
    EMUFILE_MEMORY m("abc", 3);
    char buf[8] = {};
    EXPECT_EQ(m.Read(buf, 2), 2u);
    EXPECT_FALSE(m.Fail());
    EXPECT_EQ(m.Read(buf, 5), 1u);
    EXPECT_EQ(buf[0], 'c');
    EXPECT_TRUE(m.Fail());
    EXPECT_TRUE(m.IsEof());
}

TEST(EmuFileMemory, SeekPastEndGrowsWithZeros) {
    EMUFILE_MEMORY m;
    m.WriteU8(1);
    ASSERT_EQ(m.Seek(10, SEEK_SET), 0);
    EXPECT_EQ(m.Size(), 10);
    m.WriteU8(7);
    EXPECT_EQ(m.Size(), 11);
    std::vector<u8> expect = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    EXPECT_EQ(std::vector<u8>(m.Data(), m.Data() + 11), expect);
    EXPECT_EQ(m.Seek(-1, SEEK_SET), -1);
    EXPECT_EQ(m.Seek(-2, SEEK_END), 0);
    EXPECT_EQ(m.Tell(), 9);
}

TEST(EmuFileMemory, BorrowedVectorIsUsedAndKept) {
    std::vector<u8> v = {9, 8, 7};
    {
        EMUFILE_MEMORY m(&v);
        EXPECT_EQ(m.Size(), 3);
        u8 b;
        ASSERT_TRUE(m.ReadU8(b));
        EXPECT_EQ(b, 9);
        m.Seek(0, SEEK_END);
        m.WriteU16(0x0605);
    }
    EXPECT_EQ(v, (std::vector<u8>{9, 8, 7, 5, 6}));
}

TEST(EmuFileMemory, TruncateLinesAndFormattedText) {
    EMUFILE_MEMORY m;
    m.PrintFormatted("line %d\nsecond %s\n", 1, "two");
    m.Seek(0, SEEK_SET);
    char line[32];
    ASSERT_NE(m.ReadLine(line, sizeof(line)), nullptr);
    EXPECT_STREQ(line, "line 1\n");
    ASSERT_NE(m.ReadLine(line, sizeof(line)), nullptr);
    EXPECT_STREQ(line, "second two\n");
    EXPECT_EQ(m.ReadLine(line, sizeof(line)), nullptr);
    m.Truncate(4);
    EXPECT_EQ(m.Size(), 4);
    EXPECT_LE(m.Tell(), 4);
}

TEST(EmuFileMemory, MemoryStreamRoundTripAndCorruptLength) {
    EMUFILE_MEMORY inner("hello", 5);
    EMUFILE_MEMORY outer;
    EMUFILE::WriteMemoryStream(outer, inner);
    outer.Seek(0, SEEK_SET);
    EMUFILE_MEMORY back;
    ASSERT_TRUE(EMUFILE::ReadMemoryStream(outer, back));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.Data()), 5), "hello");

    // A length beyond the data must fail, not allocate or read garbage.
    EMUFILE_MEMORY bad;
    bad.WriteU32(0xFFFFFFF0u);
    bad.WriteU8(1);
    bad.Seek(0, SEEK_SET);
    EMUFILE_MEMORY dest;
    EXPECT_FALSE(EMUFILE::ReadMemoryStream(bad, dest));
    EXPECT_TRUE(bad.Fail());
}

TEST(EmuFileHost, RoundTripAppendAndReopen) {
    TempDir dir;
    const std::string path = dir.File("a.bin");
    {
        EMUFILE_HOSTFILE f(path, "wb");
        ASSERT_TRUE(f.IsOpen());
        WriteSample(f);
        EXPECT_FALSE(f.Fail());
    }
    {
        EMUFILE_HOSTFILE f(path, "ab");
        f.WriteU8(0x55);
    }
    EMUFILE_HOSTFILE f(path, "rb");
    ASSERT_TRUE(f.IsOpen());
    EXPECT_EQ(f.Size(), 31 + 1);
    f.Seek(-1, SEEK_END);
    u8 last;
    ASSERT_TRUE(f.ReadU8(last));
    EXPECT_EQ(last, 0x55);
    f.Seek(0, SEEK_SET);
    std::unique_ptr<EMUFILE_MEMORY> mem(f.MemWrap());
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(mem->Size(), 32);
    EXPECT_EQ(f.Tell(), 0);
}

TEST(EmuFileHost, FailedOpenHoldsNoFileAndSetsFail) {
    TempDir dir;
    EMUFILE_HOSTFILE f;
    EXPECT_FALSE(f.Open(dir.File("missing/none.bin"), "rb"));
    EXPECT_TRUE(f.Fail());
    EXPECT_EQ(f.GetFilePointer(), nullptr);
    char b;
    EXPECT_EQ(f.Read(&b, 1), 0u);
    f.Write("x", 1);
    EXPECT_TRUE(f.Fail());
}

TEST(EmuFileHost, ShortReadAndShortWriteSetFail) {
    TempDir dir;
    const std::string path = dir.File("short.bin");
    {
        EMUFILE_HOSTFILE f(path, "wb");
        f.Write("xy", 2);
    }
    EMUFILE_HOSTFILE r(path, "rb");
    char buf[4];
    EXPECT_EQ(r.Read(buf, 4), 2u);
    EXPECT_TRUE(r.Fail());

    // A write to a stream opened for reading stores nothing.
    EMUFILE_HOSTFILE ro(path, "rb");
    ro.Write("abc", 3);
    EXPECT_TRUE(ro.Fail());

    // A full device: every write fails once the buffer is flushed.
    EMUFILE_HOSTFILE full("/dev/full", "wb");
    if (!full.IsOpen()) GTEST_SKIP() << "/dev/full not available";
    std::setvbuf(full.GetFilePointer(), nullptr, _IONBF, 0);
    full.Write("abc", 3);
    EXPECT_TRUE(full.Fail());
}

TEST(EmuFileHost, TextModeLineInputThroughHandle) {
    TempDir dir;
    const std::string path = dir.File("t.txt");
    {
        EMUFILE_HOSTFILE f(path, "w");
        f.PrintFormatted("%s=%d\n", "key", 42);
        f.PutChar('z');
    }
    EMUFILE_HOSTFILE f(path, "r");
    char line[16];
    ASSERT_NE(f.ReadLine(line, sizeof(line)), nullptr);
    EXPECT_STREQ(line, "key=42\n");
    EXPECT_EQ(f.GetChar(), 'z');
    EXPECT_EQ(f.GetChar(), EOF);
    EXPECT_TRUE(f.IsEof());
}

TEST(Files, ReadFileToVector) {
    TempDir dir;
    const std::vector<u8> data = {0, 1, 2, 255};
    ASSERT_TRUE(WriteVectorToFile(dir.File("v.bin"), data));
    std::vector<u8> back = {42};
    ASSERT_TRUE(ReadFileToVector(dir.File("v.bin"), back));
    EXPECT_EQ(back, data);
    std::vector<u8> untouched = {7};
    EXPECT_FALSE(ReadFileToVector(dir.File("nope.bin"), untouched));
    EXPECT_EQ(untouched, std::vector<u8>{7});
}

} // namespace
