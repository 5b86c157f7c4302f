/* What the program on the starts and ends of sounds plays and where it leaves its results;
 * shared with the host test, which computes what it must hear from these. */
#pragma once

/* 16756991 / 8378 = 2000.1 Hz: a square period of eight steps is 176.4 output samples. */
#define SE_PSG_TIMER (65536 - 8378)
/* 16756991 / 16757 = 1000.0 Hz: one sample period is 44.1 output samples. */
#define SE_ONESHOT_TIMER (65536 - 16757)
#define SE_ONESHOT_SAMPLES 16
#define SE_ONESHOT_VALUE(i) (((i) + 1) * 7)
#define SE_HOLD_FRAMES 8
#define SE_ADPCM_WORDS 5
#define SE_ADPCM_HEADER 0x3000
#define SE_MARKER_VALUE 0x1000
/* Two constant channels and the capture rate: 16756991 / 1024 = 16364 Hz. */
#define SE_PAN_TIMER (65536 - 1024)
#define SE_PAN_VALUE0 0x2801
#define SE_PAN0 96
#define SE_PAN_VALUE2 (-0x1805)
#define SE_PAN2 32
#define SE_CAPTURE_TIMER (65536 - 1024)
#define SE_CAPTURE_WORDS 32
#define SE_CAPTURE0 0x02300000u
#define SE_CAPTURE1 0x02300200u
#define SE_FILL 0x5A5A
#define SE_MARK 0xA5C3

#define SE_RESULT_ADDR 0x027FF100u
#define SE_ONESHOT_TICKS 0
#define SE_HOLD_TICKS 1
#define SE_CAPTURE_BUSY_AT_START 2
#define SE_CAPTURE_BUSY_AFTER 3
#define SE_CAPTURE_MARKS_KEPT 4
#define SE_DONE 5
#define SE_BIAS_BY_SWI 6 /* the bias after SoundBias(1) from 0, then after SoundBias(0), << 16 */
#define SE_RESULT ((volatile u32*)SE_RESULT_ADDR)
