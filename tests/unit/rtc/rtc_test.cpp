// The clock's serial protocol driven bit by bit as the ARM7 does, against the chip's rules:
// LSB-first data, BCD date and time, status registers, storage and alarm registers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/machine.h"
#include "core/settings.h"
#include "movie/movie.h"
#include "rtc/rtc.h"
#include "system/system.h"
#include "utils/emufile.h"

namespace {

// Port bits: data, clock, select and their three direction bits.
constexpr u16 SIO = 1, SCK = 2, CS = 4, SIO_OUT = 0x10, SCK_OUT = 0x20, CS_OUT = 0x40;

class RtcTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetDefaultSettings();
        movieMode = MOVIEMODE_INACTIVE;
        frameCount = 0;
        Rtc_Reset();
        Rtc_SetFixedStartTime(CalendarTime(2009, 1, 1, 15, 4, 5).ticks);
    }
    void TearDown() override {
        Rtc_ClearFixedStartTime();
        movieMode = MOVIEMODE_INACTIVE;
    }

    static void Begin() {
        Rtc_SerialWrite(SCK | SCK_OUT | CS_OUT | SIO_OUT);
        Rtc_SerialWrite(CS | SCK | SCK_OUT | CS_OUT | SIO_OUT);
    }
    static void End() { Rtc_SerialWrite(SCK | SCK_OUT | CS_OUT | SIO_OUT); }
    // Bits in the order given: data set with the clock low, then the clock raised.
    static void SendBits(u32 value, int count, bool msbFirst) {
        for (int i = 0; i < count; i++) {
            const int bit = msbFirst ? count - 1 - i : i;
            const u16 d = (value >> bit) & 1 ? SIO : 0;
            Rtc_SerialWrite(CS | d | SIO_OUT | SCK_OUT | CS_OUT);
            Rtc_SerialWrite(CS | SCK | d | SIO_OUT | SCK_OUT | CS_OUT);
        }
    }
    static u8 ReadByte() {
        u8 v = 0;
        for (int i = 0; i < 8; i++) {
            Rtc_SerialWrite(CS | SCK_OUT | CS_OUT);
            Rtc_SerialWrite(CS | SCK | SCK_OUT | CS_OUT);
            v = (u8)(v | (Rtc_ReadPort() & SIO) << i);
        }
        return v;
    }
    // A command byte in the chip's own form (fixed code 0110 in the high nibble, sent MSB first).
    static std::vector<u8> Read(u8 command, int bytes) {
        Begin();
        SendBits(command, 8, true);
        std::vector<u8> out;
        for (int i = 0; i < bytes; i++)
            out.push_back(ReadByte());
        End();
        return out;
    }
    static void Write(u8 command, std::initializer_list<u8> bytes) {
        Begin();
        SendBits(command, 8, true);
        for (u8 b : bytes)
            SendBits(b, 8, false);
        End();
    }
};

// Commands as the chip's data sheet numbers them, register r: write 0x60 | r << 1, read | 1.
constexpr u8 STATUS1 = 0x60, STATUS2 = 0x62, DATETIME = 0x64, TIME = 0x66, ALARM1 = 0x68, ALARM2 = 0x6A,
             REG6 = 0x6C, REG7 = 0x6E, READ = 0x01;

TEST_F(RtcTest, CommandBytesDecodeInEitherBitOrder) {
    struct Case {
        u8 raw; // as received, first bit in bit 0
        u8 command;
    } cases[] = {{0x86, 1}, {0xA6, 5}, {0x65, 5}, {0x0F, 0x0F}, {0xE6, 7}};
    for (const Case& c : cases) {
        Rtc_Reset();
        Begin();
        SendBits(c.raw, 8, false);
        EXPECT_EQ(rtc.command, c.command) << std::hex << (int)c.raw;
        End();
    }
}

