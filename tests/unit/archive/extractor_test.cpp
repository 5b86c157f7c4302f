// Identification, the readers, and the zip and gzip extractors over archives built in the test.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>
#include "archive/archive_file.h"
#include "archive/archive_types.h"
#include "archive/gzip_extractor.h"
#include "archive/zip_extractor.h"
#include "support/temp_dir.h"
#include "unit/archive/archive_fixtures.h"

namespace {

// The limit is global, so the destructor puts the default back even when an ASSERT leaves the test
// early. It restores the default and not the previous value, so guards do not nest.
struct LimitGuard {
    explicit LimitGuard(s64 bytes) { Archive_SetMemberSizeLimit(bytes); }
    ~LimitGuard() { Archive_SetMemberSizeLimit(ARCHIVE_DEFAULT_MEMBER_LIMIT); }
};

// Every member: name, then the bytes of one whole read (or the error text).
std::vector<std::pair<std::string, std::string>> ReadAll(ArchiveExtractor& x) {
    // Stat comes before Size because a size may be unknown until then. A failed Stat or read puts
    // its error text in place of the bytes, and the loop goes on to the next member.
    std::vector<std::pair<std::string, std::string>> out;
    while (!x.Done()) {
        std::string result;
        if (ArchiveError e = x.Stat()) {
            result = e;
        } else {
            // Only sizes the extractor accepts are allocated here too.
            std::string bytes(x.Size() <= Archive_MemberSizeLimit() ? (size_t)x.Size() : 0, '\0');
            // A member over the limit has an empty buffer here while its full size is still
            // passed, so ReadMember has to refuse it before writing anything.
            ArchiveError r = x.ReadMember(bytes.data(), x.Size());
            result = r ? std::string(r) : bytes;
        }
        out.emplace_back(x.Name(), result);
        // An error from Next ends the list early; the members gathered so far are still returned.
        if (x.Next()) break;
    }
    return out;
}

// The extractor comes back even when opening failed, so a caller that expects failure must look at
// err before using it. err is written on success too, as null. The extractor works on the address
// of r, so r has to outlive it.
std::unique_ptr<ArchiveExtractor> OpenZip(const std::vector<u8>& bytes, MemoryFileReader& r,
                                          ArchiveError* err = nullptr) {
    std::unique_ptr<ArchiveExtractor> x = CreateZipExtractor();
    ArchiveError e = x->OpenReader(&r, "test.zip");
    if (err) *err = e;
    (void)bytes;
    return x;
}

TEST(ArchiveIdentify, ByNameThenByFirstBytes) {
    TempDir dir;
    std::vector<u8> header16(16, 0);
    // Pads the signature with zeros to 16 bytes. The size matters: short.bin has a zip signature
    // but only 15 bytes, and is taken as a plain file.
    auto with = [&](std::initializer_list<u8> start, size_t size = 16) {
        std::vector<u8> v(size, 0);
        std::copy(start.begin(), start.end(), v.begin());
        return v;
    };
    const struct {
        const char* name;
        std::vector<u8> contents; // empty: the file does not exist
        // Null means that no type is given, although the call itself reports no error.
        const ArchiveType* expected;
    } cases[] = {
        {"Game.NDS", RomLike(512, 0), &ARCHIVE_TYPES[ARCHIVE_TYPE_FILE]},
        {"game.nds.gz", {}, &ARCHIVE_TYPES[ARCHIVE_TYPE_GZ]},
        {"roms.ZIP", {}, &ARCHIVE_TYPES[ARCHIVE_TYPE_ZIP]},
        {"set.7z", {}, &ARCHIVE_TYPES[ARCHIVE_TYPE_7Z]},
        {"backup.cab", with({'P', 'K', 3, 4}), nullptr},
        {"set.tgz", with({0x1F, 0x8B}), nullptr},
        {"dump.bin", with({'P', 'K', 3, 4}), &ARCHIVE_TYPES[ARCHIVE_TYPE_ZIP]},
        {"dump2.bin", with({'P', 'K', 5, 6}), &ARCHIVE_TYPES[ARCHIVE_TYPE_ZIP]},
        {"dump3.bin", with({0x1F, 0x8B}), &ARCHIVE_TYPES[ARCHIVE_TYPE_GZ]},
        {"dump4.bin", with({'M', 'S', 'C', 'F'}), nullptr},
        {"dump5.bin", with({'x', 'x', 0x2D, 0x6C}), nullptr},
        {"dump6.bin", with({'R', 'a', 'r', '!'}), &ARCHIVE_TYPES[ARCHIVE_TYPE_RAR]},
        {"dump7.bin", with({0x37, 0x7A, 0xBC, 0xAF}), &ARCHIVE_TYPES[ARCHIVE_TYPE_7Z]},
        {"dump8.bin", with({'B', 'Z', 'h', '9'}), nullptr},
        {"short.bin", with({'P', 'K', 3, 4}, 15), &ARCHIVE_TYPES[ARCHIVE_TYPE_FILE]},
        {"x.zip", Bytes("not a zip at all, honestly"), &ARCHIVE_TYPES[ARCHIVE_TYPE_ZIP]},
        {"old.Z", {}, nullptr},
    };
    for (const auto& c : cases) {
        if (!c.contents.empty()) WriteBytes(dir / c.name, c.contents);
        // Starts as a valid type, so a null afterwards shows that the call wrote it.
        const ArchiveType* type = &ARCHIVE_TYPES[0];
        EXPECT_EQ(Archive_IdentifyFile(dir / c.name, type), nullptr) << c.name;
        EXPECT_EQ(type, c.expected) << c.name;
    }
    // Here the name settles nothing and the file has to be opened, so its absence is an error, and
    // the type is cleared as well.
    const ArchiveType* type = &ARCHIVE_TYPES[0];
    EXPECT_STREQ(Archive_IdentifyFile(dir / "missing.bin", type), ARCHIVE_NOT_FOUND);
    EXPECT_EQ(type, nullptr);
}

// The filter has to be built before its text and list are read. Both run 7z, gz, rar, zip, which
// puts ZIP at index 3.
TEST(ArchiveIdentify, TypeFilterListsTheFourReadableTypes) {
    Archive_BuildTypeFilter();
    EXPECT_EQ(Archive_TypeFilterText(), ";*.7z;*.gz;*.rar;*.zip");
    ASSERT_EQ(Archive_TypeList().size(), 4u);
    EXPECT_EQ(Archive_TypeList()[3].displayName, "ZIP");
}

// An error text is a kind, then "; " and details. The code depends on the kind alone, so the
// CRC-32 detail does not change 51. Null gives 0 and unknown words give 1, while an unknown code
// turns into the general failure text. Without a separator the whole text counts as details.
TEST(ArchiveErrors, CodesAndDetails) {
    EXPECT_EQ(ArchiveError_Code(nullptr), 0);
    EXPECT_EQ(ArchiveError_Code(" corrupt file; CRC-32 mismatch"), 51);
    EXPECT_EQ(ArchiveError_Code("something else"), 1);
    EXPECT_STREQ(ArchiveError_FromCode(99), ARCHIVE_FAILED);
    EXPECT_EQ(ArchiveError_Details(" unsupported file feature; compression method"), "compression method");
    EXPECT_EQ(ArchiveError_Details("plain words"), "plain words");
}

TEST(ArchiveReaders, BoundsOfReadAndSeek) {
    const u8 bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    MemoryFileReader r(bytes, 8);
    // One byte more than the reader holds, so the refused 9-byte read would not overrun the buffer
    // even if it were carried out.
    u8 out[9];
    EXPECT_EQ(r.Read(out, 0), nullptr);
    EXPECT_STREQ(r.Read(out, -1), ARCHIVE_USAGE_BUG);
    EXPECT_STREQ(r.Read(out, 9), ARCHIVE_TRUNCATED);
    // Seeking to the very end is allowed and leaves nothing to read; one byte further is an error.
    EXPECT_EQ(r.Seek(8), nullptr);
    EXPECT_EQ(r.remaining, 0);
    EXPECT_STREQ(r.Seek(9), ARCHIVE_TRUNCATED);
    EXPECT_EQ(r.Seek(6), nullptr);
    // ReadAvailable shortens the request where Read would fail: from position 6 of 8, a request
    // for 5 yields 2 bytes, 7 and 8, and n reports the 2.
    s64 n = 5;
    EXPECT_EQ(r.ReadAvailable(out, n), nullptr);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(out[1], 8);
}

TEST(ArchiveReaders, Utf8Conversion) {
    // 0xC3 announces a continuation byte and 0x28 is not one; the whole result is then empty, with
    // no partial text.
    EXPECT_TRUE(Archive_Utf8ToUtf16("\xC3\x28").empty());
    EXPECT_EQ(Archive_Utf8ToUtf16("\xE2\x82\xAC"), u"\u20AC");
    EXPECT_EQ(Archive_Utf8ToUtf16("\xC0\xAF"), u""); // overlong slash
    // A character beyond U+FFFF takes two UTF-16 units, so the round trip covers surrogate pairs
    // in both directions.
    EXPECT_EQ(Archive_Utf16ToUtf8(Archive_Utf8ToUtf16("a\xF0\x9F\x8E\xAE")), "a\xF0\x9F\x8E\xAE");
}

// Open leaves the size at 0; ReadAll gets the real one through its Stat call. The member's name is
// the full path as it was opened.
TEST(ArchivePlainFile, SizeKnownOnlyAfterStat) {
    TempDir dir;
    WriteBytes(dir / "a.nds", Bytes("twelve bytes"));
    std::unique_ptr<ArchiveExtractor> x = CreatePlainFileExtractor();
    ASSERT_EQ(x->Open(dir / "a.nds"), nullptr);
    EXPECT_EQ(x->Size(), 0);
    EXPECT_EQ(x->Name(), dir / "a.nds");
    EXPECT_EQ(ReadAll(*x),
              (std::vector<std::pair<std::string, std::string>>{{dir / "a.nds", "twelve bytes"}}));
}

// The end record alone makes a valid archive with no members, so it opens and is done at once. One
// byte less and no complete end record fits, which gives the wrong type rather than an empty list.
TEST(ZipExtractor, ShortAndEmptyArchives) {
    TempDir dir;
    std::vector<u8> empty = MakeZip({});
    ASSERT_EQ(empty.size(), 22u);
    WriteBytes(dir / "empty.zip", empty);
    WriteBytes(dir / "short.zip", std::vector<u8>(empty.begin(), empty.end() - 1));
    std::unique_ptr<ArchiveExtractor> x;
    EXPECT_STREQ(Archive_Open(x, dir / "short.zip"), ARCHIVE_WRONG_TYPE);
    ASSERT_EQ(Archive_Open(x, dir / "empty.zip"), nullptr);
    EXPECT_TRUE(x->Done());
}

// A trailing slash makes a folder only when there is no data: "dir/" is skipped, "notdir/" with
// one byte is listed. Dot files and "Icon\r" count as hidden only with host 3, so the same kinds
// of name with host 0 are listed. Byte 0x82 is an e with acute accent in OEM code pages such as
// 437, so both last names come out as the same UTF-8, one converted and one flagged as UTF-8
// already.
TEST(ZipExtractor, ListsFilesAndSkipsFoldersAndUnixHiddenFiles) {
    const std::vector<u8> zip = MakeZip({
        {.name = "dir/"},
        {.name = "dir/game.nds", .data = Bytes("GAME DATA"), .deflate = true},
        {.name = "notdir/", .data = Bytes("x")},
        {.name = "a/.hidden", .data = Bytes("h"), .host = 3},
        {.name = "Icon\r", .data = Bytes("i"), .host = 3},
        {.name = "sub/Icon\r", .data = Bytes("k"), .host = 3},
        {.name = "b/.shown", .data = Bytes("s")},
        {.name = "Icon\r", .data = Bytes("j")},
        {.name = "caf\x82.txt", .data = Bytes("oem")},
        {.name = "caf\xC3\xA9.txt", .data = Bytes("utf"), .flags = 0x800},
    });
    MemoryFileReader r(zip.data(), (s64)zip.size());
    ArchiveError err;
    auto x = OpenZip(zip, r, &err);
    ASSERT_EQ(err, nullptr);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"dir/game.nds", "GAME DATA"}, {"notdir/", "x"},           {"b/.shown", "s"}, {"Icon\r", "j"},
        {"caf\xC3\xA9.txt", "oem"},    {"caf\xC3\xA9.txt", "utf"},
    };
    EXPECT_EQ(ReadAll(*x), expected);
}

