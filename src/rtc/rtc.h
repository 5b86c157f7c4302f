#pragma once
// The serial real-time clock on the ARM7's clock port (0x04000138): the bit-serial protocol,
// its status and storage registers and the date and time it reports.
#include "types.h"
#include "utils/calendar_time.h"

class EMUFILE;

struct RtcState {
    u8 status1;
    u8 status2;
    u8 register6;
    u8 register7;
    u8 previousClock;
    u8 previousSelect;
    u8 previousData;
    u8 clock;
    u8 select;
    u8 data;
    u8 dataDirection;
    u16 portOutput;
    u8 command;
    u8 state;
    u8 bitPosition;
    u8 dataBytes[8];
    u8 registerLengths[8];
    // A date or time the program wrote: its distance from the clock's source (ticks), and the day
    // of the week it gave against the one that date has (its own numbering is kept).
    s64 clockOffset;
    u8 weekdayOffset;
};

enum RtcTransferState : u8 {
    RTC_STATE_IDLE = 0,
    RTC_STATE_COMMAND = 1,
    RTC_STATE_WRITE_DATA = 3,
    RTC_STATE_READ_DATA = 4,
};

extern RtcState rtc;

void Rtc_Reset();
// Every ARM7 write of the clock port.
void Rtc_SerialWrite(u16 value);
// What a read of the port gives.
u16 Rtc_ReadPort();

// The time the chip reads: the clock's time plus what the program set.
CalendarTime Rtc_ChipTime();
// The clock's time: the host's local time plus the core settings' hour offset; while a movie
// runs, the movie's clock start plus the emulated time; with a fixed start time set, that start
// plus the emulated time (so runs read the same clock).
CalendarTime Rtc_GetTimeTicks();
// "2009-JAN-01 Thu 00:00:00"; the buffer holds at least 25 bytes.
void Rtc_FormatTime(char* text);

// The movie's clock start, read while a movie is active.
void Rtc_SetMovieClockStart(s64 ticks);
// Set from above: whether the movie's clock runs (then the time is its start plus the frames).
void Rtc_SetMovieClockSource(bool (*active)());
// A fixed start time for deterministic runs; ClearFixedStartTime returns to the host clock.
void Rtc_SetFixedStartTime(s64 ticks);
void Rtc_ClearFixedStartTime();

// Emulated seconds since the reset (or the movie's start) from the frame counter.
s64 Rtc_EmulatedSeconds(u32 frames);
int Rtc_DayOfWeek(const CalendarTime& t);

// Savestate chunk 120 (tags R000-R180); a load that leaves the state unusable resets it.
void Rtc_SaveState(EMUFILE& os);
bool Rtc_LoadState(EMUFILE& is, u32 size);
