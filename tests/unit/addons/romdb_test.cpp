/*
 * Converts a small XML release list into the binary game database and looks games up in the
 * result. The first test keeps the database in a memory stream and checks its header and records
 * byte by byte. The second writes it to a scratch file and searches it by serial and CRC through
 * db.path. The third feeds in broken or foreign input, where a conversion has to return 0 records
 * and a lookup has to end at the end of the data.
 */
#include <cstring>

#include "addons/romdb.h"
#include "testutil.h"
#include "utils/emufile.h"

namespace {
// Six games give five records: game 6 has neither serial nor CRC, so nothing could ever find it.
// The other five cover both keys, a serial alone, a CRC alone, and the save types "None" and
// "TBC". The tests address the records by position, so a new game belongs at the end, and the
// expected count of 5 changes with it.
const char* RELEASE_LIST = R"(<?xml version="1.0"?>
<dat>
  <configuration><datName>Test list</datName></configuration>
  <games>
    <game><releaseNumber>1</releaseNumber><title>One</title><saveType>Eeprom - 4 kbit</saveType>
      <romSize>8388608</romSize><serial>NTR-AAAE-USA</serial><files><romCRC extension=".nds">1234ABCD</romCRC></files></game>
    <game><releaseNumber>2</releaseNumber><saveType>Flash - 4 Mbit</saveType><serial>NTR-BBBJ-JPN</serial>
      <files><romCRC extension=".nds">0000FFFF</romCRC></files></game>
    <game><releaseNumber>3</releaseNumber><saveType>None</saveType><serial>CCCP</serial></game>
    <game><releaseNumber>4</releaseNumber><saveType>TBC</saveType><files><romCRC>DEADBEEF</romCRC></files></game>
    <game><releaseNumber>5</releaseNumber><saveType>Fram - 256 kbit</saveType><serial>NTR-DDDE-USA</serial></game>
    <game><releaseNumber>6</releaseNumber><title>no serial, no crc</title></game>
  </games>
</dat>)";

// The length comes from strlen, so the terminator stays out of the file and the text ends at its
// first zero byte.
std::string WriteText(const ScratchDir& dir, const char* name, const char* text) {
    const std::string path = dir / name;
    WriteBytes(path, std::vector<u8>(text, text + std::strlen(text)));
    return path;
}
} // namespace

TEST(RomDatabase, ConvertsTheReleaseListIntoRecords) {
    ScratchDir dir;
    const std::string xml = WriteText(dir, "list.xml", RELEASE_LIST);
    RomDatabase db;
    EMUFILE_MEMORY out;
    // The checks below index five records in the output, so a wrong count has to end the test
    // here.
    ASSERT_EQ(RomDatabase::ConvertFromXml(db, xml.c_str(), out), 5u) << db.errorText;
    const std::vector<u8>& bytes = *out.GetVector();
    ASSERT_EQ(bytes.size(), ROMDB_HEADER_SIZE + 5 * ROMDB_RECORD_SIZE);
    EXPECT_EQ(0, std::memcmp(bytes.data(), "VexLora database (Trovix)", ROMDB_SIGNATURE_LEN));
    EXPECT_EQ(ReadLE16(bytes.data(), ROMDB_SIGNATURE_LEN), ROMDB_VERSION);
    EXPECT_EQ(ReadLE32(bytes.data(), ROMDB_SIGNATURE_LEN + 2), 5u);
    // The expected records stand in list order. "NTR-AAAE-USA" is stored as its middle part
    // "AAAE", while the bare "CCCP" is taken as it is. The CRC text is read as hexadecimal. An
    // absent CRC becomes 0 and an absent serial becomes four zero bytes.
    struct Expect {
        const char* serial;
        u32 crc;
        u8 type;
    } expected[] = {{"AAAE", 0x1234ABCD, 0},
                    {"BBBJ", 0x0000FFFF, 5},
                    {"CCCP", 0, ROMDB_SAVE_NONE},
                    {"\0\0\0\0", 0xDEADBEEF, ROMDB_SAVE_UNKNOWN},
                    {"DDDE", 0, 3}};
    for (u32 i = 0; i < 5; i++) {
        const u8* r = bytes.data() + ROMDB_HEADER_SIZE + i * ROMDB_RECORD_SIZE;
        EXPECT_EQ(0, std::memcmp(r + 4, expected[i].serial, 4)) << i;
        EXPECT_EQ(ReadLE32(r, 8), expected[i].crc) << i;
        EXPECT_EQ(r[12], expected[i].type) << i;
    }
    // The ROM size follows the one-byte save type at offset 12, so it starts at the odd offset 13
    // and has to be read bytewise.
    EXPECT_EQ(ReadLE32(bytes.data() + ROMDB_HEADER_SIZE, 13), 8388608u);
    EXPECT_STREQ(RomDatabase_SaveTypeName(0), "EEPROM 4kbit");
    EXPECT_STREQ(RomDatabase_SaveTypeName(5), "FLASH 4Mbit");
    EXPECT_STREQ(RomDatabase_SaveTypeName(ROMDB_SAVE_NONE), "None");
    EXPECT_STREQ(RomDatabase_SaveTypeName(ROMDB_SAVE_UNKNOWN), "Unknown");
    EXPECT_STREQ(RomDatabase_SaveTypeName(200), "Unknown");
}

