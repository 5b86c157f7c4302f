/*
 * Holds the emulated memories of both processors and the values that decode addresses into them. A
 * table filled at program start gives each 1 MB region a base and a mask, while TCM windows and
 * main RAM masks are worked out in advance so that an access needs only a mask and a compare.
 * Mmu_Init and ResetMmu clear the memories and bring windows, units and timing to a known state.
 * Code that changes an input, such as dtcmBase, must run the matching update function afterwards.
 * The debugger interfaces and savestate tables at the end are views of the same mmu state.
 */
#include "core/MMU.h"
#include <cstring>
#include "core/divsqrt.h"
#include "core/dma.h"
#include "core/gamecard.h"
#include "core/gxfifo.h"
#include "core/io_registers.h"
#include "core/ipc.h"
#include "core/irq.h"
#include "core/memaccess.h"
#include "core/memtiming.h"
#include "core/processor_records.h"
#include "core/settings.h"
#include "core/spi.h"
#include "core/timers.h"

MmuState mmu;
ProcessorRecords processorRecords;
JitBlockTableView jitBlocks;

namespace {
MmuRegion Region(u8* base, u32 mask) {
    return MmuRegion{base, mask};
}

// Index t[0] is the ARM9 and t[1] the ARM7; r is the address divided by 1 MB, so 0x20 stands for
// 0x02000000. The mask makes a memory repeat through its region: with 0x7FFF, shared WRAM shows
// the same byte at 0x03000000 and 0x03008000.
struct RegionTables {
    MmuRegion t[2][256];
    RegionTables() {
        for (u32 r = 0; r < 256; ++r) {
            // Both start at the scratch word, so a region that no branch sets still has a valid
            // base. Mask 3 keeps every offset inside its four bytes.
            MmuRegion a9 = Region(mmu.unmappedWord, 3), a7 = Region(mmu.unmappedWord, 3);
            if (r < 0x10) {
                a9 = Region(mmu.itcm, 0x7FFF);
                a7 = Region(mmu.arm7Bios, 0x3FFF);
            } else if (r >= 0x20 && r < 0x30) {
                a9 = a7 = Region(mmu.mainRam, 0x3FFFFF);
            } else if (r >= 0x30 && r < 0x38) {
                a9 = a7 = Region(mmu.sharedWram, 0x7FFF);
            } else if (r >= 0x38 && r < 0x40) {
                a9 = Region(mmu.sharedWram, 0x7FFF);
                a7 = Region(mmu.arm7Wram, 0xFFFF);
            } else if (r >= 0x40 && r < 0x48) {
                a9 = Region(mmu.arm9Io, 0xFFFFFF);
                a7 = Region(mmu.arm7Io, 0xFFFF);
            } else if (r >= 0x48 && r < 0x50) {
                a9 = Region(mmu.arm9Io, 0xFFFFFF);
                a7 = Region(mmu.wirelessRam, 0xFFFF);
            } else if (r >= 0x50 && r < 0x60) {
                // Palette memory, like OAM below, is on the ARM9 side only; the ARM7 entry stays
                // on the scratch word.
                a9 = Region(mmu.PaletteMemory, 0x7FF);
            } else if (r >= 0x60 && r < 0x70) {
                a9 = a7 = Region(mmu.vram, 0xFFFFFF);
            } else if (r >= 0x70 && r < 0x80) {
                a9 = Region(mmu.OamMemory, 0x7FF);
            } else if (r >= 0xF0) {
                a9 = Region(mmu.arm9Bios, 0x7FFF);
            }
            // Regions 0x80-0x9F (slot 2) are decoded before the table; the scratch word is
            // what a stray table access there reaches.
            t[0][r] = a9;
            t[1][r] = a7;
        }
    }
};
} // namespace

