/* ARM7 side of the sound program: a PCM16 triangle tone on the left, a square wave on the
 * right, a short one-shot sample whose busy bit must clear by itself, and a capture of the
 * tone. The results go to the mailbox for the ARM9 to check; the recorded output is checked by
 * the host. */
#include "vlsound.h"
#include "vltest.h"

/* One period of a triangle, peak 16000, 64 samples: played at 16756991 / 760 Hz it sounds at
 * 16756991 / 760 / 64 = 344.5 Hz. */
#define TONE_SAMPLES 64
static s16 tone[TONE_SAMPLES];
static s8 blip[16];
static s16 captured[256];

#define RESULT_TONE_BUSY (VL_MAILBOX->arg[0])
#define RESULT_BLIP_BUSY_EARLY (VL_MAILBOX->arg[1])
#define RESULT_BLIP_BUSY_LATE (VL_MAILBOX->arg[2])
#define RESULT_CAPTURE_PEAK (VL_MAILBOX->arg[3])
#define RESULT_DONE (VL_MAILBOX->arg[4])

int main(void) {
    for (int i = 0; i < TONE_SAMPLES; i++) {
        const int q = i < 16 ? i : (i < 48 ? 32 - i : i - 64);
        tone[i] = (s16)(q * 1000);
    }
    for (int i = 0; i < 16; i++)
        blip[i] = 1;
    VL_MAILBOX->arm7State = VL_ARM7_READY;

    REG8(REG_POWCNT2) |= 1; /* speakers on */
    REG16(REG_SOUNDBIAS) = 0x200;
    REG16(REG_SOUNDCNT) = 0x8000 | 127;

    REG32(SOUNDxSAD(0)) = (u32)tone;
    REG16(SOUNDxTMR(0)) = (u16)(65536 - 760);
    REG16(SOUNDxPNT(0)) = 0;
    REG32(SOUNDxLEN(0)) = TONE_SAMPLES / 2;
    REG32(SOUNDxCNT(0)) = CNT_START | CNT_PCM16 | CNT_LOOP | CNT_PAN(0) | CNT_VOLUME(127);

    /* Square wave of 16756991 / 2000 / 8 = 1047.3 Hz, half high, on the right. */
    REG16(SOUNDxTMR(8)) = (u16)(65536 - 2000);
    REG32(SOUNDxCNT(8)) = CNT_START | CNT_PSG | CNT_DUTY(3) | CNT_PAN(127) | CNT_VOLUME(127);

    /* A silent one-shot of 16 samples at about 16.7 kHz: over within a millisecond. */
    REG32(SOUNDxSAD(2)) = (u32)blip;
    REG16(SOUNDxTMR(2)) = (u16)(65536 - 1000);
    REG16(SOUNDxPNT(2)) = 0;
    REG32(SOUNDxLEN(2)) = 4;
    REG32(SOUNDxCNT(2)) = CNT_START | CNT_PCM8 | CNT_ONESHOT | CNT_VOLUME(0);
    RESULT_BLIP_BUSY_EARLY = REG32(SOUNDxCNT(2)) >> 31;

    /* Capture unit 0 takes channel 0 directly, at channel 1's rate (a silent square wave at the
     * tone's rate). */
    REG16(SOUNDxTMR(1)) = (u16)(65536 - 760);
    REG32(SOUNDxCNT(1)) = CNT_START | CNT_PSG | CNT_VOLUME(0);
    REG32(REG_SNDCAP0DAD) = (u32)captured;
    REG16(REG_SNDCAP0LEN) = sizeof(captured) / 4;
    REG8(REG_SNDCAP0CNT) = 0x80 | 0x02;

    vl_wait_frames(10);
    RESULT_TONE_BUSY = REG32(SOUNDxCNT(0)) >> 31;
    RESULT_BLIP_BUSY_LATE = REG32(SOUNDxCNT(2)) >> 31;
    s32 peak = 0;
    for (unsigned i = 0; i < sizeof(captured) / 2; i++)
        if (captured[i] > peak) peak = captured[i];
    RESULT_CAPTURE_PEAK = (u32)peak;
    RESULT_DONE = 1;
    vl7_service_loop();
}
