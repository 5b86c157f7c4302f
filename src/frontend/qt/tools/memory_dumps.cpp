/*
 * Writes memory to files on the host, either the viewer's 256-byte page or a whole region. The
 * page functions append to the file, while the whole-region dump replaces it. Bytes come through
 * MemRegion_Read, except for the two processor regions, whose dump is left to Debug_DumpMemory.
 * The functions that open a file return false on failure and put the reason in the caller's
 * string.
 */
#include "frontend/qt/tools/memory_dumps.h"

#include <cstdio>
#include <memory>

#include "debug/memory_view.h"
#include "frontend/qt/tools/memory_regions.h"
#include "system/media.h"
#include "utils/emufile.h"

namespace {
constexpr u32 PAGE = 256;
// Only reported by MemDump_AllSize. The bytes themselves come from Debug_DumpMemory, so this has
// to agree with what that writes.
constexpr u64 PROCESSOR_IMAGE_SIZE = 0xF08000;

// Lets a unique_ptr close the file on every return path; a null pointer from a failed open never
// reaches it.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string OpenFailure(const std::string& path) {
    return "cannot open " + path + " for writing";
}
} // namespace

// Any mode above 1 prints words. With tab stops every 8 columns the cells start at column 24 and
// take 48, 40 or 36 characters, so one, two or three tabs bring the character part to column 80 in
// all modes.
std::string MemDump_PageText(u32 region, u32 view, u32 mode) {
    u8 page[PAGE];
    MemRegion_Read(page, region, view, PAGE);
    std::string text;
    char cell[32];
    for (u32 row = 0; row < 16; row++) {
        const u8* b = page + row * 16;
        std::snprintf(cell, sizeof(cell), "%08X\t\t", view + row * 16);
        text += cell;
        if (mode == 0) {
            for (u32 i = 0; i < 16; i++) {
                std::snprintf(cell, sizeof(cell), "%02X ", b[i]);
                text += cell;
            }
            text += "\t";
        } else if (mode == 1) {
            for (u32 i = 0; i < 16; i += 2) {
                // The lower address is the low byte: bytes 34 12 print as 1234.
                std::snprintf(cell, sizeof(cell), "%04X ", b[i] | (b[i + 1] << 8));
                text += cell;
            }
            text += "\t\t";
        } else {
            for (u32 i = 0; i < 16; i += 4) {
                std::snprintf(cell, sizeof(cell), "%08X ",
                              (u32)b[i] | (u32)b[i + 1] << 8 | (u32)b[i + 2] << 16 | (u32)b[i + 3] << 24);
                text += cell;
            }
            text += "\t\t\t";
        }
        // Control bytes become dots, so a 0x0A in memory cannot split the row.
        for (u32 i = 0; i < 16; i++)
            text += (b[i] >= 0x20 && b[i] <= 0x7F) ? (char)b[i] : '.';
        text += "\n";
    }
    return text;
}

bool MemDump_AppendText(const std::string& path, u32 region, u32 view, u32 mode, std::string& why) {
    const std::string text = MemDump_PageText(region, view, mode);
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "a"));
    if (!f) {
        why = OpenFailure(path);
        return false;
    }
    if (std::fwrite(text.data(), 1, text.size(), f.get()) != text.size()) {
        why = "cannot write " + path;
        return false;
    }
    return true;
}

bool MemDump_AppendRaw(const std::string& path, u32 region, u32 view, std::string& why) {
    EMUFILE_HOSTFILE f(path, "ab");
    if (!f.IsOpen()) {
        why = OpenFailure(path);
        return false;
    }
    u8 page[PAGE];
    MemRegion_Read(page, region, view, PAGE);
    f.Write(page, PAGE);
    // Flushed before the check, so that one check follows both the write and the flush.
    f.Flush();
    if (f.Fail()) {
        why = "cannot write " + path;
        return false;
    }
    return true;
}

u64 MemDump_AllSize(u32 region) {
    if (region == MEMREGION_ARM9 || region == MEMREGION_ARM7) return PROCESSOR_IMAGE_SIZE;
    if (region == MEMREGION_CARTROM) return Media_GameCard().IsOpen() ? Media_GameCard().size : 0;
    return MemRegion_Get(region).size;
}

bool MemDump_All(const std::string& path, u32 region, std::string& why) {
    // Must come before the open: "wb" empties an existing file, which would be lost for a dump
    // that cannot happen.
    if (region == MEMREGION_CARTROM && !Media_GameCard().IsOpen()) {
        why = "no game is loaded";
        return false;
    }
    EMUFILE_HOSTFILE f(path, "wb");
    if (!f.IsOpen()) {
        why = OpenFailure(path);
        return false;
    }
    if (region == MEMREGION_ARM9 || region == MEMREGION_ARM7) {
        // The region is not passed on, so both processor regions take the same path and get the
        // same kind of image.
        if (!Debug_DumpMemory(f) || f.Fail()) {
            why = "cannot write " + path;
            return false;
        }
        return true;
    }
    // The game image is dumped over its own size, not the region's 4 GB.
    const MemoryRegion& r = MemRegion_Get(region);
    const u64 end = (u64)r.start + MemDump_AllSize(region);
    u8 block[PAGE];
    // The counter is 64 bits wide because the full region ends at 0xFFFFFFF0. Its last block
    // starts at 0xFFFFFF00 and has 240 bytes; the next step gives 0x100000000 and ends the loop,
    // where 32 bits would wrap to 0 and run on.
    for (u64 a = r.start; a < end; a += PAGE) {
        const u32 length = (u32)(end - a < PAGE ? end - a : PAGE);
        MemRegion_Read(block, region, (u32)a, length);
        f.Write(block, length);
        if (f.Fail()) {
            why = "cannot write " + path;
            return false;
        }
    }
    f.Flush();
    if (f.Fail()) {
        why = "cannot write " + path;
        return false;
    }
    return true;
}