// Expected for a member that needs version 45, even one of three bytes: the version alone causes
// the refusal.
constexpr const char* ZIP64 =
    " unsupported file feature; zip64 member (written as a stream or of 4 GiB or more)";

TEST(ZipExtractor, RefusedMembersSayWhyWhileListingGoesOn) {
    LimitGuard limit(64 * 1024);
    const std::vector<u8> big(200 * 1024, 'A');
    const std::vector<u8> zip = MakeZip({
        {.name = "m14.bin", .data = Bytes("abc"), .method = 14},
        {.name = "v30.bin", .data = Bytes("abc"), .version = 30},
        {.name = "v45.bin", .data = Bytes("abc"), .version = 45},
        {.name = "locked.nds", .data = Bytes("abc"), .flags = 1},
        {.name = "4gb.nds", .data = Bytes("abc"), .statedSize = 0xFFFFFFF0},
        {.name = "bomb.nds", .data = big, .deflate = true},
        {.name = "liar.nds", .data = big, .deflate = true, .statedSize = 100},
        {.name = "ok.nds", .data = Bytes("fine")},
    });
    MemoryFileReader r(zip.data(), (s64)zip.size());
    auto x = OpenZip(zip, r);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"m14.bin", " unsupported file feature; compression method"},
        {"v30.bin", " unsupported file feature; compression method"},
        {"v45.bin", ZIP64},
        {"locked.nds", " unsupported file feature; password-protected member"},
        {"4gb.nds", ARCHIVE_MEMBER_TOO_LARGE},
        {"bomb.nds", ARCHIVE_MEMBER_TOO_LARGE},
        {"liar.nds", " corrupt file; CRC-32 mismatch"},
        {"ok.nds", "fine"},
    };
    EXPECT_EQ(ReadAll(*x), expected);
}