MmuRegion mmuRegionTable[2][256];
namespace {
// Exists for the side effect of its initializer, which fills the table before main runs. Only
// addresses inside mmu are stored, so the memories need no contents yet. Static initializers in
// other source files have no fixed order against this one and must not count on the table.
[[maybe_unused]] const bool regionTablesBuilt = [] {
    RegionTables tables;
    std::memcpy(mmuRegionTable, tables.t, sizeof mmuRegionTable);
    return true;
}();

// Leaves both BIOS arrays alone: Mmu_Init clears them itself, and ResetMmu keeps the images across
// a reset.
void ZeroMemories() {
    // Clearing VRAM, palette and OAM changes display memory too, so the flag is raised here.
    mmu.displayMemoryWritten = 1;
    std::memset(mmu.dtcm, 0, sizeof mmu.dtcm);
    std::memset(mmu.itcm, 0, sizeof mmu.itcm);
    std::memset(mmu.vram, 0, sizeof mmu.vram);
    std::memset(mmu.OamMemory, 0, sizeof mmu.OamMemory);
    std::memset(mmu.arm9Io, 0, sizeof mmu.arm9Io);
    std::memset(mmu.PaletteMemory, 0, sizeof mmu.PaletteMemory);
    std::memset(mmu.mainRam, 0, sizeof mmu.mainRam);
    std::memset(mmu.unmappedWord, 0, sizeof mmu.unmappedWord);
    std::memset(mmu.unmappedSpill, 0, sizeof mmu.unmappedSpill);
    std::memset(mmu.arm7Wram, 0, sizeof mmu.arm7Wram);
    std::memset(mmu.arm7Io, 0, sizeof mmu.arm7Io);
    std::memset(mmu.wirelessRam, 0, sizeof mmu.wirelessRam);
    std::memset(mmu.sharedWram, 0, sizeof mmu.sharedWram);
}

// Units behind the IO registers; each keeps its own record.
void ResetIoUnits() {
    Ipc_Reset();
    GxFifo_Reset();
    Timers_Reset();
    Irq_Reset();
    DivSqrt_Reset();
    GameCard_Reset();
    // The power flags belong to the system reset, which sets them before the memory reset.
    const PowerFlags power = spi.power;
    Spi_Reset();
    spi.power = power;
    Dma_Reset();
}

void Nothing() {}
// Steps that do nothing until Mmu_SetUnitSteps replaces them, so the callers need no null check.
MmuUnitSteps unitSteps = {Nothing, Nothing, Nothing};
} // namespace

void MemTiming_Reset() {
    memTiming.lastFetchAddress9 = memTiming.lastDataAddress9 = 0xFFFFFFFF;
    memTiming.lastFetchAddress7 = memTiming.lastDataAddress7 = 0xFFFFFFFF;
    ArmCache_Reset(memTiming.icache);
    ArmCache_Reset(memTiming.dcache);
}

namespace {
// A closed window is this mask with the base below: any address & 0 is 0, which never equals
// 0xFFFFFFFF. The access test then needs no separate enabled flag.
constexpr u32 NEVER_MASK = 0;
constexpr u32 NEVER_BASE = 0xFFFFFFFF;
constexpr u32 ITCM_LIMIT_MAX = 0x02000000; // main RAM keeps its own region

// Window size to mask; a 4 GB window covers every address.
u32 WindowMask(u64 size) {
    // The size must be a power of two. 0x4000 gives 0xFFFFC000, which keeps the address bits that
    // select the window. For 4 GB the mask is 0, and as the base is masked as well, every address
    // compares equal.
    return size >= (u64(1) << 32) ? 0 : ~u32(size - 1);
}
u32 ItcmLimit(u64 size, bool on) {
    // The limit is exclusive, so 0 closes the window: no unsigned address is below it.
    if (!on) return 0;
    return size >= ITCM_LIMIT_MAX ? ITCM_LIMIT_MAX : u32(size);
}
} // namespace

