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
        rtc.status1 &= 0x0F;
        rtc.dataBytes[0] = rtc.status1;
        break;
    case 1:
        rtc.dataBytes[0] = rtc.status2;
        break;
    case 2: {
        const CalendarTime t = Rtc_GetTimeTicks();
        rtc.dataBytes[0] = Bcd(t.Year() % 100);
        rtc.dataBytes[1] = Bcd(t.Month());
        rtc.dataBytes[2] = Bcd(t.Day());
        rtc.dataBytes[3] = (u8)Rtc_DayOfWeek(t);
        rtc.dataBytes[4] = HourByte(t.Hour());
        rtc.dataBytes[5] = Bcd(t.Minute());
        rtc.dataBytes[6] = Bcd(t.Second());
        break;
    }
    case 3: {
        const CalendarTime t = Rtc_GetTimeTicks();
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
        rtc.status1 = rtc.dataBytes[0];
        break;
    case 1:
        rtc.status2 = rtc.dataBytes[0];
        break;
    case 6:
        rtc.register6 = rtc.dataBytes[0];
        break;
    case 7:
        rtc.register7 = rtc.dataBytes[0];
        break;
    default: // date, time and alarms are not set by the game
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
        if (rtc.bitPosition < 64 && rtc.data) rtc.dataBytes[rtc.bitPosition / 8] |= (u8)(1u << (rtc.bitPosition % 8));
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