// The checksum can be compared only once the last byte is out. Of ten bytes, reads of 4 and 5
// succeed and the final read of 1 reports the mismatch, so data from a partly read member is not
// yet verified. Stored and deflated members behave alike.
TEST(ZipExtractor, BadCrcShowsAtTheReadThatReachesTheEnd) {
    for (bool deflate : {false, true}) {
        const std::vector<u8> zip =
            MakeZip({{.name = "g.nds", .data = Bytes("0123456789"), .deflate = deflate, .badCrc = true}});
        MemoryFileReader r(zip.data(), (s64)zip.size());
        auto x = OpenZip(zip, r);
        char part[10];
        EXPECT_EQ(x->ReadMember(part, 4), nullptr);
        EXPECT_EQ(x->ReadMember(part + 4, 5), nullptr);
        EXPECT_EQ(std::string(part, 9), "012345678");
        EXPECT_STREQ(x->ReadMember(part + 9, 1), " corrupt file; CRC-32 mismatch") << deflate;
    }
}

// Two outcomes are accepted for a cut archive: opening fails, or each member still listed reads as
// an error.
TEST(ZipExtractor, TruncatedArchivesFailCleanly) {
    const std::vector<u8> zip = MakeZip({{.name = "a.nds", .data = std::vector<u8>(3000, 7), .deflate = true},
                                         {.name = "b.nds", .data = Bytes("bee")}});
    for (size_t cut : {zip.size() - 1, zip.size() - 23, (size_t)100, (size_t)40, (size_t)10}) {
        const std::vector<u8> part(zip.begin(), zip.begin() + (std::ptrdiff_t)cut);
        MemoryFileReader r(part.data(), (s64)part.size());
        ArchiveError err = nullptr;
        auto x = OpenZip(part, r, &err);
        if (err) continue; // no end record left
        // Error texts start with a space, which tells them from the contents used here; an empty
        // result would fail the check too.
        for (const auto& [name, result] : ReadAll(*x))
            EXPECT_EQ(result[0], ' ') << "cut at " << cut << ": " << name << " read without error";
    }
}

