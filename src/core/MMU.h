#pragma once
// The emulated memories of the console and the bus functions of both processors.
#include "types.h"

struct MmuState {
    alignas(64) u8 itcm[0x8000];
    alignas(64) u8 dtcm[0x4000];
    // Allocated for the largest console type (16 MB) so a console-type change can never
    // index past the buffer; the masks below decide how much of it is visible.
    alignas(64) u8 mainRam[16 * 1024 * 1024];
    alignas(64) u8 arm9Io[16 * 1024 * 1024];
    alignas(64) u8 arm9Bios[0x8000];
    alignas(64) u8 PaletteMemory[0x800];
    alignas(64) u8 vram[0xC4000];
    alignas(64) u8 OamMemory[0x800];
    alignas(64) u8 arm7Bios[0x4000];
    alignas(64) u8 arm7Wram[0x10000];
    alignas(64) u8 arm7Io[0x10000];
    alignas(64) u8 wirelessRam[0x10000];
    alignas(64) u8 sharedWram[0x8000];
    u8 unmappedWord[4];

    u32 mainRamMask8 = 0x3FFFFF;
    u32 mainRamMask16 = 0x3FFFFE;
    u32 mainRamMask32 = 0x3FFFFC;
    u32 dtcmBase = 0x08000000;  // ARM9 address of the 16 KB data-TCM page
    u32 itcmBase = 0;
};

extern MmuState mmu;

// Bus functions: decode every region and IO register of one processor's memory map.
// They run no script hook and test no watch list; the inline access path does.
u8 Mmu_Read8_Arm9(u32 addr);
u16 Mmu_Read16_Arm9(u32 addr);
u32 Mmu_Read32_Arm9(u32 addr);
void Mmu_Write8_Arm9(u32 addr, u8 val);
void Mmu_Write16_Arm9(u32 addr, u16 val);
void Mmu_Write32_Arm9(u32 addr, u32 val);
u8 Mmu_Read8_Arm7(u32 addr);
u16 Mmu_Read16_Arm7(u32 addr);
u32 Mmu_Read32_Arm7(u32 addr);
void Mmu_Write8_Arm7(u32 addr, u8 val);
void Mmu_Write16_Arm7(u32 addr, u16 val);
void Mmu_Write32_Arm7(u32 addr, u32 val);
