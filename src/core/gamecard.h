#pragma once
// The state of the game-card transfer registers of both processors (ROMCTRL, the 8-byte card
// command, the data port, AUXSPICNT/AUXSPIDATA shared by both); their accesses, which reach the
// current slot-1 device, are iomap/card_port.h's.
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
void GameCard_FinishTransfer(int cpu);
