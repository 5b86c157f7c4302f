/* ARM7 side of the program on the starts and ends of sounds: episodes of sound separated by
 * silence, in this order, for the host to find in the recording:
 *   1. a square wave (duty 3) on the right, then 2. its restart with duty 1;
 *   3. a one-shot PCM8 sound on the left, its busy time measured with a timer;
 *   4. the same with hold: the last sample stays until hold is cleared;
 *   5. IMA-ADPCM on the left keyed on with a PCM16 marker on the right;
 *   6. two constant channels panned, captured one-shot from both mixers;
 *   7. a full-scale square wave at a bias of 080h, then 8. at a bias of 300h;
 * before them, the BIOS's SoundBias moves the bias up and down.
 * Measured registers go to SE_RESULT for the ARM9 and the host; the capture buffers lie in
 * main RAM at SE_CAPTURE0/1. */
#include "soundends.h"
#include "vlsound.h"
#include "vltest.h"

#define REG_TM0CNT_H 0x04000102u

#define MASTER_ON (0x8000 | 127)
#define GAP_FRAMES 6

static s8 oneshot[SE_ONESHOT_SAMPLES];
static u8 adpcm[4 * SE_ADPCM_WORDS];
static s16 marker[8];
static s16 constant0[8], constant2[8];
static s16 square[8];

static void channel(u32 n, const void* source, u16 timer, u32 words, u32 control) {
    REG32(SOUNDxSAD(n)) = (u32)source;
    REG16(SOUNDxTMR(n)) = timer;
    REG16(SOUNDxPNT(n)) = 0;
    REG32(SOUNDxLEN(n)) = words;
    REG32(SOUNDxCNT(n)) = control;
}

static void stop(u32 n) {
    REG32(SOUNDxCNT(n)) = 0;
}

static void square_wave(u32 duty) {
    REG16(SOUNDxTMR(8)) = SE_PSG_TIMER;
    REG32(SOUNDxCNT(8)) = CNT_START | CNT_PSG | CNT_DUTY(duty) | CNT_PAN(127) | CNT_VOLUME(127);
    vl_wait_frames(6);
    stop(8);
    vl_wait_frames(GAP_FRAMES);
}

/* Starts a one-shot and returns its busy time in ticks of 33513982 / 64 Hz. */
static u32 timed_oneshot(u32 n, u32 extra) {
    REG16(REG_TM0CNT_L) = 0;
    REG16(REG_TM0CNT_H) = 0;
    REG16(REG_TM0CNT_H) = 0x81; /* start, prescaler 64 */
    channel(n, oneshot, SE_ONESHOT_TIMER, SE_ONESHOT_SAMPLES / 4, CNT_START | CNT_PCM8 | CNT_ONESHOT | extra);
    while (REG32(SOUNDxCNT(n)) & CNT_START) {
    }
    const u32 ticks = REG16(REG_TM0CNT_L);
    REG16(REG_TM0CNT_H) = 0;
    return ticks;
}

static void captures(void) {
    for (int i = 0; i < 8; i++) {
        constant0[i] = SE_PAN_VALUE0;
        constant2[i] = SE_PAN_VALUE2;
    }
    channel(0, constant0, SE_PAN_TIMER, 4,
            CNT_START | CNT_PCM16 | CNT_LOOP | CNT_PAN(SE_PAN0) | CNT_VOLUME(127));
    channel(2, constant2, SE_PAN_TIMER, 4,
            CNT_START | CNT_PCM16 | CNT_LOOP | CNT_PAN(SE_PAN2) | CNT_VOLUME(127));
    /* The units take the rates of channels 1 and 3, which stay silent. */
    REG16(SOUNDxTMR(1)) = SE_CAPTURE_TIMER;
    REG16(SOUNDxTMR(3)) = SE_CAPTURE_TIMER;
    vl_wait_frames(2);
    volatile u16* buffer0 = (volatile u16*)SE_CAPTURE0;
    volatile u8* buffer1 = (volatile u8*)SE_CAPTURE1;
    for (u32 i = 0; i < 2 * SE_CAPTURE_WORDS + 8; i++)
        buffer0[i] = SE_FILL;
    for (u32 i = 0; i < 4 * SE_CAPTURE_WORDS + 8; i++)
        buffer1[i] = (u8)SE_FILL;
    REG32(REG_SNDCAP0DAD) = SE_CAPTURE0;
    REG16(REG_SNDCAP0LEN) = SE_CAPTURE_WORDS;
    REG32(REG_SNDCAP1DAD) = SE_CAPTURE1;
    REG16(REG_SNDCAP1LEN) = SE_CAPTURE_WORDS;
    REG8(REG_SNDCAP0CNT) = 0x84; /* start, one-shot, left mixer, PCM16 */
    REG8(REG_SNDCAP1CNT) = 0x8C; /* start, one-shot, right mixer, PCM8 */
    SE_RESULT[SE_CAPTURE_BUSY_AT_START] = (REG8(REG_SNDCAP0CNT) >> 7) | (REG8(REG_SNDCAP1CNT) >> 7) << 1;
    vl_wait_frames(3);
    SE_RESULT[SE_CAPTURE_BUSY_AFTER] = (REG8(REG_SNDCAP0CNT) >> 7) | (REG8(REG_SNDCAP1CNT) >> 7) << 1;
    /* A stopped unit writes no more: marks put over the first samples must stay. */
    buffer0[0] = SE_MARK;
    buffer1[0] = (u8)SE_MARK;
    vl_wait_frames(3);
    SE_RESULT[SE_CAPTURE_MARKS_KEPT] = (buffer0[0] == SE_MARK) | (buffer1[0] == (u8)SE_MARK) << 1;
    stop(0);
    stop(2);
    vl_wait_frames(GAP_FRAMES);
}

