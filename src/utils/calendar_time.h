#pragma once
// Dates as 100-ns ticks since 0001-01-01 00:00:00 of the proleptic Gregorian calendar.
#include <ctime>
#include <string>
#include "types.h"

struct CalendarTime {
    static constexpr s64 TICKS_PER_SECOND = 10000000;
    static constexpr s64 TICKS_PER_DAY = 864000000000;

    enum DatePart : int { DAY = 0, DAY_OF_YEAR = 1, MONTH = 2, YEAR = 3 };

    s64 ticks = 0;

    CalendarTime() = default;
    explicit CalendarTime(s64 t) : ticks(t) {}
    CalendarTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);
    // Days from 0001-01-01 to the date.
    static s64 DaysBeforeDate(int year, int month, int day);
    // Year (part 3), month 1-12 (2), day of year 1-366 (1) or day of month 1-31 (0).
    static int GetDatePart(s64 ticks, int part);
    // The host's local time now, or the fixed time while one is set.
    static CalendarTime Now();
    // Pins Now() (and NowAsTimeT) to t for runs that must repeat exactly; ClearFixedNow returns
    // to the host clock (the default).
    static void SetFixedNow(const CalendarTime& t);
    static void ClearFixedNow();
    static bool IsNowFixed();
    // Now() as a host time value (local time), for file dates.
    static std::time_t NowAsTimeT();
    // "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DDTHH:MM:SS", years 1-9999; false on anything else.
    static bool Parse(const std::string& text, CalendarTime& out);

    int Year() const { return GetDatePart(ticks, YEAR); }
    int Month() const { return GetDatePart(ticks, MONTH); }
    int Day() const { return GetDatePart(ticks, DAY); }
    int Hour() const;
    int Minute() const;
    int Second() const;
    // 0 = Sunday .. 6 = Saturday.
    int DayOfWeek() const;
};