TEST_F(RtcTest, StatusRegistersAfterResetAndTheirReadSideEffect) {
    EXPECT_EQ(Read(STATUS1 | READ, 1), (std::vector<u8>{0x02})) << "24-hour mode after reset";
    Write(STATUS1, {0xF2});
    EXPECT_EQ(Read(STATUS1 | READ, 1), (std::vector<u8>{0x02})) << "bits 4-7 clear on read";
    EXPECT_EQ(rtc.status1, 0x02);
    Write(STATUS2, {0x41});
    EXPECT_EQ(Read(STATUS2 | READ, 1), (std::vector<u8>{0x41}));
    Write(REG6, {0x5A});
    Write(REG7, {0xC3});
    EXPECT_EQ(Read(REG6 | READ, 1), (std::vector<u8>{0x5A}));
    EXPECT_EQ(Read(REG7 | READ, 1), (std::vector<u8>{0xC3}));
}

TEST_F(RtcTest, DateAndTimeReadInBcd) {
    // 2009-01-01 was a Thursday (day 4 counting Sunday as 0); 15 h carries the PM flag 0x40.
    EXPECT_EQ(Read(DATETIME | READ, 7), (std::vector<u8>{0x09, 0x01, 0x01, 0x04, 0x55, 0x04, 0x05}));
    EXPECT_EQ(Read(TIME | READ, 3), (std::vector<u8>{0x55, 0x04, 0x05}));
    Rtc_SetFixedStartTime(CalendarTime(2099, 12, 31, 23, 59, 58).ticks);
    EXPECT_EQ(Read(DATETIME | READ, 7), (std::vector<u8>{0x99, 0x12, 0x31, 0x04, 0x63, 0x59, 0x58}));
}

TEST_F(RtcTest, TwelveHourModeReducesTheHourAndKeepsThePmFlag) {
    struct Case {
        int hour;
        u8 in24, in12;
    } cases[] = {{0, 0x00, 0x00}, {11, 0x11, 0x11}, {12, 0x52, 0x40}, {15, 0x55, 0x43}, {23, 0x63, 0x51}};
    for (const Case& c : cases) {
        Rtc_SetFixedStartTime(CalendarTime(2020, 6, 1, c.hour, 0, 0).ticks);
        Write(STATUS1, {0x02});
        EXPECT_EQ(Read(TIME | READ, 1)[0], c.in24) << c.hour;
        Write(STATUS1, {0x00});
        EXPECT_EQ(Read(TIME | READ, 1)[0], c.in12) << c.hour;
    }
}

