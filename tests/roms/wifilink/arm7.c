/* ARM7 side of the wireless frame program: the role from the keys held at the start (A sends,
 * B receives, none checks the transmit buffer alone), then the frame through the registers. */
#include "wifilink.h"

#define REG_POWCNT2 0x04000304u
#define WIFI(r) REG16(0x04800000u + (r))
#define WIFI_RAM ((volatile u16*)0x04804000u)
#define W_MODE_RST 0x004
#define W_IF 0x010
#define W_MACADDR 0x018
#define W_BSSID 0x020
#define W_RXCNT 0x030
#define W_POWER_US 0x036
#define W_RXBUF_BEGIN 0x050
#define W_RXBUF_END 0x052
#define W_RXBUF_WR_ADDR 0x056
#define W_TXBUF_WR_ADDR 0x068
#define W_TXBUF_WR_DATA 0x070
#define W_TXBUF_LOC1 0x0A0
#define W_TXREQ_SET 0x0AE

#define TX_AT 0x000u /* byte offset of the transmit header in wireless RAM */
#define RX_BEGIN 0x4C00u
#define RX_END 0x5F00u
#define RX_INDEX(a) (((a) >> 1) & 0xFFF) /* halfword index in wireless RAM */
#define W_RXBUF_WRCSR 0x054

static u32 wrap(u32 i) {
    return i >= RX_INDEX(RX_END) ? i - (RX_INDEX(RX_END) - RX_INDEX(RX_BEGIN)) : i;
}

static void set6(u32 reg, const u8* a) {
    for (u32 i = 0; i < 3; i++)
        WIFI(reg + 2 * i) = (u16)(a[2 * i] | a[2 * i + 1] << 8);
}

/* The transmit header (12 bytes: the length at +10 counts the check sequence) and the frame,
 * written through the transmit data port from TX_AT on. */
static void write_tx(void) {
    u8 f[WL_FRAME_SIZE];
    wl_frame(f);
    WIFI(W_TXBUF_WR_ADDR) = TX_AT;
    for (u32 i = 0; i < 5; i++)
        WIFI(W_TXBUF_WR_DATA) = 0; /* status, rate and the rest of the header */
    WIFI(W_TXBUF_WR_DATA) = WL_FRAME_SIZE;
    for (u32 i = 0; i < WL_FRAME_SIZE; i += 2)
        WIFI(W_TXBUF_WR_DATA) = (u16)(f[i] | f[i + 1] << 8);
    /* The rate byte: 1 Mbit/s. */
    WIFI_RAM[(TX_AT + 8) / 2] = 10;
}

static u32 check_tx(void) {
    u8 f[WL_FRAME_SIZE];
    wl_frame(f);
    u32 bad = 0;
    if (WIFI_RAM[(TX_AT + 10) / 2] != WL_FRAME_SIZE) bad |= 1;
    for (u32 i = 0; i < WL_FRAME_SIZE - 4; i += 2)
        if (WIFI_RAM[(TX_AT + 12 + i) / 2] != (u16)(f[i] | f[i + 1] << 8)) bad |= 2;
    if (WIFI(W_TXBUF_WR_ADDR) != TX_AT + 12 + WL_FRAME_SIZE) bad |= 4;
    return bad;
}

static void wait_frames_polling(u32 n) {
    while (n--) {
        while (REG16(REG_VCOUNT) != 192)
            vl7_poll();
        while (REG16(REG_VCOUNT) == 192)
            vl7_poll();
    }
}

int main(void) {
    const u32 keys = ~REG16(REG_KEYINPUT);
    const u32 role = (keys & KEY_A) ? ROLE_SENDER : (keys & KEY_B) ? ROLE_RECEIVER : ROLE_ALONE;
    REG16(REG_POWCNT2) |= 2; /* the wireless unit's power */
    WIFI(W_MODE_RST) = 1;
    WIFI(W_POWER_US) = 0; /* the microsecond clock runs (only with wireless emulation on) */
    set6(W_MACADDR, role == ROLE_RECEIVER ? WL_RECEIVER_MAC : WL_SENDER_MAC);
    set6(W_BSSID, WL_BSSID);
    WL_ERROR = 0;
    WL_ROLE = role;
    VL_MAILBOX->arm7State = VL_ARM7_READY;
    if (role == ROLE_ALONE) {
        write_tx();
        WL_ERROR = check_tx();
        WL_STATE = 2;
        vl7_service_loop();
    }
    if (role == ROLE_SENDER) {
        write_tx();
        WL_ERROR = check_tx();
        WL_STATE = 1;
        /* Again and again: the receiver may start after the first ones went out. */
        for (;;) {
            WIFI(W_TXBUF_LOC1) = 0x8000 | (TX_AT >> 1);
            WIFI(W_TXREQ_SET) = 1;
            WL_SENT++;
            wait_frames_polling(4);
        }
    }
    /* Receiver: the receive buffer from RX_BEGIN, its write cursor at the start. Records are
     * taken in order until the sender's data frame (the link also brings the access point's
     * beacons): a receive header, the frame, the cursor on to the next word, wrapping at the end. */
    WIFI(W_RXBUF_BEGIN) = RX_BEGIN;
    WIFI(W_RXBUF_END) = RX_END;
    WIFI(W_RXBUF_WR_ADDR) = RX_INDEX(RX_BEGIN);
    WIFI(W_RXCNT) = 0x8001; /* receive on, cursor latched */
    WL_STATE = 1;
    u32 at = RX_INDEX(RX_BEGIN);
    for (;;) {
        vl7_poll();
        if ((WIFI(W_RXBUF_WRCSR) & 0xFFF) == at) continue;
        const u32 length = WIFI_RAM[wrap(at + 4)];
        const u32 control = WIFI_RAM[wrap(at + 6)];
        u32 fromSender = 1; /* frame bytes 10-15: the transmitter's address */
        for (u32 i = 0; i < 3; i++)
            if (WIFI_RAM[wrap(at + 11 + i)] != (u16)(WL_SENDER_MAC[2 * i] | WL_SENDER_MAC[2 * i + 1] << 8))
                fromSender = 0;
        const u32 halfwords = (12 + length + 1) / 2;
        if ((control & 0x0C) == 0x08 && fromSender) {
            WL_LENGTH = length;
            for (u32 i = 0; i < halfwords && i < 0x100; i++) {
                const u16 h = WIFI_RAM[wrap(at + i)];
                WL_RECEIVED[2 * i] = (u8)h;
                WL_RECEIVED[2 * i + 1] = (u8)(h >> 8);
            }
            break;
        }
        at = (wrap(at + halfwords) + 1) & 0xFFE;
        if (at >= RX_INDEX(RX_END)) at = RX_INDEX(RX_BEGIN);
    }
    WL_STATE = 2;
    vl7_service_loop();
}