TEST(RomDatabase, LookupBySerialOrCrcStopsAtTheFirstMatch) {
    ScratchDir dir;
    const std::string xml = WriteText(dir, "list.xml", RELEASE_LIST);
    RomDatabase db;
    db.path = dir / "vexlora.vlb";
    {
        // The block ends the writer's life before the lookups below open the same path.
        EMUFILE_HOSTFILE out(db.path, "wb");
        ASSERT_EQ(RomDatabase::ConvertFromXml(db, xml.c_str(), out), 5u);
    }
    // One matching key is enough, and the two flags tell which keys hit: "BBBJ" with CRC 1 is
    // found by its serial alone.
    struct Case {
        const char* code;
        u32 crc;
        bool found, bySerial, byCrc;
        u8 type;
    } cases[] = {{"AAAE", 0x1234ABCD, true, true, true, 0},
                 {"BBBJ", 1, true, true, false, 5},
                 {"ZZZZ", 0xDEADBEEF, true, false, true, ROMDB_SAVE_UNKNOWN},
                 // Record 1 matches by CRC before record 2 would match both.
                 {"BBBJ", 0x1234ABCD, true, false, true, 0},
                 {"ZZZZ", 42, false, false, false, 0},
                 // Record 4 has no serial: its zeros match no game code of zeros.
                 {"\0\0\0\0", 42, false, false, false, 0},
                 {"\0\0\0\0", 0xDEADBEEF, true, false, true, ROMDB_SAVE_UNKNOWN}};
    for (const Case& c : cases) {
        EXPECT_EQ(db.Lookup(c.code, c.crc), c.found) << c.code;
        // The same db serves every case, so a lookup has to reset both flags. Otherwise the miss
        // on "ZZZZ" with 42 would still show the CRC match of the case before it.
        EXPECT_EQ(db.matchedBySerial, c.bySerial) << c.code;
        EXPECT_EQ(db.matchedByCrc, c.byCrc) << c.code;
        if (c.found) {
            EXPECT_EQ(db.saveType, c.type) << c.code;
        }
    }
    db.path = dir / "missing.vlb";
    EXPECT_FALSE(db.Lookup("AAAE", 0));
}

TEST(RomDatabase, BadInputGivesAnErrorNotACrash) {
    ScratchDir dir;
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {{"broken.xml", "<dat><games><game><serial>NTR-AAAE"},
                 {"other.xml", "<?xml version=\"1.0\"?><html><body/></html>"},
                 {"empty.xml", "<dat><games></games></dat>"},
                 {"binary.xml", "\x01\x02\x03\xff\xfe"}};
    for (const Case& c : cases) {
        // A fresh object for each case keeps the error text of the case before from satisfying the
        // check.
        RomDatabase db;
        EMUFILE_MEMORY out;
        EXPECT_EQ(RomDatabase::ConvertFromXml(db, WriteText(dir, c.name, c.text).c_str(), out), 0u) << c.name;
        EXPECT_FALSE(db.errorText.empty()) << c.name;
    }
    RomDatabase db;
    EMUFILE_MEMORY out;
    EXPECT_EQ(RomDatabase::ConvertFromXml(db, (dir / "missing.xml").c_str(), out), 0u);
    EXPECT_EQ(RomDatabase::ConvertFromXml(db, nullptr, out), 0u);

    // A database whose count claims more records than it holds is read to its end only.
    EMUFILE_MEMORY file;
    // The header promises 1000000 records, but one whole record and a single stray byte follow.
    // The search for "ZZZZ" therefore runs into the end of the stream and has to stop there
    // without matching the fragment.
    RomDatabase::WriteHeader(file, 1000000, 0);
    RomDatabaseRecord r;
    std::memcpy(r.serial, "QQQE", 4);
    RomDatabase::WriteRecord(file, r);
    file.WriteU8(0x12); // a partial record at the end
    // Writing leaves the position at the end, and a lookup moves it too, so the stream is rewound
    // before each search.
    file.Seek(0, SEEK_SET);
    EXPECT_FALSE(db.Lookup(file, "ZZZZ", 7));
    file.Seek(0, SEEK_SET);
    EXPECT_TRUE(db.Lookup(file, "QQQE", 7));
    EMUFILE_MEMORY wrong(reinterpret_cast<const u8*>("VexLora database (Other)xx"), 26);
    EXPECT_FALSE(db.Lookup(wrong, "QQQE", 0));
}