// Works out the data-TCM compare values from dtcmBase, dtcmWindowMask and dtcmAccess, and must run
// after any of them changes. Reads and writes get their own pair, so a window can be open for one
// and closed for the other.
void Mmu_UpdateTcmWindows() {
    const u32 mask = mmu.dtcmWindowMask;
    const u32 base = mmu.dtcmBase & mask;
    const bool readable = mmu.dtcmAccess & TCM_READ, writable = mmu.dtcmAccess & TCM_WRITE;
    mmu.dtcmReadMask = readable ? mask : NEVER_MASK;
    mmu.dtcmReadBase = readable ? base : NEVER_BASE;
    mmu.dtcmWriteMask = writable ? mask : NEVER_MASK;
    mmu.dtcmWriteBase = writable ? base : NEVER_BASE;
    for (u32 k = 0; k < 2; ++k) {
        // Adds the low address bits to the mask for 16-bit (k = 0) and 32-bit (k = 1) accesses, so
        // a misaligned address misses the window. With base 0x027C0000 and a 16 KB window,
        // 0x027C0002 passes the 16-bit mask 0xFFFFC001 but fails the 32-bit mask 0xFFFFC003.
        const u32 low = k ? 3 : 1;
        mmu.dtcmReadMaskAligned[k] = mmu.dtcmReadMask | low;
        mmu.dtcmWriteMaskAligned[k] = mmu.dtcmWriteMask | low;
    }
    // The compiled windows are copies of these values and would go stale without this call.
    Mmu_UpdateCompiledWindows();
}

// Copies the data-TCM windows into the processor records. The store windows and the main RAM store
// value are closed while run.jitDirectStores is 0. That setting is sampled only here, so a change
// to it takes effect with the next call.
void Mmu_UpdateCompiledWindows() {
    CompiledWindows& w = processorRecords.windows;
    w.dtcmReadMask = mmu.dtcmReadMask;
    w.dtcmReadBase = mmu.dtcmReadBase;
    const bool stores = processorRecords.run.jitDirectStores != 0;
    w.dtcmWriteMask = stores ? mmu.dtcmWriteMask : NEVER_MASK;
    w.dtcmWriteBase = stores ? mmu.dtcmWriteBase : NEVER_BASE;
    for (u32 k = 0; k < 2; ++k) {
        w.dtcmReadMaskAligned[k] = mmu.dtcmReadMaskAligned[k];
        w.dtcmWriteMaskAligned[k] = stores ? mmu.dtcmWriteMaskAligned[k] : NEVER_MASK;
    }
    w.mainRamStores = stores ? 0x02000000u : NEVER_BASE;
    // True when the window is at least as large as the 16 KB data TCM, so that it holds the whole
    // memory one or more times. A 4 KB window has mask 0xFFFFF000, which leaves 0x3000 here, and
    // closes both repeat bases.
    const bool repeats = (mmu.dtcmWindowMask & 0x3FFF) == 0;
    w.dtcmReadRepeatsBase = repeats ? w.dtcmReadBase : NEVER_BASE;
    w.dtcmWriteRepeatsBase = repeats ? w.dtcmWriteBase : NEVER_BASE;
}

void Mmu_SetTcmWindows(u64 dtcmSize, u8 dtcmAccess, u64 itcmSize, u8 itcmAccess) {
    // Mask and access have to be stored before the update, which reads them. The ITCM limits stand
    // apart from it and are set directly below.
    mmu.dtcmWindowMask = WindowMask(dtcmSize);
    mmu.dtcmAccess = dtcmAccess & (TCM_READ | TCM_WRITE);
    Mmu_UpdateTcmWindows();
    mmu.itcmReadLimit = ItcmLimit(itcmSize, itcmAccess & TCM_READ);
    mmu.itcmWriteLimit = ItcmLimit(itcmSize, itcmAccess & TCM_WRITE);
}

void Mmu_ResetTcmWindows() {
    Mmu_SetTcmWindows(0x4000, TCM_READ | TCM_WRITE, ITCM_LIMIT_MAX, TCM_READ | TCM_WRITE);
}

void Mmu_SetMainRamSize(u32 consoleType, bool debugConsole) {
    // 16 MB for a DSi, 8 MB for a debug console, otherwise 4 MB; the DSi type wins over the debug
    // flag. With 4 MB, 0x02400000 lands on offset 0 again.
    const u32 mask = consoleType == CONSOLE_TYPE_DSI ? 0xFFFFFF : (debugConsole ? 0x7FFFFF : 0x3FFFFF);
    mmu.mainRamMask8 = mask;
    // The 16-bit and 32-bit masks also drop the low bits, so a misaligned address is rounded down:
    // with 4 MB, a 32-bit access at 0x02000003 uses offset 0.
    mmu.mainRamMask16 = mask & ~1u;
    mmu.mainRamMask32 = mask & ~3u;
}

