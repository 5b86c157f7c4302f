#pragma once
// The accesses of the ARM7 SPI bus and of the power-control registers (their state: core/spi.h).
#include "core/spi.h"

// One ARM7 SPIDATA byte write; the reply is stored into SPIDATA.
void Spi_Transfer(u8 byte);
void Spi_WriteControl(u16 value);
// Pressure model of the touch screen (both 0 with the pen up).
void Spi_TouchPressure(u32* z1, u32* z2);
// The system power-off requested through the power-management device.
void Spi_PowerOff();

// POWCNT1: byte offset 0 or 1 of 0x04000304.
void PowCnt1_WriteByte(u32 offset, u8 value);
u16 PowCnt1_Read();
void PowCnt2_Write(u16 value);
u16 PowCnt2_Read();
