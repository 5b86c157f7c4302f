#pragma once
// The emulated memories of the console and the bus functions of both processors.
#include <string>
#include "core/memory_interface.h"
#include "core/vram.h"
#include "types.h"

// Which sides of a TCM the ARM9 sees: load mode leaves writes only.
enum TcmAccess : u8 { TCM_READ = 1, TCM_WRITE = 2 };

// State of the timed units behind the IO registers (timers, IME/IE/IF, divider, FIFOs, SPI,
// game-card counters and AUXSPICNT, the debug-console handshake) lives in those units' own
// records (core/timers.h, irq.h, ipc.h, gamecard.h, ...).
struct MmuState {
    alignas(64) u8 itcm[0x8000];
    alignas(64) u8 dtcm[0x4000];
    // Allocated for the largest console type (16 MB) so a console-type change can never
    // index past the buffer; the masks below decide how much of it is visible.
    alignas(64) u8 mainRam[16 * 1024 * 1024];
    alignas(64) u8 arm9Io[16 * 1024 * 1024];
    alignas(64) u8 arm9Bios[0x8000];
    alignas(64) u8 PaletteMemory[0x800];
    alignas(64) u8 vram[0xC4000]; // banks A-I (41 pages), then the blank page and spare zeros
    alignas(64) u8 OamMemory[0x800];
    alignas(64) u8 arm7Bios[0x4000];
    alignas(64) u8 arm7Wram[0x10000];
    alignas(64) u8 arm7Io[0x10000];
    alignas(64) u8 wirelessRam[0x10000];
    alignas(64) u8 sharedWram[0x8000];
    u8 unmappedWord[4];
    u8 unmappedSpill[4]; // the four bytes behind the scratch word, cleared with it

    u32 mainRamMask8 = 0x3FFFFF;
    u32 mainRamMask16 = 0x3FFFFE;
    u32 mainRamMask32 = 0x3FFFFC;
    u32 dtcmBase = 0x08000000; // base of the data-TCM region register, & 0x0FFFF000 [MDTC]
    u32 itcmBase = 0;          // [MITC]

    // The ARM9's TCM windows, derived (Mmu_UpdateTcmWindows) from the region registers and the
    // enable and load-mode bits, so the access path tests one AND and one compare: an address is
    // in the data TCM when (addr & mask) == base, in the instruction TCM when below the limit.
    // A side that is off holds a pair that never matches (mask 0, base 0xFFFFFFFF; limit 0).
    u32 dtcmWindowMask = 0xFFFFC000; // ~(window size - 1); the 16 KB repeat across the window
    u8 dtcmAccess = TCM_READ | TCM_WRITE;
    u32 dtcmReadMask = 0xFFFFC000, dtcmReadBase = 0x08000000;
    u32 dtcmWriteMask = 0xFFFFC000, dtcmWriteBase = 0x08000000;
    // The masks with an access's low address bits (halfword, word): an aligned access of that
    // width in the window matches its base, a misaligned one does not (the recompiler's test).
    u32 dtcmReadMaskAligned[2] = {0xFFFFC001, 0xFFFFC003}, dtcmWriteMaskAligned[2] = {0xFFFFC001, 0xFFFFC003};
    u32 itcmReadLimit = 0x02000000, itcmWriteLimit = 0x02000000;

    u8 legacyRwMode = 0; // [M9RW] kept for savestates only
    u8 wramCnt = 0;      // shared-WRAM mode 0-3 [MWRA]

    // VRAM mapping (see core/vram.h).
    u8 vramPageMap[512]; // VramPageMap: ABG 0-127, BBG 128-255, AOBJ 256-383, BOBJ 384-511
    u8 lcdcPageMap[64];  // 41 used; the rest stay unmapped
    u8 arm7VramMap[2];
    VramBankState vramBanks[VRAM_BANK_COUNT];
    u8* bgExtPaletteSlots[2][4];
    u8* objExtPaletteSlots[2][2];
    u8* texPaletteSlots[6];
    u8* textureSlots[4];
    // Set by every store that may change palette, VRAM or OAM (and by a VRAM mapping change); the
    // 2D line driver clears it when it starts a new epoch of its drawn-line records.
    u8 displayMemoryWritten = 1;
};

