#pragma once
// The memory viewer's dumps: the page shown as text or as its 256 bytes (both appended to the
// chosen file), and a whole region. For the two processor regions the whole-region dump is the
// fixed memory image of the core's debug dump; for the game image it is the image's own size.
#include <string>
#include "types.h"

// The 16 lines of the page at view in display mode 0 (bytes), 1 (halfwords) or 2 (words).
std::string MemDump_PageText(u32 region, u32 view, u32 mode);
// Each returns false with the reason when nothing could be written.
bool MemDump_AppendText(const std::string& path, u32 region, u32 view, u32 mode, std::string& why);
bool MemDump_AppendRaw(const std::string& path, u32 region, u32 view, std::string& why);
bool MemDump_All(const std::string& path, u32 region, std::string& why);
// Bytes that MemDump_All writes for the region (0: nothing to dump).
u64 MemDump_AllSize(u32 region);
