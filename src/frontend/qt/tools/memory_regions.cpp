/*
 * Routes the memory viewer's reads and writes to the right source by region number. Processor
 * memory goes through the debugger's peek and poke, firmware through its image in memory, and the
 * game image through the card's reader. The region records live in one shared, changeable list,
 * since the viewers move the start of the processor windows. Reads that take their range from a
 * record therefore follow such a move at once.
 */
#include "frontend/qt/tools/memory_regions.h"

#include <cstdio>
#include <cstring>

#include "debug/memory_peek.h"
#include "system/media.h"

namespace {
// The order must match the MemRegionKind values, because MemRegion_Get uses the region number as
// the index. These are the initial values; the working copy is in MemoryRegionList.
const MemoryRegion REGIONS[5] = {
    {"ARM9", "ARM9 memory", MEMREGION_ARM9, 0x02000000, 0x01000000},
    {"ARM7", "ARM7 memory", MEMREGION_ARM7, 0x02000000, 0x01000000},
    {"Firmware", "Firmware", MEMREGION_FIRMWARE, 0, FIRMWARE_FLASH_SIZE},
    {"CartROM", "Cartridge ROM", MEMREGION_CARTROM, 0, 0xFFFFFFF0},
    {"Full", "Full dump", MEMREGION_FULL, 0, 0xFFFFFFF0},
};

// The debugger's peek: the viewer's repaint trips no read breakpoint and consumes no IO port.
template <int P> u8 ProcessorByte(u32 a) {
    return Debug_Peek8(P, a);
}

// One unsigned comparison covers both ends: below the start the difference wraps. With start
// 0x02000000, address 0x01FFFFFF gives 0xFFFFFFFF, which is not below the size.
bool InRange(const MemoryRegion& r, u32 address) {
    return address - r.start < r.size;
}

void FirmwareWrite(u32 address, u32 value, u32 bytes) {
    u8* image = Media_FirmwareImage();
    // The 64-bit sum keeps an address near 0xFFFFFFFF from wrapping to the image's first bytes. A
    // unit that crosses the end is written only as far as it fits.
    for (u32 i = 0; i < bytes; i++)
        if ((u64)address + i < FIRMWARE_FLASH_SIZE) image[address + i] = (u8)(value >> (8 * i));
}
} // namespace

std::vector<MemoryRegion>& MemoryRegionList() {
    static std::vector<MemoryRegion> list(std::begin(REGIONS), std::end(REGIONS));
    return list;
}

// An unknown number yields the ARM9 record, so the reference is valid for any input.
const MemoryRegion& MemRegion_Get(u32 region) {
    std::vector<MemoryRegion>& list = MemoryRegionList();
    return list[region < list.size() ? region : 0];
}

u8 MemRegion_ReadByte(u32 region, u32 address) {
    const MemoryRegion& r = MemRegion_Get(region);
    if (!InRange(r, address)) return 0;
    switch (region) {
    case MEMREGION_ARM9:
    case MEMREGION_FULL:
        return ProcessorByte<ARMCPU_ARM9>(address);
    case MEMREGION_ARM7:
        return ProcessorByte<ARMCPU_ARM7>(address);
    case MEMREGION_FIRMWARE:
        return address < FIRMWARE_FLASH_SIZE ? Media_FirmwareImage()[address] : 0;
    default:
        return 0;
    }
}

// The buffer must hold count bytes. The processor cases make no range check, so a read may run
// past the 16 MB window, and addresses wrap at 2^32.
void MemRegion_Read(u8* buffer, u32 region, u32 start, u32 count) {
    switch (region) {
    case MEMREGION_ARM9:
        for (u32 i = 0; i < count; i++)
            buffer[i] = ProcessorByte<ARMCPU_ARM9>(start + i);
        return;
    case MEMREGION_ARM7:
        for (u32 i = 0; i < count; i++)
            buffer[i] = ProcessorByte<ARMCPU_ARM7>(start + i);
        return;
    case MEMREGION_CARTROM: {
        // Bytes the reader does not deliver (no game, past the image's end) read as zeros. Address 0
        // is the card's byte 0, behind the prefix a streamed .ds.gba file holds.
        std::memset(buffer, 0, count);
        LoadedRom& card = Media_GameCard();
        if (!card.IsOpen() || !card.reader) return;
        // The offset is summed in 64 bits, as the base plus a 32-bit start can exceed 32 bits.
        // After a failed seek the buffer keeps its zeros.
        if (card.reader->Seek(card.handle, (s64)Media_GameCardBase() + start, SEEK_SET) != 0) return;
        card.reader->Read(card.handle, buffer, count);
        return;
    }
    // Firmware and the full space go through the checked byte read, so addresses beyond the
    // region's size give zeros.
    default:
        for (u32 i = 0; i < count; i++)
            buffer[i] = MemRegion_ReadByte(region, start + i);
        return;
    }
}

// The width is settled at compile time; any W other than 1 or 2 takes the 32-bit poke.
template <int W> static void PokeUnit(int cpu, u32 address, u32 value) {
    if constexpr (W == 1)
        Debug_Poke8(cpu, address, (u8)value);
    else if constexpr (W == 2)
        Debug_Poke16(cpu, address, (u16)value);
    else
        Debug_Poke32(cpu, address, value);
}

template <int W> static void WriteUnit(u32 region, u32 address, u32 value) {
    switch (region) {
    case MEMREGION_ARM9:
        return PokeUnit<W>(ARMCPU_ARM9, address, value);
    case MEMREGION_ARM7:
        return PokeUnit<W>(ARMCPU_ARM7, address, value);
    case MEMREGION_FIRMWARE:
        return FirmwareWrite(address, value, W);
    // A write to the full space goes to both processors, ARM9 first, whereas reads of it show the
    // ARM9's view alone.
    case MEMREGION_FULL:
        PokeUnit<W>(ARMCPU_ARM9, address, value);
        PokeUnit<W>(ARMCPU_ARM7, address, value);
        return;
    default:
        return;
    }
}

void MemRegion_Write8(u32 region, u32 address, u8 value) {
    WriteUnit<1>(region, address, value);
}
void MemRegion_Write16(u32 region, u32 address, u16 value) {
    WriteUnit<2>(region, address, value);
}
void MemRegion_Write32(u32 region, u32 address, u32 value) {
    WriteUnit<4>(region, address, value);
}

bool MemRegion_IsEditable(u32 region, u32 address) {
    // Both ends of the blocked range are included: 0x0480FFFF is refused and 0x04810000 is
    // accepted.
    if (region == MEMREGION_ARM7) return address < 0x04800000 || address > 0x0480FFFF;
    // The card's readers write nothing: a digit typed there would be dropped as the cursor moved on.
    if (region == MEMREGION_CARTROM) return false;
    return true;
}
