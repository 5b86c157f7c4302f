/*
 * Converts between calendar fields and one signed tick count, and supplies the current time.
 * Building a date counts the days before it and scales them to ticks; reading year, month or day
 * divides the day number back through 400-, 100-, 4- and 1-year cycles. Now and NowAsTimeT both
 * test nowFixed first and use fixedNow while it is set.
 */
#include "utils/calendar_time.h"

#include <cstdio>

#include <ctime>

namespace {
// Entry m holds the days before month m + 1, so month m runs from table[m - 1] up to table[m]; the
// 13th entry closes December. March of a common year has 90 - 59 = 31 days.
constexpr int DAYS_TO_MONTH_COMMON[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int DAYS_TO_MONTH_LEAP[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
constexpr s64 DAYS_PER_400_YEARS = 146097;
constexpr s64 DAYS_PER_100_YEARS = 36524;
constexpr s64 DAYS_PER_4_YEARS = 1461;
constexpr s64 DAYS_PER_YEAR = 365;

// Floor division: dates before 0001-01-01 still land on a day.
s64 FloorDiv(s64 a, s64 b) {
    // C++ division truncates toward zero, so one is taken off when there is a remainder and the
    // signs differ: -1 over 7 gives 0 - 1 = -1.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
} // namespace

bool CalendarTime::IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int CalendarTime::DaysInMonth(int year, int month) {
    if (month < 1 || month > 12) return 0;
    const int* table = IsLeapYear(year) ? DAYS_TO_MONTH_LEAP : DAYS_TO_MONTH_COMMON;
    return table[month] - table[month - 1];
}

s64 CalendarTime::DaysBeforeDate(int year, int month, int day) {
    // Clamping keeps the table index valid; the day is not checked and simply shifts the result.
    if (month < 1) month = 1;
    if (month > 12) month = 12;
    const int* table = IsLeapYear(year) ? DAYS_TO_MONTH_LEAP : DAYS_TO_MONTH_COMMON;
    const s64 y = static_cast<s64>(year) - 1;
    // For 2000-03-01, y is 1999: 729635 + 499 - 19 + 4 + 60 + 1 - 1 = 730179.
    return y * 365 + FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400) + table[month - 1] + day - 1;
}

CalendarTime::CalendarTime(int year, int month, int day, int hour, int minute, int second) {
    ticks = DaysBeforeDate(year, month, day) * TICKS_PER_DAY +
            (static_cast<s64>(hour) * 3600 + minute * 60 + second) * TICKS_PER_SECOND;
}

int CalendarTime::GetDatePart(s64 ticks, int part) {
    s64 n = FloorDiv(ticks, TICKS_PER_DAY);
    // Whole 400-year cycles first, so negative day numbers fall into the same pattern.
    const s64 y400 = FloorDiv(n, DAYS_PER_400_YEARS);
    n -= y400 * DAYS_PER_400_YEARS;
    // For 2000-12-31 the day number is 730484, so y400 is 4 and n is 146096. That divides to 4
    // centuries, cut to 3, leaving 36524; then y4 is 24, leaving 1460, which divides to 4 years,
    // again cut to 3. The year is 1600 + 300 + 96 + 3 + 1 = 2000, and day 365 from 0 is left.
    s64 y100 = n / DAYS_PER_100_YEARS;
    if (y100 == 4) y100 = 3; // last day of a 400-year cycle
    n -= y100 * DAYS_PER_100_YEARS;
    const s64 y4 = n / DAYS_PER_4_YEARS;
    n -= y4 * DAYS_PER_4_YEARS;
    s64 y1 = n / DAYS_PER_YEAR;
    if (y1 == 4) y1 = 3; // last day of a leap year
    const s64 year = y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1;
    if (part == YEAR) return static_cast<int>(year);
    n -= y1 * DAYS_PER_YEAR; // day of the year, from 0
    if (part == DAY_OF_YEAR) return static_cast<int>(n + 1);
    // y1 == 3 is a year divisible by 4. With y4 == 24 it also ends a century, and is then leap
    // only as the fourth century of the cycle.
    const bool leap = y1 == 3 && (y4 != 24 || y100 == 3);
    const int* table = leap ? DAYS_TO_MONTH_LEAP : DAYS_TO_MONTH_COMMON;
    int m = 1;
    while (m < 12 && n >= table[m])
        m++;
    if (part == MONTH) return m;
    return static_cast<int>(n - table[m - 1] + 1);
}

namespace {
bool nowFixed = false;
CalendarTime fixedNow;
} // namespace

void CalendarTime::SetFixedNow(const CalendarTime& t) {
    fixedNow = t;
    nowFixed = true;
}
void CalendarTime::ClearFixedNow() {
    nowFixed = false;
}
bool CalendarTime::IsNowFixed() {
    return nowFixed;
}

std::time_t CalendarTime::NowAsTimeT() {
    if (!nowFixed) return std::time(nullptr);
    std::tm local{};
    local.tm_year = fixedNow.Year() - 1900;
    local.tm_mon = fixedNow.Month() - 1;
    local.tm_mday = fixedNow.Day();
    local.tm_hour = fixedNow.Hour();
    local.tm_min = fixedNow.Minute();
    local.tm_sec = fixedNow.Second();
    // A negative value lets mktime work out whether daylight saving applies on that date.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

bool CalendarTime::Parse(const std::string& text, CalendarTime& out) {
    // Digits exactly where the pattern has them: no signs, blanks or short fields.
    static constexpr char PATTERN[] = "dddd-dd-dd?dd:dd:dd";
    // sizeof counts the closing null, hence the - 1; equal lengths let one index walk both
    // strings.
    if (text.size() != sizeof(PATTERN) - 1) return false;
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i], p = PATTERN[i];
        if (p == 'd' ? (c < '0' || c > '9') : p == '?' ? (c != ' ' && c != 'T') : c != p) return false;
    }
    auto field = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = 0; i < n; i++)
            v = v * 10 + (text[at + i] - '0');
        return v;
    };
    const int y = field(0, 4), mo = field(5, 2), d = field(8, 2), h = field(11, 2), mi = field(14, 2),
              sec = field(17, 2);
    // The month is tested before DaysInMonth uses it. Lower bounds for the time are not needed, as
    // the fields hold digits only. out is untouched on failure.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || sec > 59)
        return false;
    out = CalendarTime(y, mo, d, h, mi, sec);
    return true;
}

CalendarTime CalendarTime::Now() {
    if (nowFixed) return fixedNow;
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return CalendarTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec);
}

int CalendarTime::Hour() const {
    // Whole hours less the hours of whole days. Flooring both keeps the result in 0-23 before the
    // epoch too: one tick earlier gives -1 + 24 = 23.
    return static_cast<int>(FloorDiv(ticks, TICKS_PER_SECOND * 3600) - FloorDiv(ticks, TICKS_PER_DAY) * 24);
}
int CalendarTime::Minute() const {
    return static_cast<int>(FloorDiv(ticks, TICKS_PER_SECOND * 60) -
                            FloorDiv(ticks, TICKS_PER_SECOND * 3600) * 60);
}
int CalendarTime::Second() const {
    return static_cast<int>(FloorDiv(ticks, TICKS_PER_SECOND) - FloorDiv(ticks, TICKS_PER_SECOND * 60) * 60);
}
int CalendarTime::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    const s64 d = FloorDiv(ticks, TICKS_PER_DAY);
    // Day 0 must give 1, hence d + 1; the second modulo lifts negative remainders, so day -1 gives
    // 0.
    return static_cast<int>(((d + 1) % 7 + 7) % 7);
}
