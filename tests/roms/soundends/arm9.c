/* ARM9 side of the program on the starts and ends of sounds: waits for the ARM7's episodes
 * and checks the registers it measured; the host checks the recording and the captures. */
#include "soundends.h"
#include "vltest.h"

/* A one-shot of N samples is busy for N + 2 sample periods: the period of the start and two
 * more before the first sample, then every sample but the last, whose period begins as the
 * busy bit clears. In ticks of 33513982 / 64 Hz, a period being 2 x 16757 system cycles. */
#define BUSY_TICKS ((SE_ONESHOT_SAMPLES + 2) * 16757 * 2 / 64)
/* One scanline (2130 cycles) of mixing granularity and an output sample: 45 ticks. */
#define BUSY_SLACK 60

int main(void) {
    for (int frame = 0; frame < 400 && !SE_RESULT[SE_DONE]; frame++)
        vl_wait_frames(1);
    vl_check_eq("the ARM7 played every episode", SE_RESULT[SE_DONE], 1);
    for (int k = SE_ONESHOT_TICKS; k <= SE_HOLD_TICKS; k++) {
        const s32 d = (s32)SE_RESULT[k] - BUSY_TICKS;
        vl_check(d >= -BUSY_SLACK && d <= BUSY_SLACK,
                 k == SE_ONESHOT_TICKS ? "a one-shot is busy for its samples and two periods"
                                       : "hold leaves the busy time alone");
        vl_print_hex("busy ticks", SE_RESULT[k]);
    }
    vl_check_eq("both one-shot captures are busy once started", SE_RESULT[SE_CAPTURE_BUSY_AT_START], 3);
    vl_check_eq("both one-shot captures clear their busy bit at the end", SE_RESULT[SE_CAPTURE_BUSY_AFTER],
                0);
    vl_check_eq("stopped captures write nothing more", SE_RESULT[SE_CAPTURE_MARKS_KEPT], 3);
    vl_check_eq("SoundBias(1) raises the bias to 200h, SoundBias(0) lowers it to 0",
                SE_RESULT[SE_BIAS_BY_SWI], 0x200);
    vl_finish();
}
