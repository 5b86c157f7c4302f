/* The wireless frame program's shared parts: the roles, the frame, and where the ARM7 leaves
 * what it received for the ARM9. */
#pragma once
#include "vltest.h"

#define REG_KEYINPUT 0x04000130u
#define KEY_A (1u << 0)
#define KEY_B (1u << 1)

enum { ROLE_ALONE = 1, ROLE_SENDER = 2, ROLE_RECEIVER = 3 };
#define WL_ROLE (VL_MAILBOX->arg[0])   /* set by the ARM7 from the keys held at the start */
#define WL_STATE (VL_MAILBOX->arg[1])  /* ARM7 progress: 1 ready, 2 frame received / checked */
#define WL_SENT (VL_MAILBOX->arg[2])   /* transmissions so far */
#define WL_LENGTH (VL_MAILBOX->arg[3]) /* length of the received frame, check sequence included */
#define WL_ERROR (VL_MAILBOX->arg[4])  /* the ARM7's own checks: 0 when all held */

/* The received frame as it came out of the receive buffer: its 12-byte receive header, then the
 * frame. */
#define WL_RECEIVED ((volatile u8*)0x02300000u)

/* An ad-hoc data frame from 02:00:00:00:00:01 to 02:00:00:00:00:02: 24 bytes of header, the
 * payload, and room for the check sequence the unit appends. */
#define WL_PAYLOAD "VexLora wireless frame, loopback"
#define WL_PAYLOAD_SIZE 32u
#define WL_FRAME_SIZE (24u + WL_PAYLOAD_SIZE + 4u)
static const u8 WL_SENDER_MAC[6] = {0x02, 0, 0, 0, 0, 0x01};
static const u8 WL_RECEIVER_MAC[6] = {0x02, 0, 0, 0, 0, 0x02};
static const u8 WL_BSSID[6] = {0x02, 0, 0, 0, 0, 0x0B};

static inline void wl_frame(u8* f) {
    for (u32 i = 0; i < WL_FRAME_SIZE; i++)
        f[i] = 0;
    f[0] = 0x08; /* frame control: data, no DS bits */
    for (u32 i = 0; i < 6; i++) {
        f[4 + i] = WL_RECEIVER_MAC[i];
        f[10 + i] = WL_SENDER_MAC[i];
        f[16 + i] = WL_BSSID[i];
    }
    const char* p = WL_PAYLOAD;
    for (u32 i = 0; i < WL_PAYLOAD_SIZE; i++)
        f[24 + i] = (u8)p[i];
}
