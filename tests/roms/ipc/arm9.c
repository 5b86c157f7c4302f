/* IPC between the processors: IPCSYNC nibbles both ways and its remote IRQ, the FIFO's
 * flags, order and error bit, and the receive-not-empty IRQ. The ARM7 side is arm7.c. */
#include "vltest.h"

#define FIFO_SEND_EMPTY (1u << 0)
#define FIFO_SEND_FULL (1u << 1)
#define FIFO_SEND_CLEAR (1u << 3)
#define FIFO_RECV_EMPTY (1u << 8)
#define FIFO_RECV_FULL (1u << 9)
#define FIFO_RECV_IRQ (1u << 10)
#define FIFO_ERROR (1u << 14)
#define FIFO_ENABLE (1u << 15)
#define SYNC_IRQ_ENABLE (1u << 14)

#define STEP (VL_MAILBOX->arg[0])

static int waitFor(volatile u32* p, u32 v) {
    for (u32 i = 0; i < 2000000u; ++i)
        if (*p == v) return 1;
    return 0;
}

int main(void) {
    vl_irq_disable();
    if (!vl_check(waitFor(&VL_MAILBOX->arm7State, VL_ARM7_READY), "ARM7 answers")) vl_finish();

    /* IPCSYNC: the ARM7 echoes our output nibble + 1 as its output, which is our input. */
    for (u32 n = 0; n < 15; ++n) {
        REG16(REG_IPCSYNC) = (u16)(n << 8);
        u32 got = 0xFF;
        for (int i = 0; i < 100000 && got != n + 1; ++i)
            got = REG16(REG_IPCSYNC) & 0xF;
        vl_check_eq("IPCSYNC echo", got, n + 1);
    }

    /* FIFO flags and the full-FIFO error. */
    REG32(REG_IPCFIFOCNT) = FIFO_ENABLE | FIFO_SEND_CLEAR | FIFO_ERROR;
    vl_check_eq("send FIFO empty after clear", REG32(REG_IPCFIFOCNT) & (FIFO_SEND_EMPTY | FIFO_SEND_FULL),
                FIFO_SEND_EMPTY);
    for (u32 i = 0; i < 16; ++i)
        REG32(REG_IPCFIFOSEND) = 0x10000000u + i;
    vl_check_eq("send FIFO full after 16 words", REG32(REG_IPCFIFOCNT) & (FIFO_SEND_EMPTY | FIFO_SEND_FULL),
                FIFO_SEND_FULL);
    REG32(REG_IPCFIFOSEND) = 0xBADBAD00u;
    vl_check_eq("write to a full FIFO sets the error bit", REG32(REG_IPCFIFOCNT) & FIFO_ERROR, FIFO_ERROR);
    REG32(REG_IPCFIFOCNT) = FIFO_ENABLE | FIFO_ERROR | FIFO_RECV_IRQ;
    vl_check_eq("writing 1 clears the error bit", REG32(REG_IPCFIFOCNT) & FIFO_ERROR, 0);

    /* The ARM7 drains the 16 words and answers each with its complement. */
    REG32(REG_IF) = IRQ_IPC_RECV;
    STEP = 1;
    if (vl_check(waitFor(&STEP, 2), "ARM7 drained the FIFO")) {
        vl_check_eq("receive-not-empty sets IF bit 18", REG32(REG_IF) & IRQ_IPC_RECV, IRQ_IPC_RECV);
        u32 bad = 0;
        for (u32 i = 0; i < 16; ++i) {
            while (REG32(REG_IPCFIFOCNT) & FIFO_RECV_EMPTY) {
            }
            bad += REG32(REG_IPCFIFORECV) != ~(0x10000000u + i);
        }
        vl_check_eq("FIFO words in order and complemented: wrong", bad, 0);
        vl_check_eq("receive FIFO empty after 16 reads", REG32(REG_IPCFIFOCNT) & FIFO_RECV_EMPTY,
                    FIFO_RECV_EMPTY);
        (void)REG32(REG_IPCFIFORECV);
        vl_check_eq("read of an empty FIFO sets the error bit", REG32(REG_IPCFIFOCNT) & FIFO_ERROR,
                    FIFO_ERROR);
        REG32(REG_IPCFIFOCNT) = FIFO_ENABLE | FIFO_ERROR;
    }

    /* A remote IPCSYNC IRQ from the ARM7 reaches us when we enabled it. */
    REG16(REG_IPCSYNC) = (u16)SYNC_IRQ_ENABLE;
    REG32(REG_IF) = IRQ_IPCSYNC;
    STEP = 3;
    if (vl_check(waitFor(&STEP, 4), "ARM7 sent the sync IRQ"))
        vl_check_eq("IPCSYNC IRQ sets IF bit 16", REG32(REG_IF) & IRQ_IPCSYNC, IRQ_IPCSYNC);
    REG16(REG_IPCSYNC) = 0;
    return 0;
}
