// The movie document: header keys, text and binary records, and what the reader refuses.
#include <gtest/gtest.h>

#include <string>

#include "movie/movie_file.h"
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
    ASSERT_TRUE(ReadText("version 2\nfirmMessage \nromSerial ABC\nnewerKey 5\n|2|R...........x1 2 1 3|\n", m));
    EXPECT_EQ(m.firmMessage, "");
    EXPECT_EQ(m.romSerial, "ABC");
    ASSERT_EQ(m.records.size(), 1u);
    EXPECT_EQ(m.records[0].pad, 0x1001);
    EXPECT_EQ(m.records[0].commands, 2);
    EXPECT_EQ(m.records[0].touchX, 1);
    EXPECT_EQ(m.records[0].touchY, 2);
    EXPECT_EQ(m.records[0].touch, 1);
    EXPECT_EQ(m.records[0].micSample, 3);
    // A later version line naming another version is ignored, so the movie writes back readable.
    MovieFile v;
    ASSERT_TRUE(ReadText("version 2\nversion 91300\n", v));
    EXPECT_EQ(v.version, 2);
    // Binary records: a remainder short of 6 bytes is ignored.
    MovieFile b;
    const std::string bin = std::string("version 2\nbinary 1\n|") + std::string("\x01\x34\x12\x05\x06\x01\x09", 7);
    ASSERT_TRUE(ReadText(bin, b));
    ASSERT_EQ(b.records.size(), 1u);
    EXPECT_EQ(b.records[0].pad, 0x1234);
    EXPECT_EQ(b.records[0].commands, 1);
}

} // namespace
