// The movie document: header keys, text and binary records, and what the reader refuses.
#include <gtest/gtest.h>

#include <string>

#include "addons/loaded_rom.h"
#include "core/machine.h"
#include "core/settings.h"
#include "movie/movie.h"
#include "movie/movie_file.h"
#include "system/system.h"
#include "utils/calendar_time.h"
#include "utils/emufile.h"

namespace {

bool ReadText(const std::string& text, MovieFile& m) {
    EMUFILE_MEMORY ms(text.data(), (s32)text.size());
    return m.Read(ms);
}

MovieFile Sample() {
    MovieFile m;
    m.rerecordCount = 7;
    m.romSerial = "NTR-ABCD-USA";
    m.romFilename = "game.nds";
    m.comments = {"author J\xC3\xBCrgen"};
    m.firmMessage = ""; // written as an empty value
    m.firmNickname = "N\xC3\xA9o";
    m.sram = {1, 2, 3, 4, 5};
    m.micSamples = {{}, {}, {9, 8, 7, 6}}; // four bytes: the short number form would not read back
    for (u32 i = 0; i < 5; i++) {
        MovieFrameInput r;
        r.pad = (u16)(i % 2 ? 0x1002 : 0x0801);
        r.touch = i & 1;
        r.touchX = (u8)(10 * i);
        r.touchY = (u8)(191 - i);
        r.commands = (u8)(i & 7);
        m.records.push_back(r);
    }
    return m;
}

TEST(MovieFile, TextAndBinaryRecordsRoundTrip) {
    const MovieFile m = Sample();
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        EMUFILE_MEMORY ms;
        m.Write(ms, binary);
        ms.Seek(0, SEEK_SET);
        MovieFile r;
        ASSERT_TRUE(r.Read(ms));
        ASSERT_EQ(r.records.size(), m.records.size());
        for (size_t i = 0; i < m.records.size(); i++) {
            MovieFrameInput expect = m.records[i];
            if (binary) expect.micSample = 0; // not stored in that form
            EXPECT_TRUE(r.records[i] == expect) << i;
        }
        EXPECT_EQ(r.rerecordCount, 7);
        EXPECT_EQ(r.romSerial, m.romSerial);
        EXPECT_EQ(r.comments, m.comments);
        EXPECT_EQ(r.firmNickname, m.firmNickname) << "UTF-8 both ways";
        EXPECT_EQ(r.firmMessage, "") << "an empty value stays empty";
        EXPECT_EQ(r.sram, m.sram);
        EXPECT_EQ(r.micSamples, m.micSamples);
        EXPECT_EQ(r.guid, m.guid);
        EXPECT_EQ(r.clockStart, m.clockStart);
    }
}

TEST(MovieFile, ReaderCases) {
    MovieFile m;
    EXPECT_FALSE(ReadText("version 3\n", m));
    EXPECT_FALSE(ReadText("romSerial X\nversion 2\n", m)) << "the version line comes first";
    // An empty value does not swallow the next line; unknown keys are skipped; any non-dot
    // character sets a button; short numbers end at the first non-digit.
    ASSERT_TRUE(
        ReadText("version 2\nfirmMessage \nromSerial ABC\nnewerKey 5\n|2|R...........x1 2 1 3|\n", m));
    EXPECT_EQ(m.firmMessage, "");
    EXPECT_EQ(m.romSerial, "ABC");
    ASSERT_EQ(m.records.size(), 1u);
    EXPECT_EQ(m.records[0].pad, 0x1001);
    EXPECT_EQ(m.records[0].commands, 2);
    EXPECT_EQ(m.records[0].touchX, 1);
    EXPECT_EQ(m.records[0].touchY, 2);
    EXPECT_EQ(m.records[0].touch, 1);
    EXPECT_EQ(m.records[0].micSample, 3);
    // The older clock form; a malformed one leaves the clock alone.
    MovieFile c;
    ASSERT_TRUE(ReadText("version 2\nrtcStart 2010-03-04T05:06:07Z\n", c));
    EXPECT_EQ(c.clockStart, CalendarTime(2010, 3, 4, 5, 6, 7).ticks);
    const s64 before = MovieFile().clockStart;
    for (const char* bad : {"rtcStart 2010-3-04T05:06:07Z", "rtcStart 2010-13-04T05:06:07Z", "rtcStart x"}) {
        MovieFile d;
        ASSERT_TRUE(ReadText(std::string("version 2\n") + bad + "\n", d));
        EXPECT_EQ(d.clockStart, before) << bad;
    }
    // A later version line naming another version is ignored, so the movie writes back readable.
    MovieFile v;
    ASSERT_TRUE(ReadText("version 2\nversion 91300\n", v));
    EXPECT_EQ(v.version, 2);
    // Binary records: a remainder short of 6 bytes is ignored.
    MovieFile b;
    const std::string bin =
        std::string("version 2\nbinary 1\n|") + std::string("\x01\x34\x12\x05\x06\x01\x09", 7);
    ASSERT_TRUE(ReadText(bin, b));
    ASSERT_EQ(b.records.size(), 1u);
    EXPECT_EQ(b.records[0].pad, 0x1234);
    EXPECT_EQ(b.records[0].commands, 1);
}

