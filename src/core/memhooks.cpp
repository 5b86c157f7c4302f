#include "core/memhooks.h"

HookRegionSet hookRegions[3];
std::vector<u32> ReadWatchList;
std::vector<u32> WriteWatchList;

// No scripting host is linked into the core yet: with no hooks registered the access path
// never calls this, and a call would have nothing to run.
void LuaHost_RunMemoryHooks(u32, u32, int) {}
