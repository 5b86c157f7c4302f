/*
 * Checks the text and value conversions in utils: UTF-8 to UTF-16 and back, byte arrays to text
 * and back, GUID text, and calendar arithmetic on ticks. Each area is held to fixed expected
 * values, and round trips cover inputs too many to list. The decoding tests give the callee a
 * buffer longer than the length they state and fill it with 0xEE, so a write past that length
 * shows as a changed byte. The calendar tests rest on one day count that is 0 on 1 January of year
 * 1 and becomes ticks by multiplying with TICKS_PER_DAY.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "utils/calendar_time.h"
#include "utils/guid.h"
#include "utils/strings.h"

namespace {

TEST(Utf8, RoundTripsIncludingCharactersBeyondTheBasicPlane) {
    // The samples use sequences of one to four bytes, up to U+10FFFF, the last code point, and the
    // empty string.
    const std::string samples[] = {"",
                                   "plain",
                                   "caf\xC3\xA9",
                                   "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88",
                                   "emoji \xF0\x9F\x98\x80!",
                                   "\xF4\x8F\xBF\xBF"};
    for (const std::string& s : samples)
        EXPECT_EQ(Str_WideToUtf8(Str_Utf8ToWide(s)), s) << s;

    const std::u16string w = Str_Utf8ToWide("\xF0\x9F\x98\x80"); // U+1F600
    // A code point above U+FFFF becomes two units. 0x1F600 - 0x10000 is 0xF600; its top ten bits,
    // 0x3D, give 0xD83D and its low ten, 0x200, give 0xDE00.
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0], 0xD83D);
    EXPECT_EQ(w[1], 0xDE00);
}

TEST(Utf8, StopsAtBadLeadByteOrTruncatedSequence) {
    // The literal is split because a hex escape takes every hex digit after it, so "\xFFcd" would
    // be read as one escape. Conversion ends at the bad byte and keeps what came before; "cd" is
    // not picked up again.
    EXPECT_EQ(Str_Utf8ToWide("ab\xFF"
                             "cd"),
              u"ab");
    // Two bytes of a three-byte sequence produce no unit at all, not a replacement character.
    EXPECT_EQ(Str_Utf8ToWide("ab\xE3\x83"), u"ab");
    EXPECT_EQ(Str_Utf8ToWide("x\xF0\x9F\x98"), u"x");
    // A lone surrogate cannot be written as UTF-8.
    EXPECT_EQ(Str_WideToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(ByteEncoding, EncodeForms) {
    const u8 one[] = {200};
    const u8 two[] = {0x34, 0x12};
    const u8 four[] = {0x78, 0x56, 0x34, 0x12};
    const u8 three[] = {'M', 'a', 'n'};
    // One, two and four bytes are written as an unsigned little-endian decimal: 0x34, 0x12 is
    // 0x1234, which is 4660. Other lengths take the base64 form.
    EXPECT_EQ(Str_EncodeBytes(one, 1), "200");
    EXPECT_EQ(Str_EncodeBytes(two, 2), "4660");
    EXPECT_EQ(Str_EncodeBytes(four, 4), "305419896");
    EXPECT_EQ(Str_EncodeBytes(three, 3), "base64:TWFu");
    const u8 five[] = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(Str_EncodeBytes(five, 5), "base64:aGVsbG8=");
    // Zero bytes still give the prefix, so the empty value stays distinct from the empty string,
    // which the decoder refuses.
    EXPECT_EQ(Str_EncodeBytes(three, 0), "base64:");
}

TEST(ByteEncoding, RoundTripEveryLength) {
    std::vector<u8> data(40);
    // The step 37 is odd, so the 40 values all differ modulo 256 and a swapped or shifted byte
    // would show.
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<u8>(i * 37 + 5);
    for (size_t len = 0; len <= data.size(); len++) {
        const std::string text = Str_EncodeBytes(data.data(), len);
        // One spare byte marks the end, and it also keeps the vector non-empty when len is 0.
        std::vector<u8> back(len + 1, 0xEE);
        ASSERT_TRUE(Str_DecodeBytes(text, back.data(), len)) << text;
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + len, back.begin())) << len;
        EXPECT_EQ(back[len], 0xEE) << "wrote past the buffer at length " << len;
    }
}

TEST(ByteEncoding, DecodeNeverWritesPastTheBuffer) {
    // The length is the exact size of the destination. Only a short hex value is filled up with
    // zeros; base64 must match the length exactly, and a decimal must fit its width, so 70000
    // fails for two bytes, whose largest value is 65535.
    struct Case {
        const char* text;
        size_t length;
        bool ok;
        std::vector<u8> expect;
    } cases[] = {
        {"0x0102", 2, true, {1, 2}},
        {"0x01", 3, true, {1, 0, 0}}, // shorter hex value: rest zero
        {"0x010203", 2, false, {}},   // longer than the buffer
        {"0x0", 1, false, {}},        // odd digit count
        {"0xZZ", 1, false, {}},
        {"base64:TWFu", 3, true, {'M', 'a', 'n'}},
        {"base64:TWFu", 2, false, {}}, // would not fit
        {"base64:TWFu", 4, false, {}}, // too short for the buffer
        {"base64:TW=u", 3, false, {}}, // padding in the middle
        {"base64:T", 1, false, {}},
        {"4660", 2, true, {0x34, 0x12}},
        {"70000", 2, false, {}}, // does not fit 16 bits
        {"-1", 1, true, {0xFF}},
        {"12x", 4, false, {}},
        {"", 4, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<u8> buf(c.length + 4, 0xEE);
        EXPECT_EQ(Str_DecodeBytes(c.text, buf.data(), c.length), c.ok) << c.text;
        // The contents are compared only on success; after a failure just the bytes beyond the
        // length are held to a value.
        if (c.ok) {
            EXPECT_EQ(std::vector<u8>(buf.begin(), buf.begin() + c.length), c.expect) << c.text;
        }
        for (size_t i = c.length; i < buf.size(); i++)
            EXPECT_EQ(buf[i], 0xEE) << c.text;
    }
    // Eight characters make two groups of three bytes, less two for the padding, so 4. Without the
    // prefix, or with characters outside the alphabet, the answer is -1.
    EXPECT_EQ(Str_Base64DecodedLength("base64:TWFuTQ=="), 4);
    EXPECT_EQ(Str_Base64DecodedLength("TWFu"), -1);
    EXPECT_EQ(Str_Base64DecodedLength("base64:@@@@"), -1);
}

TEST(GuidText, FormatAndParse) {
    Guid g;
    for (int i = 0; i < 16; i++)
        g.bytes[i] = static_cast<u8>(i * 16 + 1);
    // The bytes run 01, 11, 21 and so on to F1. The first three groups print with their bytes
    // reversed, so 01 11 21 31 reads 31211101, while the last eight bytes keep their order.
    EXPECT_EQ(g.ToString(), "31211101-5141-7161-8191-A1B1C1D1E1F1");
    Guid back;
    ASSERT_TRUE(Guid::Parse(g.ToString(), back));
    EXPECT_EQ(back, g);
    ASSERT_TRUE(Guid::Parse("31211101-5141-7161-8191-a1b1c1d1e1f1", back));
    EXPECT_EQ(back, g);

    // A failed parse must leave the output as it was, so the same value is compared after each bad
    // text: empty, one digit short, one too many, a non-hex digit, a wrong separator.
    const Guid before = back;
    for (const char* bad :
         {"", "31211101-5141-7161-8191-A1B1C1D1E1F", "31211101-5141-7161-8191-A1B1C1D1E1F1X",
          "31211101-5141-7161-8191-A1B1C1D1E1FG", "31211101+5141-7161-8191-A1B1C1D1E1F1"}) {
        EXPECT_FALSE(Guid::Parse(bad, back)) << bad;
        EXPECT_EQ(back, before);
    }
    EXPECT_NE(Guid::Generate(), Guid::Generate());
}

TEST(Calendar, KnownDates) {
    struct Case {
        int y, m, d;
        s64 days;
        int weekday; // 0 = Sunday
    } cases[] = {
        {1, 1, 1, 0, 1},           {1, 12, 31, 364, 1},     {4, 3, 1, 1155, 1},
        {1900, 3, 1, 693654, 4},   {1970, 1, 1, 719162, 4}, {2000, 2, 29, 730178, 2},
        {2000, 12, 31, 730484, 0}, {2009, 1, 1, 733407, 4}, {2024, 12, 31, 739250, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CalendarTime::DaysBeforeDate(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
        // Five hours are added so the date parts are also read from a tick count that is not at
        // midnight.
        const s64 ticks = c.days * CalendarTime::TICKS_PER_DAY + 5 * 3600 * CalendarTime::TICKS_PER_SECOND;
        EXPECT_EQ(CalendarTime::GetDatePart(ticks, CalendarTime::YEAR), c.y);
        EXPECT_EQ(CalendarTime::GetDatePart(ticks, CalendarTime::MONTH), c.m);
        EXPECT_EQ(CalendarTime::GetDatePart(ticks, CalendarTime::DAY), c.d);
        EXPECT_EQ(CalendarTime(ticks).DayOfWeek(), c.weekday) << c.y;
        EXPECT_EQ(CalendarTime(ticks).Hour(), 5);
    }
}

TEST(Calendar, EveryDayOfFourHundredYearsRoundTrips) {
    // These 400 years hold one full leap cycle: 1600 is a leap year, while 1700, 1800 and 1900 are
    // not. The running day is never recomputed inside the loops, so one wrong month length would
    // shift each later date.
    s64 day = CalendarTime::DaysBeforeDate(1600, 1, 1);
    for (int y = 1600; y < 2000; y++)
        for (int m = 1; m <= 12; m++)
            for (int d = 1; d <= CalendarTime::DaysInMonth(y, m); d++, day++) {
                ASSERT_EQ(CalendarTime::DaysBeforeDate(y, m, d), day);
                const s64 t = day * CalendarTime::TICKS_PER_DAY;
                ASSERT_EQ(CalendarTime::GetDatePart(t, CalendarTime::YEAR), y);
                ASSERT_EQ(CalendarTime::GetDatePart(t, CalendarTime::MONTH), m);
                ASSERT_EQ(CalendarTime::GetDatePart(t, CalendarTime::DAY), d) << y << "-" << m;
            }
    const CalendarTime t(2023, 7, 9, 13, 45, 59);
    EXPECT_EQ(t.Minute(), 45);
    EXPECT_EQ(t.Second(), 59);
    // The day of the year counts from 1: the six months before July 2023 have 181 days, and 9 more
    // make 190.
    EXPECT_EQ(CalendarTime::GetDatePart(t.ticks, CalendarTime::DAY_OF_YEAR), 190);
}

} // namespace