// Date and time are read/write: the clock runs on from what the program set, keeps the day of the
// week it gave (the numbering is the program's), takes 12-hour hours with the PM flag, and leaves
// values outside their BCD ranges unwritten.
TEST_F(RtcTest, WrittenDateAndTimeRunOnFromTheWrite) {
    struct Case {
        const char* what;
        u8 status1;
        std::vector<u8> write; // command, then its bytes
        std::vector<u8> read;  // date and time read right after, in 24-hour mode
    } cases[] = {
        {"date and time",
         0x02,
         {DATETIME, 0x24, 0x01, 0x01, 0x00, 0x12, 0x00, 0x14},
         {0x24, 0x01, 0x01, 0x00, 0x52, 0x00, 0x14}},
        {"12-hour mode, 3 PM",
         0x00,
         {DATETIME, 0x24, 0x02, 0x29, 0x04, 0x43, 0x30, 0x00},
         {0x24, 0x02, 0x29, 0x04, 0x55, 0x30, 0x00}},
        {"time only: the date stays",
         0x02,
         {TIME, 0x23, 0x59, 0x58},
         {0x09, 0x01, 0x01, 0x04, 0x63, 0x59, 0x58}},
        {"month 13: not written",
         0x02,
         {DATETIME, 0x24, 0x13, 0x01, 0x00, 0x12, 0x00, 0x00},
         {0x09, 0x01, 0x01, 0x04, 0x55, 0x04, 0x05}},
        {"2023-02-29: not written",
         0x02,
         {DATETIME, 0x23, 0x02, 0x29, 0x00, 0x12, 0x00, 0x00},
         {0x09, 0x01, 0x01, 0x04, 0x55, 0x04, 0x05}},
        {"hour 0x1A: not written",
         0x02,
         {TIME, 0x1A, 0x00, 0x00},
         {0x09, 0x01, 0x01, 0x04, 0x55, 0x04, 0x05}},
    };
    for (const Case& c : cases) {
        Rtc_Reset();
        Write(STATUS1, {c.status1});
        Begin();
        for (size_t i = 0; i < c.write.size(); ++i)
            SendBits(c.write[i], 8, i == 0);
        End();
        Write(STATUS1, {0x02});
        EXPECT_EQ(Read(DATETIME | READ, 7), c.read) << c.what;
    }
    // The set clock runs on with the emulated time, and a savestate keeps it.
    Rtc_Reset();
    Write(DATETIME, {0x24, 0x01, 0x01, 0x00, 0x12, 0x00, 0x14});
    frameCount = 600; // 10.02 emulated seconds
    EXPECT_EQ(Read(DATETIME | READ, 7), (std::vector<u8>{0x24, 0x01, 0x01, 0x00, 0x52, 0x00, 0x24}));
    EMUFILE_MEMORY os;
    Rtc_SaveState(os);
    std::vector<u8> bytes(os.Data(), os.Data() + os.Size());
    Rtc_Reset();
    EMUFILE_MEMORY is(bytes.data(), (s32)bytes.size());
    ASSERT_TRUE(Rtc_LoadState(is, (u32)bytes.size()));
    EXPECT_EQ(Read(DATETIME | READ, 7), (std::vector<u8>{0x24, 0x01, 0x01, 0x00, 0x52, 0x00, 0x24}));
    // A state whose set clock lies centuries away (past the calendar's years) is refused.
    rtc.clockOffset = INT64_MAX / 2;
    EMUFILE_MEMORY bad;
    Rtc_SaveState(bad);
    std::vector<u8> badBytes(bad.Data(), bad.Data() + bad.Size());
    EMUFILE_MEMORY bis(badBytes.data(), (s32)badBytes.size());
    EXPECT_FALSE(Rtc_LoadState(bis, (u32)badBytes.size()));
    EXPECT_EQ(rtc.clockOffset, 0);
}

// Status 1 bit 0 resets the chip: every register zero (12-hour mode), 2000-01-01 00:00:00, day 0;
// the bit itself is not kept.
TEST_F(RtcTest, TheResetBitClearsTheChip) {
    Write(STATUS2, {0x41});
    Write(REG7, {0x5A});
    Write(STATUS1, {0x03});
    EXPECT_EQ(Read(STATUS1 | READ, 1), (std::vector<u8>{0x02})) << "the mode bit written with it stays";
    EXPECT_EQ(Read(STATUS2 | READ, 1), (std::vector<u8>{0x00}));
    EXPECT_EQ(Read(REG7 | READ, 1), (std::vector<u8>{0x00}));
    EXPECT_EQ(Read(DATETIME | READ, 7), (std::vector<u8>{0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00}));
    Write(STATUS1, {0x01});
    EXPECT_EQ(Read(STATUS1 | READ, 1), (std::vector<u8>{0x00})) << "12-hour mode";
}

TEST_F(RtcTest, AlarmsReadZerosAndIgnoreWrites) {
    Write(ALARM2, {0x81, 0x92, 0xA3});
    EXPECT_EQ(Read(ALARM2 | READ, 3), (std::vector<u8>{0, 0, 0}));
    // Register 4 is 8 bits long unless status 2 selects the alarm (mode 4), then 24.
    Read(ALARM1 | READ, 1);
    EXPECT_EQ(rtc.registerLengths[4], 8);
    Write(STATUS2, {0x04});
    Read(ALARM1 | READ, 3);
    EXPECT_EQ(rtc.registerLengths[4], 24);
}

TEST_F(RtcTest, AWriteRightAfterADateReadStartsFromClearedData) {
    Write(STATUS2, {0x7F});
    Read(DATETIME | READ, 7);
    Write(STATUS2, {0x00});
    EXPECT_EQ(rtc.status2, 0x00);
}