// The member's name is the path without its last three characters, whatever their case. For a file
// called just ".gz" that leaves the folder with its separator.
TEST(GzipExtractor, NamesFromThePath) {
    TempDir dir;
    const std::vector<u8> gz = Gzip(Bytes("payload"));
    for (const char* name : {"game.nds.gz", "GAME.GZ", ".gz"}) {
        WriteBytes(dir / name, gz);
        std::unique_ptr<ArchiveExtractor> x;
        ASSERT_EQ(Archive_OpenAs(x, dir / name, &ARCHIVE_TYPES[ARCHIVE_TYPE_GZ]), nullptr);
        std::string expected = dir / name;
        expected.resize(expected.size() - 3);
        EXPECT_EQ(ReadAll(*x), (std::vector<std::pair<std::string, std::string>>{{expected, "payload"}}));
    }
}

TEST(GzipExtractor, ContentsAndRefusals) {
    const std::vector<u8> data(5000, 'z');
    // A gzip ends in eight bytes, the CRC-32 and then the unpacked size, both little-endian. Byte
    // size-8 is therefore the lowest CRC byte, and 0x80 in the last byte states 2 GiB or more.
    std::vector<u8> badCrc = Gzip(data);
    badCrc[badCrc.size() - 8] ^= 1;
    std::vector<u8> huge = Gzip(data);
    huge[huge.size() - 1] = 0x80;
    std::vector<u8> shortSize = Gzip(data); // the stated size ends before the data does
    // 5000 is 0x1388, stored as 88 13 00 00. Setting the two low bytes to 100 and 0 makes the
    // stated size 100.
    shortSize[shortSize.size() - 4] = 100;
    shortSize[shortSize.size() - 3] = 0;
    // Varied data keeps the packed stream long, so the cut at half its length falls within the
    // stream and loses the trailer.
    std::vector<u8> noise(5000);
    for (size_t i = 0; i < noise.size(); i++)
        noise[i] = (u8)(i * 7919 >> 3);
    const std::vector<u8> whole = Gzip(noise);
    const std::vector<u8> cutAt(whole.begin(), whole.begin() + (std::ptrdiff_t)whole.size() / 2);
    // Input without a gzip signature is passed through unchanged, as the plain text row shows.
    const struct {
        const char* what;
        std::vector<u8> file;
        std::string expected;
    } cases[] = {
        {"gzip data", Gzip(Bytes("hello gzip")), "hello gzip"},
        {"plain text", Bytes("just notes, no gzip here"), "just notes, no gzip here"},
        {"bad CRC", badCrc, ARCHIVE_CORRUPT},
        {"2 GB", huge, " unsupported file feature; gzip larger than 2GB"},
        {"lying size", shortSize, " corrupt file; data longer than its stated size"},
        {"cut short", cutAt, ""}, // any error
    };
    for (const auto& c : cases) {
        MemoryFileReader r(c.file.data(), (s64)c.file.size());
        std::unique_ptr<ArchiveExtractor> x = CreateGzipExtractor();
        ASSERT_EQ(x->OpenReader(&r, "n.gz"), nullptr);
        const auto all = ReadAll(*x);
        // Even a damaged file counts as one member, so its error shows up in the read and not as
        // an empty list.
        ASSERT_EQ(all.size(), 1u);
        if (c.expected.empty())
            EXPECT_EQ(all[0].second[0], ' ') << c.what;
        else
            EXPECT_EQ(all[0].second, c.expected) << c.what;
    }
}

