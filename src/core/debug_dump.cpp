/*
 * Writes eight memory regions to a seekable file from one table of offset, source and size,
 * leaving gaps between some of them.
 */
#include "core/debug_dump.h"

#include <cstdio>

#include "core/MMU.h"
#include "utils/emufile.h"

namespace {
struct DumpRegion {
    u32 offset;
    const u8* data;
    u32 size;
};
} // namespace

bool DebugDumpMemory(EMUFILE& file) {
    const DumpRegion regions[] = {
        {0x000000, mmu.mainRam, 0x800000},    {0x900000, mmu.dtcm, 0x4000},
        {0xA00000, mmu.itcm, 0x8000},         {0xB00000, mmu.vram, 0xA4000},
        {0xC00000, mmu.PaletteMemory, 0x800}, {0xD00000, mmu.arm7Wram, 0x10000},
        {0xE00000, mmu.wirelessRam, 0x10000}, {0xF00000, mmu.sharedWram, 0x8000},
    };
    bool ok = true;
    for (const DumpRegion& r : regions) {
        // A failure is only remembered; the remaining regions are still attempted and the result
        // turns false.
        if (file.Seek(r.offset, SEEK_SET) != 0) ok = false;
        file.Write(r.data, r.size);
    }
    return ok && !file.Fail();
}