TEST_F(RtcTest, ChipSelectLowDuringTheCommandReturnsToIdle) {
    Begin();
    SendBits(STATUS1 | READ, 4, true);
    Rtc_SerialWrite(SCK_OUT | CS_OUT | SIO_OUT);
    Rtc_SerialWrite(SCK_OUT | CS_OUT | SIO_OUT);
    EXPECT_EQ(rtc.state, RTC_STATE_IDLE);
}

TEST_F(RtcTest, ChipSelectLowEndsATransferCutShort) {
    EXPECT_EQ(Read(DATETIME | READ, 2), (std::vector<u8>{0x09, 0x01}));
    EXPECT_EQ(rtc.state, RTC_STATE_IDLE);
    Begin();
    SendBits(STATUS2, 8, true);
    SendBits(0x5, 4, false);
    End();
    EXPECT_EQ(rtc.state, RTC_STATE_IDLE);
    EXPECT_EQ(Read(STATUS1 | READ, 1), (std::vector<u8>{0x02})) << "the next transfer starts cleanly";
}

TEST_F(RtcTest, MovieTimeFollowsTheFrameCounter) {
    Rtc_ClearFixedStartTime();
    const s64 start = CalendarTime(2010, 5, 5, 10, 0, 0).ticks;
    Rtc_SetMovieClockStart(start);
    Rtc_SetMovieClockSource([] { return true; }); // a movie plays
    struct Case {
        u32 frame;
        s64 seconds;
    } cases[] = {{0, 0}, {3589, 59}, {3590, 60}, {3600, 60}};
    for (const Case& c : cases) {
        frameCount = c.frame;
        EXPECT_EQ(Rtc_GetTimeTicks().ticks, start + c.seconds * CalendarTime::TICKS_PER_SECOND) << c.frame;
    }
    Rtc_SetMovieClockSource(nullptr);
}

TEST_F(RtcTest, HostTimeTakesTheHourOffset) {
    Rtc_ClearFixedStartTime();
    coreSettings.rtcHourOffset = 5;
    const s64 before = CalendarTime::Now().ticks;
    const s64 got = Rtc_GetTimeTicks().ticks;
    const s64 after = CalendarTime::Now().ticks;
    const s64 hours5 = 5 * 3600 * CalendarTime::TICKS_PER_SECOND;
    EXPECT_GE(got, before + hours5);
    EXPECT_LE(got, after + hours5);
}

TEST_F(RtcTest, FormatsTheDisplayLine) {
    char text[25];
    Rtc_SetFixedStartTime(CalendarTime(2009, 1, 1, 0, 0, 0).ticks);
    Rtc_FormatTime(text);
    EXPECT_STREQ(text, "2009-JAN-01 Thu 00:00:00");
    Rtc_SetFixedStartTime(CalendarTime(2024, 12, 31, 23, 5, 9).ticks);
    Rtc_FormatTime(text);
    EXPECT_STREQ(text, "2024-DEC-31 Tue 23:05:09");
}

TEST_F(RtcTest, SavestateRoundTripsAndRefusesUnusablePositions) {
    Begin();
    SendBits(DATETIME | READ, 8, true);
    ReadByte();
    const RtcState mid = rtc;
    EMUFILE_MEMORY os;
    Rtc_SaveState(os);
    std::vector<u8> bytes(os.Data(), os.Data() + os.Size());

    Rtc_Reset();
    EMUFILE_MEMORY is(bytes.data(), (s32)bytes.size());
    ASSERT_TRUE(Rtc_LoadState(is, (u32)bytes.size()));
    EXPECT_EQ(std::memcmp(&rtc, &mid, sizeof(rtc)), 0);
    EXPECT_EQ(ReadByte(), 0x01) << "the transfer goes on where it was saved";

    rtc.bitPosition = 200;
    EMUFILE_MEMORY bad;
    Rtc_SaveState(bad);
    std::vector<u8> badBytes(bad.Data(), bad.Data() + bad.Size());
    EMUFILE_MEMORY bis(badBytes.data(), (s32)badBytes.size());
    EXPECT_FALSE(Rtc_LoadState(bis, (u32)badBytes.size()));
    EXPECT_EQ(rtc.state, RTC_STATE_IDLE);
    EXPECT_EQ(rtc.status1, 0x02);
}

} // namespace
