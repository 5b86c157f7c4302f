#pragma once
// Cycle cost of data accesses and instruction fetches. Declarations; the bodies live beside
// the cache model in this folder.
#include "types.h"

enum MemDirection : int { MEM_READ = 0, MEM_WRITE = 1 };

// Wait cycles of one data access (width in bits: 8, 16 or 32); updates the last data address.
template <int P, int WIDTH, int DIR>
u32 MemTiming_AccessCycles(u32 addr);
// A memory instruction's cost: ARM9 max(internal, access), ARM7 internal + access.
template <int P, int WIDTH, int DIR>
u32 MemTiming_AluMemCycles(u32 internalCycles, u32 addr);
// Cost of one instruction fetch (width 16 or 32).
template <int P, int WIDTH>
u32 MemTiming_FetchCycles(u32 addr);
template <int P>
u32 MemTiming_CombineFetchExecute(u32 execCycles, u32 fetchCycles);