void Mmu_Init() {
    ZeroMemories();
    std::memset(mmu.arm9Bios, 0, sizeof mmu.arm9Bios);
    std::memset(mmu.arm7Bios, 0, sizeof mmu.arm7Bios);
    mmu.dtcmBase = 0x08000000;
    mmu.itcmBase = 0;
    // Comes after dtcmBase is set, because the window base is derived from it.
    Mmu_ResetTcmWindows();
    mmu.legacyRwMode = 0;
    mmu.wramCnt = 0;
    Vram_UnmapAll();
    ResetIoUnits();
    // Runs whatever steps are registered at this moment, so Mmu_SetUnitSteps has to come before
    // Mmu_Init for its init step to be called.
    unitSteps.init();
    MemTiming_Reset();
    Mmu_SetMainRamSize(coreSettings.consoleType, coreSettings.debugConsole);
}

// Repeats most of Mmu_Init for a running system, but keeps the BIOS images and legacyRwMode and
// places the data TCM at 0x027C0000, over main RAM.
void ResetMmu() {
    ZeroMemories();
    mmu.dtcmBase = 0x027C0000;
    mmu.itcmBase = 0;
    Mmu_ResetTcmWindows();
    mmu.wramCnt = 0;
    // Must stay ahead of the power settings below: it hands spi.power back unchanged, and the
    // speaker and wireless flags are then set on top.
    ResetIoUnits();
    // POWCNT2's flags and the array byte the mixer reads: speakers on, wireless off.
    mmu.arm7Io[REG_POWCNT2] = POWCNT2_SPEAKERS;
    spi.power.speakerEnable = 1;
    spi.power.wirelessEnable = 0;
    Vram_UnmapAll();
    unitSteps.reset();
    MemTiming_Reset();
    Mmu_SetMainRamSize(coreSettings.consoleType, coreSettings.debugConsole);
}

void ReleaseMmu() {
    unitSteps.release();
}

void Mmu_SetUnitSteps(const MmuUnitSteps& steps) {
    // A null step becomes the empty one, so a caller may supply only some of the three.
    unitSteps.init = steps.init ? steps.init : Nothing;
    unitSteps.reset = steps.reset ? steps.reset : Nothing;
    unitSteps.release = steps.release ? steps.release : Nothing;
}

void Mmu_AfterStateLoad() {
    // The savestate fields hold the VRAM bytes and the registers but no mapping, so the mapping is
    // built again from the registers.
    Vram_RebuildFromRegisters();
    // The loaded byte can have any value; only its low two bits are kept.
    mmu.wramCnt &= 3;
    Mmu_UpdateTcmWindows(); // the saved data-TCM base moves the window
}

u8 Mmu_ReadByProcessor8(int cpu, u32 addr) {
    return cpu ? Mmu_Read8_Arm7(addr) : Mmu_Read8_Arm9(addr);
}
u16 Mmu_ReadByProcessor16(int cpu, u32 addr) {
    return cpu ? Mmu_Read16_Arm7(addr) : Mmu_Read16_Arm9(addr);
}
u32 Mmu_ReadByProcessor32(int cpu, u32 addr) {
    return cpu ? Mmu_Read32_Arm7(addr) : Mmu_Read32_Arm9(addr);
}

