// Where the clock's time comes from, its text form for the on-screen display and its savestate.
#include <cstdio>
#include "core/machine.h"
#include "core/settings.h"
#include "rtc/rtc.h"
#include "utils/chunk_table.h"

namespace {

// 1120380 ARM9 cycles per frame at 67027965 cycles per second.
constexpr s64 CYCLES_PER_FRAME = 1120380;
constexpr s64 CYCLES_PER_SECOND = 67027965;
// A tick is 100 nanoseconds, so an hour is 3600 times 10,000,000 of them.
constexpr s64 TICKS_PER_HOUR = 36000000000;

s64 movieClockStart = 0;
// Default source, so that movieClockActive is never null and Rtc_GetTimeTicks can call it
// unchecked.
bool NoMovieClock() {
    return false;
}
bool (*movieClockActive)() = NoMovieClock;
s64 fixedStartTime = 0;
// A flag of its own, because a start of 0 ticks is itself a valid date (0001-01-01).
bool fixedStartSet = false;

const char* const MONTHS[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const char* const WEEKDAYS[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

} // namespace

// Multiplies before dividing and drops the fraction: 59 frames give 0 seconds, 60 frames
// (67,222,800 cycles) give 1. The largest u32 frame count still fits the 64-bit product.
s64 Rtc_EmulatedSeconds(u32 frames) {
    return (s64)frames * CYCLES_PER_FRAME / CYCLES_PER_SECOND;
}

// Counts from Sunday as 0: day 0 gives 1 (Monday) and day 6 gives 0. The ticks must not be
// negative, since the result serves as an index into WEEKDAYS.
int Rtc_DayOfWeek(const CalendarTime& t) {
    // 0001-01-01 was a Monday.
    return (int)((t.ticks / CalendarTime::TICKS_PER_DAY + 1) % 7);
}

void Rtc_SetMovieClockSource(bool (*active)()) {
    movieClockActive = active ? active : NoMovieClock;
}

void Rtc_SetMovieClockStart(s64 ticks) {
    movieClockStart = ticks;
}

void Rtc_SetFixedStartTime(s64 ticks) {
    fixedStartTime = ticks;
    fixedStartSet = true;
}

void Rtc_ClearFixedStartTime() {
    fixedStartSet = false;
}

// The order of the tests is the priority: movie, then fixed start, then host. The first two depend
// on frameCount and not on the host, so the clock moves in whole emulated seconds and follows the
// frame counter a savestate brings back.
CalendarTime Rtc_GetTimeTicks() {
    if (movieClockActive())
        return CalendarTime(movieClockStart +
                            Rtc_EmulatedSeconds(frameCount) * CalendarTime::TICKS_PER_SECOND);
    if (fixedStartSet)
        return CalendarTime(fixedStartTime +
                            Rtc_EmulatedSeconds(frameCount) * CalendarTime::TICKS_PER_SECOND);
    const CalendarTime now = CalendarTime::Now();
    // The hour offset shifts the host clock alone; an offset of -2 takes off 72,000,000,000 ticks.
    return CalendarTime(now.ticks + (s64)coreSettings.rtcHourOffset * TICKS_PER_HOUR);
}

CalendarTime Rtc_ChipTime() {
    // Keeping a distance instead of a fixed date lets a clock the program has set run on with its
    // source.
    return CalendarTime(Rtc_GetTimeTicks().ticks + rtc.clockOffset);
}

// The time is taken once, so that all fields belong to the same instant. The text has 24
// characters, and the terminator makes the 25 bytes.
void Rtc_FormatTime(char* text) {
    const CalendarTime t = Rtc_ChipTime();
    std::snprintf(text, 25, "%04d-%3s-%02d %s %02d:%02d:%02d", t.Year(), MONTHS[(t.Month() - 1) % 12],
                  t.Day(), WEEKDAYS[Rtc_DayOfWeek(t)], t.Hour(), t.Minute(), t.Second());
}

namespace {

// The rows point straight into rtc, so a load overwrites the live clock. Each row's element size
// has to match its member, such as 2 for portOutput and 8 for clockOffset.
SaveChunkField rtcFields[] = {
    {{'R', '0', '0', '0'}, 1, 1, &rtc.status1},        {{'R', '0', '1', '0'}, 1, 1, &rtc.status2},
    {{'R', '0', '2', '0'}, 1, 1, &rtc.register6},      {{'R', '0', '3', '0'}, 1, 1, &rtc.register7},
    {{'R', '0', '4', '0'}, 1, 1, &rtc.previousClock},  {{'R', '0', '5', '0'}, 1, 1, &rtc.previousSelect},
    {{'R', '0', '6', '0'}, 1, 1, &rtc.previousData},   {{'R', '0', '7', '0'}, 1, 1, &rtc.clock},
    {{'R', '0', '8', '0'}, 1, 1, &rtc.select},         {{'R', '0', '9', '0'}, 1, 1, &rtc.data},
    {{'R', '1', '0', '0'}, 1, 1, &rtc.dataDirection},  {{'R', '1', '1', '0'}, 2, 1, &rtc.portOutput},
    {{'R', '1', '2', '0'}, 1, 1, &rtc.command},        {{'R', '1', '3', '0'}, 1, 1, &rtc.state},
    {{'R', '1', '4', '0'}, 1, 1, &rtc.bitPosition},    {{'R', '1', '5', '0'}, 1, 8, rtc.dataBytes},
    {{'R', '1', '6', '0'}, 1, 8, rtc.registerLengths}, {{'R', '1', '7', '0'}, 8, 1, &rtc.clockOffset},
    {{'R', '1', '8', '0'}, 1, 1, &rtc.weekdayOffset},
};
constexpr u32 RTC_FIELD_COUNT = sizeof(rtcFields) / sizeof(rtcFields[0]);

// State 2 is refused, as RtcTransferState has no such value.
bool Usable(const RtcState& s) {
    if (s.state != RTC_STATE_IDLE && s.state != RTC_STATE_COMMAND && s.state != RTC_STATE_WRITE_DATA &&
        s.state != RTC_STATE_READ_DATA)
        return false;
    // Lengths count bits: the eight dataBytes hold 64.
    for (u8 length : s.registerLengths)
        if (length > 64) return false;
    // A set clock stays within a century of its source (the calendar reads years 1-9999).
    constexpr s64 CENTURY = 36525 * CalendarTime::TICKS_PER_DAY;
    if (s.clockOffset > CENTURY || s.clockOffset < -CENTURY) return false;
    return s.bitPosition <= 64 && s.weekdayOffset < 7 && s.clock <= 1 && s.select <= 1 && s.data <= 1 &&
           s.previousClock <= 1 && s.previousSelect <= 1 && s.previousData <= 1;
}

} // namespace

void Rtc_SaveState(EMUFILE& os) {
    Savestate_WriteTableFields(os, rtcFields, RTC_FIELD_COUNT);
}

bool Rtc_LoadState(EMUFILE& is, u32 size) {
    // The fields land in rtc before they can be judged, so Usable runs whether or not the read
    // succeeded.
    const bool ok = Savestate_ReadTableChunk(is, size, rtcFields, RTC_FIELD_COUNT);
    if (!Usable(rtc)) {
        // Positions or lengths past the 64 data bits would index outside the transfer.
        Rtc_Reset();
        return false;
    }
    return ok;
}