// The settings lines: written when present, read back, absent ones not written.
TEST(MovieFile, SettingsHeaderRoundTrip) {
    MovieFile m;
    m.useExtBios = 1;
    m.swiFromBios = 0;
    m.useExtFirmware = 0;
    m.firmFavColour = 11;
    m.firmBirthMonth = 12;
    m.firmBirthDay = 31;
    m.firmLanguage = 5;
    m.advancedTiming = 0;
    m.jitBlockSize = 40;
    EMUFILE_MEMORY ms;
    m.Write(ms, false);
    ms.Seek(0, SEEK_SET);
    MovieFile r;
    ASSERT_TRUE(r.Read(ms));
    EXPECT_EQ(r.useExtBios, 1);
    EXPECT_EQ(r.swiFromBios, 0);
    EXPECT_EQ(r.useExtFirmware, 0);
    EXPECT_EQ(r.bootFromFirmware, -1);
    EXPECT_EQ(r.firmFavColour, 11);
    EXPECT_EQ(r.firmBirthMonth, 12);
    EXPECT_EQ(r.firmBirthDay, 31);
    EXPECT_EQ(r.firmLanguage, 5);
    EXPECT_EQ(r.advancedTiming, 0);
    EXPECT_EQ(r.jitBlockSize, 40);

    EMUFILE_MEMORY plain;
    MovieFile().Write(plain, false);
    const std::string text(plain.GetVector()->begin(), plain.GetVector()->end());
    for (const char* key :
         {"useExtBios", "bootFromFirmware", "firmLanguage", "advancedTiming", "jitBlockSize"})
        EXPECT_EQ(text.find(key), std::string::npos) << key;
}

// A recording that was killed leaves its file cut anywhere in the records: only whole records
// read back, the header and the records before the cut intact.
TEST(MovieFile, FileCutShortKeepsItsWholeRecords) {
    const MovieFile m = Sample();
    EMUFILE_MEMORY ms;
    m.Write(ms, false);
    const std::string text(ms.GetVector()->begin(), ms.GetVector()->end());
    const size_t header = text.find("\n|") + 1;
    ASSERT_NE(header, 0u);
    for (size_t cut = header; cut <= text.size(); cut++) {
        // The records whose closing bar lies inside the cut file.
        size_t whole = 0;
        for (size_t i = header; i < cut; i++)
            if (text[i] == '|' && (i + 1 == text.size() || text[i + 1] == '\n')) whole++;
        MovieFile r;
        ASSERT_TRUE(ReadText(text.substr(0, cut), r)) << cut;
        ASSERT_EQ(r.records.size(), whole) << "cut after " << cut << " bytes";
        for (size_t i = 0; i < whole; i++)
            EXPECT_TRUE(r.records[i] == m.records[i]) << cut << " record " << i;
        EXPECT_EQ(r.romSerial, m.romSerial);
        EXPECT_EQ(r.sram, m.sram);
    }
}

