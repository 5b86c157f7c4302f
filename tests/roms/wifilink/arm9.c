/* The wireless frame program: two runners on one loopback link, one started with A held (it
 * sends a data frame every few frames), one with B held (it waits for the frame, which its ARM7
 * leaves in main RAM, and checks it); alone, with no key, the transmit buffer is checked. */
#include "wifilink.h"

static void print_bytes(const char* label, const volatile u8* p, u32 n) {
    static const char hex[] = "0123456789abcdef";
    char line[16 + 2 * 128 + 2];
    u32 k = 0;
    while (*label)
        line[k++] = *label++;
    line[k++] = ' ';
    for (u32 i = 0; i < n && i < 128; i++) {
        line[k++] = hex[p[i] >> 4];
        line[k++] = hex[p[i] & 15];
    }
    line[k++] = '\n';
    line[k] = 0;
    vl_print(line);
}

int main(void) {
    while (VL_MAILBOX->arm7State != VL_ARM7_READY) {
    }
    u8 f[WL_FRAME_SIZE];
    wl_frame(f);
    const u32 role = WL_ROLE;
    if (role == ROLE_SENDER) {
        while (WL_STATE != 1) {
        }
        vl_check_eq("transmit buffer", WL_ERROR, 0);
        print_bytes("SENT", f, WL_FRAME_SIZE - 4);
        for (;;)
            vl_wait_frames(60); /* sends until the runner ends */
    }
    while (WL_STATE != 2) {
    }
    if (role == ROLE_ALONE) {
        vl_check_eq("transmit buffer", WL_ERROR, 0);
        return 0;
    }
    const volatile u8* got = WL_RECEIVED + 12;
    vl_check_eq("length", WL_LENGTH, WL_FRAME_SIZE);
    print_bytes("RECEIVED", got, WL_FRAME_SIZE - 4);
    /* Everything but the sequence number, which the unit writes at sending. */
    for (u32 i = 0; i < WL_FRAME_SIZE - 4; i++)
        if (i != 22 && i != 23 && !vl_check_eq("frame byte", got[i], f[i])) break;
    return 0;
}