// Seeking to the current position rewinds a partly read member. After 3 bytes the next read starts
// again at "a"; without the rewind it would go on at "d" and run out before 8 bytes.
TEST(GzipExtractor, SecondReadReopensFromTheStart) {
    const std::vector<u8> gz = Gzip(Bytes("abcdefgh"));
    MemoryFileReader r(gz.data(), (s64)gz.size());
    std::unique_ptr<ArchiveExtractor> x = CreateGzipExtractor();
    ASSERT_EQ(x->OpenReader(&r, "n.gz"), nullptr);
    char buf[8];
    ASSERT_EQ(x->ReadMember(buf, 3), nullptr);
    ASSERT_EQ(x->SeekTo(x->Position()), nullptr);
    ASSERT_EQ(x->ReadMember(buf, 8), nullptr);
    EXPECT_EQ(std::string(buf, 8), "abcdefgh");
}

// Positions count listed members only: the folder "sub/" takes none, so "two" is 1 and "three" is
// 2.
TEST(ArchiveFile, ListsAndExtractsByPosition) {
    TempDir dir;
    WriteBytes(dir / "three.zip", MakeZip({{.name = "one", .data = Bytes("1")},
                                           {.name = "sub/"},
                                           {.name = "two", .data = Bytes("22"), .deflate = true},
                                           {.name = "three", .data = Bytes("333")}}));
    const ArchiveFile f = ArchiveFile_Open(dir / "three.zip");
    ASSERT_EQ(f.Count(), 3);
    EXPECT_STREQ(f.DisplayName(), "ZIP");
    EXPECT_STREQ(f.Noun(), "ZIP archive");
    // Going backwards makes each extraction find its member by position instead of reading on from
    // the last one. Member i holds i + 1 copies of the digit i + 1, so i = 2 returns 3 and writes
    // "333".
    for (int i = 2; i >= 0; i--) {
        const std::string dest = dir / ("out" + std::to_string(i));
        EXPECT_EQ(ArchiveFile_ExtractToFile(f, i, dest), i + 1);
        EXPECT_EQ(ReadBytes(dest), std::vector<u8>((size_t)i + 1, (u8)('1' + i)));
    }
    u8 buf[3];
    EXPECT_EQ(ArchiveFile_ExtractToMemory(f, 1, buf, 2), 2);
    // Three bytes do not fit in two, and the result is 0 rather than a partial copy.
    EXPECT_EQ(ArchiveFile_ExtractToMemory(f, 2, buf, 2), 0);

    // Opening does not report failure directly: a missing file and a damaged archive both give a
    // count of 0. The damaged one still says it is an archive, whereas a plain file is a single
    // member whose size is known right away.
    EXPECT_EQ(ArchiveFile_Open(dir / "none.zip").Count(), 0);
    WriteBytes(dir / "bad.zip", Bytes("PK\x03\x04 but nothing more of a zip"));
    const ArchiveFile bad = ArchiveFile_Open(dir / "bad.zip");
    EXPECT_EQ(bad.Count(), 0);
    EXPECT_TRUE(bad.IsArchive());
    WriteBytes(dir / "plain.nds", Bytes("0123"));
    const ArchiveFile plain = ArchiveFile_Open(dir / "plain.nds");
    ASSERT_EQ(plain.Count(), 1);
    EXPECT_FALSE(plain.IsArchive());
    EXPECT_EQ(plain.members[0].size, 4);
}

