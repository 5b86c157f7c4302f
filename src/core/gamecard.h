#pragma once
// The game-card transfer registers of both processors: ROMCTRL (0x1A4), the 8-byte card
// command (0x1A8), the data port (0x04100010), and AUXSPICNT/AUXSPIDATA (0x1A0/0x1A2) shared
// by both. The card itself is the current slot-1 device.
#include "types.h"

enum : u32 {
    ROMCTRL_BUSY = 1u << 31,
    ROMCTRL_DATA_READY = 1u << 23,
    ROMCTRL_BLOCK_SHIFT = 24,
    ROMCTRL_KEY2_APPLY = 1u << 15,
    ROMCTRL_GAP_MASK = 0x1FFF,
    ROMCTRL_SLOW_CLOCK = 1u << 27,
    ROMCTRL_END_MASK = 0x7F7FFFFF,
};
enum : u16 {
    AUXSPICNT_HOLD = 1u << 6,
    AUXSPICNT_BUSY = 1u << 7,
    AUXSPICNT_SPI_MODE = 1u << 13,
    AUXSPICNT_IRQ = 1u << 14,
    AUXSPICNT_ENABLE = 1u << 15
};

struct GameCardState {
    s32 transferCount[2] = {}; // [GC0T, GC1T] bytes still to move, 0 when idle
    u32 transferMode[2] = {};  // [GC0M, GC1M] saved and restored
    u16 auxSpiCnt = 0;         // [MASX]
};
extern GameCardState gameCard;

// Block size in bytes selected by ROMCTRL bits 24-26.
u32 GameCard_BlockSize(u32 romctrl);
void GameCard_Reset();
template <int P> void Mmu_WriteRomCtrl(u32 value);
template <int P> u32 Mmu_ReadCardData();
template <int P> void Mmu_WriteCardData(u32 value);
void GameCard_FinishTransfer(int cpu);
// AUXSPICNT write (mask selects the written byte or half) and AUXSPIDATA write.
void GameCard_WriteAuxSpiCnt(int cpu, u16 value, u16 mask = 0xFFFF);
void GameCard_WriteAuxSpiData(int cpu, u8 value);
