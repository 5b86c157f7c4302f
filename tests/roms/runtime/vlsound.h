/* The ARM7's sound registers and the fields of a channel's control word, for the sound
 * programs. */
#pragma once

#define REG_POWCNT2 0x04000304u
#define REG_SOUNDCNT 0x04000500u
#define REG_SOUNDBIAS 0x04000504u
#define REG_SNDCAP0CNT 0x04000508u
#define REG_SNDCAP1CNT 0x04000509u
#define REG_SNDCAP0DAD 0x04000510u
#define REG_SNDCAP0LEN 0x04000514u
#define REG_SNDCAP1DAD 0x04000518u
#define REG_SNDCAP1LEN 0x0400051Cu
/* Channels lie 16 bytes apart, so channel 8's control word is at 0x04000480; n is not
   range-checked. */
#define SOUND_CH(n) (0x04000400u + 16u * (n))
#define SOUNDxCNT(n) (SOUND_CH(n) + 0x0)
#define SOUNDxSAD(n) (SOUND_CH(n) + 0x4)
#define SOUNDxTMR(n) (SOUND_CH(n) + 0x8)
#define SOUNDxPNT(n) (SOUND_CH(n) + 0xA)
#define SOUNDxLEN(n) (SOUND_CH(n) + 0xC)

/* Nothing here masks its argument: CNT_PAN(256) would set bit 24, the lowest duty bit. */
#define CNT_VOLUME(v) ((u32)(v))
#define CNT_HOLD (1u << 15)
#define CNT_PAN(p) ((u32)(p) << 16)
#define CNT_DUTY(d) ((u32)(d) << 24)
#define CNT_LOOP (1u << 27)
#define CNT_ONESHOT (2u << 27)
#define CNT_PCM8 (0u << 29)
#define CNT_PCM16 (1u << 29)
#define CNT_ADPCM (2u << 29)
#define CNT_PSG (3u << 29)
/* As the top bit, it can be read back as a busy flag with a shift by 31. */
#define CNT_START (1u << 31)