void Mmu_DebugReadRange(int cpu, u32 start, u32 count, u8* buffer) {
    for (u32 i = 0; i < count; ++i) {
        const u32 a = start + i;
        // ARM7 BIOS bytes come straight from the array and skip the hooks and watch list that the
        // other addresses go through.
        if (cpu && a < 0x4000) {
            buffer[i] = mmu.arm7Bios[a];
            continue;
        }
        if (VL_UNLIKELY(MemHook_RangeIsHooked(MEMHOOK_READ, a, 1)))
            LuaHost_RunMemoryHooks(a, 1, MEMHOOK_READ);
        memaccess_detail::CheckWatch(ReadWatchList, a);
        // Tested before main RAM because the window can lie over it, as it does after ResetMmu;
        // the ARM9 sees the data TCM there.
        if (!cpu && (a & mmu.dtcmReadMask) == mmu.dtcmReadBase)
            buffer[i] = mmu.dtcm[a & 0x3FFF];
        else if ((a & 0x0F000000) == 0x02000000)
            buffer[i] = mmu.mainRam[a & mmu.mainRamMask8];
        else
            buffer[i] = Mmu_ReadByProcessor8(cpu, a);
    }
}

// Memory interface records: the debugger's and tools' view of each processor.
namespace {
// Instruction fetches do not look at the data TCM, unlike Peek. Main RAM can be tested first
// because the ITCM limit never goes above 0x02000000, so the two tests cannot both match. The ITCM
// repeats every 32 KB: 0x01FF8000 reads offset 0.
template <int P> u32 Prefetch32(void*, u32 addr) {
    if ((addr & 0x0F000000) == 0x02000000) return ReadLE32(mmu.mainRam, addr & mmu.mainRamMask32);
    if (P == ARMCPU_ARM9 && addr < mmu.itcmReadLimit) return ReadLE32(mmu.itcm, addr & 0x7FFC);
    return bus::BusRead<P, 4>(addr);
}
template <int P> u16 Prefetch16(void*, u32 addr) {
    if ((addr & 0x0F000000) == 0x02000000) return ReadLE16(mmu.mainRam, addr & mmu.mainRamMask16);
    if (P == ARMCPU_ARM9 && addr < mmu.itcmReadLimit) return ReadLE16(mmu.itcm, addr & 0x7FFE);
    return (u16)bus::BusRead<P, 2>(addr);
}
// Debugger reads change nothing: no hooks or watch lists run, and the IO ports from IPCFIFORECV
// on (FIFO receive, card data, wireless), whose reads consume data, read as 0.
template <int P, int W> u32 Peek(u32 addr) {
    // Rounded down first, so that a wide read at the end of a TCM stays inside its array: the last
    // 32-bit data-TCM offset is 0x3FFC.
    addr &= ~(u32)(W - 1);
    // The same order as in Mmu_DebugReadRange: the data TCM hides main RAM under its window.
    if (P == ARMCPU_ARM9 && (addr & mmu.dtcmReadMask) == mmu.dtcmReadBase) {
        const u32 o = addr & 0x3FFF;
        return W == 1 ? mmu.dtcm[o] : W == 2 ? ReadLE16(mmu.dtcm, o) : ReadLE32(mmu.dtcm, o);
    }
    if (P == ARMCPU_ARM9 && addr < mmu.itcmReadLimit) {
        const u32 o = addr & 0x7FFF;
        return W == 1 ? mmu.itcm[o] : W == 2 ? ReadLE16(mmu.itcm, o) : ReadLE32(mmu.itcm, o);
    }
    if ((addr & 0x0F000000) == 0x02000000) {
        return W == 1   ? mmu.mainRam[addr & mmu.mainRamMask8]
               : W == 2 ? ReadLE16(mmu.mainRam, addr & mmu.mainRamMask16)
                        : ReadLE32(mmu.mainRam, addr & mmu.mainRamMask32);
    }
    if ((addr & 0x0F000000) == IO_BASE && (addr & 0x00FFFFFF) >= REG_IPCFIFORECV) return 0;
    return bus::BusRead<P, W>(addr);
}
template <int P> u8 Read8(void*, u32 addr) {
    return (u8)Peek<P, 1>(addr);
}
template <int P> u16 Read16(void*, u32 addr) {
    return (u16)Peek<P, 2>(addr);
}
template <int P> u32 Read32(void*, u32 addr) {
    return Peek<P, 4>(addr);
}
// Debugger writes take the processor's path but are no access of its own: its watch stays quiet.
template <int P> void Write8(void*, u32 addr, u8 v) {
    MemAccess_Write8<P, MEM_ACCESS_DEBUG>(addr, v);
}
template <int P> void Write16(void*, u32 addr, u16 v) {
    MemAccess_Write16<P, MEM_ACCESS_DEBUG>(addr, v);
}
template <int P> void Write32(void*, u32 addr, u32 v) {
    MemAccess_Write32<P, MEM_ACCESS_DEBUG>(addr, v);
}

// Binds the accessors to one processor at compile time, which is why they can ignore their first
// argument.
template <int P> CpuMemoryInterface MakeInterface() {
    CpuMemoryInterface m;
    m.prefetch32 = &Prefetch32<P>;
    m.prefetch16 = &Prefetch16<P>;
    m.read8 = &Read8<P>;
    m.read16 = &Read16<P>;
    m.read32 = &Read32<P>;
    m.write8 = &Write8<P>;
    m.write16 = &Write16<P>;
    m.write32 = &Write32<P>;
    return m;
}
const CpuMemoryInterface memoryInterfaces[2] = {MakeInterface<ARMCPU_ARM9>(), MakeInterface<ARMCPU_ARM7>()};
} // namespace

