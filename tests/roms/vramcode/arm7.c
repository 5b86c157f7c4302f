/* ARM7 side of the VRAM code program: halted while the ARM9 runs its checks (the ARM9 then runs
 * alone, as compiled code does), woken by the ARM9's IPC sync request to answer the power-off. */
#include "vltest.h"

#define REG_HALTCNT 0x04000301u
#define SYNC_IRQ_ENABLE (1u << 14)

int main(void) {
    REG32(REG_IE) = IRQ_IPCSYNC;
    REG16(REG_IPCSYNC) = SYNC_IRQ_ENABLE;
    VL_MAILBOX->arm7State = VL_ARM7_READY;
    REG8(REG_HALTCNT) = 0x80; /* until IE & IF: IME stays off, so no handler runs */
    REG32(REG_IF) = IRQ_IPCSYNC;
    vl7_service_loop();
}