// On Linux ru_maxrss is in kilobytes and is a high-water mark that does not fall, so a difference
// shows only growth beyond the earlier peak.
long PeakKilobytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Sizes stated in an archive are claims: a small file that claims 2 GiB ends as corrupt (or as
// cut short) before anything like that is allocated, and a gzip cut short is called so whatever
// its last bytes say.
TEST(ArchiveFile, StatedSizesAreCheckedAgainstTheDataThatArrives) {
    TempDir dir;
    std::vector<u8> noise(6000);
    for (size_t i = 0; i < noise.size(); i++)
        noise[i] = (u8)((i * 2654435761u) >> 13);
    // The stated size becomes 0x7FFFFFF0, written as F0 FF FF 7F. That is just below 2 GiB, so the
    // refusal of larger gzips does not apply and the data itself has to disprove the claim.
    std::vector<u8> liarGz = Gzip(noise);
    for (int i = 0; i < 4; i++)
        liarGz[liarGz.size() - 4 + (size_t)i] = (u8)(0x7FFFFFF0u >> (8 * i));
    const std::vector<u8> whole = Gzip(noise);
    std::vector<u8> cutHuge; // cut where the last byte, read as the size's top byte, says 2 GiB or more
    for (size_t n = 40; n < whole.size() && cutHuge.empty(); n++)
        if (whole[n - 1] & 0x80) cutHuge.assign(whole.begin(), whole.begin() + (std::ptrdiff_t)n);
    const struct {
        const char* name;
        std::vector<u8> bytes;
        const char* why;
    } cases[] = {
        {"liar.nds.gz", liarGz, "corrupt file"},
        {"stored.zip", MakeZip({{.name = "g.nds", .data = noise, .statedSize = 0x7FFFFFF0}}), "corrupt file"},
        {"deflated.zip",
         MakeZip({{.name = "g.nds", .data = noise, .deflate = true, .statedSize = 0x7FFFFFF0}}),
         "corrupt file"},
        {"header.nds.gz", {whole.begin(), whole.begin() + 16}, "truncated file"},
        {"cut.nds.gz", cutHuge, "truncated file"},
    };
    // Measured after the fixtures are built, so that their own memory is not counted.
    const long before = PeakKilobytes();
    for (const auto& c : cases) {
        WriteBytes(dir / c.name, c.bytes);
        const ArchiveFile f = ArchiveFile_Open(dir / c.name);
        // A case may fail while listing or while extracting. The list error is the starting value,
        // a failed extraction replaces it, and "extracted" marks a success that should not happen.
        // These texts come without the leading space of the extractors' errors.
        std::string why = f.ListError();
        if (f.Count() == 1 && ArchiveFile_ExtractToFile(f, 0, dir / "out", &why) != 0) why = "extracted";
        EXPECT_EQ(why.substr(0, std::strlen(c.why)), c.why) << c.name << ": " << why;
        // A failed extraction must leave no file behind, not even a partial one; a leftover would
        // also spoil the check for the next case.
        EXPECT_FALSE(std::filesystem::exists(dir / "out")) << c.name;
    }
    EXPECT_LT(PeakKilobytes() - before, 64 * 1024) << "kilobytes more at the peak";
}

// An ordinary user cannot open a 0400 file for writing, so the extraction has to get past that and
// still end with the same mode. The old contents are longer than the new, so a leftover tail would
// show in the comparison.
TEST(ArchiveFile, ReadOnlyDestinationIsReplacedAndStaysReadOnly) {
    TempDir dir;
    WriteBytes(dir / "a.zip", MakeZip({{.name = "a", .data = Bytes("new")}}));
    WriteBytes(dir / "dest", Bytes("old contents"));
    chmod((dir / "dest").c_str(), 0400);
    EXPECT_EQ(ArchiveFile_ExtractToFile(ArchiveFile_Open(dir / "a.zip"), 0, dir / "dest"), 3);
    EXPECT_EQ(ReadBytes(dir / "dest"), Bytes("new"));
    struct stat st {};
    stat((dir / "dest").c_str(), &st);
    // The mask drops the file type bits and leaves the permissions alone.
    EXPECT_EQ(st.st_mode & 0777, 0400u);
}

} // namespace
