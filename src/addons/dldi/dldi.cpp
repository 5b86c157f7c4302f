// DLDI patching: copy a driver over the homebrew's placeholder and move its addresses to where
// the placeholder is loaded.
#include "addons/dldi/dldi.h"

#include <cstring>

#include "utils/log.h"

namespace {
#include "addons/dldi/dldi_drivers.inc"

constexpr u8 DLDI_MAGIC[12] = {0xED, 0xA5, 0x8D, 0xBF, ' ', 'C', 'h', 'i', 's', 'h', 'm', 0};
enum : u32 {
    DO_DRIVER_SIZE = 0x0D,
    DO_FIX_SECTIONS = 0x0E,
    DO_ALLOCATED = 0x0F,
    DO_TEXT_START = 0x40,
    DO_DATA_END = 0x44,
    DO_GLUE_START = 0x48,
    DO_GLUE_END = 0x4C,
    DO_GOT_START = 0x50,
    DO_GOT_END = 0x54,
    DO_BSS_START = 0x58,
    DO_BSS_END = 0x5C,
    DO_STARTUP = 0x68,
    DO_SHUTDOWN = 0x7C,
    DO_CODE = 0x80,
};
enum : u8 { FIX_ALL = 0x01, FIX_GLUE = 0x02, FIX_GOT = 0x04, FIX_BSS = 0x08 };

// Relocates every aligned word inside [from, to) of the installed copy that points into the
// driver's own link range.
void FixRange(u8* area, u32 areaSize, u32 ddStart, u32 ddEnd, u32 from, u32 to, u32 delta) {
    if (from < ddStart || to < from) return;
    u32 begin = from - ddStart, end = to - ddStart;
    if (end > areaSize) end = areaSize;
    for (u32 off = begin & ~3u; off + 4 <= end; off += 4) {
        const u32 v = ReadLE32(area, off);
        if (v >= ddStart && v < ddEnd) WriteLE32(area, off, v + delta);
    }
}
} // namespace

s64 Dldi_FindArea(const u8* image, u32 size) {
    if (!image || size < DO_CODE) return -1;
    for (u32 off = 0; off + DO_CODE <= size; off += 4)
        if (image[off] == 0xED && std::memcmp(image + off, DLDI_MAGIC, sizeof(DLDI_MAGIC)) == 0) return off;
    return -1;
}

bool Dldi_AutoPatch(u8* image, u32 size, int slot) {
    const u8* driver = slot == DLDI_SLOT1 ? DLDI_DRIVER_R4 : DLDI_DRIVER_CF;
    const u32 driverLen = slot == DLDI_SLOT1 ? sizeof(DLDI_DRIVER_R4) : sizeof(DLDI_DRIVER_CF);
    const s64 found = Dldi_FindArea(image, size);
    if (found < 0) return false;
    const u32 off = static_cast<u32>(found);
    u8* area = image + off;

    // The placeholder's own numbers come from the image: check them against it before use.
    const u8 allocatedLog = area[DO_ALLOCATED];
    const u8 driverLog = driver[DO_DRIVER_SIZE];
    if (allocatedLog < 7 || allocatedLog > 20 || driverLog > allocatedLog) {
        Log_Print("DLDI: the image's driver area (%u) is too small for the driver (%u)\n",
                  1u << (allocatedLog & 31), 1u << driverLog);
        return false;
    }
    const u32 allocated = 1u << allocatedLog;
    const u32 driverSpan = 1u << driverLog;
    if (static_cast<u64>(off) + driverSpan > size || driverLen > driverSpan) {
        Log_Print("DLDI: the image's driver area reaches past the end of the image\n");
        return false;
    }
    (void)allocated;

    u32 memOffset = ReadLE32(area, DO_TEXT_START);
    if (memOffset == 0) memOffset = ReadLE32(area, DO_STARTUP) - DO_CODE;
    const u32 ddStart = ReadLE32(driver, DO_TEXT_START);
    const u32 ddEnd = ddStart + driverSpan;
    const u32 delta = memOffset - ddStart;

    // Copy the driver (and clear the rest of its span), keeping the space byte of the image.
    std::memcpy(area, driver, driverLen);
    std::memset(area + driverLen, 0, driverSpan - driverLen);
    area[DO_ALLOCATED] = allocatedLog;

    for (u32 field = DO_TEXT_START; field <= DO_BSS_END; field += 4)
        WriteLE32(area, field, ReadLE32(area, field) + delta);
    for (u32 field = DO_STARTUP; field <= DO_SHUTDOWN; field += 4)
        WriteLE32(area, field, ReadLE32(area, field) + delta);

    const u8 fix = driver[DO_FIX_SECTIONS];
    if (fix & FIX_ALL)
        FixRange(area, driverSpan, ddStart, ddEnd, ReadLE32(driver, DO_TEXT_START),
                 ReadLE32(driver, DO_DATA_END), delta);
    if (fix & FIX_GLUE)
        FixRange(area, driverSpan, ddStart, ddEnd, ReadLE32(driver, DO_GLUE_START),
                 ReadLE32(driver, DO_GLUE_END), delta);
    if (fix & FIX_GOT)
        FixRange(area, driverSpan, ddStart, ddEnd, ReadLE32(driver, DO_GOT_START),
                 ReadLE32(driver, DO_GOT_END), delta);
    if (fix & FIX_BSS) {
        const u32 bs = ReadLE32(driver, DO_BSS_START), be = ReadLE32(driver, DO_BSS_END);
        if (bs >= ddStart && be >= bs && be - ddStart <= driverSpan)
            std::memset(area + (bs - ddStart), 0, be - bs);
    }
    Log_Print("DLDI: installed \"%s\" at image offset 0x%X (RAM 0x%08X)\n",
              reinterpret_cast<const char*>(driver + 0x10), off, memOffset);
    return true;
}
