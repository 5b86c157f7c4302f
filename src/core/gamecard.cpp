/*
 * Holds the card transfer state and sizes, resets and ends transfers.
 */
#include "core/gamecard.h"

#include "core/corestate.h"
#include "core/irq.h"

GameCardState gameCard;

namespace {
constexpr u32 BLOCK_SIZES[8] = {0, 512, 1024, 2048, 4096, 8192, 16384, 4};

u32 RomCtrl(int cpu) {
    return ReadLE32(UnitIo(cpu), REG_ROMCTRL);
}
void SetRomCtrl(int cpu, u32 v) {
    WriteLE32(UnitIo(cpu), REG_ROMCTRL, v);
}
} // namespace

u32 GameCard_BlockSize(u32 romctrl) {
    // Selector 7 gives 4 bytes, not a further doubling.
    return BLOCK_SIZES[(romctrl >> ROMCTRL_BLOCK_SHIFT) & 7];
}

void GameCard_Reset() {
    gameCard = GameCardState{};
}

void GameCard_FinishTransfer(int cpu) {
    // Clears bits 31 (busy) and 23 (data ready) and keeps the others; transferCount is left as it
    // is.
    SetRomCtrl(cpu, RomCtrl(cpu) & ROMCTRL_END_MASK);
    if (gameCard.auxSpiCnt & AUXSPICNT_IRQ) SetIrqFlag(cpu, IRQ_BIT_CARD_DONE);
}
