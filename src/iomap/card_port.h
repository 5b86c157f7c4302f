#pragma once
// The game-card registers' accesses, which reach the current slot-1 device (their state:
// core/gamecard.h).
#include "core/gamecard.h"

template <int P> void Mmu_WriteRomCtrl(u32 value);
template <int P> u32 Mmu_ReadCardData();
template <int P> void Mmu_WriteCardData(u32 value);
// AUXSPICNT write (mask selects the written byte or half) and AUXSPIDATA write.
void GameCard_WriteAuxSpiCnt(int cpu, u16 value, u16 mask = 0xFFFF);
void GameCard_WriteAuxSpiData(int cpu, u8 value);