// The state beside a movie: its extension replaced where it has one, ".vlt" appended otherwise.
TEST(MovieFile, StatePathReplacesOnlyAnExtension) {
    const struct {
        const char *movie, *state;
    } cases[] = {
        {"run.vlm", "run.vlt"},       {"sub/run1", "sub/run1.vlt"}, {"a.b/run", "a.b/run.vlt"},
        {"sub/x.movie", "sub/x.vlt"}, {"v.2.vlm", "v.2.vlt"},       {"vlm", "vlm.vlt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Movie_StatePath(c.movie), c.state) << c.movie;
}

// The game a movie names against the one loaded: only what the file gives is compared.
TEST(MovieFile, OtherGameIsNamedFromSerialAndChecksum) {
    MovieFile read;
    ASSERT_TRUE(ReadText("version 2\nromChecksum 9060AA4A\nromSerial NTR-ABCD-USA\n", read));
    EXPECT_EQ(read.romChecksum, 0x9060AA4Au);
    const std::string savedSerial = loadedRom.serial;
    const u32 savedCrc = loadedRom.crc32;
    loadedRom.serial = "NTR-ABCD-USA";
    loadedRom.crc32 = 0x9060AA4A;
    const struct {
        const char* serial;
        u32 checksum;
        bool other;
    } cases[] = {
        {"NTR-ABCD-USA", 0x9060AA4A, false}, {"", 0, false} /* an old file naming neither */,
        {"NTR-ABCD-USA", 0, false},          {"", 0x9060AA4A, false},
        {"NTR-WXYZ-EUR", 0x9060AA4A, true},  {"NTR-ABCD-USA", 0x12345678, true} /* another dump */,
    };
    for (const auto& c : cases) {
        MovieFile m;
        m.romSerial = c.serial;
        m.romChecksum = c.checksum;
        const std::string warning = Movie_OtherGame(m);
        EXPECT_EQ(!warning.empty(), c.other) << c.serial << " " << c.checksum;
        EXPECT_TRUE(!c.other || warning.find("another ROM") != std::string::npos) << warning;
    }
    loadedRom.serial = savedSerial;
    loadedRom.crc32 = savedCrc;
}

TEST(MovieFile, TruncateAndInsertFrames) {
    MovieFile m;
    m.records.resize(10);
    m.records[9].pad = 1;
    m.InsertFrames(9, 2);
    ASSERT_EQ(m.records.size(), 12u);
    EXPECT_EQ(m.records[11].pad, 1) << "inserted before record 9";
    m.InsertFrames(-1, 3);
    m.InsertFrames(100, 1);
    EXPECT_EQ(m.records.size(), 16u);
    const u32 saved = frameCount;
    frameCount = 5;
    m.TruncateAtCurrentFrame();
    EXPECT_EQ(m.records.size(), 5u);
    frameCount = 20;
    m.TruncateAtCurrentFrame();
    EXPECT_EQ(m.records.size(), 5u) << "never grows";
    frameCount = saved;
}

// The settings taken from the emulator and applied back give the same settings; a movie without
// a recompiler line turns the recompiler off; values the firmware cannot hold are left out.
TEST(MovieSettings, TakenAndAppliedBack) {
    // CoreSettings is not copyable: the fields this test changes.
    const bool jit = coreSettings.jitEnabled, timing = coreSettings.advancedTiming;
    const bool extFirmware = coreSettings.useExtFirmware;
    const u32 blockSize = coreSettings.jitBlockSize;
    const FirmwareUserSettings user = coreSettings.firmwareUserSettings;
    coreSettings.jitEnabled = true;
    coreSettings.jitBlockSize = 33;
    coreSettings.advancedTiming = false;
    coreSettings.useExtFirmware = false;
    coreSettings.firmwareUserSettings.favouriteColour = 3;
    const MovieFile taken = Movie_SettingsFromCore();
    EXPECT_EQ(taken.jitBlockSize, 33);
    EXPECT_EQ(taken.swiFromBios, coreSettings.useExtBios ? (int)coreSettings.swiFromBios : -1);

    MovieFile other;
    other.advancedTiming = 1;
    other.firmNickname = "Movi\xC3\xA9";
    other.firmFavColour = 99;
    other.firmBirthMonth = 4;
    Movie_ApplySettings(other);
    EXPECT_FALSE(coreSettings.jitEnabled) << "no jitBlockSize line";
    EXPECT_TRUE(coreSettings.advancedTiming);
    const FirmwareUserSettings& u = coreSettings.firmwareUserSettings;
    EXPECT_EQ(u.favouriteColour, 3) << "colour 99 does not exist";
    EXPECT_EQ(u.birthdayMonth, 4);
    ASSERT_EQ(u.nicknameLength, 5);
    EXPECT_EQ(u.nickname[4], 0xE9) << "read as UTF-8";

    Movie_ApplySettings(taken);
    EXPECT_TRUE(coreSettings.jitEnabled);
    EXPECT_EQ(coreSettings.jitBlockSize, 33u);
    EXPECT_FALSE(coreSettings.advancedTiming);
    coreSettings.jitEnabled = jit;
    coreSettings.advancedTiming = timing;
    coreSettings.useExtFirmware = extFirmware;
    coreSettings.jitBlockSize = blockSize;
    coreSettings.firmwareUserSettings = user;
}

} // namespace
