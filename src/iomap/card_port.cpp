#include "iomap/card_port.h"

#include "addons/cardcipher.h"
#include "addons/slot1.h"
#include "core/corestate.h"
#include "core/irq.h"
#include "core/scheduler.h"

namespace {
void SetRomCtrl(int cpu, u32 v) {
    WriteLE32(UnitIo(cpu), REG_ROMCTRL, v);
}

// Counts one data-port word; a counter that runs out (or below zero, after a port access
// with no transfer pending) ends the transfer and rests at 0, so card DMA never sizes
// itself from a negative count.
void CountWord(int cpu) {
    s32& count = gameCard.transferCount[cpu];
    count -= 4;
    if (count <= 0) {
        count = 0;
        GameCard_FinishTransfer(cpu);
    }
}
} // namespace

template <int P> void Mmu_WriteRomCtrl(u32 value) {
    const u32 size = GameCard_BlockSize(value);
    if (value & ROMCTRL_KEY2_APPLY) KeyTwoCipher_ResetSeeds(P);
    if (!(value & ROMCTRL_BUSY)) {
        SetRomCtrl(P, value & ROMCTRL_END_MASK);
        return;
    }
    if (slot1Device) slot1Device->WriteCommand(P, UnitIo(P) + REG_CARD_COMMAND);
    gameCard.transferCount[P] = (s32)size;
    if (size != 0) {
        SetRomCtrl(P, value);
        ScheduleCardTransfer(P, size);
    } else {
        SetRomCtrl(P, value);
        GameCard_FinishTransfer(P);
    }
}

template <int P> u32 Mmu_ReadCardData() {
    if (gameCard.transferCount[P] == 0) return 0;
    const u32 word = slot1Device ? slot1Device->ReadData(P) : 0xFFFFFFFFu;
    CountWord(P);
    return word;
}

template <int P> void Mmu_WriteCardData(u32 value) {
    if (slot1Device) slot1Device->WriteData(P, value);
    CountWord(P);
}

template void Mmu_WriteRomCtrl<ARMCPU_ARM9>(u32);
template void Mmu_WriteRomCtrl<ARMCPU_ARM7>(u32);
template u32 Mmu_ReadCardData<ARMCPU_ARM9>();
template u32 Mmu_ReadCardData<ARMCPU_ARM7>();
template void Mmu_WriteCardData<ARMCPU_ARM9>(u32);
template void Mmu_WriteCardData<ARMCPU_ARM7>(u32);

void GameCard_WriteAuxSpiCnt(int cpu, u16 value, u16 mask) {
    const u16 old = gameCard.auxSpiCnt;
    const u16 now = (u16)((old & ~mask) | (value & mask));
    gameCard.auxSpiCnt = now;
    // The chip select follows the hardware: clearing the hold bit only means "deselect after the
    // next byte" (programs clear it before sending their last byte), so the release happens in the
    // data write below. Turning the slot or its serial mode off deselects at once.
    constexpr u16 SERIAL_ON = AUXSPICNT_ENABLE | AUXSPICNT_SPI_MODE;
    const bool serialOff = (old & SERIAL_ON) == SERIAL_ON && (now & SERIAL_ON) != SERIAL_ON;
    const bool spiSelected = old == 0 && (now & AUXSPICNT_SPI_MODE) && !(now & AUXSPICNT_HOLD);
    if ((serialOff || spiSelected) && slot1Device) slot1Device->AuxSpiRelease(cpu);
}

void GameCard_WriteAuxSpiData(int cpu, u8 value) {
    const u8 reply = slot1Device ? slot1Device->AuxSpiTransfer(cpu, value) : 0xFF;
    WriteLE16(UnitIo(cpu), REG_AUXSPIDATA, reply);
    if (!(gameCard.auxSpiCnt & AUXSPICNT_HOLD) && slot1Device) slot1Device->AuxSpiRelease(cpu);
    gameCard.auxSpiCnt &= (u16)~AUXSPICNT_BUSY;
}
