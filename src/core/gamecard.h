#pragma once
// The game-card transfer registers of both processors: ROMCTRL, the 8-byte card command,
// the data port, and AUXSPICNT/AUXSPIDATA shared by both. The card itself is the current slot-1 device.
#include "core/io_registers.h"
#include "types.h"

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
