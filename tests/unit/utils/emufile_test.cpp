/*
 * Exercises the EMUFILE streams, in memory and on a host file, and then the helpers that read and
 * replace whole files. WriteSample and CheckSample carry the same set of values through both kinds
 * of stream, so the two must agree on the byte layout. The host tests put each writer in its own
 * block, because its destructor has to close the file before the next open reads it. The file
 * tests build pipes, links, read-only files and leftovers in a temporary folder and check what is
 * refused and what survives.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "support/temp_dir.h"
#include "utils/emufile.h"
#include "utils/files.h"

namespace {

// Writes every helper type, reads it back from the same kind of stream.
void WriteSample(EMUFILE& f) {
    // The layout is fixed at 31 bytes: the values start at offsets 0, 1, 3, 7, 15, 19 and 23, with
    // the bool taking 4 bytes. The size checks in the tests count on this, and CheckSample must
    // read in the same order.
    f.WriteU8(0xAB);
    f.WriteU16(0x1234);
    f.WriteU32(0xDEADBEEF);
    f.WriteU64(0x0102030405060708ull);
    f.WriteS32(-5);
    f.WriteBool32(true);
    f.WriteDouble(-1.25);
}

// Expects the stream at the start of a sample with nothing after it. The read beyond the end is
// deliberate and leaves the stream in its failed state. An ASSERT here returns from this helper
// only, not from the calling test.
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
    // -1.25 has an exact binary form, so comparing for equality is sound.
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
    // Offset 3 is where the 32-bit value 0xDEADBEEF starts, so its lowest byte comes first here.
    EXPECT_EQ(bytes[3], 0xEF);
    m.Seek(0, SEEK_SET);
    CheckSample(m);
}

TEST(EmuFileMemory, ShortReadReturnsWhatIsLeftAndSetsFail) {
    EMUFILE_MEMORY m("abc", 3);
    char buf[8] = {};
    EXPECT_EQ(m.Read(buf, 2), 2u);
    EXPECT_FALSE(m.Fail());
    // One byte is left of the three: it is still delivered, at the start of the buffer, and the
    // count tells the caller how much of the buffer is new.
    EXPECT_EQ(m.Read(buf, 5), 1u);
    EXPECT_EQ(buf[0], 'c');
    EXPECT_TRUE(m.Fail());
    EXPECT_TRUE(m.IsEof());
}

TEST(EmuFileMemory, SeekPastEndGrowsWithZeros) {
    EMUFILE_MEMORY m;
    m.WriteU8(1);
    ASSERT_EQ(m.Seek(10, SEEK_SET), 0);
    // The seek alone makes the stream 10 bytes long, before anything is written there; the next
    // byte then lands at offset 10.
    EXPECT_EQ(m.Size(), 10);
    m.WriteU8(7);
    EXPECT_EQ(m.Size(), 11);
    std::vector<u8> expect = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    EXPECT_EQ(std::vector<u8>(m.Data(), m.Data() + 11), expect);
    // A position before the start is refused with -1, and the stream stays usable: 2 back from the
    // end of 11 bytes is 9.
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
    // Checked after the stream is gone: the vector still belongs to the test, and its size is
    // exactly the 3 old bytes and the 2 appended ones, low byte first.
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
    // Both lines came back with their newline; at the end of the data the result is null rather
    // than an empty line.
    EXPECT_EQ(m.ReadLine(line, sizeof(line)), nullptr);
    m.Truncate(4);
    EXPECT_EQ(m.Size(), 4);
    // The position stood at 18, the end of the text, and must not be left beyond the new end.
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
    // The 31 bytes of the sample and the one appended: opening with "ab" must keep what was there.
    EXPECT_EQ(f.Size(), 31 + 1);
    f.Seek(-1, SEEK_END);
    u8 last;
    ASSERT_TRUE(f.ReadU8(last));
    EXPECT_EQ(last, 0x55);
    f.Seek(0, SEEK_SET);
    std::unique_ptr<EMUFILE_MEMORY> mem = f.MemWrap();
    ASSERT_NE(mem, nullptr);
    // The copy in memory holds the whole file, and taking it leaves the file at its start.
    EXPECT_EQ(mem->Size(), 32);
    EXPECT_EQ(f.Tell(), 0);
}

TEST(EmuFileHost, FailedOpenHoldsNoFileAndSetsFail) {
    TempDir dir;
    EMUFILE_HOSTFILE f;
    // The folder "missing" doesn't exist, and opening for reading doesn't create it. The object
    // must stay usable without a file: reads give 0 bytes and writes do nothing but keep the
    // failure set.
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
    // Without a buffer the write reaches the device at once; otherwise 3 bytes would sit in the
    // buffer and the failure would show only at a flush or close. setvbuf has to come before any
    // other use of the stream.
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
    // The end shows up as EOF from the read that finds nothing, and only then is IsEof checked.
    EXPECT_EQ(f.GetChar(), EOF);
    EXPECT_TRUE(f.IsEof());
}

TEST(Files, ReadFileToVector) {
    TempDir dir;
    const std::vector<u8> data = {0, 1, 2, 255};
    ASSERT_TRUE(WriteVectorToFile(dir.File("v.bin"), data));
    // Starts with a byte of its own to show that a successful read replaces the content instead of
    // adding to it; a failed one leaves the vector alone.
    std::vector<u8> back = {42};
    ASSERT_TRUE(ReadFileToVector(dir.File("v.bin"), back));
    EXPECT_EQ(back, data);
    std::vector<u8> untouched = {7};
    EXPECT_FALSE(ReadFileToVector(dir.File("nope.bin"), untouched));
    EXPECT_EQ(untouched, std::vector<u8>{7});
}

// Readers take regular files within their bound only; a pipe must not block them.
TEST(Files, ReadersRefuseWhatIsNoFileOrTooLarge) {
    TempDir dir;
    ASSERT_TRUE(WriteVectorToFile(dir.File("small.bin"), std::vector<u8>(100, 1)));
    ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
    {
        FILE* f = std::fopen(dir.File("sparse.bin").c_str(), "wb");
        ASSERT_TRUE(f);
        // The cast comes before the shift because 1 << 40 doesn't fit in an int.
        ASSERT_EQ(ftruncate(fileno(f), (off_t)1 << 40), 0); // a terabyte that costs nothing
        std::fclose(f);
    }
    struct Case {
        std::string path;
        u64 max;
        bool ok;
        const char* why;
    } cases[] = {{dir.File("small.bin"), 100, true, ""},
                 {dir.File("small.bin"), 99, false, "larger than 99 bytes"},
                 {dir.File("sparse.bin"), FILE_READ_DEFAULT_MAX, false, "larger than 256 MiB"},
                 {dir.Str(), FILE_READ_DEFAULT_MAX, false, "is a folder"},
                 {dir.File("pipe"), FILE_READ_DEFAULT_MAX, false, "not a regular file"},
                 {dir.File("missing"), FILE_READ_DEFAULT_MAX, false, "does not exist"}};
    for (const Case& c : cases) {
        std::vector<u8> out = {7};
        std::string why;
        EXPECT_EQ(ReadFileToVector(c.path, out, c.max, &why), c.ok) << c.path;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.path << ": " << why;
        EXPECT_EQ(out.size(), c.ok ? 100u : 1u) << c.path;
    }
}

// Replacing a file: the link's target is written, read-only files and folders are refused and
// kept, permissions stay, and no temporary is left behind.
TEST(Files, WriteFileAtomicReplacesOnlyWhatItMay) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::vector<u8> data = {1, 2, 3, 4};
    std::string why;

    ASSERT_TRUE(WriteFileAtomic(dir.File("new.vlv"), data, why)) << why;
    struct stat st {};
    ASSERT_EQ(stat(dir.File("new.vlv").c_str(), &st), 0);
    // umask can only be read by setting it, so it is set to 0 and put back at once. With a mask of
    // 022 the new file should get 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "a new file gets the usual permissions";

    ASSERT_TRUE(WriteVectorToFile(dir.File("kept.vlv"), {9}));
    chmod(dir.File("kept.vlv").c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomic(dir.File("kept.vlv"), data, why)) << why;
    ASSERT_EQ(stat(dir.File("kept.vlv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "a replaced file keeps its permissions";

    fs::create_directories(dir.path / "real");
    ASSERT_TRUE(WriteVectorToFile(dir.File("real/target.vlv"), {9}));
    // Renaming a new file over the link itself would turn it into a plain file and leave the
    // target old, so the link has to be followed first.
    fs::create_symlink(dir.path / "real" / "target.vlv", dir.path / "link.vlv");
    ASSERT_TRUE(WriteFileAtomic(dir.File("link.vlv"), data, why)) << why;
    EXPECT_TRUE(fs::is_symlink(dir.path / "link.vlv")) << "the link stays a link";
    std::vector<u8> back;
    ASSERT_TRUE(ReadFileToVector(dir.File("real/target.vlv"), back));
    EXPECT_EQ(back, data) << "the link's target holds the data";

    ASSERT_TRUE(WriteVectorToFile(dir.File("locked.vlv"), {9}));
    // A rename needs write permission on the folder, not on the file it replaces, so the read-only
    // bit has to be checked on purpose for this file to survive.
    chmod(dir.File("locked.vlv").c_str(), 0444);
    fs::create_directories(dir.path / "folder.vlv");
    ASSERT_TRUE(WriteVectorToFile(dir.File("plain"), {9}));
    // A read-only file, a folder, a file in a folder that doesn't exist, and one whose parent is a
    // plain file.
    for (const std::string& bad : {dir.File("locked.vlv"), dir.File("folder.vlv"), dir.File("missing/x.vlv"),
                                   dir.File("plain/x.vlv")}) {
        why.clear();
        EXPECT_FALSE(WriteFileAtomic(bad, data, why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
    ASSERT_TRUE(ReadFileToVector(dir.File("locked.vlv"), back));
    EXPECT_EQ(back, std::vector<u8>{9}) << "a read-only file is kept as it was";

    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path))
        files += e.path().filename().string()[0] == '.' ? 1 : 0;
    EXPECT_EQ(files, 0u) << "no temporary is left behind";
}

// A writer killed between its temporary and its rename leaves ".<name>.vltmp-<pid>-XXXXXX" beside
// the file; the next replacement of that file removes it once its process is gone, and nothing
// else: a live writer's temporary, another file's, a name not of our pattern, a folder or a link.
TEST(Files, WriteFileAtomicRemovesOnlyItsOwnStaleTemporaries) {
    namespace fs = std::filesystem;
    TempDir dir;
    const pid_t dead = fork();
    // _exit leaves at once, without running the exit handlers or flushing the output buffers the
    // child shares with the test program.
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    int status = 0;
    // An ended child keeps its process id until it is waited for; only after this does the id
    // belong to no process. The parent of the test process serves as the live writer.
    ASSERT_EQ(waitpid(dead, &status, 0), dead);
    const std::string deadTag = std::to_string(dead), liveTag = std::to_string(getppid());
    ASSERT_TRUE(WriteVectorToFile(dir.File("gs.vlt"), {1}));
    const std::string stale = ".gs.vlt.vltmp-" + deadTag + "-Ab3xQ9";
    const std::string kept[] = {
        ".gs.vlt.vltmp-" + liveTag + "-Ab3xQ9",                  // a writer still running
        ".gs.vlt.vltmp-" + std::to_string(getpid()) + "-Zz0000", // this process's own
        ".other.vlt.vltmp-" + deadTag + "-Ab3xQ9",               // another file's
        ".gs.vlt.Ab3xQ9",                                        // not our pattern
        ".gs.vlt.vltmp-" + deadTag + "-Ab3xQ",                   // five letters
        ".gs.vlt.vltmp-0" + deadTag + "-Ab3xQ9",                 // a leading zero
        ".gs.vlt.vltmp-" + deadTag + "-Ab3x.9",
    };
    for (const std::string& name : kept)
        ASSERT_TRUE(WriteVectorToFile(dir.File(name), {7})) << name;
    ASSERT_TRUE(WriteVectorToFile(dir.File(stale), {7}));
    // These two names fit the pattern in full, with a dead process id and six characters at the
    // end, so only their being a folder and a link can save them.
    fs::create_directory(dir.path / (".gs.vlt.vltmp-" + deadTag + "-Folder"));
    fs::create_symlink(dir.path / "gs.vlt", dir.path / (".gs.vlt.vltmp-" + deadTag + "-Link00"));

    std::string why;
    ASSERT_TRUE(WriteFileAtomic(dir.File("gs.vlt"), std::vector<u8>{2, 3}, why)) << why;
    EXPECT_FALSE(fs::exists(dir.path / stale)) << "the dead writer's temporary is removed";
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(dir.path / name)) << name;
    EXPECT_TRUE(fs::is_directory(dir.path / (".gs.vlt.vltmp-" + deadTag + "-Folder")));
    EXPECT_TRUE(fs::is_symlink(dir.path / (".gs.vlt.vltmp-" + deadTag + "-Link00")));
    std::vector<u8> back;
    ASSERT_TRUE(ReadFileToVector(dir.File("gs.vlt"), back));
    EXPECT_EQ(back, (std::vector<u8>{2, 3}));
}

} // namespace
