/* ARM9 side of the sound program: lets the ARM7 play for three seconds, then checks what it
 * saw of its channels and its capture. */
#include "vltest.h"

int main(void) {
    vl_wait_frames(180);
    vl_check_eq("the ARM7 finished its checks", VL_MAILBOX->arg[4], 1);
    vl_check_eq("a looping tone stays busy", VL_MAILBOX->arg[0], 1);
    vl_check_eq("a one-shot is busy right after its start", VL_MAILBOX->arg[1], 1);
    vl_check_eq("a one-shot clears its busy bit at its end", VL_MAILBOX->arg[2], 0);
    /* The peak sample is 16000; an interpolating mixer may capture a little less. */
    vl_check(VL_MAILBOX->arg[3] >= 15000 && VL_MAILBOX->arg[3] <= 16000, "the capture holds the tone's peak");
    vl_print_hex("capture peak", VL_MAILBOX->arg[3]);
    return 0;
}
