/* The real-time clock as the ARM7 reads it through its serial port: status registers after
 * reset, BCD date and time, a day of the week that fits the date, 12-hour mode with its PM flag,
 * the storage registers, a date and time written and read back. Prints the date read
 * ("RTC YY-MM-DD W HH:MM:SS") so a run with a fixed start time can be checked against it, and
 * the clock it set ("SET YY-MM-DD W HH:MM", the hour byte as read). */
#include "vltest.h"

static int waitFor(volatile u32* p, u32 v) {
    for (u32 i = 0; i < 4000000u; ++i)
        if (*p == v) return 1;
    return 0;
}

static u32 fromBcd(u32 b) {
    return (b >> 4) * 10 + (b & 15);
}

static int bcdIn(u32 b, u32 lo, u32 hi) {
    return (b & 15) <= 9 && (b >> 4) <= 9 && fromBcd(b) >= lo && fromBcd(b) <= hi;
}

/* 0 = Sunday, for 2000-2099 (Sakamoto's rule). */
static u32 weekday(u32 y, u32 m, u32 d) {
    static const u32 t[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3) y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

static char* put2(char* p, u32 bcd) {
    *p++ = (char)('0' + (bcd >> 4));
    *p++ = (char)('0' + (bcd & 15));
    return p;
}

int main(void) {
    if (!vl_check(waitFor(&VL_MAILBOX->arm7State, VL_ARM7_READY), "ARM7 read the clock")) vl_finish();
    const u32 status = VL_MAILBOX->arg[0];
    const u32 date = VL_MAILBOX->arg[1], clock = VL_MAILBOX->arg[2];
    const u32 t24 = VL_MAILBOX->arg[3] & 0xFFFFFF, t12 = VL_MAILBOX->arg[4] & 0xFFFFFF;
    const u32 setDate = VL_MAILBOX->arg[5], setHour = VL_MAILBOX->arg[3] >> 24,
              setMinute = VL_MAILBOX->arg[4] >> 24;
    vl_check_eq("date written and read back, with the day of the week given", setDate, 0x01010124);
    vl_check_eq("noon written in 24-hour mode reads with the PM flag", setHour, 0x52);
    vl_check_eq("minute written and read back", setMinute, 0x00);
    vl_check_eq("status 1 after reset: 24-hour mode", status & 0xFF, 0x02);
    vl_check_eq("status 1 after a cut-short read", (status >> 8) & 0xFF, 0x02);
    vl_check_eq("status 2 written and read", (status >> 16) & 0xFF, 0x41);
    vl_check_eq("free register written and read", status >> 24, 0x5A);

    const u32 year = date & 0xFF, month = (date >> 8) & 0xFF, day = (date >> 16) & 0xFF, dow = date >> 24;
    const u32 hourByte = clock & 0xFF, minute = (clock >> 8) & 0xFF, second = (clock >> 16) & 0xFF;
    vl_check(bcdIn(year, 0, 99), "year in BCD");
    vl_check(bcdIn(month, 1, 12), "month in BCD 1-12");
    vl_check(bcdIn(day, 1, 31), "day in BCD 1-31");
    vl_check(bcdIn(hourByte & 0x3F, 0, 23), "hour in BCD 0-23");
    vl_check(bcdIn(minute, 0, 59) && bcdIn(second, 0, 59), "minutes and seconds in BCD");
    if (bcdIn(year, 0, 99) && bcdIn(month, 1, 12))
        vl_check_eq("day of the week fits the date", dow,
                    weekday(2000 + fromBcd(year), fromBcd(month), fromBcd(day)));
    const u32 hour = fromBcd(hourByte & 0x3F);
    vl_check_eq("24-hour mode: PM flag from the hour", hourByte & 0x40, hour >= 12 ? 0x40u : 0u);

    /* 12-hour mode read right after: same hour unless an hour boundary passed in between. */
    const u32 h24 = fromBcd(t24 & 0x3F), h12 = fromBcd(t12 & 0x3F);
    if ((t24 >> 8) == (t12 >> 8) || h24 == ((h12 + ((t12 & 0x40) ? 12 : 0)) % 24)) {
        vl_check_eq("12-hour mode: hour reduced", h12, h24 % 12);
        vl_check_eq("12-hour mode: PM flag kept", t12 & 0x40, h24 >= 12 ? 0x40u : 0u);
    }

    char line[32] = "RTC ";
    char* p = line + 4;
    p = put2(p, year);
    *p++ = '-';
    p = put2(p, month);
    *p++ = '-';
    p = put2(p, day);
    *p++ = ' ';
    *p++ = (char)('0' + (dow & 7));
    *p++ = ' ';
    p = put2(p, hourByte & 0x3F);
    *p++ = ':';
    p = put2(p, minute);
    *p++ = ':';
    p = put2(p, second);
    *p++ = '\n';
    *p = 0;
    vl_print(line);
    /* What the set clock read back, the hour byte as read (PM flag in bit 6). */
    char set[32] = "SET ";
    p = set + 4;
    p = put2(p, setDate & 0xFF);
    *p++ = '-';
    p = put2(p, (setDate >> 8) & 0xFF);
    *p++ = '-';
    p = put2(p, (setDate >> 16) & 0xFF);
    *p++ = ' ';
    *p++ = (char)('0' + ((setDate >> 24) & 7));
    *p++ = ' ';
    p = put2(p, setHour);
    *p++ = ':';
    p = put2(p, setMinute);
    *p++ = '\n';
    *p = 0;
    vl_print(set);
    return 0;
}
