#pragma once
// Sound register offsets (address & 0xFFF) and bit fields.
#include "core/io_registers.h"
#include "types.h"

// Channel n occupies SOUND_CHANNEL_BASE + 16n .. +15; the names below are offsets in it.
constexpr u32 SOUND_CHANNEL_BASE = 0x400;
constexpr u32 SOUND_CHANNEL_END = 0x500;
constexpr u32 SOUNDxCNT = 0x0; // control
constexpr u32 SOUNDSAD = 0x4;  // source address
constexpr u32 SOUNDTMR = 0x8;  // timer
constexpr u32 SOUNDPNT = 0xA;  // loop start
constexpr u32 SOUNDLEN = 0xC;  // length
// The bytes of SOUNDxCNT.
constexpr u32 SOUNDCNT_VOLUME_BYTE = 0x0;
constexpr u32 SOUNDCNT_SHIFT_BYTE = 0x1;
constexpr u32 SOUNDCNT_PAN_BYTE = 0x2;
constexpr u32 SOUNDCNT_FORMAT_BYTE = 0x3;

constexpr u32 SOUNDCNT = 0x500;
constexpr u32 SOUNDBIAS = 0x504;
constexpr u32 SNDCAP0CNT = 0x508;
constexpr u32 SNDCAP1CNT = 0x509;
constexpr u32 SNDCAP0DAD = 0x510;
constexpr u32 SNDCAP0LEN = 0x514;
constexpr u32 SNDCAP1DAD = 0x518;
constexpr u32 SNDCAP1LEN = 0x51C;
constexpr u32 SOUND_REGS_END = 0x520;

// SOUNDxCNT fields.
constexpr u32 SOUNDxCNT_VOLUME_MASK = 0x7F;
constexpr u32 SOUNDxCNT_SHIFT_SHIFT = 8;
constexpr u32 SOUNDxCNT_HOLD = 1u << 15;
constexpr u32 SOUNDxCNT_PAN_SHIFT = 16;
constexpr u32 SOUNDxCNT_DUTY_SHIFT = 24;
constexpr u32 SOUNDxCNT_REPEAT_SHIFT = 27;
constexpr u32 SOUNDxCNT_REPEAT_LOOP = 1u << 27;
constexpr u32 SOUNDxCNT_REPEAT_ONESHOT = 2u << 27;
constexpr u32 SOUNDxCNT_FORMAT_SHIFT = 29;
constexpr u32 SOUNDxCNT_START = 1u << 31;

// SOUNDCNT fields.
constexpr u32 SOUNDCNT_VOLUME_MASK = 0x7F;
constexpr u32 SOUNDCNT_LEFT_SHIFT = 8;
constexpr u32 SOUNDCNT_RIGHT_SHIFT = 10;
constexpr u32 SOUNDCNT_CH1_HELD = 1u << 12;
constexpr u32 SOUNDCNT_CH3_HELD = 1u << 13;
constexpr u32 SOUNDCNT_ENABLE = 1u << 15;