const CpuMemoryInterface& Mmu_MemoryInterface(int cpu) {
    // Any value but 0 selects the ARM7.
    return memoryInterfaces[cpu ? 1 : 0];
}

// Savestate field tables. Chunk 4 keeps the older layout (WRAM, WRAX: the first 8 MB of main
// RAM) and adds WRA2 for the upper 8 MB of a 16 MB console; a reader that does not know the
// tag skips it.
namespace {
// Each row gives a tag, an element size, an element count and the address inside mmu. The three
// main RAM rows cover 4 + 4 + 8 = 16 MB whatever the console type, and only the first 0x2000 bytes
// of the ARM9 IO area are listed.
const MmuSaveField memoryChunk[] = {
    {"ITCM", 1, sizeof mmu.itcm, mmu.itcm},
    {"DTCM", 1, sizeof mmu.dtcm, mmu.dtcm},
    {"WRAM", 1, 0x400000, mmu.mainRam},
    {"WRAX", 1, 0x400000, mmu.mainRam + 0x400000},
    {"WRA2", 1, 0x800000, mmu.mainRam + 0x800000},
    {"9REG", 1, 0x2000, mmu.arm9Io},
    {"VMEM", 1, sizeof mmu.PaletteMemory, mmu.PaletteMemory},
    {"OAMS", 1, sizeof mmu.OamMemory, mmu.OamMemory},
    {"LCDM", 1, 0xA4000, mmu.vram},
};
// The data-TCM base is listed here but not the compare values derived from it, so
// Mmu_AfterStateLoad has to follow a load. The four bytes of MR3D also lie within the range of
// 9REG above.
const MmuSaveField mapChunk[] = {
    {"M7BI", 1, sizeof mmu.arm7Bios, mmu.arm7Bios},
    {"M7ER", 1, sizeof mmu.arm7Wram, mmu.arm7Wram},
    {"M7RG", 1, sizeof mmu.arm7Io, mmu.arm7Io},
    {"M7WI", 1, sizeof mmu.wirelessRam, mmu.wirelessRam},
    {"MSWI", 1, sizeof mmu.sharedWram, mmu.sharedWram},
    {"M9RW", 1, 1, &mmu.legacyRwMode},
    {"MDTC", 4, 1, &mmu.dtcmBase},
    {"MITC", 4, 1, &mmu.itcmBase},
    {"MWRA", 1, 1, &mmu.wramCnt},
    {"MR3D", 4, 1, mmu.arm9Io + 0x60},
};
} // namespace

const MmuSaveField* Mmu_MemoryChunkFields(u32& count) {
    // Counted from the table itself, so a new row needs no second change here.
    count = sizeof memoryChunk / sizeof memoryChunk[0];
    return memoryChunk;
}
const MmuSaveField* Mmu_MapChunkFields(u32& count) {
    count = sizeof mapChunk / sizeof mapChunk[0];
    return mapChunk;
}
