/* ARM7 side of the clock program: drives the real-time clock's serial lines bit by bit, as a
 * game does, and leaves what it read in the mailbox for the ARM9 to check. */
#include "vltest.h"

#define REG_RTC 0x04000138u
#define RTC_SIO 0x01u
#define RTC_SCK 0x02u
#define RTC_CS 0x04u
#define RTC_SIO_OUT 0x10u
#define RTC_SCK_OUT 0x20u
#define RTC_CS_OUT 0x40u

/* Commands in the chip's own form, sent most significant bit first: 0110 rrr d. */
#define CMD_STATUS1 0x60u
#define CMD_STATUS2 0x62u
#define CMD_DATETIME 0x64u
#define CMD_TIME 0x66u
#define CMD_FREE 0x6Eu
#define CMD_READ 0x01u

static void put(u32 v) {
    REG16(REG_RTC) = (u16)v;
}

static void send_bit(u32 bit) {
    const u32 d = bit ? RTC_SIO : 0;
    put(RTC_CS | d | RTC_SIO_OUT | RTC_SCK_OUT | RTC_CS_OUT);
    put(RTC_CS | RTC_SCK | d | RTC_SIO_OUT | RTC_SCK_OUT | RTC_CS_OUT);
}

static u32 receive_bit(void) {
    put(RTC_CS | RTC_SCK_OUT | RTC_CS_OUT);
    put(RTC_CS | RTC_SCK | RTC_SCK_OUT | RTC_CS_OUT);
    return REG16(REG_RTC) & RTC_SIO;
}

/* One transfer: the command byte (MSB first), then n data bytes (LSB first) in or out. */
static void transfer(u32 command, u8* data, u32 n) {
    put(RTC_SCK | RTC_SIO_OUT | RTC_SCK_OUT | RTC_CS_OUT);
    put(RTC_CS | RTC_SCK | RTC_SIO_OUT | RTC_SCK_OUT | RTC_CS_OUT);
    for (int i = 7; i >= 0; i--)
        send_bit((command >> i) & 1);
    for (u32 b = 0; b < n; b++) {
        u32 v = 0;
        for (u32 i = 0; i < 8; i++) {
            if (command & CMD_READ)
                v |= receive_bit() << i;
            else
                send_bit((data[b] >> i) & 1);
        }
        if (command & CMD_READ) data[b] = (u8)v;
    }
    put(RTC_SCK | RTC_SIO_OUT | RTC_SCK_OUT | RTC_CS_OUT);
}

static u32 pack(const u8* p, u32 n) {
    u32 v = 0;
    for (u32 i = 0; i < n; i++)
        v |= (u32)p[i] << (8 * i);
    return v;
}

int main(void) {
    u8 status1[1], datetime[7], time24[3], time12[3], status2[1], free[1];
    transfer(CMD_STATUS1 | CMD_READ, status1, 1);
    transfer(CMD_DATETIME | CMD_READ, datetime, 7);
    transfer(CMD_TIME | CMD_READ, time24, 3);
    u8 mode[1] = {0x00}; /* 12-hour mode */
    transfer(CMD_STATUS1, mode, 1);
    transfer(CMD_TIME | CMD_READ, time12, 3);
    mode[0] = 0x02;
    transfer(CMD_STATUS1, mode, 1);
    u8 v[1] = {0x41};
    transfer(CMD_STATUS2, v, 1);
    transfer(CMD_STATUS2 | CMD_READ, status2, 1);
    v[0] = 0x5A;
    transfer(CMD_FREE, v, 1);
    transfer(CMD_FREE | CMD_READ, free, 1);
    /* A read cut short by chip select must not upset the next transfer. */
    u8 partial[2];
    transfer(CMD_DATETIME | CMD_READ, partial, 2);
    u8 again[1];
    transfer(CMD_STATUS1 | CMD_READ, again, 1);
    /* Date and time are writable: set noon on Monday 2024-01-01 (day 1 in this program's
     * numbering) and read it back. */
    u8 set[7] = {0x24, 0x01, 0x01, 0x01, 0x12, 0x00, 0x00};
    transfer(CMD_DATETIME, set, 7);
    u8 back[7];
    transfer(CMD_DATETIME | CMD_READ, back, 7);

    VL_MAILBOX->arg[0] = status1[0] | (u32)again[0] << 8 | (u32)status2[0] << 16 | (u32)free[0] << 24;
    VL_MAILBOX->arg[1] = pack(datetime, 4);
    VL_MAILBOX->arg[2] = pack(datetime + 4, 3);
    /* The hour and minute read back ride in the spare top bytes. */
    VL_MAILBOX->arg[3] = pack(time24, 3) | (u32)back[4] << 24;
    VL_MAILBOX->arg[4] = pack(time12, 3) | (u32)back[5] << 24;
    VL_MAILBOX->arg[5] = pack(back, 4);
    VL_MAILBOX->arm7State = VL_ARM7_READY;
    vl7_service_loop();
}
