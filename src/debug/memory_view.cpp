/*
 * Hands the tool windows pointers into the emulator's own memory arrays, so they see live data and
 * not a snapshot. Palette and VRAM lookups follow the slot and page tables as mapped at the moment
 * of the call, so a result has to be fetched again after a remapping. The memory dump and the
 * watch lists are passed straight through from the core.
 */
#include "debug/memory_view.h"

#include "core/MMU.h"
#include "core/debug_dump.h"
#include "core/memhooks.h"
#include "core/vram.h"

DebugMemory Debug_Memories() {
    return {mmu.mainRam, mmu.itcm, mmu.dtcm, mmu.dtcmBase};
}

const u8* Debug_Palette(int entry, u32& colours) {
    const u8* bytes = nullptr;
    colours = 0;
    if (entry >= 0 && entry < 4) {
        static const u32 OFFSETS[4] = {0x000, 0x400, 0x200, 0x600};
        bytes = mmu.PaletteMemory + OFFSETS[entry];
        colours = 256;
    } else if (entry >= 4 && entry < 12) {
        bytes = mmu.bgExtPaletteSlots[(entry - 4) / 4][(entry - 4) % 4];
        colours = 16 * 256;
    } else if (entry >= 12 && entry < 16) {
        bytes = mmu.objExtPaletteSlots[(entry - 12) / 2][(entry - 12) % 2];
        colours = 16 * 256;
    } else if (entry >= 16 && entry < 20) {
        bytes = mmu.texPaletteSlots[entry - 16];
        colours = 8 * 1024;
    }
    // An unmapped slot points at the blank page.
    if (!bytes || bytes == Vram_PageAddress(VRAM_PAGE_BLANK)) {
        colours = 0;
        return nullptr;
    }
    return bytes;
}

u8 Debug_VramByte(u32 offset) {
    return offset < 0xA4000 ? mmu.vram[offset] : 0;
}

u32 Debug_VramOffset(u32 address) {
    if (address >= 0x06800000) return address - 0x06800000;
    // Address bits 14-22 pick the table entry: 0x06204010 reads entry 0x81 and keeps 0x0010 as its
    // place in the 16 KB page.
    return mmu.vramPageMap[(address >> 14) & 0x1FF] * 0x4000u + (address & 0x3FFF);
}

const u8* Debug_Oam(int engine) {
    return mmu.OamMemory + (engine & 1) * 0x400;
}

bool Debug_DumpMemory(EMUFILE& file) {
    return DebugDumpMemory(file);
}

std::vector<u32>& Debug_WatchList(bool write) {
    return write ? WriteWatchList : ReadWatchList;
}