/* SWI 08h, SoundBias: r0 the level (0, else 200h), r1 the delay of each step. */
static void sound_bias(u32 level) {
    register u32 r0 asm("r0") = level;
    register u32 r1 asm("r1") = 1;
    asm volatile("swi 0x080000" : "+r"(r0), "+r"(r1) : : "r2", "r3", "r12", "lr", "memory");
}

static void biased_square(u16 bias) {
    REG16(REG_SOUNDBIAS) = bias;
    channel(0, square, SE_PAN_TIMER, 4, CNT_START | CNT_PCM16 | CNT_LOOP | CNT_PAN(0) | CNT_VOLUME(127));
    channel(2, square, SE_PAN_TIMER, 4, CNT_START | CNT_PCM16 | CNT_LOOP | CNT_PAN(127) | CNT_VOLUME(127));
    vl_wait_frames(4);
    stop(0);
    stop(2);
    vl_wait_frames(GAP_FRAMES);
}

int main(void) {
    for (int i = 0; i < SE_ONESHOT_SAMPLES; i++)
        oneshot[i] = (s8)SE_ONESHOT_VALUE(i);
    /* Header: initial sample and index 0; then nibbles of 7, each raising the value. */
    adpcm[0] = (u8)SE_ADPCM_HEADER;
    adpcm[1] = (u8)(SE_ADPCM_HEADER >> 8);
    adpcm[2] = 0;
    adpcm[3] = 0;
    for (int i = 4; i < 4 * SE_ADPCM_WORDS; i++)
        adpcm[i] = 0x77;
    for (int i = 0; i < 8; i++) {
        marker[i] = SE_MARKER_VALUE;
        square[i] = i < 4 ? 0x7FFF : -0x7FFF;
    }
    VL_MAILBOX->arm7State = VL_ARM7_READY;

    REG8(REG_POWCNT2) |= 1; /* speakers on */
    REG16(REG_SOUNDBIAS) = 0;
    sound_bias(1);
    const u32 raised = REG16(REG_SOUNDBIAS);
    sound_bias(0);
    SE_RESULT[SE_BIAS_BY_SWI] = raised | (u32)REG16(REG_SOUNDBIAS) << 16;
    REG16(REG_SOUNDBIAS) = 0x200;
    REG16(REG_SOUNDCNT) = MASTER_ON;
    vl_wait_frames(GAP_FRAMES);

    square_wave(3);
    square_wave(1);

    SE_RESULT[SE_ONESHOT_TICKS] = timed_oneshot(4, CNT_PAN(0) | CNT_VOLUME(127));
    vl_wait_frames(GAP_FRAMES);

    SE_RESULT[SE_HOLD_TICKS] = timed_oneshot(5, CNT_PAN(0) | CNT_VOLUME(127) | CNT_HOLD);
    vl_wait_frames(SE_HOLD_FRAMES);
    REG8(SOUNDxCNT(5) + 1) = 0; /* hold cleared: the held sample goes */
    vl_wait_frames(GAP_FRAMES);

    /* Both keyed on by one write of the master control, at the same instant. */
    REG16(REG_SOUNDCNT) = 127;
    channel(6, adpcm, SE_ONESHOT_TIMER, SE_ADPCM_WORDS,
            CNT_START | CNT_ADPCM | CNT_ONESHOT | CNT_PAN(0) | CNT_VOLUME(127));
    channel(7, marker, SE_ONESHOT_TIMER, 4,
            CNT_START | CNT_PCM16 | CNT_ONESHOT | CNT_PAN(127) | CNT_VOLUME(127));
    REG16(REG_SOUNDCNT) = MASTER_ON;
    vl_wait_frames(3 + GAP_FRAMES);

    captures();

    biased_square(0x080);
    biased_square(0x300);
    REG16(REG_SOUNDBIAS) = 0x200;

    SE_RESULT[SE_DONE] = 1;
    vl7_service_loop();
}
