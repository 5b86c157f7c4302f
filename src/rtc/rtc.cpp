#include "rtc/rtc.h"

#include <cstring>
#include "core/io_registers.h"

RtcState rtc;

namespace {

constexpr u8 STATUS1_24_HOUR = 0x02;
constexpr u8 REGISTER_LENGTHS[8] = {8, 8, 56, 24, 0, 24, 8, 8};

u8 Bcd(int n) {
    return (u8)((n / 10) * 16 + n % 10);
}

int FromBcd(u8 b) {
    return (b & 0x0F) <= 9 && (b >> 4) <= 9 ? (b >> 4) * 10 + (b & 0x0F) : -1;
}

// The hour register as written: 0-23 in 24-hour mode; 0-11 with the PM flag in 12-hour mode.
int HourFromByte(u8 b) {
    const int h = FromBcd(b & 0x3F);
    if (h < 0) return -1;
    if (rtc.status1 & STATUS1_24_HOUR) return h < 24 ? h : -1;
    return h < 12 ? h + ((b & 0x40) ? 12 : 0) : -1;
}

int Weekday(const CalendarTime& t) {
    return (Rtc_DayOfWeek(t) + rtc.weekdayOffset) % 7;
}

// The chip's clock set to a date and time (seconds counted from the write on).
void SetChipTime(const CalendarTime& t) {
    const s64 source = Rtc_GetTimeTicks().ticks;
    rtc.clockOffset = t.ticks - (source - source % CalendarTime::TICKS_PER_SECOND);
}

// A date and time write: values out of their BCD ranges leave the clock as it was.
void WriteDateTime(const u8* b) {
    const int year = FromBcd(b[0]), month = FromBcd(b[1] & 0x1F), day = FromBcd(b[2] & 0x3F);
    const int hour = HourFromByte(b[4]), minute = FromBcd(b[5] & 0x7F), second = FromBcd(b[6] & 0x7F);
    if (year < 0 || month < 1 || month > 12 || day < 1 ||
        day > CalendarTime::DaysInMonth(2000 + year, month) || hour < 0 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return;
    const CalendarTime t(2000 + year, month, day, hour, minute, second);
    SetChipTime(t);
    rtc.weekdayOffset = (u8)(((b[3] & 7) % 7 - Rtc_DayOfWeek(t) + 7) % 7);
}

void WriteTime(const u8* b) {
    const int hour = HourFromByte(b[0]), minute = FromBcd(b[1] & 0x7F), second = FromBcd(b[2] & 0x7F);
    if (hour < 0 || minute < 0 || minute > 59 || second < 0 || second > 59) return;
    const CalendarTime now = Rtc_ChipTime();
    SetChipTime(CalendarTime(now.Year(), now.Month(), now.Day(), hour, minute, second));
}

// The reset bit: every register to zero (12-hour mode), the clock to 2000-01-01 00:00:00 with day
// of the week 0.
void ResetChip() {
    rtc.status1 = rtc.status2 = rtc.register6 = rtc.register7 = 0;
    const CalendarTime start(2000, 1, 1);
    SetChipTime(start);
    rtc.weekdayOffset = (u8)((7 - Rtc_DayOfWeek(start)) % 7);
}

bool DataBit(u32 n) {
    return (rtc.dataBytes[n / 8] >> (n % 8)) & 1;
}

// The PM flag follows the hour of the day in both modes; 12-hour mode reduces only the digits.
u8 HourByte(int hour) {
    const int shown = (rtc.status1 & STATUS1_24_HOUR) ? hour : hour % 12;
    return (u8)(Bcd(shown) | (hour >= 12 ? 0x40 : 0));
}

void PrepareRead() {
    std::memset(rtc.dataBytes, 0, sizeof(rtc.dataBytes));
    switch (rtc.command >> 1) {
    case 0:
        // The interrupt and power flags read once, then clear.
        rtc.dataBytes[0] = rtc.status1;
        rtc.status1 &= 0x0F;
        break;
    case 1:
        rtc.dataBytes[0] = rtc.status2;
        break;
    case 2: {
        const CalendarTime t = Rtc_ChipTime();
        rtc.dataBytes[0] = Bcd(t.Year() % 100);
        rtc.dataBytes[1] = Bcd(t.Month());
        rtc.dataBytes[2] = Bcd(t.Day());
        rtc.dataBytes[3] = (u8)Weekday(t);
        rtc.dataBytes[4] = HourByte(t.Hour());
        rtc.dataBytes[5] = Bcd(t.Minute());
        rtc.dataBytes[6] = Bcd(t.Second());
        break;
    }
    case 3: {
        const CalendarTime t = Rtc_ChipTime();
        rtc.dataBytes[0] = HourByte(t.Hour());
        rtc.dataBytes[1] = Bcd(t.Minute());
        rtc.dataBytes[2] = Bcd(t.Second());
        break;
    }
    case 6:
        rtc.dataBytes[0] = rtc.register6;
        break;
    case 7:
        rtc.dataBytes[0] = rtc.register7;
        break;
    default: // the alarm registers read zeros
        break;
    }
}

void StoreWrite() {
    switch (rtc.command >> 1) {
    case 0:
        // Bit 0 resets the chip and is not kept; the flags (bits 4-7) are the chip's own.
        if (rtc.dataBytes[0] & 1) ResetChip();
        rtc.status1 = (u8)((rtc.status1 & 0xF0) | (rtc.dataBytes[0] & 0x0E));
        break;
    case 1:
        rtc.status2 = rtc.dataBytes[0];
        break;
    case 2:
        WriteDateTime(rtc.dataBytes);
        break;
    case 3:
        WriteTime(rtc.dataBytes);
        break;
    case 6:
        rtc.register6 = rtc.dataBytes[0];
        break;
    case 7:
        rtc.register7 = rtc.dataBytes[0];
        break;
    default: // the alarms are not kept
        break;
    }
}

u8 DecodeCommand(u8 raw) {
    if ((raw & 0x0F) != 0x06) return raw & 0x0F;
    // Sent most significant bit first: the command sits reversed in the high nibble.
    return (u8)(((raw >> 7) & 1) | ((raw >> 5) & 2) | ((raw >> 3) & 4) | ((raw >> 1) & 8));
}

void ReceiveCommandBit() {
    if (!rtc.select) {
        rtc.state = RTC_STATE_IDLE;
        return;
    }
    const bool take = rtc.dataDirection ? rtc.clock == 0 : rtc.clock == 1;
    if (!take || rtc.bitPosition >= 8) return;
    rtc.command = (u8)(rtc.command | (rtc.data << rtc.bitPosition));
    rtc.bitPosition++;
    if (rtc.bitPosition != 8) return;
    rtc.command = DecodeCommand(rtc.command);
    if (!(rtc.previousClock == 1 && rtc.clock == 0)) return;
    rtc.bitPosition = 0;
    if (rtc.command == 8 || rtc.command == 9) rtc.registerLengths[4] = (rtc.status2 & 0x0F) == 4 ? 24 : 8;
    if (rtc.command & 1) {
        PrepareRead();
        rtc.state = RTC_STATE_READ_DATA;
    } else {
        std::memset(rtc.dataBytes, 0, sizeof(rtc.dataBytes));
        rtc.state = RTC_STATE_WRITE_DATA;
    }
}

} // namespace

void Rtc_Reset() {
    std::memset(&rtc, 0, sizeof(rtc));
    std::memcpy(rtc.registerLengths, REGISTER_LENGTHS, sizeof(REGISTER_LENGTHS));
    rtc.status1 = STATUS1_24_HOUR;
}

void Rtc_SerialWrite(u16 v) {
    rtc.dataDirection = (v & RTC_DATA_OUT) ? 1 : 0;
    rtc.data = rtc.dataDirection ? (u8)(v & RTC_DATA) : rtc.previousData;
    rtc.clock = (v & RTC_CLOCK_OUT) ? (u8)((v & RTC_CLOCK) >> 1) : rtc.previousClock;
    rtc.select = (v & RTC_SELECT_OUT) ? (u8)((v & RTC_SELECT) >> 2) : rtc.previousSelect;
    const bool falling = rtc.previousClock == 1 && rtc.clock == 0;
    const u8 length = rtc.registerLengths[(rtc.command >> 1) & 7];

    switch (rtc.state) {
    case RTC_STATE_IDLE:
        if (rtc.previousSelect == 0 && rtc.select == 1 && rtc.previousClock == 1 && rtc.clock == 1) {
            rtc.state = RTC_STATE_COMMAND;
            rtc.bitPosition = 0;
            rtc.command = 0;
        }
        break;
    case RTC_STATE_COMMAND:
        ReceiveCommandBit();
        break;
    case RTC_STATE_WRITE_DATA:
        // Chip select low ends any transfer on the chip, also one cut short.
        if (!rtc.select) {
            rtc.state = RTC_STATE_IDLE;
            break;
        }
        if (!falling) break;
        if (rtc.bitPosition < 64 && rtc.data)
            rtc.dataBytes[rtc.bitPosition / 8] |= (u8)(1u << (rtc.bitPosition % 8));
        rtc.bitPosition++;
        if (rtc.bitPosition >= length) {
            StoreWrite();
            rtc.state = RTC_STATE_IDLE;
        }
        break;
    case RTC_STATE_READ_DATA:
        if (!rtc.select) {
            rtc.state = RTC_STATE_IDLE;
            break;
        }
        if (!falling) break;
        rtc.portOutput = (u16)((v & ~RTC_DATA) | (rtc.bitPosition < 64 && DataBit(rtc.bitPosition) ? 1 : 0));
        rtc.bitPosition++;
        if (rtc.bitPosition >= length || !(v & RTC_SELECT)) rtc.state = RTC_STATE_IDLE;
        break;
    default:
        rtc.state = RTC_STATE_IDLE;
        break;
    }

    rtc.previousData = rtc.data;
    rtc.previousSelect = rtc.select;
    rtc.previousClock = rtc.clock;
}

u16 Rtc_ReadPort() {
    return rtc.portOutput;
}
