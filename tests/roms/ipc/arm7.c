/* ARM7 side of the IPC program: echo IPCSYNC, drain and answer the FIFO, send a sync IRQ. */
#include "vltest.h"

#define FIFO_SEND_FULL (1u << 1)
#define FIFO_SEND_CLEAR (1u << 3)
#define FIFO_RECV_EMPTY (1u << 8)
#define FIFO_ENABLE (1u << 15)
#define SYNC_SEND_IRQ (1u << 13)
/* The ARM9 writes 1 or 3 to request work and this side answers 2 or 4, so each request runs once. */
#define STEP (VL_MAILBOX->arg[0])

int main(void) {
    /* Done before the ready state is published, because the ARM9 waits for that state before it
       sends. */
    REG32(REG_IPCFIFOCNT) = FIFO_ENABLE | FIFO_SEND_CLEAR;
    VL_MAILBOX->arm7State = VL_ARM7_READY;
    for (;;) {
        vl7_poll();
        const u32 in = REG16(REG_IPCSYNC) & 0xF;
        /* Input 14 gives 15, and 15 wraps to 0. */
        REG16(REG_IPCSYNC) = (u16)(((in + 1) & 0xF) << 8);
        if (STEP == 1) {
            for (u32 n = 0; n < 16; ++n) {
                while (REG32(REG_IPCFIFOCNT) & FIFO_RECV_EMPTY) {
                }
                const u32 w = REG32(REG_IPCFIFORECV);
                while (REG32(REG_IPCFIFOCNT) & FIFO_SEND_FULL) {
                }
                REG32(REG_IPCFIFOSEND) = ~w;
            }
            /* Set only after the sixteenth answer has been sent. */
            STEP = 2;
        } else if (STEP == 3) {
            REG16(REG_IPCSYNC) = (u16)(REG16(REG_IPCSYNC) | SYNC_SEND_IRQ);
            STEP = 4;
        }
    }
}