extern MmuState mmu;

// Start-up, reset and shutdown of the memory map.
void Mmu_Init();
void ResetMmu();
void ReleaseMmu();
// The steps of the units above the memory map (display FIFO, card cipher, clock, slot devices,
// firmware chip), set from above at start-up (iomap/): the start-up and the reset run theirs
// after the core's IO units, the release runs its own alone.
struct MmuUnitSteps {
    void (*init)();
    void (*reset)();
    void (*release)();
};
void Mmu_SetUnitSteps(const MmuUnitSteps& steps);
// ARM9 TCM windows. The data TCM's 16 KB repeat over dtcmSize bytes at mmu.dtcmBase (a window
// under 16 KB holds only its part); the instruction TCM's 32 KB repeat over [0, itcmSize), cut at
// main RAM. Access is TcmAccess bits (0: off). Sizes are 512 << n and may reach 4 GB.
void Mmu_SetTcmWindows(u64 dtcmSize, u8 dtcmAccess, u64 itcmSize, u8 itcmAccess);
// The state reset leaves: data TCM 16 KB at mmu.dtcmBase, instruction TCM over 0-0x01FFFFFF,
// both readable and writable.
void Mmu_ResetTcmWindows();
// Recomputes the data-TCM masks after mmu.dtcmBase changed (region register write, state load).
void Mmu_UpdateTcmWindows();
// Recomputes the compiled code's copy of them (processorRecords.windows) after a change of the
// windows or of jitDirectStores.
void Mmu_UpdateCompiledWindows();
// Main-RAM size rule: 16 MB for the DSi type, else 8 MB with the debug console, else 4 MB.
void Mmu_SetMainRamSize(u32 consoleType, bool debugConsole);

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

// Dispatch by processor number (0 ARM9, non-zero ARM7).
u8 Mmu_ReadByProcessor8(int cpu, u32 addr);
u16 Mmu_ReadByProcessor16(int cpu, u32 addr);
u32 Mmu_ReadByProcessor32(int cpu, u32 addr);

// Memory viewer: count bytes from start, with read hooks and the read watch list.
void Mmu_DebugReadRange(int cpu, u32 start, u32 count, u8* buffer);

// Per-processor memory interface (prefetch32, prefetch16, read8..write32), the debugger's view:
// reads have no side effects (no hooks, no watch lists, no consuming IO port), writes take the
// access path. The start-up installs it as each processor's own memory interface.
using CpuMemoryInterface = GdbMemoryInterface;
const CpuMemoryInterface& Mmu_MemoryInterface(int cpu);

// Cheat writes: true when the address is in 0x02000000-0x023FFFFF and main RAM changed.
bool Mmu_CheatWrite8(int cpu, u32 addr, u8 val);
bool Mmu_CheatWrite16(int cpu, u32 addr, u16 val);
bool Mmu_CheatWrite24(int cpu, u32 addr, u32 val);
bool Mmu_CheatWrite32(int cpu, u32 addr, u32 val);

// Generic region tables: base and mask per 1 MB region (address bits 20-27).
struct MmuRegion {
    u8* base;
    u32 mask;
};
extern MmuRegion mmuRegionTable[2][256];

// One field of the memory map's savestate tables (tag, element size, count, address).
struct MmuSaveField {
    const char* tag;
    u32 size;
    u32 count;
    void* data;
};
// Chunk 4 (memories) and chunk 60's memory-side fields; the savestate subsystem frames them.
// "WRA2" carries main RAM beyond 8 MB (16 MB console type); older readers skip unknown tags.
const MmuSaveField* Mmu_MemoryChunkFields(u32& count);
const MmuSaveField* Mmu_MapChunkFields(u32& count);
// Rebuild everything derived from saved register bytes (VRAM maps) after a savestate load.
void Mmu_AfterStateLoad();
